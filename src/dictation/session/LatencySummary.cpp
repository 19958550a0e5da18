/*
 * Turns one dictation's trace marks and figures into values to keep: a log line, a telemetry
 * record and a history row. Each function builds its result from its arguments and returns it;
 * nothing is stored or sent here. The log line and the telemetry record take the spans they share
 * from the same pairs of marks, so their figures agree. Both copy sourceLabel as it stands, so a
 * risk or timeout suffix must be in it beforehand.
 */
#include "dictation/session/LatencySummary.h"

#include "text/Format.h"

#include <array>

namespace vantrel::LatencySummary {

namespace {

using Mark = DictationLatencyTrace::Mark;

std::optional<Mark> endMark(const DictationLatencyTrace& trace) {
    // Order decides, not time: the first mark in this list that is set ends the total. With both
    // pasteCompleted and historySaved set, the total stops at the paste and the saving shows only
    // under history=. With neither, a polished dictation ends at polishCompleted.
    constexpr std::array kEnds{Mark::pasteCompleted, Mark::historySaved, Mark::polishCompleted, Mark::cueMatchingCompleted,
                               Mark::finalResultWaitCompleted};
    for (Mark m : kEnds)
        if (trace.get(m)) return m;
    return std::nullopt;
}

}  // namespace

std::string line(const DictationLatencyTrace& t, const Figures& f) {
    auto d = [&](Mark a, Mark b) { return DictationLatencyTrace::format(t.duration(a, b)); };
    const auto end = endMark(t);
    // With no end mark set, the total is formatted from an empty value instead of reading through
    // an empty end.
    const std::string total = end ? d(Mark::hotkeyPressed, *end) : DictationLatencyTrace::format(std::nullopt);
    return "[INFO] [LATENCY] total=" + total + " stopToPaste=" + d(Mark::hotkeyReleased, Mark::pasteCompleted) +
           " finalWait=" + d(Mark::endAudioCalled, Mark::finalResultWaitCompleted) +
           " transcriptSelect=" + d(Mark::finalResultWaitCompleted, Mark::canonicalTranscriptSelected) +
           " cueMatch=" + d(Mark::canonicalTranscriptSelected, Mark::cueMatchingCompleted) +
           " polish=" + d(Mark::polishStarted, Mark::polishCompleted) + " paste=" + d(Mark::pasteStarted, Mark::pasteCompleted) +
           " history=" + d(Mark::pasteCompleted, Mark::historySaved) +
           " firstPartial=" + d(Mark::hotkeyPressed, Mark::firstPartialReceived) + " source=" + f.sourceLabel +
           " words=" + std::to_string(f.words) +
           " confidence=" + (f.confidence ? text::fixed(*f.confidence, 2) : std::string("n/a")) +
           " finalWaitTimedOut=" + (f.finalWaitTimedOut ? "true" : "false") +
           " polishTimedOut=" + (f.polishTimedOut ? "true" : "false");
}

LatencyTelemetryService::LatencyTraceSummary record(const DictationLatencyTrace& t, const Figures& f,
                                                    const std::optional<std::string>& chosenProviderId,
                                                    platform::WallTime now) {
    LatencyTelemetryService::LatencyTraceSummary s;
    s.timestamp = now;
    s.stopToPaste = t.duration(Mark::hotkeyReleased, Mark::pasteCompleted);
    s.polish = t.duration(Mark::polishStarted, Mark::polishCompleted);
    s.finalWait = t.duration(Mark::endAudioCalled, Mark::finalResultWaitCompleted);
    s.firstPartial = t.duration(Mark::hotkeyPressed, Mark::firstPartialReceived);
    s.words = f.words;
    s.provider = chosenProviderId.value_or("unknown");
    s.source = f.sourceLabel;
    s.polishTimedOut = f.polishTimedOut;
    return s;
}

std::string telemetrySourceLabel(std::string_view source, PreviewRiskLevel risk, bool polishTimedOut) {
    std::string label(source);
    // Other risk levels add nothing. A source "x" at medium risk whose polish timed out becomes
    // "x_risk_medium_polish_timeout".
    if (risk == PreviewRiskLevel::medium) label += "_risk_medium";
    if (risk == PreviewRiskLevel::high) label += "_risk_high";
    if (polishTimedOut) label += "_polish_timeout";
    return label;
}

session::HistoryRecord historyRecord(const std::string& originalTranscript, const std::string& sessionTranscript,
                                     const std::string& finalText, std::optional<double> duration,
                                     std::string_view source, const std::optional<std::string>& recordingPath,
                                     const std::string& providerId) {
    session::HistoryRecord r;
    r.originalText = originalTranscript;
    // The comparison is exact, so one added period is enough to fill processedText; otherwise it
    // stays unset.
    if (finalText != sessionTranscript) r.processedText = finalText;
    r.duration = duration;
    r.model = std::string(source);
    r.audioPath = recordingPath;
    r.polishProvider = providerId;
    return r;
}

}  // namespace vantrel::LatencySummary
