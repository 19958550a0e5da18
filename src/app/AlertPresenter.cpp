/*
 * Keeps at most one alert on screen and the others in a first-in, first-out queue. Every change
 * runs on the main thread by way of onMain, so current_ and waiting_ are changed without a lock.
 * show is the step that sets current_, moves the queue forward and tells the observers.
 */
#include "app/AlertPresenter.h"

#include "app/ServiceWiring.h"
#include "app/MainThread.h"
#include "platform/Platform.h"

#include <algorithm>

namespace vantrel {
namespace {

// Two alerts with different ids that would look and act alike to the user.
bool sameContent(const AlertDescriptor& a, const AlertDescriptor& b) {
    // Compares what the dialog shows, not the actions; custom callbacks could not tell two alerts
    // apart anyway, since they always compare equal.
    return a.title == b.title && a.message == b.message && a.primaryButton == b.primaryButton &&
           a.secondaryButton == b.secondaryButton && a.tertiaryButton == b.tertiaryButton &&
           a.isDestructive == b.isDestructive && a.kind == b.kind;
}

}  // namespace

AlertPresenter& AlertPresenter::shared() {
    return *leakedSlot<AlertPresenter>("AlertPresenter").get([] { return create(); });
}

void AlertPresenter::installShared(std::shared_ptr<AlertPresenter> service) {
    leakedSlot<AlertPresenter>("AlertPresenter").install(std::move(service));
}

std::shared_ptr<AlertPresenter> AlertPresenter::create() {
    // onMain relies on weak_from_this, which works only for an instance owned by a shared_ptr.
    return std::shared_ptr<AlertPresenter>(new AlertPresenter());
}

// Runs at once on the main thread and is queued from any other, where the change has not
// necessarily happened when the caller continues.
void AlertPresenter::onMain(std::function<void(AlertPresenter&)> work) {
    if (MainThread::isCurrent()) {
        work(*this);
        return;
    }
    // Queued work does not keep the presenter alive; if it is gone by then, the work is dropped.
    std::weak_ptr<AlertPresenter> weak = weak_from_this();
    platform::Platform::mainQueue().async([weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

// Given no alert, takes the next one waiting: with B and C queued, B becomes current, C stays, and
// observers hear of it once.
void AlertPresenter::show(std::optional<AlertDescriptor> alert) {
    if (!alert && !waiting_.empty()) {
        alert = std::move(waiting_.front());
        waiting_.pop_front();
    }
    const bool changed = !(current_ == alert);
    current_ = std::move(alert);
    // Comes last, so observers find the queue and current_ already updated.
    if (changed) observers_.notify();
}

bool AlertPresenter::saysTheSameAsOneHeld(const AlertDescriptor& alert) const {
    if (current_ && (current_->id == alert.id || sameContent(*current_, alert))) return true;
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [&](const AlertDescriptor& w) { return w.id == alert.id || sameContent(w, alert); });
}

// Skips the queue and the check for duplicates. An alert it displaces is not queued again, and its
// whenDismissed does not run.
void AlertPresenter::setCurrent(std::optional<AlertDescriptor> alert) {
    onMain([alert = std::move(alert)](AlertPresenter& self) mutable { self.show(std::move(alert)); });
}

void AlertPresenter::present(AlertDescriptor alert) {
    onMain([alert = std::move(alert)](AlertPresenter& self) mutable {
        // A repeat is dropped whole, along with its actions.
        if (self.saysTheSameAsOneHeld(alert)) return;
        if (self.current_)
            self.waiting_.push_back(std::move(alert));
        else
            self.show(std::move(alert));
    });
}

void AlertPresenter::dismiss(const Uuid& id) {
    onMain([id](AlertPresenter& self) {
        std::optional<AlertAction> dismissed;
        if (self.current_ && self.current_->id == id) {
            // Copied first, because show replaces current_.
            dismissed = self.current_->whenDismissed;
            self.show(std::nullopt);
        } else {
            const auto it = std::find_if(self.waiting_.begin(), self.waiting_.end(),
                                         [&](const AlertDescriptor& w) { return w.id == id; });
            // An unknown id does nothing, so dismissing the same alert twice runs its action once.
            if (it == self.waiting_.end()) return;
            dismissed = it->whenDismissed;
            self.waiting_.erase(it);
        }
        // Runs after the alert has left, so an action that presents another alert meets the
        // updated state.
        if (dismissed) dismissed->perform();
    });
}

// Swaps an alert where it stands: on screen, or at its place in the queue. If the id is no longer
// held, the new alert is discarded, and whenDismissed of the old one does not run.
void AlertPresenter::replace(const Uuid& id, AlertDescriptor alert) {
    onMain([id, alert = std::move(alert)](AlertPresenter& self) mutable {
        if (self.current_ && self.current_->id == id) return self.show(std::move(alert));
        const auto it = std::find_if(self.waiting_.begin(), self.waiting_.end(),
                                     [&](const AlertDescriptor& w) { return w.id == id; });
        if (it != self.waiting_.end()) *it = std::move(alert);
    });
}

AlertPresenter::ObserverToken AlertPresenter::addObserver(Observer observer) { return observers_.add(std::move(observer)); }

void AlertPresenter::removeObserver(ObserverToken token) { observers_.remove(token); }

}  // namespace vantrel
