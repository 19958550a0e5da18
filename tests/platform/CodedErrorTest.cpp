/*
 * Checks that a CodedError built on a small table of codes gives the matching name and
 * description, both at compile time and when thrown. SampleCases supplies the enum and its rows,
 * and SampleError only inherits the constructors, so what is tested is the base class's lookup.
 */
#include "platform/CodedError.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct SampleCases {
    enum class Code { first, second };
    static constexpr vantrel::platform::CodedErrorText<Code> kTexts[] = {
        {Code::first, "first", "The first thing failed"},
        {Code::second, "second", "Something failed"},
    };
};

class SampleError : public vantrel::platform::CodedError<SampleCases> {
public:
    using CodedError::CodedError;
};

using Code = SampleCases::Code;

static_assert(std::string_view(SampleError::description(Code::first)) == "The first thing failed");
static_assert(std::string_view(SampleError::caseName(Code::second)) == "second");

}  // namespace

TEST(CodedError, EachCodeReadsItsOwnRowThroughEveryAccessor) {
    for (const auto& row : SampleCases::kTexts) {
        const SampleError error(row.code);
        EXPECT_EQ(error.code(), row.code);
        EXPECT_STREQ(error.description(), row.description);
        EXPECT_STREQ(error.caseName(), row.caseName);
        EXPECT_STREQ(error.what(), row.description);
    }
}

TEST(CodedError, CaughtAsStdExceptionKeepsItsText) {
    try {
        throw SampleError(Code::first);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The first thing failed");
    }
}

TEST(CodedError, ValueOutsideTheEnumReadsTheLastRow) {
    // 7 matches no row, yet the cast is well defined because a scoped enum has int beneath it. The
    // lookup falls back to the last row, so a table's last entry also serves unknown codes.
    const SampleError error(static_cast<Code>(7));
    EXPECT_STREQ(error.what(), "Something failed");
    EXPECT_STREQ(error.caseName(), "second");
}
