#pragma once

#include "platform/Workspace.h"
#include "platform/qt/FloatingPanel.h"

#include <cstdint>
#include <memory>
#include <string>

class QBoxLayout;
class QLabel;

namespace vantrel::ui {

class PolishedPanel;
class StatusPill;

// The "Rewrite completed" toast: a small panel near the bottom of the monitor the user works on
// with the palette's status message, hidden 1.6 s after it was shown (a newer message gets its
// own time). A rewrite that did not happen says why in full, wrapped, for as long as it takes to
// read it.
class RewriteToast : public platform::FloatingPanel {
public:
    static constexpr int kVisibleMilliseconds = 1600;
    static constexpr int kMaximumTextWidth = 360;

    explicit RewriteToast(std::shared_ptr<platform::Workspace> workspace = nullptr);
    void showMessage(const std::string& message, bool success = true);
    QString message() const;
    // How long the message shown last stays.
    int visibleMilliseconds() const { return visibleMilliseconds_; }

protected:
    void compositingChanged(bool composited) override;

private:
    std::shared_ptr<platform::Workspace> workspace_;
    PolishedPanel* panel_;
    QBoxLayout* inside_;
    StatusPill* pill_;
    StatusPill* problemIcon_;
    QLabel* problemText_;
    std::uint64_t shown_ = 0;
    int visibleMilliseconds_ = kVisibleMilliseconds;
};

}  // namespace vantrel::ui
