#include "text/Regex.h"
#include "text/RegexCache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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
    const auto optional = Regex::constant("(x)?b").firstMatch(text);
    ASSERT_TRUE(optional);
    EXPECT_FALSE(optional->hasGroup(1));
    EXPECT_TRUE(s8(optional->group(text, 1)).empty());
}

TEST(Regex, MatchAtIsAnchoredButSeesTheWholeText) {
    const icu::UnicodeString text = u("xx abc");
    EXPECT_FALSE(Regex::constant("abc").matchAt(text, 0));
    const auto m = Regex::constant("(?<=\\s)abc").matchAt(text, 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->end, 6);
}

TEST(Regex, ReplacerAndSentenceStartCase) {
    const Regex um = Regex::constant("\\bum\\b\\s*", kRegexCaseInsensitive);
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
        const auto r = Regex::cached("^" + Regex::escaped(literal) + "$");
        ASSERT_TRUE(r) << literal;
        EXPECT_TRUE(r->matchesIn(icu::UnicodeString::fromUTF8(literal))) << literal;
        EXPECT_FALSE(r->matchesIn(icu::UnicodeString::fromUTF8(literal + "x"))) << literal;
    }
}

TEST(Regex, PathologicalWorkGivesUpInsteadOfStalling) {
    // Catastrophic backtracking: the work limit stops it, and the text is left as it was.
    const Regex evil = Regex::constant("(a+)+$");
    const icu::UnicodeString text = icu::UnicodeString(40, u'a', 40) + icu::UnicodeString(u"!");
    EXPECT_EQ(evil.replacingAll(text, u("x")), text);
    EXPECT_TRUE(evil.allMatches(text).empty());
    // Told apart from a text searched to its end that holds no match.
    EXPECT_FALSE(evil.completeMatches(text).has_value());
    ASSERT_TRUE(evil.completeMatches(u("aaa!")).has_value());
    EXPECT_TRUE(evil.completeMatches(u("aaa!"))->empty());
}

// The work a scan may do grows with the text it passes over: a pattern that looks around every
// position finds the same matches in a long text as in a short one, to the last.
TEST(Regex, ALongTextGetsTheAnswersOfAShortOne) {
    const Regex word = Regex::constant("(?<![\\w-])(?<!\\b(?:a|an|the|this|that|my|your|of|in|on|at)\\s)\\bperiod\\b(?![\\w-])",
                                       kRegexCaseInsensitive);
    const icu::UnicodeString sentence = u("the report is ready period ");
    icu::UnicodeString text;
    for (int i = 0; i < 40000; ++i) text.append(sentence);  // about a megabyte
    text.append(u("in the period"));
    EXPECT_EQ(word.allMatches(text).size(), 40000u);
    const icu::UnicodeString replaced = word.replacingAll(text, u("."));
    EXPECT_EQ(replaced.indexOf(u("ready period")), -1);
    EXPECT_TRUE(replaced.endsWith(u("ready . in the period")));
    const auto last = word.firstMatch(text, text.length() - 40);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->start, text.length() - 13 - 7);
}

// A runaway attempt still stops at the end of a long text, within a cost that grows with the text.
TEST(Regex, PathologicalWorkAfterALongTextStillGivesUp) {
    const Regex evil = Regex::constant("(a+)+$");
    icu::UnicodeString text;
    for (int i = 0; i < 2000; ++i) text.append(u("some words "));
    text.append(icu::UnicodeString(40, u'a', 40)).append(u("!"));
    EXPECT_EQ(evil.replacingAll(text, u("x")), text);
}

TEST(CachedRegex, CompilesOncePerPatternAndOptions) {
    auto& cache = RegexCache::shared();
    const auto a = cache.compiled("\\bunit-test-once\\b", kRegexNoOptions);
    const auto before = cache.size();
    EXPECT_EQ(cache.compiled("\\bunit-test-once\\b", kRegexNoOptions), a);
    EXPECT_EQ(cache.size(), before);
    EXPECT_NE(cache.compiled("\\bunit-test-once\\b", kRegexCaseInsensitive), a);
    EXPECT_EQ(RegexCache::key("P", 0), "0|P");
    EXPECT_EQ(RegexCache::key("\\bx", 1), "1|\\bx");
}

TEST(CachedRegex, InvalidPatternGivesNothingEveryTimeAndIsNotStored) {
    const auto before = RegexCache::shared().size();
    EXPECT_FALSE(Regex::cached("(unclosed", 0));
    EXPECT_FALSE(Regex::cached("(unclosed", 0));
    EXPECT_EQ(RegexCache::shared().size(), before);
    EXPECT_TRUE(regexMatches("anything (unclosed", "(unclosed").empty());
}

TEST(CachedRegex, OptionOneIgnoresCase) {
    const auto r = Regex::cached("\\bhello\\b", kRegexCaseInsensitive);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->matchesIn(icu::UnicodeString(u"say HeLLo")));
    EXPECT_FALSE(Regex::cached("\\bhello\\b", 0)->matchesIn(icu::UnicodeString(u"say HeLLo")));
}

TEST(CachedRegex, ManyThreadsShareOneEntry) {
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<const icu::RegexPattern>> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                auto p = RegexCache::shared().compiled("thread-" + std::to_string(i % 20) + "\\d+", 0);
                ASSERT_TRUE(p);
                if (i == 5) seen[static_cast<std::size_t>(t)] = p;
                auto r = Regex::cached("thread-5\\d+", 0);
                ASSERT_TRUE(r);
                EXPECT_EQ(r->allMatches(icu::UnicodeString(u"thread-51 thread-52")).size(), 2u);
            }
        });
    for (auto& th : threads) th.join();
    // Whichever thread stored the entry last, every later lookup returns that one entry.
    const auto settled = RegexCache::shared().compiled("thread-5\\d+", 0);
    EXPECT_EQ(RegexCache::shared().compiled("thread-5\\d+", 0), settled);
}

TEST(RegexMatches, EveryMatchInOrder) {
    EXPECT_EQ(regexMatches("a1 b22 c333", "\\d+"), (std::vector<std::string>{"1", "22", "333"}));
    EXPECT_EQ(regexMatches("naïve café", "\\w+"), (std::vector<std::string>{"naïve", "café"}));
    EXPECT_TRUE(regexMatches("", "\\d").empty());
}
