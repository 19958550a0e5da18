/*
 * Builds the dictation page once and keeps it in step with the app. Everything variable goes
 * through refresh(), which takes a snapshot into facts_ and then redraws the hero text, status
 * rows, banners, context card and footer from it, with DictateReadiness deciding what the facts
 * mean. State changes, model status, the system model notification, the permissions watch and the
 * row actions all end there. Permissions are the exception to the snapshot: they are read or
 * changed separately in permissions_, which gatherFacts() merely copies. Answers that arrive later
 * check a shared alive flag before they touch the page.
 */
#include "ui/main/DictateContentView.h"

#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "app/ProviderIds.h"
#include "app/ShortcutDisplay.h"
#include "platform/Accessibility.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/qt/OnScreenWatch.h"
#include "ui/design/FocusMemory.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/ToggleSwitch.h"
#include "ui/main/AnimatedWaveform.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/SystemStatusRow.h"
#include "ui/main/model/MainSection.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace vantrel::ui {
namespace {

// Plain pointers, so the strings must last as long as the table; string literals do. This keeps
// the table constexpr.
struct PrivacyItem {
    const char* symbol;
    const char* title;
    const char* text;
};
constexpr std::array<PrivacyItem, 3> kPrivacyItems{{
    {"lock.fill", "Private", "Your data stays on this computer"},
    {"wifi", "Offline", "Works without internet"},
    {"cpu", "On-Device AI", "Built for your privacy"},
}};

// A symbol drawn in one colour at a fixed size.
class SymbolView : public QWidget {
public:
    // The widget is a little larger than its symbol: 16 points give a widget of 24 by 20, leaving
    // 4 pixels at each side and 2 above and below. paintEvent() centres the symbol from the
    // widget's size, so these margins can change without touching it.
    SymbolView(std::string name, double points, Theme::ThemeColor color, QWidget* parent = nullptr)
        : QWidget(parent), name_(std::move(name)), points_(points), color_(color) {
        setFixedSize(static_cast<int>(points + 8), static_cast<int>(points + 4));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r((width() - points_) / 2, (height() - points_) / 2, points_, points_);
        // The colour is resolved at each paint rather than stored, so a repaint picks up whatever
        // the theme gives for this widget then.
        paintSymbol(p, name_, r, color_.on(this));
    }

private:
    std::string name_;
    double points_;
    Theme::ThemeColor color_;
};

// A caption-sized button: text in one colour on a rounded fill.
QPushButton* pillButton(const QString& text, Theme::ThemeColor textColor, Theme::ThemeColor fill) {
    auto* button = new QPushButton(widgetLabel(text));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::font(11, QFont::Medium));
    // The fill is written with its alpha because some callers pass a translucent accent: an
    // opacity of 0.12 comes to an alpha of about 31 out of 255. QColor::name() would drop it and
    // paint a solid pill. The text colour goes through name() and is therefore opaque.
    const QColor f = fill.on(button);
    const QColor t = textColor.on(button);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); color: %5; border: none; "
                                         "border-radius: 6px; padding: 4px 16px; }")
                              .arg(f.red())
                              .arg(f.green())
                              .arg(f.blue())
                              .arg(f.alpha())
                              .arg(t.name()));
    return button;
}

std::string toneName(RefinementTone tone) { return std::string(rawValue(tone)); }

}  // namespace

// Lays out the page from top to bottom and leaves the variable areas empty. Members are kept for
// the widgets that refresh() fills or hides; the rest, such as the privacy card, are not touched
// again.
DictateContentView::DictateContentView(AppState& state, DictateSources sources, QWidget* parent)
    : QWidget(parent),
      state_(state),
      sources_(std::move(sources)),
      permissionsWatch_(DesktopPermissions::readInstalled,
                        [this](const DesktopPermissions& now) { permissionsChanged(now); }) {
    setObjectName(QStringLiteral("DictateContentView"));
    // The desktop is read again only while someone can see the page: covered, minimised or on
    // another page it costs nothing. Seen again, it reads at once what changed meanwhile; the first
    // sight follows the read the page was first drawn from.
    new platform::OnScreenWatch(this, [this](bool seen) {
        if (!seen) return permissionsWatch_.stop();
        // The watch starts from the reading the page is showing, so a difference is a difference
        // to what the user sees.
        permissionsWatch_.start(permissions_);
        // exchange() hands back the old flag and sets it. The first sight gets false and skips the
        // read; later ones get true and read at once.
        if (std::exchange(seenBefore_, true)) permissionsWatch_.readNow();
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollContent;
    outer->addWidget(scroll);
    QVBoxLayout* column = scroll->column();
    const FontSizeScale scale = state_.settings().fontSizeScale;

    // Hero.
    auto* heroCard = new NativeSettingsCard;
    auto* hero = new QVBoxLayout;
    hero->setContentsMargins(0, 16, 0, 16);
    hero->setSpacing(24);
    // Empty for now. refresh() at the end of the constructor puts in either the shortcut to hold
    // or the headline about a held one.
    hero_ = makeLabel({}, Theme::scaledFont(56, scale, QFont::Bold), Theme::accent);
    hero_->setAlignment(Qt::AlignCenter);
    hero_->setWordWrap(true);
    hero->addWidget(hero_);
    heroDetail_ =
        makeLabel(QStringLiteral("Speak to start dictation."), Theme::scaledFont(14, scale), Theme::textSecondary);
    heroDetail_->setAlignment(Qt::AlignCenter);
    heroDetail_->setWordWrap(true);
    hero->addWidget(heroDetail_);
    // Shown while the desktop holds the dictation shortcut: the way to a working one.
    auto* choose = pillButton(QStringLiteral("Choose Another Shortcut"), Theme::white, Theme::accent);
    choose->setObjectName(QStringLiteral("ChooseShortcutButton"));
    QObject::connect(choose, &QPushButton::clicked, this, [] { postOpenSettings(PreferencesSection::shortcuts); });
    chooseShortcut_ = choose;
    hero->addWidget(choose, 0, Qt::AlignHCenter);
    waveform_ = new AnimatedWaveform(WaveformGeometry{});
    hero->addWidget(waveform_);
    heroCard->content()->addLayout(hero);
    column->addWidget(heroCard);

    column->addWidget(makeSettingsGroupHeader(QStringLiteral("System Status")));
    // The space in the subtitle is overwritten with the readiness summary in buildStatusRows(),
    // which reaches it through subtitleLabel().
    statusCard_ = new NativeSettingsCard({}, QStringLiteral(" "));
    column->addWidget(statusCard_);

    // Kept in a member, unlike the other headers, because buildBanners() hides it together with
    // its card.
    aiHeader_ = makeSettingsGroupHeader(QStringLiteral("AI Status"));
    column->addWidget(aiHeader_);
    aiCard_ = new NativeSettingsCard;
    column->addWidget(aiCard_);

    column->addWidget(makeSettingsGroupHeader(QStringLiteral("Context Engine")));
    smartCard_ = new NativeSettingsCard;
    column->addWidget(smartCard_);

    column->addWidget(makeSettingsGroupHeader(QStringLiteral("Privacy")));
    auto* privacyCard = new NativeSettingsCard;
    auto* privacy = new QHBoxLayout;
    privacy->setContentsMargins(0, 8, 0, 8);
    privacy->setSpacing(24);
    for (const auto& item : kPrivacyItems) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(8);
        cell->addWidget(new SymbolView(item.symbol, 16, Theme::textSecondary));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Three across a narrow window (an 800-pixel screen) leave each a few words' width: the
        // statements wrap within their share rather than push the card past the window's edge.
        for (auto* label : {makeLabel(item.title, 13, QFont::DemiBold, Theme::textPrimary),
                            makeLabel(item.text, 11, QFont::Normal, Theme::textSecondary)}) {
            label->setWordWrap(true);
            texts->addWidget(label);
        }
        cell->addLayout(texts, 1);
        // Equal stretch gives the three statements a third of the row each, whatever the length of
        // their text.
        privacy->addLayout(cell, 1);
    }
    privacyCard->content()->addLayout(privacy);
    column->addWidget(privacyCard);

    column->addWidget(makeSettingsGroupHeader(QStringLiteral("Status")));
    auto* footerCard = new NativeSettingsCard;
    footer_ = new QVBoxLayout;
    footerCard->content()->addLayout(footer_);
    column->addWidget(footerCard);
    column->addStretch(1);

    // These are the properties the page is drawn from. The banner dismissals are not in the list,
    // so code that changes one has to call refresh() itself, as the banner's close button does.
    stateToken_ = state_.addObserver([this](AppState::Property property) {
        using P = AppState::Property;
        if (property == P::settings || property == P::isRecording || property == P::isTranscribing ||
            property == P::isProcessing || property == P::heldShortcuts)
            refresh();
    });
    // The source returns the function that ends the observation; the destructor calls it. Without
    // a source the member stays empty and the destructor skips it.
    if (sources_.observeModelStatus) stopModelObservation_ = sources_.observeModelStatus([this] { refresh(); });
    auto& center = platform::NotificationCenter::defaultCenter();
    observers_.emplace_back(center, center.addObserver(std::string(NotificationName::systemModelAvailabilityChanged),
                                                       [this, alive = alive_](const platform::Notification& n) {
                                                           // The pointer form of any_cast gives null for a
                                                           // payload of another type instead of throwing.
                                                           const auto* available = std::any_cast<bool>(&n.object);
                                                           if (!available) return;  // anything else is not an answer
                                                           // Copied out here because n is a reference to the
                                                           // sender's notification and the work below runs
                                                           // later.
                                                           const bool value = *available;
                                                           // The notification may not arrive on the main
                                                           // thread, and widgets may be touched only there. By
                                                           // the time the queued work runs the page may be
                                                           // gone, so it looks at the shared flag before using
                                                           // this.
                                                           platform::Platform::mainQueue().async([this, alive, value] {
                                                               if (!*alive) return;
                                                               systemModelAvailable_ = value;
                                                               refresh();
                                                           });
                                                       }));
    // Has to come last: it writes to the labels, cards and layouts made above. It draws from the
    // permissions_ the page starts with; the first showEvent() reads the real ones.
    refresh();
}

// Clearing the flag turns queued work and late answers into no-ops, since their copies of alive_
// share it. The two observations call refresh() without such a check, so they are ended here
// explicitly.
DictateContentView::~DictateContentView() {
    *alive_ = false;
    state_.removeObserver(stateToken_);
    if (stopModelObservation_) stopModelObservation_();
}

// Held shortcuts are tried again at every showing, as the desktop may have released one meanwhile.
// The rest runs at the first showing only.
void DictateContentView::showEvent(QShowEvent*) {
    state_.retryHeldShortcuts();
    if (permissionsRead_) return;
    // Set before the work below, so a showing that happens during it does not begin the checks a
    // second time.
    permissionsRead_ = true;
    refreshPermissions();
    // Asked only where the system can have the model and a way to check is supplied. Otherwise
    // systemModelAvailable_ keeps its value and no alert appears.
    if (sources_.systemModel == SystemModelSupport::supported && sources_.checkSystemModel)
        sources_.checkSystemModel([this, alive = alive_](bool available) {
            if (!*alive) return;
            systemModelAvailable_ = available;
            refresh();
            // The page is redrawn with the answer first. The alert follows only for a missing
            // model, and not once the user has dismissed the matter.
            if (available || state_.dismissedSystemModelBanner()) return;
            AlertDescriptor alert;
            alert.title = "Enable the System Language Model";
            alert.message =
                "Vantrel uses the system language model to polish your dictation with natural, "
                "professional text.\n\n"
                "Enable it in your system's settings to unlock:\n\u2022 Smart filler-word removal\n"
                "\u2022 Tone-aware rewriting\n\u2022 Natural punctuation and flow";
            alert.primaryButton = "Open Settings";
            // Takes a copy of openPane and not this, so the button still works if the alert
            // outlasts the page.
            alert.primaryAction = AlertAction::custom([open = sources_.openPane] {
                if (open) open(RowAction::openSystemModelSettings);
            });
            alert.secondaryButton = "Not Now";
            alert.secondaryAction =
                AlertAction::custom([&state = state_] { state.setDismissedSystemModelBanner(true); });
            AlertPresenter::shared().present(std::move(alert));
        });
    refresh();
}

// At once, not when the watch next decides: no read starts after the page went.
void DictateContentView::hideEvent(QHideEvent*) { permissionsWatch_.stop(); }

// Reads the permissions without redrawing; callers follow it with refresh(). A running watch is
// restarted from the new reading so that it does not go on comparing with the old one.
void DictateContentView::refreshPermissions() {
    permissions_ = DesktopPermissions::readInstalled();
    if (permissionsWatch_.running()) permissionsWatch_.start(permissions_);
}

// A sound server stopped, a microphone unplugged or the accessibility switch turned off elsewhere:
// the rows, the summary and the footer say so while the page is open.
void DictateContentView::permissionsChanged(const DesktopPermissions& now) {
    // An unchanged reading stops here. A refresh replaces the rows and their buttons, which is not
    // worth doing for nothing.
    if (now == permissions_) return;
    permissions_ = now;
    refresh();
}

// Collects in one value all that the readiness rules need, so one redraw works from one set of
// answers. Sources that were not supplied leave a default or a fallback behind instead of failing.
DictateFacts DictateContentView::gatherFacts() const {
    const AppSettings settings = state_.settings();
    DictateFacts f;
    f.permissions = permissions_;
    f.dictationShortcut = settings.transcribeShortcut;
    f.heldShortcut = state_.heldDictationShortcut();
    f.heldRewriteShortcut = state_.heldRewriteShortcut();
    f.systemModel = sources_.systemModel;
    f.systemModelAvailable = systemModelAvailable_;
    // Zero means the amount could not be told. The fact then stays unset, so the rules do not take
    // it for a machine without memory.
    if (const auto bytes = platform::Platform::systemInfo().physicalMemoryBytes(); bytes > 0)
        f.physicalMemoryBytes = bytes;
    f.litePresent = sources_.tierPresent && sources_.tierPresent(LocalModelTier::lite);
    f.proPresent = sources_.tierPresent && sources_.tierPresent(LocalModelTier::pro);
    if (sources_.modelStatus) f.modelStatus = sources_.modelStatus();
    f.postProcessProviderId = settings.postProcessProviderId;
    f.postProcessEnabled = settings.postProcessEnabled;
    // The provider that would do the polishing can differ from the one chosen in the settings.
    // Where no planner is supplied, the chosen one stands for both.
    f.polishingProviderId =
        sources_.plannedPolishProvider ? sources_.plannedPolishProvider(settings) : settings.postProcessProviderId;
    f.localModelTier = settings.localModelTier;
    f.dismissedSystemModelBanner = state_.dismissedSystemModelBanner();
    f.dismissedOSUpgradeBanner = state_.dismissedOSUpgradeBanner();
    f.dismissedVantrelAIBanner = state_.dismissedVantrelAIBanner();
    return f;
}

// The facts come first because the build steps below read facts_ and not the live sources. Safe to
// repeat at any time on the main thread: each step replaces what it made before.
void DictateContentView::refresh() {
    facts_ = gatherFacts();
    if (const auto& held = facts_.heldShortcut) {
        hero_->setText(QString::fromStdString(heldShortcutHeadline(held->shortcut)));
        heroDetail_->setText(QString::fromStdString(heldShortcutReason(*held)));
    } else {
        hero_->setText(QString::fromStdString("Hold " + shortcutDisplayText(facts_.dictationShortcut)));
        // Put back explicitly, since the branch above may have left the reason for a held shortcut
        // in this label.
        heroDetail_->setText(QStringLiteral("Speak to start dictation."));
    }
    chooseShortcut_->setVisible(facts_.heldShortcut.has_value());
    buildStatusRows();
    buildBanners();
    buildSmartContext();
    buildFooter();
}

void DictateContentView::runRowAction(RowAction action) {
    auto& permissions = platform::Platform::permissions();
    // Wraps the answer to a permission request: it moves to the main queue, is dropped if the page
    // has gone, and otherwise changes permissions_ before the redraw. The work passed in may use
    // this freely, because it runs after the check.
    auto onMain = [this, alive = alive_](std::function<void()> work) {
        platform::Platform::mainQueue().async([this, alive, work] {
            if (!*alive) return;
            work();
            refresh();
        });
    };
    switch (action) {
        case RowAction::grantMicrophone:
            permissions.requestMicrophone([this, onMain](bool granted) {
                onMain([this, granted] {
                    permissions_.microphoneGranted = granted;
                    // Without the grant the input is not asked for at all and counts as absent.
                    // With it, the row can still tell a permitted microphone from a missing one.
                    permissions_.audioInput = granted && platform::Platform::permissions().hasAudioInput();
                });
            });
            break;
        case RowAction::checkMicrophone:
            refreshPermissions();
            refresh();
            break;
        case RowAction::grantSpeech:
            permissions.requestSpeechRecognition([this, onMain](platform::PermissionStatus s) {
                onMain([this, s] { permissions_.speechGranted = s == platform::PermissionStatus::Authorized; });
            });
            break;
        case RowAction::turnOnAccessibility:
            // The accessibility part may be absent on a desktop; then nothing is switched on. The
            // permissions are read again either way, so the row shows the actual result and not
            // the wish.
            if (const auto accessibility = platform::Platform::current().accessibility)
                turnOnDesktopAccessibility(*accessibility);
            refreshPermissions();
            refresh();
            break;
        case RowAction::chooseShortcut: postOpenSettings(PreferencesSection::shortcuts); break;
        case RowAction::openAIModelSettings: postOpenSettings(PreferencesSection::aiAndModel); break;
        case RowAction::none: break;
        // The remaining actions open a pane outside the app, among them the two that the banners
        // send here. An action added to the enumeration without a case of its own ends up here
        // too.
        default:
            if (sources_.openPane) sources_.openPane(action);
    }
}

void DictateContentView::startVantrelAISetup() {
    // The tier is changed only if there is a recommendation; otherwise the user's choice stays.
    // facts_ is consulted before the first write, because a changed setting can bring on a
    // refresh() that replaces it.
    if (DictateReadiness::recommendedTier(facts_))
        state_.updateSetting(&AppSettings::localModelTier, std::string(kProTierName));
    state_.updateSetting(&AppSettings::postProcessProviderId, std::string(kLocalModelProviderId));
    // Opened after both writes, so the settings page finds the new provider already stored.
    postOpenSettings(PreferencesSection::aiAndModel);
}

void DictateContentView::buildStatusRows() {
    statusCard_->subtitleLabel()->setText(QString::fromStdString(DictateReadiness::readinessSummary(facts_)));
    QVBoxLayout* rows = statusCard_->content();
    // The rows are made anew: a focused button that went would hand the focus to the next control
    // down the page, and the page would scroll away to it. The card holds it meanwhile, and the
    // row's new button takes it back where there is one.
    const auto focused = focusMarkIn(statusCard_);
    if (focused) statusCard_->setFocus();
    clearLayout(rows);
    bool first = true;
    for (const auto& row : DictateReadiness::statusRows(facts_)) {
        // Dividers go between rows, never before the first or after the last: three rows get two.
        if (!first) rows->addWidget(makeSettingsDivider());
        first = false;
        // Copied for the closure below, which runs on a click long after the loop and its row are
        // gone.
        const RowAction action = row.state.action;
        std::optional<QString> title;
        if (row.state.actionTitle) title = QString::fromStdString(*row.state.actionTitle);
        rows->addWidget(new SystemStatusRow(row.icon, row.label, QString::fromStdString(row.state.statusText),
                                            themeColor(row.state.color), title,
                                            [this, action] { runRowAction(action); }));
    }
    // Has to wait until all rows are in place, or the button to take the focus might not exist
    // yet. Where none matches, the card was given the focus above.
    if (focused) restoreFocus(statusCard_, *focused);
}

// The widget comes back without a parent and gets one when buildBanners() adds it to the card's
// layout.
QWidget* DictateContentView::bannerWidget(const BannerState& banner) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(16);
    auto* badge = new RoundedBox(Theme::ThemeColor(Theme::accent).withOpacity(0.1), 6);
    badge->setFixedSize(36, 36);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new SymbolView(banner.symbol, 18, Theme::accent), 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(QString::fromStdString(banner.title), 13, QFont::Medium, Theme::textPrimary));
    auto* subtitle = makeLabel(QString::fromStdString(banner.subtitle), 11, QFont::Normal, Theme::textSecondary);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* primary = pillButton(QString::fromStdString(banner.primaryTitle), Theme::textOnAccent, Theme::accentFill);
    // Two banners may be on the page together. Adding the banner's title tells their buttons apart
    // for someone who hears the names without seeing the layout.
    primary->setAccessibleName(QString::fromStdString(banner.primaryTitle + " " + banner.title));
    // Only the kind is copied into the closure: banner refers to a local of buildBanners() that is
    // gone by the time of a click.
    QObject::connect(primary, &QPushButton::clicked, this, [this, kind = banner.primary] {
        switch (kind) {
            case BannerState::Primary::openSystemModelSettings: runRowAction(RowAction::openSystemModelSettings); break;
            case BannerState::Primary::openSoftwareUpdate: runRowAction(RowAction::openSoftwareUpdate); break;
            case BannerState::Primary::startVantrelAISetup: startVantrelAISetup(); break;
        }
    });
    row->addWidget(primary, 0, Qt::AlignVCenter);
    auto* close = new QPushButton;
    close->setFlat(true);
    close->setIcon(symbolIcon("xmark", Theme::textSecondary.on(this), 12));
    close->setFixedSize(24, 24);
    close->setAccessibleName(QStringLiteral("Dismiss ") + QString::fromStdString(banner.title));
    QObject::connect(close, &QPushButton::clicked, this, [this, dismissal = banner.dismissal] {
        switch (dismissal) {
            case BannerState::Dismissal::systemModel: state_.setDismissedSystemModelBanner(true); break;
            case BannerState::Dismissal::osUpgrade: state_.setDismissedOSUpgradeBanner(true); break;
            case BannerState::Dismissal::vantrelAI: state_.setDismissedVantrelAIBanner(true); break;
        }
        // The dismissal flags do not trigger the state observer above, so without this call the
        // banner would stay on the page.
        refresh();
    });
    row->addWidget(close, 0, Qt::AlignVCenter);
    return w;
}

void DictateContentView::buildBanners() {
    QVBoxLayout* content = aiCard_->content();
    clearLayout(content);
    const auto ai = DictateReadiness::systemModelBanner(facts_);
    const auto local = DictateReadiness::vantrelAIBanner(facts_);
    // Header and card go together when neither banner applies, so no heading is left standing over
    // an empty space.
    aiHeader_->setVisible(ai || local);
    aiCard_->setVisible(ai || local);
    if (ai) content->addWidget(bannerWidget(*ai));
    // With a single banner there is nothing to separate.
    if (ai && local) content->addWidget(makeSettingsDivider());
    if (local) content->addWidget(bannerWidget(*local));
}

void DictateContentView::buildSmartContext() {
    QVBoxLayout* content = smartCard_->content();
    clearLayout(content);
    const AppSettings settings = state_.settings();
    auto* toggle = new ToggleSwitch;
    // Set before the signal is connected, so drawing the switch does not write the setting back. A
    // click does write it, and the settings change then leads through the observer to a refresh
    // that adds or removes the cells below.
    toggle->setChecked(settings.smartContextEnabled);
    toggle->setAccessibleName(QStringLiteral("Smart Context"));
    QObject::connect(toggle, &QAbstractButton::toggled, this,
                     [this](bool on) { state_.updateSetting(&AppSettings::smartContextEnabled, on); });
    content->addWidget(
        makeSettingsRow(QStringLiteral("Smart Context"), QStringLiteral("Adapt tone to the focused app"), toggle));
    // Switched off, the card ends with the switch: there is no app or tone to report.
    if (!settings.smartContextEnabled) return;
    content->addWidget(makeSettingsDivider());
    const FontSizeScale scale = settings.fontSizeScale;
    // Two things can be missing, the source itself or a name from it. Both end in the same general
    // wording.
    const std::string app =
        (sources_.frontmostAppName ? sources_.frontmostAppName() : std::nullopt).value_or("Active app");
    // The effective tone may differ from the chosen one, for example by app. The chosen tone is
    // shown where no source works it out.
    const std::string tone =
        sources_.effectiveTone ? toneName(sources_.effectiveTone(settings)) : toneName(settings.refinementTone);
    // Symbol, caption and value of each cell, in order from left to right. The array owns its
    // strings, so it does not matter that app and tone are locals.
    const std::array<std::array<std::string, 3>, 3> cells{{{"macwindow", "Detect", app},
                                                           {"slider.horizontal.3", "Tone", tone},
                                                           {"arrow.down.doc.fill", "Output", "Paste-ready"}}};
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    for (const auto& [symbol, caption, value] : cells) {
        auto* cell = new RoundedBox(Theme::ThemeColor(Theme::surfaceElevated).withOpacity(0.72), 6);
        auto* v = new QVBoxLayout(cell);
        v->setContentsMargins(8, 4, 8, 4);
        v->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->setSpacing(4);
        head->addWidget(new SymbolView(symbol, 10, Theme::accent));
        auto* captionLabel = makeLabel(QString::fromStdString(caption).toUpper(),
                                       Theme::scaledFont(11, scale, QFont::DemiBold), Theme::textSecondary);
        head->addWidget(captionLabel);
        head->addStretch(1);
        v->addLayout(head);
        auto* valueLabel =
            makeLabel(QString::fromStdString(value), Theme::scaledFont(11, scale, QFont::Medium), Theme::textPrimary);
        v->addWidget(valueLabel);
        // Equal stretch keeps the three cells the same width, whether the app's name is short or
        // long.
        row->addWidget(cell, 1);
    }
    content->addLayout(row);
}

void DictateContentView::buildFooter() {
    clearLayout(footer_);
    // The three activities are read from the state at this moment, while the ability to dictate
    // comes from facts_. Called outside refresh(), this could therefore combine a new activity
    // with older facts.
    const auto status = DictateReadiness::footerStatus(state_.isRecording(), state_.isTranscribing(),
                                                       state_.isProcessing(), DictateReadiness::canDictate(facts_));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* indicator = new QHBoxLayout;
    indicator->setSpacing(4);
    auto* dot = new RoundedBox(themeColor(status.color), 4);
    // A radius of 4 on a box of 8 by 8 makes the dot a full circle; change one and the other must
    // follow.
    dot->setFixedSize(8, 8);
    indicator->addWidget(dot, 0, Qt::AlignVCenter);
    auto* text = makeLabel(QString::fromStdString(status.text), 11, QFont::Medium, themeColor(status.color));
    text->setObjectName(QStringLiteral("footerStatus"));
    indicator->addWidget(text);
    row->addLayout(indicator);
    row->addStretch(1);
    // A build that reports no version shows 1.0 here instead of a bare name.
    std::string version = platform::Platform::systemInfo().bundleVersion();
    row->addWidget(makeLabel(QString::fromStdString("Vantrel " + (version.empty() ? std::string("1.0") : version)), 11,
                             QFont::Normal, Theme::textSecondary));
    auto* settings =
        pillButton(QStringLiteral("Settings"), Theme::accent, Theme::ThemeColor(Theme::accent).withOpacity(0.12));
    // Replaces the size 11 that pillButton() set. This works because its style sheet names no
    // font.
    settings->setFont(Theme::font(12, QFont::Medium));
    settings->setIcon(symbolIcon("gearshape.fill", Theme::accent, 14));
    settings->setToolTip(QStringLiteral("Open Settings"));
    settings->setAccessibleName(QStringLiteral("Settings"));
    settings->setAccessibleDescription(QStringLiteral("Opens Vantrel Settings"));
    // Posts a general request to go to the settings, without naming a section as the other buttons
    // do through postOpenSettings(). The closure holds nothing of the page.
    QObject::connect(settings, &QPushButton::clicked, this, [] {
        platform::NotificationCenter::defaultCenter().post(std::string(NotificationName::navigateToSettings));
    });
    row->addWidget(settings);
    footer_->addLayout(row);
}

}  // namespace vantrel::ui
