#include "ui/panels/FloatingPanelsSurface.h"

#include "platform/Workspace.h"
#include "ui/panels/NoticePanel.h"
#include "ui/panels/PreviewPopupWindow.h"
#include "ui/panels/RecordingOverlayWindow.h"

namespace vantrel::ui::panels {

namespace {
std::optional<PanelRect> panelsTargetFrame(platform::Workspace& workspace, platform::WindowId window) {
    const auto frame = workspace.windowFrame(window);
    if (!frame) return std::nullopt;
    return PanelRect{frame->x, frame->y, frame->width, frame->height};
}
}  // namespace

FloatingPanelsSurface::FloatingPanelsSurface(Dependencies dependencies) : deps_(std::move(dependencies)) {
    if (deps_.appState)
        stateToken_ = deps_.appState->addObserver([this](AppState::Property p) {
            if (!overlay_ || !overlay_->isVisible()) return;
            if (p == AppState::Property::liveTranscriptionText) overlay_->content().refreshTranscript();
            if (p == AppState::Property::settings) overlay_->content().refresh();
        });
}

FloatingPanelsSurface::~FloatingPanelsSurface() {
    if (deps_.appState && stateToken_) deps_.appState->removeObserver(stateToken_);
}

void FloatingPanelsSurface::showRecordingOverlay() {
    if (!overlay_) overlay_ = std::make_unique<RecordingOverlayWindow>(deps_.overlay, deps_.overlayPosition);
    // The press was made in the window in front: the overlay goes on its screen.
    std::optional<PanelRect> target;
    if (deps_.workspace)
        if (const auto window = deps_.workspace->activeWindow()) target = panelsTargetFrame(*deps_.workspace, *window);
    overlay_->showOverlay(target);
}

void FloatingPanelsSurface::hideRecordingOverlay() {
    if (overlay_) overlay_->hideOverlay();
}

void FloatingPanelsSurface::protectRecordingOverlay() {
    if (overlay_) overlay_->content().setProtectedField(true);
}

bool FloatingPanelsSurface::showPreview(const std::string& text, PreviewActions actions) {
    if (!preview_) preview_ = std::make_unique<PreviewPopupWindow>();
    PreviewPopupWindow::Showing showing;
    showing.text = text;
    showing.choices.paste = std::move(actions.paste);
    showing.choices.edit = std::move(actions.pasteEdited);
    showing.choices.discard = std::move(actions.discard);
    if (actions.restyle)
        showing.style = [restyle = std::move(actions.restyle)](RewriteAction action,
                                                               std::function<void(std::optional<std::string>)> done) {
            restyle(std::string(rawValue(action)), std::move(done));
        };
    // The keyboard goes back to the very window dictated into, never to Vantrel's own windows;
    // without one, to the application in front now.
    if (deps_.workspace && actions.targetWindow) {
        const auto window = *actions.targetWindow;
        showing.returnFocus = [workspace = deps_.workspace, window] { workspace->activateWindow(window); };
        showing.targetFrame = panelsTargetFrame(*deps_.workspace, window);
    } else if (deps_.workspace) {
        auto front = deps_.workspace->frontmostApplication();
        if (front && front->bundleIdentifier != std::string(platform::kVantrelBundleIdentifier))
            showing.returnFocus = [workspace = deps_.workspace, app = *front] { workspace->activate(app); };
    }
    showing.scale = deps_.fontSizeScale ? deps_.fontSizeScale() : FontSizeScale::standard;
    preview_->showPreview(std::move(showing));
    return true;
}

void FloatingPanelsSurface::dismissPreview() {
    if (preview_) preview_->dismiss();
}

void FloatingPanelsSurface::remindPreviewWaits() {
    if (preview_) preview_->remindChoice();
}

void FloatingPanelsSurface::showNotice(const std::string& title, const std::string& message) {
    if (!notice_) notice_ = std::make_unique<NoticePanel>(deps_.workspace);
    notice_->showNotice(title, message);
}

// The surface itself may outlive the application object (the session holding it is released at
// exit): its windows, their animations and its tie to the state must not.
void FloatingPanelsSurface::close() {
    if (deps_.appState && stateToken_) deps_.appState->removeObserver(stateToken_);
    stateToken_ = 0;
    if (overlay_) overlay_->hideOverlay();
    overlay_.reset();
    preview_.reset();
    notice_.reset();
}

}  // namespace vantrel::ui::panels
