/*
 * Builds the shared Qt controls, theme colours and symbol drawings, drives them, and reads back
 * sizes, properties and pixels. The palette test works on colour values alone, while the fixture's
 * tests first make sure a Qt application exists. Pixels come from an off-screen render of a widget
 * or from a symbol painted straight into an image. Animated controls get event-loop time until a
 * condition holds, and are measured only then. Some tests also save screenshots, where a change in
 * the artwork can be seen even if no assertion fails.
 */
#include "ui/design/Contrast.h"
#include "ui/design/FlowLayout.h"
#include "ui/design/FontScaled.h"
#include "ui/design/IconBadge.h"
#include "ui/design/IntelligenceGlowBorder.h"
#include "ui/design/KeyboardActivation.h"
#include "ui/design/LiquidGlassChip.h"
#include "ui/design/PolishedPanel.h"
#include "ui/design/PulsingCircle.h"
#include "ui/design/QtText.h"
#include "ui/design/ShortcutRecorder.h"
#include "ui/design/StatusPill.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/Theme.h"
#include "ui/design/ThemeButton.h"
#include "ui/design/ToggleSwitch.h"

#include "support/KeyboardFocus.h"
#include "support/QtTestApplication.h"
#include "support/Screenshots.h"

#include <QAccessible>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QSvgRenderer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel::ui {
namespace {

// Qt widgets need a live application object, so SetUp obtains it before a test body builds its
// first widget.
class DesignWidgets : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }
};

// Sets just the window colour and its text colour. The other roles keep QPalette's defaults, so a
// control that reads, say, Button or Base is not switched to the given appearance by this palette.
QPalette appearancePalette(Theme::Appearance appearance) {
    QPalette p;
    p.setColor(QPalette::Window, Theme::background.resolve(appearance));
    p.setColor(QPalette::WindowText, Theme::textPrimary.resolve(appearance));
    return p;
}

using ::vantrel::testing::screenshotPath;

// Paints a widget that need not be on screen. The image starts transparent, so a pixel nothing
// painted keeps alpha 0. Passing DrawChildren alone leaves out the window background, which a test
// needs when it looks for transparency around a control.
QImage render(QWidget& widget, QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren) {
    widget.ensurePolished();
    // A layout normally places its children when the widget is shown. Activating it here gives
    // them their geometry in a widget that was only resized.
    if (widget.layout()) widget.layout()->activate();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), flags);
    return image;
}

// Compares channel by channel with an inclusive limit and ignores alpha. With the default of 6, a
// red of 0x7c matches 0x82 but not 0x83.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// What Qt draws itself reads from the palette: each text role against the role it is drawn on, in
// the active and the disabled group, in both appearances. A field's placeholder is text (4.5:1); a
// disabled label 3:1, and dimmer than the enabled one.
TEST(ThemePalette, EveryTextRoleContrastsWithItsBackground) {
    auto rgba = [](const QColor& c) {
        return Rgba{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()),
                    static_cast<std::uint8_t>(c.alpha())};
    };
    struct Pair {
        QPalette::ColorRole text;
        QPalette::ColorRole background;
    };
    // Ten pairs, each tried in both appearances. A role appears once for every background it is
    // drawn on, so placeholder text and links must be readable on Base and on Window alike.
    const Pair pairs[] = {
        {QPalette::WindowText, QPalette::Window},       {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},      {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::PlaceholderText, QPalette::Window},  {QPalette::ButtonText, QPalette::Button},
        {QPalette::ToolTipText, QPalette::ToolTipBase}, {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::Link, QPalette::Base},               {QPalette::Link, QPalette::Window},
    };
    for (const auto appearance : {Theme::Appearance::dark, Theme::Appearance::light}) {
        const QPalette palette = Theme::qtPalette(appearance);
        // The palette has to carry enough to tell its own appearance back, since appearanceOf gets
        // nothing else to go by.
        EXPECT_EQ(Theme::appearanceOf(palette), appearance);
        for (const auto& pair : pairs) {
            // The trace prints the roles as their QPalette::ColorRole numbers, so a failing pair
            // has to be looked up in that enum.
            SCOPED_TRACE(std::string(appearance == Theme::Appearance::dark ? "dark " : "light ") + std::to_string(pair.text) + " on " +
                         std::to_string(pair.background));
            const auto background = rgba(palette.color(QPalette::Active, pair.background));
            const double active = contrastRatio(rgba(palette.color(QPalette::Active, pair.text)), background);
            EXPECT_GE(active, kTextContrast);
            // Highlighted text, links and tooltips are held to the active contrast only. Of the
            // ten pairs, four stop here and six go on to the disabled group.
            if (pair.text == QPalette::HighlightedText || pair.text == QPalette::Link || pair.text == QPalette::ToolTipText) continue;
            const double disabled = contrastRatio(rgba(palette.color(QPalette::Disabled, pair.text)),
                                                  rgba(palette.color(QPalette::Disabled, pair.background)));
            EXPECT_GE(disabled, kGraphicContrast);
            // Placeholder text is already dim when enabled, so it must stay legible when disabled
            // but need not get dimmer. The strict comparison covers the four remaining pairs.
            if (pair.text != QPalette::PlaceholderText) {
                EXPECT_LT(disabled, active);
            }
        }
    }
}

TEST_F(DesignWidgets, AdaptiveColoursFollowTheWidgetsAppearance) {
    // The two widgets differ in nothing but their palette, so a different result from on() can
    // only come from reading the palette of the widget passed in.
    QWidget dark, light;
    dark.setPalette(appearancePalette(Theme::Appearance::dark));
    light.setPalette(appearancePalette(Theme::Appearance::light));
    EXPECT_EQ(Theme::background.on(&dark), QColor(0x1c, 0x1c, 0x1e));
    EXPECT_EQ(Theme::background.on(&light), QColor(0xf5, 0xf5, 0xf7));
    EXPECT_EQ(Theme::textPrimary.on(&dark), QColor(Qt::white));
    EXPECT_EQ(Theme::accent.color(), QColor(0x7c, 0x5c, 0xff));
    // QColor keeps alpha as an integer, so the fraction is compared with a tolerance.
    EXPECT_NEAR(Theme::accent(0.12).alphaF(), 0.12, 0.01);
    // The gradient runs from the left edge to the right along the middle of the rectangle: for a
    // height of 20 both ends lie at y = 10, and x goes from 0 to 100.
    const QLinearGradient g = Theme::accentGradient(QRectF(0, 0, 100, 20));
    EXPECT_EQ(g.start(), QPointF(0, 10));
    EXPECT_EQ(g.finalStop(), QPointF(100, 10));
}

TEST_F(DesignWidgets, ButtonsAndPillsFollowTheTextSizeSetting) {
    QWidget root;
    auto* primary = makePrimaryButton(QStringLiteral("Continue"), &root);
    auto* pill = new StatusPill(QStringLiteral("Ready"), std::nullopt, Theme::success, &root);
    // Taken before the first scale is applied, as the width that the extra-large one must exceed.
    const int standardWidth = primary->sizeHint().width();
    applyFontSizeScale(&root, FontSizeScale::extraLarge);
    // The expected point sizes are 21 x 0.75 = 15.75 for the button and 16.5 x 0.75 = 12.375 for
    // the pill. Only the root is passed to the scaling call, so it has to reach the children.
    EXPECT_DOUBLE_EQ(primary->font().pointSizeF(), 21 * 0.75);
    EXPECT_DOUBLE_EQ(pill->font().pointSizeF(), 16.5 * 0.75);
    EXPECT_GT(primary->sizeHint().width(), standardWidth);
    // Goes straight from the largest setting to the small one. The result must be the small size
    // itself, 11.9 x 0.75 = 8.925, and not a factor applied on top of the extra-large font.
    applyFontSizeScale(&root, FontSizeScale::small);
    EXPECT_DOUBLE_EQ(primary->font().pointSizeF(), 11.9 * 0.75);
    EXPECT_DOUBLE_EQ(pill->font().pointSizeF(), 9.35 * 0.75);
    EXPECT_EQ(primary->accessibleName().isEmpty() ? primary->text() : primary->accessibleName(), QStringLiteral("Continue"));
}

// A text with "&" on the kit's buttons shows the ampersand, is read with it and takes no key:
// Qt reads a button's text as a label, where "& " would be Alt+Space's mnemonic.
TEST_F(DesignWidgets, AnAmpersandOnAButtonShowsAndTakesNoKey) {
    const QString text = QStringLiteral("Save & Close");
    QWidget root;
    QAbstractButton* buttons[] = {makePrimaryButton(text, &root), makeSecondaryButton(text, &root),
                                  new ShortcutRecorder(text, &root)};
    for (QAbstractButton* button : buttons) {
        SCOPED_TRACE(button->metaObject()->className());
        EXPECT_TRUE(button->shortcut().isEmpty()) << button->shortcut().toString().toStdString();
        // Asks the accessibility interface, which is what a screen reader reads, rather than
        // text(), which may hold the escaped label.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), text);
        // Measured (and drawn) as read, not as "Save && Close".
        EXPECT_EQ(button->sizeHint(), ThemeButton::faceSize(button->font(), text));
    }
    // The sample holds a doubled and a single ampersand. Both must survive the round trip, so
    // escaping may not take a pair already in the text for an escape.
    EXPECT_EQ(labelText(widgetLabel(QStringLiteral("Q&&A & more"))), QStringLiteral("Q&&A & more"));
}

TEST_F(DesignWidgets, PressedPrimaryButtonShrinksAndDarkens) {
    QWidget root;
    root.setPalette(appearancePalette(Theme::Appearance::dark));
    auto* button = makePrimaryButton(QStringLiteral("Continue"), &root);
    button->resize(button->sizeHint());
    // Drawn without the window background, so that what the button does not cover stays
    // transparent.
    const QImage rest = render(*button, QWidget::DrawChildren);
    button->setDown(true);
    // setDown changes the state but emits no signal, so pressed() is emitted by hand for whatever
    // listens to it.
    emit button->pressed();
    // A picture taken halfway through the animation would show neither state, so the test stops
    // here if full press is not reached.
    ASSERT_TRUE(testing::processEventsUntil([&] { return std::abs(button->pressAmount() - 1.0) < 0.01; }));
    const QImage pressed = render(*button, QWidget::DrawChildren);
    // A corner pixel is outside the 95% button; the fill near the edge is darker than at rest.
    EXPECT_TRUE(near(rest.pixelColor(3, rest.height() / 2), Theme::accent.color()));
    // At 95% the face draws in by 2.5% on each side, 3 px for a button 120 px wide, which leaves
    // pixel 1 uncovered. On a button 40 px wide it would be 1 px, and this probe would hit the
    // face.
    EXPECT_LT(pressed.pixelColor(1, pressed.height() / 2).alpha(), 40);
    // A tenth of the width in from the left: for 120 px, 60 - 48 = 12. That is inside the shrunken
    // face, which starts at 2.5%.
    const QColor fill = pressed.pixelColor(pressed.width() / 2 - 2 * pressed.width() / 5, pressed.height() / 2);
    EXPECT_LT(fill.lightness(), Theme::accent.color().lightness());
    // The down flag stays set, so the way back to rest has to follow from the released() signal.
    emit button->released();
    ASSERT_TRUE(testing::processEventsUntil([&] { return std::abs(button->pressAmount()) < 0.01; }));
}

TEST_F(DesignWidgets, PillElidesLongTextOnOneLine) {
    StatusPill pill(QStringLiteral("A status that is far too long for its pill"), std::string("checkmark"), Theme::accent);
    // The width is forced well below what the text needs, while the height stays the pill's own,
    // so the text can only be shortened. 0x2026 is the ellipsis character.
    pill.resize(90, pill.sizeHint().height());
    EXPECT_TRUE(pill.displayedText().endsWith(QChar(0x2026)));
    StatusPill plain(QStringLiteral("Ready"), std::nullopt, Theme::accent);
    // At its own size hint a pill must show its whole text, so the hint has to allow for
    // everything drawn around it.
    plain.resize(plain.sizeHint());
    EXPECT_EQ(plain.displayedText(), QStringLiteral("Ready"));
}

TEST_F(DesignWidgets, SymbolsAreTintedInkWithHoles) {
    // A renderer is invalid when its resource is missing or does not parse, so this ties the list
    // of names to the drawings behind them.
    for (std::string_view name : symbolNames())
        EXPECT_TRUE(QSvgRenderer(symbolResourcePath(name)).isValid()) << name;
    EXPECT_TRUE(hasSymbol("sparkles"));
    // Names are matched with their case.
    EXPECT_FALSE(hasSymbol("Sparkles"));
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        paintSymbol(p, "stop.fill", QRectF(0, 0, 40, 40), QColor(Qt::red));
    }
    // The centre must be exactly the requested colour, fully opaque, while the corner stays
    // untouched because the shape does not fill its box.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    // The check inside the filled circle is a hole, not white ink.
    QImage check(48, 48, QImage::Format_ARGB32);
    check.fill(Qt::transparent);
    {
        QPainter p(&check);
        paintSymbol(p, "checkmark.circle.fill", QRectF(0, 0, 48, 48), QColor(Qt::blue));
    }
    EXPECT_EQ(check.pixelColor(6, 24), QColor(Qt::blue));
    // The limit is 80 rather than 0 because antialiasing can leave a little of the surrounding
    // blue on a narrow stroke.
    EXPECT_LT(check.pixelColor(21, 30).alpha(), 80);  // on the check's stroke
}

TEST_F(DesignWidgets, IconBadgeAndPulsingCircleSizes) {
    IconBadge badge("waveform", Theme::accent, 30, false);
    EXPECT_EQ(badge.size(), QSize(30, 30));
    PulsingCircle circle(Theme::error, 8);
    EXPECT_GE(circle.width(), 15);  // 8 x 1.5 x 1.2 = 14.4
    // Pulsing follows visibility: a circle that was not shown yet, or is hidden again, must not
    // keep an animation running.
    EXPECT_FALSE(circle.isPulsing());
    circle.show();
    EXPECT_TRUE(circle.isPulsing());
    // isPulsing() alone could be true of an animation that stands still, so the phase itself must
    // pass the halfway mark.
    ASSERT_TRUE(testing::processEventsUntil([&] { return circle.haloPhase() > 0.5; }));
    circle.hide();
    EXPECT_FALSE(circle.isPulsing());
}

TEST_F(DesignWidgets, FlowLayoutPlacesAndWraps) {
    QWidget host;
    auto* flow = new FlowLayout(8, &host);
    // Three chips of 50 x 20 with gaps of 8 in a width of 120. The second starts at 58 and ends at
    // 108. The third would run from 116 to 166, so it wraps to y = 20 + 8 = 28, and the total
    // height is 28 + 20 = 48.
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QWidget;
        chip->setFixedSize(50, 20);
        flow->addWidget(chip);
    }
    host.resize(120, 100);
    // The host is not shown here, so the layout is given its rectangle directly.
    flow->setGeometry(QRect(0, 0, 120, 100));
    EXPECT_EQ(flow->itemAt(1)->geometry().topLeft(), QPoint(58, 0));
    EXPECT_EQ(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 28));
    EXPECT_EQ(flow->heightForWidth(120), 48);
}

// Every drawing at list size and large, for a person to check the artwork.
TEST_F(DesignWidgets, SymbolSheetScreenshot) {
    const auto names = symbolNames();
    constexpr int kColumns = 8, kCell = 56;
    // Rounds up, so a last row that is only partly filled still gets its space: 17 names need (17
    // + 7) / 8 = 3 rows, and 16 need 2.
    const int rows = static_cast<int>((names.size() + kColumns - 1) / kColumns);
    // Twice the width of the grid: the left half is the light sheet and the right half repeats the
    // same cells on dark.
    QImage sheet(kColumns * kCell * 2, rows * kCell, QImage::Format_ARGB32);
    sheet.fill(Theme::background.resolve(Theme::Appearance::light));
    QPainter p(&sheet);
    p.fillRect(QRect(kColumns * kCell, 0, kColumns * kCell, rows * kCell), Theme::background.resolve(Theme::Appearance::dark));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int col = static_cast<int>(i % kColumns), row = static_cast<int>(i / kColumns);
        const QRectF cell(col * kCell, row * kCell, kCell, kCell);
        // In a cell of 56 the large drawing covers 4 to 36 and the small one 38 to 52 in both
        // directions, so the two do not overlap.
        paintSymbol(p, names[i], QRectF(cell.left() + 4, cell.top() + 4, 32, 32), Theme::textPrimary.resolve(Theme::Appearance::light));
        paintSymbol(p, names[i], QRectF(cell.left() + 38, cell.top() + 38, 14, 14), Theme::accent.color());
        const QRectF dark = cell.translated(kColumns * kCell, 0);
        // The accent gradient runs horizontally, so only the left edge and width of its rectangle
        // matter, and a height of 1 is enough.
        paintSymbol(p, names[i], QRectF(dark.left() + 4, dark.top() + 4, 32, 32), Theme::accentGradient(QRectF(dark.left() + 4, 0, 32, 1)));
        paintSymbol(p, names[i], QRectF(dark.left() + 38, dark.top() + 38, 14, 14), Theme::textPrimary.resolve(Theme::Appearance::dark));
    }
    p.end();
    ASSERT_TRUE(sheet.save(screenshotPath(QStringLiteral("design-symbols.png"))));
}

// The gallery of the shared controls in both appearances, for a person to look at.
TEST_F(DesignWidgets, GalleryScreenshots) {
    for (const auto appearance : {Theme::Appearance::dark, Theme::Appearance::light}) {
        QWidget page;
        page.setPalette(appearancePalette(appearance));
        page.setAutoFillBackground(true);
        page.resize(420, 300);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);

        // The row and its controls have no parent yet. They get the page as parent once the row is
        // added to the column, and are deleted with it.
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(makePrimaryButton(QStringLiteral("Get Started")));
        buttons->addWidget(makeSecondaryButton(QStringLiteral("Not Now")));
        buttons->addStretch();
        column->addLayout(buttons);

        auto* pills = new QHBoxLayout;
        pills->addWidget(new StatusPill(QStringLiteral("READY"), std::string("checkmark"), Theme::successInk));
        pills->addWidget(new StatusPill(QStringLiteral("SETUP NEEDED"), std::nullopt, Theme::warningInk));
        pills->addWidget(new IconBadge("waveform", Theme::accent(0.6), 48, false));
        pills->addWidget(new IconBadge("mic.fill", Theme::error, 30, true));
        pills->addWidget(new PulsingCircle(Theme::error, 12));
        auto* on = new ToggleSwitch(ToggleSwitch::Size::regular);
        on->setChecked(true);
        pills->addWidget(on);
        pills->addWidget(new ToggleSwitch(ToggleSwitch::Size::mini));
        pills->addStretch();
        column->addLayout(pills);

        auto* chips = new QHBoxLayout;
        auto* active = new LiquidGlassChip(10, Theme::accent, true);
        auto* activeLayout = new QHBoxLayout(active);
        activeLayout->addWidget(new QLabel(QStringLiteral("Active chip")));
        auto* inactive = new LiquidGlassChip(10, Theme::accent, false);
        auto* inactiveLayout = new QHBoxLayout(inactive);
        inactiveLayout->addWidget(new QLabel(QStringLiteral("Inactive chip")));
        chips->addWidget(active);
        chips->addWidget(inactive);
        chips->addStretch();
        column->addLayout(chips);

        auto* panel = new PolishedPanel(PolishedPanel::liquidGlass(12));
        auto* panelLayout = new QVBoxLayout(panel);
        auto* label = new QLabel(QStringLiteral("A floating panel with the glow border"));
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, Theme::textPrimary.resolve(appearance));
        label->setPalette(lp);
        panelLayout->addWidget(label);
        new IntelligenceGlowBorder(panel);
        column->addWidget(panel);
        column->addStretch();

        page.show();
        // The condition is never true, so this simply runs events until the time limit. The result
        // is false by design and is not checked.
        testing::processEventsUntil([] { return false; }, 50);
        const QImage image = render(page);
        const QString name = appearance == Theme::Appearance::dark ? QStringLiteral("design-gallery-dark.png")
                                                                   : QStringLiteral("design-gallery-light.png");
        ASSERT_TRUE(image.save(screenshotPath(name)));
        // Pixel (2, 2) lies within the 16 px margin, where no control can cover the background.
        EXPECT_EQ(image.pixelColor(2, 2), Theme::background.resolve(appearance));
    }
}

// Return, Enter and Space press the focused button of any kind, once; Return with a modifier
// and a disabled button do nothing.
TEST_F(DesignWidgets, ReturnAndSpacePressTheFocusedButton) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* primary = makePrimaryButton(QStringLiteral("Set Up Vantrel"));
    auto* toggle = new ToggleSwitch;
    auto* flat = new QPushButton(QStringLiteral("Flat"));
    flat->setFlat(true);
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Tool"));
    // A QToolButton takes the focus by Tab only unless told otherwise. StrongFocus adds the click.
    tool->setFocusPolicy(Qt::StrongFocus);
    QAbstractButton* buttons[] = {primary, toggle, flat, tool};
    for (auto* b : buttons) layout->addWidget(b);
    testing::activate(window);

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool enabled;
        int clicks;
    };
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier held down,
    // whereas Control must stop the press.
    const Press presses[] = {
        {Qt::Key_Return, Qt::NoModifier, true, 1},   {Qt::Key_Enter, Qt::KeypadModifier, true, 1},
        {Qt::Key_Space, Qt::NoModifier, true, 1},    {Qt::Key_Return, Qt::ControlModifier, true, 0},
        {Qt::Key_Return, Qt::NoModifier, false, 0},
    };
    for (auto* b : buttons) {
        for (const Press& press : presses) {
            SCOPED_TRACE(b->text().toStdString() + " key " + std::to_string(press.key) +
                         (press.enabled ? "" : " disabled"));
            b->setEnabled(true);
            // The focus is given while the button is enabled, because Qt gives none to a disabled
            // widget. The key event is sent to the button itself, so it arrives even after
            // disabling.
            b->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(b->hasFocus());
            b->setEnabled(press.enabled);
            int clicks = 0;
            auto c = QObject::connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            QTest::keyClick(b, press.key, press.modifiers);
            QApplication::processEvents();
            // The handler writes to a counter local to this round, so it must be disconnected
            // before the round ends.
            QObject::disconnect(c);
            // An exact count also catches a double press, where both the button's own key handling
            // and the shared one react to the same key.
            EXPECT_EQ(clicks, press.clicks);
        }
        // The last row of the table leaves the button disabled.
        b->setEnabled(true);
    }
    // The filter never takes Return from a control that is not a button.
    EXPECT_EQ(KeyboardActivation::pressedBy(&window, Qt::Key_Return, Qt::NoModifier), nullptr);
}

// The shared controls that take the focus draw it: a ring, also on the accent fill of a switch
// that is on.
TEST_F(DesignWidgets, FocusedControlsDrawTheirFocus) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* primary = makePrimaryButton(QStringLiteral("Continue"));
    auto* secondary = makeSecondaryButton(QStringLiteral("Back"));
    auto* off = new ToggleSwitch;
    auto* on = new ToggleSwitch;
    on->setChecked(true);
    QWidget* controls[] = {primary, secondary, off, on};
    for (auto* w : controls) layout->addWidget(w);
    testing::activate(window);
    // The switch is tested in both states because its fill differs, and a ring that shows on one
    // may vanish on the other.
    for (auto* w : controls) EXPECT_TRUE(testing::showsFocus(w)) << testing::spokenName(w).toStdString();
    on->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("design-focus-ring-switch.png"))));
}

}  // namespace
}  // namespace vantrel::ui
