/*
 * Keeps an in-memory picture of a desktop (frontmost application, windows, questions put to them,
 * user input) that setters change and the Workspace queries read back. One mutex guards that state
 * and the methods lock it themselves, so none may call another locking one while holding it.
 * Activation requests are also logged for later inspection. Activation handlers and delayed
 * answers are posted to the main queue and reach back through weak pointers.
 */
#include "platform/memory/SettableWorkspace.h"

#include <algorithm>

namespace vantrel::platform::memory {

struct SettableWorkspace::Observer {
    std::function<void(const RunningApplication&)> handler;
};

// Ends the registration when destroyed. The weak owner lets a token outlive its workspace, with
// nothing left to remove then. observer_ serves only as an address to compare and is not
// dereferenced.
class SettableWorkspace::Token final : public WorkspaceActivationObserver {
public:
    Token(std::weak_ptr<SettableWorkspace> owner, const Observer* observer)
        : owner_(std::move(owner)), observer_(observer) {}
    ~Token() override {
        if (auto owner = owner_.lock()) owner->remove(observer_);
    }

private:
    std::weak_ptr<SettableWorkspace> owner_;
    const Observer* observer_;
};

std::optional<RunningApplication> SettableWorkspace::frontmostApplication() {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

std::unique_ptr<WorkspaceActivationObserver> SettableWorkspace::observeActivations(
    std::function<void(const RunningApplication&)> handler) {
    auto observer = std::make_shared<Observer>(Observer{std::move(handler)});
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return std::make_unique<Token>(weak_from_this(), observer.get());
}

bool SettableWorkspace::activate(const RunningApplication& application) {
    {
        std::lock_guard lock(mutex_);
        activations_.push_back(application);
    }
    bringToFront(application);
    return true;
}

std::optional<WindowId> SettableWorkspace::activeWindow() {
    std::lock_guard lock(mutex_);
    return activeWindow_;
}

bool SettableWorkspace::activateWindow(WindowId window) {
    std::lock_guard lock(mutex_);
    // Logged before the check, so requests for unknown windows show up in windowActivations() too.
    windowActivations_.push_back(window);
    if (std::none_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == window; })) return false;
    // When deferred, the request still returns true but activeWindow_ waits for setActiveWindow().
    // Neither case raises userInput_.
    if (windowActivation_ == WindowActivation::immediate) activeWindow_ = window;
    return true;
}

std::optional<WindowFrame> SettableWorkspace::windowFrame(WindowId window) {
    std::lock_guard lock(mutex_);
    for (const auto& [id, frame] : windows_)
        if (id == window) return frame;
    return std::nullopt;
}

namespace {

// Drops the window's old pair first, so a list holds at most one per window and lookups can stop
// at the first match.
void setLatest(std::vector<std::pair<WindowId, int>>& list, WindowId window, int question) {
    std::erase_if(list, [&](const auto& entry) { return entry.first == window; });
    list.emplace_back(window, question);
}

}  // namespace

void SettableWorkspace::askWindowToAnswer(WindowId window) {
    std::lock_guard lock(mutex_);
    const bool stopped = std::find(stopped_.begin(), stopped_.end(), window) != stopped_.end();
    if (!answersAfter_ && !stopped) return;
    // Numbers start at 1 and are shared by all windows, which leaves 0 free to mean "no entry" in
    // windowAnswer().
    const int question = ++questions_;
    setLatest(asked_, window, question);
    if (stopped) return;
    // With Duration::max() no answer is scheduled and the question is left awaited. mutex_ is
    // still held here and the block locks it again, so the queue must run the block later, not
    // inside this call.
    if (*answersAfter_ != Duration::max())
        mainQueue_->asyncAfter(*answersAfter_, [weak = weak_from_this(), window, question] {
            auto self = weak.lock();
            if (!self) return;
            std::lock_guard lock(self->mutex_);
            setLatest(self->answered_, window, question);
        });
}

Workspace::WindowAnswer SettableWorkspace::windowAnswer(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto latest = [&](const std::vector<std::pair<WindowId, int>>& list) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == window; });
        return it == list.end() ? 0 : it->second;
    };
    if (latest(asked_) == 0) return WindowAnswer::none;
    // Comparing numbers keeps an old answer from settling a newer question. Asked 1 then 2, with
    // only answer 1 in, 2 against 1 gives awaited; once answer 2 lands, 2 against 2 gives
    // answered.
    return latest(asked_) == latest(answered_) ? WindowAnswer::answered : WindowAnswer::awaited;
}

Workspace::ProgramActivity SettableWorkspace::programActivity(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(activity_.begin(), activity_.end(), [&](const auto& e) { return e.first == window; });
    return it == activity_.end() ? ProgramActivity::unknown : it->second;
}

void SettableWorkspace::setProgramActivity(WindowId window, ProgramActivity activity) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(activity_.begin(), activity_.end(), [&](const auto& e) { return e.first == window; });
    if (it != activity_.end())
        it->second = activity;
    else
        activity_.emplace_back(window, activity);
}

void SettableWorkspace::setWindowAnswersAfter(std::optional<Duration> delay) {
    std::lock_guard lock(mutex_);
    answersAfter_ = delay;
}

bool SettableWorkspace::sameClient(WindowId a, WindowId b) {
    std::lock_guard lock(mutex_);
    // Pairs match in either order but are not chained: after setSameClient(1, 2) and
    // setSameClient(2, 3), windows 1 and 3 are still different clients.
    return a == b || std::any_of(sameClient_.begin(), sameClient_.end(), [&](const auto& pair) {
               return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
           });
}

void SettableWorkspace::setSameClient(WindowId a, WindowId b) {
    std::lock_guard lock(mutex_);
    sameClient_.emplace_back(a, b);
}

void SettableWorkspace::setWindowStopped(WindowId window, bool stopped) {
    std::lock_guard lock(mutex_);
    const auto it = std::find(stopped_.begin(), stopped_.end(), window);
    if (stopped) {
        if (it == stopped_.end()) stopped_.push_back(window);
        return;
    }
    if (it == stopped_.end()) return;
    stopped_.erase(it);
    // The loop writes to answered_, not to the list it walks, so its iterators stay valid. A
    // window that was asked nothing has no entry and gets no answer.
    for (const auto& [asked, question] : asked_)
        if (asked == window) setLatest(answered_, window, question);
}

int SettableWorkspace::windowQuestions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

void SettableWorkspace::addWindow(WindowId window, WindowFrame frame) {
    std::lock_guard lock(mutex_);
    windows_.emplace_back(window, frame);
}

void SettableWorkspace::removeWindow(WindowId window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const auto& w) { return w.first == window; });
    if (activeWindow_ == window) activeWindow_.reset();
}

void SettableWorkspace::setActiveWindow(std::optional<WindowId> window) {
    std::lock_guard lock(mutex_);
    // Only a real change counts, including one to no window; setting the same window again leaves
    // the serial alone.
    if (activeWindow_ != window) ++userInput_;
    activeWindow_ = window;
}

std::optional<std::uint64_t> SettableWorkspace::userInputSerial() {
    std::lock_guard lock(mutex_);
    // Counting goes on while unreported, so a later serial includes input from that time.
    if (!userInputReported_) return std::nullopt;
    return userInput_;
}

void SettableWorkspace::userActs() {
    std::lock_guard lock(mutex_);
    ++userInput_;
}

void SettableWorkspace::setUserInputReported(bool reported) {
    std::lock_guard lock(mutex_);
    userInputReported_ = reported;
}

void SettableWorkspace::setWindowActivation(WindowActivation activation) {
    std::lock_guard lock(mutex_);
    windowActivation_ = activation;
}

std::vector<WindowId> SettableWorkspace::windowActivations() const {
    std::lock_guard lock(mutex_);
    return windowActivations_;
}

void SettableWorkspace::setFrontmost(std::optional<RunningApplication> application) {
    std::lock_guard lock(mutex_);
    frontmost_ = std::move(application);
}

void SettableWorkspace::bringToFront(const RunningApplication& application) {
    std::vector<std::weak_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        frontmost_ = application;
        // Weak copies are taken under the lock and posted after it is released, so no queue call
        // is made with the mutex held.
        targets.assign(observers_.begin(), observers_.end());
    }
    for (auto& weak : targets)
        mainQueue_->async([weak, application] {
            // If the token was destroyed before this runs, the observer is gone and its handler is
            // skipped. The locked pointer keeps the handler alive should it drop its own token
            // while running.
            if (auto observer = weak.lock()) observer->handler(application);
        });
}

void SettableWorkspace::remove(const Observer* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const auto& o) { return o.get() == observer; });
}

std::vector<RunningApplication> SettableWorkspace::activations() const {
    std::lock_guard lock(mutex_);
    return activations_;
}

std::size_t SettableWorkspace::observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

}  // namespace vantrel::platform::memory
