#include "polish/PlatformEnglishSources.h"

#include "app/Logger.h"
#include "platform/EnglishModels.h"
#include "platform/Platform.h"

namespace vantrel {
namespace {

class PlatformEnglishSources final : public text::EnglishSources {
public:
    PlatformEnglishSources(std::shared_ptr<platform::WordSequenceModel> model,
                           std::shared_ptr<platform::EnglishLexicon> lexicon)
        : model_(std::move(model)), lexicon_(std::move(lexicon)) {}

    std::optional<double> log10Probability(std::string_view word,
                                           std::span<const std::string_view> history) const override {
        return model_ ? model_->log10Probability(word, history) : std::nullopt;
    }

    text::LexicalSenses senses(std::string_view word) const override {
        if (!lexicon_) return {};
        const platform::WordSenses s = lexicon_->senses(word);
        return {s.verbSenses, s.nounSenses, s.adjectiveSenses, static_cast<text::LexicalSenses::VerbForm>(s.verbForm)};
    }

private:
    std::shared_ptr<platform::WordSequenceModel> model_;
    std::shared_ptr<platform::EnglishLexicon> lexicon_;
};

static_assert(static_cast<int>(platform::WordSenses::VerbForm::presentParticiple) ==
              static_cast<int>(text::LexicalSenses::VerbForm::presentParticiple));

}  // namespace

std::shared_ptr<const text::EnglishSources> englishSourcesOf(const platform::Services& services) {
    if (!services.wordSequenceModel)
        Logger::warning("The recognizer's language model could not be read: sentence ends in spoken edits are "
                        "left as dictated",
                        Logger::Category::transcription);
    if (!services.englishLexicon)
        Logger::warning("WordNet (wordnet-base) could not be read: clauses in spoken edits are left as dictated",
                        Logger::Category::transcription);
    return quietEnglishSourcesOf(services);
}

std::shared_ptr<const text::EnglishSources> quietEnglishSourcesOf(const platform::Services& services) {
    return std::make_shared<PlatformEnglishSources>(services.wordSequenceModel, services.englishLexicon);
}

}  // namespace vantrel
