#pragma once

#include "app/ProviderIds.h"
#include "app/Uuid.h"
#include "history/HistoryEntry.h"
#include "history/HistoryFilter.h"
#include "platform/DispatchQueue.h"
#include "ui/main/model/PaletteRole.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
class HistoryService;
}

namespace vantrel::ui {

struct ArchiveToast {
    Uuid id = Uuid::random();
    std::string message;
    std::string icon;
    PaletteRole color;
    bool operator==(const ArchiveToast&) const = default;
};

struct ProviderChip {
    std::string_view title;
    std::optional<std::string_view> provider;  // nothing: any provider
};
inline constexpr std::array<ProviderChip, 4> kProviderChips{{
    {"Any provider", std::nullopt},
    {"Vantrel AI", kLocalModelProviderId},
    {kSystemModelDisplayName, kSystemModelProviderId},
    {kRuleBasedDisplayName, kRuleBasedProviderId},
}};
inline constexpr std::array<HistoryDateRange, 4> kDateChips{
    HistoryDateRange::all, HistoryDateRange::today, HistoryDateRange::thisWeek, HistoryDateRange::thisMonth};

// The History page's state and actions. The list is read off the main thread: at most one read
// runs at a time, and keystrokes that arrive meanwhile collapse into one more read of the latest
// search, so typing never queues reads up. Main thread only, except the reads.
class ArchivePageModel {
public:
    static constexpr int kLimit = 50;
    static constexpr double kToastSeconds = 1.6;

    struct Dependencies {
        HistoryService* history = nullptr;
        platform::DispatchQueueRef reader;  // where the reads run
        std::function<bool(const std::string&)> copyText;
        std::function<void(const std::string& before, const std::string& after)> learnCorrection;
    };

    explicit ArchivePageModel(Dependencies dependencies);
    ~ArchivePageModel();
    ArchivePageModel(const ArchivePageModel&) = delete;
    ArchivePageModel& operator=(const ArchivePageModel&) = delete;

    // Called after every change of what the page shows.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    HistoryDateRange dateRange() const { return dateRange_; }
    void setDateRange(HistoryDateRange range);
    const std::optional<std::string>& provider() const { return provider_; }
    void setProvider(std::optional<std::string> provider);

    // Reads the list again with the current search and chips.
    void reload();
    // The list on screen (newest first, at most 50) and whether a first read has answered.
    const std::vector<HistoryEntry>& entries() const { return entries_; }
    // What an empty list says: no entries at all, or none that match the search and chips.
    struct EmptyText {
        std::string_view title;
        std::string_view message;
    };
    EmptyText emptyText() const;
    // Reads started so far (each keystroke does not start one).
    int readsStarted() const { return readsStarted_; }

    const std::optional<HistoryEntry>& openedEntry() const { return openedEntry_; }
    void openEntry(const HistoryEntry& entry);
    void closeEntry();

    void copyEntry(const HistoryEntry& entry);
    void applyCorrection(const HistoryEntry& entry, const std::string& correctedText);

    const std::optional<ArchiveToast>& toast() const { return toast_; }
    void showToast(std::string message, std::string icon, PaletteRole color);

private:
    void changed();
    void startRead();

    Dependencies deps_;
    std::string searchText_;
    HistoryDateRange dateRange_ = HistoryDateRange::all;
    std::optional<std::string> provider_;
    std::vector<HistoryEntry> entries_;
    bool reading_ = false;
    int requested_ = 0;
    int readsStarted_ = 0;
    std::optional<HistoryEntry> openedEntry_;
    std::optional<ArchiveToast> toast_;
    std::function<void()> onChange_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel::ui
