#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Names and place of the audio files Vantrel keeps for a short while: recordings, transcription
// slices and generated chimes. They all live in Vantrel's private temporary folder, so that no
// other user can read a recording and the orphan sweep never touches anyone else's files.
struct TemporaryAudioFiles {
    static constexpr std::string_view recordingPrefix = "recording_";
    static constexpr std::string_view recordingExtension = ".caf";
    static constexpr std::string_view slicePrefix = "vantrel-slice-";

    // A new random UUID in its standard form (upper-case hexadecimal with hyphens).
    static std::string newUUIDString();
    static std::filesystem::path folder();
    // "recording_<UUID>.caf"
    static std::filesystem::path newRecordingURL();
    // "vantrel-slice-<UUID>.caf"
    static std::filesystem::path newSliceURL();
    // "vantrel_<name>.wav"
    static std::filesystem::path chimeURL(std::string_view name);
    // A name the orphan sweep may delete: "recording_" prefix and "caf" extension.
    static bool isRecordingFileName(const std::filesystem::path& path);
    // A recording or a transcription slice: what the sweeps may remove.
    static bool isSweptFileName(const std::filesystem::path& path);

    // How long a recording or slice may stay once no process uses it, even when a history entry
    // points to it: a recording of the user's voice is kept only while a dictation needs it.
    static constexpr double keptAtMostSeconds = 3600;

    // Those of the given paths (as a history entry stores them) that an entry points to, or
    // nothing when that cannot be told.
    using ReferencedPaths = std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>&)>;
    // Removes the `candidates` no process holds (a recording is held from its creation for as long
    // as its process uses it, a slice while it is written and read; see platform::FileHold): those
    // last changed keptAtMostSeconds or longer ago (by the platform clock) whatever points to them,
    // younger ones unless a history entry points to them. When `referenced` cannot tell, the younger
    // ones stay; without it, no entry points to any. The number removed.
    static int removeUnowned(const std::vector<std::filesystem::path>& candidates, const ReferencedPaths& referenced);
};

}  // namespace vantrel
