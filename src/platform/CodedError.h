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

// A text table laid out in its enum's order, row i for the code of value i. Checked at compile time
// by the errors that use one, so a row added in the wrong place cannot give a code another's text.
template <typename Table>
constexpr bool textRowsInOrder(const Table& table) {
    for (std::size_t i = 0; i < std::size(table); ++i)
        if (static_cast<std::size_t>(table[i].code) != i) return false;
    return true;
}

// The row of `code`; a value outside the enum (a cast from a number) reads as the last row, never
// past the table.
template <typename Table, typename Code>
constexpr const auto& textRow(const Table& table, Code code) {
    const auto index = static_cast<std::size_t>(code);
    return table[index < std::size(table) ? index : std::size(table) - 1];
}

// An error that is a code and nothing more. `Cases` holds `enum class Code` and `kTexts`, its text
// table in the enum's order. Errors that carry a payload keep their own class and use the same
// table shape and lookup.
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
    static_assert(textRowsInOrder(Cases::kTexts), "each text row must sit at its code's position");
    static constexpr const CodedErrorText<Code>& row(Code code) { return textRow(Cases::kTexts, code); }

    Code code_;
};

}  // namespace vantrel::platform
