/*
 * Follows which application is in front and derives the polish tone and provider from it and the
 * settings. Activations and several of the queries feed recordExternalApp, which keeps the last
 * application other than Vantrel under mutex_. Tone and provider do not use that memory: they ask
 * the workspace afresh and take the global setting when no foreign application is in front. The
 * provider decision itself posts nothing; the callers that announce a reroute do so from its
 * result.
 */
#include "dictation/SmartContextService.h"

#include "app/ServiceWiring.h"
#include "app/AppSettings.h"
#include "app/NotificationNames.h"
#include "app/ProviderIds.h"
#include "dictation/SmartContextToneTable.h"
#include "platform/Platform.h"
#include "platform/SystemLanguageModel.h"

namespace vantrel {

SmartContextService::SmartContextService(std::shared_ptr<platform::Workspace> workspace)
    : workspace_(std::move(workspace)) {}

std::shared_ptr<SmartContextService> SmartContextService::shared() {
    return leakedSlot<SmartContextService>("SmartContextService").get([] { return make(platform::Platform::current().workspace); });
}

void SmartContextService::installShared(std::shared_ptr<SmartContextService> service) {
    leakedSlot<SmartContextService>("SmartContextService").install(std::move(service));
}

// The local subclass gives make_shared a public constructor to call. start() has to wait until the
// shared_ptr exists, because weak_from_this() is still empty inside the constructor.
std::shared_ptr<SmartContextService> SmartContextService::make(std::shared_ptr<platform::Workspace> workspace) {
    struct Constructible : SmartContextService {
        explicit Constructible(std::shared_ptr<platform::Workspace> w) : SmartContextService(std::move(w)) {}
    };
    auto service = std::make_shared<Constructible>(std::move(workspace));
    service->start();
    return service;
}

void SmartContextService::start() {
    recordExternalApp(frontmost());
    if (!workspace_) return;
    // The service owns the observer, so a strong pointer in its callback could keep the service
    // alive through itself.
    std::weak_ptr<SmartContextService> weak = weak_from_this();
    auto observer = workspace_->observeActivations([weak](const platform::RunningApplication& app) {
        if (auto self = weak.lock()) self->recordExternalApp(app);
    });
    // Locked only after observeActivations has returned: the callback takes this same
    // non-recursive mutex in recordExternalApp.
    std::lock_guard lock(mutex_);
    activationObserver_ = std::move(observer);
}

std::optional<platform::RunningApplication> SmartContextService::frontmost() const {
    if (!workspace_) return std::nullopt;
    return workspace_->frontmostApplication();
}

// An application that is filtered out leaves the earlier values standing, which is how the last
// foreign one survives while Vantrel is in front. Identifier and name are replaced under one lock;
// without a name the identifier serves as one.
void SmartContextService::recordExternalApp(const std::optional<platform::RunningApplication>& app) {
    if (!app || !app->bundleIdentifier || app->bundleIdentifier->empty() || isOwnApp(*app->bundleIdentifier)) return;
    std::lock_guard lock(mutex_);
    lastExternalBundleID_ = app->bundleIdentifier;
    lastExternalName_ = app->localizedName ? app->localizedName : app->bundleIdentifier;
}

std::optional<std::string> SmartContextService::frontmostAppBundleID() {
    const auto app = frontmost();
    recordExternalApp(frontmost());
    return app ? app->bundleIdentifier : std::nullopt;
}

std::optional<std::string> SmartContextService::frontmostAppName() {
    const auto app = frontmost();
    recordExternalApp(frontmost());
    return app ? app->localizedName : std::nullopt;
}

std::optional<std::string> SmartContextService::externalAppBundleID() {
    recordExternalApp(frontmost());
    return lastExternalBundleID();
}

std::optional<std::string> SmartContextService::externalAppName() {
    recordExternalApp(frontmost());
    return lastExternalName();
}

std::optional<std::string> SmartContextService::lastExternalBundleID() const {
    std::lock_guard lock(mutex_);
    return lastExternalBundleID_;
}

std::optional<std::string> SmartContextService::lastExternalName() const {
    std::lock_guard lock(mutex_);
    return lastExternalName_;
}

bool SmartContextService::isOwnApp(std::string_view bundleIdentifier) {
    return bundleIdentifier == platform::kVantrelBundleIdentifier;
}

RefinementTone SmartContextService::toneForApp(std::string_view id, const AppSettings& settings) {
    // The empty identifier must stop here: it is a prefix of every string, so the
    // related-identifier loop would give it the tone of the table's first entry.
    if (!settings.smartContextEnabled || id.empty()) return settings.refinementTone;
    if (auto it = settings.toneByApp.find(std::string(id)); it != settings.toneByApp.end()) return it->second;
    // The whole table is searched for an exact match before prefixes count. With entries a.b and
    // then a.b.c, the identifier a.b.c gets its own tone here, where the prefix loop alone would
    // stop at a.b.
    for (const auto& [known, tone] : kSmartContextToneTable)
        if (known == id) return tone;
    // Related identifiers (a browser's web apps, a new edition of an app) share the tone; the table
    // is walked in its own order so the same identifier always gets the same answer.
    for (const auto& [known, tone] : kSmartContextToneTable)
        if (known.starts_with(id) || id.starts_with(known)) return tone;
    return settings.refinementTone;
}

// Does not fall back on the last external application: with Vantrel itself in front the answer is
// empty and the global settings apply.
std::optional<std::string> SmartContextService::adaptableFrontmostID() {
    const auto app = frontmost();
    if (!app || !app->bundleIdentifier || app->bundleIdentifier->empty() || isOwnApp(*app->bundleIdentifier))
        return std::nullopt;
    return app->bundleIdentifier;
}

RefinementTone SmartContextService::effectiveTone(const AppSettings& settings) {
    if (!settings.smartContextEnabled) return settings.refinementTone;
    const auto id = adaptableFrontmostID();
    return id ? toneForApp(*id, settings) : settings.refinementTone;
}

// Safe Mode is settled first, then the application's own entry, then the global id. A filled
// rerouted field holds the id that was asked for and is the caller's cue to post the notice.
SmartContextService::ProviderChoice SmartContextService::chooseProvider(std::optional<std::string_view> id,
                                                                        const AppSettings& settings,
                                                                        bool systemModelAvailable) {
    const std::string& global = settings.postProcessProviderId;
    if (settings.safeModeEnabled) {
        // Per-application choices are ignored: Safe Mode names one provider for every application.
        if (global != kLocalModelProviderId) return {global, std::nullopt};
        return {systemModelAvailable ? std::string(kSystemModelProviderId) : std::string(kRuleBasedProviderId), global};
    }
    // Unlike tones, providers match by the exact identifier only: an entry for a.b does nothing
    // for a.b.c.
    if (id)
        if (auto it = settings.providerByApp.find(std::string(*id)); it != settings.providerByApp.end()) {
            // A per-application Vantrel AI is never honoured: the global choice stands.
            if (it->second == kLocalModelProviderId) return {global, std::string(kLocalModelProviderId)};
            return {it->second, std::nullopt};
        }
    return {global, std::nullopt};
}

std::string SmartContextService::providerIdForApp(std::string_view id, const AppSettings& settings,
                                                  bool systemModelAvailable) {
    auto choice = chooseProvider(id, settings, systemModelAvailable);
    // Posted before used is moved out on the next line, since the notice still reads it.
    if (choice.rerouted) postProviderReroute(*choice.rerouted, choice.used);
    return std::move(choice.used);
}

SmartContextService::ProviderChoice SmartContextService::choiceInFront(const AppSettings& settings) {
    const auto model = platform::Platform::current().systemLanguageModel;
    const bool systemModel = model && model->isAvailable();
    // With smart context off no identifier is passed, so the per-application entries are skipped,
    // but the Safe Mode rule still holds.
    const auto id = settings.smartContextEnabled ? adaptableFrontmostID() : std::nullopt;
    return chooseProvider(id ? std::optional<std::string_view>(*id) : std::nullopt, settings, systemModel);
}

// Nothing is remembered between calls, so each call that ends in a reroute posts the notice again.
std::string SmartContextService::effectiveProviderId(const AppSettings& settings) {
    auto choice = choiceInFront(settings);
    if (choice.rerouted) postProviderReroute(*choice.rerouted, choice.used);
    return std::move(choice.used);
}

std::string SmartContextService::plannedProviderId(const AppSettings& settings) { return choiceInFront(settings).used; }

void SmartContextService::postProviderReroute(std::string_view requested, std::string_view used) {
    platform::Notification n;
    n.name = std::string(NotificationName::aiProviderFallback);
    n.userInfo["reason"] = "safe_mode_rerouting";
    n.userInfo["requestedProviderId"] = std::string(requested);
    n.userInfo["usedProviderId"] = std::string(used);
    platform::NotificationCenter::defaultCenter().post(n);
}

}  // namespace vantrel
