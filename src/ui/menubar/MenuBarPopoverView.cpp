/*
 * Builds and paints the fixed-size menu bar popover, which shows one of three stacked pages: rest,
 * recording or polishing. The constructor builds the pages once; after that refresh() reads the
 * model and pushes its state into the existing widgets, while clicks go back to the model through
 * connected lambdas. Nothing here subscribes to the model, so the owner has to call refresh() when
 * it changes. Labels are registered in styled_ with their text style, and restyle() turns those
 * entries into fonts and colours. The recent list is rebuilt at run time, so its labels must leave
 * styled_ before they are destroyed.
 */
#include "ui/menubar/MenuBarPopoverView.h"

#include "ui/design/IconBadge.h"
#include "ui/design/IntelligenceGlowBorder.h"
#include "ui/design/Painting.h"
#include "ui/design/PulsingCircle.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/ToggleSwitch.h"
#include "ui/menubar/PopoverButtons.h"
#include "ui/menubar/RecentTranscriptionRow.h"

#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vantrel::ui {
namespace {

// Cap on the height of the recent list, in points. rebuildRecent() fixes the scroll area to the
// smaller of this and the content's height.
constexpr int kRecentMaxHeight = 180;

// A fixed-size widget drawn by a function: the brand logo and the two status indicators.
class Canvas : public QWidget {
public:
    Canvas(QSize size, std::function<void(QPainter&, const QRectF&, const QWidget*)> paint, QWidget* parent = nullptr)
        : QWidget(parent), size_(size), paint_(std::move(paint)) {
        // Sets minimum and maximum alike. A caller can lower the minimum afterwards, as the logo
        // does, and the layout may then shrink the widget while size_ stays its preferred size.
        setFixedSize(size);
        // Clicks pass through to the widget underneath, so a canvas laid over text or inside a row
        // does not swallow them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Its size, also when it may be given less.
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The function gets the current rectangle rather than size_, so a drawing that should
        // shrink with its widget must scale itself to it.
        paint_(p, QRectF(rect()), this);
    }

private:
    QSize size_;
    std::function<void(QPainter&, const QRectF&, const QWidget*)> paint_;
};

// A filled rounded rectangle behind its children; optionally outlined.
class Card : public QWidget {
public:
    Card(double radius, Theme::ThemeColor fill, std::optional<Theme::ThemeColor> border, QWidget* parent = nullptr)
        : QWidget(parent), radius_(radius), fill_(std::move(fill)), border_(std::move(border)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 0.5 pt outline is centred on its path, so a quarter point falls on either side. The
        // inset of 0.25 keeps the outer half inside the widget, where it is not clipped.
        const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        // Colours are kept as theme colours and resolved at paint time, so a repaint is enough to
        // pick up a changed appearance.
        p.fillPath(continuousRoundedRect(r, radius_), fill_.on(this));
        if (border_) {
            p.setPen(QPen(border_->on(this), 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(continuousRoundedRect(r, radius_));
        }
    }

private:
    double radius_;
    Theme::ThemeColor fill_;
    std::optional<Theme::ThemeColor> border_;
};

// The shortcut hint: accent text on an accent capsule at 10%. While the shortcut is held it is the
// way out: a click, Return or Space runs `onActivate`.
class CapsuleLabel : public QLabel {
public:
    // Room between the text and the capsule's edge: the capsule fills the whole label, while
    // QLabel draws its text inside the margins.
    CapsuleLabel() { setContentsMargins(8, 2, 8, 2); }

    // Sets or clears the action. An empty function turns the label back into plain text: arrow
    // cursor, no keyboard focus, and events left to QLabel. It may be called repeatedly, as
    // refresh() does for the hint.
    void setActivation(std::function<void()> activate) {
        onActivate_ = std::move(activate);
        setCursor(onActivate_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(onActivate_ ? Qt::StrongFocus : Qt::NoFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The action runs on release and only inside the label, so pressing and then dragging off
        // cancels the click.
        if (onActivate_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onActivate_();
        else
            QLabel::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
        if (onActivate_ && press)
            onActivate_();
        else
            QLabel::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QLabel::paintEvent opens its own, since a
            // widget can have only one active painter at a time. The order also puts the text on
            // top of the capsule.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::accent(0.1));
            const QRectF r(rect());
            // A radius of half the height makes the ends semicircles: a label 20 high gets a
            // radius of 10.
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        QLabel::paintEvent(event);
    }

private:
    std::function<void()> onActivate_;
};

// A radial fade from `color` at the centre (radius 40) to clear (radius 80), times `scale`.
void paintHalo(QPainter& p, const QRectF& r, const QColor& color, double scale = 1.0) {
    // Stop positions are fractions of the radius of 80: 0.5 lies at 40, and everything nearer the
    // centre takes that first stop's colour. The ellipse ends at 60, position 0.75, halfway
    // through the fade, which makes it 120 wide and fits it to a 120 pt canvas at scale 1.
    QRadialGradient g(r.center(), 80 * scale);
    g.setColorAt(0.5, color);
    // The end colour differs from the start only in alpha, so the hue stays the same across the
    // fade.
    QColor clear = color;
    clear.setAlpha(0);
    g.setColorAt(1.0, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r.center(), 60 * scale, 60 * scale);
}

void paintDisc(QPainter& p, const QPointF& centre, const QColor& from, const QColor& to) {
    // A disc of radius 40 around the centre. On a 120 pt canvas the centre is (60, 60), so the
    // square runs from (20, 20) to (100, 100) and the gradient follows its diagonal.
    const QRectF disc(centre.x() - 40, centre.y() - 40, 80, 80);
    QLinearGradient g(disc.topLeft(), disc.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(disc);
}

// The preview box: its last line fades into the panel under a 20 pt gradient.
class PreviewBox : public Card {
public:
    PreviewBox() : Card(6, Theme::surface, std::nullopt) {
        // The width of 1 is a placeholder until resizeEvent() stretches the strip over the box.
        // The strip belongs to no layout, so its place is set by hand there.
        fade_ = new Canvas(QSize(1, 20), [](QPainter& p, const QRectF& r, const QWidget* w) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            QColor end = Theme::panelBackground.on(w);
            QColor start = end;
            start.setAlpha(0);
            g.setColorAt(0, start);
            g.setColorAt(1, end);
            p.fillRect(r, g);
        }, this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        Card::resizeEvent(event);
        fade_->setFixedSize(width(), 20);
        fade_->move(0, height() - 20);
        // The preview label joins the box after the strip was created and so is stacked above it.
        // Raising the strip on each resize puts it back over the text.
        fade_->raise();
    }

private:
    Canvas* fade_;
};

QString formattedTimestamp(platform::WallTime t) {
    // Fractions of a millisecond are dropped. The clock must count from the Unix epoch, because
    // that is what fromMSecsSinceEpoch expects; the result is shown in local time and the user's
    // locale.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

// Wraps a widget in a box with its own margins, for columns that have no side margins themselves.
// The box takes over `inner` but has no parent yet: the caller must add it to a layout, which then
// owns both.
QWidget* padded(QWidget* inner, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(left, top, right, bottom);
    l->addWidget(inner);
    return box;
}

}  // namespace

// Keeps a reference to the model, which must outlive the view: handlers, restyle() and the toggle
// icon's painting read it long after construction.
MenuBarPopoverView::MenuBarPopoverView(MenuBarPopoverModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(kWidth, kHeight);
    setAccessibleName(QStringLiteral("Vantrel menu"));
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    restPage_ = buildRestPage();
    recordingPage_ = buildRecordingPage();
    polishingPage_ = buildPolishingPage();
    // The order matters: refresh() uses the numeric value of PopoverLayout as the page index, so
    // pages must be added in the order of that enum.
    pages_->addWidget(restPage_);
    pages_->addWidget(recordingPage_);
    pages_->addWidget(polishingPage_);
    // Must come last, since it writes to labels and buttons on all three pages, whichever one is
    // showing.
    refresh();
}

// Creates a label and registers it for restyle(), which is what gives it font and colour. styled_
// holds a bare pointer, so a label that is deleted earlier than the view has to be taken out of
// the list first.
QLabel* MenuBarPopoverView::styledLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    styled_.emplace_back(label, std::move(style));
    return label;
}

QWidget* MenuBarPopoverView::buildRestPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setAccessibleName(QStringLiteral("Vantrel"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(16);
    // Room above the logo, given up first when the texts need it.
    headerColumn->addSpacerItem(new QSpacerItem(0, 32, QSizePolicy::Minimum, QSizePolicy::Preferred));
    auto* logo = new Canvas(QSize(120, 120), [](QPainter& p, const QRectF& r, const QWidget*) {
        // The scale follows the shorter side, so the logo stays square when it loses height. At a
        // height of 60 the scale is 0.5: the image is 40 wide instead of 80, and the halo's
        // ellipse has a radius of 30, just filling the height.
        const double scale = std::min(r.width(), r.height()) / 120;
        paintHalo(p, r, Theme::accent(0.2), scale);
        const double half = 40 * scale;
        QIcon(QStringLiteral(":/vantrel/vantrel.svg"))
            .paint(&p, QRectF(r.center().x() - half, r.center().y() - half, 2 * half, 2 * half).toRect());
    });
    // The logo gives up height, drawn smaller, before the texts under it run into it (a note
    // about a shortcut, a larger text size).
    logo->setMinimumHeight(40);
    headerColumn->addWidget(logo, 0, Qt::AlignHCenter);
    title_ = styledLabel(QStringLiteral("Write with your voice"), {kPopoverTextSize, QFont::Normal, 0, Theme::textPrimary});
    headerColumn->addWidget(title_, 0, Qt::AlignHCenter);
    hint_ = new CapsuleLabel;
    // Registered by hand because styledLabel() creates plain QLabels, and this one has to be a
    // CapsuleLabel for refresh() to set its activation.
    styled_.emplace_back(hint_, TextStyle{kPopoverSmallSize, QFont::Medium, 0, Theme::accent});
    hint_->setAccessibleDescription(QStringLiteral("Dictation shortcut"));
    headerColumn->addWidget(hint_, 0, Qt::AlignHCenter);
    // A rewrite shortcut kept from Vantrel, under the dictation one; the way to another.
    auto* note = new CapsuleLabel;
    rewriteNote_ = note;
    rewriteNote_->setObjectName(QStringLiteral("rewriteShortcutNote"));
    // The width of the popover, so that a larger text size wraps it rather than cutting it off.
    rewriteNote_->setWordWrap(true);
    rewriteNote_->setAlignment(Qt::AlignCenter);
    styled_.emplace_back(rewriteNote_, TextStyle{kPopoverSmallSize, QFont::Medium, 0, Theme::warningInk});
    // This chip keeps its action for good and is merely shown or hidden by refresh(), while the
    // hint above gains and loses its action with the model's state.
    note->setActivation([this] { model_.openShortcutSettings(); });
    headerColumn->addWidget(rewriteNote_);
    picker_ = new ProviderPickerButton;
    picker_->setAccessibleName(QStringLiteral("AI polish provider"));
    connect(picker_, &QAbstractButton::clicked, this, [this] { showProviderMenu(); });
    headerColumn->addWidget(picker_);
    column->addWidget(header);
    // This stretch and its twin below the list share the spare height, which keeps the list midway
    // between header and footer when it is short.
    column->addStretch(1);
    column->addSpacing(8);

    recentScroll_ = new QScrollArea;
    recentScroll_->setFocusPolicy(Qt::NoFocus);  // the fields and buttons inside take the focus, not the frame
    recentScroll_->setFrameShape(QFrame::NoFrame);
    recentScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but the area can still scroll, so entries beyond the height cap are
    // reached with the wheel or touchpad.
    recentScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box follows the viewport's width, so rows fill the line and nothing needs to scroll
    // sideways.
    recentScroll_->setWidgetResizable(true);
    recentScroll_->setMaximumHeight(kRecentMaxHeight);
    recentScroll_->viewport()->setAutoFillBackground(false);
    recentBox_ = new QWidget;
    recentLayout_ = new QVBoxLayout(recentBox_);
    recentLayout_->setContentsMargins(0, 0, 0, 0);
    recentLayout_->setSpacing(8);
    recentScroll_->setWidget(recentBox_);
    recentBox_->setAutoFillBackground(false);  // setWidget turns it on; the popover shows through
    column->addWidget(recentScroll_);
    column->addSpacing(8);
    column->addStretch(1);

    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 24);
    footerColumn->setSpacing(4);
    // Adds one footer button that calls a model method. The outer lambda may capture by reference
    // because it is used only inside this function; the connected one outlives it and therefore
    // copies the member pointer.
    auto addAction = [&](const char* icon, const QString& title, bool destructive, void (MenuBarPopoverModel::*action)()) {
        auto* button = new PopoverActionButton(icon, title, destructive);
        connect(button, &QAbstractButton::clicked, this, [this, action] { (model_.*action)(); });
        footerColumn->addWidget(button);
    };
    addAction("clock", QStringLiteral("History"), false, &MenuBarPopoverModel::openHistory);
    addAction("gear", QStringLiteral("Preferences"), false, &MenuBarPopoverModel::openSettings);
    addAction("arrow.down.app.fill", QStringLiteral("Check for Updates"), false, &MenuBarPopoverModel::openUpdates);
    // A square-cornered card serves as the line. Its fill is inset by 0.25 on both edges, so of
    // the 1 pt height half a point is painted.
    auto* divider = new Card(0, Theme::ThemeColor(Theme::border, 0.3), std::nullopt);
    divider->setFixedHeight(1);
    footerColumn->addWidget(padded(divider, 8, 0, 8, 0));
    addAction("power", QStringLiteral("Quit Vantrel"), true, &MenuBarPopoverModel::quit);
    column->addWidget(footer);
    return page;
}

QWidget* MenuBarPopoverView::buildRecordingPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // No side margins here, so the top part can use the full width; the row and the button get
    // their 24 pt from padded().
    column->setContentsMargins(0, 32, 0, 24);
    column->setSpacing(0);

    auto* card = new QWidget;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(16);
    auto* indicator = new Canvas(QSize(120, 120), [](QPainter& p, const QRectF& r, const QWidget*) {
        paintHalo(p, r, Theme::error(0.25));
        paintDisc(p, r.center(), Theme::error(0.2), Theme::error(0.1));
    });
    auto* dot = new PulsingCircle(Theme::error, 12, indicator);
    // The indicator has no layout, so the dot is centred by hand, from the sizes both widgets have
    // at this point.
    dot->move((indicator->width() - dot->width()) / 2, (indicator->height() - dot->height()) / 2);
    cardColumn->addWidget(indicator, 0, Qt::AlignHCenter);
    recordingTitle_ = styledLabel(QStringLiteral("Recording"), {kPopoverTextSize, QFont::Normal, 0, Theme::textPrimary});
    cardColumn->addWidget(recordingTitle_, 0, Qt::AlignHCenter);
    elapsed_ = styledLabel(QStringLiteral("0s"), {kPopoverSmallSize, QFont::Medium, kPopoverCaptionTracking, Theme::textSecondary});
    elapsed_->setAccessibleName(QStringLiteral("Elapsed time"));
    cardColumn->addWidget(elapsed_, 0, Qt::AlignHCenter);
    column->addWidget(card);
    column->addStretch(1);

    auto* row = new Card(6, Theme::surface, Theme::ThemeColor(Theme::border, 0.45));
    toggleRow_ = row;
    row->setAccessibleName(QStringLiteral("AI Polish"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(24, 8, 24, 8);
    rowLayout->setSpacing(8);
    auto* sparkles = new Canvas(QSize(16, 16), [this](QPainter& p, const QRectF& r, const QWidget*) {
        // Reads the scale at each paint, so the symbol matches the text beside it. restyle()
        // resizes the canvas to the same measure.
        const double s = scaledFontSize(kPopoverTextSize, model_.fontSizeScale());
        const QRectF icon(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
        paintSymbol(p, "sparkles", icon, Theme::accentGradient(icon));
    });
    // restyle() finds the icon by this name, so the two strings must stay equal or the canvas
    // keeps its 16 pt size at other text sizes.
    sparkles->setObjectName(QStringLiteral("toggleIcon"));
    rowLayout->addWidget(sparkles);
    toggleLabel_ = styledLabel(QStringLiteral("AI Polish"), {kPopoverTextSize, QFont::Normal, 0, Theme::textPrimary});
    rowLayout->addWidget(toggleLabel_);
    rowLayout->addStretch(1);
    aiPolishSwitch_ = new ToggleSwitch(ToggleSwitch::Size::mini);
    aiPolishSwitch_->setAccessibleName(QStringLiteral("AI Polish"));
    connect(aiPolishSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
        // Only a real change goes to the model; a toggle that merely repeats the model's value
        // stops here.
        if (on != model_.aiPolishEnabled()) model_.setAiPolishEnabled(on);
    });
    rowLayout->addWidget(aiPolishSwitch_);
    column->addWidget(padded(row, 24, 0, 24, 0));
    column->addStretch(1);

    auto* stop = new PopoverWideButton("stop.fill", QStringLiteral("Stop Recording"), Theme::error, Theme::white, 8);
    stop->setAccessibleDescription(QStringLiteral("Cancels the current dictation session"));
    // Stopping here cancels the session, through the same model call as the cancel button on the
    // polishing page.
    connect(stop, &QAbstractButton::clicked, this, [this] { model_.cancelDictation(); });
    column->addWidget(padded(stop, 24, 0, 24, 0));
    return page;
}

QWidget* MenuBarPopoverView::buildPolishingPage() {
    auto* outer = new QWidget;
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(5, 5, 5, 5);  // 4 around, then 1 inside the glow border
    auto* page = new QWidget;
    outerLayout->addWidget(page);
    // Created after the page was added, so it is stacked above it. No pointer is kept, as `outer`
    // is handed to it as its parent.
    new IntelligenceGlowBorder(outer);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 32, 0, 24);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(16);
    auto* indicator = new Canvas(QSize(120, 120), [](QPainter& p, const QRectF& r, const QWidget*) {
        paintHalo(p, r, Theme::accent(0.25));
        paintDisc(p, r.center(), Theme::accent(0.15), Theme::gray(0.1));
        const QRectF icon(r.center().x() - 14, r.center().y() - 14, 28, 28);
        paintSymbol(p, "sparkles", icon, Theme::accentGradient(icon));
    });
    headerColumn->addWidget(indicator, 0, Qt::AlignHCenter);
    // Empty for now: refresh() fills in the title, and the preview text below, from the model.
    polishingTitle_ = styledLabel(QString(), {kPopoverTextSize, QFont::Normal, 0, Theme::textPrimary});
    headerColumn->addWidget(polishingTitle_, 0, Qt::AlignHCenter);
    polishingSubtitle_ = styledLabel(QStringLiteral("Refining nuances, tone, and structure"),
                                     {kPopoverSmallSize, QFont::Medium, kPopoverCaptionTracking, Theme::textSecondary});
    headerColumn->addWidget(polishingSubtitle_, 0, Qt::AlignHCenter);
    column->addWidget(header);
    column->addStretch(1);

    auto* section = new QWidget;
    auto* sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(24, 0, 24, 0);
    sectionColumn->setSpacing(8);
    auto* headings = new QHBoxLayout;
    rawHeading_ = styledLabel(QStringLiteral("RAW TRANSCRIPT PREVIEW"), {kPopoverSmallSize, QFont::Medium, kPopoverCaptionTracking, Theme::textSecondary});
    liveHeading_ = styledLabel(QStringLiteral("LIVE REFINEMENT"), {kPopoverSmallSize, QFont::Medium, kPopoverCaptionTracking, Theme::accent});
    headings->addWidget(rawHeading_);
    headings->addStretch(1);
    headings->addWidget(liveHeading_);
    sectionColumn->addLayout(headings);
    auto* box = new PreviewBox;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    preview_ = styledLabel(QString(), {kPopoverTextSize, QFont::Normal, 0, Theme::ThemeColor(Theme::textSecondary, 0.8)});
    // Wrapped text grows downwards, and refresh() limits the label to the height of four lines.
    // Top alignment makes the start of the text the part that stays visible.
    preview_->setWordWrap(true);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview_->setAccessibleName(QStringLiteral("Transcript preview"));
    boxLayout->addWidget(preview_);
    sectionColumn->addWidget(box);
    column->addWidget(section);
    column->addStretch(1);

    auto* cancel = new PopoverWideButton("xmark", QStringLiteral("Cancel Polishing"), Theme::controlBackground, Theme::textPrimary, 4);
    cancel->setAccessibleDescription(QStringLiteral("Cancels the current polishing and returns to idle"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { model_.cancelDictation(); });
    column->addWidget(padded(cancel, 24, 0, 24, 0));
    return outer;
}

// Applies fonts and colours to the registered labels and passes the scale on to the widgets below
// this one. It resets the hint to its resting colour, which is why refresh() sets the hint's
// palette afterwards.
void MenuBarPopoverView::restyle() {
    const FontSizeScale scale = model_.fontSizeScale();
    // Remembered so that refresh() can tell whether the scale has changed and skip this work
    // otherwise.
    styledScale_ = scale;
    for (auto& [label, style] : styled_) {
        QFont font = style.scaled ? Theme::scaledFont(style.base, scale, style.weight) : Theme::font(style.base, style.weight);
        if (style.tracking > 0) font = Theme::tracked(font, style.tracking);
        label->setFont(font);
        QPalette p = label->palette();
        // Changes the palettes of labels, not of the view itself. Setting the view's own palette
        // here would raise PaletteChange and lead through changeEvent() back into this method.
        p.setColor(QPalette::WindowText, style.color.on(this));
        label->setPalette(p);
    }
    applyFontSizeScale(this, scale);
    if (auto* icon = findChild<QWidget*>(QStringLiteral("toggleIcon"))) {
        // Rounded up so the symbol is not clipped: a scaled size of 15.4 gives a canvas of 16.
        const int s = static_cast<int>(std::ceil(scaledFontSize(kPopoverTextSize, scale)));
        icon->setFixedSize(s, s);
    }
}

// Brings the recent list in line with the model. Returns true if the widgets were made anew, which
// tells refresh() that there are labels without a style yet.
bool MenuBarPopoverView::rebuildRecent() {
    const auto entries = model_.latestEntries();
    const std::optional<std::int64_t> copied = model_.copiedEntryId();
    // Unchanged entries keep their rows and only the copied mark is updated; rows_[i] belongs to
    // entries[i]. recentBuilt_ covers the first call: an empty list would equal the empty
    // shownEntries_, and the "No recent transcriptions" placeholder would never be built.
    if (recentBuilt_ && entries == shownEntries_) {
        for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setCopied(copied && *copied == entries[i].id);
        return false;
    }
    recentBuilt_ = true;
    shownEntries_ = entries;
    rows_.clear();
    // Empties the layout from the front until takeAt() returns null. The closing stretch is an
    // item without a widget, hence the inner check.
    while (QLayoutItem* item = recentLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, so the old widget is hidden at once and does
            // not show under the new list. The delay also spares a row that is still delivering
            // its own click.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item to the caller. Deleting it does not delete the widget, which is
        // dealt with above.
        delete item;
    }
    // The previous list's labels go with their rows.
    std::erase_if(styled_, [this](const auto& entry) {
        return std::find(recentLabels_.begin(), recentLabels_.end(), entry.first) != recentLabels_.end();
    });
    // Cleared only after the filter above has used it. Skipping either step would leave restyle()
    // writing to deleted labels after the next rebuild.
    recentLabels_.clear();
    if (entries.empty()) {
        auto* empty = new QWidget;
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setSpacing(16);
        emptyColumn->addWidget(new IconBadge("waveform", Theme::accent(0.6), 48, false), 0, Qt::AlignHCenter);
        recentLabels_.push_back(styledLabel(QStringLiteral("No recent transcriptions"), {kPopoverTextSize, QFont::Normal, 0, Theme::textSecondary}));
        emptyColumn->addWidget(recentLabels_.back(), 0, Qt::AlignHCenter);
        recentLayout_->addWidget(empty);
    } else {
        recentBox_->setAccessibleName(QStringLiteral("Recent transcriptions"));
        recentLabels_.push_back(
            styledLabel(QStringLiteral("RECENT TRANSCRIPTIONS"), {kPopoverSmallSize, QFont::Medium, kPopoverCaptionTracking, Theme::textSecondary}));
        recentLayout_->addWidget(recentLabels_.back());
        for (const auto& entry : entries) {
            auto* row = new RecentTranscriptionRow(qs(MenuBarPopoverModel::entryText(entry)), formattedTimestamp(entry.timestamp));
            row->setCopied(copied && *copied == entry.id);
            // The entry is captured by value: the loop's reference is gone by the time of the
            // click, and the row copies the entry it shows even if the model's list has moved on.
            connect(row, &QAbstractButton::clicked, this, [this, entry] { model_.copyEntry(entry); });
            recentLayout_->addWidget(row);
            rows_.push_back(row);
        }
    }
    recentLayout_->addStretch(1);
    // As tall as its content, up to 180 pt; the rest scrolls.
    const int width = kWidth - 48;
    // Brings the layout up to date with the rows just added before it is measured. The width used
    // is the popover's less the page's 24 pt margins on both sides.
    recentLayout_->activate();
    // If something in the list wraps, its height depends on the width and has to be asked for that
    // width; otherwise the size hint will do. Content of 120 gives an area of 120, content of 260
    // one of 180.
    const int content = recentLayout_->hasHeightForWidth() ? recentLayout_->heightForWidth(width) : recentBox_->sizeHint().height();
    recentScroll_->setFixedHeight(std::min(kRecentMaxHeight, content));
    return true;
}

// Copies the model's current state into the widgets and may be called at any time after
// construction. The end has a fixed order: rebuild the list, restyle if needed, then colour the
// hint.
void MenuBarPopoverView::refresh() {
    shown_ = model_.layout();
    pages_->setCurrentIndex(static_cast<int>(shown_));
    setAccessibleName(qs(model_.accessibilityLabel()));
    pages_->currentWidget()->setAccessibleName(qs(model_.accessibilityLabel()));

    hint_->setText(qs(model_.shortcutHint()));
    title_->setText(qs(model_.title()));
    // While dictation cannot work the chip says why and leads to the fix.
    const bool canDictate = model_.canDictate();
    // The cast holds because hint_ is created as a CapsuleLabel in buildRestPage(). An empty
    // function makes the hint plain text while dictation works.
    static_cast<CapsuleLabel*>(hint_)->setActivation(canDictate ? std::function<void()>()
                                                                : std::function<void()>([this] { model_.openHint(); }));
    hint_->setAccessibleDescription(qs(model_.hintDescription()));
    const auto note = model_.rewriteNote();
    // Without a note the label is hidden and its texts are emptied, so no earlier note lingers in
    // the tooltip or the accessible description.
    rewriteNote_->setVisible(note.has_value());
    rewriteNote_->setText(note ? qs(note->text) : QString());
    rewriteNote_->setToolTip(note ? qs(note->detail) : QString());
    rewriteNote_->setAccessibleDescription(rewriteNote_->toolTip());
    // Readiness looks at the model files: asked only where the picker shows, not at every tick.
    if (shown_ == PopoverLayout::rest) {
        const std::string label = model_.providerLabel();
        picker_->setProvider(qs(label), model_.providerNotReady());
        // What the pill shows, for those who hear it rather than see it.
        picker_->setAccessibleDescription(
            qs(label + ". Choose the system language model, Vantrel AI or built-in polishing"));
    }
    elapsed_->setText(qs(model_.elapsedTime()));
    {
        // setChecked() would emit toggled and run the handler meant for the user's clicks, so
        // signals are held back while the model's value is put in.
        const QSignalBlocker block(aiPolishSwitch_);
        aiPolishSwitch_->setChecked(model_.aiPolishEnabled());
    }
    const std::string provider = polishingProviderName(model_.currentProvider(), model_.readiness());
    // True if the name already ends in "polishing" (9 letters), so the word is not said twice:
    // "built-in polishing" has 18 letters, the last 9 match, and the text reads "Toggles built-in
    // polishing for your dictation". The size check comes first because size() - 9 is unsigned and
    // would wrap round for a shorter name.
    const bool named = provider.size() >= 9 && provider.compare(provider.size() - 9, 9, "polishing") == 0;
    toggleRow_->setAccessibleDescription(qs("Toggles " + provider + (named ? "" : " polishing") + " for your dictation"));
    aiPolishSwitch_->setAccessibleDescription(toggleRow_->accessibleDescription());
    polishingTitle_->setText(qs(model_.polishingTitle()));
    // At most four lines; the fade covers the cut.
    const QFontMetricsF fm(Theme::scaledFont(kPopoverTextSize, model_.fontSizeScale()));
    preview_->setText(qs(model_.previewText()));
    // Measured with the font at the current scale and rounded up: a line spacing of 17.3 gives
    // 69.2, so 70.
    preview_->setMaximumHeight(static_cast<int>(std::ceil(fm.lineSpacing() * 4)));
    const bool rebuilt = rebuildRecent();
    // Restyling walks all registered labels, so it is left out when neither the rows nor the scale
    // have changed.
    if (rebuilt || styledScale_ != model_.fontSizeScale()) restyle();
    // After the restyle, which gives the chip its resting colour.
    QPalette hintPalette = hint_->palette();
    // Set on each refresh, as canDictate can change without a rebuild or a new scale.
    hintPalette.setColor(QPalette::WindowText, canDictate ? Theme::accent.color() : Theme::error.color());
    hint_->setPalette(hintPalette);
    update();
}

// Builds the menu from the model's current items. The caller owns the result, or `parent` does if
// one is given.
QMenu* MenuBarPopoverView::makeProviderMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The chosen provider carries a check mark, as a menu of choices does; a checkable action would
    // draw a check box on every line. The others keep the mark's room, so the names line up.
    const int side = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu);
    // A transparent pixmap as large as the check mark, so unchecked lines still reserve the icon
    // column.
    QPixmap blank(side, side);
    blank.fill(Qt::transparent);
    // Drawn for the screen's pixel ratio, which keeps the mark sharp on high-density displays.
    const QIcon mark(symbolPixmap("checkmark", side, QBrush(Theme::accentText.on(this)), devicePixelRatioF()));
    for (const ProviderMenuItem& item : model_.providerMenu()) {
        QAction* action = menu->addAction(item.checked ? mark : QIcon(blank), widgetLabel(qs(item.title)));
        action->setIconVisibleInMenu(true);
        action->setEnabled(item.enabled);
        // The item is copied into the handler, because the list returned by the model lasts only
        // as long as this loop.
        connect(action, &QAction::triggered, this, [this, item] { model_.selectProvider(item); });
    }
    return menu;
}

void MenuBarPopoverView::showProviderMenu() {
    // Both values are read before pickerTapped(), so menuPresentedAt() is told the state from
    // before the tap, whatever the tap changes.
    const ProviderReadiness readiness = model_.readiness();
    const std::string current = model_.currentProvider();
    model_.pickerTapped();
    // Has no parent and is freed when this method returns, which is after exec() has closed the
    // menu.
    std::unique_ptr<QMenu> menu(makeProviderMenu(nullptr));
    const QRect anchor(picker_->mapToGlobal(QPoint(0, 0)), picker_->size());
    const QScreen* screen = picker_->screen();
    // Without a screen, a large area starting at the button stands in, so the placement still has
    // bounds to work with.
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), QSize(10000, 10000));
    const QSize size = menu->sizeHint();
    // Works in global coordinates throughout: the button's rectangle, the menu's preferred size
    // and the screen's usable area go in, and the top left corner of the frame is used.
    const auto frame = providerMenuFrame(
        {double(anchor.x()), double(anchor.y()), double(anchor.width()), double(anchor.height())}, size.width(),
        size.height(), {double(area.x()), double(area.y()), double(area.width()), double(area.height())});
    const QPoint at(static_cast<int>(frame.x), static_cast<int>(frame.y));
    // Has to come before exec(), which blocks until the menu is closed.
    model_.menuPresentedAt(at.x(), at.y(), readiness, current);
    menu->exec(at);
}

void MenuBarPopoverView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Label colours are stored in their palettes as resolved values, so a new palette means
    // resolving them again.
    if (event->type() == QEvent::PaletteChange) restyle();
}

void MenuBarPopoverView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillRect(r, Theme::panelBackground.on(this));
    // A soft violet light above and left of the centre: a 260 pt disc blurred by 70 pt.
    const QPointF centre = r.center() + QPointF(-60, -70);
    // The blur is imitated by a gradient: radius 130 for the disc plus 70 for the blur gives 200.
    QRadialGradient glow(centre, 130 + 70);
    QColor accent = Theme::accent(0.06);
    glow.setColorAt(0, accent);
    // 130 / 200 * 0.6 = 0.39, so the light stays even out to 78 pt and then fades to nothing at
    // 200. Beyond that the last, clear stop continues, which lets the fill cover the whole widget
    // without a visible edge.
    glow.setColorAt(130.0 / 200.0 * 0.6, accent);
    accent.setAlpha(0);
    glow.setColorAt(1, accent);
    p.fillRect(r, glow);
}

}  // namespace vantrel::ui
