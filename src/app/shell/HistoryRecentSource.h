#pragma once

#include "app/RecentHistorySource.h"

namespace vantrel {

class HistoryService;

// The application state's view of the history archive: the newest entries for the menu bar and
// the retention applied at launch.
class HistoryRecentSource final : public RecentHistorySource {
public:
    explicit HistoryRecentSource(HistoryService& archive) : archive_(archive) {}
    std::vector<RecentTranscription> fetchRecent(std::size_t limit) override;
    // Queued on the history queue; `done` runs there.
    void fetchRecentLater(std::size_t limit, std::function<void(std::vector<RecentTranscription>)> done) override;
    void enforceRetention(std::optional<std::int64_t> days) override;
    // An archive that could not be opened may still hold every entry the user kept.
    bool holdsEntries() override;

private:
    HistoryService& archive_;
};

}  // namespace vantrel
