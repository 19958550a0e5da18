#pragma once

#include "app/HeldShortcut.h"
#include "app/SettingsEnumerations.h"
#include "ui/design/FocusMemory.h"
#include "ui/onboarding/model/OnboardingFlow.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QVBoxLayout;

namespace vantrel::ui {

// The first-run onboarding window's content: progress pills, the hero panel and one step at a
// time with its footer. The behaviour lives in OnboardingFlow; this view draws its state again
// whenever it changes. Finishing closes the window that hosts this view.
class SimplifiedOnboardingView : public QWidget {
public:
    // The size it is drawn for. A window given less (a netbook's screen) drops the hero column and
    // lets the step's headline scroll with its content, so the footer's buttons stay in view.
    static constexpr int kWidth = 920;
    static constexpr int kHeight = 640;
    // How often a redraw held back by a pressed button looks again, in milliseconds.
    static constexpr int kPressedButtonWait = 50;

    // With the running application's services.
    explicit SimplifiedOnboardingView(QWidget* parent = nullptr);
    SimplifiedOnboardingView(onboarding::OnboardingServices services, QWidget* parent = nullptr);
    ~SimplifiedOnboardingView() override;

    onboarding::OnboardingFlow& flow() { return *flow_; }
    QAbstractButton* primaryButton() const { return primary_; }
    QAbstractButton* backButton() const { return back_; }
    // Draws the current state now rather than on the next turn of the event loop.
    void renderNow();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRender();
    // Smaller than the size the steps are drawn for.
    bool isCompact() const { return width() < kWidth || height() < kHeight; }
    // The content panel's inner width at the view's width.
    int contentTextWidth() const;
    QWidget* buildContentPanel();
    QWidget* buildStepContent();
    QWidget* buildFooter();
    void addHeldShortcut(QVBoxLayout* card, const HeldShortcut& held);
    // The dictation shortcut while something keeps it from Vantrel.
    std::optional<HeldShortcut> heldShortcut() const;
    void complete();
    void fadeIn(QWidget* content);

    onboarding::OnboardingServices services_;
    std::unique_ptr<onboarding::OnboardingFlow> flow_;
    QVBoxLayout* root_ = nullptr;
    QWidget* body_ = nullptr;
    QAbstractButton* primary_ = nullptr;
    QAbstractButton* back_ = nullptr;
    FontSizeScale scale_ = FontSizeScale::standard;
    bool compact_ = false;  // drawn for a window smaller than kWidth x kHeight
    std::uint64_t settingsObserver_ = 0;
    // The dictation shortcut the drawn step names, to draw anew when the stored one changes.
    std::string shownShortcut_;
    bool renderPending_ = false;
    std::optional<onboarding::OnboardingStep> shownStep_;
    // Where the focus stood before a redraw, until a control answering to it can take it again.
    std::optional<FocusMark> keptFocus_;
};

}  // namespace vantrel::ui
