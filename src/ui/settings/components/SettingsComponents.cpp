#include "ui/settings/components/SettingsComponents.h"

#include "ui/design/Painting.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/SymbolTint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <array>

namespace vantrel::ui::settings {

QLabel* settingsLabel(const QString& text, const QFont& font, Theme::ThemeColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color.on(label));
    label->setPalette(pal);
    return label;
}

SettingsRow::SettingsRow(const QString& label, const std::optional<QString>& subtitle, QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    label_ = settingsLabel(label, Theme::font(13), Theme::textPrimary, this);
    label_->setWordWrap(true);
    texts->addWidget(label_);
    if (subtitle) {
        auto* sub = settingsLabel(*subtitle, Theme::font(12), Theme::textSecondary, this);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (control_) {
        control_->setParent(this);
        if (control_->accessibleName().isEmpty()) control_->setAccessibleName(label);
        if (subtitle && control_->accessibleDescription().isEmpty()) control_->setAccessibleDescription(*subtitle);
        row->addWidget(control_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::withOpacity(Theme::textPrimary.on(this), 0.08));
}

SettingsGroupHeader::SettingsGroupHeader(const QString& title, QWidget* parent) : QLabel(title, parent) {
    setFont(Theme::font(15, QFont::DemiBold));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::textPrimary.on(this));
    setPalette(pal);
    setContentsMargins(0, 4, 0, 0);
}

SettingsCard::SettingsCard(const std::optional<QString>& title, const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(0);
    if (title || subtitle) {
        auto* header = new QVBoxLayout;
        header->setSpacing(2);
        header->setContentsMargins(0, 0, 0, 8);
        if (title) header->addWidget(settingsLabel(*title, Theme::font(15, QFont::DemiBold), Theme::textPrimary, this));
        if (subtitle) {
            auto* sub = settingsLabel(*subtitle, Theme::font(12), Theme::textSecondary, this);
            sub->setWordWrap(true);
            header->addWidget(sub);
        }
        outer->addLayout(header);
    }
    content_ = new QVBoxLayout;
    content_->setSpacing(0);
    outer->addLayout(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

SettingsRow* SettingsCard::addRow(SettingsRow* row) {
    if (content_->count() > 0) content_->addWidget(new SettingsDivider(this));
    content_->addWidget(row);
    return row;
}

QWidget* SettingsCard::addHideableRow(QWidget* row) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsDivider(box));
    layout->addWidget(row);
    content_->addWidget(box);
    return box;
}

void paintRoundedFill(QWidget& widget, double radius, const QColor& color) {
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget.rect()), radius, radius);
    p.fillPath(path, color);
}

void SettingsCard::paintEvent(QPaintEvent*) { paintRoundedFill(*this, 10, Theme::controlBackground.on(this)); }

SettingsScrollContent::SettingsScrollContent(QWidget* parent) : QScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls inside, never to the page itself
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget;
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(20);
    column_->addStretch(1);
    setWidget(inner);
    // setWidget turns the page's background on; the page is drawn over the window.
    inner->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(38, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = isChecked() ? Theme::accent.color() : Theme::withOpacity(Theme::textPrimary.on(this), 0.2);
    if (!isEnabled()) fill = Theme::withOpacity(fill, 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    paintFocusRing(p, this, rect(), height() / 2.0, isChecked() ? std::optional<QColor>(fill) : std::nullopt);
}

namespace {

// A wheel turned while the pointer passes over a picker scrolls the page; only a picker the user
// focused (clicked or tabbed to) takes it as a choice. A passing notch over the retention picker
// once changed what history is kept.
class FocusedWheelComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (hasFocus())
            QComboBox::wheelEvent(event);
        else
            event->ignore();  // on to the scroll area
    }
};

}  // namespace

QComboBox* settingsPicker(int width, QWidget* parent) {
    auto* picker = new FocusedWheelComboBox(parent);
    picker->setFocusPolicy(Qt::StrongFocus);  // the default lets a wheel give it focus
    picker->setFixedWidth(width);
    picker->setFont(Theme::font(13));
    return picker;
}

bool drawsInOwnColors(std::string_view symbol) {
    // Built on each call: the list is tiny and this keeps no table of its own alive.
    constexpr std::array<std::string_view, 13> names{
        "lock.shield.fill", "lock.shield", "wifi", "wifi.router.fill", "battery.100", "battery.75", "battery.50",
        "battery.25", "battery.0", "bell.badge.fill", "bell.fill", "waveform", "person.crop.circle.badge.checkmark"};
    for (auto name : names)
        if (name == symbol) return true;
    return false;
}

QColor styledSymbolColor(std::string_view symbol, const QColor& foreground, const QWidget* widget) {
    // Symbols with their own colours are drawn in the shield's blue here; we have one ink per drawing.
    if (drawsInOwnColors(symbol)) return QColor::fromRgbF(0.0f, 0.48f, 1.0f);
    if (auto tint = symbolTintCategory(symbol)) return symbolTintColor(*tint, widget);
    return foreground;
}

QPixmap styledSymbolPixmap(std::string_view symbol, double points, const QColor& foreground, const QWidget* widget) {
    const double dpr = widget ? widget->devicePixelRatioF() : 1.0;
    return symbolPixmap(symbol, points, QBrush(styledSymbolColor(symbol, foreground, widget)), dpr);
}

}  // namespace vantrel::ui::settings
