#include "ui/design/AlertLook.h"

#include "ui/design/OpaqueSurface.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/Theme.h"
#include "ui/design/ThemeButton.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace vantrel::ui {
namespace {

constexpr double kMarkSide = 44;

QPixmap alertMark(const QWidget& dialog, bool warning) {
    const double dpr = dialog.devicePixelRatioF();
    QPixmap pixmap(static_cast<int>(kMarkSide * dpr), static_cast<int>(kMarkSide * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = warning ? Theme::warning.color() : Theme::accent.color();
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(tint, 0.16));
    p.drawEllipse(QRectF(0, 0, kMarkSide, kMarkSide));
    const QColor ink = warning ? Theme::warningInk.on(&dialog) : Theme::accentText.on(&dialog);
    const double s = kMarkSide * 0.5;
    paintSymbol(p, warning ? "exclamationmark.triangle.fill" : "info.circle.fill",
                QRectF((kMarkSide - s) / 2, (kMarkSide - s) / 2, s, s), ink);
    return pixmap;
}

QString buttonSheet(const QColor& fill, const QColor& ink, const QColor& edge) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 7px 16px; min-width: 64px; }")
        .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb), edge.name(QColor::HexArgb));
}

}  // namespace

void applyAlertLook(QMessageBox& dialog, const AlertDescriptor& alert) {
    paintOpaqueSurface(dialog);
    const bool warning = alert.kind == AlertDescriptor::Kind::warning;
    dialog.setIconPixmap(alertMark(dialog, warning));
    if (auto* title = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        title->setFont(Theme::font(15, QFont::DemiBold));
    }
    if (auto* message = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        message->setFont(Theme::font(13));
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, Theme::textSecondary.on(&dialog));
        message->setPalette(palette);
    }
    QPalette surface = dialog.palette();
    surface.setColor(QPalette::Window, Theme::panelBackground.on(&dialog));
    dialog.setPalette(surface);
    // The button Return presses is the primary one; a destructive first button stays secondary so
    // it never reads as the safe choice.
    const QAbstractButton* primary = dialog.defaultButton();
    for (QAbstractButton* button : dialog.buttons()) {
        auto* push = qobject_cast<QPushButton*>(button);
        if (!push) continue;
        const bool isPrimary = button == primary;
        const QColor fill =
            ThemeButton::faceColor(&dialog, isPrimary ? ThemeButton::Kind::primary : ThemeButton::Kind::secondary);
        const QColor ink = isPrimary ? Theme::textOnAccent.color() : Theme::textPrimary.on(&dialog);
        const QColor edge = isPrimary ? fill : Theme::withOpacity(Theme::textSecondary.on(&dialog), 0.35);
        push->setStyleSheet(buttonSheet(fill, ink, edge));
        push->setFont(Theme::font(14));
        push->setCursor(Qt::PointingHandCursor);
        // The focus ring runs inside a filled button, in a colour that reads on its fill.
        push->setProperty("focusRingFill", fill);
    }
}

}  // namespace vantrel::ui
