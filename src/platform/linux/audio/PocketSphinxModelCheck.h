#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::platform::linux_audio {

// What is wrong with the files PocketSphinx reads from an acoustic model folder, before it reads
// them. The library trusts what a file's header declares: a model definition cut short is
// memory-mapped and read past its end, a parameter file that promises more than it holds is read
// into garbage, and the process crashes instead of failing the load. A cheap look at each file
// (its header, and the sizes it declares against the file's length) finds that damage first.
//
// Nothing when every file looks whole; else the file and what is wrong with it, in words
// ("mdef: cut short: its header declares 2959176 bytes, the file holds 1479588").
std::optional<std::string> findAcousticModelDamage(const std::filesystem::path& acousticModel);

}  // namespace vantrel::platform::linux_audio
