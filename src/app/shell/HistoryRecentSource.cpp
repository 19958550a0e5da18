/*
 * Serves the application state from the history archive. Both fetches run an unfiltered query with
 * a capped limit and convert the rows to RecentTranscription values; fetchRecent returns them to
 * its caller, while fetchRecentLater and enforceRetention hand their work to the archive's
 * background calls.
 */
#include "app/shell/HistoryRecentSource.h"

#include "history/HistoryService.h"

#include <algorithm>
#include <limits>

namespace vantrel {
namespace {

// Caps before the cast: a size_t above INT_MAX, such as SIZE_MAX, would not fit an int and could
// come out negative.
int cappedLimit(std::size_t limit) {
    return static_cast<int>(std::min<std::size_t>(limit, std::numeric_limits<int>::max()));
}

// Keeps the archive's order. The entries are taken by value so that their strings can be moved out
// instead of copied.
std::vector<RecentTranscription> recentTranscriptionsFrom(std::vector<HistoryEntry> entries) {
    std::vector<RecentTranscription> recent;
    for (auto& e : entries) {
        recent.push_back({e.id, std::move(e.originalText), std::move(e.processedText), e.timestamp, e.duration,
                          std::move(e.model), std::move(e.audioPath), e.isSaved, std::move(e.polishProvider),
                          e.confidence});
    }
    return recent;
}

}  // namespace

std::vector<RecentTranscription> HistoryRecentSource::fetchRecent(std::size_t limit) {
    return recentTranscriptionsFrom(archive_.fetchEntries(HistoryFilter{}, cappedLimit(limit)));
}

void HistoryRecentSource::fetchRecentLater(std::size_t limit,
                                           std::function<void(std::vector<RecentTranscription>)> done) {
    archive_.fetchEntriesInBackground(HistoryFilter{}, cappedLimit(limit),
                                      [done = std::move(done)](std::vector<HistoryEntry> entries) {
                                          done(recentTranscriptionsFrom(std::move(entries)));
                                      });
}

// An unavailable archive answers true before any query is made; otherwise one fetched entry is
// enough to tell.
bool HistoryRecentSource::holdsEntries() { return !archive_.isAvailable() || !fetchRecent(1).empty(); }

void HistoryRecentSource::enforceRetention(std::optional<std::int64_t> days) {
    // On the history queue: a delete of years of entries must not hold up the first window.
    if (!days) {
        archive_.enforceRetentionInBackground(std::nullopt);
        return;
    }
    // Beyond an int's range every entry is kept anyway.
    const auto clamped = std::clamp<std::int64_t>(*days, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    archive_.enforceRetentionInBackground(static_cast<int>(clamped));
}

}  // namespace vantrel
