/*
 * Equips the in-memory platform for speech tests: construction registers an audio engine, a
 * recognizer and a sound player as services, while the struct keeps pointers to the same objects
 * so a test can script and inspect them. It has to exist before the tested code looks up its
 * services.
 */
#pragma once

#include "app/Logger.h"
#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/RecordingSoundPlayer.h"
#include "platform/memory/ScriptedSpeechRecognizer.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

namespace vantrel::speechtest {

// The in-memory platform with the audio services of the speech code installed.
struct SpeechTestPlatform : platform::memory::MemoryPlatform {
    std::shared_ptr<platform::memory::MemoryAudioEngine> audio = std::make_shared<platform::memory::MemoryAudioEngine>();
    std::shared_ptr<platform::memory::ScriptedSpeechRecognizer> recognizer =
        std::make_shared<platform::memory::ScriptedSpeechRecognizer>();
    std::shared_ptr<platform::memory::RecordingSoundPlayer> sounds =
        std::make_shared<platform::memory::RecordingSoundPlayer>();

    SpeechTestPlatform() {
        platform::Platform::update([this](platform::Services& s) {
            s.audioEngine = audio;
            s.speechRecognizer = recognizer;
            s.soundPlayer = sounds;
        });
    }
    // The body runs before members and base are destroyed, so the recognizer lets go of its tasks
    // while the platform still stands.
    ~SpeechTestPlatform() { recognizer->forgetTasks(); }

    // Dictated text reaches only the private log file; the system log shows a placeholder.
    bool fileLogContains(std::string_view text) const {
        const auto file = Logger::logFileURL();
        // Without a log file the text counts as absent, so a test that expects it fails.
        if (!file) return false;
        std::ifstream in(*file, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return content.find(text) != std::string::npos;
    }
};

}  // namespace vantrel::speechtest
