#include "ui/panels/RecordingOverlayWindow.h"

#include "app/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "ui/design/Painting.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vantrel::ui::panels {

namespace {
PanelRect toRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }
}  // namespace

std::vector<ScreenArea> qtScreens() {
    std::vector<ScreenArea> out;
    // The primary screen first: it is the fallback when the pointer is on none.
    if (auto* primary = QGuiApplication::primaryScreen())
        out.push_back({toRect(primary->geometry()), toRect(primary->availableGeometry())});
    for (auto* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            out.push_back({toRect(screen->geometry()), toRect(screen->availableGeometry())});
    return out;
}

PanelPoint qtPointer() {
    const QPoint p = QCursor::pos();
    return {double(p.x()), double(p.y())};
}

RecordingOverlayWindow::RecordingOverlayWindow(OverlaySources sources, std::function<OverlayPosition()> position,
                                               Desktop desktop)
    : FloatingPanel(platform::PanelKind::recordingOverlay, "RecordingOverlayWindow"),
      view_(new RecordingOverlayView(std::move(sources), this)), position_(std::move(position)),
      desktop_(std::move(desktop)) {
    if (!desktop_.screens) desktop_.screens = qtScreens;
    if (!desktop_.pointer) desktop_.pointer = qtPointer;
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Vantrel recording"));
    setFixedSize(view_->size());
    setAlphaValue(0);
    place();
}

void RecordingOverlayWindow::showOverlay(std::optional<PanelRect> target) {
    orderOut();
    setAlphaValue(0);
    target_ = target;
    // Now, not when the panel comes up: the new dictation's field may be known to be protected
    // before that.
    view_->setProtectedField(false);
    const unsigned generation = ++showGeneration_;
    QPointer<RecordingOverlayWindow> self(this);
    QTimer::singleShot(0, this, [self, generation] {
        // A hide that came after this show and before this turn wins.
        if (self && generation == self->showGeneration_) self->present();
    });
}

void RecordingOverlayWindow::present() {
    platform::NotificationCenter::defaultCenter().post(std::string(NotificationName::recordingOverlayWillShow));
    view_->resetForShow();
    setFixedSize(view_->size());
    clipToPanel();
    place();
    setAlphaValue(0);
    fadeIn(0.2);
}

void RecordingOverlayWindow::clipToPanel() {
    const QMargins m = view_->shadowMargins();
    clipToShapeUnlessComposited(continuousRoundedRect(QRectF(QPointF(m.left(), m.top()), QSizeF(view_->panelSize())), 28));
    view_->setClippedToShape(!mask().isEmpty());
}

void RecordingOverlayWindow::hideOverlay() {
    ++showGeneration_;
    orderOut();
    setAlphaValue(0);
    view_->stopActivity();
}

void RecordingOverlayWindow::place() {
    // Where the user looks: at the window the text goes into, as the preview and the palette do.
    const auto screens = desktop_.screens();
    const auto screen = target_ ? screenForWindow(screens, *target_) : screenForPointer(screens, desktop_.pointer());
    if (!screen) return;  // no screen at all: keep the last place
    const QSize panel = view_->panelSize();
    const auto origin = overlayOrigin(position_ ? position_() : OverlayPosition::bottom, screen->available,
                                      panel.width(), panel.height());
    const QMargins m = view_->shadowMargins();
    move(static_cast<int>(std::lround(origin.x)) - m.left(), static_cast<int>(std::lround(origin.y)) - m.top());
}

PanelPoint RecordingOverlayWindow::panelOrigin() const {
    const QMargins m = view_->shadowMargins();
    return {double(x() + m.left()), double(y() + m.top())};
}

}  // namespace vantrel::ui::panels
