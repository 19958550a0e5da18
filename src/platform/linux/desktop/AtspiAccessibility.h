#pragma once

#include "platform/Accessibility.h"
#include "platform/linux/desktop/AtspiThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::platform::desktop {

// The focused element through AT-SPI, asked on AT-SPI's own thread (AtspiThread): callers wait,
// up to a deadline, for the answer.
//
// There is no per-application trust on X11: Vantrel may read focus and send keys whenever the
// display is reachable and has the XTest extension.
class AtspiAccessibility final : public Accessibility {
public:
    // `reportWarning` hears, once and from any thread, that the accessibility bus could not be
    // reached or stopped answering.
    static std::shared_ptr<AtspiAccessibility> create(std::function<void(const std::string&)> reportWarning = {});
    ~AtspiAccessibility() override;

    bool isProcessTrusted() override;
    FocusQuery queryFocusedElement(int processId) override;
    std::optional<std::string> textBeforeCaret(int processId) override;
    TerminalFocus terminalHasFocus(int processId) override;
    // False without a session bus (AT-SPI is not started) or once the accessibility bus proved
    // unreachable or stopped answering: focused elements stay unknown, and fields read as
    // ordinary ones.
    bool hasFocusedElementQueries() const;
    // X11 has no such page.
    bool openTrustSettings() override { return false; }
    bool hasAccessibilityService() override;
    std::optional<bool> assistiveTechnologiesEnabled() override;
    bool enableAssistiveTechnologies() override;

private:
    struct FocusWatch;
    AtspiAccessibility();
    bool busAvailable_ = false;  // the session bus, which also carries the desktop's switch
    std::shared_ptr<FocusWatch> focus_;
    std::unique_ptr<AtspiThread> thread_;
    std::atomic<bool> displayUsable_{false};  // once usable, the display stays so for the session
    std::atomic<bool> serviceSeen_{true};     // the accessibility bus's presence, as last answered
    std::atomic<int> switchSeen_{-1};         // the desktop's switch as last answered: 1 on, 0 off, -1 never
};

}  // namespace vantrel::platform::desktop
