#pragma once

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/UserDefaults.h"
#include "polish/LearnedCorrection.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Learns word and phrase corrections from the user's own edits and applies them to later
// transcripts before polishing. The whole memory is one JSON array in the user defaults; merges
// run asynchronously on the memory's serial queue, applying, enabling, deleting and resetting run
// synchronously on it (a call made from the queue itself runs in place instead of waiting on
// itself), and the two listing operations read on the caller's thread.
//
// A stored array that cannot be read is kept aside under its own key before anything is written
// over it, so an edit learned afterwards never costs the user their earlier corrections.
class CorrectionMemoryService {
public:
    static constexpr std::string_view kUserDefaultsKey = "correctionMemory.learnedCorrections";
    // Unreadable arrays are kept under this prefix plus the UTC time ("...Unreadable_20260314T090000Z").
    static constexpr std::string_view kUnreadableKeyPrefix = "correctionMemory.learnedCorrectionsUnreadable_";
    static constexpr std::string_view kQueueLabel = "com.vantrel.correction-memory";
    static constexpr std::size_t kMaxStoredCorrections = 200;

    // The process's memory, on the installed platform's queue, defaults and clock.
    static CorrectionMemoryService& shared();
    static void installShared(std::shared_ptr<CorrectionMemoryService> service);
    static std::shared_ptr<CorrectionMemoryService> makeOnPlatform();

    CorrectionMemoryService(platform::DispatchQueueRef queue, std::shared_ptr<platform::UserDefaults> defaults,
                            std::shared_ptr<platform::Clock> clock);

    // The user edited the preview before pasting (appBundleID: the frontmost application).
    void learnFromPreviewEdit(std::string_view before, std::string_view after,
                              const std::optional<std::string>& appBundleID);
    // The user corrected an archived dictation.
    void learnFromHistoryEdit(std::string_view before, std::string_view after,
                              const std::optional<std::string>& appBundleID);

    // Every enabled correction of enough confidence for this application (or for every
    // application), longer phrases first. The corrected text is inserted literally.
    std::string applyCorrections(std::string_view text, const std::optional<std::string>& appBundleID);

    // The corrected forms of the enabled corrections, most used first, for the recogniser.
    std::vector<std::string> contextualVocabulary(std::size_t limit) const;
    // Every correction, most used first.
    std::vector<LearnedCorrection> allCorrections() const;

    void setEnabled(const std::string& id, bool enabled);
    void deleteCorrection(const std::string& id);
    void reset();

    const platform::DispatchQueueRef& queue() const { return queue_; }

private:
    struct Loaded {
        std::vector<LearnedCorrection> corrections;
        bool unreadable = false;
        // More were stored than the memory ever keeps (a hand-edited value): only the first
        // kMaxStoredCorrections in stored order are used, since each costs every dictation a search.
        bool overLimit = false;
    };

    void learn(std::string_view before, std::string_view after, const std::optional<std::string>& appBundleID,
               CorrectionSource source);
    void mergeCandidates(const std::vector<LearnedCorrectionCandidate>& candidates,
                         const std::optional<std::string>& appBundleID, CorrectionSource source);
    Loaded loadCorrections() const;
    // Loads for a change that will be saved: an unreadable or oversized array is kept aside first.
    std::vector<LearnedCorrection> loadForUpdate();
    void keepUnreadableAside(const char* what);
    void saveCorrections(const std::vector<LearnedCorrection>& corrections);

    platform::DispatchQueueRef queue_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::shared_ptr<platform::Clock> clock_;
    mutable std::atomic<bool> warnedOverLimit_{false};
};

}  // namespace vantrel
