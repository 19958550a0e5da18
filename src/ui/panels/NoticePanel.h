#pragma once

#include "platform/Workspace.h"
#include "platform/qt/FloatingPanel.h"

#include <memory>
#include <string>

class QLabel;
class QTimer;

namespace vantrel::ui::panels {

// A short message at the top of the monitor the user works on, over whatever application is in
// front and without taking the keyboard from it. Its text wraps; it fades out by itself once
// there was time to read it, or at a click.
class NoticePanel : public platform::FloatingPanel {
public:
    explicit NoticePanel(std::shared_ptr<platform::Workspace> workspace = nullptr);
    void showNotice(const std::string& title, const std::string& message);

    std::string titleText() const;
    std::string messageText() const;
    // How long the notice shown now stays: by the length of its text, at least four seconds.
    int visibleMilliseconds() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<platform::Workspace> workspace_;
    QLabel* title_;
    QLabel* message_;
    QTimer* hideTimer_;
};

}  // namespace vantrel::ui::panels
