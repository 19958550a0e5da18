#pragma once

#include "platform/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {

// How a correction was learned most recently. Stored by its raw string.
enum class CorrectionSource { previewEdit, historyEdit, manualDictionary };

std::string_view rawValue(CorrectionSource source);
std::optional<CorrectionSource> correctionSourceFromRawValue(std::string_view raw);

// A stored correction element that cannot be read (a missing key, a value of the wrong shape, an
// identifier that is not a UUID). The message names the key, never the user's words.
class LearnedCorrectionDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One word or phrase replacement learned from the user's edits.
struct LearnedCorrection {
    std::string id;  // canonical upper-case UUID
    std::string heard;
    std::string corrected;
    std::optional<std::string> appBundleID;  // absent: every application
    CorrectionSource source = CorrectionSource::previewEdit;
    double confidence = 0.65;
    std::int64_t count = 1;
    platform::WallTime lastUsedAt{};
    bool isEnabled = true;

    static constexpr double kInitialConfidence = 0.65;
    static constexpr double kConfidenceStep = 0.15;

    // Keys exactly the field names; "appBundleID" omitted when absent; "lastUsedAt" in seconds
    // since 2001-01-01 00:00:00 UTC.
    nlohmann::ordered_json toJson() const;
    // Throws LearnedCorrectionDecodeError.
    static LearnedCorrection fromJson(const nlohmann::json& object);

    friend bool operator==(const LearnedCorrection&, const LearnedCorrection&) = default;
};

// One (heard, corrected) pair found in an edit, before it is merged into the memory.
struct LearnedCorrectionCandidate {
    std::string heard;
    std::string corrected;

    friend bool operator==(const LearnedCorrectionCandidate&, const LearnedCorrectionCandidate&) = default;
};

}  // namespace vantrel
