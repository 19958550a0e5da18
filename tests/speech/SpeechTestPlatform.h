#pragma once

#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/RecordingSoundPlayer.h"
#include "platform/memory/ScriptedSpeechRecognizer.h"

#include <memory>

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
};

}  // namespace vantrel::speechtest
