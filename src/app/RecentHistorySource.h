#pragma once

#include "platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// One archived dictation as the application state holds it for the menu bar: the fields of a
// history entry, copied out of the history store.
struct RecentTranscription {
    std::int64_t id = 0;
    std::string originalText;
    std::optional<std::string> processedText;
    platform::WallTime timestamp{};
    std::optional<double> duration;  // seconds
    std::optional<std::string> model;
    std::optional<std::string> audioPath;
    bool isSaved = true;
    std::optional<std::string> polishProvider;
    std::optional<double> confidence;

    bool operator==(const RecentTranscription&) const = default;
};

// What the application state needs of the history store. The application wiring supplies an
// adapter over the real store; until then nothing is archived.
class RecentHistorySource {
public:
    virtual ~RecentHistorySource() = default;
    // The newest entries, newest first, at most `limit` of them (every provider, any date).
    virtual std::vector<RecentTranscription> fetchRecent(std::size_t limit) = 0;
    // The same read without waiting for it: `done` gets the entries later, on any thread. A source
    // that has nothing to wait for answers before it returns.
    virtual void fetchRecentLater(std::size_t limit, std::function<void(std::vector<RecentTranscription>)> done) {
        done(fetchRecent(limit));
    }
    // Deletes entries older than `days` calendar days; none, 0 or a negative value keeps everything.
    virtual void enforceRetention(std::optional<std::int64_t> days) = 0;
    // Whether the archive may hold entries of the user's; yes when it cannot tell.
    virtual bool holdsEntries() { return !fetchRecent(1).empty(); }
};

class NoRecentHistory final : public RecentHistorySource {
public:
    std::vector<RecentTranscription> fetchRecent(std::size_t) override { return {}; }
    void enforceRetention(std::optional<std::int64_t>) override {}
};

}  // namespace vantrel
