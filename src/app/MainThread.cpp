#include "app/MainThread.h"

#include "platform/Platform.h"

#include <unistd.h>

namespace vantrel::MainThread {

bool isCurrent() {
    // The initial thread of a Linux process has the process id as its thread id. The queue check
    // alone is not enough: a test run loop counts every thread outside its serial queues as main.
    return ::gettid() == ::getpid() && platform::Platform::mainQueue().isCurrent();
}

}  // namespace vantrel::MainThread
