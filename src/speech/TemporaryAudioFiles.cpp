#include "speech/TemporaryAudioFiles.h"

#include "app/Uuid.h"
#include "platform/Platform.h"

namespace vantrel {

std::string TemporaryAudioFiles::newUUIDString() { return Uuid::random().string(); }

std::filesystem::path TemporaryAudioFiles::folder() { return platform::Platform::paths().temporary(); }

std::filesystem::path TemporaryAudioFiles::newRecordingURL() {
    return folder() / (std::string(recordingPrefix) + newUUIDString() + std::string(recordingExtension));
}

std::filesystem::path TemporaryAudioFiles::newSliceURL() {
    return folder() / (std::string(slicePrefix) + newUUIDString() + std::string(recordingExtension));
}

std::filesystem::path TemporaryAudioFiles::chimeURL(std::string_view name) {
    return folder() / ("vantrel_" + std::string(name) + ".wav");
}

bool TemporaryAudioFiles::isRecordingFileName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.starts_with(recordingPrefix) && path.extension() == recordingExtension;
}

}  // namespace vantrel
