#pragma once

#include "platform/DispatchQueue.h"
#include "platform/Workspace.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel::platform::memory {

// The frontmost application is whatever the test says. bringToFront() is the user switching
// applications: observers hear of it on the main queue.
class SettableWorkspace final : public Workspace, public std::enable_shared_from_this<SettableWorkspace> {
public:
    explicit SettableWorkspace(std::shared_ptr<MainQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

    std::optional<RunningApplication> frontmostApplication() override;
    std::unique_ptr<WorkspaceActivationObserver> observeActivations(
        std::function<void(const RunningApplication&)> handler) override;
    bool activate(const RunningApplication& application) override;
    std::optional<WindowId> activeWindow() override;
    bool activateWindow(WindowId window) override;
    std::optional<WindowFrame> windowFrame(WindowId window) override;
    void askWindowToAnswer(WindowId window) override;
    WindowAnswer windowAnswer(WindowId window) override;
    ProgramActivity programActivity(WindowId window) override;
    bool sameClient(WindowId a, WindowId b) override;
    std::optional<std::uint64_t> userInputSerial() override;

    // Changes the frontmost application without telling anyone (a query finds it first).
    void setFrontmost(std::optional<RunningApplication> application);
    void bringToFront(const RunningApplication& application);
    std::vector<RunningApplication> activations() const;
    std::size_t observerCount() const;

    // Windows: a window exists once it has a frame. How the simulated window manager answers an
    // activation request: at once, only when the test says so (setActiveWindow), or never.
    enum class WindowActivation { immediate, deferred };
    void addWindow(WindowId window, WindowFrame frame);
    void removeWindow(WindowId window);
    void setActiveWindow(std::optional<WindowId> window);
    void setWindowActivation(WindowActivation activation);
    std::vector<WindowId> windowActivations() const;

    // How applications answer askWindowToAnswer: that long after the question, as an application
    // busy with other work reads its events late (Duration::max(): a hung one, never). Nothing, as
    // by default: windows do not take the question.
    void setWindowAnswersAfter(std::optional<Duration> delay);
    int windowQuestions() const;
    // A window whose program is stopped: it takes the question (as every window is then told by
    // its process) and answers none until it runs again, when it answers its latest one.
    void setWindowStopped(WindowId window, bool stopped);
    // What the program behind the window does after answering (unknown by default: nothing tells).
    void setProgramActivity(WindowId window, ProgramActivity activity);
    // Windows made by one program's connection (by default each window is a client of its own).
    void setSameClient(WindowId a, WindowId b);

    // The user pressed a key or clicked (a window becoming active counts by itself).
    void userActs();
    // Whether the desktop reports the user's input at all.
    void setUserInputReported(bool reported);

private:
    struct Observer;
    class Token;
    void remove(const Observer* observer);

    std::shared_ptr<MainQueue> mainQueue_;
    mutable std::mutex mutex_;
    std::optional<RunningApplication> frontmost_;
    std::vector<std::shared_ptr<Observer>> observers_;
    std::vector<RunningApplication> activations_;
    std::vector<std::pair<WindowId, WindowFrame>> windows_;
    std::optional<WindowId> activeWindow_;
    WindowActivation windowActivation_ = WindowActivation::immediate;
    std::vector<WindowId> windowActivations_;
    std::optional<Duration> answersAfter_;
    int questions_ = 0;
    std::vector<std::pair<WindowId, int>> asked_, answered_;  // each window's latest question and answer
    std::vector<WindowId> stopped_;
    std::vector<std::pair<WindowId, ProgramActivity>> activity_;
    std::vector<std::pair<WindowId, WindowId>> sameClient_;
    std::uint64_t userInput_ = 0;
    bool userInputReported_ = true;
};

}  // namespace vantrel::platform::memory
