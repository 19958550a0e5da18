/*
 * Builds the desktop services one by one, links those that must know of each other, and publishes
 * them together. A service that fails does not stop the rest: its null pointer is carried along
 * and its name returned. The display-loss hooks are separate and pass straight to the X error
 * trap.
 */
#include "platform/linux/desktop/DesktopServices.h"

#include "platform/Platform.h"
#include "platform/linux/desktop/AtspiAccessibility.h"
#include "platform/linux/desktop/X11HotKeys.h"
#include "platform/linux/desktop/X11Pasteboard.h"
#include "platform/linux/desktop/X11Workspace.h"
#include "platform/linux/desktop/XErrorTrap.h"
#include "platform/linux/desktop/XTestKeyEvents.h"

namespace vantrel::platform::desktop {

std::vector<std::string> installDesktopServices(std::shared_ptr<MainQueue> mainQueue,
                                                std::function<void(const std::string&)> reportWarning) {
    std::vector<std::string> missing;
    auto hotKeys = X11HotKeys::create(mainQueue);
    auto pasteboard = X11Pasteboard::create();
    auto keyEvents = XTestKeyEvents::create();
    auto workspace = X11Workspace::create(mainQueue);
    auto accessibility = AtspiAccessibility::create(std::move(reportWarning));
    // What the user presses is counted without Vantrel's shortcuts and its own keystrokes.
    if (const auto tally = workspace ? workspace->inputTally() : nullptr) {
        // Either may be null even when the workspace exists, so each is checked by itself.
        if (hotKeys) hotKeys->reportGrabbedPressesTo(tally);
        if (keyEvents) keyEvents->reportSentKeysTo(tally);
    }
    if (!hotKeys) missing.emplace_back("hotKeys");
    if (!pasteboard) missing.emplace_back("pasteboard");
    if (!keyEvents) missing.emplace_back("keyEvents");
    if (!workspace) missing.emplace_back("workspace");
    // Judged by what it can do, not by a null pointer: accessibility may be named missing here and
    // is still installed below.
    if (!accessibility->hasFocusedElementQueries()) missing.emplace_back("accessibility");
    // Null pointers are assigned too, so a service that failed leaves its slot empty rather than
    // holding an earlier one.
    Platform::update([&](Services& s) {
        s.hotKeys = hotKeys;
        s.pasteboard = pasteboard;
        s.keyEvents = keyEvents;
        s.workspace = workspace;
        s.accessibility = accessibility;
    });
    return missing;
}

void onDisplayLost(std::function<void()> lost) { XErrorTrap::setLossHandler(std::move(lost)); }

void onDisplayLostWhileOpening(std::function<void()> end) { XErrorTrap::setOpeningLossHandler(std::move(end)); }

}  // namespace vantrel::platform::desktop
