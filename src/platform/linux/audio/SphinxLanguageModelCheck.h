#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::platform::linux_audio {

// What is wrong with an n-gram language model file before sphinxbase's `ngram_model_read` reads
// it. The library trusts the counts in a binary trie model's header: a file cut short is read into
// buffers sized from those counts and its word list is then walked past its end, so a damaged model
// crashes or corrupts the reader instead of failing the load. A look at the header and at the few
// bytes it places (no more than the word list is read) finds that first. Whatever stands at the
// path that is not a regular file of a sane size is refused unread: it is never waited on.
//
// Nothing when the file looks whole, or when it is not in the binary trie format (the library
// reads a text model line by line, and refuses what it cannot parse); else what is wrong, in words
// ("cut short: its header declares at least 26495317 bytes, the file holds 1000").
std::optional<std::string> findLanguageModelDamage(const std::filesystem::path& file);

}  // namespace vantrel::platform::linux_audio
