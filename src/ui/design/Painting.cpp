#include "ui/design/Painting.h"

#include "ui/design/Theme.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel::ui {
namespace {

// How much longer than the radius a continuous corner's curve runs along each edge, and where
// its control points sit (fractions of the radius), chosen to match the look of squircle
// corners closely enough at the sizes in use.
constexpr double kCornerReach = 1.28;
constexpr double kControlNear = 0.64;
constexpr double kControlFar = 0.08;

// Three box blurs approximate a gaussian; each pass runs along rows then columns on alpha only.
void boxBlurAlpha(QImage& image, int radius) {
    if (radius <= 0) return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> uchar& {
                return horizontal ? image.scanLine(l)[i * 4 + 3] : image.scanLine(i)[l * 4 + 3];
            };
            for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(i)] = at(i);
            int sum = 0;
            const int window = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[static_cast<std::size_t>(i)] : 0;
            for (int i = 0; i < n; ++i) {
                at(i) = static_cast<uchar>(sum / window);
                const int add = i + radius + 1, drop = i - radius;
                if (add < n) sum += line[static_cast<std::size_t>(add)];
                if (drop >= 0) sum -= line[static_cast<std::size_t>(drop)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    const double reach = std::min(radius * kCornerReach, std::min(rect.width(), rect.height()) / 2);
    const double near = radius * kControlNear, far = radius * kControlFar;
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - reach + near, t, r - far, t + far, r - far, t + far);
    path.cubicTo(r, t + reach - near, r, t + reach, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - reach + near, r - far, b - far, r - far, b - far);
    path.cubicTo(r - reach + near, b, r - reach, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + reach - near, b, l + far, b - far, l + far, b - far);
    path.cubicTo(l, b - reach + near, l, b - reach, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + reach - near, l + far, t + far, l + far, t + far);
    path.cubicTo(l + reach - near, t, l + reach, t, l + reach, t);
    path.closeSubpath();
    return path;
}

ShadowExtent shadowExtent(double blurRadius, double offsetY) {
    const int blur = static_cast<int>(std::ceil(blurRadius));
    return {blur, static_cast<int>(std::ceil(std::max(0.0, blurRadius - offsetY))),
            static_cast<int>(std::ceil(std::max(0.0, blurRadius + offsetY)))};
}

void paintSoftShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const QColor& color,
                     double blurRadius, double offsetY) {
    if (color.alpha() == 0 || shape.isEmpty()) return;
    const int margin = static_cast<int>(std::ceil(blurRadius)) + 1;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPointF origin(shape.left() - margin, shape.top() - margin + offsetY);
    // The blur is the costly part and a panel repaints often (a meter, a clock): the same shadow
    // is blurred once and then reused from Qt's pixmap cache.
    const QString key = QStringLiteral("vantrel-shadow:%1x%2:%3:%4:%5:%6")
                            .arg(shape.width()).arg(shape.height()).arg(cornerRadius).arg(blurRadius).arg(dpr)
                            .arg(color.rgba(), 0, 16);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        painter.drawPixmap(origin, cached);
        return;
    }
    const QSize size(static_cast<int>(std::ceil((shape.width() + 2 * margin) * dpr)),
                     static_cast<int>(std::ceil((shape.height() + 2 * margin) * dpr)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.fillPath(continuousRoundedRect(QRectF(margin, margin, shape.width(), shape.height()), cornerRadius), Qt::black);
    }
    // A blur radius is about twice a gaussian's deviation; three box passes of radius r give a
    // deviation near r.
    boxBlurAlpha(image, static_cast<int>(std::lround(blurRadius * dpr / 2)));
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(dpr);
    cached = QPixmap::fromImage(image);
    QPixmapCache::insert(key, cached);
    painter.drawPixmap(origin, cached);
}

QColor brightened(const QColor& color, double delta) {
    auto channel = [delta](double v) { return std::clamp(v + delta, 0.0, 1.0); };
    QColor out = QColor::fromRgbF(static_cast<float>(channel(color.redF())), static_cast<float>(channel(color.greenF())),
                                  static_cast<float>(channel(color.blueF())), color.alphaF());
    return out;
}

void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, double radius,
                    std::optional<QColor> fill) {
    if (!widget || !widget->hasFocus()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const double inset = fill ? 2.5 : 1;
    const QColor ink = fill ? Theme::focusRingColor(widget, {*fill}) : Theme::focusRingColor(widget);
    painter.setPen(QPen(ink, 2));
    const double r = std::max(0.0, radius - inset);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), r, r);
    painter.restore();
}

}  // namespace vantrel::ui
