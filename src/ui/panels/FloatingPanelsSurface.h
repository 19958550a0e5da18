#pragma once

#include "app/AppState.h"
#include "dictation/session/SessionPorts.h"
#include "ui/panels/RecordingOverlayView.h"

#include <functional>
#include <memory>

namespace vantrel::platform {
class Workspace;
}

namespace vantrel::ui::panels {

class RecordingOverlayWindow;
class PreviewPopupWindow;
class NoticePanel;

// The dictation's recording overlay and preview popup on the desktop. Both panels are made on
// first use and kept for the life of the application. Main thread only. One of Vantrel's own
// windows taking the keyboard (the tray popover, an alert) leaves both alone: the recording goes
// on and the preview keeps waiting for its answer.
class FloatingPanelsSurface : public session::SessionSurface {
public:
    struct Dependencies {
        OverlaySources overlay;
        std::function<OverlayPosition()> overlayPosition;
        std::function<FontSizeScale()> fontSizeScale;
        std::shared_ptr<platform::Workspace> workspace;
        // The overlay follows the live transcript and the settings as they change.
        AppState* appState = nullptr;
    };

    explicit FloatingPanelsSurface(Dependencies dependencies);
    ~FloatingPanelsSurface() override;

    void showRecordingOverlay() override;
    void hideRecordingOverlay() override;
    void protectRecordingOverlay() override;
    bool showPreview(const std::string& text, PreviewActions actions) override;
    void dismissPreview() override;
    void remindPreviewWaits() override;
    void showNotice(const std::string& title, const std::string& message) override;
    void close() override;

    RecordingOverlayWindow* overlay() const { return overlay_.get(); }
    PreviewPopupWindow* preview() const { return preview_.get(); }
    NoticePanel* notice() const { return notice_.get(); }

private:
    Dependencies deps_;
    std::unique_ptr<RecordingOverlayWindow> overlay_;
    std::unique_ptr<PreviewPopupWindow> preview_;
    std::unique_ptr<NoticePanel> notice_;
    AppState::ObserverToken stateToken_ = 0;
};

}  // namespace vantrel::ui::panels
