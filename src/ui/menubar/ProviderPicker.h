#pragma once

// The popover's polish-provider picker: the text naming the provider, its colour, and the menu
// items.

#include "app/ProviderIds.h"
#include "platform/WindowSystem.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::ui {

struct ProviderReadiness {
    bool systemModelAvailable = false;
    bool localModelReady = false;
    // The provider the routing picks for the next dictation into the application in front (Safe
    // Mode, polish level, per-application choices and the fallbacks included); empty when nothing
    // polishes. Unset where no routing is wired in: the chosen provider is named.
    std::optional<std::string> polishing;
};

// The pill names the provider that polishes the next dictation: "Apple Intelligence", "Vantrel
// AI", "Built-in polishing", "No polishing", or "AI Polishing" for an identifier this version
// does not know. A chosen Vantrel AI whose model is missing reads "Vantrel AI Setup Needed": the
// user picked it and can set it up.
std::string providerLabel(std::string_view current, ProviderReadiness readiness);

// The chosen provider needs the user's attention: the picker then shows it in the warning colour.
bool providerNotReady(std::string_view current, ProviderReadiness readiness);

// The name the polishing card gives the provider that is polishing.
std::string polishingProviderName(std::string_view current, ProviderReadiness readiness);

struct ProviderMenuItem {
    std::string title;
    std::string identifier;
    bool checked = false;
    bool enabled = false;
    std::string selectedLogLine;
};
// The system model, Vantrel AI and built-in polishing, in that order. Built-in polishing can
// always be chosen; the system model's item says so where this machine has none.
std::array<ProviderMenuItem, 3> providerMenuItems(std::string_view current, ProviderReadiness readiness);

// Where the provider menu opens: just below the picker (`anchor`), its left edge on the picker's,
// so the picker stays in sight; above it where the free `area` has no room below; never nearer an
// edge of the area than `margin`.
platform::Rect providerMenuFrame(platform::Rect anchor, double menuWidth, double menuHeight, platform::Rect area,
                                 double margin = 8);

// The log line written as the menu opens at a screen point.
std::string presentingMenuLogLine(double x, double y, ProviderReadiness readiness, std::string_view current);

}  // namespace vantrel::ui
