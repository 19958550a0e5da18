/*
 * Asks the platform's accessibility service for the focused element and sorts it into the field
 * kind that decides whether dictated text is protected. detect() runs the query and hands an
 * answered element to classify(), which goes by role and subrole alone; detectFocusedField() takes
 * the same path for the active application and drops the editable flag. Nothing is cached, so each
 * call asks again.
 */
#include "dictation/FieldDetectionService.h"

#include "app/Logger.h"
#include "platform/Platform.h"
#include "text/Unicode.h"

#include <array>
#include <string_view>

namespace vantrel {
namespace {

// Searched for as substrings of a lowercased subrole, so an entry with a capital letter would
// never match.
constexpr std::array<std::string_view, 6> kSensitiveSubroleFragments{"credit", "card", "ccv", "cvv", "cvc", "ssn"};

const char* unansweredReason(platform::FocusQuery::Status status) {
    switch (status) {
        case platform::FocusQuery::Status::timedOut: return "timed out";
        case platform::FocusQuery::Status::busy: return "an earlier question is still waiting";
        case platform::FocusQuery::Status::notReady: return "accessibility is still starting";
        case platform::FocusQuery::Status::unfocused: return "the application names no focused element";
        case platform::FocusQuery::Status::answered: break;
    }
    return "answered";
}

}  // namespace

FocusedFieldKind FieldDetectionService::classify(const std::optional<platform::FocusedElement>& element) {
    if (!element) return FocusedFieldKind::other;
    // A password field is known by its role, whatever else it says about itself.
    if (element->role == platform::AccessibilityRole::passwordField) {
        Logger::info("FieldDetection: detected secure text field", Logger::Category::fieldDetection);
        return FocusedFieldKind::secure;
    }
    // Tested before the ordinary text roles: a text field with such a subrole would otherwise come
    // out as `standard` and lose its protection.
    const std::string subrole = text::lowercased(element->subrole);
    for (auto fragment : kSensitiveSubroleFragments) {
        if (subrole.find(fragment) == std::string::npos) continue;
        Logger::info("FieldDetection: detected sensitive field (subrole: " + subrole + ")",
                     Logger::Category::fieldDetection);
        return FocusedFieldKind::sensitive;
    }
    if (element->role == platform::AccessibilityRole::textField || element->role == platform::AccessibilityRole::textArea)
        return FocusedFieldKind::standard;
    return FocusedFieldKind::other;
}

FocusedFieldKind FieldDetectionService::detectFocusedField() { return detect(0).kind; }

FieldDetection FieldDetectionService::detect(int processId) {
    const auto accessibility = platform::Platform::current().accessibility;
    if (!accessibility) return {FocusedFieldKind::other, std::nullopt};
    const auto query = accessibility->queryFocusedElement(processId);
    if (!query.answered()) {
        Logger::info(std::string("FieldDetection: no answer about the focused field (") + unansweredReason(query.status) +
                         "); the dictation is treated as protected",
                     Logger::Category::fieldDetection);
        // Must not become `other`: isProtected() holds for `unknown` but not for `other`, and the
        // log line above promises protection.
        return {FocusedFieldKind::unknown, std::nullopt};
    }
    // An answered query may still carry no element; the kind is then `other`, and `editable` stays
    // empty, which means not learned rather than false.
    FieldDetection result{classify(query.element), std::nullopt};
    if (query.element) result.editable = query.element->editable;
    return result;
}

}  // namespace vantrel
