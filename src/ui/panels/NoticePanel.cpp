#include "ui/panels/NoticePanel.h"

#include "ui/panels/PanelGeometry.h"
#include "ui/panels/RecordingOverlayWindow.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vantrel::ui::panels {

namespace {
constexpr int kWidth = 380;
constexpr double kTopInset = 40;
}  // namespace

NoticePanel::NoticePanel()
    : FloatingPanel(platform::PanelKind::other, "NoticePanel"), title_(new QLabel(this)), message_(new QLabel(this)),
      hideTimer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Vantrel notice"));
    setObjectName(QStringLiteral("NoticePanel"));
    setStyleSheet(QStringLiteral("#NoticePanel { background: #2b2b2e; border: 1px solid #55555a; border-radius: 10px; }"
                                 "QLabel { color: #f2f2f7; background: transparent; }"));
    setAttribute(Qt::WA_StyledBackground);
    title_->setObjectName(QStringLiteral("NoticeTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    message_->setObjectName(QStringLiteral("NoticeMessage"));
    message_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(message_);
    setFixedWidth(kWidth);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, [this] { fadeOut(0.3); });
}

void NoticePanel::showNotice(const std::string& title, const std::string& message) {
    title_->setText(QString::fromStdString(title));
    message_->setText(QString::fromStdString(message));
    adjustSize();
    if (const auto screen = screenForPointer(qtScreens(), qtPointer())) {
        const auto& area = screen->available;
        move(static_cast<int>(std::lround(area.midX() - width() / 2.0)), static_cast<int>(std::lround(area.y + kTopInset)));
    }
    setAlphaValue(0);
    fadeIn(0.2);
    hideTimer_->start(kVisibleMilliseconds);
}

std::string NoticePanel::titleText() const { return title_->text().toStdString(); }
std::string NoticePanel::messageText() const { return message_->text().toStdString(); }

void NoticePanel::mousePressEvent(QMouseEvent*) {
    hideTimer_->stop();
    fadeOut(0.2);
}

}  // namespace vantrel::ui::panels
