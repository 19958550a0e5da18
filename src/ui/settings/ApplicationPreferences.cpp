#include "ui/settings/ApplicationPreferences.h"

#include "ai/LocalModelService.h"
#include "ai/ModelDownloadFailureText.h"
#include "app/AppState.h"
#include "app/Uuid.h"
#include "dictation/ShortcutChange.h"
#include "dictation/ShortcutService.h"
#include "history/HistoryStatistics.h"
#include "history/HistoryStore.h"
#include "platform/Platform.h"
#include "polish/CorrectionMemoryService.h"
#include "polish/PolishUtilities.h"
#include "text/Words.h"
#include "ui/settings/PreferencesStatisticsDashboard.h"

#include <algorithm>
#include <filesystem>

namespace vantrel::ui::settings {
namespace {

// The local model service as the preferences see it. Presence is read without the model's queue;
// the download blocks its worker and reports through a progress listener of its own.
class LlamaCppModelPort final : public LocalModelPort {
public:
    bool isTierPresent(LocalModelTier tier) override { return LocalModelService::shared().isModelAvailable(tier); }
    bool hasEnoughMemory() override { return LocalModelService::hasEnoughMemory(); }
    void download(LocalModelTier tier, const std::function<void(double)>& progress) override {
        auto& service = LocalModelService::shared();
        const std::string id = "preferences-" + Uuid::random().string();
        service.registerDownloadProgressListener(id, progress, [] {});
        struct Unregister {
            LocalModelService& service;
            std::string id;
            ~Unregister() { service.removeDownloadProgressListener(id); }
        } unregister{service, id};
        service.downloadModel(tier);
    }
    std::string failureText(const std::exception_ptr& error) override { return modelDownloadFailureText(error); }
};

// The correction memory; each call waits for its queue, as a learning pass queued before must land
// before the card reads the list (the calls are small reads and writes).
class MemoryCorrections final : public CorrectionsPort {
public:
    std::vector<LearnedCorrection> all() override { return CorrectionMemoryService::shared().allCorrections(); }
    void setEnabled(const std::string& id, bool on) override { CorrectionMemoryService::shared().setEnabled(id, on); }
    void remove(const std::string& id) override { CorrectionMemoryService::shared().deleteCorrection(id); }
    void reset() override { CorrectionMemoryService::shared().reset(); }
};

}  // namespace

ApplicationPreferences::ApplicationPreferences() = default;
ApplicationPreferences::~ApplicationPreferences() = default;

PreferencesServices ApplicationPreferences::services(AppState& state) {
    if (!downloads_) downloads_ = std::make_shared<LocalModelDownloads>(std::make_shared<LlamaCppModelPort>(), state);
    PreferencesServices services;
    services.appState = &state;
    services.modelDownloads = downloads_;
    services.advanced.afterReset = [&state](const AppSettings&) {
        if (const auto shortcuts = ShortcutService::shared()) resetStoredShortcuts(state, *shortcuts);
    };
    services.advanced.corrections = std::make_shared<MemoryCorrections>();
    services.advanced.statistics = [&state] {
        return new PreferencesStatisticsDashboard([]() -> std::optional<HistoryStatistics> {
            const auto file = HistoryStore::defaultDatabaseFile();
            if (!file) return std::nullopt;
            // No archive yet is no dictation yet, not a failure to read one.
            std::error_code missing;
            if (!std::filesystem::exists(*file, missing) && !missing) return HistoryStatistics{};
            return HistoryStatistics::compute(*file, platform::Platform::clock().wallNow(), text::spaceWordCount);
        }, &state);
    };
    return services;
}

QWidget* ApplicationPreferences::makeHome(AppState& state, PreferencesSection start) {
    return makePreferencesHome(services(state), start);
}

void ApplicationPreferences::showWindow(std::optional<PreferencesSection> section) {
    if (!window_) window_ = std::make_unique<PreferencesWindow>(services(AppState::shared()));
    window_->show(section);
}

}  // namespace vantrel::ui::settings
