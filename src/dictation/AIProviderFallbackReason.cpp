/*
 * Packs a provider fallback into a notification holding its own copies of the strings, so the
 * caller's views need not outlive the call.
 */
#include "dictation/AIProviderFallbackReason.h"

#include "app/NotificationNames.h"
#include "platform/NotificationCenter.h"

#include <string>

namespace vantrel {

void postAIProviderFallback(AIProviderFallbackReason reason, std::string_view requestedProviderId,
                            std::string_view usedProviderId) {
    platform::Notification n;
    n.name = std::string(NotificationName::aiProviderFallback);
    // Listeners get the table's id, so systemModelFailed arrives as "apple_intelligence_failed"; a
    // reason without a table row arrives as an empty string.
    n.userInfo["reason"] = std::string(rawValue(reason));
    n.userInfo["requestedProviderId"] = std::string(requestedProviderId);
    n.userInfo["usedProviderId"] = std::string(usedProviderId);
    platform::NotificationCenter::defaultCenter().post(n);
}

}  // namespace vantrel
