#include "dictation/session/EarlyFilePass.h"

#include "platform/Platform.h"

namespace vantrel {

std::shared_ptr<EarlyFilePass> EarlyFilePass::start(session::SpeechSession& speech,
                                                    const std::filesystem::path& recording, double timeout,
                                                    std::shared_ptr<void> hold, Resume resume) {
    const auto stopsAt = platform::Platform::clock().now() +
                         std::chrono::duration_cast<platform::MonotonicTime::duration>(platform::Duration(timeout));
    std::shared_ptr<EarlyFilePass> pass(new EarlyFilePass(stopsAt));
    speech.transcribeFile(
        recording, timeout,
        // Held by the decode, not only by its dictation: the file pass that
        // waits on it no longer has it once it asked for its text.
        [pass, hold = std::move(hold), resume = std::move(resume)](session::SpeechSession::FileText f) {
            resume([pass, f = std::move(f)]() mutable { pass->finished(std::move(f)); });
        });
    return pass;
}

bool EarlyFilePass::answersBy(platform::MonotonicTime deadline) const {
    return (text_ && text_->text) || (!text_ && stopsAt_ >= deadline);
}

void EarlyFilePass::whenDone(std::function<void(session::SpeechSession::FileText)> done) {
    if (text_) {
        done(*text_);
        return;
    }
    waiter_ = std::move(done);
}

void EarlyFilePass::finished(session::SpeechSession::FileText text) {
    text_ = std::move(text);
    if (auto waiter = std::exchange(waiter_, nullptr)) waiter(*text_);
}

}  // namespace vantrel
