#include "OnboardingTestFakes.h"

#include "ai/LocalModelError.h"
#include "app/AppState.h"
#include "platform/HotKeys.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableAccessibility.h"
#include "support/KeyboardFocus.h"
#include "support/QtTestApplication.h"
#include "support/Screenshots.h"
#include "ui/design/Contrast.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/Theme.h"
#include "ui/onboarding/OnboardingComponents.h"
#include "ui/onboarding/SimplifiedOnboardingView.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QAccessible>
#include <QProgressBar>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel::ui::onboarding {
namespace {

using testing::FakeLocalModel;
using testing::FakeSystemModelCheck;

using ::vantrel::testing::screenshotPath;

class OnboardingWidgetsTest : public ::testing::Test {
protected:
    OnboardingServices makeServices() {
        OnboardingServices services;
        services.permissions = platform.permissions;
        services.accessibility = std::make_shared<platform::memory::SettableAccessibility>();
        services.mainQueue = platform.loop;
        services.appState = &state;
        services.localModel = model;
        services.passesMemoryGate = [] { return true; };
        services.checkSystemModel = check.port();
        return services;
    }
    OnboardingWidgetsTest() {
        OnboardingServices services = makeServices();
        services.openAccessibilitySettings = [] {};
        host.setFixedSize(SimplifiedOnboardingView::kWidth, SimplifiedOnboardingView::kHeight);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new SimplifiedOnboardingView(services, &host);
        layout->addWidget(view);
        host.show();
        answerCheck(false);
    }
    void answerCheck(bool available) {
        check.pending.back()(available);
        settle();
    }
    void settle() {
        platform.loop->runUntilIdle();
        view->renderNow();
        vantrel::testing::processEventsUntil([] { return true; });
    }
    QImage shot(const QString& name) {
        settle();
        for (auto* child : host.findChildren<QWidget*>())
            if (child->layout()) child->layout()->activate();
        QImage image(host.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        host.render(&image);
        image.save(screenshotPath(name));
        return image;
    }
    QAbstractButton* button(const QString& name) {
        for (auto* b : host.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisible()) return b;
        return nullptr;
    }
    bool showsText(const QString& text) {
        for (auto* l : host.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == text) return true;
        return false;
    }
    void press(const QString& name) {
        auto* b = button(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
        settle();
    }

    QApplication& app = vantrel::testing::qtTestApplication();
    platform::memory::MemoryPlatform platform;
    AppState state;
    std::shared_ptr<FakeLocalModel> model = std::make_shared<FakeLocalModel>();
    FakeSystemModelCheck check;
    QWidget host;
    SimplifiedOnboardingView* view = nullptr;
};

TEST_F(OnboardingWidgetsTest, WalksEveryStepWithBuiltInPolishingAndClosesItsWindow) {
    shot(QStringLiteral("onboarding-welcome.png"));
    EXPECT_EQ(view->backButton(), nullptr);
    EXPECT_EQ(view->primaryButton()->accessibleDescription(), "Starts Vantrel setup");
    EXPECT_TRUE(showsText("Setup takes about one minute."));
    // What happens to the user's audio here, said of this computer.
    EXPECT_TRUE(showsText("Audio is processed on this computer and never leaves it; a recording is deleted once it "
                          "is an hour old, when Vantrel next quits or starts."));
    press(QStringLiteral("Set Up Vantrel"));

    platform.permissions->accessibilityTrusted = false;
    platform.loop->advance(platform::Duration(1.0));
    settle();
    shot(QStringLiteral("onboarding-permissions.png"));
    EXPECT_TRUE(view->primaryButton()->isEnabled());
    EXPECT_EQ(view->primaryButton()->accessibleName(), "Continue Anyway");
    ASSERT_NE(button(QStringLiteral("Open Accessibility")), nullptr);
    EXPECT_TRUE(view->backButton()->accessibleDescription().contains("Welcome"));
    platform.permissions->accessibilityTrusted = true;
    platform.loop->advance(platform::Duration(1.0));
    settle();
    press(QStringLiteral("Continue"));

    shot(QStringLiteral("onboarding-intelligence.png"));
    EXPECT_EQ(view->primaryButton()->accessibleName(), "Choose Polishing");
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    EXPECT_FALSE(showsText(QString::fromUtf8(kDownloadRequiredText.data())));
    press(QStringLiteral("Use Built-in Polishing"));
    shot(QStringLiteral("onboarding-intelligence-built-in.png"));
    press(QStringLiteral("Continue"));

    shot(QStringLiteral("onboarding-try-it.png"));
    EXPECT_TRUE(showsText(QStringLiteral("Hold Alt + Space in any text field, speak naturally, then release.")));
    press(QStringLiteral("Start Dictating"));
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return !host.isVisible(); }));
    EXPECT_TRUE(state.isOnboardingComplete());
}

TEST_F(OnboardingWidgetsTest, ClosingEarlyKeepsOnboardingForTheNextLaunch) {
    press(QStringLiteral("Set Up Vantrel"));
    host.close();
    delete view;  // the window's content goes with it: its poll and timeout must not outlive it
    view = nullptr;
    platform.loop->advance(platform::Duration(15));
    EXPECT_FALSE(state.isOnboardingComplete());
}

TEST_F(OnboardingWidgetsTest, DownloadProgressAndFailureStates) {
    press(QStringLiteral("Set Up Vantrel"));
    press(QStringLiteral("Continue"));
    press(QStringLiteral("Download Vantrel AI Pro"));
    model->progress(0.427);
    shot(QStringLiteral("onboarding-intelligence-downloading.png"));
    QProgressBar* bar = nullptr;
    for (auto* b : host.findChildren<QProgressBar*>())
        if (b->isVisible()) bar = b;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->accessibleDescription(), "42 percent");
    EXPECT_TRUE(showsText(QStringLiteral("42%")));
    // The cause in words, without the loader's error domain and code.
    model->fail(std::make_exception_ptr(LocalModelError::downloadFailedWithMessage(
        "Model download failed: Error Domain=com.vantrel.url Code=6 \"Couldn't resolve host name\"",
        platform::UrlError::Cause::hostNotFound)));
    shot(QStringLiteral("onboarding-intelligence-failed.png"));
    EXPECT_TRUE(showsText(QStringLiteral("The download server could not be found. Check your internet connection and its "
                                         "name service (DNS), then retry.")));
    EXPECT_NE(button(QStringLiteral("Retry Vantrel AI Pro")), nullptr);
}

// Space on "Use" turns that button into a chip: the focus goes on to Continue, the step's next
// control, not back to the start of the step. A download tried after that and failed leaves
// built-in polishing chosen and Continue enabled, with the focus on it again.
TEST_F(OnboardingWidgetsTest, UseMovesTheFocusOnAndAFailedDownloadKeepsTheChoice) {
    press(QStringLiteral("Set Up Vantrel"));
    press(QStringLiteral("Continue"));
    vantrel::testing::activate(host);
    settle();
    auto* use = button(QStringLiteral("Use Built-in Polishing"));
    ASSERT_NE(use, nullptr);
    use->setFocus(Qt::TabFocusReason);
    QTest::keyClick(use, Qt::Key_Space);
    settle();
    ASSERT_EQ(button(QStringLiteral("Use Built-in Polishing")), nullptr);
    EXPECT_EQ(vantrel::testing::spokenName(QApplication::focusWidget()), QStringLiteral("Continue"));
    EXPECT_EQ(QApplication::focusWidget(), view->primaryButton());

    auto* download = button(QStringLiteral("Download Vantrel AI Pro"));
    ASSERT_NE(download, nullptr);
    download->setFocus(Qt::TabFocusReason);
    QTest::keyClick(download, Qt::Key_Return);
    settle();
    ASSERT_EQ(model->runs.size(), 1u);
    model->fail(std::make_exception_ptr(LocalModelError(LocalModelError::Code::downloadFailed)));
    settle();
    shot(QStringLiteral("onboarding-intelligence-built-in-after-failed-download.png"));
    EXPECT_EQ(state.settings().postProcessProviderId, "rule_based");
    EXPECT_EQ(button(QStringLiteral("Use Built-in Polishing")), nullptr) << "the choice was undone";
    EXPECT_EQ(view->primaryButton()->accessibleName(), QStringLiteral("Continue"));
    EXPECT_TRUE(view->primaryButton()->isEnabled());
    EXPECT_NE(button(QStringLiteral("Retry Vantrel AI Pro")), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view->primaryButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(view->flow().step(), OnboardingStep::tryIt);
}

// Return and Space on the focused primary button move on, as a press does.
TEST_F(OnboardingWidgetsTest, ReturnAndSpacePressTheFocusedButton) {
    vantrel::testing::activate(host);
    settle();
    ASSERT_TRUE(view->primaryButton()->hasFocus());  // a step shown first starts on its primary button
    QTest::keyClick(view->primaryButton(), Qt::Key_Return);
    settle();
    EXPECT_EQ(view->flow().step(), OnboardingStep::permissions);
    ASSERT_TRUE(view->primaryButton()->hasFocus());
    QTest::keyClick(view->primaryButton(), Qt::Key_Space);
    settle();
    EXPECT_EQ(view->flow().step(), OnboardingStep::intelligence);
}

// A screen reader's press animates the button and clicks it a moment later. A redraw that comes in
// between (a permission answered, the system-model check finishing) must not delete the button
// with its click still to come: the press goes through.
TEST_F(OnboardingWidgetsTest, APressThroughTheAccessibilityBusSurvivesARedraw) {
    auto* primary = view->primaryButton();
    ASSERT_NE(primary, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(primary);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    view->renderNow();  // a redraw while the press is under way
    vantrel::testing::processEventsUntil([&] { return view->flow().step() == OnboardingStep::permissions; });
    EXPECT_EQ(view->flow().step(), OnboardingStep::permissions);
}

// The desktop's accessibility off: the requirements step shows the row with what it costs and a
// Grant button, which turns the switch on.
TEST_F(OnboardingWidgetsTest, TheAccessibilityRowGrantsTheDesktopSwitch) {
    auto accessibility = std::make_shared<platform::memory::SettableAccessibility>();
    accessibility->setAssistiveTechnologies(false);
    OnboardingServices services = makeServices();
    services.accessibility = accessibility;
    delete view;
    view = new SimplifiedOnboardingView(services, &host);
    host.layout()->addWidget(view);
    view->show();
    settle();
    press(QStringLiteral("Set Up Vantrel"));
    shot(QStringLiteral("onboarding-permissions-accessibility-off.png"));
    EXPECT_EQ(view->flow().footer().title, "Continue");
    press(QStringLiteral("Grant Accessibility"));
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), true);
    EXPECT_EQ(button(QStringLiteral("Grant Accessibility")), nullptr);
    shot(QStringLiteral("onboarding-permissions-accessibility-on.png"));
}

// No sound server at the try-it step: it does not say "READY" above a shortcut that would only
// fail, it says what is missing and what to do, and it follows the server once one answers.
TEST_F(OnboardingWidgetsTest, TheTryItStepIsNotReadyWithoutAMicrophone) {
    platform.permissions->audioInput = false;
    for (int i = 0; i < 3; ++i) view->flow().advanceStep();
    platform.loop->advance(platform::Duration(OnboardingFlow::kPollInterval));
    settle();
    shot(QStringLiteral("onboarding-try-it-no-microphone.png"));
    EXPECT_FALSE(showsText(QStringLiteral("READY")));
    EXPECT_TRUE(showsText(QStringLiteral("MICROPHONE NOT READY")));
    EXPECT_FALSE(showsText(QStringLiteral("Hold Alt + Space in any text field, speak naturally, then release.")));
    auto* problem = host.findChild<QLabel*>(QStringLiteral("tryItProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->text().contains(QStringLiteral("Start PulseAudio"))) << problem->text().toStdString();

    platform.permissions->audioInput = true;
    platform.loop->advance(platform::Duration(OnboardingFlow::kPollInterval));
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("READY")));
    EXPECT_TRUE(showsText(QStringLiteral("Hold Alt + Space in any text field, speak naturally, then release.")));
}

// Tab walks a step's controls in reading order, and each of them draws its focus.
TEST_F(OnboardingWidgetsTest, KeyboardWalksAStep) {
    press(QStringLiteral("Set Up Vantrel"));
    platform.permissions->accessibilityTrusted = false;
    platform.loop->advance(platform::Duration(1.0));
    settle();
    // After the step's own controls Tab wraps to the step pills at the top, then back.
    QStringList expected = {"Open Accessibility", "Back", "Continue Anyway"};
    for (const auto step : kAllSteps)
        expected << QStringLiteral("Step %1, %2").arg(rawValue(step) + 1).arg(QString::fromUtf8(stepTitle(step)));
    expected << "Open Accessibility";
    EXPECT_EQ(vantrel::testing::tabWalk(host, button(QStringLiteral("Open Accessibility")), expected.size() - 1),
              expected);
    for (auto* w : host.findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&host) || !w->isEnabled()) continue;
        EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "a scroll area takes the focus";
        EXPECT_TRUE(vantrel::testing::showsFocus(w)) << vantrel::testing::spokenName(w).toStdString();
    }
    // A step pill's ring shows on the dark appearance too.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(Theme::qtPalette(Theme::Appearance::dark));
    settle();
    QWidget* pill = nullptr;
    for (auto* w : host.findChildren<QWidget*>())
        if (w->isVisibleTo(&host) && w->accessibleName() == expected[4]) pill = w;
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(vantrel::testing::showsFocus(pill));
    pill->setFocus(Qt::TabFocusReason);
    shot(QStringLiteral("onboarding-dark-step-pill-focus.png"));
    EXPECT_EQ(vantrel::testing::spokenName(QApplication::focusWidget()), expected[4]);
    QApplication::setPalette(before);
}

// A download's progress redraws the step many times a second: the focus stays on the control the
// user chose, and a primary button disabled for the download never hands it to Back.
TEST_F(OnboardingWidgetsTest, RedrawsKeepTheFocusWhereTheUserPutIt) {
    press(QStringLiteral("Set Up Vantrel"));
    press(QStringLiteral("Continue"));
    press(QStringLiteral("Download Vantrel AI Pro"));
    vantrel::testing::activate(host);
    model->progress(0.05);
    settle();
    QStringList names;
    for (auto* w : host.findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&host) && w->isEnabled())
            names << vantrel::testing::spokenName(w);
    ASSERT_TRUE(names.contains(QStringLiteral("Back")));
    double fraction = 0.1;
    for (const auto& name : names) {
        SCOPED_TRACE(name.toStdString());
        auto* start = button(name);
        if (!start) continue;
        start->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i) {
            model->progress(fraction += 0.05);
            settle();
            EXPECT_EQ(vantrel::testing::spokenName(QApplication::focusWidget()), name);
        }
    }
}

TEST_F(OnboardingWidgetsTest, ExtraLargeTextStillFits) {
    state.updateSetting(&AppSettings::fontSizeScale, FontSizeScale::extraLarge);
    platform.loop->runUntilIdle();
    const QImage image = shot(QStringLiteral("onboarding-welcome-extra-large.png"));
    EXPECT_EQ(image.size(), QSize(920, 640));
    bool found = false;
    for (auto* l : host.findChildren<QLabel*>())
        if (l->text() == "Speak once. Land polished text anywhere.") found = l->font().pointSizeF() > 20;
    EXPECT_TRUE(found);
}

TEST_F(OnboardingWidgetsTest, TheTryItStepShowsAHeldShortcutAndRecordsAnotherInPlace) {
    std::vector<std::string> tried;
    delete view;  // rebuilt with a recorder behind it
    view = new SimplifiedOnboardingView([&] {
        OnboardingServices services;
        services.permissions = platform.permissions;
        services.mainQueue = platform.loop;
        services.appState = &state;
        services.localModel = model;
        services.passesMemoryGate = [] { return true; };
        services.checkSystemModel = check.port();
        // Refuses the first try, as the desktop would; takes the second.
        services.recordDictationShortcut = [&](const std::string& candidate) -> std::string {
            tried.push_back(candidate);
            if (tried.size() == 1) return "Ctrl + Alt + X is taken by your desktop or another program.";
            state.updateSetting(&AppSettings::transcribeShortcut, candidate);
            state.setHeldDictationShortcut(std::nullopt);
            return {};
        };
        return services;
    }(), &host);
    host.layout()->addWidget(view);
    view->show();
    state.setHeldDictationShortcut(HeldShortcut{"option+space"});
    for (int i = 0; i < 3; ++i) view->flow().advanceStep();
    ASSERT_EQ(view->flow().step(), OnboardingStep::tryIt);
    settle();  // past the step's fade-in
    shot(QStringLiteral("onboarding-try-it-held.png"));
    EXPECT_TRUE(showsText(QStringLiteral("Alt + Space is not working")));
    // One state at a time: not "READY" above the notice, and the hero warns beside its key caps.
    EXPECT_FALSE(showsText(QStringLiteral("READY")));
    EXPECT_TRUE(showsText(QStringLiteral("SHORTCUT UNAVAILABLE")));
    EXPECT_TRUE(showsText(QStringLiteral("Taken by your desktop")));
    auto* recorder = qobject_cast<QAbstractButton*>(button(QStringLiteral("Record a New Shortcut")));
    ASSERT_NE(recorder, nullptr);

    recorder->click();
    QTest::keyClick(recorder, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    platform.loop->runUntilIdle();  // a refusal changes nothing, so nothing is drawn anew
    vantrel::testing::processEventsUntil([] { return true; });
    EXPECT_TRUE(showsText(QStringLiteral("Ctrl + Alt + X is taken by your desktop or another program.")));
    EXPECT_TRUE(showsText(QStringLiteral("Alt + Space is not working")));

    recorder->click();
    QTest::keyClick(recorder, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_EQ(tried, (std::vector<std::string>{"control+option+x", "control+option+d"}));
    EXPECT_FALSE(showsText(QStringLiteral("Alt + Space is not working")));
    EXPECT_TRUE(showsText(QStringLiteral("Hold Ctrl + Alt + D in any text field, speak naturally, then release.")));
    EXPECT_TRUE(showsText(QStringLiteral("READY")));
    EXPECT_FALSE(showsText(QStringLiteral("Taken by your desktop")));
    shot(QStringLiteral("onboarding-try-it-recorded.png"));

    // A change made elsewhere (an import the application noticed) is drawn too, hero included.
    state.updateSetting(&AppSettings::transcribeShortcut, std::string("control+shift+f5"));
    platform.loop->runUntilIdle();
    // The view's own redraw, not settle()'s.
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] {
        return showsText(QStringLiteral("Hold Ctrl + Shift + F5 in any text field, speak naturally, then release."));
    }));
    bool heroNamesIt = false;
    for (auto* w : host.findChildren<QWidget*>())
        heroNamesIt |= w->accessibleName() == QStringLiteral("Vantrel private dictation. Hold Ctrl + Shift + F5 to dictate.");
    EXPECT_TRUE(heroNamesIt);
}

// The layout switch takes the rewrite chord: the try-it step says so, names the switch and the way
// out, and keeps dictation ready; the notice goes with the switch.
TEST_F(OnboardingWidgetsTest, TheTryItStepSaysTheLayoutSwitchTakesTheRewriteShortcut) {
    namespace flag = vantrel::platform::ModifierFlag;
    state.setHeldRewriteShortcut(
        HeldShortcut{"option+shift+space", HeldShortcut::Holder::layoutSwitch, flag::option | flag::shift});
    for (int i = 0; i < 3; ++i) view->flow().advanceStep();
    ASSERT_EQ(view->flow().step(), OnboardingStep::tryIt);
    settle();
    shot(QStringLiteral("onboarding-try-it-rewrite-taken.png"));
    const QString notice = QStringLiteral(
        "Rewrite palette: Alt + Shift + Space is taken by your keyboard's layout switch (Alt + Shift), so it does "
        "nothing. Choose another in Settings \u2192 Shortcuts.");
    EXPECT_TRUE(showsText(notice));
    EXPECT_TRUE(showsText(QStringLiteral("READY")));
    state.setHeldRewriteShortcut(std::nullopt);
    EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return !showsText(notice); }));
}

TEST_F(OnboardingWidgetsTest, ExtraLargeTextShowsBothPolishingChoicesWithoutScrolling) {
    state.updateSetting(&AppSettings::fontSizeScale, FontSizeScale::extraLarge);
    platform.loop->runUntilIdle();
    press(QStringLiteral("Set Up Vantrel"));
    press(QStringLiteral("Continue"));
    shot(QStringLiteral("onboarding-intelligence-extra-large.png"));
    QScrollArea* scroll = nullptr;
    for (auto* area : host.findChildren<QScrollArea*>())
        if (area->isVisible()) scroll = area;
    ASSERT_NE(scroll, nullptr);
    const QRect viewport = scroll->viewport()->rect();
    for (const QString& name : {QStringLiteral("Use Built-in Polishing"), QStringLiteral("Download Vantrel AI Pro")}) {
        QAbstractButton* choice = button(name);
        ASSERT_NE(choice, nullptr) << name.toStdString();
        ASSERT_TRUE(scroll->viewport()->isAncestorOf(choice)) << name.toStdString();
        const QRect at(choice->mapTo(scroll->viewport(), QPoint(0, 0)), choice->size());
        EXPECT_TRUE(viewport.contains(at)) << name.toStdString() << " lies outside the visible part of the step";
    }
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the step scrolls";
    EXPECT_EQ(view->primaryButton()->accessibleName(), "Choose Polishing");
}

// The setup window on an 800x600 and a 1024x600 screen, below the status button's band: 798 or
// 920 by 539 pixels. The hero gives way; on every step, at standard and extra large text, the
// footer's buttons lie in the window, nothing reaches into its right margin, and the step with its
// headline scrolls to its last control. Back at the full size the hero returns.
TEST_F(OnboardingWidgetsTest, EveryStepFitsTheWindowOfAShortScreen) {
    // The requirements step with a row to grant; the intelligence step with a failed download and
    // both choices, its tallest.
    platform.permissions->accessibilityTrusted = false;
    for (int i = 0; i < 2; ++i) view->flow().advanceStep();
    settle();
    press(QStringLiteral("Download Vantrel AI Pro"));
    model->fail(std::make_exception_ptr(LocalModelError(LocalModelError::Code::downloadFailed)));
    auto heroShown = [&] {
        for (auto* w : host.findChildren<QWidget*>())
            if (w->isVisible() && w->accessibleName().startsWith(QStringLiteral("Vantrel private dictation")))
                return true;
        return false;
    };
    for (const QSize size : {QSize(798, 539), QSize(920, 539)}) {
        for (const FontSizeScale scale : {FontSizeScale::standard, FontSizeScale::extraLarge}) {
            const QString name =
                QStringLiteral("%1x%2%3")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(scale == FontSizeScale::extraLarge ? QStringLiteral("-extra-large") : QString());
            SCOPED_TRACE(name.toStdString());
            state.updateSetting(&AppSettings::fontSizeScale, scale);
            host.setFixedSize(size);
            while (view->flow().step() != OnboardingStep::welcome) view->flow().goBack();
            settle();
            EXPECT_FALSE(heroShown());
            for (const auto step : {OnboardingStep::welcome, OnboardingStep::permissions, OnboardingStep::intelligence,
                                    OnboardingStep::tryIt}) {
                if (step != OnboardingStep::welcome) view->flow().advanceStep();
                ASSERT_EQ(view->flow().step(), step);
                settle();
                const QString file = QStringLiteral("onboarding-%1-step-%2.png").arg(name).arg(rawValue(step) + 1);
                shot(file);
                const QRect window = host.rect();
                for (QAbstractButton* b : {view->primaryButton(), view->backButton()}) {
                    if (!b) continue;
                    const QRect at(b->mapTo(&host, QPoint()), b->size());
                    EXPECT_TRUE(window.contains(at))
                        << b->accessibleName().toStdString() << " in " << file.toStdString();
                }
                QList<QWidget*> shown;
                for (auto* l : host.findChildren<QLabel*>()) shown << l;
                for (auto* b : host.findChildren<QAbstractButton*>()) shown << b;
                for (QWidget* w : shown) {
                    if (!w->isVisible()) continue;
                    const int right = w->mapTo(&host, QPoint(w->width(), 0)).x();
                    const auto* label = qobject_cast<QLabel*>(w);
                    EXPECT_LE(right, size.width() - 16)
                        << (label ? label->text() : w->accessibleName()).toStdString() << " in " << file.toStdString();
                }
                QScrollArea* scroll = nullptr;
                for (auto* area : host.findChildren<QScrollArea*>())
                    if (area->isVisible()) scroll = area;
                ASSERT_NE(scroll, nullptr);
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                const QRect viewport(scroll->viewport()->mapTo(&host, QPoint()), scroll->viewport()->size());
                EXPECT_TRUE(window.contains(viewport));
                QWidget* last = nullptr;
                for (auto* b : scroll->widget()->findChildren<QAbstractButton*>())
                    if (b->isVisible() && (!last || b->mapTo(&host, QPoint()).y() > last->mapTo(&host, QPoint()).y()))
                        last = b;
                if (last) {
                    const QRect at(last->mapTo(&host, QPoint()), last->size());
                    EXPECT_TRUE(viewport.contains(at))
                        << last->accessibleName().toStdString() << " in " << file.toStdString();
                }
            }
        }
    }
    host.setFixedSize(SimplifiedOnboardingView::kWidth, SimplifiedOnboardingView::kHeight);
    state.updateSetting(&AppSettings::fontSizeScale, FontSizeScale::standard);
    settle();
    EXPECT_TRUE(heroShown());
}

TEST(OnboardingComponents, KeyCapsAndPulses) {
    vantrel::testing::qtTestApplication();
    EXPECT_GE(ShortcutKeyView(QStringLiteral("Space")).sizeHint().width(), 82);
    EXPECT_EQ(ShortcutKeyView(QStringLiteral("Alt")).sizeHint(), QSize(42, 42));
    const auto rest = AnimatedShortcutView::secondPulse(0.2);
    EXPECT_DOUBLE_EQ(rest.opacity, 0.28);
    EXPECT_DOUBLE_EQ(rest.scale, 1.0);
    EXPECT_GT(AnimatedShortcutView::firstPulse(0.2).scale, 1.0);
    // One cap per key, never the modifiers together on one.
    struct Case {
        const char* stored;
        int caps;
    };
    for (const Case c : {Case{"control+option+d", 3}, Case{"option+space", 2}, Case{"f5", 1}}) {
        const QStringList keys = shortcutKeyCaps(c.stored);
        EXPECT_EQ(keys.size(), c.caps) << c.stored;
        for (const auto& key : keys) EXPECT_FALSE(key.contains(QLatin1Char('+'))) << c.stored;
        AnimatedShortcutView view(keys);
        EXPECT_EQ(static_cast<int>(view.caps().size()), c.caps) << c.stored;
    }
    // Every symbol the onboarding names has a drawing, its own or a close relative's.
    for (std::string_view name : {"mic.and.signal.meter.fill", "switch.2", "sparkles", "keyboard", "checkmark",
                                  "checkmark.circle.fill", "arrow.right.circle.fill", "arrow.triangle.2.circlepath",
                                  "lock.fill", "cursorarrow.click.2", "mic.fill", "waveform.and.magnifyingglass",
                                  "accessibility", "cpu", "textformat", "exclamationmark.triangle.fill",
                                  "menubar.rectangle", "arrow.uturn.backward", "wifi.slash", "arrow.right"})
        EXPECT_TRUE(hasSymbol(onboardingSymbol(name))) << name;
}

// A disabled primary button ("Download Required" waiting, say) must not look like one to press: it
// drops the accent, and its label keeps 3:1 against its own fill, in both appearances.
TEST(OnboardingComponents, ADisabledAccentButtonDropsTheAccent) {
    vantrel::testing::qtTestApplication();
    auto rgba = [](const QColor& c) {
        return Rgba{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()), 255};
    };
    for (const auto appearance : {Theme::Appearance::dark, Theme::Appearance::light}) {
        SCOPED_TRACE(appearance == Theme::Appearance::dark ? "dark" : "light");
        QWidget host;
        host.setPalette(Theme::qtPalette(appearance));
        auto* button = new AccentButton(QStringLiteral("Download Required"), AccentButton::primary(), FontSizeScale::standard, &host);
        button->resize(button->sizeHint());
        auto fillAndInk = [&] {
            QImage image(button->size(), QImage::Format_ARGB32);
            image.fill(Theme::background.resolve(appearance));
            button->render(&image);
            image.save(vantrel::testing::screenshotPath(QStringLiteral("onboarding-accent-button-%1-%2.png")
                                                            .arg(appearance == Theme::Appearance::dark ? "dark" : "light",
                                                                 button->isEnabled() ? "enabled" : "disabled")));
            // The fill just inside the left padding; the ink: the pixel farthest from the fill.
            const QColor fill = image.pixelColor(6, button->height() / 2);
            QColor ink = fill;
            double most = 1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 10; x < image.width() - 10; ++x) {
                    const double r = contrastRatio(rgba(image.pixelColor(x, y)), rgba(fill));
                    if (r > most) most = r, ink = image.pixelColor(x, y);
                }
            return std::pair{fill, ink};
        };
        EXPECT_EQ(fillAndInk().first, Theme::accentFill.color());
        button->setEnabled(false);
        const auto [fill, ink] = fillAndInk();
        EXPECT_EQ(fill, Theme::controlBackground.resolve(appearance));
        EXPECT_GE(contrastRatio(rgba(ink), rgba(fill)), kGraphicContrast);
    }
}

}  // namespace
}  // namespace vantrel::ui::onboarding
