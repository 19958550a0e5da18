/*
 * Writes small WordNet folders under the test's temporary directory and opens the lexicon on them.
 * One test looks words up and checks the sense counts and verb form found through each inflection.
 * The other spoils a single file of a fresh folder per case and expects a refusal that names the
 * file and its fault. Opening yields either the lexicon, at index 0, or the refusal's text, at
 * index 1, and both tests tell the outcome by that index.
 */
#include "platform/linux/audio/WordNetLexicon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace vantrel::platform;
using namespace vantrel::platform::linux_audio;
using Form = WordSenses::VerbForm;

namespace {

// A WordNet folder of a few lines in the files' own layout: the licence's indented lines, a
// compound lemma, index lines with pointers between the counts, sorted as WordNet's are.
fs::path wordNetFixture(const std::string& name = "wordnet-fixture") {
    const fs::path folder = fs::path(::testing::TempDir()) / name;
    // An earlier run may have left a named pipe or a link to a device here, and writing the
    // fixture through one of those would not make a plain file. The link itself is removed, not
    // what it points to.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The count of senses follows the part of speech, then the number of pointer symbols: "visit v
    // 8 3 @ ~ +" has 8 senses and three symbols, after which the counts go on.
    std::ofstream(folder / "index.verb") << "  1 This software and database is being provided\n"
                                            "give_up v 12 2 @ ~ 12 5 00001\n"
                                            "go v 30 2 @ ~ 30 20 00005\n"
                                            "intend v 4 2 @ ~ 4 3 00004\n"
                                            "milk v 3 2 @ ~ 3 2 00006\n"
                                            "visit v 8 3 @ ~ + 8 6 00002 00003\n";
    std::ofstream(folder / "index.noun") << "  1 This software\n"
                                            "child n 4 2 @ ~ 4 3 00009\n"
                                            "milk n 4 2 @ ~ 4 2 00008\n"
                                            "visit n 5 2 @ ~ 5 3 00007\n";
    std::ofstream(folder / "index.adj") << "open a 21 1 & 21 14 00010\n";
    // An irregular form comes first and its lemma second, so "went" finds the 30 senses of "go".
    std::ofstream(folder / "verb.exc") << "going go\nwent go\n";
    std::ofstream(folder / "noun.exc") << "children child\n";
    return folder;
}

// Gives an empty string when the folder opens and the refusal's text otherwise, so one comparison
// covers both outcomes. The time limit makes a late answer fail even when its words are right.
std::string lexiconRefusal(const fs::path& folder) {
    const auto started = std::chrono::steady_clock::now();
    auto opened = WordNetLexicon::open(folder);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << folder;
    return opened.index() == 0 ? "" : std::get<1>(opened);
}

}  // namespace

TEST(WordNetLexicon, ReadsAFormThroughItsInflectionAndWeighsItsSenses) {
    auto opened = WordNetLexicon::open(wordNetFixture());
    // The refusal's text is read only if the assertion fails; on success index 1 is not the active
    // alternative and std::get would throw.
    ASSERT_EQ(opened.index(), 0u) << std::get<1>(opened);
    const auto& lexicon = std::get<0>(opened);
    struct Case {
        const char* form;
        int verb;
        int noun;
        Form verbForm;
    };
    // "visits" keeps both counts, as a verb's third person and a noun's plural, while "visited"
    // can only be a verb and so has 0 noun senses. "children" reaches a noun alone, hence no verb
    // form.
    const Case cases[] = {
        {"visit", 8, 5, Form::base},           {"visits", 8, 5, Form::thirdPerson},
        {"visited", 8, 0, Form::past},         {"intending", 4, 0, Form::presentParticiple},
        {"went", 30, 0, Form::past},           {"going", 30, 0, Form::presentParticiple},
        {"children", 0, 4, Form::none},        {"milk", 3, 4, Form::base},
        {"give", 0, 0, Form::none},  // a compound's first word is no lemma of its own
        {"give_up", 0, 0, Form::none},  // nor is a compound one: the text road reads single words
        {"", 0, 0, Form::none},         {"zebra", 0, 0, Form::none},
    };
    for (const Case& c : cases) {
        const WordSenses senses = lexicon->senses(c.form);
        EXPECT_EQ(senses.verbSenses, c.verb) << c.form;
        EXPECT_EQ(senses.nounSenses, c.noun) << c.form;
        EXPECT_EQ(senses.verbForm, c.verbForm) << c.form;
    }
    EXPECT_EQ(lexicon->senses("open").adjectiveSenses, 21);
}

// Whatever stands where a WordNet file should be and is no such file is refused, the file named
// and what is wrong with it said, at once: the lexicon then knows nothing, and nothing is half-read.
TEST(WordNetLexicon, AnyFileButAWholeIndexIsRefusedInWords) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> spoil;
        const char* says;
    };
    // The returned function keeps its own copy of the content, since it runs from the loop below,
    // after the argument it was made from is gone.
    const auto replace = [](const std::string& content) {
        return [content](const fs::path& file) {
            fs::remove(file);
            std::ofstream(file, std::ios::binary) << content;
        };
    };
    // Spoilers that put something else in a file's place remove the file first, as mkfifo and
    // create_symlink fail on an existing path. The garbage case gives its length, 17, because a
    // string built from the literal alone would stop at the first NUL, after 7 bytes.
    const Case cases[] = {
        {"fifo", "index.noun",
         [](const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         "index.noun: it is a named pipe (FIFO), not a file"},
        {"device", "index.noun",
         [](const fs::path& file) {
             fs::remove(file);
             // This device never reaches an end, so an attempt to read it whole would not finish.
             fs::create_symlink("/dev/zero", file);
         },
         "index.noun: it is a character device, not a file"},
        {"folder", "index.verb",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directories(file);
         },
         "index.verb: it is a folder, not a file"},
        {"missing", "index.verb", [](const fs::path& file) { fs::remove(file); }, "index.verb: it does not exist"},
        {"garbage", "index.noun", replace(std::string("\x7f" "ELF\x02\x01\x01\0\0\0 binary", 17)), "holds a NUL byte"},
        {"words", "index.noun", replace("visit n 5 2 @ ~ 5 3 00007\nzebra ipsum dolor\n"),
         "line 2 is no entry: its part of speech is not \"n\""},
        {"unsorted", "index.noun", replace("visit n 5 2 @ ~ 5 3 00007\nchild n 4 2 @ ~ 4 3 00009\n"),
         "line 2 is out of order"},
        {"no count", "index.verb", replace("visit v many 3 @ ~ + 8 6 00002\n"), "it has no count of senses"},
        {"empty", "index.verb", replace(""), "index.verb: it holds no entries"},
        {"adjective fifo", "index.adj",
         [](const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         "index.adj: it is a named pipe (FIFO), not a file"},
        {"exception list", "verb.exc", replace("went go\ngoing\n"), "verb.exc: line 2 is no entry"},
    };
    for (const Case& c : cases) {
        // Each case gets a whole folder of its own, so the spoiled file is the one thing that can
        // cause the refusal.
        const fs::path folder = wordNetFixture(std::string("wordnet-") + c.name);
        c.spoil(folder / c.file);
        const std::string said = lexiconRefusal(folder);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find((folder / c.file).string()), std::string::npos) << c.name << ": " << said;
    }
    // The twins: the whole fixture, and one without the files it can do without.
    EXPECT_EQ(lexiconRefusal(wordNetFixture()), "");
    // These three may be absent, yet the cases above show that a pipe in place of index.adj or a
    // bad line in verb.exc is still refused.
    const fs::path fewer = wordNetFixture("wordnet-fewer");
    for (const char* optional : {"index.adj", "verb.exc", "noun.exc"}) fs::remove(fewer / optional);
    EXPECT_EQ(lexiconRefusal(fewer), "");
}
