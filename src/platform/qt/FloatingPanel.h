#pragma once

#include "platform/WindowSystem.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QPainterPath;
class QTimer;
class QVariantAnimation;

namespace vantrel::platform {

// A floating panel that never takes focus from the application the user works in: frameless,
// above other windows, shown without activation. Its alpha (the window opacity) fades in and
// out; while it fades in, isFadingIn() is true from the first frame on, so the orphan-panel
// sweep leaves it alone even at alpha 0.
class FloatingPanel : public QWidget {
public:
    FloatingPanel(PanelKind kind, std::string className);

    PanelKind panelKind() const { return kind_; }
    const std::string& panelClassName() const { return className_; }

    double alphaValue() const { return alpha_; }
    // Sets the alpha at once; a fade under way stops.
    void setAlphaValue(double alpha);
    bool isFadingIn() const { return fadingIn_; }

    // Shows the panel (without activating it) and animates its alpha from where it is to `target`.
    void fadeIn(double seconds, double target = 1.0);
    // Animates the alpha to 0, then orders the panel out.
    void fadeOut(double seconds);
    void orderFront();
    void orderOut();

    bool ignoresMouseEvents() const;
    void setIgnoresMouseEvents(bool ignores);
    bool becomesKeyOnlyIfNeeded() const { return becomesKeyOnlyIfNeeded_; }
    void setBecomesKeyOnlyIfNeeded(bool v) { becomesKeyOnlyIfNeeded_ = v; }
    bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
    void setHidesOnDeactivate(bool v) { hidesOnDeactivate_ = v; }

    void setWillCloseHandler(std::function<void()> handler) { willClose_ = std::move(handler); }

    // Whether the desktop blends translucent windows. Without a compositing manager the clear
    // parts of a panel show black, so a panel with a soft shadow clips itself to its shape.
    static bool desktopComposites();
    // Clips the panel to `shape` (in its own coordinates) when the desktop does not composite.
    void clipToShapeUnlessComposited(const QPainterPath& shape);
    // Asks the desktop whether it composites now and tells compositingChanged() when that differs
    // from what the panel last drew for. Called on every show and, while shown, every two seconds,
    // so a compositor that starts or stops while Vantrel runs is followed.
    void refreshComposition();
    bool drawsComposited() const { return composited_.value_or(true); }
    // Replaces the question put to the desktop (tests stand in for a compositor this way).
    void setCompositionProbe(std::function<bool()> probe) { probe_ = std::move(probe); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A panel that draws translucency overrides this to draw opaque and square without a
    // compositing manager, and as designed with one.
    virtual void compositingChanged(bool composited) { (void)composited; }

private:
    void stopAnimation();
    void applyAlpha(double alpha);

    PanelKind kind_;
    std::string className_;
    double alpha_ = 1.0;
    bool fadingIn_ = false;
    bool becomesKeyOnlyIfNeeded_ = true;
    bool hidesOnDeactivate_ = false;
    QVariantAnimation* animation_ = nullptr;
    QTimer* compositionWatch_ = nullptr;
    std::optional<bool> composited_;
    std::function<bool()> probe_;
    std::function<void()> willClose_;
};

}  // namespace vantrel::platform
