#include "ui/menubar/BrandMarkRenderer.h"

#include "ui/design/Contrast.h"
#include "ui/design/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace vantrel::ui::BrandMarkRenderer {
namespace {

constexpr auto kAssetResource = ":/vantrel/MenuBarIcon.svg";
constexpr double kBadgeLineWidth = 1.4;
constexpr double kFallbackInset = 4;

// The badges are laid out with the origin at the bottom left (y up); Qt's y grows downwards.
QPointF up(double x, double y) { return {x, kImageSize - y}; }

QImage blankImage(double dpr) {
    const int px = static_cast<int>(std::ceil(kImageSize * dpr));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    return image;
}

void drawStatusBadge(QPainter& p, const QColor& color, BrandMarkStatus status) {
    const QRectF r(0, 0, kImageSize, kImageSize);
    const QRectF b = r.adjusted(1.5, 1.5, -1.5, -1.5);
    const double left = b.left(), top = kImageSize - b.top(), bottom = kImageSize - b.bottom();  // in y-up terms
    const double x = left + 7.6 + 7.6;
    QPen pen(color, kBadgeLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (status) {
        case BrandMarkStatus::idle: return;
        case BrandMarkStatus::recording: {
            // A dot in the upper left corner: its box's lower left at (L - 0.5, T - 3.8), 2.8 across.
            const QPointF lowerLeft = up(left - 0.5, top - 3.8);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(lowerLeft.x(), lowerLeft.y() - 2.8, 2.8, 2.8));
            return;
        }
        case BrandMarkStatus::processing: {
            const double y = bottom + 5.8 + 5.4;
            QPainterPath path;
            path.moveTo(up(x - 0.2, y + 0.7));
            path.lineTo(up(x - 0.2, y + 2.5));
            path.moveTo(up(x - 1.2, y + 1.6));
            path.lineTo(up(x + 0.8, y + 1.6));
            p.strokePath(path, pen);
            return;
        }
        case BrandMarkStatus::success: {
            const double y = bottom + 5.8 + 2.7;
            QPainterPath path;
            path.moveTo(up(x - 1.0, y + 0.4));
            path.lineTo(up(x + 0.1, y + 1.4));
            path.lineTo(up(x + 2.2, y - 1.2));
            p.strokePath(path, pen);
            return;
        }
    }
}

}  // namespace

QColor stateColor(BrandMarkStatus status) {
    switch (status) {
        case BrandMarkStatus::idle: return QColor(0, 0, 0);  // label colour; templates take the tray's
        case BrandMarkStatus::recording: return QColor(0xff, 0x3b, 0x30);
        case BrandMarkStatus::processing: return QColor(0xff, 0x95, 0x00);
        case BrandMarkStatus::success: return QColor(0x34, 0xc7, 0x59);
    }
    return Qt::black;
}

std::optional<QImage> loadMenuBarIcon(double dpr, const QString& resource) {
    QSvgRenderer svg(resource.isEmpty() ? QString::fromLatin1(kAssetResource) : resource);
    if (!svg.isValid()) return std::nullopt;
    QImage image = blankImage(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, kImageSize, kImageSize));
    return image;
}

MarkImage menuBarImage(BrandMarkStatus status, const std::optional<QImage>& asset, double dpr) {
    if (!asset) {
        QImage image = blankImage(dpr);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(stateColor(status));
        p.drawEllipse(QRectF(0, 0, kImageSize, kImageSize).adjusted(kFallbackInset, kFallbackInset, -kFallbackInset, -kFallbackInset));
        return {image, status == BrandMarkStatus::idle};
    }
    if (status == BrandMarkStatus::idle) return {*asset, true};
    QImage image = blankImage(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, kImageSize, kImageSize);
    p.fillRect(r, stateColor(status));
    // The colour stays only where the mark is opaque: the mark as a silhouette in the colour.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(r, *asset);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawStatusBadge(p, stateColor(status), status);
    return {image, false};
}

QImage resolved(const MarkImage& mark, const QColor& tint) {
    if (!mark.isTemplate) return mark.image;
    QImage image = mark.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), tint);
    return image;
}

QColor tintForPanel(const QColor& panel) {
    const auto rgba = [](const QColor& c) {
        return Rgba{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()), 255};
    };
    const QColor light = Theme::textPrimary.resolve(Theme::Appearance::dark);
    const QColor dark = Theme::textPrimary.resolve(Theme::Appearance::light);
    return contrastRatio(rgba(light), rgba(panel)) >= contrastRatio(rgba(dark), rgba(panel)) ? light : dark;
}

QIcon trayIcon(BrandMarkStatus status, const QColor& templateTint) {
    QIcon icon;
    for (double dpr : {1.0, 2.0}) {
        const auto mark = menuBarImage(status, loadMenuBarIcon(dpr), dpr);
        icon.addPixmap(QPixmap::fromImage(resolved(mark, templateTint)));
    }
    return icon;
}

}  // namespace vantrel::ui::BrandMarkRenderer
