#include "ui/rewrite/model/PaletteWindowController.h"

#include "ui/rewrite/model/PalettePresentation.h"

namespace vantrel {

PaletteWindowController::PaletteWindowController(std::shared_ptr<PalettePanelPort> panel,
                                                 std::shared_ptr<platform::Workspace> workspace)
    : panel_(std::move(panel)), workspace_(std::move(workspace)) {}

void PaletteWindowController::show(const std::vector<std::string>& hiddenActionIds, std::vector<RewriteMode> modes,
                                   Target target, ActionHandler onAction, ModeHandler onMode) {
    ++showing_;
    auto actions = visiblePaletteActions(hiddenActionIds);
    const int height = paletteHeight(actions.size(), modes.size());
    std::weak_ptr<int> alive = lifetime_;
    PaletteContentModel::Handlers handlers{
        [this, alive, target, onAction](RewriteAction action) {
            if (alive.expired()) return;
            choose(target);
            if (onAction) onAction(action);
        },
        [this, alive, target, onMode](const RewriteMode& mode) {
            if (alive.expired()) return;
            choose(target);
            if (onMode) onMode(mode);
        },
        [this, alive] {
            if (!alive.expired()) dismiss();
        },
    };
    content_ = std::make_shared<PaletteContentModel>(std::move(actions), std::move(modes), std::move(handlers));
    panel_->setContent(content_);

    platform::Rect frame = panel_->frame();
    frame.width = palette_layout::kWidth;
    frame.height = height;
    if (const auto screen = panel_->mainScreenVisibleFrame()) {
        frame.x = screen->x + screen->width / 2 - palette_layout::kWidth / 2.0;
        frame.y = screen->y + screen->height / 2 - height / 2.0;
    }
    panel_->setFrame(frame);
    panel_->setAlpha(0);
    shown_ = true;
    panel_->orderFrontAndFadeIn(palette_layout::kFadeSeconds);
}

void PaletteWindowController::choose(const Target& target) {
    panel_->orderOut();
    panel_->setAlpha(0);
    shown_ = false;
    if (target && workspace_) workspace_->activate(*target);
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
