#pragma once

#include "platform/DispatchQueue.h"
#include "platform/Workspace.h"
#include "platform/linux/desktop/UserInputTally.h"

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

namespace vantrel::platform::desktop {

struct XWindowInfo;
class X11InputWatch;
class X11WindowAnswers;

// The frontmost application is the owner of the window the window manager reports as active;
// Linux ids of well-known applications are reported under their Mac bundle identifiers, others as
// they are, and Vantrel's own windows as Vantrel.
class X11Workspace final : public Workspace {
public:
    static std::shared_ptr<X11Workspace> create(std::shared_ptr<MainQueue> mainQueue);
    ~X11Workspace() override;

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
    // Where Vantrel's shortcuts and its own keystrokes report what they take and send, so that the
    // count leaves them out; nothing when the display reports no input.
    std::shared_ptr<UserInputTally> inputTally() const { return inputWatch_ ? inputTally_ : nullptr; }

    // How a window's application is reported.
    static RunningApplication describe(const XWindowInfo& window);

    struct Watch;

private:
    // Sends the window manager the request to activate `window` (mutex held).
    void requestActivation(Window window);

    X11Workspace(Display* display, std::shared_ptr<MainQueue> mainQueue);

    std::mutex mutex_;
    Display* display_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<Watch> watch_;
    std::shared_ptr<UserInputTally> inputTally_ = std::make_shared<UserInputTally>();
    std::unique_ptr<X11InputWatch> inputWatch_;
    // Opened with the workspace, so that no paste waits for a connection to the display.
    std::unique_ptr<X11WindowAnswers> answers_;
};

}  // namespace vantrel::platform::desktop
