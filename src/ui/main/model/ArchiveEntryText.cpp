#include "ui/main/model/ArchiveEntryText.h"

#include "history/HistoryDateFormatter.h"
#include "text/Format.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cmath>

namespace vantrel::ui {
namespace {

constexpr std::array<std::pair<ArchiveEntryStatus, ArchiveEntryStatusInfo>, 3> kStatuses{{
    {ArchiveEntryStatus::polished, {"Polished", "checkmark.circle.fill", PaletteRole::success}},
    {ArchiveEntryStatus::needsPolish, {"Needs Polish", "sparkles", PaletteRole::accent}},
    {ArchiveEntryStatus::inProgress, {"In Progress", "arrow.triangle.2.circlepath", PaletteRole::warning}},
}};

// The first `count` characters and "...", or the text when it is not longer.
std::string cut(const std::string& text, int count) {
    const auto u = text::fromUtf8(text);
    if (text::graphemeCount(u) <= count) return text;
    return text::toUtf8(u.tempSubString(0, text::offsetAfterGraphemes(u, count))) + "...";
}

}  // namespace

const ArchiveEntryStatusInfo& info(ArchiveEntryStatus status) {
    for (const auto& [s, i] : kStatuses)
        if (s == status) return i;
    return kStatuses.front().second;
}

ArchiveEntryStatus entryStatus(const HistoryEntry& entry, bool isProcessing) {
    if (entry.processedText) return ArchiveEntryStatus::polished;
    return isProcessing ? ArchiveEntryStatus::inProgress : ArchiveEntryStatus::needsPolish;
}

std::string ArchiveEntryText::title(const HistoryEntry& entry) {
    const std::string& text = entry.displayText();
    std::string_view line = text;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = text.find('\n', start);
        const std::string_view piece = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) {
            line = piece;
            break;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return cut(text::toUtf8(text::trimmed(text::fromUtf8(line))), kTitleCharacters);
}

std::string ArchiveEntryText::preview(const HistoryEntry& entry) { return cut(entry.displayText(), kPreviewCharacters); }

int ArchiveEntryText::wordCount(std::string_view text) {
    return static_cast<int>(text::whitespaceWordCount(text));
}

std::optional<int> ArchiveEntryText::wordsPerMinute(const HistoryEntry& entry) {
    if (!entry.duration || *entry.duration < kMinimumRateSeconds) return std::nullopt;
    const int words = wordCount(entry.displayText());
    if (words == 0) return std::nullopt;
    const double rate = std::round(words / (*entry.duration / 60.0) * kRateFactor);  // halves away from zero
    return std::max(1, static_cast<int>(rate));
}

std::string ArchiveEntryText::accessibilityLabel(const HistoryEntry& entry, ArchiveEntryStatus status) {
    return std::string(info(status).label) + " entry from " + HistoryEntry::dateFormatter().string(entry.timestamp);
}

std::vector<ArchiveEntryText::Section> ArchiveEntryText::sections(const HistoryEntry& entry) {
    // The same test as the display text, so what the sheet shows is what it copies and corrects.
    if (&entry.displayText() != &entry.originalText)
        return {{"Polished", *entry.processedText}, {"Original", entry.originalText}};
    return {{"Text", entry.originalText}};
}

std::vector<ArchiveEntryText::Row> ArchiveEntryText::diagnostics(const HistoryEntry& entry) {
    std::vector<Row> rows;
    if (auto provider = entry.providerDisplayName()) rows.push_back({"Provider", std::move(*provider)});
    // Fixed decimals without the user's locale: 12.0s and 87% everywhere.
    if (entry.duration) rows.push_back({"Duration", text::fixed(*entry.duration, 1) + "s"});
    if (entry.confidence) rows.push_back({"Confidence", text::fixed(*entry.confidence * 100, 0) + "%"});
    if (const int words = wordCount(entry.displayText()); words > 0) rows.push_back({"Words", std::to_string(words)});
    rows.push_back({"Recorded", HistoryEntry::dateFormatter().string(entry.timestamp)});
    return rows;
}

void ArchiveEntryEditor::toggle(const HistoryEntry& entry) {
    if (!isCorrecting_) text_ = entry.displayText();
    isCorrecting_ = !isCorrecting_;
}

std::string ArchiveEntryEditor::save() {
    isCorrecting_ = false;
    return text_;
}

std::string ArchiveEntryEditor::toggleTitle() const {
    return isCorrecting_ ? "Cancel Correction" : "Correct Transcript\u2026";
}

}  // namespace vantrel::ui
