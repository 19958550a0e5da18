#pragma once

#include <exception>
#include <string>

namespace vantrel {

// Errors of the system language model provider.
class IntelligenceError : public std::exception {
public:
    enum class Code { notAvailable, guardrailTriggered, invalidContext, validationFailed };

    explicit IntelligenceError(Code code) : code_(code) {}
    Code code() const { return code_; }
    const char* description() const;
    const char* caseName() const;
    const char* what() const noexcept override { return description(); }

private:
    Code code_;
};

}  // namespace vantrel
