#include "platform/Ascii.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using namespace vantrel::platform;

TEST(Ascii, LowercasesOnlyAToZWhateverTheLocale) {
    // A Turkish locale lower-cases 'I' to a dotless i with std::tolower; key names must not change.
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Option+SPACE", "option+space"},
        {"ISO_Level3_Shift", "iso_level3_shift"},
        {"ABCDEF0123456789", "abcdef0123456789"},
        {"Caf\xc3\x89 \xc3\x84", "caf\xc3\x89 \xc3\x84"},  // UTF-8 bytes pass through untouched
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(asciiLowercased(c.in), c.out) << c.in;
    std::setlocale(LC_ALL, "C");
}

TEST(Ascii, TrimsSpacesAndTabsButNotLineBreaks) {
    static_assert(trimmedAsciiBlanks(" \tshift\t ") == "shift");
    EXPECT_EQ(trimmedAsciiBlanks("  "), "");
    EXPECT_EQ(trimmedAsciiBlanks("\nshift "), "\nshift");
    EXPECT_EQ(trimmedAsciiBlanks("left shift"), "left shift");
}

}  // namespace
