#pragma once

#include "platform/EnglishModels.h"

#include <filesystem>
#include <memory>
#include <mutex>

struct ngram_model_s;
struct logmath_s;

namespace vantrel::platform::linux_audio {

// The recognizer's n-gram model (the en-us model PocketSphinx decodes with), read once for the text
// road. A model of its own: the decoder's gains the user's hint words, and its scoring caches are
// not shared between threads.
class SphinxWordSequenceModel final : public WordSequenceModel {
public:
    // None when the file cannot be read.
    static std::unique_ptr<SphinxWordSequenceModel> open(const std::filesystem::path& file);
    ~SphinxWordSequenceModel() override;

    std::optional<double> log10Probability(std::string_view word,
                                           std::span<const std::string_view> history) const override;

private:
    SphinxWordSequenceModel(ngram_model_s* model, logmath_s* lmath) : model_(model), lmath_(lmath) {}

    ngram_model_s* model_;
    logmath_s* lmath_;
    mutable std::mutex mutex_;  // the model's scoring writes its history caches
};

}  // namespace vantrel::platform::linux_audio
