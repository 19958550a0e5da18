/*
 * Keeps learned corrections as one stored array and uses them to rewrite later text. Learning
 * extracts candidates on the caller's thread and queues a merge. Merging, enabling and deleting
 * each load the whole array, change it in memory and write it back, so they have to share one
 * serial queue or one change would overwrite another. The object caches no corrections: the user
 * defaults are the shared state, and reads for use or listing decode them afresh.
 */
#include "polish/CorrectionMemoryService.h"

#include "app/ServiceWiring.h"
#include "app/Logger.h"
#include "app/Uuid.h"
#include "platform/BoundedJson.h"
#include "platform/Platform.h"
#include "platform/UtcStamp.h"
#include "polish/CorrectionLearning.h"
#include "polish/PolishUtilities.h"
#include "text/Unicode.h"

#include <algorithm>

namespace vantrel {
namespace {

// Most used first, then most recently learned; ties keep their order.
void sortIntoStoredOrder(std::vector<LearnedCorrection>& corrections) {
    // The stored list is cut at its limit in this order, so whatever sorts last here is what gets
    // dropped.
    std::stable_sort(corrections.begin(), corrections.end(), [](const auto& a, const auto& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.lastUsedAt > b.lastUsedAt;
    });
}

}  // namespace

CorrectionMemoryService& CorrectionMemoryService::shared() {
    return *leakedSlot<CorrectionMemoryService>("CorrectionMemoryService").get([] { return makeOnPlatform(); });
}

void CorrectionMemoryService::installShared(std::shared_ptr<CorrectionMemoryService> service) {
    leakedSlot<CorrectionMemoryService>("CorrectionMemoryService").install(std::move(service));
}

std::shared_ptr<CorrectionMemoryService> CorrectionMemoryService::makeOnPlatform() {
    const auto services = platform::Platform::current();
    return std::make_shared<CorrectionMemoryService>(services.queues->makeSerialQueue(std::string(kQueueLabel)),
                                                     services.defaults, services.clock);
}

CorrectionMemoryService::CorrectionMemoryService(platform::DispatchQueueRef queue,
                                                 std::shared_ptr<platform::UserDefaults> defaults,
                                                 std::shared_ptr<platform::Clock> clock)
    : queue_(std::move(queue)), defaults_(std::move(defaults)), clock_(std::move(clock)) {}

void CorrectionMemoryService::learnFromPreviewEdit(std::string_view before, std::string_view after,
                                                   const std::optional<std::string>& appBundleID) {
    learn(before, after, appBundleID, CorrectionSource::previewEdit);
}

void CorrectionMemoryService::learnFromHistoryEdit(std::string_view before, std::string_view after,
                                                   const std::optional<std::string>& appBundleID) {
    learn(before, after, appBundleID, CorrectionSource::historyEdit);
}

void CorrectionMemoryService::learn(std::string_view before, std::string_view after,
                                    const std::optional<std::string>& appBundleID, CorrectionSource source) {
    // Extraction finishes before anything is queued, so the two views need not outlive this call;
    // the task owns the candidates moved into it. An edit that teaches nothing leaves the store
    // untouched.
    auto candidates = CorrectionLearning::extractCandidates(before, after);
    if (candidates.empty()) return;
    queue_->async([this, candidates = std::move(candidates), appBundleID, source] {
        mergeCandidates(candidates, appBundleID, source);
    });
}

void CorrectionMemoryService::mergeCandidates(const std::vector<LearnedCorrectionCandidate>& candidates,
                                              const std::optional<std::string>& appBundleID, CorrectionSource source) {
    std::vector<LearnedCorrection> corrections = loadForUpdate();
    // One time serves the whole batch, so new entries from the same edit tie in the sort and keep
    // their text order.
    const platform::WallTime now = clock_->wallNow();
    for (const auto& candidate : candidates) {
        const std::string heard = text::lowercased(candidate.heard);
        const std::string corrected = text::lowercased(candidate.corrected);
        // The application is part of the identity: the same pair learned in another application,
        // or in none, is an entry with a count of its own. On a match the spelling stored first
        // stays.
        auto existing = std::find_if(corrections.begin(), corrections.end(), [&](const LearnedCorrection& c) {
            return c.appBundleID == appBundleID && text::lowercased(c.heard) == heard && text::lowercased(c.corrected) == corrected;
        });
        if (existing != corrections.end()) {
            existing->count += 1;
            existing->confidence = std::min(existing->confidence + LearnedCorrection::kConfidenceStep, 1.0);
            existing->lastUsedAt = now;
            existing->source = source;
            continue;
        }
        LearnedCorrection fresh;
        fresh.id = Uuid::random().string();
        fresh.heard = candidate.heard;
        fresh.corrected = candidate.corrected;
        fresh.appBundleID = appBundleID;
        fresh.source = source;
        fresh.confidence = LearnedCorrection::kInitialConfidence;
        fresh.count = 1;
        fresh.lastUsedAt = now;
        fresh.isEnabled = true;
        corrections.push_back(std::move(fresh));
    }
    // Sorting has to come before the cut. With a full store, a new entry of count 1 goes ahead of
    // older ones of count 1 and pushes out the oldest; if all the others have higher counts, the
    // new one itself falls off.
    sortIntoStoredOrder(corrections);
    if (corrections.size() > kMaxStoredCorrections) corrections.resize(kMaxStoredCorrections);
    saveCorrections(corrections);
    Logger::log("[INFO] Learned corrections updated (source=" + std::string(rawValue(source)) +
                    ", added=" + std::to_string(candidates.size()) + ", total=" + std::to_string(corrections.size()) +
                    ")",
                Logger::Category::general, Logger::Type::Info);
}

std::string CorrectionMemoryService::applyCorrections(std::string_view input,
                                                      const std::optional<std::string>& appBundleID) {
    // Waiting on the serial queue lets merges queued earlier finish, so an edit just learned
    // already counts. The replacing below then works on a private copy, off the queue unless the
    // caller is on it.
    std::vector<LearnedCorrection> corrections = queue_->syncResult([this] { return loadCorrections().corrections; });
    std::vector<LearnedCorrection> eligible;
    for (auto& c : corrections) {
        // The threshold equals the confidence of a new entry, so a correction applies after being
        // learned once.
        if (!c.isEnabled || c.confidence < LearnedCorrection::kInitialConfidence) continue;
        // An entry without an application applies everywhere. When the caller gives no
        // application, only such entries remain.
        if (c.appBundleID && c.appBundleID != appBundleID) continue;
        eligible.push_back(std::move(c));
    }
    if (eligible.empty()) return std::string(input);
    // Longer phrases go first so that a short one cannot break them up: "new york city" has to be
    // tried before "new york". At equal length the more used one wins.
    std::stable_sort(eligible.begin(), eligible.end(), [](const LearnedCorrection& a, const LearnedCorrection& b) {
        const std::int32_t la = text::graphemeCount(text::fromUtf8(a.heard));
        const std::int32_t lb = text::graphemeCount(text::fromUtf8(b.heard));
        if (la != lb) return la > lb;
        return a.count > b.count;
    });

    icu::UnicodeString text = text::fromUtf8(input);
    // Each pass works on the result of the one before. The lookarounds refuse a match next to a
    // letter, digit, underscore or hyphen, so "cat" is left alone in "cats" and "cat-like". The
    // heard phrase is escaped, so the dot in "node.js" matches only a dot.
    for (const auto& c : eligible) {
        // With no phrase the pattern would be the two lookarounds alone, which match empty
        // positions and would insert the correction there.
        if (c.heard.empty()) continue;
        // The pattern of each heard phrase is compiled once per process and kept in the cache.
        auto regex = Regex::cached(R"((?<![\p{L}\p{N}_-]))" + Regex::escaped(c.heard) + R"((?![\p{L}\p{N}_-]))",
                                 kRegexCaseInsensitive);
        if (!regex) continue;
        // Inserted as written: a "$1" in a correction is text, not a group reference.
        const icu::UnicodeString corrected = text::fromUtf8(c.corrected);
        text = regex->replacingAll(text, [&](const RegexMatch&) { return corrected; });
    }
    return text::toUtf8(text);
}

std::vector<std::string> CorrectionMemoryService::contextualVocabulary(std::size_t limit) const {
    std::vector<LearnedCorrection> corrections = loadCorrections().corrections;
    // Loading sorts only a list over the limit, so the order has to be made here. Disabled entries
    // are passed over below without using up the limit.
    sortIntoStoredOrder(corrections);
    std::vector<std::string> words;
    for (const auto& c : corrections) {
        if (words.size() >= limit) break;
        if (c.isEnabled) words.push_back(c.corrected);
    }
    return words;
}

std::vector<LearnedCorrection> CorrectionMemoryService::allCorrections() const {
    std::vector<LearnedCorrection> corrections = loadCorrections().corrections;
    sortIntoStoredOrder(corrections);
    return corrections;
}

void CorrectionMemoryService::setEnabled(const std::string& id, bool enabled) {
    queue_->sync([&] {
        std::vector<LearnedCorrection> corrections = loadForUpdate();
        auto it = std::find_if(corrections.begin(), corrections.end(), [&](const auto& c) { return c.id == id; });
        // An unknown id writes no list, though loading may already have moved an unreadable array
        // aside.
        if (it == corrections.end()) return;
        it->isEnabled = enabled;
        saveCorrections(corrections);
    });
}

void CorrectionMemoryService::deleteCorrection(const std::string& id) {
    queue_->sync([&] {
        std::vector<LearnedCorrection> corrections = loadForUpdate();
        std::erase_if(corrections, [&](const auto& c) { return c.id == id; });
        saveCorrections(corrections);
    });
}

void CorrectionMemoryService::reset() {
    // Only the live array goes; copies set aside under the unreadable prefix stay. Merges queued
    // earlier run first, so what they learned is wiped too.
    queue_->sync([&] { defaults_->remove(std::string(kUserDefaultsKey)); });
    Logger::log("[INFO] Correction memory reset", Logger::Category::general, Logger::Type::Info);
}

CorrectionMemoryService::Loaded CorrectionMemoryService::loadCorrections() const {
    Loaded loaded;
    const std::string key(kUserDefaultsKey);
    const auto bytes = defaults_->data(key);
    // A key with nothing stored is an ordinary empty memory, and neither flag is set.
    if (!bytes) {
        // Something stored under the key that is not (decodable) data cannot be read either.
        loaded.unreadable = defaults_->storedText(key).has_value();
        return loaded;
    }
    try {
        std::string error;
        const auto array = platform::parseBoundedJson(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
        // Failed parsing, a value that is not an array and a bad element all end in the same
        // handler, so callers see either a decoded list or an empty one marked unreadable.
        if (!array || !array->is_array()) throw LearnedCorrectionDecodeError("learned corrections: not an array");
        for (const auto& element : *array) loaded.corrections.push_back(LearnedCorrection::fromJson(element));
    } catch (const std::exception&) {
        // One bad element makes the whole array unreadable; it reads as an empty memory.
        loaded.corrections.clear();
        loaded.unreadable = true;
        return loaded;
    }
    if (loaded.corrections.size() > kMaxStoredCorrections) {
        // Sorting first makes a read keep the same entries a merge would. The stored value itself
        // is not changed here.
        sortIntoStoredOrder(loaded.corrections);
        loaded.corrections.resize(kMaxStoredCorrections);
        loaded.overLimit = true;
        // The exchange returns the old value, so one caller logs the warning in the life of this
        // object, even when listings run on other threads at the same time.
        if (!warnedOverLimit_.exchange(true))
            Logger::log("[WARNING] Learned corrections hold more than " + std::to_string(kMaxStoredCorrections) +
                            " entries; only the first " + std::to_string(kMaxStoredCorrections) + " are used",
                        Logger::Category::general, Logger::Type::Default);
    }
    return loaded;
}

std::vector<LearnedCorrection> CorrectionMemoryService::loadForUpdate() {
    Loaded loaded = loadCorrections();
    // At most one of these runs, since an unreadable array returns before its size is checked.
    if (loaded.unreadable) keepUnreadableAside("could not be read");
    if (loaded.overLimit) keepUnreadableAside("hold more entries than are kept");
    return std::move(loaded.corrections);
}

void CorrectionMemoryService::keepUnreadableAside(const char* what) {
    const std::string key(kUserDefaultsKey);
    const auto stored = defaults_->storedText(key);
    if (!stored) return;
    const platform::Bytes bytes(stored->begin(), stored->end());
    const std::string stamp = std::string(kUnreadableKeyPrefix) + platform::utcStamp(clock_->wallNow());
    std::string aside = stamp;
    // A different array set aside under the same stamp gets "_2", then "_3". Finding identical
    // bytes ends the search, so repeated attempts do not pile up copies.
    for (int n = 2;; ++n) {
        const auto existing = defaults_->data(aside);
        if (!existing) break;
        if (*existing == bytes) return;  // already kept
        aside = stamp + "_" + std::to_string(n);
    }
    // The copy is written before the original is removed, so a stop between the two leaves the
    // value in two places rather than none.
    defaults_->setData(aside, bytes);
    defaults_->remove(key);
    Logger::log("[WARNING] Learned corrections " + std::string(what) + "; kept them aside as " + aside,
                Logger::Category::general, Logger::Type::Default);
}

void CorrectionMemoryService::saveCorrections(const std::vector<LearnedCorrection>& corrections) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& c : corrections) array.push_back(c.toJson());
    std::string encoded;
    try {
        encoded = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const std::exception&) {
        return;  // text that is not valid UTF-8: the stored value stays as it was
    }
    // This replaces the whole array, so the list passed in has to be complete. An empty list is
    // stored as "[]"; the key is not removed.
    defaults_->setData(std::string(kUserDefaultsKey), platform::Bytes(encoded.begin(), encoded.end()));
}

}  // namespace vantrel
