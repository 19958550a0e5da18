#include "ui/menubar/RecentTranscriptionRow.h"

#include "ui/design/Painting.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vantrel::ui {
namespace {

constexpr double kPadding = 16;
constexpr double kSpacing = 8;
constexpr double kLineGap = 4;

QFont textFont(FontSizeScale s) { return Theme::scaledFont(kPopoverTextSize, s); }
QFont smallFont(FontSizeScale s) { return Theme::scaledFont(kPopoverSmallSize, s, QFont::Medium); }

}  // namespace

RecentTranscriptionRow::RecentTranscriptionRow(const QString& entryText, const QString& timestamp, QWidget* parent)
    : PopoverButton(kPopoverTextSize, QFont::Normal, 0, parent), entryText_(entryText), timestamp_(timestamp) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Recent transcription"));
    updateAccessibility();
}

void RecentTranscriptionRow::updateAccessibility() {
    // The hint, then what the row holds now: the text, or that it was just copied.
    setAccessibleDescription(QStringLiteral("Copies this transcription to the clipboard. ") +
                             (copied_ ? QStringLiteral("Copied") : entryText_));
}

void RecentTranscriptionRow::setCopied(bool copied) {
    if (copied == copied_) return;
    copied_ = copied;
    updateAccessibility();
    update();
}

double RecentTranscriptionRow::textWidth(int width) const {
    return std::max(10.0, width - 2 * kPadding - kSpacing - scaled(kPopoverSmallSize));
}

QStringList RecentTranscriptionRow::textLines(int width) const {
    const QFont font = textFont(scale_);
    const double room = textWidth(width);
    QTextLayout layout(entryText_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (lines.size() == kMaxLines - 1) {
            // The last line takes the rest of the text and ends in an ellipsis when it is cut.
            const QString rest = entryText_.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, room);
            break;
        }
        lines << entryText_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int RecentTranscriptionRow::heightForWidth(int width) const {
    const double lines = std::max<qsizetype>(1, textLines(width).size());
    const double text = lines * QFontMetricsF(textFont(scale_)).lineSpacing();
    const double small = QFontMetricsF(smallFont(scale_)).height();
    return static_cast<int>(std::ceil(2 * kPadding + text + kLineGap + small));
}

QSize RecentTranscriptionRow::sizeHint() const {
    const int width = std::max(200, this->width());
    return QSize(width, heightForWidth(width));
}

void RecentTranscriptionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QColor fill = copied_ ? Theme::accent(0.12)
                                : (underMouse() ? Theme::surfaceSecondary.on(this) : Theme::surface.on(this));
    p.fillPath(continuousRoundedRect(r, 8), fill);

    const QFont font = textFont(scale_);
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(Theme::textPrimary.on(this));
    double y = kPadding;
    for (const QString& line : textLines(width())) {
        p.drawText(QPointF(kPadding, y + fm.ascent()), line);
        y += fm.lineSpacing();
    }
    const QFont small = smallFont(scale_);
    p.setFont(small);
    p.setPen(Theme::textSecondary.on(this));
    p.drawText(QPointF(kPadding, y + kLineGap + QFontMetricsF(small).ascent()), timestamp_);

    const double icon = scaled(kPopoverSmallSize);
    const QRectF iconRect(r.right() - kPadding - icon, kPadding + 2, icon, icon);
    paintSymbol(p, copied_ ? "checkmark" : "doc.on.doc", iconRect,
                copied_ ? Theme::successInk.on(this) : Theme::accent.color());
    paintFocusRing(p, r, 8);
}

}  // namespace vantrel::ui
