#pragma once

#include "text/EnglishSources.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel {

namespace platform {
struct Services;
class EnglishSourceFiles;
class WordSequenceModel;
class EnglishLexicon;
}  // namespace platform

// The text road's English sources over the platform's: the recognizer's n-gram model and the
// lexicon, each read once, when first asked or beside the start (readInBackground). A question
// asked while a source is being read waits for it; one that cannot be read is said once and then
// knows nothing, so the text road leaves the words as they were.
class PlatformEnglishSources final : public text::EnglishSources {
public:
    struct Report {
        // Once for each source that cannot be read, in words about its file.
        std::function<void(const std::string&)> cannotRead;
        // Once, the first time a question waited for the reading begun in the background.
        std::function<void(const std::string&)> waited;
    };

    PlatformEnglishSources(std::shared_ptr<const platform::EnglishSourceFiles> files, Report report);
    // Waits for the background reading, which uses this object.
    ~PlatformEnglishSources() override;

    // Reads both sources on a thread of their own, now, so that the first spoken edit finds them
    // read. At most once.
    void readInBackground();
    // The start will call readInBackground() later: a question asked before that reading ends
    // reads what it needs itself, and is said to have waited as it would be behind that reading.
    void expectReadingInBackground();

    std::optional<double> log10Probability(std::string_view word,
                                           std::span<const std::string_view> history) const override;
    text::LexicalSenses senses(std::string_view word) const override;

private:
    template <typename Source>
    struct Part {
        std::once_flag once;
        std::shared_ptr<Source> source;
        std::atomic<bool> read{false};
    };

    // Who reads: the background reading, or a question that needs the source now.
    enum class Asker { background, question };

    const platform::WordSequenceModel* model() const;
    const platform::EnglishLexicon* lexicon() const;
    void readModel(Asker asker) const;
    void readLexicon(Asker asker) const;
    template <typename Source, typename Read>
    Source* ready(Part<Source>& part, const Read& read, Asker asker) const;

    const std::shared_ptr<const platform::EnglishSourceFiles> files_;
    const Report report_;
    mutable Part<platform::WordSequenceModel> model_;
    mutable Part<platform::EnglishLexicon> lexicon_;
    std::atomic<bool> readingInBackground_{false};
    std::atomic<bool> startReads_{false};  // the start reads them, now or later
    mutable std::atomic<bool> toldOfWait_{false};
    std::thread reader_;
};

// The sources of the installed service set; what cannot be read is said in the log.
std::shared_ptr<PlatformEnglishSources> englishSourcesOf(const platform::Services& services);
// The same, saying nothing.
std::shared_ptr<PlatformEnglishSources> quietEnglishSourcesOf(const platform::Services& services);

}  // namespace vantrel
