// Alerts as dialogs: the buttons dismiss the alert and then do their action.
#include "app/AlertPresenter.h"
#include "app/shell/qt/AlertDialogs.h"
#include "platform/memory/MemoryPlatform.h"
#include "support/QtTestApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantrel;

namespace {

QAbstractButton* buttonTitled(QMessageBox* box, const char* title) {
    for (auto* b : box->buttons())
        if (b->text() == QString::fromUtf8(title)) return b;
    return nullptr;
}

struct AlertDialogsTest : ::testing::Test {
    AlertDialogsTest() { vantrel::testing::qtTestApplication(); }
    platform::memory::MemoryPlatform p;
    std::shared_ptr<AlertPresenter> presenter = AlertPresenter::create();
    int dismissed = 0;

    // Presents an alert that counts its dismissals in `dismissed`, and waits for its dialog.
    AlertDescriptor presentCounted(const AlertDialogs& dialogs, const char* title) {
        AlertDescriptor alert;
        alert.title = title;
        alert.whenDismissed = AlertAction::custom([this] { ++dismissed; });
        presenter->present(alert);
        EXPECT_TRUE(vantrel::testing::processEventsUntil([&] { return dialogs.dialog() != nullptr; }));
        return alert;
    }
};

}  // namespace

// A path in a message stays on one line: the dialog's wrapping may break at spaces only, never
// after the path's slashes or hyphens; the words around it still wrap.
TEST_F(AlertDialogsTest, APathInTheMessageIsNeverBrokenInside) {
    const std::string path = "/home/someone/src/vantrel-main/build-release";
    const std::string message = "This is Vantrel 1.0. It runs from a build folder (" + path +
                                "): to update it, bring its source tree up to date and build it again.";
    const QString kept = QString::fromStdString(AlertDialogs::keepPathsWhole(message));
    QString visible = kept;
    visible.remove(QChar(0x2060));
    EXPECT_EQ(visible.toStdString(), message) << "only invisible joiners are added";
    QTextLayout layout(kept, QApplication::font());
    for (const int width : {120, 200, 320}) {
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << kept.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        const auto holding = std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
            QString shown = l;
            shown.remove(QChar(0x2060));
            return shown.contains(QString::fromStdString(path));
        });
        EXPECT_EQ(holding, 1) << width << " px: " << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_GT(lines.size(), 2) << "the rest still wraps";
    }
    EXPECT_EQ(AlertDialogs::keepPathsWhole("A well-known key."), "A well-known key.")
        << "words without a slash are left";
}

TEST_F(AlertDialogsTest, APressDismissesAndThenPerformsTheButtonsAction) {
    AlertDialogs dialogs(*presenter);
    int performed = 0;
    AlertDescriptor alert;
    alert.title = "Failed to Start Dictation";
    alert.message = "The microphone could not be opened.";
    alert.primaryButton = "Retry";
    alert.primaryAction = AlertAction::custom([&] {
        ++performed;
        // The alert is already gone when the action runs.
        EXPECT_FALSE(presenter->current().has_value());
    });
    alert.secondaryButton = "Cancel";
    presenter->present(alert);
    ASSERT_NE(dialogs.dialog(), nullptr);
    EXPECT_EQ(dialogs.dialog()->windowTitle(), "Failed to Start Dictation");
    EXPECT_EQ(dialogs.dialog()->buttons().size(), 2);

    const auto folder = std::filesystem::path(VANTREL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(folder);
    dialogs.dialog()->grab().save(QString::fromStdString((folder / "alert-dialog.png").string()));

    buttonTitled(dialogs.dialog(), "Retry")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(performed, 1);
    EXPECT_FALSE(presenter->current().has_value());
    EXPECT_EQ(dialogs.dialog(), nullptr);
}

// A second alert waits behind the one on screen and comes up once that one is answered.
TEST_F(AlertDialogsTest, ANewerAlertWaitsForTheOneOnScreenAndDismissingClosesIt) {
    AlertDialogs dialogs(*presenter);
    AlertDescriptor first;
    first.title = "First";
    presenter->present(first);
    ASSERT_NE(dialogs.dialog(), nullptr);
    // No buttons given: one "OK" closes it.
    EXPECT_NE(buttonTitled(dialogs.dialog(), "OK"), nullptr);

    AlertDescriptor second;
    second.title = "Second";
    presenter->present(second);
    ASSERT_NE(dialogs.dialog(), nullptr);
    EXPECT_EQ(dialogs.dialog()->windowTitle(), "First");
    buttonTitled(dialogs.dialog(), "OK")->click();
    QCoreApplication::processEvents();
    ASSERT_NE(dialogs.dialog(), nullptr);
    EXPECT_EQ(dialogs.dialog()->windowTitle(), "Second");

    presenter->dismiss(second.id);
    EXPECT_EQ(dialogs.dialog(), nullptr);
}

// Return answers the default button; for a destructive alert that must be its Cancel.
TEST_F(AlertDialogsTest, ReturnPressesTheSafeButton) {
    struct Case {
        bool destructive;
        const char* pressedByReturn;
    };
    for (const Case c : {Case{true, "Cancel"}, Case{false, "Retry"}}) {
        SCOPED_TRACE(c.destructive ? "destructive" : "plain");
        AlertDialogs dialogs(*presenter);
        int performed = 0;
        AlertDescriptor alert;
        alert.title = "Delete \"Signature\"?";
        alert.primaryButton = c.destructive ? "Delete" : "Retry";
        alert.primaryAction = AlertAction::custom([&] { ++performed; });
        alert.secondaryButton = "Cancel";
        alert.isDestructive = c.destructive;
        presenter->present(alert);
        QMessageBox* box = dialogs.dialog();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf8(c.pressedByReturn));

        QString pressed;
        for (auto* b : box->buttons())
            QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed = b->text(); });
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::processEvents();
        EXPECT_EQ(pressed, QString::fromUtf8(c.pressedByReturn));
        EXPECT_EQ(performed, c.destructive ? 0 : 1);
        EXPECT_FALSE(presenter->current().has_value());
    }
}

// With the host asked for each alert: not while only onboarding is on screen, alone when no window
// is open (a launch alert never waits for a window that may not come), and over the main window
// when it shows. Information alerts carry the information icon.
TEST_F(AlertDialogsTest, TheHostIsAskedForEachAlertAndNoWindowMeansADialogOfItsOwn) {
    std::optional<QWidget*> host;  // not now
    int asked = 0;
    AlertDialogs dialogs(*presenter, [&](const AlertDescriptor&) {
        ++asked;
        return host;
    });
    AlertDescriptor alert;
    alert.title = "Shortcut Unavailable";
    presenter->present(alert);
    EXPECT_EQ(dialogs.dialog(), nullptr) << "decided in the turn that raised it";
    vantrel::testing::processEventsUntil([&] { return asked >= 1; });
    EXPECT_EQ(dialogs.dialog(), nullptr) << "shown while onboarding covers the screen";

    host = nullptr;  // the onboarding closed unfinished: no window at all
    ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return dialogs.dialog() != nullptr; }));
    EXPECT_EQ(dialogs.dialog()->parentWidget(), nullptr);
    EXPECT_EQ(dialogs.dialog()->icon(), QMessageBox::Warning);
    presenter->dismiss(alert.id);

    QWidget window;
    window.show();
    host = &window;
    AlertDescriptor info;
    info.title = "Check for Updates";
    info.kind = AlertDescriptor::Kind::information;
    presenter->present(info);
    ASSERT_TRUE(vantrel::testing::processEventsUntil(
        [&] { return dialogs.dialog() && dialogs.dialog()->windowTitle() == "Check for Updates"; }));
    EXPECT_EQ(dialogs.dialog()->parentWidget(), &window);
    EXPECT_EQ(dialogs.dialog()->icon(), QMessageBox::Information);
}

// The window holding a dialog closes before the alert is answered (the main window closed over
// it): that answers it as its close box would, once, so it does not stay current unseen, where the
// same alert raised anew would be taken for the one on screen and show nothing.
TEST_F(AlertDialogsTest, AnAlertWhoseWindowClosedIsAnsweredAndCanComeAgain) {
    auto window = std::make_unique<QWidget>();
    window->show();
    QWidget* host = window.get();
    AlertDialogs dialogs(*presenter, [&](const AlertDescriptor&) { return std::optional<QWidget*>(host); });
    const AlertDescriptor alert = presentCounted(dialogs, "Check for Updates");

    window.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(presenter->current().has_value());
    EXPECT_EQ(dismissed, 1);

    auto next = std::make_unique<QWidget>();
    next->show();
    host = next.get();
    AlertDescriptor again = alert;
    again.id = Uuid::random();
    presenter->present(again);
    ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return dialogs.dialog() != nullptr; }))
        << "the same check asked again shows its answer again";
    EXPECT_EQ(dialogs.dialog()->parentWidget(), next.get());
    dialogs.dialog()->reject();  // Escape or the close box
    QCoreApplication::processEvents();
    EXPECT_EQ(dismissed, 2);
}

// The window holding a dialog goes because another took its place (the onboarding finished, the
// main window opened): that is no answer, and the alert comes up again over the new window.
TEST_F(AlertDialogsTest, AnAlertOutlivesTheWindowThatMadeWayForAnother) {
    auto onboarding = std::make_unique<QWidget>();
    onboarding->show();
    QWidget main;
    QWidget* host = onboarding.get();
    AlertDialogs dialogs(*presenter, [&](const AlertDescriptor&) { return std::optional<QWidget*>(host); });
    const AlertDescriptor alert = presentCounted(dialogs, "Settings could not be read");
    ASSERT_EQ(dialogs.dialog()->parentWidget(), onboarding.get());

    main.show();
    host = &main;
    onboarding.reset();
    ASSERT_TRUE(vantrel::testing::processEventsUntil([&] { return dialogs.dialog() != nullptr; }));
    EXPECT_EQ(dialogs.dialog()->parentWidget(), &main);
    EXPECT_EQ(presenter->current()->id, alert.id);
    EXPECT_EQ(dismissed, 0);
}

// Quitting closes every window, the alert's too; that is no answer: what waits for its dismissal (a
// notice kept until seen) is not told.
TEST_F(AlertDialogsTest, QuittingClosesTheDialogWithoutAnsweringIt) {
    QWidget window;
    window.show();
    AlertDialogs dialogs(*presenter, [&](const AlertDescriptor&) { return std::optional<QWidget*>(&window); });
    presentCounted(dialogs, "Settings could not be read");

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogs.dialog() && dialogs.dialog()->isVisible()) << "the quit closes the windows";
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(presenter->current().has_value());
}
