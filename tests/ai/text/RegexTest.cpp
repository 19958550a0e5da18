/*
 * Fixes the behaviour callers of the ICU-based Regex wrapper rely on: replacement syntax, match
 * positions, anchoring, sentence case, escaping and the limit on work. Patterns and texts start as
 * UTF-8, but matching runs on UTF-16 text, so the two helpers below convert on the way in and out.
 * A match holds positions, and its groups are read by passing the searched text again.
 */
#include "ai/text/Regex.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel;

namespace {
icu::UnicodeString u(const char* s) {
    return icu::UnicodeString::fromUTF8(s);
}
std::string s8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}
}  // namespace

TEST(Regex, IcuDialectAndReplacementRules) {
    // Look-behind, Unicode letters, case-insensitive back-references, "$100" as group 1 then "00".
    EXPECT_EQ(s8(Regex::constant("(?<=\\d)x").replacingAll(u("1x ax 2x"), u("*"))), "1* ax 2*");
    EXPECT_EQ(s8(Regex::constant("\\p{L}+").replacingAll(u("Grüße, 東京!"), u("<$0>"))), "<Grüße>, <東京>!");
    EXPECT_EQ(s8(Regex::constant("\\b(the)\\s+\\1\\b", kRegexCaseInsensitive).replacingAll(u("The the end"), u("$1"))),
              "The end");
    EXPECT_EQ(s8(Regex::constant("(a)").replacingAll(u("a"), u("$100"))), "a00");
    EXPECT_EQ(s8(Regex::constant("a").replacingAll(u("a"), u("\\$1"))), "$1");
}

TEST(Regex, MatchesAreUtf16RangesOfTheSearchedText) {
    const icu::UnicodeString text = u("🎉 ab 🎉 cd");
    const auto matches = Regex::constant("[a-z]+").allMatches(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].start, 3);  // the emoji is two UTF-16 units
    EXPECT_EQ(s8(matches[1].group(text, 0)), "cd");
    EXPECT_FALSE(matches[0].hasGroup(1));
    // The match is the "b" of "ab", where (x)? took no part. Such a group reads as empty text, so
    // hasGroup is what tells it from a group that matched nothing.
    const auto optional = Regex::constant("(x)?b").firstMatch(text);
    ASSERT_TRUE(optional);
    EXPECT_FALSE(optional->hasGroup(1));
    EXPECT_TRUE(s8(optional->group(text, 1)).empty());
}

TEST(Regex, MatchAtIsAnchoredButSeesTheWholeText) {
    const icu::UnicodeString text = u("xx abc");
    EXPECT_FALSE(Regex::constant("abc").matchAt(text, 0));
    // The look-behind needs the space at index 2, before the start position 3. Searching a cut-off
    // substring would lose it.
    const auto m = Regex::constant("(?<=\\s)abc").matchAt(text, 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->end, 6);
}

TEST(Regex, ReplacerAndSentenceStartCase) {
    const Regex um = Regex::constant("\\bum\\b\\s*", kRegexCaseInsensitive);
    // Only a removal that opens a sentence passes its capital on: "we" becomes "We", while "ok"
    // after the comma stays lower case.
    EXPECT_EQ(s8(um.replacingAll(u("Um we go. UM they stay, um ok"), u(""), SentenceStartCase::keep)),
              "We go. They stay, ok");
    EXPECT_EQ(s8(um.replacingAll(u("Um we go"), u(""))), "we go");
    const Regex word = Regex::constant("\\w+");
    EXPECT_EQ(s8(word.replacingAll(u("ab cd"), [&](const RegexMatch& m) { return icu::UnicodeString(u"[") +
                                                                                  icu::UnicodeString::fromUTF8(std::to_string(m.end - m.start)) +
                                                                                  icu::UnicodeString(u"]"); })),
              "[2] [2]");
}

TEST(Regex, EscapedWordsMatchThemselves) {
    for (std::string literal : {"C++", "a.b", "(x)", "$1\\", "New York", "tab\there", "[a-z]", "q?"}) {
        // The anchors give the second check its meaning: without them the literal would still be
        // found inside literal + "x".
        const auto r = Regex::cached("^" + Regex::escaped(literal) + "$");
        ASSERT_TRUE(r) << literal;
        EXPECT_TRUE(r->matchesIn(icu::UnicodeString::fromUTF8(literal))) << literal;
        EXPECT_FALSE(r->matchesIn(icu::UnicodeString::fromUTF8(literal + "x"))) << literal;
    }
}

TEST(Regex, PathologicalWorkGivesUpInsteadOfStalling) {
    // Catastrophic backtracking: the work limit stops it, and the text is left as it was.
    const Regex evil = Regex::constant("(a+)+$");
    // The "!" keeps $ from matching, and a run of 40 letters can be split among the repeats in
    // 2^39 ways.
    const icu::UnicodeString text = icu::UnicodeString(40, u'a', 40) + icu::UnicodeString(u"!");
    EXPECT_EQ(evil.replacingAll(text, u("x")), text);
    EXPECT_TRUE(evil.allMatches(text).empty());
}
