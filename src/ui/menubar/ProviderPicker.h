#pragma once

// The popover's polish-provider picker: the text naming the chosen provider, its colour, and the
// two menu items.

#include "app/ProviderIds.h"

#include <array>
#include <string>
#include <string_view>

namespace vantrel::ui {

struct ProviderReadiness {
    bool systemModelAvailable = false;
    bool localModelReady = false;
};

// "Apple Intelligence" / "Apple Intelligence Off", "Vantrel AI" / "Vantrel AI Setup Needed",
// "Built-in polishing", or "AI Polishing" for any other identifier.
std::string providerLabel(std::string_view current, ProviderReadiness readiness);

// The chosen AI provider cannot run now: the picker then shows it in the warning colour.
bool providerNotReady(std::string_view current, ProviderReadiness readiness);

// The name the polishing card gives the provider that is polishing.
std::string polishingProviderName(std::string_view current);

struct ProviderMenuItem {
    std::string title;
    std::string identifier;
    bool checked = false;
    bool enabled = false;
    std::string selectedLogLine;
};
std::array<ProviderMenuItem, 2> providerMenuItems(std::string_view current, ProviderReadiness readiness);

// The log line written as the menu opens at a screen point.
std::string presentingMenuLogLine(double x, double y, ProviderReadiness readiness, std::string_view current);

}  // namespace vantrel::ui
