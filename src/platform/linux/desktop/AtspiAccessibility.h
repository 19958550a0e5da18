#pragma once

#include "platform/Accessibility.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::platform::desktop {

// The focused element through AT-SPI. AT-SPI is not thread-safe and delivers its replies through a
// GLib main context, so all of it runs on one thread of its own with a private context; callers
// wait (bounded) for the answer.
//
// There is no per-application trust on X11: Vantrel may read focus and send keys whenever the
// display is reachable and has the XTest extension.
class AtspiAccessibility final : public Accessibility {
public:
    // `reportWarning` hears, once and from AT-SPI's thread, that the accessibility bus could not be
    // reached.
    static std::shared_ptr<AtspiAccessibility> create(std::function<void(const std::string&)> reportWarning = {});
    ~AtspiAccessibility() override;

    bool isProcessTrusted() override;
    FocusQuery queryFocusedElement(int processId) override;
    std::optional<std::string> textBeforeCaret(int processId) override;
    // False without a session bus (AT-SPI is not started) or once the accessibility bus proved
    // unreachable: focused elements stay unknown, and fields read as ordinary ones.
    bool hasFocusedElementQueries() const;
    // X11 has no such page.
    bool openTrustSettings() override { return false; }
    bool hasAccessibilityService() override;
    std::optional<bool> assistiveTechnologiesEnabled() override;
    bool enableAssistiveTechnologies() override;

    struct Worker;

private:
    explicit AtspiAccessibility(std::shared_ptr<Worker> worker) : worker_(std::move(worker)) {}
    std::shared_ptr<Worker> worker_;
    std::atomic<bool> displayUsable_{false};  // once usable, the display stays so for the session
    std::atomic<bool> serviceSeen_{true};     // the accessibility bus's presence, as last answered
    std::atomic<int> switchSeen_{-1};         // the desktop's switch as last answered: 1 on, 0 off, -1 never
};

}  // namespace vantrel::platform::desktop
