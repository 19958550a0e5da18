#pragma once

#include <optional>
#include <string>

namespace vantrel::platform::desktop {

// The desktop's switch for assistive technologies. The accessibility bus's launcher keeps it as
// the `IsEnabled` property of `org.a11y.Status` (on the session bus); GNOME keeps the same switch
// as `toolkit-accessibility` in org.gnome.desktop.interface, which toolkits read at their start.
// Reading asks the bus first and GNOME's setting where the bus has no launcher; nothing when
// neither is there, or when the launcher did not answer in time. Every bus call is bounded: these
// are asked from the main thread too.
std::optional<bool> accessibilitySwitch();
// Sets both to on, each where present; true when at least one took it.
bool turnOnAccessibilitySwitch();
// Whether the accessibility bus's launcher runs on the session bus, or the session bus can start
// it: without it toolkits publish nothing, and GNOME's setting alone changes nothing. False without
// a session bus; nothing when the session bus did not answer in time.
std::optional<bool> accessibilityBusPresent();
// The accessibility bus's address as the launcher gives it (`GetAddress` of `org.a11y.Bus`);
// nothing without a launcher on the session bus.
std::optional<std::string> launcherBusAddress();

}  // namespace vantrel::platform::desktop
