#pragma once

#include "app/AlertDescriptor.h"
#include "platform/ObserverList.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

// Holds the alert to show (or none) and the alerts waiting their turn. Raised from anywhere; the
// main window observes it and shows `current` as a modal alert. An alert presented while another
// is up waits behind it and comes up once that one is answered, so a notice raised at launch (a
// damaged file kept aside) is never lost to a prompt raised a moment later. An alert that says what
// one already up or waiting says (same title, message and buttons) is not queued again: a
// permission alert raised at every press must not have to be answered once per press.
// An alert presented before any window exists simply stays current until one shows it.
// The alerts live on the main thread; present and dismiss called elsewhere hop to the main loop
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
    // The alerts waiting behind the current one, in the order they come up.
    const std::deque<AlertDescriptor>& waiting() const { return waiting_; }
    // Replaces the alert shown now (none: it goes, and the next waiting one comes up); observers
    // hear of it unless the alert shown stays the same (none equals none).
    void setCurrent(std::optional<AlertDescriptor> alert);

    // Shows the alert now when none is up, else queues it behind the others.
    void present(AlertDescriptor alert);
    // Removes the alert with this id, shown or waiting, and runs its `whenDismissed`; the next
    // waiting one comes up in place of a shown one. A late dismiss never closes another alert.
    void dismiss(const Uuid& id);
    // Puts `alert` in the place of the one with this id, shown or waiting, so that what the user
    // reads is what is so when it shows; nothing when no alert has that id (it was answered).
    void replace(const Uuid& id, AlertDescriptor alert);

    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

private:
    AlertPresenter() = default;
    void onMain(std::function<void(AlertPresenter&)> work);
    void show(std::optional<AlertDescriptor> alert);
    bool saysTheSameAsOneHeld(const AlertDescriptor& alert) const;

    std::optional<AlertDescriptor> current_;
    std::deque<AlertDescriptor> waiting_;
    platform::ObserverList<> observers_;
};

}  // namespace vantrel
