#include "ui/menubar/ProviderPicker.h"

#include <cstdio>

namespace vantrel::ui {

std::string_view polishingProviderId(std::string_view current, ProviderReadiness r) {
    return vantrel::polishingProviderId(current, r.systemModelAvailable, r.localModelReady);
}

std::string providerLabel(std::string_view current, ProviderReadiness r) {
    if (current == kLocalModelProviderId && !r.localModelReady) return "Vantrel AI Setup Needed";
    const std::string_view polishing = polishingProviderId(current, r);
    if (polishing == kSystemModelProviderId) return "Apple Intelligence";
    if (polishing == kLocalModelProviderId) return "Vantrel AI";
    if (polishing == kRuleBasedProviderId) return "Built-in polishing";
    return "AI Polishing";
}

bool providerNotReady(std::string_view current, ProviderReadiness r) {
    return current == kLocalModelProviderId && !r.localModelReady;
}

std::string polishingProviderName(std::string_view current, ProviderReadiness r) {
    const std::string_view polishing = polishingProviderId(current, r);
    if (polishing == kSystemModelProviderId) return "Apple Intelligence";
    if (polishing == kLocalModelProviderId) return "Vantrel AI";
    if (polishing == kRuleBasedProviderId) return "built-in polishing";
    return "AI polishing";
}

std::array<ProviderMenuItem, 3> providerMenuItems(std::string_view current, ProviderReadiness r) {
    return {{
        {r.systemModelAvailable ? "Apple Intelligence" : "Apple Intelligence (not on this computer)",
         std::string(kSystemModelProviderId), current == kSystemModelProviderId, r.systemModelAvailable,
         "[TRAY PICKER] Apple Intelligence selected"},
        {"Vantrel AI", std::string(kLocalModelProviderId), current == kLocalModelProviderId, r.localModelReady,
         "[TRAY PICKER] Vantrel AI selected"},
        {"Built-in polishing", std::string(kRuleBasedProviderId), current == kRuleBasedProviderId, true,
         "[TRAY PICKER] Built-in polishing selected"},
    }};
}

std::string presentingMenuLogLine(double x, double y, ProviderReadiness r, std::string_view current) {
    auto number = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        std::string s(buf);
        if (s.find('.') == std::string::npos && s.find('e') == std::string::npos) s += ".0";
        return s;
    };
    return "[TRAY PICKER] Presenting menu at (" + number(x) + ", " + number(y) + "), ai=" +
           (r.systemModelAvailable ? "true" : "false") + " vantrel=" + (r.localModelReady ? "true" : "false") +
           " current=" + std::string(current);
}

}  // namespace vantrel::ui
