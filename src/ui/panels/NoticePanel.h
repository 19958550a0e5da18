#pragma once

#include "platform/qt/FloatingPanel.h"

#include <string>

class QLabel;
class QTimer;

namespace vantrel::ui::panels {

// A short message at the top of the screen the user works on, over whatever application is in
// front and without taking the keyboard from it. It fades out by itself, or at a click.
class NoticePanel : public platform::FloatingPanel {
public:
    static constexpr int kVisibleMilliseconds = 6000;

    NoticePanel();
    void showNotice(const std::string& title, const std::string& message);

    std::string titleText() const;
    std::string messageText() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* title_;
    QLabel* message_;
    QTimer* hideTimer_;
};

}  // namespace vantrel::ui::panels
