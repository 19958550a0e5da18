#pragma once

#include "app/HeldShortcut.h"
#include "app/SettingsEnumerations.h"
#include "ui/design/Theme.h"
#include "ui/onboarding/model/OnboardingRows.h"
#include "ui/onboarding/model/OnboardingStep.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <functional>
#include <string>

class QBoxLayout;
class QTimer;

namespace vantrel::ui::onboarding {

// The onboarding's own drawing kit. Every builder takes the text-size setting: the window builds
// its content again when the setting changes.

// Our drawing for a symbol name the onboarding uses, falling back to a close relative where the
// shared icon set has none of its own.
std::string_view onboardingSymbol(std::string_view name);

// A label that wraps onto as many lines as its width needs and is never cut short.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A label in the system font at a scaled base size, in one colour.
QLabel* makeLabel(const QString& text, double base, QFont::Weight weight, Theme::ThemeColor color,
                  FontSizeScale scale, bool wrap = false);

// A widget that fills its rounded shape (or capsule) with one colour and lays out its children.
class FilledBox : public QWidget {
public:
    FilledBox(Theme::ThemeColor fill, double cornerRadius, QWidget* parent = nullptr);
    void setFill(Theme::ThemeColor fill);
    static constexpr double kCapsule = -1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::ThemeColor fill_;
    double radius_;
};

// One symbol at a fixed size, in a colour or the accent gradient.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view name, double points, Theme::ThemeColor color, bool gradient = false,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double points_;
    Theme::ThemeColor color_;
    bool gradient_;
};

// The tinted window background with its two soft glows.
void paintOnboardingBackground(QPainter& painter, const QRectF& rect, const QWidget* widget);

QWidget* makeProgressPills(OnboardingStep current, FontSizeScale scale);
// The brand and the stored dictation shortcut; while the desktop holds that shortcut the panel
// says so under its key caps instead of inviting the user to hold it.
QWidget* makeHeroPanel(OnboardingStep step, FontSizeScale scale, std::string_view shortcut = "option+space",
                       const std::optional<HeldShortcut>& held = std::nullopt);
QWidget* makeValueRow(std::string_view icon, const QString& title, const QString& detail, Theme::ThemeColor color,
                      FontSizeScale scale);
QWidget* makeSetupRow(const SetupRowModel& row, FontSizeScale scale, std::function<void()> action);
QWidget* makeNotice(std::string_view icon, const QString& text, Theme::ThemeColor color, FontSizeScale scale);
QWidget* makeMiniBadge(std::string_view icon, const QString& text, FontSizeScale scale);

// One keyboard key cap: 42 pt square, at least 82 pt wide for "Space".
class ShortcutKeyView : public QWidget {
public:
    explicit ShortcutKeyView(const QString& symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// An accent-filled button with white text and an optional trailing symbol: the footer's primary
// button and the setup rows' actions. Drawn at 0.45 opacity while disabled.
class AccentButton : public QAbstractButton {
public:
    struct Shape {
        double fontBase;
        int horizontalPadding;
        int verticalPadding;
        double cornerRadius;
    };
    static constexpr Shape primary() { return {14, 18, 8, 4}; }
    static constexpr Shape rowAction() { return {11, 16, 4, 6}; }

    AccentButton(const QString& text, Shape shape, FontSizeScale scale, QWidget* parent = nullptr);
    void setIcon(std::string_view symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    std::string icon_;
};

// A transparent layer that paints with a callback and lets clicks through.
class PaintLayer : public QWidget {
public:
    PaintLayer(std::function<void(QPainter&)> paint, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QPainter&)> paint_;
};

// The shortcut's key caps, one per key, each pulsing under a soft accent circle: the modifiers
// together, the key out of step with them.
class AnimatedShortcutView : public QWidget {
public:
    // The keys in order ("Ctrl", "Alt", "D").
    explicit AnimatedShortcutView(const QStringList& keys = {QStringLiteral("Alt"), QStringLiteral("Space")},
                                  QWidget* parent = nullptr);
    const std::vector<ShortcutKeyView*>& caps() const { return caps_; }
    bool isAnimating() const { return animating_; }
    // Each circle's opacity and scale at `seconds` after the view came on screen.
    struct Pulse {
        double opacity;
        double scale;
    };
    static Pulse firstPulse(double seconds);
    static Pulse secondPulse(double seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintPulses(QPainter& painter) const;

    std::vector<ShortcutKeyView*> caps_;
    PaintLayer* overlay_;
    QTimer* ticker_;
    QElapsedTimer elapsed_;
    bool animating_ = false;
};

// A stored shortcut as its caps show it, one per key ("control+option+d" is "Ctrl", "Alt", "D").
QStringList shortcutKeyCaps(std::string_view shortcut);

}  // namespace vantrel::ui::onboarding
