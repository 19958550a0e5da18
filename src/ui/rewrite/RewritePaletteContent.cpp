#include "ui/rewrite/WidgetText.h"
#include "ui/rewrite/RewritePaletteContent.h"

#include "ui/design/Theme.h"
#include "ui/rewrite/RewritePaletteCards.h"
#include "ui/design/SymbolIcons.h"
#include "ui/rewrite/model/PaletteContentModel.h"
#include "ui/rewrite/model/PalettePresentation.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantrel::ui {

namespace {

// A symbol drawn at a fixed size, hidden from assistive technology.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view symbol, double size, std::function<QBrush(const QRectF&)> brush, QWidget* parent)
        : QWidget(parent), symbol_(symbol), brush_(std::move(brush)) {
        setFixedSize(static_cast<int>(size), static_cast<int>(size));
        setAccessibleName({});
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        paintSymbol(p, symbol_, r, brush_(r));
    }

private:
    std::string_view symbol_;
    std::function<QBrush(const QRectF&)> brush_;
};

QLabel* label(std::string_view text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(qs(text), parent);
    l->setFont(font);
    setRoleColor(l, QPalette::WindowText, color);
    return l;
}

// The round close button: a 32 pt circle with an "xmark".
class CloseButton : public QToolButton {
public:
    explicit CloseButton(QWidget* parent) : QToolButton(parent) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(qs(PaletteContentModel::kCloseLabel));
        setAccessibleDescription(qs(PaletteContentModel::kCloseHint));
        setProperty("accessibleValue", qs(PaletteContentModel::kCloseValue));
        setToolTip(qs(PaletteContentModel::kCloseTooltip));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Theme::surfaceElevated.on(this));
        p.setPen(QPen(Theme::withOpacity(Theme::border.on(this), 0.25), 0.5));
        p.drawEllipse(r);
        paintSymbol(p, "xmark", QRectF(r.center().x() - 6, r.center().y() - 6, 12, 12),
                           Theme::textPrimary.on(this));
    }
};

}  // namespace

RewritePaletteContent::RewritePaletteContent(std::shared_ptr<PaletteContentModel> model, FontSizeScale scale,
                                             QWidget* parent)
    : PolishedPanel(PolishedPanel::liquidGlass(26), parent), model_(std::move(model)) {
    setAccessibleName(qs(PaletteContentModel::kTitle));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 26, 24, 24);
    header->setSpacing(0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    auto* sparkles = new SymbolView("sparkles", 34, [](const QRectF& r) { return QBrush(Theme::accentGradient(r)); }, this);
    titles->addWidget(sparkles, 0, Qt::AlignHCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    auto* title = label(PaletteContentModel::kTitle, Theme::scaledFont(18, scale, QFont::Bold), Theme::textPrimary.on(this), this);
    auto* subtitle = label(PaletteContentModel::kSubtitle, Theme::scaledFont(14, scale, QFont::Medium),
                           Theme::textSecondary.on(this), this);
    title->setAlignment(Qt::AlignHCenter);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    // A wrapped label does not ask for its second line by itself; large text sizes need it.
    const QFontMetricsF subtitleMetrics(subtitle->font());
    const double titleWidth = palette_layout::kWidth - 2 * 24 - 2 * 32;
    if (subtitleMetrics.horizontalAdvance(subtitle->text()) > titleWidth)
        subtitle->setMinimumHeight(static_cast<int>(std::ceil(2 * subtitleMetrics.lineSpacing())));
    words->addWidget(title);
    words->addWidget(subtitle);
    titles->addLayout(words);
    header->addSpacing(32);  // balances the close button so the titles sit in the middle
    header->addLayout(titles, 1);
    close_ = new CloseButton(this);
    close_->setFocusPolicy(Qt::NoFocus);  // Escape closes from the keyboard
    connect(close_, &QToolButton::clicked, this, [this] { model_->close(); });
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);

    // The action grid and the modes scroll together in one area, so a panel shorter than its
    // content (a laptop screen, large text) keeps its header and note and scrolls the cards.
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    // Clear without a style sheet: one that reached the scroll bar (a widget inside the scroll
    // area too) drew it as a bare line with arrows instead of the theme's handle.
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setMinimumHeight(0);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(palette_layout::kSideInset, 0, palette_layout::kSideInset,
                             model_->modes().empty() ? 24 : 16);
    grid->setSpacing(palette_layout::kGridSpacing);
    for (int c = 0; c < palette_layout::kColumns; ++c) grid->setColumnStretch(c, 1);
    const auto& actions = model_->visibleActions();
    const auto cardText = std::make_shared<PaletteCardText>(actions, scale);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto* card = new PaletteCard(*model_, actions[i], cardText, body);
        card->setFontSizeScale(scale);
        grid->addWidget(card, static_cast<int>(i / palette_layout::kColumns), static_cast<int>(i % palette_layout::kColumns));
        cards_.push_back(card);
    }
    if (actions.empty()) grid->setRowMinimumHeight(0, palette_layout::kCardHeight);
    bodyColumn->addLayout(grid);

    // Modes: the cards wrap two to a row; the panel is sized for two rows, further rows scroll.
    if (!model_->modes().empty()) {
        auto* section = new QVBoxLayout;
        section->setContentsMargins(0, 0, 0, 24);
        section->setSpacing(8);
        auto* modesLabel =
            label(PaletteContentModel::kModesLabel, Theme::tracked(Theme::scaledFont(11, scale, QFont::DemiBold), 0.05),
                  Theme::textSecondary.on(this), body);
        modesLabel->setContentsMargins(palette_layout::kSideInset, 0, palette_layout::kSideInset, 0);
        section->addWidget(modesLabel);
        auto* rows = new QGridLayout;
        rows->setContentsMargins(palette_layout::kSideInset, 0, palette_layout::kSideInset, 0);
        rows->setSpacing(palette_layout::kModeSpacing);
        int rowHeight = 0;
        for (std::size_t i = 0; i < model_->modes().size(); ++i) {
            auto* card = new PaletteCard(*model_, i, body);
            card->setFontSizeScale(scale);
            rows->addWidget(card, static_cast<int>(i / palette_layout::kModeColumns),
                            static_cast<int>(i % palette_layout::kModeColumns));
            rowHeight = std::max(rowHeight, card->sizeHint().height());
            cards_.push_back(card);
        }
        for (int c = 0; c < palette_layout::kModeColumns; ++c) rows->setColumnStretch(c, 1);
        section->addLayout(rows);
        bodyColumn->addLayout(section);
        const int modeRows = static_cast<int>((model_->modes().size() + palette_layout::kModeColumns - 1) /
                                              palette_layout::kModeColumns);
        hiddenModeRowsHeight_ =
            std::max(0, modeRows - palette_layout::kVisibleModeRows) * (rowHeight + rows->verticalSpacing());
    }
    bodyColumn->addStretch(1);
    scroller->setWidget(body);
    body->setAutoFillBackground(false);  // setWidget turns it on; the glass panel shows through
    scroller_ = scroller;
    column->addWidget(scroller, 1);

    // Privacy note.
    auto* note = new QWidget(this);
    note->setAccessibleName(qs(PaletteContentModel::kPrivacyLabel));
    note->setAccessibleDescription(qs(PaletteContentModel::kPrivacyNote));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(16, 0, 16, 24);
    noteRow->setSpacing(4);
    noteRow->addStretch(1);
    noteRow->addWidget(new SymbolView(
                           "lock.fill", 10, [note](const QRectF&) { return QBrush(Theme::successInk.on(note)); }, note),
                       0, Qt::AlignVCenter);
    noteRow->addWidget(label(PaletteContentModel::kPrivacyNote, Theme::scaledFont(11, scale, QFont::Medium),
                             Theme::textSecondary.on(this), note));
    noteRow->addStretch(1);
    column->addWidget(note);

    model_->setChangeHandler([this] { refresh(); });
}

RewritePaletteContent::~RewritePaletteContent() { model_->setChangeHandler(nullptr); }

int RewritePaletteContent::preferredHeight() const {
    return layout()->totalSizeHint().height() - scroller_->sizeHint().height() +
           scroller_->widget()->sizeHint().height() - hiddenModeRowsHeight_;
}

void RewritePaletteContent::refresh() {
    for (auto* card : cards_) card->refresh();
    const auto focused = model_->focusedCard();
    if (focused && *focused < cards_.size()) scroller_->ensureWidgetVisible(cards_[*focused], 0, 4);
}

}  // namespace vantrel::ui
