#pragma once

#include "app/AlertDescriptor.h"
#include "platform/ObserverList.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

// Holds the one alert to show (or none). Raised from anywhere; the main window observes it and
// shows `current` as a modal alert. There is no queue: presenting while an alert is up replaces it.
// An alert presented before any window exists simply stays current until one shows it.
// `current` lives on the main thread; present and dismiss called elsewhere hop to the main loop
// and take effect there in the order they were made.
class AlertPresenter : public std::enable_shared_from_this<AlertPresenter> {
public:
    using Observer = platform::ObserverList<>::Observer;
    using ObserverToken = platform::ObserverList<>::Token;

    static AlertPresenter& shared();
    static void installShared(std::shared_ptr<AlertPresenter> service);
    static std::shared_ptr<AlertPresenter> create();

    // Main thread.
    const std::optional<AlertDescriptor>& current() const { return current_; }
    // Stores the value; observers hear of it unless it equals the present one (none equals none).
    void setCurrent(std::optional<AlertDescriptor> alert);

    void present(AlertDescriptor alert);
    // Removes the current alert only if it has this id, so a late dismiss never closes a newer alert.
    void dismiss(const Uuid& id);

    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

private:
    AlertPresenter() = default;
    void onMain(std::function<void(AlertPresenter&)> work);
    void notify();

    std::optional<AlertDescriptor> current_;
    platform::ObserverList<> observers_;
};

}  // namespace vantrel
