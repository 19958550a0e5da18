#include "platform/DispatchQueue.h"

#include <vector>

namespace vantrel::platform {

thread_local const void* CurrentQueueScope::current_ = nullptr;

}  // namespace vantrel::platform
