#include "ui/main/StandardMainPages.h"

#include "ai/LocalModelService.h"
#include "ai/SystemModelService.h"
#include "app/AlertAction.h"
#include "app/LocalModelControl.h"
#include "dictation/PolishPlan.h"
#include "dictation/SmartContextService.h"
#include "history/HistoryService.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/SystemLanguageModel.h"
#include "polish/CorrectionMemoryService.h"

#include <mutex>

namespace vantrel::ui {
namespace {

// One queue for the reads of every History page this window shows, made when the first is.
platform::DispatchQueueRef historyReader() {
    static std::once_flag once;
    static platform::DispatchQueueRef queue;
    std::call_once(once, [] { queue = platform::Platform::makeSerialQueue("com.vantrel.history.page"); });
    return queue;
}

}  // namespace

std::string plannedPolishProviderId(const AppSettings& settings) {
    const auto model = platform::Platform::current().systemLanguageModel;
    auto& local = LocalModelService::shared();
    const PolishAvailability available{model && model->isAvailable(),
                                       local.isModelAvailable(localModelTierFromSetting(settings.localModelTier))};
    const auto planned =
        plannedPolishProvider(settings, SmartContextService::shared()->plannedProviderId(settings), available);
    return planned ? std::string(rawValue(*planned)) : std::string();
}

DictateSources standardDictateSources() {
    DictateSources s;
    const auto model = platform::Platform::current().systemLanguageModel;
    s.systemModel = !model || dynamic_cast<platform::UnavailableSystemLanguageModel*>(model.get())
                        ? SystemModelSupport::unsupported
                        : SystemModelSupport::supported;
    // Answered from published flags and a file check: never waits on the model's queue.
    s.tierPresent = [](LocalModelTier tier) {
        return LocalModelService::shared().isModelAvailable(tier == LocalModelTier::lite ? LocalModelTier::lite : LocalModelTier::pro);
    };
    s.modelStatus = [] { return static_cast<DictateFacts::ModelStatus>(LocalModelStatusBox::shared()->status()); };
    s.observeModelStatus = [](std::function<void()> changed) {
        auto box = LocalModelStatusBox::shared();
        const auto token = box->addObserver([changed](LocalModelStatus) { changed(); });
        return std::function<void()>([box, token] { box->removeObserver(token); });
    };
    s.checkSystemModel = [](std::function<void(bool)> answer) {
        auto queue = platform::Platform::makeSerialQueue("com.vantrel.system-model-check");
        queue->async([queue, answer] {
            const bool available = SystemModelService::shared().isAvailable();
            platform::Platform::mainQueue().async([answer, available] { answer(available); });
        });
    };
    s.frontmostAppName = [] { return SmartContextService::shared()->frontmostAppName(); };
    s.effectiveTone = [](const AppSettings& settings) { return SmartContextService::shared()->effectiveTone(settings); };
    s.plannedPolishProvider = &plannedPolishProviderId;
    s.openPane = [](RowAction action) {
        // This desktop has no system model or system update panes to open.
        if (action == RowAction::grantAccessibility) AlertAction::openAccessibilitySettings().perform();
    };
    return s;
}

ArchivePageModel::Dependencies standardArchiveDependencies() {
    ArchivePageModel::Dependencies d;
    d.history = &HistoryService::shared();
    d.reader = historyReader();
    d.copyText = [](const std::string& text) {
        const auto pasteboard = platform::Platform::current().pasteboard;
        return pasteboard && pasteboard->setString(text);
    };
    d.learnCorrection = [](const std::string& before, const std::string& after) {
        CorrectionMemoryService::shared().learnFromHistoryEdit(before, after, std::nullopt);
    };
    return d;
}

MainWindowPages standardMainPages() {
    MainWindowPages pages;
    pages.factories[MainSection::dictate] = [](const MainPageContext& c) -> QWidget* {
        return new DictateContentView(c.state, standardDictateSources());
    };
    pages.factories[MainSection::history] = [](const MainPageContext& c) -> QWidget* {
        return new ArchiveContentView(c.state, standardArchiveDependencies());
    };
    return pages;
}

}  // namespace vantrel::ui
