// The text road's English sources over files read when first needed or beside the start: each read
// once, a question asked meanwhile waits for it, one that cannot be read is said once and then
// knows nothing.
#include "platform/EnglishModels.h"
#include "platform/Platform.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/audio/PocketSphinxModel.h"
#include "polish/PlatformEnglishSources.h"
#include "text/Clauses.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

class FixedModel final : public platform::WordSequenceModel {
public:
    std::optional<double> log10Probability(std::string_view, std::span<const std::string_view>) const override {
        return -1.5;
    }
};

class FixedLexicon final : public platform::EnglishLexicon {
public:
    platform::WordSenses senses(std::string_view) const override { return {3, 1, 0, platform::WordSenses::VerbForm::base}; }
};

// Files whose reading the test lets go on when it chooses, counting the readings.
class GatedFiles final : public platform::EnglishSourceFiles {
public:
    explicit GatedFiles(bool readable) : readable_(readable) {}

    std::variant<std::shared_ptr<platform::WordSequenceModel>, std::string> readWordSequenceModel() const override {
        ++modelReads;
        gate_.wait();
        if (!readable_) return std::string("/models/en-us.lm.bin: cut short");
        return std::make_shared<FixedModel>();
    }
    std::variant<std::shared_ptr<platform::EnglishLexicon>, std::string> readLexicon() const override {
        ++lexiconReads;
        gate_.wait();
        if (!readable_) return std::string("/wordnet/index.noun: it is a named pipe (FIFO), not a file");
        return std::make_shared<FixedLexicon>();
    }

    void open() { opened_.set_value(); }

    mutable std::atomic<int> modelReads{0};
    mutable std::atomic<int> lexiconReads{0};

private:
    const bool readable_;
    std::promise<void> opened_;
    std::shared_future<void> gate_ = opened_.get_future().share();
};

struct Said {
    std::mutex mutex;
    std::vector<std::string> cannotRead;
    std::vector<std::string> waited;

    PlatformEnglishSources::Report report() {
        return {[this](const std::string& m) {
                    const std::lock_guard lock(mutex);
                    cannotRead.push_back(m);
                },
                [this](const std::string& m) {
                    const std::lock_guard lock(mutex);
                    waited.push_back(m);
                }};
    }
};

void askFromThreads(const PlatformEnglishSources& sources) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&sources] {
            for (int i = 0; i < 50; ++i) {
                const std::array<std::string_view, 1> history{"i"};
                (void)sources.log10Probability("go", history);
                (void)sources.senses("go");
            }
        });
    for (auto& t : threads) t.join();
}

}  // namespace

TEST(PlatformEnglishSources, ASourceThatCannotBeReadIsSaidOnceAndKnowsNothing) {
    const auto files = std::make_shared<GatedFiles>(false);
    files->open();
    Said said;
    const PlatformEnglishSources sources(files, said.report());
    askFromThreads(sources);
    EXPECT_EQ(files->modelReads, 1);
    EXPECT_EQ(files->lexiconReads, 1);
    ASSERT_EQ(said.cannotRead.size(), 2u);
    EXPECT_EQ(said.cannotRead[0].find("The recognizer's language model cannot be read: /models/en-us.lm.bin: cut short"),
              0u)
        << said.cannotRead[0];
    EXPECT_EQ(said.cannotRead[1].find("WordNet (wordnet-base) cannot be read: /wordnet/index.noun: it is a named pipe"),
              0u)
        << said.cannotRead[1];
    const std::array<std::string_view, 1> history{"i"};
    EXPECT_EQ(sources.log10Probability("go", history), std::nullopt);
    EXPECT_EQ(sources.senses("go").verbSenses, 0);
    EXPECT_TRUE(said.waited.empty());  // nothing was read in the background
}

// Read when first needed (the command line): only what a question needs is read.
TEST(PlatformEnglishSources, ASourceIsReadOnlyWhenAQuestionNeedsIt) {
    const auto files = std::make_shared<GatedFiles>(true);
    files->open();
    Said said;
    const PlatformEnglishSources sources(files, said.report());
    EXPECT_EQ(sources.senses("go").verbSenses, 3);
    EXPECT_EQ(files->lexiconReads, 1);
    EXPECT_EQ(files->modelReads, 0);
    const std::array<std::string_view, 1> history{"i"};
    EXPECT_EQ(sources.log10Probability("go", history), -1.5);
    EXPECT_EQ(files->modelReads, 1);
    EXPECT_TRUE(said.cannotRead.empty());
    EXPECT_TRUE(said.waited.empty());
}

// Read beside the start: a question that comes first waits for the reading, says so once, and gets
// the source's answer; questions after it neither wait nor say anything.
TEST(PlatformEnglishSources, AQuestionBeforeTheBackgroundReadingEndsWaitsForItAndSaysSoOnce) {
    const auto files = std::make_shared<GatedFiles>(true);
    Said said;
    auto sources = std::make_shared<PlatformEnglishSources>(files, said.report());
    sources->readInBackground();
    sources->readInBackground();  // once only
    // The background reading holds the model; the question needs the lexicon, begins reading it,
    // and waits until the files let go.
    std::thread opener([&files] {
        while (files->lexiconReads.load() == 0) std::this_thread::yield();
        files->open();
    });
    EXPECT_EQ(sources->senses("go").verbSenses, 3);
    opener.join();
    askFromThreads(*sources);
    const std::array<std::string_view, 1> history{"i"};
    EXPECT_EQ(sources->log10Probability("go", history), -1.5);
    EXPECT_EQ(files->modelReads, 1);
    EXPECT_EQ(files->lexiconReads, 1);
    ASSERT_EQ(said.waited.size(), 1u);
    EXPECT_NE(said.waited[0].find("ms for the English sources"), std::string::npos) << said.waited[0];
    EXPECT_TRUE(said.cannotRead.empty());
    // Its end waits for the reading it began.
    sources.reset();
}

// The start reads them only once the recognizer is warm: a question that comes before reads what it
// needs itself and says once that it waited; the reading that follows reads only what is left.
TEST(PlatformEnglishSources, AQuestionBeforeTheStartsLaterReadingReadsItselfAndSaysSoOnce) {
    const auto files = std::make_shared<GatedFiles>(true);
    files->open();
    Said said;
    auto sources = std::make_shared<PlatformEnglishSources>(files, said.report());
    sources->expectReadingInBackground();
    EXPECT_EQ(sources->senses("go").verbSenses, 3);
    EXPECT_EQ(sources->senses("went").verbSenses, 3);
    EXPECT_EQ(files->lexiconReads, 1);
    EXPECT_EQ(files->modelReads, 0);
    ASSERT_EQ(said.waited.size(), 1u);
    EXPECT_NE(said.waited[0].find("ms for the English sources"), std::string::npos) << said.waited[0];
    sources->readInBackground();
    sources.reset();  // waits for the reading
    EXPECT_EQ(files->modelReads, 1);
    EXPECT_EQ(files->lexiconReads, 1);
    EXPECT_EQ(said.waited.size(), 1u);
    EXPECT_TRUE(said.cannotRead.empty());
}

TEST(PlatformEnglishSources, AnEndWhileTheBackgroundReadingRunsWaitsForIt) {
    const auto files = std::make_shared<GatedFiles>(true);
    Said said;
    auto sources = std::make_unique<PlatformEnglishSources>(files, said.report());
    sources->readInBackground();
    std::thread opener([&] { files->open(); });
    sources.reset();
    opener.join();
    EXPECT_EQ(files->modelReads, 1);
    EXPECT_EQ(files->lexiconReads, 1);
}

// The installed files through the platform's reader, with a FIFO where WordNet's noun index should
// be: said once, and a clause that needs WordNet is read as it would be without it, nothing hangs.
TEST(PlatformEnglishSources, InstalledFilesWithAFifoAreSaidOnceAndTheWordsKept) {
    platform::Services services;
    platform::linux_audio::addLinuxLanguageSources(services);
    Said said;
    const PlatformEnglishSources installed(services.englishSourceFiles, said.report());
    const std::vector<std::string> clause = {"i", "went", "home"};
    const bool withWordNet = text::makesClause(clause, installed);
    EXPECT_TRUE(said.cannotRead.empty()) << said.cannotRead.front();

    // The same reader over a folder whose noun index is a FIFO.
    const fs::path folder = fs::path(::testing::TempDir()) / "wordnet-with-fifo";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* f : {"index.verb", "index.adj", "verb.exc", "noun.exc"})
        fs::create_symlink(fs::path("/usr/share/wordnet") / f, folder / f);
    ASSERT_EQ(::mkfifo((folder / "index.noun").c_str(), 0600), 0);
    Said fifoSaid;
    const PlatformEnglishSources withFifo(
        platform::linux_audio::englishSourceFilesAt(platform::linux_audio::PocketSphinxModel::standard().languageModel,
                                                    folder),
        fifoSaid.report());
    const bool withoutWordNet = text::makesClause(clause, withFifo);
    askFromThreads(withFifo);
    ASSERT_EQ(fifoSaid.cannotRead.size(), 1u);
    EXPECT_NE(fifoSaid.cannotRead[0].find("index.noun: it is a named pipe (FIFO), not a file"), std::string::npos)
        << fifoSaid.cannotRead[0];
    EXPECT_EQ(withoutWordNet, text::makesClause(clause, text::noEnglishSources()));
    EXPECT_TRUE(withWordNet);
}
