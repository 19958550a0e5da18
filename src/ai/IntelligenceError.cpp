/*
 * Looks up an error's case name and message in a table by its numeric code.
 */
#include "ai/IntelligenceError.h"

namespace vantrel {
namespace {

struct CaseText {
    const char* name;
    const char* description;
};

// Rows must follow the order of the enum, since the code is the index: invalidContext is 2, the
// third row.
constexpr CaseText kCases[] = {
    {"notAvailable", "Apple Intelligence is not available"},
    {"guardrailTriggered", "AI guardrail was triggered"},
    {"invalidContext", "Invalid intelligence context"},
    {"validationFailed", "Output failed validation"},
};

}  // namespace

const char* IntelligenceError::description() const { return kCases[static_cast<int>(code_)].description; }
const char* IntelligenceError::caseName() const { return kCases[static_cast<int>(code_)].name; }

}  // namespace vantrel
