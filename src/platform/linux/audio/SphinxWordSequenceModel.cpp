#include "platform/linux/audio/SphinxWordSequenceModel.h"

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <array>
#include <string>

namespace vantrel::platform::linux_audio {
namespace {

// The model is a trigram model: more history than two words is never read.
constexpr std::size_t kHistoryRead = 2;

}  // namespace

std::unique_ptr<SphinxWordSequenceModel> SphinxWordSequenceModel::open(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    // The library's own log goes to standard error, which the command line keeps for its answers.
    err_set_logfp(nullptr);
    logmath_t* lmath = logmath_init(1.0001, 0, 0);
    if (!lmath) return nullptr;
    ngram_model_t* model = ngram_model_read(nullptr, file.c_str(), NGRAM_AUTO, lmath);
    if (!model) {
        logmath_free(lmath);
        return nullptr;
    }
    return std::unique_ptr<SphinxWordSequenceModel>(new SphinxWordSequenceModel(model, lmath));
}

SphinxWordSequenceModel::~SphinxWordSequenceModel() {
    ngram_model_free(model_);
    logmath_free(lmath_);
}

std::optional<double> SphinxWordSequenceModel::log10Probability(std::string_view word,
                                                                std::span<const std::string_view> history) const {
    const std::lock_guard lock(mutex_);
    const auto wid = [&](std::string_view w) { return ngram_wid(model_, std::string(w).c_str()); };
    const int32 target = wid(word);
    if (target == NGRAM_INVALID_WID || target == ngram_unknown_wid(model_)) return std::nullopt;
    // The model takes its history nearest first, and stops at a word it does not know.
    std::array<int32, kHistoryRead> ids{};
    int32 known = 0;
    for (auto h = history.rbegin(); h != history.rend() && known < static_cast<int32>(kHistoryRead); ++h) {
        const int32 id = wid(*h);
        if (id == NGRAM_INVALID_WID || id == ngram_unknown_wid(model_)) break;
        ids[static_cast<std::size_t>(known++)] = id;
    }
    int32 used = 0;
    const int32 score = ngram_ng_prob(model_, target, ids.data(), known, &used);
    return logmath_log_to_log10(lmath_, score);
}

}  // namespace vantrel::platform::linux_audio
