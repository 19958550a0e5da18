#pragma once

#include "platform/DispatchQueue.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Remembers distinctive terms of past dictations (names, acronyms, hyphenated identifiers, words
// with inner capitals) so that later recognitions get them as hints. The terms live in the user
// defaults, most recent first; every access to them runs on the service's serial queue.
class WorkflowMemoryService {
public:
    static constexpr std::string_view queueLabel = "com.vantrel.workflow-memory";
    static constexpr std::string_view userDefaultsKey = "workflowMemory.recentTerms";
    static constexpr std::size_t maxStoredTerms = 200;

    // The process's instance: the one the application installed, else one made on first use.
    static WorkflowMemoryService& shared();
    static void installShared(std::shared_ptr<WorkflowMemoryService> service);

    WorkflowMemoryService();

    // Extracts the text's terms here and stores them later on the queue.
    void learnTerms(const std::string& text);
    static std::vector<std::string> extractTerms(const std::string& text);
    // The stored terms. Callers run it on queue() (readCurrentTerms does that for them).
    std::vector<std::string> recentTerms() const;
    // recentTerms, run synchronously on the queue.
    std::vector<std::string> readCurrentTerms() const;
    // The write; runs on the queue.
    void storeTerms(const std::vector<std::string>& terms);

    platform::DispatchQueue& queue() const { return *queue_; }

private:
    platform::DispatchQueueRef queue_;
};

}  // namespace vantrel
