#include "platform/linux/audio/SphinxWordSequenceModel.h"
#include "platform/linux/audio/WordNetLexicon.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vantrel::platform;
using namespace vantrel::platform::linux_audio;
using Form = WordSenses::VerbForm;

namespace {

// A WordNet folder of a few lines in the files' own layout: the licence's indented lines, a
// compound lemma, index lines with pointers between the counts.
fs::path wordNetFixture() {
    const fs::path folder = fs::path(::testing::TempDir()) / "wordnet-fixture";
    fs::create_directories(folder);
    std::ofstream(folder / "index.verb") << "  1 This software and database is being provided\n"
                                            "give_up v 12 2 @ ~ 12 5 00001\n"
                                            "visit v 8 3 @ ~ + 8 6 00002 00003\n"
                                            "intend v 4 2 @ ~ 4 3 00004\n"
                                            "go v 30 2 @ ~ 30 20 00005\n"
                                            "milk v 3 2 @ ~ 3 2 00006\n";
    std::ofstream(folder / "index.noun") << "  1 This software\n"
                                            "visit n 5 2 @ ~ 5 3 00007\n"
                                            "milk n 4 2 @ ~ 4 2 00008\n"
                                            "child n 4 2 @ ~ 4 3 00009\n";
    std::ofstream(folder / "index.adj") << "open a 21 1 & 21 14 00010\n";
    std::ofstream(folder / "verb.exc") << "went go\ngoing go\n";
    std::ofstream(folder / "noun.exc") << "children child\n";
    return folder;
}

}  // namespace

TEST(WordNetLexicon, ReadsAFormThroughItsInflectionAndWeighsItsSenses) {
    const auto lexicon = WordNetLexicon::open(wordNetFixture());
    ASSERT_TRUE(lexicon);
    struct Case {
        const char* form;
        int verb;
        int noun;
        Form verbForm;
    };
    const Case cases[] = {
        {"visit", 8, 5, Form::base},           {"visits", 8, 5, Form::thirdPerson},
        {"visited", 8, 0, Form::past},         {"intending", 4, 0, Form::presentParticiple},
        {"went", 30, 0, Form::past},           {"going", 30, 0, Form::presentParticiple},
        {"children", 0, 4, Form::none},        {"milk", 3, 4, Form::base},
        {"give", 0, 0, Form::none},  // a compound's first word is no lemma of its own
        {"", 0, 0, Form::none},
    };
    for (const Case& c : cases) {
        const WordSenses senses = lexicon->senses(c.form);
        EXPECT_EQ(senses.verbSenses, c.verb) << c.form;
        EXPECT_EQ(senses.nounSenses, c.noun) << c.form;
        EXPECT_EQ(senses.verbForm, c.verbForm) << c.form;
    }
    EXPECT_EQ(lexicon->senses("open").adjectiveSenses, 21);
}

TEST(EnglishSources, AFileThatCannotBeReadGivesNoSource) {
    const fs::path missing = fs::path(::testing::TempDir()) / "no-such-folder";
    EXPECT_FALSE(WordNetLexicon::open(missing));
    EXPECT_FALSE(SphinxWordSequenceModel::open(missing / "en-us.lm.bin"));
    // A folder where the model file should be, and a file that is no model.
    const fs::path folder = fs::path(::testing::TempDir()) / "lm-is-a-folder";
    fs::create_directories(folder);
    EXPECT_FALSE(SphinxWordSequenceModel::open(folder));
    const fs::path garbage = fs::path(::testing::TempDir()) / "garbage.lm.bin";
    std::ofstream(garbage) << "not a language model\n";
    EXPECT_FALSE(SphinxWordSequenceModel::open(garbage));
}
