#pragma once

#include <cstddef>
#include <exception>
#include <iterator>

namespace vantrel::platform {

// One row of an error's text table: the code's name as written in the enum, and what the user sees.
template <typename Code>
struct CodedErrorText {
    Code code;
    const char* caseName;
    const char* description;
};

// An error that is a code and nothing more. `Cases` holds `enum class Code` and `kTexts`, a
// constexpr table with one row per code in the enum's order; the order is checked at compile
// time so a row added in the wrong place cannot give a code another code's text.
template <typename Cases>
class CodedError : public std::exception {
public:
    using Code = typename Cases::Code;

    explicit CodedError(Code code) : code_(code) {}
    Code code() const { return code_; }

    static constexpr const char* description(Code code) { return row(code).description; }
    static constexpr const char* caseName(Code code) { return row(code).caseName; }
    const char* description() const { return description(code_); }
    const char* caseName() const { return caseName(code_); }
    const char* what() const noexcept override { return description(code_); }

private:
    static constexpr std::size_t kCount = std::size(Cases::kTexts);

    static constexpr bool rowsInOrder() {
        for (std::size_t i = 0; i < kCount; ++i)
            if (static_cast<std::size_t>(Cases::kTexts[i].code) != i) return false;
        return true;
    }
    static_assert(rowsInOrder(), "each text row must sit at its code's position");

    // A value outside the enum (a cast from a number) reads as the last row, never past the table.
    static constexpr const CodedErrorText<Code>& row(Code code) {
        const auto index = static_cast<std::size_t>(code);
        return Cases::kTexts[index < kCount ? index : kCount - 1];
    }

    Code code_;
};

}  // namespace vantrel::platform
