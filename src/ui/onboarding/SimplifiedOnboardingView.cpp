#include "ui/onboarding/SimplifiedOnboardingView.h"

#include "app/AppState.h"
#include "app/ShortcutDisplay.h"
#include "ui/design/PolishedPanel.h"
#include "ui/design/QtText.h"
#include "ui/design/ShortcutRecorder.h"
#include "ui/design/SpringAnimation.h"
#include "ui/design/ThemeButton.h"
#include "ui/onboarding/OnboardingComponents.h"
#include "ui/onboarding/OnboardingProcessServices.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vantrel::ui {
namespace {

using namespace onboarding;

// The window's margins, the gap between its columns and the content panel's padding; a window
// smaller than the steps are drawn for keeps narrower margins.
constexpr int kMargin = 32;
constexpr int kCompactMargin = 24;
constexpr int kHeroWidth = 360;

struct ValueRowText {
    std::string_view icon;
    std::string_view title;
    std::string_view detail;
    AdaptiveHex color;  // the symbol's, on its faint fill
};

constexpr ValueRowText kWelcomeRows[] = {
    {"lock.fill", "Private by default",
     "Audio is processed on this computer and never leaves it; a recording is deleted once it is an hour old, "
     "when Vantrel next quits or starts.",
     palette::successInk},
    {"cursorarrow.click.2",
     "Works where you write",
     "Dictate into notes, email, docs, Slack, browsers, and other supported text fields.",
     {palette::accent, palette::accent}},
    {"sparkles",
     "Polished output",
     "Vantrel cleans filler words, punctuation, and tone before pasting.",
     {palette::accentLight, palette::accentDeep}},
};

QWidget* column(int spacing, Qt::Alignment alignment = {}) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    if (alignment) l->setAlignment(alignment);
    return w;
}

}  // namespace

SimplifiedOnboardingView::SimplifiedOnboardingView(QWidget* parent)
    : SimplifiedOnboardingView(processOnboardingServices(), parent) {}

SimplifiedOnboardingView::SimplifiedOnboardingView(OnboardingServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("SimplifiedOnboardingView"));
    setAccessibleName(QStringLiteral("Welcome to Vantrel"));
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    flow_ = std::make_unique<OnboardingFlow>(
        services_, OnboardingFlow::Callbacks{[this] { scheduleRender(); }, [this] { complete(); }});
    if (services_.appState) {
        scale_ = services_.appState->settings().fontSizeScale;
        settingsObserver_ = services_.appState->addObserver([this](AppState::Property property) {
            if (property == AppState::Property::heldShortcuts) {
                scheduleRender();
                return;
            }
            if (property != AppState::Property::settings) return;
            // The hero and the try-it step name the stored shortcut, whoever changed it.
            const auto settings = services_.appState->settingsSnapshot();
            if (settings->fontSizeScale == scale_ && settings->transcribeShortcut == shownShortcut_) return;
            scale_ = settings->fontSizeScale;
            scheduleRender();
        });
    }
    renderNow();
}

SimplifiedOnboardingView::~SimplifiedOnboardingView() {
    if (services_.appState) services_.appState->removeObserver(settingsObserver_);
    // The flow's timers and pending answers end here, before the widgets they would redraw.
    flow_.reset();
}

void SimplifiedOnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (services_.appState) services_.appState->retryHeldShortcuts();
    flow_->appeared();
    if (primary_) primary_->setFocus();
}

void SimplifiedOnboardingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintOnboardingBackground(p, rect(), this);
}

void SimplifiedOnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isCompact() != compact_) scheduleRender();
}

// The hero's column is counted at Extra Large text too, where the hero gives way: the footer's
// status then takes a line of its own above the buttons, as the step's room was measured with.
int SimplifiedOnboardingView::contentTextWidth() const {
    const int margin = compact_ ? kCompactMargin : kMargin;
    return width() - 2 * margin - (compact_ ? 0 : kHeroWidth + kMargin) - 2 * margin;
}

void SimplifiedOnboardingView::scheduleRender() {
    if (renderPending_) return;
    renderPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (renderPending_) renderNow();
    });
}

void SimplifiedOnboardingView::renderNow() {
    // A button pressed through the accessibility bus is clicked a moment later (Qt animates the
    // press first): a redraw now would delete it with its click still to come, and the press would
    // be lost. The redraw waits for the click; the click's own change draws the result.
    if (body_) {
        for (auto* button : body_->findChildren<QAbstractButton*>()) {
            if (!button->isDown()) continue;
            renderPending_ = true;
            QTimer::singleShot(kPressedButtonWait, this, [this] {
                if (renderPending_) renderNow();
            });
            return;
        }
    }
    renderPending_ = false;
    // A step shown for the first time starts on its primary button; a redraw of the same step (a
    // download's progress, a permission answered) leaves the focus where the user put it, even on
    // a control that is disabled for a while and comes back.
    const bool newStep = !shownStep_ || *shownStep_ != flow_->step();
    if (newStep)
        keptFocus_.reset();
    else if (auto mark = focusMarkIn(this))
        keptFocus_ = std::move(mark);
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    primary_ = nullptr;
    back_ = nullptr;
    shownShortcut_ = services_.appState ? services_.appState->settingsSnapshot()->transcribeShortcut
                                        : std::string("option+space");
    body_ = new QWidget(this);
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    compact_ = isCompact();
    const int margin = compact_ ? kCompactMargin : kMargin;
    auto* pills = makeProgressPills(flow_->step(), scale_);
    pills->setContentsMargins(margin, margin - 8, margin, 0);
    body->addWidget(pills);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(kMargin);
    columns->setContentsMargins(margin, margin - 8, margin, margin - 8);
    // At Extra Large text, or in a window smaller than the steps are drawn for, the step's own
    // content needs the whole width: the hero, which repeats the brand and the shortcut, gives way,
    // so no choice ends up below an inner scroll or cut at the window's edge.
    if (scale_ != FontSizeScale::extraLarge && !compact_) {
        auto* hero = makeHeroPanel(flow_->step(), scale_, shownShortcut_, heldShortcut());
        hero->setFixedWidth(kHeroWidth);
        columns->addWidget(hero);
    }
    columns->addWidget(buildContentPanel(), 1);
    body->addLayout(columns, 1);
    root_->addWidget(body_);
    body_->show();  // a child made after its parent was shown stays hidden until told
    if (!newStep) {
        if (!keptFocus_) return;
        if (restoreFocus(this, *keptFocus_)) {
            keptFocus_.reset();
            return;
        }
        // The chosen control is gone or disabled (a row answered, a download under way): the step's
        // way on takes the focus when it can, never Back, which Space would press by mistake.
        if (primary_ && primary_->isEnabled() && isVisible()) primary_->setFocus();
        return;
    }
    if (!isVisible()) return;  // showEvent gives the first focus
    if (primary_ && primary_->isEnabled())
        primary_->setFocus();
    else if (back_)
        back_->setFocus();
}

QWidget* SimplifiedOnboardingView::buildContentPanel() {
    auto* panel = new PolishedPanel(PolishedPanel::liquidGlass(20));
    // The panel fills its column edge to edge, as the hero beside it does; its shadow falls into
    // the window's margins rather than shrinking the panel.
    panel->setContentsMargins(0, 0, 0, 0);
    auto* l = new QVBoxLayout(panel);
    const int margin = compact_ ? kCompactMargin : kMargin;
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(0);

    const StepText& text = stepText(flow_->step());
    auto* header = column(8);
    // The try-it step is not "ready" while a press of the shortcut would not dictate.
    std::string_view eyebrowText = text.eyebrow;
    bool blocked = false;
    if (flow_->step() == OnboardingStep::tryIt) {
        const TryItContent tryIt = flow_->tryIt(heldShortcut().has_value());
        eyebrowText = tryIt.eyebrow;
        blocked = tryIt.blocked;
    }
    auto* eyebrow = makeLabel(qs(eyebrowText), 11, QFont::DemiBold, blocked ? Theme::error : Theme::accent, scale_);
    eyebrow->setFont(Theme::tracked(eyebrow->font(), 0.08));
    header->layout()->addWidget(eyebrow);
    header->layout()->addWidget(makeLabel(qs(text.headline), 24, QFont::DemiBold, Theme::textPrimary, scale_, true));
    header->layout()->addWidget(makeLabel(qs(text.subtitle), 14, QFont::Normal, Theme::textSecondary, scale_, true));
    // A step holds more than its room at large text sizes or with a notice: it scrolls then,
    // rather than cutting lines short. On a short screen the headline scrolls with it, leaving the
    // room to the step and the footer.
    QWidget* content = buildStepContent();
    auto* contentLayout = static_cast<QVBoxLayout*>(content->layout());
    if (compact_) {
        contentLayout->insertWidget(0, header);
    } else {
        l->addWidget(header);
        // 16 rather than 24 around the step: DejaVu's taller lines need the room for the rows.
        l->addSpacing(16);
    }
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // the fields and buttons inside take the focus, not the frame
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    if (shownStep_ && *shownStep_ != flow_->step() && isVisible()) fadeIn(scroll);
    shownStep_ = flow_->step();
    l->addWidget(scroll, 1);
    l->addSpacing(16);
    l->addWidget(buildFooter());
    return panel;
}

QWidget* SimplifiedOnboardingView::buildStepContent() {
    const OnboardingStep step = flow_->step();
    auto* content = column(step == OnboardingStep::tryIt ? 24 : 16, Qt::AlignTop);
    auto* l = static_cast<QVBoxLayout*>(content->layout());
    auto action = [this](RowAction a) {
        return [this, a] { flow_->perform(a); };
    };
    switch (step) {
        case OnboardingStep::welcome:
            for (const auto& row : kWelcomeRows)
                l->addWidget(
                    makeValueRow(row.icon, qs(row.title), qs(row.detail), Theme::AdaptiveColor(row.color), scale_));
            break;
        case OnboardingStep::permissions:
            for (const auto& row : flow_->permissionRows()) l->addWidget(makeSetupRow(row, scale_, action(row.action)));
            break;
        case OnboardingStep::intelligence: {
            const IntelligenceContent c = flow_->intelligenceContent();
            l->addWidget(makeSetupRow(c.providerRow, scale_, action(c.providerRow.action)));
            if (c.errorNotice)
                l->addWidget(makeNotice("exclamationmark.triangle.fill", qs(*c.errorNotice), Theme::error, scale_));
            if (c.builtInRow) l->addWidget(makeSetupRow(*c.builtInRow, scale_, action(c.builtInRow->action)));
            if (c.showsDownloadRequiredText)
                l->addWidget(makeLabel(qs(kDownloadRequiredText), 11, QFont::Medium, Theme::textSecondary, scale_, true));
            break;
        }
        case OnboardingStep::tryIt: {
            auto* card = new FilledBox(Theme::surface, 16);
            auto* cl = new QVBoxLayout(card);
            cl->setContentsMargins(32, 32, 32, 32);
            cl->setSpacing(16);
            const std::string& stored = shownShortcut_;
            cl->addWidget(new AnimatedShortcutView(shortcutKeyCaps(stored)), 0, Qt::AlignHCenter);
            const auto held = heldShortcut();
            const TryItContent tryIt = flow_->tryIt(held.has_value());
            if (held) {
                addHeldShortcut(cl, *held);
            } else if (tryIt.problem) {
                // What keeps the shortcut from dictating now, and what to do: a press here would
                // only fail.
                auto* problem = makeLabel(qs(*tryIt.problem), 13, QFont::Medium, Theme::error, scale_, true);
                problem->setObjectName(QStringLiteral("tryItProblem"));
                problem->setAlignment(Qt::AlignHCenter);
                cl->addWidget(problem);
            } else {
                auto* line = makeLabel(qs("Hold " + shortcutDisplayText(stored) +
                                         " in any text field, speak naturally, then release."),
                                       14, QFont::Normal, Theme::textSecondary, scale_, true);
                line->setAlignment(Qt::AlignHCenter);
                cl->addWidget(line);
            }
            l->addWidget(card);
            // The rewrite shortcut is not tried here; one that never reaches Vantrel is said now,
            // before the user meets it.
            if (const auto rewrite = services_.appState ? services_.appState->heldRewriteShortcut() : std::nullopt)
                l->addWidget(makeNotice("exclamationmark.triangle.fill",
                                        qs("Rewrite palette: " + heldShortcutNote(*rewrite) +
                                           " Choose another in Settings \u2192 Shortcuts."),
                                        Theme::warningInk, scale_));
            auto* badges = new QWidget;
            auto* bl = new QHBoxLayout(badges);
            bl->setContentsMargins(0, 0, 0, 0);
            bl->setSpacing(8);
            bl->addStretch(1);
            bl->addWidget(makeMiniBadge("menubar.rectangle", QStringLiteral("Tray app"), scale_));
            bl->addWidget(makeMiniBadge("arrow.uturn.backward", QStringLiteral("Undo-friendly paste"), scale_));
            bl->addWidget(makeMiniBadge("wifi.slash", QStringLiteral("No Vantrel cloud"), scale_));
            bl->addStretch(1);
            l->addWidget(badges);
            break;
        }
    }
    return content;
}

std::optional<HeldShortcut> SimplifiedOnboardingView::heldShortcut() const {
    return services_.appState ? services_.appState->heldDictationShortcut() : std::nullopt;
}

// The desktop keeps the stored shortcut: say so where the user is about to try it, and let them
// record another right here.
void SimplifiedOnboardingView::addHeldShortcut(QVBoxLayout* card, const HeldShortcut& held) {
    auto* headline =
        makeLabel(qs(heldShortcutHeadline(held.shortcut)), 14, QFont::DemiBold, Theme::error, scale_, true);
    headline->setAlignment(Qt::AlignHCenter);
    card->addWidget(headline);
    auto* reason = makeLabel(qs(heldShortcutReason(held)), 12, QFont::Normal, Theme::textSecondary, scale_, true);
    reason->setAlignment(Qt::AlignHCenter);
    card->addWidget(reason);
    if (!services_.recordDictationShortcut) return;
    auto* recorder = new ShortcutRecorder(QStringLiteral("Record a New Shortcut"));
    recorder->setObjectName(QStringLiteral("dictateShortcutRecorder"));
    recorder->setAccessibleDescription(QStringLiteral("Dictate shortcut. Press to record a new combination."));
    card->addWidget(recorder, 0, Qt::AlignHCenter);
    auto* refusal = makeLabel(QString(), 12, QFont::Normal, Theme::error, scale_, true);
    refusal->setAlignment(Qt::AlignHCenter);
    refusal->setVisible(false);
    card->addWidget(refusal);
    // A shortcut that works clears the held state, which draws the step anew.
    const auto showRefusal = [refusal](const std::string& why) {
        refusal->setText(qs(why));
        refusal->setAccessibleName(refusal->text());
        refusal->setVisible(!why.empty());
    };
    recorder->onRecorded = [record = services_.recordDictationShortcut, showRefusal](const std::string& candidate) {
        showRefusal(record(candidate));
    };
    recorder->onRefused = showRefusal;
}

QWidget* SimplifiedOnboardingView::buildFooter() {
    const FooterModel m = flow_->footer();
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* l = new QHBoxLayout;
    l->setSpacing(12);  // DejaVu runs wider than the system fonts the footer was drawn for
    int buttonsWidth = 0;
    if (m.showsBack) {
        auto* back = makeSecondaryButton(QStringLiteral("Back"));
        back->setFontSizeScale(scale_);
        back->setFocusPolicy(Qt::StrongFocus);
        back->setObjectName(QStringLiteral("Back"));
        back->setAccessibleName(QStringLiteral("Back"));
        back->setAccessibleDescription(QStringLiteral("Returns to the previous onboarding step (%1)").arg(qs(m.backValue)));
        connect(back, &QAbstractButton::clicked, this, [this] { flow_->goBack(); });
        l->addWidget(back);
        back_ = back;
        buttonsWidth += back->sizeHint().width() + l->spacing();
    }
    auto* primary = new AccentButton(qs(m.title), AccentButton::primary(), scale_);
    primary->setIcon(m.icon);
    primary->setObjectName(QStringLiteral("PrimaryButton"));
    primary->setAccessibleName(qs(m.title));
    primary->setAccessibleDescription(qs(m.hint));
    primary->setEnabled(!m.disabled);
    connect(primary, &QAbstractButton::clicked, this, [this] { flow_->primaryAction(); });
    primary_ = primary;
    buttonsWidth += primary->sizeHint().width() + l->spacing();

    // Beside the buttons in at most two lines of up to 260 pt; where the buttons leave too little
    // room for that, on its own line above them.
    auto* status = makeLabel(qs(m.status), 11, QFont::Medium,
                             m.warning ? Theme::ThemeColor(Theme::warningInk) : Theme::ThemeColor(Theme::textSecondary),
                             scale_, true);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->setAccessibleName(QString());
    const int room = std::min(260, contentTextWidth() - buttonsWidth);
    const QFontMetrics metrics(status->font());
    const int needed = metrics.boundingRect(QRect(0, 0, std::max(room, 1), 10000), Qt::TextWordWrap, status->text()).height();
    l->addStretch(0);
    if (room > 0 && needed <= 2 * metrics.lineSpacing()) {
        status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        status->setMaximumWidth(260);
        l->addWidget(status, 1);
    } else {
        column->addWidget(status);
        l->addStretch(1);
    }
    l->addWidget(primary);
    column->addLayout(l);
    return footer;
}

// A new step's content fades in on the smooth spring; redraws within one step do not.
void SimplifiedOnboardingView::fadeIn(QWidget* content) {
    auto* effect = new QGraphicsOpacityEffect(content);
    effect->setOpacity(0);
    content->setGraphicsEffect(effect);
    auto* fade = new SpringAnimation(Theme::springSmooth, content);
    fade->setStartValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& v) { effect->setOpacity(std::clamp(v.toDouble(), 0.0, 1.0)); });
    connect(fade, &QVariantAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SimplifiedOnboardingView::complete() {
    // The window that hosts this view, whichever window has the keyboard now.
    QPointer<QWidget> host = window();
    QTimer::singleShot(0, host, [host] {
        if (host) host->close();
    });
}

}  // namespace vantrel::ui
