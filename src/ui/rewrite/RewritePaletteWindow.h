#pragma once

#include "app/SettingsEnumerations.h"
#include "platform/HotKeys.h"
#include "platform/qt/FloatingPanel.h"
#include "platform/qt/WorkArea.h"
#include "ui/rewrite/model/PaletteWindowController.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel::ui {

class RewritePaletteContent;

// The floating rewrite palette: above other windows and on every desktop, without taking the
// focus from the application in front; its keys (Escape, Return, the arrows, Tab) are taken while
// it is shown. The behaviour is PaletteWindowController's; this is the panel.
class RewritePaletteWindow : public platform::FloatingPanel {
public:
    struct KeyBinding {
        platform::KeyCombination combination;
        PaletteKey key;
    };
    // Stored key codes: Escape, Return, Tab, Shift+Tab and the four arrows.
    static constexpr std::array<KeyBinding, 8> kKeys{{
        {{53, 0}, PaletteKey::escape},
        {{36, 0}, PaletteKey::activate},
        {{48, 0}, PaletteKey::next},
        {{48, platform::ModifierFlag::shift}, PaletteKey::previous},
        {{123, 0}, PaletteKey::left},
        {{124, 0}, PaletteKey::right},
        {{125, 0}, PaletteKey::down},
        {{126, 0}, PaletteKey::up},
    }};
    // The palette's key for a key event sent to the panel itself; nothing for any other key.
    static std::optional<PaletteKey> keyFor(int qtKey, bool shift);

    // Without hot keys (tests) the keys work only through key events sent to the panel.
    explicit RewritePaletteWindow(std::shared_ptr<platform::Workspace> workspace,
                                  std::shared_ptr<platform::HotKeys> hotKeys = nullptr);
    ~RewritePaletteWindow() override;

    void show(const std::vector<std::string>& hiddenActionIds, std::vector<RewriteMode> modes,
              PaletteWindowController::ActionHandler onAction, PaletteWindowController::ModeHandler onMode,
              FontSizeScale scale = FontSizeScale::standard);
    void dismiss() { controller_->dismiss(); }
    // This application became active: hide at once, without a fade.
    void hideImmediately() { controller_->hideImmediately(); }

    PaletteWindowController& controller() { return *controller_; }
    RewritePaletteContent* content() const { return content_; }
    // The monitors the palette is placed on; Qt's unless set (tests lay out screens of their own).
    void setMonitors(std::function<std::vector<platform::MonitorArea>()> monitors) { monitors_ = std::move(monitors); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void compositingChanged(bool composited) override;
    // Tab moves the palette's own focus (the cards'), not Qt's between child widgets.
    bool focusNextPrevChild(bool) override { return false; }

private:
    class Port;
    void takeKeys();

    std::shared_ptr<platform::HotKeys> hotKeys_;
    std::vector<platform::HotKeyRegistrationRef> keys_;
    std::shared_ptr<Port> port_;
    std::unique_ptr<PaletteWindowController> controller_;
    RewritePaletteContent* content_ = nullptr;
    FontSizeScale scale_ = FontSizeScale::standard;
    std::function<std::vector<platform::MonitorArea>()> monitors_;
};

}  // namespace vantrel::ui
