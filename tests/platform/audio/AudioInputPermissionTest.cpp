// "Microphone granted" on Linux asks the audio engine, as a recording would, whether an input
// answers: without a sound server (or with an unreadable microphone file) the readiness views must
// not call the microphone ready.
#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/SndAudioFile.h"
#include "platform/linux/core/LinuxPermissions.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vantrel::platform {
namespace {

// Sets an environment variable for the test's length and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AudioInputPermission, AsksTheAudioEngineForAnInput) {
    memory::MemoryPlatform platform;
    EXPECT_FALSE(LinuxPermissions::installedAudioEngineHasInput()) << "no audio engine installed";
    Platform::update([](Services& s) { s.audioEngine = std::make_shared<linux_audio::LinuxAudioEngine>(); });
    const LinuxPermissions permissions;
    EXPECT_EQ(permissions.microphoneStatus(), PermissionStatus::Authorized);  // no consent to ask for here
    {
        // No sound server answers where PulseAudio is told to look.
        ScopedVariable server("PULSE_SERVER", "unix:" + (platform.paths->temporary() / "no-server").string());
        ScopedVariable file("VANTREL_AUDIO_INPUT_FILE", "");
        EXPECT_FALSE(permissions.hasAudioInput());
    }
    const auto wav = platform.paths->temporary() / "microphone.wav";
    {
        AudioFileSettings settings;
        settings.container = AudioContainer::wave;
        settings.sampleRate = 16000;
        auto file = linux_audio::SndAudioFile::create(wav, settings);
        auto buffer = AudioPCMBuffer::make({16000, 1}, 1600);
        buffer.frameLength = 1600;
        file->write(buffer);
    }
    {
        ScopedVariable file("VANTREL_AUDIO_INPUT_FILE", wav.string());
        EXPECT_TRUE(permissions.hasAudioInput());
    }
    {
        ScopedVariable file("VANTREL_AUDIO_INPUT_FILE", (platform.paths->temporary() / "missing.wav").string());
        EXPECT_FALSE(permissions.hasAudioInput());
    }
}

}  // namespace
}  // namespace vantrel::platform
