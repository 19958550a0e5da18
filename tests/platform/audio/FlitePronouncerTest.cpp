/*
 * Checks the phones given for words a dictionary may lack: one test pins exact space-separated
 * results, the other checks that harder words stay within the recognizer's phone set.
 */
#include "platform/linux/audio/FlitePronouncer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using vantrel::platform::linux_audio::FlitePronouncer;

namespace {

// The phones of the recognizer's US English acoustic model.
const std::set<std::string> kPhoneSet = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY",
                                         "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY",
                                         "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};

TEST(FlitePronouncer, PronouncesUnknownWordsAcronymsAndHyphenatedTerms) {
    FlitePronouncer pronouncer;
    struct Case {
        const char* word;
        const char* phones;
    };
    // A hyphenated term gives one unbroken phone string. In "gtk-rs" both parts are spelled out:
    // JH IY, T IY, K EY, then AA R, EH S.
    const Case cases[] = {
        {"Vantrel", "V AE N T R AH L"},
        {"API", "EY P IY AY"},
        {"e-commerce", "IY K AA M ER S"},
        {"Zovi", "Z OW V IY"},
        // Names whose letters give no syllable are said letter by letter.
        {"Tk", "T IY K EY"},
        {"gtk-rs", "JH IY T IY K EY AA R EH S"},
    };
    for (const auto& c : cases) EXPECT_EQ(pronouncer.phones(c.word), std::optional<std::string>(c.phones)) << c.word;
    // With no letter to say, the result is no value rather than an empty string.
    EXPECT_FALSE(pronouncer.phones("--"));
    EXPECT_FALSE(pronouncer.phones(""));
}

TEST(FlitePronouncer, UsesOnlyTheAcousticModelsPhones) {
    FlitePronouncer pronouncer;
    for (const char* word : {"Kubernetes", "JavaScript", "Tamrin", "SaaS", "quixotic", "rhythm", "xylophone"}) {
        auto phones = pronouncer.phones(word);
        ASSERT_TRUE(phones) << word;
        std::istringstream in(*phones);
        // The set's phones carry no stress digits, so a phone such as "AH0" would fail here.
        for (std::string phone; in >> phone;) EXPECT_TRUE(kPhoneSet.count(phone)) << word << ": " << phone;
    }
}

}  // namespace
