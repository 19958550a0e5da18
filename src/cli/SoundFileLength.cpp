#include "cli/SoundFileLength.h"

#include "platform/RegularFileRead.h"
#include "platform/linux/audio/SndAudioFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>

namespace vantrel::cli {

std::optional<double> soundFileSeconds(const char* command, const std::string& path) {
    // Asked of the path without opening it: an open of a FIFO waits for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "vantrel-cli %s: cannot read '%s': %s\n", command, path.c_str(),
                     platform::notARegularFile(st.st_mode).c_str());
        return std::nullopt;
    }
    try {
        auto file = platform::linux_audio::SndAudioFile::openForReading(path);
        return static_cast<double>(file->length()) / file->processingFormat().sampleRate;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel-cli %s: %s\n", command, e.what());
        return std::nullopt;
    }
}

}  // namespace vantrel::cli
