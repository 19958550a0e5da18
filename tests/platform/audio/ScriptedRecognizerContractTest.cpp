/*
 * Runs the shared recognizer contract against the in-memory scripted recognizer. The backend hands
 * the expected text to the recognizer before any audio is sent, so the audio itself is constant
 * filler, and callbacks are driven by running the platform's loop until it is idle.
 */
#include "SpeechRecognizerContract.h"
#include "SpeechTestPlatform.h"

#include <sstream>

namespace vantrel::speechtest {
namespace {

struct ScriptedBackend {
    static constexpr double maxWordErrorRate = 0.0;  // the scripted recognizer plays its text back exactly

    SpeechTestPlatform p;

    std::shared_ptr<platform::SpeechRecognizer> recognizer() { return p.recognizer; }
    std::vector<platform::AudioBufferRef> speech(const std::string& text) {
        p.recognizer->queueTranscripts({text}, 2);
        std::istringstream in(text);
        std::size_t words = 0;
        for (std::string w; in >> w;) ++words;
        // Two buffers for each word and four more: the 13-word contract sentence gives 30.
        return std::vector<platform::AudioBufferRef>(
            words * 2 + 4, platform::memory::MemoryAudioEngine::buffer(std::vector<float>(1024, 0.1f), 16000));
    }
    std::filesystem::path speechFile(const std::string& text) {
        p.recognizer->setFileResponder([text](const auto&) {
            return platform::memory::ScriptedSpeechRecognizer::FileResponse{text, std::nullopt, {}};
        });
        return p.paths->temporary() / "speech.caf";
    }
    template <typename Pred>
    bool waitUntil(Pred done) {
        // Drains the loop once and asks once, so no clock is involved.
        p.loop->runUntilIdle();
        return done();
    }
    void settle() { p.loop->runUntilIdle(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Scripted, SpeechRecognizerContract, ScriptedBackend);

}  // namespace
}  // namespace vantrel::speechtest
