// The recognizer's n-gram model answered from its mapped file, against the library's own reader:
// the same answers on models of each order made here and on the installed model, and every file
// that is no whole model refused in words before anything trusts it.
#include "platform/linux/audio/SphinxWordSequenceModel.h"

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vantrel::platform::linux_audio;

namespace {

const fs::path kInstalled = "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin";

// The folder is shared by the tests and may outlast a run, so a name can already be taken. Callers
// overwrite or remove what they find there.
fs::path scratch(const std::string& name) {
    const fs::path folder = fs::path(::testing::TempDir()) / "sphinx-model-test";
    fs::create_directories(folder);
    return folder / name;
}

// The library's answer, as the text road used to ask it.
class LibraryModel {
public:
    // The null log file silences the library's messages. A failed read leaves the model null, so
    // read() must be checked before anything else is asked.
    explicit LibraryModel(const fs::path& file) {
        err_set_logfp(nullptr);
        lmath_ = logmath_init(1.0001, 0, 0);
        model_ = ngram_model_read(nullptr, file.c_str(), NGRAM_AUTO, lmath_);
    }
    // The model goes before the log table it was read with.
    ~LibraryModel() {
        if (model_) ngram_model_free(model_);
        logmath_free(lmath_);
    }
    bool read() const { return model_ != nullptr; }
    int words() const { return ngram_model_get_counts(model_)[0]; }
    std::string word(int id) const { return ngram_word(model_, id); }

    // Takes the history oldest word first, while the library wants the nearest word first, so it
    // is walked backwards. The walk stops at two words or at the first unknown one, since context
    // beyond a gap does not count: {"zebra", "the"} passes on only "the", and {"the", "zebra"}
    // passes on nothing. A target outside the vocabulary gives no value at all.
    std::optional<double> log10Probability(const std::string& word, const std::vector<std::string>& history) const {
        const int32 unknown = ngram_unknown_wid(model_);
        const int32 target = ngram_wid(model_, word.c_str());
        if (target == NGRAM_INVALID_WID || target == unknown) return std::nullopt;
        std::array<int32, 2> ids{};
        int32 known = 0;
        for (auto h = history.rbegin(); h != history.rend() && known < 2; ++h) {
            const int32 id = ngram_wid(model_, h->c_str());
            if (id == NGRAM_INVALID_WID || id == unknown) break;
            ids[static_cast<std::size_t>(known++)] = id;
        }
        int32 used = 0;
        return logmath_log_to_log10(lmath_, ngram_ng_prob(model_, target, ids.data(), known, &used));
    }

private:
    logmath_t* lmath_ = nullptr;
    ngram_model_t* model_ = nullptr;
};

// Every question of one word after up to two others, over `words`, asked of both readers.
void expectSameAnswers(const fs::path& file, const std::vector<std::string>& words) {
    const LibraryModel library(file);
    ASSERT_TRUE(library.read()) << file;
    // The result holds either the opened model, at index 0, or the refusal in words, at index 1.
    auto opened = SphinxWordSequenceModel::open(file);
    ASSERT_EQ(opened.index(), 0u) << std::get<1>(opened);
    const auto& model = *std::get<0>(opened);
    std::size_t asked = 0;
    for (const auto& w : words) {
        const std::array<std::string_view, 0> none{};
        // Values are compared exactly, without a tolerance, so both readers must do the same
        // arithmetic and also agree on which words have no answer.
        EXPECT_EQ(model.log10Probability(w, none), library.log10Probability(w, {})) << w;
        for (const auto& h1 : words) {
            const std::array<std::string_view, 1> one{h1};
            EXPECT_EQ(model.log10Probability(w, one), library.log10Probability(w, {h1})) << h1 << " " << w;
            for (const auto& h2 : words) {
                // Oldest first: h1 is the word directly before w.
                const std::array<std::string_view, 2> two{h2, h1};
                const auto ours = model.log10Probability(w, two);
                const auto theirs = library.log10Probability(w, {h2, h1});
                // Counted so that an empty word list cannot pass without a question being asked.
                ++asked;
                if (ours != theirs) {
                    // The first mismatch ends the run, as a misread model could otherwise report
                    // thousands. A missing answer is printed as 1, which no log probability can
                    // be.
                    ADD_FAILURE() << h2 << " " << h1 << " " << w << ": " << ours.value_or(1) << " against "
                                  << theirs.value_or(1);
                    return;
                }
            }
        }
    }
    EXPECT_GT(asked, 0u);
}

// A small model in the ARPA text form with n-grams missing at every level, so that questions back
// off from each order; written in the binary form by the library itself.
fs::path madeModel(int order) {
    // Each line is a base-10 log probability, the words and, where there is one, a backoff weight.
    const std::vector<std::string> lines = {
        "-1.0 <s> -0.5", "-99 </s>", "-1.2 the -0.3", "-1.5 cat -0.2", "-1.6 sat -0.4", "-1.9 on -0.1",
        "-2.0 mat", "-1.4 a -0.25", "-2.2 dog -0.15", "-2.5 ran -0.05"};
    const std::vector<std::string> bigrams = {"-0.3 <s> the -0.2", "-0.9 the cat -0.1", "-1.1 cat sat -0.3",
                                              "-0.7 sat on -0.2",  "-0.5 on the -0.4",  "-0.8 the mat",
                                              "-0.6 mat </s>",     "-0.4 <s> a -0.1",   "-1.0 a dog -0.2",
                                              "-0.9 dog ran",      "-0.6 ran </s>"};
    const std::vector<std::string> trigrams = {"-0.2 <s> the cat -0.1", "-0.3 the cat sat",   "-0.25 cat sat on",
                                               "-0.15 sat on the -0.2", "-0.35 on the mat",   "-0.1 the mat </s>",
                                               "-0.3 <s> a dog",        "-0.2 a dog ran -0.3"};
    const std::vector<std::string> fourgrams = {"-0.05 <s> the cat sat", "-0.1 sat on the mat",
                                                "-0.12 a dog ran </s>"};
    const auto withoutBackoff = [](std::string line) { return line.substr(0, line.rfind(' ')); };
    const auto lastOrder = [&](const std::vector<std::string>& grams, int n) {
        std::vector<std::string> out;
        for (const auto& g : grams) {
            // The last order's lines carry no backoff.
            const auto fields = std::count(g.begin(), g.end(), ' ');
            // A line of order n has n spaces without a backoff and n + 1 with one. For order 3,
            // "-0.2 <s> the cat -0.1" has four and loses its last field, while "-0.3 the cat sat"
            // has three and stays.
            out.push_back(fields > n ? withoutBackoff(g) : g);
        }
        return out;
    };
    std::vector<std::vector<std::string>> levels = {lines, bigrams, trigrams, fourgrams};
    // Keeps only the levels up to the wanted order, which must be from 1 to 4. The highest level
    // kept then loses its backoffs.
    levels.resize(static_cast<std::size_t>(order));
    levels.back() = lastOrder(levels.back(), order);
    const fs::path arpa = scratch("order" + std::to_string(order) + ".arpa");
    {
        // The stream closes at the end of this block, so the text is fully on disk before the
        // library reads it.
        std::ofstream out(arpa);
        out << "\\data\\\n";
        // The counts are taken from the lists themselves, so the header matches the lines that
        // follow.
        for (std::size_t n = 0; n < levels.size(); ++n) out << "ngram " << n + 1 << "=" << levels[n].size() << "\n";
        for (std::size_t n = 0; n < levels.size(); ++n) {
            out << "\n\\" << n + 1 << "-grams:\n";
            for (const auto& l : levels[n]) out << l << "\n";
        }
        out << "\n\\end\\\n";
    }
    const fs::path bin = scratch("order" + std::to_string(order) + ".lm.bin");
    err_set_logfp(nullptr);
    logmath_t* lmath = logmath_init(1.0001, 0, 0);
    ngram_model_t* model = ngram_model_read(nullptr, arpa.c_str(), NGRAM_ARPA, lmath);
    // A failure is recorded but the path is still returned, so the caller's own open then fails as
    // well.
    EXPECT_TRUE(model);
    if (model) {
        EXPECT_EQ(ngram_model_write(model, bin.c_str(), NGRAM_BIN), 0);
        ngram_model_free(model);
    }
    logmath_free(lmath);
    return bin;
}

// Gives the refusal text, or an empty string when the file is accepted. The time limit catches an
// open that does long work on a bad file before it refuses.
std::string modelRefusal(const fs::path& file) {
    const auto started = std::chrono::steady_clock::now();
    auto opened = SphinxWordSequenceModel::open(file);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << file;
    if (opened.index() == 0) return "";
    return std::get<1>(opened);
}

// Copies at most the given number of bytes. The count really read decides what is written, so a
// shorter source is copied whole and not padded with zeros.
fs::path prefixOf(const fs::path& source, std::uintmax_t bytes, const std::string& name) {
    const fs::path out = scratch(name);
    std::ifstream in(source, std::ios::binary);
    std::vector<char> head(bytes);
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    std::ofstream(out, std::ios::binary).write(head.data(), in.gcount());
    return out;
}

}  // namespace

TEST(SphinxWordSequenceModel, AnswersAsTheLibraryDoesOnModelsOfEachOrder) {
    // "zebra" is in none of the made models, so it tests an unknown word both as the target and in
    // the history. Eleven words make 11 * 11 * 11 = 1331 questions with a two-word history for
    // each order.
    const std::vector<std::string> words = {"<s>", "</s>", "the", "cat", "sat", "on", "mat", "a", "dog", "ran", "zebra"};
    for (const int order : {2, 3, 4}) {
        SCOPED_TRACE("order " + std::to_string(order));
        expectSameAnswers(madeModel(order), words);
    }
}

TEST(SphinxWordSequenceModel, AnswersAsTheLibraryDoesOnTheInstalledModel) {
    if (!fs::is_regular_file(kInstalled)) GTEST_SKIP() << "the en-us model is not installed";
    // Words a dictation says, with the model's own ends, and a spread of the rest of its words.
    std::vector<std::string> words = {"<s>", "</s>", "i", "the", "to", "and", "a", "of", "that", "it", "is", "was",
                                      "we", "you", "he", "she", "they", "for", "in", "on", "with", "will", "would",
                                      "meet", "tomorrow", "at", "noon", "no", "scratch", "delete", "please", "send",
                                      "email", "call", "john", "today", "not", "actually", "sorry", "mean", "said",
                                      "go", "went", "store", "buy", "milk", "then", "so", "but", "or", "xylophonist"};
    const LibraryModel library(kInstalled);
    ASSERT_TRUE(library.read());
    // Takes about 40 words evenly spread over the vocabulary. The model must have at least 40
    // words, or the step would be zero and the loop would not end.
    for (int id = 7; id < library.words(); id += library.words() / 40) words.push_back(library.word(id));
    expectSameAnswers(kInstalled, words);
}

TEST(SphinxWordSequenceModel, AnyFileButAWholeModelIsRefusedInWords) {
    const fs::path model = madeModel(3);
    const auto size = fs::file_size(model);
    const fs::path fifo = scratch("fifo.lm.bin");
    // Neither mkfifo nor create_symlink replaces an existing name, so leftovers of an earlier run
    // are removed first. For the link below, this removes the link and not the device it points
    // to.
    fs::remove(fifo);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so the
    // refusal must come without such a wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = scratch("zero.lm.bin");
    fs::remove(zero);
    // A device that never runs out of bytes: reading it to its end would not finish.
    fs::create_symlink("/dev/zero", zero);
    const fs::path folder = scratch("folder.lm.bin");
    fs::create_directories(folder);
    const fs::path text = scratch("text.lm.bin");
    std::ofstream(text) << "not a language model\n";
    const fs::path longer = scratch("longer.lm.bin");
    fs::copy_file(model, longer, fs::copy_options::overwrite_existing);
    std::ofstream(longer, std::ios::app) << "tail";
    // A header whose count of bigrams claims more than the file holds.
    const fs::path inflated = scratch("inflated.lm.bin");
    fs::copy_file(model, inflated, fs::copy_options::overwrite_existing);
    {
        // Opening for both input and output changes bytes in place; output alone would empty the
        // file first.
        std::fstream edit(inflated, std::ios::in | std::ios::out | std::ios::binary);
        // The counts are four bytes each from byte 20, so the second one, for bigrams, starts at
        // byte 24.
        edit.seekp(20 + 4);
        const std::uint32_t bigrams = 5000000;
        edit.write(reinterpret_cast<const char*>(&bigrams), 4);
    }
    struct Case {
        fs::path file;
        std::string says;
    };
    // Each text need only occur somewhere in the refusal. The 25-byte prefix ends one byte into
    // the bigram count, so even its header is incomplete, while the prefix that lacks just the
    // last byte shows that the full length is checked.
    std::vector<Case> cases = {
        {scratch("missing.lm.bin"), "it does not exist"},
        {fifo, "it is a named pipe (FIFO), not a file"},
        {zero, "it is a character device, not a file"},
        {folder, "it is a folder, not a file"},
        {text, "it is not a language model in the recognizer's binary (trie) form"},
        {prefixOf(model, 25, "header.lm.bin"), "cut short"},
        {prefixOf(model, size / 3, "third.lm.bin"), "cut short"},
        {prefixOf(model, size - 1, "last-byte.lm.bin"), "cut short"},
        {longer, "damaged: it holds"},
        {inflated, "cut short"},
    };
    // The same cuts are tried on the installed model where there is one; without it the made
    // model's cases still run.
    if (fs::is_regular_file(kInstalled)) {
        cases.push_back({prefixOf(kInstalled, 1000, "installed-1000.lm.bin"), "cut short"});
        cases.push_back({prefixOf(kInstalled, fs::file_size(kInstalled) / 3, "installed-third.lm.bin"), "cut short"});
    }
    // The message part is evaluated only on failure, so a file that is refused as expected is
    // opened just once.
    for (const Case& c : cases) EXPECT_NE(modelRefusal(c.file).find(c.says), std::string::npos) << c.file << ": " << modelRefusal(c.file);
    // The twin: the whole file is read.
    EXPECT_EQ(modelRefusal(model), "");
}
