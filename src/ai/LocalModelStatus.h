#pragma once

#include "platform/ObserverList.h"

#include <atomic>
#include <memory>

namespace vantrel {

// The local model as the user interface shows it.
enum class LocalModelStatus {
    notDownloaded,
    sleeping,  // a tier is on disk but nothing is loaded
    loading,   // a download or a load is running
    loaded,
};


// The published status: written on the main thread, observed there by the Dictate page, the
// settings pages and onboarding. Any thread may read the current value; nobody ever waits on the
// model's queue to learn it.
class LocalModelStatusBox {
public:
    using Observer = platform::ObserverList<LocalModelStatus>::Observer;
    using ObserverToken = platform::ObserverList<LocalModelStatus>::Token;

    static std::shared_ptr<LocalModelStatusBox> shared();
    static void installShared(std::shared_ptr<LocalModelStatusBox> service);

    LocalModelStatus status() const { return status_.load(); }
    // Main thread. Stores the value and tells the observers, only when it differs.
    void setStatus(LocalModelStatus status);

    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

private:
    std::atomic<LocalModelStatus> status_{LocalModelStatus::notDownloaded};
    platform::ObserverList<LocalModelStatus> observers_;
};

}  // namespace vantrel
