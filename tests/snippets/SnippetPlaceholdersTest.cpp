#include "snippets/SnippetPlaceholders.h"

#include "platform/memory/FakeClock.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
using vantrel::platform::memory::FakeClock;

namespace {

// The fake clock starts at 2026-03-14 09:00:00 UTC.
struct Placeholders : ::testing::Test {
    FakeClock clock;
    int clipboardReads = 0;
    std::optional<std::string> clipboard;

    std::string resolve(std::string_view content) {
        PlaceholderEnvironment env;
        env.clock = &clock;
        env.clipboardText = [this] {
            ++clipboardReads;
            return clipboard;
        };
        env.localeId = "en_US";
        env.timeZoneId = "UTC";
        return resolveSnippetPlaceholders(content, env);
    }
};

}  // namespace

TEST_F(Placeholders, DatesAndTimeInTheLocaleStyles) {
    EXPECT_EQ(resolve("{{date}} | {{shortDate}} | {{time}}"), "March 14, 2026 | 3/14/26 | 9:00\u202FAM");
    EXPECT_EQ(clipboardReads, 0) << "content without {{clipboard}} never reads the pasteboard";
}

TEST_F(Placeholders, EveryOccurrenceIsReplacedAndOthersStay) {
    EXPECT_EQ(resolve("{{time}}-{{time}} {{Date}} {{DATE}} {{name}} {{date"),
              "9:00\u202FAM-9:00\u202FAM {{Date}} {{DATE}} {{name}} {{date");
}

TEST_F(Placeholders, ClipboardTextGoesInUnchangedAndIsNotExpandedAgain) {
    clipboard = "  hello {{date}}\n";
    EXPECT_EQ(resolve("[{{clipboard}}]"), "[  hello {{date}}\n]");
    EXPECT_EQ(clipboardReads, 1);
}

TEST_F(Placeholders, BlankOrMissingClipboardIsReportedUnavailable) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \n\t\u00A0")}) {
        clipboard = value;
        EXPECT_EQ(resolve("On {{date}} at {{time}}: {{clipboard}}"),
                  "On March 14, 2026 at 9:00\u202FAM: [Clipboard unavailable]");
    }
}

TEST_F(Placeholders, ClipboardHoldingNoTextIsUnavailableNeverItsBytes) {
    // Owners that answer a text request with whatever they hold: an image's bytes, invalid UTF-8.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (const std::string& bytes : {png, std::string("caf\xe9 latin-1"), std::string("a\x01b")}) {
        clipboard = bytes;
        EXPECT_EQ(resolve("<{{clipboard}}>"), "<[Clipboard unavailable]>");
    }
    clipboard = "tab\tand\r\nlines \u00E9";
    EXPECT_EQ(resolve("{{clipboard}}"), "tab\tand\r\nlines \u00E9");
}

TEST_F(Placeholders, ClipboardExpansionIsBoundedAndSaysWhenTooLarge) {
    // 50 MB of text: the saved text carries a notice, not the clipboard.
    clipboard = std::string(50u << 20, 'x');
    EXPECT_EQ(resolve("Note: {{clipboard}}"), "Note: [Clipboard too large]");

    // Exactly the bound fits once; a second use is past it.
    clipboard = std::string(kMaxClipboardExpansionBytes, 'y');
    EXPECT_EQ(resolve("{{clipboard}}|{{clipboard}}"), *clipboard + "|[Clipboard too large]");

    // A saved text using the placeholder 100 times stays within the bound in all.
    clipboard = std::string(1000, 'z');
    std::string content;
    for (int i = 0; i < 100; ++i) content += "{{clipboard}}\n";
    const std::string out = resolve(content);
    EXPECT_LE(out.size(), kMaxClipboardExpansionBytes + 100 * (kClipboardTooLarge.size() + 1));
    EXPECT_EQ(out.find(std::string(kClipboardTooLarge)), 65u * 1001u) << "65 copies of 1000 bytes fit in 64 KB";
    EXPECT_EQ(clipboardReads, 3) << "one read per expansion, not per use";
}

TEST_F(Placeholders, EachPlaceholderReadsTheClockAfresh) {
    // A clock that moves one hour every time it is read.
    struct SteppingClock final : platform::Clock {
        mutable FakeClock inner;
        platform::MonotonicTime now() const override { return inner.now(); }
        platform::WallTime wallNow() const override {
            auto t = inner.wallNow();
            inner.advance(platform::Duration{3600});
            return t;
        }
    } stepping;
    PlaceholderEnvironment env;
    env.clock = &stepping;
    env.localeId = "en_US";
    env.timeZoneId = "UTC";
    EXPECT_EQ(resolveSnippetPlaceholders("{{date}} {{time}}", env), "March 14, 2026 10:00\u202FAM");
}

TEST_F(Placeholders, LocaleAndTimeZoneAreHonoured) {
    PlaceholderEnvironment env;
    env.clock = &clock;
    env.localeId = "de_DE";
    env.timeZoneId = "Asia/Tokyo";
    EXPECT_EQ(resolveSnippetPlaceholders("{{date}} {{time}}", env), "14. M\u00E4rz 2026 18:00");
}

TEST(PlaceholdersOnThePlatform, ReadInstalledClockAndPasteboard) {
    platform::memory::MemoryPlatform platform;
    EXPECT_EQ(resolveSnippetPlaceholders("{{clipboard}}"), "[Clipboard unavailable]") << "no pasteboard installed";
    auto pasteboard = std::make_shared<platform::memory::MemoryPasteboard>();
    pasteboard->setString("copied text");
    platform::Platform::update([&](platform::Services& s) { s.pasteboard = pasteboard; });
    EXPECT_EQ(resolveSnippetPlaceholders("<{{clipboard}}>"), "<copied text>");
    EXPECT_EQ(resolveSnippetPlaceholders("{{time}}").find("{{"), std::string::npos);
}

// A clipboard of many megabytes is asked for one byte past the expansion bound, never for all of
// it: the answer is the same and the read stays small.
TEST(PlaceholdersOnThePlatform, TheClipboardIsReadNoFurtherThanTheExpansionBound) {
    struct CountingPasteboard final : platform::memory::MemoryPasteboard {
        std::size_t largestRead = 0;
        std::optional<std::string> stringPrefix(std::size_t maxBytes) override {
            largestRead = std::max(largestRead, maxBytes);
            return MemoryPasteboard::stringPrefix(maxBytes);
        }
    };
    platform::memory::MemoryPlatform platform;
    auto pasteboard = std::make_shared<CountingPasteboard>();
    pasteboard->setString(std::string(8 * 1024 * 1024, 'a'));
    platform::Platform::update([&](platform::Services& s) { s.pasteboard = pasteboard; });
    EXPECT_EQ(resolveSnippetPlaceholders("{{clipboard}}"), "[Clipboard too large]");
    EXPECT_EQ(pasteboard->largestRead, kMaxClipboardExpansionBytes + 1);
    pasteboard->setString(std::string(kMaxClipboardExpansionBytes, 'b'));
    EXPECT_EQ(resolveSnippetPlaceholders("{{clipboard}}"), std::string(kMaxClipboardExpansionBytes, 'b'));
}
