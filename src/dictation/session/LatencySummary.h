#pragma once

#include "app/LatencyTelemetryService.h"
#include "dictation/DictationLatencyTrace.h"
#include "dictation/PreviewRisk.h"
#include "dictation/session/SessionPorts.h"

#include <optional>
#include <string>

namespace vantrel {

// The figures every dictation leaves behind: one "[LATENCY]" line, one telemetry record, and the
// values of its history row.
namespace LatencySummary {

struct Figures {
    std::string sourceLabel;
    int words = 0;
    std::optional<double> confidence;
    bool finalWaitTimedOut = false;
    bool polishTimedOut = false;
};

std::string line(const DictationLatencyTrace& trace, const Figures& figures);
LatencyTelemetryService::LatencyTraceSummary record(const DictationLatencyTrace& trace, const Figures& figures,
                                                    const std::optional<std::string>& chosenProviderId,
                                                    platform::WallTime now);

// The source string, then "_risk_medium" / "_risk_high", then "_polish_timeout".
std::string telemetrySourceLabel(std::string_view source, PreviewRiskLevel risk, bool polishTimedOut);

// The history row of a finished dictation: the processed text only when polishing changed the
// session transcript; the transcript source names the model.
session::HistoryRecord historyRecord(const std::string& originalTranscript, const std::string& sessionTranscript,
                                     const std::string& finalText, std::optional<double> duration,
                                     std::string_view source, const std::optional<std::string>& recordingPath,
                                     const std::string& providerId);

}  // namespace LatencySummary
}  // namespace vantrel
