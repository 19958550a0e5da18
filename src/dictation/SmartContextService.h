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
    // The provider a dictation into this application asks for. Safe Mode keeps Vantrel AI away from
    // the user's text: it goes to the system model where this computer has one, to built-in
    // polishing where it has none. May post the safe-mode reroute notice, naming the one used.
    static std::string providerIdForApp(std::string_view bundleIdentifier, const AppSettings& settings,
                                        bool systemModelAvailable);
    // The provider the next dictation into the application in front asks for: what a recording
    // started now would be given. effectiveProviderId posts the reroute notice the session shows;
    // plannedProviderId is the same decision for the views, which post nothing.
    std::string effectiveProviderId(const AppSettings& settings);
    std::string plannedProviderId(const AppSettings& settings);
    // Posts "aiProviderFallback" with reason "safe_mode_rerouting" and both provider ids.
    static void postProviderReroute(std::string_view requested, std::string_view used);

protected:
    explicit SmartContextService(std::shared_ptr<platform::Workspace> workspace);

private:
    void start();
    std::optional<platform::RunningApplication> frontmost() const;
    // The frontmost application's identifier when tone and provider should follow it.
    std::optional<std::string> adaptableFrontmostID();
    struct ProviderChoice {
        std::string used;
        std::optional<std::string> rerouted;  // the requested id, when another one is used
    };
    static ProviderChoice chooseProvider(std::optional<std::string_view> bundleIdentifier, const AppSettings& settings,
                                         bool systemModelAvailable);
    ProviderChoice choiceInFront(const AppSettings& settings);

    std::shared_ptr<platform::Workspace> workspace_;
    mutable std::mutex mutex_;
    std::optional<std::string> lastExternalBundleID_;
    std::optional<std::string> lastExternalName_;
    std::unique_ptr<platform::WorkspaceActivationObserver> activationObserver_;
};

}  // namespace vantrel
