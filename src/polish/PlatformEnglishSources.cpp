/*
 * Answers word-probability and word-sense questions from a language model and a lexicon, each read
 * at most once with success or failure remembered. A question passes through model() or lexicon()
 * to the matching read method, which hands its reading step to ready(). The background thread
 * takes the same path as another asker, so both can meet at one part, where one reads and the
 * other waits. A source that could not be read stays null, and questions then get an empty answer.
 */
#include "polish/PlatformEnglishSources.h"

#include "app/Logger.h"
#include "platform/EnglishModels.h"
#include "platform/Platform.h"

#include <chrono>

namespace vantrel {
namespace {

// senses() converts the verb form by its number, so both enumerations must number their values
// alike; the build stops here when this one differs.
static_assert(static_cast<int>(platform::WordSenses::VerbForm::presentParticiple) ==
              static_cast<int>(text::LexicalSenses::VerbForm::presentParticiple));

// When `read` holds the string, that reason replaces `why` and the result is null; otherwise `why`
// keeps the text the caller put there.
template <typename Source>
std::shared_ptr<Source> sourceOrWhy(std::variant<std::shared_ptr<Source>, std::string> read, std::string& why) {
    if (auto* reason = std::get_if<std::string>(&read)) {
        why = std::move(*reason);
        return nullptr;
    }
    return std::get<0>(std::move(read));
}

}  // namespace

PlatformEnglishSources::PlatformEnglishSources(std::shared_ptr<const platform::EnglishSourceFiles> files,
                                               Report report)
    : files_(std::move(files)), report_(std::move(report)) {}

PlatformEnglishSources::~PlatformEnglishSources() {
    // Destroying a std::thread that is still joinable ends the process; joinable() is false when
    // no background reading was begun.
    if (reader_.joinable()) reader_.join();
}

// Starts no thread: it only makes ready() count a question that finds a source unread as waiting
// behind the start.
void PlatformEnglishSources::expectReadingInBackground() { startReads_ = true; }

void PlatformEnglishSources::readInBackground() {
    startReads_ = true;
    // exchange() gives the former value, so a second call leaves here. Going on would assign to a
    // running reader_, which ends the process.
    if (readingInBackground_.exchange(true)) return;
    reader_ = std::thread([this] {
        // One thread reads both in turn, but each part has its own once_flag: a question for the
        // lexicon during the model's reading reads the lexicon itself.
        readModel(Asker::background);
        readLexicon(Asker::background);
    });
}

template <typename Source, typename Read>
Source* PlatformEnglishSources::ready(Part<Source>& part, const Read& read, Asker asker) const {
    // The acquire here pairs with the release below, so a thread that sees true also sees the
    // source written before it. True means the reading ended, not that it succeeded: the pointer
    // may be null.
    if (part.read.load(std::memory_order_acquire)) return part.source.get();
    // Not read yet: whoever comes first reads it, and the others wait for that reading.
    const bool behindTheStart = asker == Asker::question && startReads_.load();
    const auto asked = std::chrono::steady_clock::now();
    // If the reading throws, call_once leaves the flag unset and the next asker tries again.
    std::call_once(part.once, [&] {
        read();
        part.read.store(true, std::memory_order_release);
    });
    // The exchange stands last so that a call with nothing to tell does not use up the single
    // notice, which both sources share. The time includes the reading itself when the question did
    // it: 300 ms spent reading the lexicon is told as a wait of 300 ms, and a later wait for the
    // model goes untold.
    if (behindTheStart && report_.waited && !toldOfWait_.exchange(true)) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        report_.waited("A spoken edit waited " + std::to_string(waited.count()) +
                       " ms for the English sources (the recognizer's language model and WordNet), which the start "
                       "had not read yet");
    }
    return part.source.get();
}

void PlatformEnglishSources::readModel(Asker asker) const {
    ready(
        model_,
        [this] {
        std::string why = "no language model is installed";
        // Without files_ the preset text stands as the reason; a failing reader puts its own in
        // its place.
        if (files_) model_.source = sourceOrWhy(files_->readWordSequenceModel(), why);
        if (!model_.source && report_.cannotRead)
            report_.cannotRead("The recognizer's language model cannot be read: " + why +
                               "; sentence ends in spoken edits are left as dictated");
        },
        asker);
}

void PlatformEnglishSources::readLexicon(Asker asker) const {
    ready(
        lexicon_,
        [this] {
        std::string why = "no lexicon is installed";
        if (files_) lexicon_.source = sourceOrWhy(files_->readLexicon(), why);
        if (!lexicon_.source && report_.cannotRead)
            report_.cannotRead("WordNet (wordnet-base) cannot be read: " + why +
                               "; clauses in spoken edits are left as dictated");
        },
        asker);
}

const platform::WordSequenceModel* PlatformEnglishSources::model() const {
    readModel(Asker::question);
    // The pointer is settled once readModel() returns, and the object keeps ownership: it must not
    // be used after the object is gone.
    return model_.source.get();
}

const platform::EnglishLexicon* PlatformEnglishSources::lexicon() const {
    readLexicon(Asker::question);
    return lexicon_.source.get();
}

std::optional<double> PlatformEnglishSources::log10Probability(std::string_view word,
                                                               std::span<const std::string_view> history) const {
    const auto* source = model();
    // No model gives nullopt and not 0, since a base-ten logarithm of 0 would mean certainty.
    return source ? source->log10Probability(word, history) : std::nullopt;
}

text::LexicalSenses PlatformEnglishSources::senses(std::string_view word) const {
    const auto* source = lexicon();
    if (!source) return {};
    const platform::WordSenses s = source->senses(word);
    return {s.verbSenses, s.nounSenses, s.adjectiveSenses, static_cast<text::LexicalSenses::VerbForm>(s.verbForm)};
}

std::shared_ptr<PlatformEnglishSources> englishSourcesOf(const platform::Services& services) {
    PlatformEnglishSources::Report report;
    report.cannotRead = [](const std::string& message) { Logger::warning(message, Logger::Category::transcription); };
    report.waited = [](const std::string& message) { Logger::info(message, Logger::Category::transcription); };
    return std::make_shared<PlatformEnglishSources>(services.englishSourceFiles, std::move(report));
}

std::shared_ptr<PlatformEnglishSources> quietEnglishSourcesOf(const platform::Services& services) {
    // The empty callbacks test false, so the reading steps and ready() skip their messages.
    return std::make_shared<PlatformEnglishSources>(services.englishSourceFiles, PlatformEnglishSources::Report{});
}

}  // namespace vantrel
