#pragma once

#include "app/SettingsEnumerations.h"
#include "platform/Workspace.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct AppSettings;

// Picks the polish tone and provider for the application being dictated into, and remembers the
// last application other than Vantrel that was in front (for Vantrel's own screens that refer to
// where the user came from). Queries may come from any thread.
class SmartContextService : public std::enable_shared_from_this<SmartContextService> {
public:
    static std::shared_ptr<SmartContextService> shared();
    static void installShared(std::shared_ptr<SmartContextService> service);
    // A service on a given workspace (tests); shared() uses the installed platform's.
    static std::shared_ptr<SmartContextService> make(std::shared_ptr<platform::Workspace> workspace);

    // The frontmost application's identifier / name (Vantrel's own included); recording it first.
    std::optional<std::string> frontmostAppBundleID();
    std::optional<std::string> frontmostAppName();
    // Remembers the application unless it is absent, has no identifier or is Vantrel.
    void recordExternalApp(const std::optional<platform::RunningApplication>& application);
    std::optional<std::string> externalAppBundleID();
    std::optional<std::string> externalAppName();
    std::optional<std::string> lastExternalBundleID() const;
    std::optional<std::string> lastExternalName() const;

    static bool isOwnApp(std::string_view bundleIdentifier);
    static RefinementTone toneForApp(std::string_view bundleIdentifier, const AppSettings& settings);
    RefinementTone effectiveTone(const AppSettings& settings);
    // May post the safe-mode reroute notice.
    static std::string providerIdForApp(std::string_view bundleIdentifier, const AppSettings& settings);
    std::string effectiveProviderId(const AppSettings& settings);
    // Posts "aiProviderFallback" with reason "safe_mode_rerouting" and both provider ids.
    static void postProviderReroute(std::string_view requested, std::string_view used);

protected:
    explicit SmartContextService(std::shared_ptr<platform::Workspace> workspace);

private:
    void start();
    std::optional<platform::RunningApplication> frontmost() const;
    // The frontmost application's identifier when tone and provider should follow it.
    std::optional<std::string> adaptableFrontmostID();

    std::shared_ptr<platform::Workspace> workspace_;
    mutable std::mutex mutex_;
    std::optional<std::string> lastExternalBundleID_;
    std::optional<std::string> lastExternalName_;
    std::unique_ptr<platform::WorkspaceActivationObserver> activationObserver_;
};

}  // namespace vantrel
