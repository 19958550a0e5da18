#pragma once

#include "app/DesktopPermissionsWatch.h"
#include "app/SettingsEnumerations.h"
#include "platform/NotificationCenter.h"
#include "ui/main/model/DictateReadiness.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace vantrel {
class AppState;
struct AppSettings;
}  // namespace vantrel

namespace vantrel::ui {

class NativeSettingsCard;
class AnimatedWaveform;

// What the Dictate page asks other services, as functions the composition supplies (tests give
// fakes). Each answers at once: none waits on the local model's queue.
struct DictateSources {
    SystemModelSupport systemModel = SystemModelSupport::unsupported;
    std::function<bool(LocalModelTier)> tierPresent;
    std::function<DictateFacts::ModelStatus()> modelStatus;
    // Asks whether the system model is available, off the main thread; answers on the main loop.
    std::function<void(std::function<void(bool)>)> checkSystemModel;
    std::function<std::optional<std::string>()> frontmostAppName;
    std::function<RefinementTone(const AppSettings&)> effectiveTone;
    // The provider the next dictation into the application in front is polished with (empty:
    // nothing polishes); none: the chosen one.
    std::function<std::string(const AppSettings&)> plannedPolishProvider;
    // Opens the place that fixes a row (the Accessibility settings, the system model's settings).
    std::function<void(RowAction)> openPane;
    // Told when the local model's status changes; returns what stops the telling.
    std::function<std::function<void()>(std::function<void()>)> observeModelStatus;
};

// The Dictate page: how to dictate, whether everything is ready and what to fix, the AI setup
// banners, the smart-context switch, the privacy statements and the live status. Built anew each
// time its section is selected.
class DictateContentView : public QWidget {
public:
    DictateContentView(AppState& state, DictateSources sources, QWidget* parent = nullptr);
    ~DictateContentView() override;

    // The facts the page last drew from.
    const DictateFacts& facts() const { return facts_; }
    AnimatedWaveform* waveform() const { return waveform_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    DictateFacts gatherFacts() const;
    void refresh();
    void refreshPermissions();
    void permissionsChanged(const DesktopPermissions& now);
    void runRowAction(RowAction action);
    void startVantrelAISetup();
    void buildStatusRows();
    void buildBanners();
    void buildSmartContext();
    void buildFooter();
    QWidget* bannerWidget(const BannerState& banner);

    AppState& state_;
    DictateSources sources_;
    DictateFacts facts_;
    bool permissionsRead_ = false;
    bool seenBefore_ = false;
    DesktopPermissions permissions_;
    // What the desktop grants, read again while the page is on screen.
    DesktopPermissionsWatch permissionsWatch_;
    bool systemModelAvailable_ = false;

    QLabel* hero_ = nullptr;
    QLabel* heroDetail_ = nullptr;
    QWidget* chooseShortcut_ = nullptr;
    AnimatedWaveform* waveform_ = nullptr;
    NativeSettingsCard* statusCard_ = nullptr;
    QWidget* aiHeader_ = nullptr;
    NativeSettingsCard* aiCard_ = nullptr;
    NativeSettingsCard* smartCard_ = nullptr;
    QVBoxLayout* footer_ = nullptr;

    std::uint64_t stateToken_ = 0;
    std::function<void()> stopModelObservation_;
    std::vector<platform::ObserverRegistration> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel::ui
