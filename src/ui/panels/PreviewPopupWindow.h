#pragma once

#include "app/SettingsEnumerations.h"
#include "platform/qt/FloatingPanel.h"
#include "ui/panels/PanelGeometry.h"
#include "ui/panels/PreviewContentModel.h"
#include "ui/panels/PreviewResolver.h"

#include <functional>
#include <string>

namespace vantrel::ui::panels {

class PreviewPopupView;

// The preview-before-paste popup. It floats over the application the user dictated into and takes
// the keyboard while it waits, so Return, E and Escape work at once; every way it ends goes through
// one resolution, which hides it and gives the keyboard back to that application before anything
// is pasted.
class PreviewPopupWindow : public platform::FloatingPanel {
public:
    struct Showing {
        std::string text;
        PreviewChoices choices;
        std::function<void(RewriteAction, std::function<void(std::optional<std::string>)>)> style;
        // Gives the keyboard back to the window the text is for.
        std::function<void()> returnFocus;
        // That window's place on the desktop, when known: the popup opens on its screen.
        std::optional<PanelRect> targetFrame;
        FontSizeScale scale = FontSizeScale::standard;
    };

    explicit PreviewPopupWindow(std::function<std::vector<ScreenArea>()> screens = {});

    // A new showing; one still waiting is discarded first. The content is built on the next turn
    // of the main loop.
    void showPreview(Showing showing);
    // Ends a waiting showing as discarded (cancel, reset, Vantrel coming to the front).
    void dismiss();
    // A dictation was pressed for while this showing waits: it says which keys answer it, and
    // takes the keyboard back for them.
    void remindChoice();

    bool didResolve() const { return resolver_.didResolve(); }
    PreviewPopupView* content() const { return view_; }
    // The key handling, for tests: what a key would do now.
    void pressKey(PreviewKey key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void present(unsigned generation);
    void resolve(PreviewResolver::Choice choice, const std::string& text = {}, const std::string& baseline = {});
    void takeKeyboard();

    std::function<std::vector<ScreenArea>()> screens_;
    PreviewResolver resolver_;
    Showing pending_;
    std::function<void()> returnFocus_;
    PreviewPopupView* view_ = nullptr;
    unsigned generation_ = 0;
};

}  // namespace vantrel::ui::panels
