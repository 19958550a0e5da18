#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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
};

}  // namespace vantrel
