#pragma once

#include "platform/WindowSystem.h"
#include "platform/Workspace.h"
#include "ui/rewrite/model/PaletteContentModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// What the palette window needs of its panel; the Qt panel implements it, tests record it.
class PalettePanelPort {
public:
    virtual ~PalettePanelPort() = default;
    // Replaces the content of the previous showing.
    virtual void setContent(std::shared_ptr<PaletteContentModel> content) = 0;
    virtual void setFrame(platform::Rect frame) = 0;
    virtual platform::Rect frame() const = 0;
    // The free area of the monitor holding `activeWindow` (the window the user works in), else of
    // the one under the pointer; nothing without monitors.
    virtual std::optional<platform::Rect> workArea(std::optional<platform::WindowFrame> activeWindow) const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Brings the panel to the front with the keyboard focus (for Escape) and fades it to alpha 1.
    virtual void orderFrontAndFadeIn(double seconds) = 0;
    // Fades to alpha 0 and then calls `completed` (the window decides whether to order out).
    virtual void fadeOut(double seconds, std::function<void()> completed) = 0;
    virtual void orderOut() = 0;
};

// The palette's frame for a design `height`: centred in the free area and no larger than it; the
// origin stays without one.
platform::Rect paletteFrame(platform::Rect current, double height, std::optional<platform::Rect> area);

// The rewrite palette's window behaviour: sizing to the visible actions and modes, centring on the
// monitor of the window the user works in and fitting its free area (the content scrolls inside),
// fading in, closing by a fade (Escape, close button) or at once (a choice), and handing the
// choice to the caller's handler. It brings no window forward: the caller puts the result back
// into the very window whose selection it read.
class PaletteWindowController {
public:
    using ActionHandler = std::function<void(RewriteAction)>;
    using ModeHandler = std::function<void(const RewriteMode&)>;

    PaletteWindowController(std::shared_ptr<PalettePanelPort> panel, std::shared_ptr<platform::Workspace> workspace);

    void show(const std::vector<std::string>& hiddenActionIds, std::vector<RewriteMode> modes, ActionHandler onAction,
              ModeHandler onMode);
    // Fades out, then orders out unless the palette was shown again meanwhile.
    void dismiss();
    // Hides at once, without a fade (this application became active).
    void hideImmediately();
    // Key handling while shown: Escape dismisses, Return runs the focused card, the others move
    // the focus. True when the key did something.
    bool handleKey(PaletteKey key);

    std::shared_ptr<PaletteContentModel> content() const { return content_; }
    bool isShown() const { return shown_; }

private:
    void choose();

    std::shared_ptr<PalettePanelPort> panel_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<PaletteContentModel> content_;
    std::uint64_t showing_ = 0;  // grows with every show, so a stale fade completion is recognised
    bool shown_ = false;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace vantrel
