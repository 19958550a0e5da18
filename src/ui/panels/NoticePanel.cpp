#include "ui/panels/NoticePanel.h"

#include "platform/qt/WorkArea.h"
#include "ui/design/ReadingTime.h"
#include "ui/panels/PanelGeometry.h"
#include "ui/panels/PreviewPopupView.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel::ui::panels {

namespace {
constexpr int kWidth = 380;
}  // namespace

NoticePanel::NoticePanel(std::shared_ptr<platform::Workspace> workspace)
    : FloatingPanel(platform::PanelKind::other, "NoticePanel"),
      workspace_(std::move(workspace)),
      title_(new QLabel(this)),
      message_(new QLabel(this)),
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
    title_->setWordWrap(true);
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
    // On the monitor of the window the user works in, wholly inside its free area, and clear of
    // where a preview of the same dictation opens.
    const QRect area = platform::workAreaOfActiveWindow(workspace_.get());
    if (area.isEmpty()) {
        setFixedWidth(kWidth);
        adjustSize();
    } else {
        const PanelRect free{double(area.x()), double(area.y()), double(area.width()), double(area.height())};
        const auto heightAt = [this](double width) {
            setFixedWidth(static_cast<int>(width));
            adjustSize();
            return static_cast<double>(height());
        };
        const PanelRect frame =
            noticeFrame(free, kWidth, heightAt, PreviewPopupView::kWidth, PreviewPopupView::kHeight);
        setFixedWidth(static_cast<int>(frame.width));
        adjustSize();
        setGeometry(platform::fitInside(QRect(QPoint(int(frame.x), int(frame.y)), size()), area));
    }
    setAlphaValue(0);
    fadeIn(0.2);
    hideTimer_->start(visibleMilliseconds());
}

int NoticePanel::visibleMilliseconds() const {
    return readingMilliseconds(static_cast<std::size_t>(title_->text().size() + message_->text().size()));
}

std::string NoticePanel::titleText() const { return title_->text().toStdString(); }
std::string NoticePanel::messageText() const { return message_->text().toStdString(); }

void NoticePanel::mousePressEvent(QMouseEvent*) {
    hideTimer_->stop();
    fadeOut(0.2);
}

}  // namespace vantrel::ui::panels
