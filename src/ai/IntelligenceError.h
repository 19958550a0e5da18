/*
 * Lists the failure cases of the system language model provider and pairs each code with a case
 * name and a message. The error class hands them to the shared CodedError template and inherits
 * its constructors, adding nothing itself.
 */
#pragma once

#include "platform/CodedError.h"

namespace vantrel {

struct IntelligenceErrorCases {
    enum class Code { notAvailable, guardrailTriggered, invalidContext, validationFailed };
    static constexpr platform::CodedErrorText<Code> kTexts[] = {
        {Code::notAvailable, "notAvailable", "The system language model is not available"},
        {Code::guardrailTriggered, "guardrailTriggered", "AI guardrail was triggered"},
        {Code::invalidContext, "invalidContext", "Invalid intelligence context"},
        {Code::validationFailed, "validationFailed", "Output failed validation"},
    };
};

// Errors of the system language model provider.
class IntelligenceError : public platform::CodedError<IntelligenceErrorCases> {
public:
    using CodedError::CodedError;
};

}  // namespace vantrel
