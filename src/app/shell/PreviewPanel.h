#pragma once

#include <functional>

namespace vantrel {

// What the application delegate needs of the preview-before-paste panel that the dictation
// fills: the resolved flag, the discard callback, and taking the panel off screen.
class PreviewPanel {
public:
    virtual ~PreviewPanel() = default;
    virtual void orderOut() = 0;
    virtual void setAlphaValue(double alpha) = 0;

    // Set once the user's choice (paste, edit or discard) was delivered; guards every callback.
    bool didResolve = false;
    std::function<void()> onDiscard;
};

}  // namespace vantrel
