#pragma once

#include "app/AppState.h"
#include "history/HistoryStatistics.h"
#include "ui/settings/components/SettingsComponents.h"

#include <functional>
#include <optional>
#include <string>

namespace vantrel::ui::settings {

// How the user has dictated: totals, recording lengths, time saved, providers, the last seven
// days. The figures are worked out on a worker (the source blocks) and shown when they arrive;
// until then a loading state shows, an empty archive shows the empty state, and an archive that
// cannot be read says so (the source answers nothing).
class PreferencesStatisticsDashboard : public QWidget {
public:
    enum class State { loading, empty, figures, unreadable };
    using Source = std::function<std::optional<HistoryStatistics>()>;
    // With no source there is nothing to load: the empty state. The empty state's invitation names
    // the state's stored dictation shortcut and follows its changes (no state: the default).
    explicit PreferencesStatisticsDashboard(Source source, AppState* appState = nullptr, QWidget* parent = nullptr);
    ~PreferencesStatisticsDashboard() override;

    // Nothing: the archive could not be read.
    void show(const std::optional<HistoryStatistics>& statistics);
    State state() const { return state_; }
    bool hasFigures() const { return state_ == State::figures; }

private:
    void showState(State state);
    std::string dictationShortcut() const;

    State state_ = State::loading;
    std::optional<HistoryStatistics> shown_;
    QWidget* card_ = nullptr;
    AppState* appState_ = nullptr;
    std::optional<AppState::ObserverToken> settingsObserver_;
    std::string shownShortcut_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel::ui::settings
