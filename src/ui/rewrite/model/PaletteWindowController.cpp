#include "ui/rewrite/model/PaletteWindowController.h"

#include "ui/rewrite/model/PalettePresentation.h"

#include <algorithm>

namespace vantrel {

platform::Rect paletteFrame(platform::Rect current, double height, std::optional<platform::Rect> area) {
    current.width = palette_layout::kWidth;
    current.height = height;
    if (!area) return current;
    // Taller than the free area (a laptop screen, large text): as tall as it, the content scrolls.
    current.width = std::min(current.width, area->width);
    current.height = std::min(current.height, area->height);
    current.x = area->x + (area->width - current.width) / 2;
    current.y = area->y + (area->height - current.height) / 2;
    return current;
}

PaletteWindowController::PaletteWindowController(std::shared_ptr<PalettePanelPort> panel,
                                                 std::shared_ptr<platform::Workspace> workspace)
    : panel_(std::move(panel)), workspace_(std::move(workspace)) {}

void PaletteWindowController::show(const std::vector<std::string>& hiddenActionIds, std::vector<RewriteMode> modes,
                                   ActionHandler onAction, ModeHandler onMode) {
    ++showing_;
    auto actions = visiblePaletteActions(hiddenActionIds);
    const int height = paletteHeight(actions.size(), modes.size());
    std::weak_ptr<int> alive = lifetime_;
    PaletteContentModel::Handlers handlers{
        [this, alive, onAction](RewriteAction action) {
            if (alive.expired()) return;
            choose();
            if (onAction) onAction(action);
        },
        [this, alive, onMode](const RewriteMode& mode) {
            if (alive.expired()) return;
            choose();
            if (onMode) onMode(mode);
        },
        [this, alive] {
            if (!alive.expired()) dismiss();
        },
    };
    content_ = std::make_shared<PaletteContentModel>(std::move(actions), std::move(modes), std::move(handlers));
    panel_->setContent(content_);

    std::optional<platform::WindowFrame> activeWindow;
    if (workspace_)
        if (const auto id = workspace_->activeWindow()) activeWindow = workspace_->windowFrame(*id);
    panel_->setFrame(paletteFrame(panel_->frame(), height, panel_->workArea(activeWindow)));
    panel_->setAlpha(0);
    shown_ = true;
    panel_->orderFrontAndFadeIn(palette_layout::kFadeSeconds);
}

void PaletteWindowController::choose() {
    panel_->orderOut();
    panel_->setAlpha(0);
    shown_ = false;
}

void PaletteWindowController::dismiss() {
    const auto showing = showing_;
    std::weak_ptr<int> alive = lifetime_;
    panel_->fadeOut(palette_layout::kFadeSeconds, [this, alive, showing] {
        // A completion from before the latest show must not close the palette shown since.
        if (alive.expired() || showing != showing_) return;
        panel_->orderOut();
        shown_ = false;
    });
}

void PaletteWindowController::hideImmediately() {
    panel_->setAlpha(0);
    panel_->orderOut();
    shown_ = false;
}

bool PaletteWindowController::handleKey(PaletteKey key) {
    if (!shown_ || !content_) return false;
    switch (key) {
        case PaletteKey::escape: dismiss(); return true;
        case PaletteKey::activate: return content_->activateFocused();
        default: return content_->moveFocus(key);
    }
}

}  // namespace vantrel
