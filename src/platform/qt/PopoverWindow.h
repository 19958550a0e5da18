#pragma once

#include "platform/WindowSystem.h"

#include <QWidget>

#include <functional>

namespace vantrel::platform {

// A popover-like window that drops from the status item: frameless, closed when the user clicks
// into another window or presses Escape (transient). Its content comes from its user.
class PopoverWindow : public QWidget {
public:
    explicit PopoverWindow(Size contentSize);

    // Takes ownership.
    void setContentWidget(QWidget* content);
    // Shows the popover under `anchor` (above it when there is no room below), inside `screen`.
    void showRelativeTo(const Rect& anchor, const Rect& screen);
    bool isShown() const { return isVisible(); }
    void setClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

    // Where a popover of `size` goes for an anchor: centred under it, a small gap below, flipped
    // above when it would leave the screen at the bottom, and kept inside the screen sideways.
    static Point placement(const Rect& anchor, Size size, const Rect& screen);

    static constexpr double kGap = 4;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_ = nullptr;
    std::function<void()> closed_;
};

}  // namespace vantrel::platform
