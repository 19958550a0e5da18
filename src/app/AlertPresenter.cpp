#include "app/AlertPresenter.h"

#include "app/ServiceWiring.h"
#include "app/MainThread.h"
#include "platform/Platform.h"

namespace vantrel {

AlertPresenter& AlertPresenter::shared() {
    return *leakedSlot<AlertPresenter>("AlertPresenter").get([] { return create(); });
}

void AlertPresenter::installShared(std::shared_ptr<AlertPresenter> service) {
    leakedSlot<AlertPresenter>("AlertPresenter").install(std::move(service));
}

std::shared_ptr<AlertPresenter> AlertPresenter::create() {
    return std::shared_ptr<AlertPresenter>(new AlertPresenter());
}

void AlertPresenter::onMain(std::function<void(AlertPresenter&)> work) {
    if (MainThread::isCurrent()) {
        work(*this);
        return;
    }
    std::weak_ptr<AlertPresenter> weak = weak_from_this();
    platform::Platform::mainQueue().async([weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void AlertPresenter::setCurrent(std::optional<AlertDescriptor> alert) {
    onMain([alert = std::move(alert)](AlertPresenter& self) {
        if (self.current_ == alert) {
            self.current_ = alert;
            return;
        }
        self.current_ = alert;
        self.notify();
    });
}

void AlertPresenter::present(AlertDescriptor alert) { setCurrent(std::move(alert)); }

void AlertPresenter::dismiss(const Uuid& id) {
    onMain([id](AlertPresenter& self) {
        if (!self.current_ || self.current_->id != id) return;
        self.current_.reset();
        self.notify();
    });
}

AlertPresenter::ObserverToken AlertPresenter::addObserver(Observer observer) { return observers_.add(std::move(observer)); }

void AlertPresenter::removeObserver(ObserverToken token) { observers_.remove(token); }

void AlertPresenter::notify() { observers_.notify(); }

}  // namespace vantrel
