#pragma once

#include "platform/DispatchQueue.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vantrel::platform {

// Synchronous calls between queues without deadlocks, on the right threads.
//
// A thread that waits in sync() keeps serving: when the task it waits for (directly, or through
// further sync() calls) calls sync() onto a queue whose thread is one of those waiting, that task
// is handed to the waiting thread and run there. So the main queue's work always runs on the main
// thread, a queue never runs two tasks at once, and a queue calling back into one that waits on it
// gets its answer instead of waiting forever.
class SyncChain {
public:
    // Runs `task` for `queue`, waiting for it, when that needs no posting: inline when the calling
    // thread is on `queue`, or handed to the thread of `queue` that waits further up the chain.
    // Returns false when the caller must post it (postAndWait). Rethrows what the task threw.
    static bool runIfHeld(const void* queue, const Task& task);

    // Posts `task` with `post` (which enqueues a job onto the queue's thread) and waits for it,
    // serving work handed back meanwhile. Rethrows what the task threw.
    static void postAndWait(const void* queue, const Task& task, const std::function<void(Task job)>& post);

    // Names the queue that code on this thread belongs to outside any task: the main queue, for
    // the main thread. Cleared by passing null.
    static void setThreadQueue(const void* queue);

    struct Waiter;
    using Chain = std::vector<std::pair<const void*, std::shared_ptr<Waiter>>>;
};

}  // namespace vantrel::platform
