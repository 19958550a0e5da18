#include "dictation/AIProviderFallbackReason.h"

#include "app/NotificationNames.h"
#include "platform/NotificationCenter.h"

#include <string>

namespace vantrel {

void postAIProviderFallback(AIProviderFallbackReason reason) {
    platform::Notification n;
    n.name = std::string(NotificationName::aiProviderFallback);
    n.userInfo["reason"] = std::string(rawValue(reason));
    platform::NotificationCenter::defaultCenter().post(n);
}

}  // namespace vantrel
