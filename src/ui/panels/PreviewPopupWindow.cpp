/*
 * Shows a preview in a floating window and turns the user's key or button into one answer for the
 * dictation. showPreview() arms the resolver and stores the request; present() runs from the event
 * loop, builds a fresh view and model and places them on screen. Button presses pass through the
 * model's callbacks and keys through previewKeyEffect(), and both end in resolve(), which hides
 * the popup and gives the focus back. The generation counter and the resolver's state together
 * decide whether a delayed or repeated call still counts.
 */
#include "ui/panels/PreviewPopupWindow.h"

#include "app/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "ui/design/Painting.h"
#include "ui/panels/PreviewPopupView.h"
#include "ui/panels/RecordingOverlayWindow.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include <cmath>

namespace vantrel::ui::panels {

PreviewPopupWindow::PreviewPopupWindow(std::function<std::vector<ScreenArea>()> screens)
    : FloatingPanel(platform::PanelKind::previewPopup, "PreviewPopupWindow"), screens_(std::move(screens)) {
    // An empty function means the real Qt screens; a caller may supply its own list instead.
    if (!screens_) screens_ = qtScreens;
    // Unlike the overlay, the popup takes the keyboard: its keys are the quick way to answer.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Vantrel preview"));
    setFocusPolicy(Qt::StrongFocus);
    setAlphaValue(0);
}

// The choices are moved out first and the rest of the request afterwards; in the opposite order
// begin() would receive a moved-from member.
void PreviewPopupWindow::showPreview(Showing showing) {
    resolver_.begin(std::move(showing.choices));
    pending_ = std::move(showing);
    // Tells pending shows apart: two calls in a row give 1 and 2, and the first timer then finds 2
    // and does nothing.
    const unsigned generation = ++generation_;
    QPointer<PreviewPopupWindow> self(this);
    // Leaves the caller's stack before present() deletes the old view, which matters when the call
    // comes from a click in that view.
    QTimer::singleShot(0, this, [self, generation] {
        if (self) self->present(generation);
    });
}

void PreviewPopupWindow::present(unsigned generation) {
    // A later show replaced this one, or it was answered before it appeared.
    if (generation != generation_ || resolver_.didResolve()) return;
    QPointer<PreviewPopupWindow> self(this);
    PreviewContentModel::Callbacks callbacks;
    callbacks.paste = [self] {
        if (self) self->resolve(PreviewResolver::Choice::paste);
    };
    callbacks.edit = [self](const std::string& text, const std::string& baseline) {
        if (self) self->resolve(PreviewResolver::Choice::edit, text, baseline);
    };
    callbacks.discard = [self] {
        if (self) self->resolve(PreviewResolver::Choice::discard);
    };
    callbacks.style = pending_.style;
    callbacks.startEditing = [self] {
        if (self) self->takeKeyboard();
    };
    // A later showPreview() overwrites pending_ at once, so the popup on screen keeps its own
    // copy.
    returnFocus_ = pending_.returnFocus;
    auto model = std::make_unique<PreviewContentModel>(pending_.text, std::move(callbacks), platform::Platform::mainQueue());
    // The old view takes its model along, which cancels that model's time budget and makes late
    // restyle answers drop out.
    delete view_;
    view_ = new PreviewPopupView(std::move(model), pending_.scale, this);
    setFixedSize(view_->size());
    const QMargins m = view_->shadowMargins();
    clipToShapeUnlessComposited(continuousRoundedRect(
        QRectF(m.left(), m.top(), PreviewPopupView::kWidth, PreviewPopupView::kHeight), 26));
    // Qt doesn't show a child added to a window that is already visible, as happens when one
    // preview follows another.
    view_->show();

    // On the screen of the window dictated into, where the user is looking; without one, the
    // primary screen (listed first).
    const auto screens = screens_();
    const auto screen = pending_.targetFrame ? screenForWindow(screens, *pending_.targetFrame)
                                             : (screens.empty() ? std::nullopt : std::optional(screens.front()));
    // Without any screen the window keeps its position but is still shown.
    if (screen) {
        const auto origin = previewOrigin(screen->available, PreviewPopupView::kWidth, PreviewPopupView::kHeight);
        const QMargins m = view_->shadowMargins();
        // The origin is meant for the bare panel, so the shadow margins are taken off: for an
        // origin of 630, 300 and margins of 30 the window moves to 600, 270.
        move(static_cast<int>(std::lround(origin.x)) - m.left(), static_cast<int>(std::lround(origin.y)) - m.top());
    }
    setAlphaValue(0);
    fadeIn(0.2);
    takeKeyboard();
}

// While the text is read-only the window itself takes the focus, so that keyPressEvent() receives
// the answer keys.
void PreviewPopupWindow::takeKeyboard() {
    activateWindow();
    raise();
    if (view_ && view_->model().isEditing())
        view_->editor()->setFocus();
    else
        setFocus();
}

// The common exit for buttons, keys and dismiss(). The view is hidden rather than deleted, because
// the click being handled may come from one of its buttons.
void PreviewPopupWindow::resolve(PreviewResolver::Choice choice, const std::string& text, const std::string& baseline) {
    // The choice reaches the dictation only after the popup is gone and the keyboard is back with
    // the application the text is for: Vantrel itself is never brought forward here.
    resolver_.resolve(choice, [this] {
        orderOut();
        setAlphaValue(0);
        if (returnFocus_) returnFocus_();
    }, text, baseline);
}

void PreviewPopupWindow::dismiss() { resolve(PreviewResolver::Choice::discard); }

void PreviewPopupWindow::remindChoice() {
    // An answered view stays in memory until the next showing, so having a view doesn't prove that
    // a preview is waiting.
    if (!view_ || resolver_.didResolve()) return;
    view_->model().remindChoice();
    takeKeyboard();
}

void PreviewPopupWindow::pressKey(PreviewKey key) {
    const bool editing = view_ && view_->model().isEditing();
    switch (previewKeyEffect(key, resolver_.didResolve(), editing)) {
        case PreviewKeyEffect::paste:
            // The model knows whether the dictated text, a restyle or the edit buffer is to be
            // pasted; resolving directly would lose the last two.
            if (view_) view_->model().pressPaste();
            else resolve(PreviewResolver::Choice::paste);
            break;
        case PreviewKeyEffect::discard: resolve(PreviewResolver::Choice::discard); break;
        case PreviewKeyEffect::edit:
            platform::NotificationCenter::defaultCenter().post(std::string(NotificationName::previewPopupEditRequested));
            if (view_) view_->model().beginEditing();
            // beginEditing() does nothing when the editor is already open, so the keyboard is
            // claimed here in that case too.
            takeKeyboard();
            break;
        case PreviewKeyEffect::leaveEditing:
            // Needs a view: this effect may be returned only when `editing` is true, which implies
            // one.
            view_->model().leaveEditing();
            // The editor's page is no longer shown, so the focus moves back to the window for the
            // next answer key.
            takeKeyboard();
            break;
        case PreviewKeyEffect::swallow:
        case PreviewKeyEffect::passOn: break;
    }
}

void PreviewPopupWindow::keyPressEvent(QKeyEvent* event) {
    PreviewKey key = PreviewKey::other;
    switch (event->key()) {
        case Qt::Key_Return: key = PreviewKey::returnKey; break;
        case Qt::Key_Enter: key = PreviewKey::keypadEnter; break;
        case Qt::Key_Escape: key = PreviewKey::escape; break;
        case Qt::Key_E: key = PreviewKey::e; break;
        default: break;
    }
    const bool editing = view_ && view_->model().isEditing();
    // Checked before pressKey(), which does nothing for passOn; such keys have to reach the base
    // class instead of being accepted here.
    if (previewKeyEffect(key, resolver_.didResolve(), editing) == PreviewKeyEffect::passOn) {
        FloatingPanel::keyPressEvent(event);
        return;
    }
    pressKey(key);
    event->accept();
}

}  // namespace vantrel::ui::panels
