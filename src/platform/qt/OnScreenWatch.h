#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QWidget;
class QWindow;

namespace vantrel::platform {

// Whether a widget is where a user can see it: shown (its page selected, its window open), its
// window neither minimised nor unmapped (Qt's exposure), and on X11 not wholly under other
// windows (the window's visibility state, which the server reports once asked). Work that only
// matters to someone looking (an animation, a poll of what a page shows) runs while this holds
// and stops when it goes, without polling for it. Lives as long as the widget (its child).
class OnScreenWatch final : public QObject, private QAbstractNativeEventFilter {
public:
    // `changed` hears each change, on the main thread.
    OnScreenWatch(QWidget* widget, std::function<void(bool onScreen)> changed);
    ~OnScreenWatch() override;

    bool onScreen() const { return onScreen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Watches the widget's window as it is now (a page is moved into its window after it is made,
    // and a window's native surface can be made anew), then decides again.
    void follow();
    void decide();

    QWidget* widget_;
    std::function<void(bool)> changed_;
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    std::uint32_t nativeWindow_ = 0;  // the X window whose visibility is asked for
    bool obscured_ = false;
    bool onScreen_ = false;
};

}  // namespace vantrel::platform
