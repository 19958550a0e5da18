#include "ui/menubar/ProviderPicker.h"

#include <cstdio>

namespace vantrel::ui {

std::string providerLabel(std::string_view current, ProviderReadiness r) {
    if (current == kSystemModelProviderId) return r.systemModelAvailable ? "Apple Intelligence" : "Apple Intelligence Off";
    if (current == kLocalModelProviderId) return r.localModelReady ? "Vantrel AI" : "Vantrel AI Setup Needed";
    if (current == kRuleBasedProviderId) return "Built-in polishing";
    return "AI Polishing";
}

bool providerNotReady(std::string_view current, ProviderReadiness r) {
    return (current == kSystemModelProviderId && !r.systemModelAvailable) ||
           (current == kLocalModelProviderId && !r.localModelReady);
}

std::string polishingProviderName(std::string_view current) {
    if (current == kSystemModelProviderId) return "Apple Intelligence";
    if (current == kLocalModelProviderId) return "Vantrel AI";
    if (current == kRuleBasedProviderId) return "built-in polishing";
    return "AI polishing";
}

std::array<ProviderMenuItem, 2> providerMenuItems(std::string_view current, ProviderReadiness r) {
    return {{
        {"Apple Intelligence", std::string(kSystemModelProviderId), current == kSystemModelProviderId,
         r.systemModelAvailable, "[TRAY PICKER] Apple Intelligence selected"},
        {"Vantrel AI", std::string(kLocalModelProviderId), current == kLocalModelProviderId, r.localModelReady,
         "[TRAY PICKER] Vantrel AI selected"},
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
