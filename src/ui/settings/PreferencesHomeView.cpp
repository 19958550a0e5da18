#include "ui/settings/PreferencesHomeView.h"

#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "platform/Platform.h"
#include "ui/design/FlowLayout.h"
#include "ui/design/Painting.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/settings/PreferencesAIAndModelView.h"
#include "ui/settings/PreferencesGeneralView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <any>

namespace vantrel::ui::settings {
namespace {

// A section chip: symbol and title on a rounded fill, the accent when selected.
class SectionChip : public QAbstractButton {
public:
    SectionChip(const SectionInfo& info, QWidget* parent) : QAbstractButton(parent), info_(info) {
        setText(widgetLabel(qs(info.title)));
        setAccessibleName(qs(info.title));
        setCheckable(true);
        setFont(Theme::font(14, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const int text = fontMetrics().horizontalAdvance(labelText(this->text()));
        const int width = 16 + 14 + 7 + text + 16;
        return {std::max(80, width), 10 + std::max(17, fontMetrics().height()) + 10};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 7, 7);
        p.fillPath(path, isChecked() ? Theme::accent.color() : Theme::controlBackground.on(this));
        const QColor foreground = isChecked() ? QColor(Qt::white) : Theme::textPrimary.on(this);
        const QString title = labelText(text());
        const int content = 14 + 7 + fontMetrics().horizontalAdvance(title);
        double x = (width() - content) / 2.0;
        const double symbolTop = (height() - 14) / 2.0;
        // A tint of its own would not show on the accent (purple on purple): the selected chip's
        // symbol takes its white text colour.
        p.drawPixmap(QRectF(x, symbolTop, 14, 14),
                     isChecked() ? symbolPixmap(info_.symbol, 14, QBrush(foreground), devicePixelRatioF())
                                 : styledSymbolPixmap(info_.symbol, 14, foreground, this),
                     QRectF());
        x += 14 + 7;
        p.setPen(foreground);
        p.setFont(font());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        paintFocusRing(p, this, QRectF(rect()), 9,
                       isChecked() ? std::optional<QColor>(Theme::accent.color()) : std::nullopt);
    }

private:
    SectionInfo info_;
};

// The bar behind the chips: 5 pt around them on the control background at half opacity. The
// chips stand in one row where the page has the room; a narrower page (an 800-pixel screen)
// wraps them onto a second row rather than squeezing their titles.
class SectionBar : public QWidget {
public:
    using QWidget::QWidget;

    QSize sizeHint() const override {
        QSize row(0, 0);
        const QLayout* chips = layout();
        for (int i = 0; chips && i < chips->count(); ++i) {
            const QSize chip = chips->itemAt(i)->sizeHint();
            row = QSize(row.width() + chip.width() + (i ? kChipSpacing : 0), std::max(row.height(), chip.height()));
        }
        return row.grownBy(chips ? chips->contentsMargins() : QMargins());
    }
    static constexpr int kChipSpacing = 6;

protected:
    void paintEvent(QPaintEvent*) override {
        paintRoundedFill(*this, 9, Theme::withOpacity(Theme::controlBackground.on(this), 0.5));
    }
};

}  // namespace

PreferencesHomeView::PreferencesHomeView(PreferencesServices services, PreferencesSection start, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), selected_(start) {
    setObjectName(QStringLiteral("PreferencesHomeView"));
    if (!services_.appState) services_.appState = &AppState::shared();
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(24, 24, 24, 0);
    auto* bar = new SectionBar(this);
    auto* chips = new FlowLayout(SectionBar::kChipSpacing, bar);
    chips->setContentsMargins(5, 5, 5, 5);
    for (const auto& info : kSectionChips) {
        auto* chip = new SectionChip(info, bar);
        const PreferencesSection section = info.section;
        // Not `clicked`: an assistive technology's "toggle" changes the check state without a
        // click, and must switch the page all the same; turning the shown section off keeps it on.
        QObject::connect(chip, &QAbstractButton::toggled, this, [this, section](bool on) {
            if (on != (section == selected_)) select(section);
        });
        chips->addWidget(chip);
        chips_.push_back(chip);
    }
    barRow->addWidget(bar);
    barRow->addStretch(1);
    layout_->addLayout(barRow);

    navigation_ = platform::ObserverRegistration(
        platform::Platform::notifications(),
        platform::Platform::notifications().addObserver(
            std::string(NotificationName::navigateToPreferencesSection), [this](const platform::Notification& n) {
                if (const auto section = requestedSection(n)) select(*section);
            }));
    showPage();
}

QAbstractButton* PreferencesHomeView::chip(PreferencesSection section) const {
    return chips_.at(static_cast<std::size_t>(section));
}

void PreferencesHomeView::select(PreferencesSection section) {
    // The same section keeps its page and whatever was edited on it.
    if (section == selected_ && page_) {
        chip(section)->setChecked(true);
        return;
    }
    selected_ = section;
    showPage();
}

void PreferencesHomeView::showPage() {
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(static_cast<std::size_t>(selected_) == i);
    if (page_) {
        // The page may be the sender of the signal that brought us here.
        page_->hide();
        layout_->removeWidget(page_);
        page_->deleteLater();
    }
    page_ = makePage(selected_);
    layout_->addWidget(page_, 1);
}

QWidget* PreferencesHomeView::makePage(PreferencesSection section) {
    AppState& state = *services_.appState;
    switch (section) {
    case PreferencesSection::general: return new PreferencesGeneralView(state, this);
    case PreferencesSection::aiAndModel: return new PreferencesAIAndModelView(state, services_.modelDownloads, this);
    case PreferencesSection::shortcuts: return new PreferencesShortcutsView(state, nullptr, this);
    case PreferencesSection::smartContext: return new PreferencesSmartContextView(state, this);
    case PreferencesSection::advanced: {
        auto hooks = services_.advanced;
        QPointer<PreferencesHomeView> self(this);
        auto hostAfter = hooks.afterReset;
        hooks.afterReset = [self, hostAfter](const AppSettings& before) {
            if (hostAfter) hostAfter(before);
            // Rebuilt once the confirmation has returned, so the page shows the defaults.
            QTimer::singleShot(0, [self] {
                if (self) self->showPage();
            });
        };
        return new PreferencesAdvancedView(state, std::move(hooks), this);
    }
    }
    return new QWidget(this);
}

QWidget* makePreferencesHome(PreferencesServices services, PreferencesSection start, QWidget* parent) {
    return new PreferencesHomeView(std::move(services), start, parent);
}

PreferencesWindow::~PreferencesWindow() { delete home_.data(); }

void PreferencesWindow::show(std::optional<PreferencesSection> section) {
    if (!home_) {
        home_ = new PreferencesHomeView(services_);
        home_->setAttribute(Qt::WA_DeleteOnClose);
        home_->setWindowTitle(QStringLiteral("Vantrel Settings"));
        home_->resize(720, 640);
    }
    if (section) home_->select(*section);
    home_->show();
    home_->raise();
    home_->activateWindow();
}

}  // namespace vantrel::ui::settings
