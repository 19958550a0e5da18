#include "ui/settings/model/LocalModelDownloads.h"

#include "app/AppState.h"
#include "app/Logger.h"
#include "platform/Platform.h"

#include <exception>

namespace vantrel::ui::settings {

LocalModelDownloads::LocalModelDownloads(std::shared_ptr<LocalModelPort> port, AppState& appState)
    : port_(std::move(port)),
      appState_(appState),
      worker_(platform::Platform::makeSerialQueue("com.vantrel.preferences.modeldownload")) {}

LocalModelFacts LocalModelDownloads::facts() const {
    return {port_->isTierPresent(LocalModelTier::lite), port_->isTierPresent(LocalModelTier::pro),
            state_.downloading, state_.progress, port_->hasEnoughMemory()};
}

LocalModelDownloads::Start LocalModelDownloads::start(LocalModelTier tier) {
    if (state_.downloading) return Start::alreadyRunning;
    const std::string raw(tierName(tier));
    if (!port_->hasEnoughMemory()) {
        state_.error = memoryRefusal(tier);
        Logger::warning("Vantrel AI download blocked: unsupported model size " + raw, Logger::Category::llm);
        changed();
        return Start::refusedForMemory;
    }
    state_ = State{true, 0.0, std::nullopt};
    changed();
    Logger::info("Starting Vantrel AI download for " + raw, Logger::Category::llm);
    std::weak_ptr<LocalModelDownloads> weak = weak_from_this();
    auto port = port_;
    worker_->async([weak, port, tier] {
        auto onMain = [weak](std::function<void(LocalModelDownloads&)> work) {
            platform::Platform::mainQueue().async([weak, work = std::move(work)] {
                if (auto self = weak.lock()) work(*self);
            });
        };
        std::optional<std::string> error;
        std::string detail;  // the technical description, for the log
        try {
            port->download(tier, [onMain](double value) {
                onMain([value](LocalModelDownloads& self) {
                    if (!self.state_.downloading) return;
                    self.state_.progress = value;
                    self.changed();
                });
            });
        } catch (const std::exception& e) {
            detail = e.what();
            error = port->failureText(std::current_exception());
        } catch (...) {
            detail = "unknown error";
            error = port->failureText(std::current_exception());
        }
        onMain([tier, error, detail](LocalModelDownloads& self) { self.finish(tier, error, detail); });
    });
    return Start::started;
}

std::string LocalModelPort::failureText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "The download failed.";
}

void LocalModelDownloads::finish(LocalModelTier tier, std::optional<std::string> error, const std::string& detail) {
    const std::string raw(tierName(tier));
    state_.downloading = false;
    state_.error = error;
    if (error) {
        Logger::error("Vantrel AI download failed for " + raw + ": " + detail, Logger::Category::llm);
    } else {
        appState_.updateSetting(&AppSettings::localModelDownloaded, true);
        Logger::info("Vantrel AI download finished for " + raw, Logger::Category::llm);
    }
    changed();
}

LocalModelDownloads::Token LocalModelDownloads::observe(std::function<void()> observer) {
    const Token token = nextToken_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void LocalModelDownloads::unobserve(Token token) { observers_.erase(token); }

void LocalModelDownloads::changed() {
    // An observer may go away (its page closed) while others are told.
    auto observers = observers_;
    for (auto& [token, observer] : observers)
        if (observers_.count(token)) observer();
}

}  // namespace vantrel::ui::settings
