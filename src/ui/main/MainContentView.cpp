/*
 * Shows a sidebar list beside a detail area and keeps both in step with one model. Picking a row
 * only tells the model. render(), registered as the model's change callback, then moves the list's
 * current row, builds a page if the model's page generation has moved on, and fills and places the
 * banner and toast. A settings change on the application state runs render() too, mainly for the
 * text size. Both messages are children of the detail area but stay out of its layout, so they
 * float over the page and have to be placed and raised by hand.
 */
#include "ui/main/MainContentView.h"

#include "app/AppState.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/main/MainWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel::ui {
namespace {

constexpr int kSidebarWidth = 200;
constexpr int kMessageSide = 24;
constexpr int kMessageTop = 16;

// Says truthfully that a section's page is not part of this build yet.
QWidget* placeholderPage(MainSection section, const MainPageContext& context) {
    auto* page = new RoundedBox(Theme::background, 0);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(40, 40, 40, 40);
    // The stretches share spare height 1 to 2, so the text sits above the middle: with 300 px to
    // spare, 100 go above it and 200 below.
    v->addStretch(1);
    auto* heading = makeLabel(qs(info(section).title), 22, QFont::DemiBold, Theme::textPrimary);
    heading->setAlignment(Qt::AlignCenter);
    v->addWidget(heading);
    QString text = QStringLiteral("This page is not available in this version of Vantrel yet.");
    // buildPage() fills in the requested settings section for this section alone; for the others
    // the context still holds its default.
    if (section == MainSection::settings)
        text = QStringLiteral("The settings pages are not available in this version of Vantrel yet.\nRequested page: %1")
                   .arg(qs(title(context.settingsSection)));
    auto* body = makeLabel(text, 13, QFont::Normal, Theme::textSecondary);
    body->setObjectName(QStringLiteral("placeholderText"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    v->addWidget(body);
    v->addStretch(2);
    return page;
}

}  // namespace

// The widgets are made first, then the callbacks, then the first render() runs, because render()
// dereferences the list, the detail area and both message views.
MainContentView::MainContentView(AppState& state, MainWindowPages pages, QWidget* parent)
    : QWidget(parent), state_(state), pages_(std::move(pages)) {
    setObjectName(QStringLiteral("MainContentView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new QListWidget;
    sidebar_->setObjectName(QStringLiteral("MainSidebar"));
    sidebar_->setAccessibleName(QStringLiteral("Sections"));
    sidebar_->setFixedWidth(kSidebarWidth);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(16, 16));
    sidebar_->setSpacing(2);
    sidebar_->setFont(Theme::font(13));
    sidebar_->setStyleSheet(QStringLiteral("QListWidget { background: %1; padding: 12px 8px; outline: 0; }"
                                           "QListWidget::item { color: %2; padding: 6px 8px; border-radius: 6px; }"
                                           "QListWidget::item:selected { background: %3; color: %2; }"
                                           // `outline: 0` drops the dotted frame: the focused list
                                           // rings its current section instead.
                                           "QListWidget::item:focus { border: 2px solid %4; }")
                                .arg(Theme::surfaceSecondary.on(this).name(), Theme::textPrimary.on(this).name(),
                                     Theme::withOpacity(Theme::accent.color(), 0.22).name(QColor::HexArgb),
                                     Theme::accent.color().name()));
    // Rows follow the order of kMainSections, while render() uses the section's enum value as the
    // row number, so the table and the enum must keep the same order.
    for (const auto& section : kMainSections) {
        auto* item = new QListWidgetItem(symbolIcon(section.symbol, Theme::accent.color(), 16), qs(section.title));
        item->setData(Qt::AccessibleTextRole, qs(section.title));
        sidebar_->addItem(item);
    }
    row->addWidget(sidebar_);
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int index) {
        // The list reports -1 when it has no current row; the check keeps that out of the array
        // access.
        if (index >= 0 && index < static_cast<int>(kMainSections.size())) model_.select(kMainSections[index].section);
    });

    detail_ = new QWidget;
    detailLayout_ = new QVBoxLayout(detail_);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detail_, 1);

    banner_ = new TopMessageView(detail_);
    banner_->setObjectName(QStringLiteral("FallbackBanner"));
    banner_->onTap = [this] { model_.fallbackBannerTapped(); };
    banner_->onDismiss = [this] { model_.dismissFallbackBanner(); };
    toast_ = new TopMessageView(detail_);
    toast_->setObjectName(QStringLiteral("MigrationToast"));
    // The toast leads nowhere, so a click on it does the same as its close button.
    toast_->onTap = toast_->onDismiss = [this] { model_.dismissMigrationToast(); };

    model_.setOnChange([this] { render(); });
    // The banner's text follows the text-size setting while it shows.
    stateToken_ = state_.addObserver([this](AppState::Property property) {
        if (property == AppState::Property::settings) render();
    });
    render();
}

// Both callbacks capture this. The observer has to leave the application state before the view
// goes, and the model's callback is emptied so that nothing calls render() during teardown.
MainContentView::~MainContentView() {
    state_.removeObserver(stateToken_);
    model_.setOnChange({});
}

void MainContentView::render() {
    const int index = static_cast<int>(model_.selectedSection());
    if (sidebar_->currentRow() != index) {
        // Without the blocker, setCurrentRow() would emit currentRowChanged and call the model's
        // select() again from inside render().
        const QSignalBlocker block(sidebar_);
        sidebar_->setCurrentRow(index);
    }
    // The built generation starts at -1, so a model starting at 0 gets its page on the first
    // render. While the number stays the same, the page and whatever the user has done in it are
    // kept.
    if (builtGeneration_ != model_.pageGeneration()) buildPage();
    const FontSizeScale scale = state_.settings().fontSizeScale;
    banner_->setVisible(model_.banner().has_value());
    if (model_.banner()) banner_->show(*model_.banner(), scale);
    toast_->setVisible(model_.toast().has_value());
    if (model_.toast()) toast_->show(*model_.toast(), scale);
    // Comes last because each message's height depends on the text and font set just above.
    placeMessages();
}

void MainContentView::buildPage() {
    // Recorded before the factory runs, so a render() triggered while the page is being made
    // doesn't start a second build of the same generation.
    builtGeneration_ = model_.pageGeneration();
    if (page_) {
        // The old page may hold the control whose click led here, so it is deleted later. Hiding
        // it at once stops it taking up room in the layout until then.
        page_->hide();
        page_->deleteLater();
    }
    const MainSection section = model_.selectedSection();
    MainPageContext context{state_};
    if (section == MainSection::settings) context.settingsSection = model_.takeSettingsSection();
    const auto factory = pages_.factories.find(section);
    // A section with no entry and one with an empty function both get the placeholder; calling an
    // empty std::function would throw.
    page_ = factory != pages_.factories.end() && factory->second ? factory->second(context) : placeholderPage(section, context);
    detailLayout_->addWidget(page_);
    // The new page is stacked above its older siblings and would cover both messages unless they
    // were raised again.
    banner_->raise();
    toast_->raise();
}

void MainContentView::placeMessages() {
    // An 800 px detail area gives 800 - 2 * 24 = 752 px.
    const int width = detail_->width() - 2 * kMessageSide;
    for (TopMessageView* view : {banner_, toast_})
        view->setGeometry(kMessageSide, kMessageTop, width, view->heightForWidth(width));
    toast_->raise();  // over the banner when both show
}

void MainContentView::resizeEvent(QResizeEvent*) { placeMessages(); }

TopMessageView::TopMessageView(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16 + 16 + 16, 8, 16, 8);  // the symbol is painted in the first 16 + 16
    row->setSpacing(16);
    text_ = new QLabel;
    text_->setWordWrap(true);
    setLabelColor(text_, Theme::textPrimary);
    row->addWidget(text_, 1);
    close_ = new QPushButton;
    close_->setFlat(true);
    close_->setFixedSize(22, 22);
    close_->setIcon(symbolIcon("xmark", Theme::textSecondary.on(this), 11));
    close_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 11px; }")
                              .arg(Theme::withOpacity(Theme::textSecondary.on(this), 0.12).name(QColor::HexArgb)));
    close_->setAccessibleName(QStringLiteral("Dismiss notification"));
    // The callback is looked up at click time, so the owner can assign it after construction.
    connect(close_, &QPushButton::clicked, this, [this] {
        if (onDismiss) onDismiss();
    });
    row->addWidget(close_, 0, Qt::AlignVCenter);
    setAccessibleName(QStringLiteral("AI provider fallback"));
    setAccessibleDescription(QStringLiteral("Open Settings to configure your AI provider."));
    setToolTip(QStringLiteral("Click to open Settings \u2192 AI & Model"));
    setCursor(Qt::PointingHandCursor);
    hide();
}

// Hides QWidget::show() and doesn't resize the view: the caller must place it again afterwards,
// since a longer text or larger font can need another height.
void TopMessageView::show(const TopMessage& message, FontSizeScale scale) {
    icon_ = message.icon;
    text_->setFont(Theme::scaledFont(14, scale));
    text_->setText(QString::fromStdString(message.message));
    text_->setAccessibleName(text_->text());
    setVisible(true);
    // The symbol is painted by hand, so a change of icon alone needs this to appear.
    update();
}

QString TopMessageView::message() const { return text_->text(); }

int TopMessageView::heightForWidth(int width) const {
    // Takes off the left margin, the gap, the close button and the right margin: 752 - 48 - 16 -
    // 22 - 16 = 650 px for text. The floor of 40 keeps the measuring width positive in a very
    // narrow view.
    const int textWidth = std::max(40, width - 48 - 16 - 22 - 16);
    const QFontMetrics m(text_->font());
    const int lines = std::min(2, std::max(1, m.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text_->text()).height() / m.lineSpacing()));
    // The 16 is the top and bottom margin. At 17 px line spacing, one line needs 33 and is lifted
    // to 38, which just fits the 22 px button and its margins; two lines give 50. Longer messages
    // still get two lines.
    return std::max(38, lines * m.lineSpacing() + 16);
}

void TopMessageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole rim inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::warning(0.35), 1));
    p.setBrush(Theme::background.on(this));
    p.drawRoundedRect(r, 12, 12);
    paintSymbol(p, icon_, QRectF(16, (height() - 16) / 2.0, 16, 16), Theme::warningInk.on(this));
}

// Acts on release, and only inside the view, so dragging off before letting go cancels the click.
void TopMessageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
}

}  // namespace vantrel::ui
