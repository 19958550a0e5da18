#pragma once

#include "dictation/session/SessionPorts.h"
#include "platform/Clock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

// The recording decoded whole, begun at the key-up while the recognizer's final result is still
// awaited. Only the dictation whose stream began before the recognizer learned the microphone
// starts one: it waits for the whole-recording text anyway, and this way the decode has the wait
// for the final result besides the second that dictation may cost.
//
// Threads: started and read on the main loop; `resume` brings the decode's text back to the main
// loop and drops it when the dictation is no longer current (cancelled, superseded, quit).
class EarlyFilePass : public std::enable_shared_from_this<EarlyFilePass> {
public:
    using Resume = std::function<void(std::function<void()> step)>;

    // `timeout`: seconds from now after which the decode stops; `hold` keeps the recording for it.
    static std::shared_ptr<EarlyFilePass> start(session::SpeechSession& speech, const std::filesystem::path& recording,
                                                double timeout, std::shared_ptr<void> hold, Resume resume);

    // Whether waiting on it until `deadline` is worth as much as a decode started now: it has its
    // text, or it runs at least that long.
    bool answersBy(platform::MonotonicTime deadline) const;
    // `done` runs once, on the main loop: at once when the text is in, else when it comes.
    void whenDone(std::function<void(session::SpeechSession::FileText)> done);

private:
    explicit EarlyFilePass(platform::MonotonicTime stopsAt) : stopsAt_(stopsAt) {}
    void finished(session::SpeechSession::FileText text);

    platform::MonotonicTime stopsAt_;
    std::optional<session::SpeechSession::FileText> text_;
    std::function<void(session::SpeechSession::FileText)> waiter_;
};

}  // namespace vantrel
