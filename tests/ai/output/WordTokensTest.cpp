/*
 * Pins down how text is cut into comparable words, numbers and names, and when a rewrite counts as
 * having lost one. The first tests fix token forms by exact value, and names come out in the same
 * shortened form. The dropsProtectedTerms cases take the original first and the rewrite second;
 * true means something was lost.
 */
#include "ai/output/LLMOutputSanitizer.h"

#include <gtest/gtest.h>

using namespace vantrel;
namespace S = vantrel::LLMOutputSanitizer;

TEST(WordTokens, LowerCasedRunsWithoutPluralEndings) {
    EXPECT_EQ(S::wordTokens("The builds aren't ready—try again at 9:30."),
              (std::vector<std::string>{"the", "build", "aren't", "ready", "try", "again", "at", "9", "30"}));
    EXPECT_EQ(S::wordTokens("'notes' 16GB e-mail mp3 '''"),
              (std::vector<std::string>{"note", "16gb", "e", "mail", "mp3"}));
    // The results need not be real words. In this table "es" goes from six letters up ("quotes"
    // gives "quot"), five-letter words lose only the "s" ("boxes" gives "boxe"), and shorter ones
    // stay whole.
    const std::pair<const char*, const char*> tokens[] = {
        {"stories", "story"}, {"series", "sery"}, {"classes", "class"}, {"quotes", "quot"},
        {"gigabytes", "gigabyt"}, {"boxes", "boxe"}, {"notes", "note"}, {"address", "addres"},
        {"ties", "ties"}, {"this", "this"}, {"bus", "bus"}, {"api's", "api'"},
    };
    for (const auto& [in, out] : tokens) EXPECT_EQ(S::normalizedToken(in), out) << in;
}

TEST(WordTokens, ImportantWordsAndNumbers) {
    EXPECT_TRUE(S::isImportantWord("no"));
    EXPECT_TRUE(S::isImportantWord("cannot"));
    EXPECT_TRUE(S::isImportantWord("budget"));
    EXPECT_FALSE(S::isImportantWord("this"));
    EXPECT_FALSE(S::isImportantWord("cat"));
    EXPECT_FALSE(S::isImportantWord("covid19"));
    // Separators split numbers: "1,000" gives "1" and "000", which shrinks to "0" rather than to
    // nothing, and the set merges repeats.
    EXPECT_EQ(S::numberTokens("3.5 and 1,000 and 007 and 000"), (std::set<std::string>{"3", "5", "1", "0", "7"}));
    EXPECT_EQ(S::stripLeadingZeros("100"), "100");
    EXPECT_TRUE(S::numberTokens("").empty());
}

TEST(ProtectedTerms, AcronymsBrandsAndMidSentenceNames) {
    // "Paris" opening a sentence proves nothing; its second, mid-sentence use makes it a name.
    EXPECT_EQ(S::protectedTerms("Send the PDF to iCloud. Paris is lovely. We met Zovi in Paris."),
              (std::set<std::string>{"pdf", "icloud", "zovi", "pari"}));
    EXPECT_TRUE(S::protectedTerms("OK, the CEO said hi").empty());
    EXPECT_TRUE(S::protectedTerms("A b").empty());
}

TEST(DropsProtectedTerms, NumbersAddressesAndTerms) {
    EXPECT_FALSE(S::dropsProtectedTerms("Upload 16 GB of photos to the team drive tonight",
                                        "Upload 16 gigabytes of photos to the team drive tonight"));
    EXPECT_TRUE(S::dropsProtectedTerms("Upload 16 GB of photos to the team drive tonight",
                                       "Upload 16 gigabyte of photos to the team drive tonight"));
    EXPECT_FALSE(S::dropsProtectedTerms("Call me at 5, actually at 6", "Call me at 6"));
    EXPECT_TRUE(S::dropsProtectedTerms("Call me at 5, no wait, at 6", "Call me at 6"));
    // Neither the address's letter case nor the sentence's full stop counts as a loss.
    EXPECT_FALSE(S::dropsProtectedTerms("See https://Example.com/Path.", "see HTTPS-free https://example.com/path"));
    EXPECT_TRUE(S::dropsProtectedTerms("See https://example.com/path.", "See HTTPS://example.com/path"));
    EXPECT_TRUE(S::dropsProtectedTerms("Write to ann@corp.io today", "Write to Ann today"));
    EXPECT_FALSE(S::dropsProtectedTerms("", "anything"));
}
