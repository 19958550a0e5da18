#pragma once

#include "platform/WindowSystem.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace vantrel::platform {

// One top-level Qt widget seen as a Window. An owning handle deletes its widget when the last
// reference goes; a borrowed one (a window made elsewhere, a dialog) only looks at it.
class QtWindowHandle final : public Window {
public:
    QtWindowHandle(QWidget* widget, bool owned);
    ~QtWindowHandle() override;

    QWidget* widget() const { return widget_; }

    std::string className() const override;
    std::string title() const override;
    Rect frame() const override;
    bool isVisible() const override;
    WindowLevel level() const override;
    PanelKind panelKind() const override;
    double alphaValue() const override;
    void setAlphaValue(double alpha) override;
    bool isFadingIn() const override;
    bool canBecomeKey() const override;
    bool isKey() const override;
    bool ignoresMouseEvents() const override;
    bool becomesKeyOnlyIfNeeded() const override;
    bool hidesOnDeactivate() const override;
    std::optional<std::string> parentClassName() const override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void center() override;
    void close() override;
    void setWillCloseHandler(std::function<void()> handler) override;

    static std::string classNameOf(const QWidget* widget);

private:
    QPointer<QWidget> widget_;
    bool owned_;
};

// The application's windows over QApplication. Windows made by this layer are adopted here, so
// they are listed in the order they were made; other top-level widgets follow them.
class QtWindowSystem final : public WindowSystem {
public:
    QtWindowSystem();
    ~QtWindowSystem() override;

    // Wraps a new top-level widget (StandardWindow, FloatingPanel or any other) and owns it.
    WindowRef adopt(QWidget* widget);
    // The handle of a widget's window: its adopted handle, or a borrowed one.
    WindowRef handleFor(QWidget* window) const;

    std::vector<WindowRef> windows() const override;
    WindowRef mainWindow() const override;
    WindowRef keyWindow() const override;
    void activateApplication(bool ignoringOtherApps) override;
    void setQuitOnLastWindowClosed(bool quit) override;
    std::shared_ptr<StatusItem> makeStatusItem() override;
    void addLocalMouseDownMonitor(std::function<MouseDownDecision(const MouseDownEvent&)> monitor) override;

private:
    class MouseFilter;
    friend class MouseFilter;
    WindowRef liveHandle(const QWidget* widget) const;

    mutable std::vector<std::weak_ptr<QtWindowHandle>> adopted_;
    std::vector<std::function<MouseDownDecision(const MouseDownEvent&)>> monitors_;
    MouseFilter* filter_ = nullptr;
};

}  // namespace vantrel::platform
