#include "ui/menubar/ProviderPicker.h"

#include <algorithm>
#include <charconv>

namespace vantrel::ui {

namespace {

struct ProviderNames {
    std::string_view id;
    std::string_view label;    // the pill's
    std::string_view inLine;   // within a sentence
};
constexpr std::array<ProviderNames, 4> kProviderNames{{
    {kSystemModelProviderId, kSystemModelDisplayName, "the system language model"},
    {kLocalModelProviderId, "Vantrel AI", "Vantrel AI"},
    {kRuleBasedProviderId, kRuleBasedDisplayName, "built-in polishing"},
    {"", "No polishing", "no polishing"},
}};

const ProviderNames* namesOf(std::string_view current, const ProviderReadiness& r) {
    const std::string_view polishing = r.polishing ? std::string_view(*r.polishing) : current;
    for (const auto& names : kProviderNames)
        if (names.id == polishing) return &names;
    return nullptr;
}

}  // namespace

std::string providerLabel(std::string_view current, ProviderReadiness r) {
    if (providerNotReady(current, r)) return "Vantrel AI Setup Needed";
    const auto* names = namesOf(current, r);
    return names ? std::string(names->label) : "AI Polishing";
}

bool providerNotReady(std::string_view current, ProviderReadiness r) {
    return current == kLocalModelProviderId && !r.localModelReady && (!r.polishing || *r.polishing != kLocalModelProviderId);
}

std::string polishingProviderName(std::string_view current, ProviderReadiness r) {
    const auto* names = namesOf(current, r);
    return names ? std::string(names->inLine) : "AI polishing";
}

std::array<ProviderMenuItem, 3> providerMenuItems(std::string_view current, ProviderReadiness r) {
    return {{
        {r.systemModelAvailable ? std::string(kSystemModelDisplayName) : std::string(kSystemModelUnavailableName),
         std::string(kSystemModelProviderId), current == kSystemModelProviderId, r.systemModelAvailable,
         "[TRAY PICKER] Apple Intelligence selected"},
        {"Vantrel AI", std::string(kLocalModelProviderId), current == kLocalModelProviderId, r.localModelReady,
         "[TRAY PICKER] Vantrel AI selected"},
        {"Built-in polishing", std::string(kRuleBasedProviderId), current == kRuleBasedProviderId, true,
         "[TRAY PICKER] Built-in polishing selected"},
    }};
}

platform::Rect providerMenuFrame(platform::Rect anchor, double menuWidth, double menuHeight, platform::Rect area,
                                 double margin) {
    constexpr double gap = 4;
    platform::Rect frame{anchor.x, anchor.y + anchor.height + gap, menuWidth, menuHeight};
    const double bottom = area.y + area.height - margin;
    if (frame.y + frame.height > bottom && anchor.y - gap - menuHeight >= area.y + margin)
        frame.y = anchor.y - gap - menuHeight;
    frame.x = std::max(area.x + margin, std::min(frame.x, area.x + area.width - margin - menuWidth));
    frame.y = std::max(area.y + margin, std::min(frame.y, bottom - menuHeight));
    return frame;
}

std::string presentingMenuLogLine(double x, double y, ProviderReadiness r, std::string_view current) {
    // As printf's %g would write it, but never with the locale's decimal comma.
    auto number = [](double v) {
        char buf[32];
        const auto [end, error] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
        std::string s(buf, error == std::errc() ? end : buf);
        if (s.find('.') == std::string::npos && s.find('e') == std::string::npos) s += ".0";
        return s;
    };
    return "[TRAY PICKER] Presenting menu at (" + number(x) + ", " + number(y) + "), ai=" +
           (r.systemModelAvailable ? "true" : "false") + " vantrel=" + (r.localModelReady ? "true" : "false") +
           " current=" + std::string(current);
}

}  // namespace vantrel::ui
