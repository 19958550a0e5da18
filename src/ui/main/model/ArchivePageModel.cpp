#include "ui/main/model/ArchivePageModel.h"

#include "history/HistoryService.h"
#include "platform/Platform.h"
#include "text/Whitespace.h"

namespace vantrel::ui {

ArchivePageModel::ArchivePageModel(Dependencies dependencies) : deps_(std::move(dependencies)) { reload(); }

ArchivePageModel::~ArchivePageModel() { *alive_ = false; }

void ArchivePageModel::changed() {
    if (onChange_) onChange_();
}

void ArchivePageModel::setSearchText(std::string text) {
    if (text == searchText_) return;
    searchText_ = std::move(text);
    changed();
    reload();
}

void ArchivePageModel::setDateRange(HistoryDateRange range) {
    if (range == dateRange_) return;
    dateRange_ = range;
    changed();
    reload();
}

void ArchivePageModel::setProvider(std::optional<std::string> provider) {
    if (provider == provider_) return;
    provider_ = std::move(provider);
    changed();
    reload();
}

ArchivePageModel::EmptyText ArchivePageModel::emptyText() const {
    const bool searching = searchText_.find_first_not_of(" \t\r\n") != std::string::npos;
    if (searching || dateRange_ != HistoryDateRange::all || provider_)
        return {"No matching transcriptions", "Nothing matches this search. Try other words or another filter."};
    return {"No transcriptions yet", "Your dictation history will appear here"};
}

void ArchivePageModel::reload() {
    ++requested_;
    if (!reading_) startRead();
}

void ArchivePageModel::startRead() {
    reading_ = true;
    ++readsStarted_;
    const int generation = requested_;
    const HistoryFilter filter{searchText_, provider_, dateRange_};
    auto* history = deps_.history;
    deps_.reader->async([this, alive = alive_, history, filter, generation] {
        auto entries = history ? history->fetchEntries(filter, kLimit) : std::vector<HistoryEntry>{};
        platform::Platform::mainQueue().async([this, alive, generation, entries = std::move(entries)]() mutable {
            if (!*alive) return;
            reading_ = false;
            // Asked again while this read ran: its answer is already out of date.
            if (generation != requested_) return startRead();
            entries_ = std::move(entries);
            changed();
        });
    });
}

void ArchivePageModel::openEntry(const HistoryEntry& entry) {
    openedEntry_ = entry;
    changed();
}

void ArchivePageModel::closeEntry() {
    openedEntry_.reset();
    changed();
}

void ArchivePageModel::copyEntry(const HistoryEntry& entry) {
    // Writing replaces the clipboard's content at once: a failed copy leaves the old content there.
    if (deps_.copyText && deps_.copyText(entry.displayText()))
        showToast("Copied to clipboard", "checkmark", PaletteRole::success);
    else
        showToast("Copy failed", "exclamationmark.triangle.fill", PaletteRole::warning);
}

void ArchivePageModel::applyCorrection(const HistoryEntry& entry, const std::string& correctedText) {
    const std::string corrected = text::trimmed(correctedText);
    if (corrected.empty()) return showToast("Correction is empty", "exclamationmark.triangle.fill", PaletteRole::warning);
    const std::string& before = entry.displayText();
    // The editor's text is trimmed, so the entry's is too: surrounding blanks are no correction.
    if (corrected == text::trimmed(before))
        return showToast("No correction needed", "checkmark.circle", PaletteRole::textSecondary);

    HistoryEntry updated = entry;
    bool stored = false;
    if (entry.processedText) {
        stored = deps_.history && deps_.history->updateProcessedText(entry.id, corrected);
        updated.processedText = corrected;
    } else {
        stored = deps_.history && deps_.history->updateOriginalText(entry.id, corrected);
        updated.originalText = corrected;
    }
    // Only a correction the archive kept is learned and reported as saved.
    if (!stored)
        return showToast("Correction not saved", "exclamationmark.triangle.fill", PaletteRole::warning);
    if (deps_.learnCorrection) deps_.learnCorrection(before, corrected);
    if (openedEntry_ && openedEntry_->id == entry.id) openedEntry_ = updated;
    reload();
    showToast("Correction saved", "checkmark", PaletteRole::success);
}

void ArchivePageModel::showToast(std::string message, std::string icon, PaletteRole color) {
    toast_ = ArchiveToast{Uuid::random(), message, std::move(icon), color};
    changed();
    // Removes whichever toast with these words is up then: a newer one with other words stays.
    platform::Platform::mainQueue().asyncAfter(platform::Duration(kToastSeconds), [this, alive = alive_, message] {
        if (!*alive || !toast_ || toast_->message != message) return;
        toast_.reset();
        changed();
    });
}

}  // namespace vantrel::ui
