#include "ui/rewrite/RewriteToast.h"

#include "platform/qt/WorkArea.h"
#include "ui/design/PolishedPanel.h"
#include "ui/design/ReadingTime.h"
#include "ui/design/StatusPill.h"
#include "ui/design/Theme.h"
#include "ui/rewrite/WidgetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace vantrel::ui {

namespace {
constexpr QMargins kInset(12, 10, 12, 10);
constexpr int kBottomInset = 120;
}  // namespace

RewriteToast::RewriteToast(std::shared_ptr<platform::Workspace> workspace)
    : platform::FloatingPanel(platform::PanelKind::other, "RewriteToastWindow"), workspace_(std::move(workspace)) {
    setWindowTitle(QStringLiteral("Rewrite completed"));
    setAccessibleName(QStringLiteral("Rewrite completed"));
    setAttribute(Qt::WA_TranslucentBackground);
    setIgnoresMouseEvents(true);
    // On a glass panel of its own, so it reads over whatever lies under it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    panel_ = new PolishedPanel(PolishedPanel::liquidGlass(16), this);
    inside_ = new QHBoxLayout(panel_);
    inside_->setContentsMargins(panel_->contentsMargins() + kInset);
    inside_->setSpacing(6);
    pill_ = new StatusPill(QString(), "checkmark", Theme::successInk, panel_);
    problemIcon_ = new StatusPill(QString(), "exclamationmark.triangle.fill", Theme::warningInk, panel_);
    problemText_ = new QLabel(panel_);
    problemText_->setWordWrap(true);
    problemText_->setMaximumWidth(kMaximumTextWidth);
    problemIcon_->hide();
    problemText_->hide();
    inside_->addWidget(pill_);
    inside_->addWidget(problemIcon_, 0, Qt::AlignTop);
    inside_->addWidget(problemText_, 1);
    layout->addWidget(panel_);
}

QString RewriteToast::message() const { return problemText_->isVisibleTo(this) ? problemText_->text() : pill_->text(); }

void RewriteToast::compositingChanged(bool composited) {
    panel_->setComposited(composited);
    inside_->setContentsMargins(panel_->contentsMargins() + kInset);
}

void RewriteToast::showMessage(const std::string& message, bool success) {
    refreshComposition();
    const QString text = QString::fromStdString(message);
    // A rewrite that did not happen is not shown as completed.
    pill_->setVisible(success);
    problemIcon_->setVisible(!success);
    problemText_->setVisible(!success);
    (success ? static_cast<QWidget*>(pill_) : problemText_)->setAccessibleName(text);
    if (success)
        pill_->setText(text);
    else
        problemText_->setText(text);
    setRoleColor(problemText_, QPalette::WindowText, Theme::textPrimary.on(this));
    const QString title = success ? QStringLiteral("Rewrite completed") : QStringLiteral("Rewrite not completed");
    setWindowTitle(title);
    setAccessibleName(title);
    // On the monitor of the window the rewrite went to, never wider or taller than its free area.
    const QRect area = platform::workAreaOfActiveWindow(workspace_.get());
    const int textWidth = area.isEmpty() ? kMaximumTextWidth : std::min(kMaximumTextWidth, area.width() - 80);
    problemText_->setMaximumWidth(textWidth);
    // A wrapping label asks for little width by itself: a short text keeps its one line, a long
    // one wraps at the widest the toast allows.
    problemText_->setMinimumWidth(std::min(textWidth, problemText_->fontMetrics().horizontalAdvance(text) + 1));
    // The toast is reused: what was laid out for the last message is laid out again for this one.
    problemText_->updateGeometry();
    inside_->activate();
    panel_->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    adjustSize();
    if (!area.isEmpty()) {
        const QRect wanted(QPoint(area.center().x() - width() / 2, area.bottom() - kBottomInset - height()), size());
        move(platform::fitInside(wanted, area).topLeft());
    }
    setAlphaValue(1);
    orderFront();
    visibleMilliseconds_ = success ? kVisibleMilliseconds : readingMilliseconds(static_cast<std::size_t>(text.size()));
    const auto showing = ++shown_;
    QTimer::singleShot(visibleMilliseconds_, this, [this, showing] {
        if (showing == shown_) orderOut();
    });
}

}  // namespace vantrel::ui
