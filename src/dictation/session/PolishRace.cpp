#include "dictation/session/PolishRace.h"

#include "app/Logger.h"
#include "platform/Platform.h"
#include "text/Format.h"

namespace vantrel {

bool PolishRace::claim() {
    bool expected = false;
    return claimed_.compare_exchange_strong(expected, true);
}

void PolishRace::cancel() {
    cancelled_ = true;
    cancelledByOwner_ = true;
    claim();
    if (timer_) timer_->cancel();
    // Its owner keeps the race and the callback keeps its owner: neither is kept once called off.
    done_ = nullptr;
}

std::shared_ptr<PolishRace> PolishRace::start(platform::DispatchQueueRef worker, std::uint64_t budgetNs, Polish polish,
                                              Fallback fallback, Done done) {
    auto race = std::make_shared<PolishRace>();
    race->done_ = std::move(done);
    auto& main = platform::Platform::mainQueue();
    const double seconds = static_cast<double>(budgetNs) / 1'000'000'000.0;

    race->timer_ = main.asyncAfter(platform::Duration(seconds), [race, seconds, fallback = std::move(fallback)] {
        if (!race->claim()) return;
        race->cancelled_ = true;  // tells the polish still running to stop where it can
        Logger::log("[WARNING] Polishing timed out after " + text::fixed(seconds, 1) + "s, using rule-based fallback",
                    Logger::Category::transcription, Logger::Type::Default);
        // The rule-based text is made off the main loop too; the polish queue may still be busy.
        auto queue = platform::Platform::makeSerialQueue("com.vantrel.dictation.polish-fallback");
        queue->async([queue, race, fallback] {
            auto outcome = fallback();
            outcome.forcePreviewReason = "polish_timeout";
            platform::Platform::mainQueue().async([race, outcome = std::move(outcome)]() mutable {
                if (race->cancelledByOwner_) return;
                race->done_({std::move(outcome), true});
            });
        });
    });

    // The task keeps its queue alive, so the queue is released on its own thread once the loser ends.
    worker->async([race, worker, polish = std::move(polish)] {
        auto outcome = polish([race] { return race->cancelled_.load(); });
        platform::Platform::mainQueue().async([race, outcome = std::move(outcome)]() mutable {
            if (!race->claim()) return;
            if (race->timer_) race->timer_->cancel();
            race->done_({std::move(outcome), false});
        });
    });
    return race;
}

}  // namespace vantrel
