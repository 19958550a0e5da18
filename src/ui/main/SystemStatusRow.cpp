#include "ui/main/SystemStatusRow.h"

#include "ui/design/Contrast.h"
#include "ui/design/Painting.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/main/MainWidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel::ui {
namespace {

// The symbol in its tint, centred on a 28 pt tile of the control background.
class IconTile : public QWidget {
public:
    explicit IconTile(std::string icon, QWidget* parent = nullptr) : QWidget(parent), icon_(std::move(icon)) {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::controlBackground.on(this));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // Symbols with a tint of their own wear it; others take the primary text colour.
        const auto tint = symbolTintCategory(icon_);
        const QColor color = tint ? symbolTintColor(*tint, this) : Theme::textPrimary.on(this);
        paintSymbol(p, icon_, QRectF(7, 7, 14, 14), color);
    }

private:
    std::string icon_;
};

class Dot : public QWidget {
public:
    Dot(Theme::ThemeColor color, QWidget* parent = nullptr) : QWidget(parent), color_(color) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_.on(this));
        p.drawEllipse(QRectF(rect()));
    }

private:
    Theme::ThemeColor color_;
};

// White 11 pt text on a 5 pt rounded fill of the status colour.
class StatusButton : public QPushButton {
public:
    StatusButton(const QString& text, Theme::ThemeColor color, QWidget* parent = nullptr)
        : QPushButton(widgetLabel(text), parent), color_(color) {
        setFont(Theme::font(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        const QSize text_size = fontMetrics().size(Qt::TextSingleLine, text);
        setFixedSize(text_size.width() + 20, text_size.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The status colour as it is may be too light under white text (grey in dark, green, amber).
        const QColor status = color_.on(this);
        const Rgba fill =
            fillUnderLightInk({static_cast<std::uint8_t>(status.red()), static_cast<std::uint8_t>(status.green()),
                               static_cast<std::uint8_t>(status.blue()), 255},
                              {255, 255, 255, 255}, kTextContrast);
        const QColor shown(fill.red, fill.green, fill.blue);
        p.setBrush(isDown() ? shown.darker(115) : shown);
        p.drawRoundedRect(QRectF(rect()), 5, 5);
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, labelText(text()));
        paintFocusRing(p, this, rect(), 5, shown);
    }

private:
    Theme::ThemeColor color_;
};

}  // namespace

SystemStatusRow::SystemStatusRow(const std::string& icon, const QString& label, const QString& statusText,
                                 Theme::ThemeColor statusColor, std::optional<QString> actionTitle,
                                 std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(16);
    row->addWidget(new IconTile(icon));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(label, 13, QFont::Medium, Theme::textPrimary));
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(new Dot(statusColor), 0, Qt::AlignVCenter);
    status->addWidget(makeLabel(statusText, 11, QFont::Normal, Theme::textSecondary));
    status->addStretch(1);
    texts->addLayout(status);
    row->addLayout(texts, 1);
    if (actionTitle && action) {
        button_ = new StatusButton(*actionTitle, statusColor);
        button_->setAccessibleName(*actionTitle + " " + label);
        QObject::connect(button_, &QAbstractButton::clicked, this, [action] { action(); });
        row->addWidget(button_, 0, Qt::AlignVCenter);
    }
}

}  // namespace vantrel::ui
