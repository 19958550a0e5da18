#pragma once

#include "app/LocalModelControl.h"
#include "platform/DispatchQueue.h"
#include "ui/settings/model/LocalModelCard.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {
class AppState;
}

namespace vantrel::ui::settings {

// What the preferences need of the local model service. download() blocks until the file is on
// disk and verified, and throws an exception whose what() is the text to show.
class LocalModelPort {
public:
    virtual ~LocalModelPort() = default;
    virtual bool isTierPresent(LocalModelTier tier) = 0;
    virtual bool hasEnoughMemory() = 0;
    virtual void download(LocalModelTier tier, const std::function<void(double)>& progress) = 0;
    // What the user reads about a failed download: its cause in words and what to do. By default
    // the error's own text.
    virtual std::string failureText(const std::exception_ptr& error);
};

// The one download the preferences started, shared by every page built during the process, so
// leaving and re-entering the page shows a running download and a second press never restarts it.
// The download itself runs on a worker queue; its progress and outcome are applied on the main
// queue, and the main thread never waits on the model service.
class LocalModelDownloads : public std::enable_shared_from_this<LocalModelDownloads> {
public:
    struct State {
        bool downloading = false;
        double progress = 0.0;
        std::optional<std::string> error;  // the last refusal or failure, until the next start
    };
    enum class Start { started, alreadyRunning, refusedForMemory };
    using Token = std::uint64_t;

    LocalModelDownloads(std::shared_ptr<LocalModelPort> port, AppState& appState);

    // Main thread. On success "mlTamrinDownloaded" is stored true through the settings writer.
    Start start(LocalModelTier tier);
    const State& state() const { return state_; }
    LocalModelFacts facts() const;

    // Observers hear every change of state (main thread).
    Token observe(std::function<void()> observer);
    void unobserve(Token token);

private:
    void changed();
    void finish(LocalModelTier tier, std::optional<std::string> error, const std::string& detail);

    std::shared_ptr<LocalModelPort> port_;
    AppState& appState_;
    platform::DispatchQueueRef worker_;
    State state_;
    std::map<Token, std::function<void()>> observers_;
    Token nextToken_ = 1;
};

}  // namespace vantrel::ui::settings
