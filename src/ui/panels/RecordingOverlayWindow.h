#pragma once

#include "app/SettingsEnumerations.h"
#include "platform/qt/FloatingPanel.h"
#include "ui/panels/PanelGeometry.h"
#include "ui/panels/RecordingOverlayView.h"

#include <functional>

namespace vantrel::ui::panels {

// The floating panel shown while the user dictates. It never takes the keyboard from the
// application that will receive the text; each show places it anew on the screen of the window
// dictated into (the one under the pointer when that is not known), 50 px inside the edge the
// settings name, and fades it in.
class RecordingOverlayWindow : public platform::FloatingPanel {
public:
    // `position` is read at every show; `screens` and `pointer` describe the desktop (the real
    // ones by default).
    struct Desktop {
        std::function<std::vector<ScreenArea>()> screens;
        std::function<PanelPoint()> pointer;
    };
    RecordingOverlayWindow(OverlaySources sources, std::function<OverlayPosition()> position, Desktop desktop = {});

    // Vanishes at once and shows no protected field any more, then (on the next turn of the main
    // loop) announces the show, resets the content, places the panel and fades it in over 0.2 s.
    // `target`: where the window dictated into is on the desktop, when known.
    void showOverlay(std::optional<PanelRect> target = std::nullopt);
    // Off screen at once, alpha 0, and the content stops polling.
    void hideOverlay();

    RecordingOverlayView& content() { return *view_; }
    // The panel's own top-left corner on the desktop (without the shadow room).
    PanelPoint panelOrigin() const;

private:
    void present();
    void place();
    void clipToPanel();

    RecordingOverlayView* view_;
    std::function<OverlayPosition()> position_;
    Desktop desktop_;
    std::optional<PanelRect> target_;
    unsigned showGeneration_ = 0;
};

// The desktop as Qt sees it: every screen's geometry and free area, and the pointer.
std::vector<ScreenArea> qtScreens();
PanelPoint qtPointer();

}  // namespace vantrel::ui::panels
