#pragma once

#include "platform/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform::memory {

// A window whose every property the test sets; it records what was done to it.
class FakeWindow final : public Window {
public:
    explicit FakeWindow(std::string className, PanelKind kind = PanelKind::none) : className_(std::move(className)), kind(kind) {}

    std::string className() const override { return className_; }
    std::string title() const override { return titleText; }
    Rect frame() const override { return frameRect; }
    bool isVisible() const override { return visible; }
    WindowLevel level() const override { return windowLevel; }
    PanelKind panelKind() const override { return kind; }
    double alphaValue() const override { return alpha; }
    void setAlphaValue(double a) override {
        alpha = a;
        fadingIn = false;
    }
    bool isFadingIn() const override { return fadingIn; }
    bool canBecomeKey() const override { return becomesKey; }
    bool isKey() const override { return key; }
    bool ignoresMouseEvents() const override { return ignoresMouse; }
    bool becomesKeyOnlyIfNeeded() const override { return keyOnlyIfNeeded; }
    bool hidesOnDeactivate() const override { return hidesWhenInactive; }
    std::optional<std::string> parentClassName() const override { return parent; }

    void makeKeyAndOrderFront() override {
        visible = true;
        key = true;
        ++orderFrontCount;
        keySequence = ++sequenceCounter();
    }
    void orderOut() override {
        visible = false;
        key = false;
        ++orderOutCount;
    }
    void center() override { ++centerCount; }
    void close() override {
        auto handler = willClose_;  // may release this window
        visible = false;
        key = false;
        if (handler) handler();
    }
    void setWillCloseHandler(std::function<void()> handler) override { willClose_ = std::move(handler); }

    static std::uint64_t& sequenceCounter() {
        static std::uint64_t counter = 0;
        return counter;
    }

    std::string className_;
    PanelKind kind;
    std::string titleText;
    Rect frameRect;
    bool visible = false;
    WindowLevel windowLevel = WindowLevel::normal;
    double alpha = 1.0;
    bool fadingIn = false;
    bool becomesKey = true;
    bool key = false;
    bool ignoresMouse = false;
    bool keyOnlyIfNeeded = false;
    bool hidesWhenInactive = false;
    std::optional<std::string> parent;
    WindowDescriptor descriptor;  // what the window was made with, when made through a factory

    int orderFrontCount = 0;
    int orderOutCount = 0;
    int centerCount = 0;
    std::uint64_t keySequence = 0;

private:
    std::function<void()> willClose_;
};

class FakeStatusItem final : public StatusItem {
public:
    bool isVisible() const override { return visible; }
    std::optional<Rect> buttonFrame() const override { return frame; }
    void setToolTip(const std::string& text) override { toolTip = text; }
    void setClickHandler(std::function<void()> handler) override { onClick = std::move(handler); }
    void click() {
        if (onClick) onClick();
    }

    bool visible = true;
    std::optional<Rect> frame = Rect{1500, 0, 24, 24};
    std::string toolTip;
    std::function<void()> onClick;
};

// The application's windows as a test arranges them. Windows are listed while something else
// keeps them alive, in the order they were added.
class MemoryWindowSystem final : public WindowSystem {
public:
    void addWindow(const std::shared_ptr<FakeWindow>& window) { windows_.push_back(window); }

    std::vector<WindowRef> windows() const override {
        ++windowListings;
        std::vector<WindowRef> out;
        for (const auto& w : windows_)
            if (auto live = w.lock()) out.push_back(live);
        return out;
    }
    // The explicitly set main window, else the visible non-panel window made key last.
    WindowRef mainWindow() const override {
        if (mainOverride) return mainOverride;
        std::shared_ptr<FakeWindow> best;
        for (const auto& w : windows_) {
            auto live = w.lock();
            if (live && !live->isPanel() && live->visible && live->keySequence > 0 &&
                (!best || live->keySequence > best->keySequence))
                best = live;
        }
        return best;
    }
    WindowRef keyWindow() const override {
        std::shared_ptr<FakeWindow> best;
        for (const auto& w : windows_) {
            auto live = w.lock();
            if (live && live->key && (!best || live->keySequence > best->keySequence)) best = live;
        }
        return best;
    }
    void activateApplication(bool ignoringOtherApps) override {
        ++activations;
        lastActivationIgnoredOthers = ignoringOtherApps;
    }
    void setQuitOnLastWindowClosed(bool quit) override { quitOnLastWindowClosed = quit; }
    std::shared_ptr<StatusItem> makeStatusItem() override {
        auto item = std::make_shared<FakeStatusItem>();
        statusItems.push_back(item);
        return item;
    }
    void addLocalMouseDownMonitor(std::function<MouseDownDecision(const MouseDownEvent&)> monitor) override {
        monitors.push_back(std::move(monitor));
    }

    // What the application would do with a mouse-down, after every monitor saw it.
    MouseDownDecision mouseDown(const MouseDownEvent& event) {
        MouseDownDecision decision;
        for (auto& m : monitors)
            if (m(event).redirectToMainWindow) decision = MouseDownDecision::redirect();
        return decision;
    }

    WindowRef mainOverride;
    mutable int windowListings = 0;  // how often the window list was read (one per sweep)
    int activations = 0;
    bool lastActivationIgnoredOthers = false;
    std::optional<bool> quitOnLastWindowClosed;
    std::vector<std::shared_ptr<FakeStatusItem>> statusItems;
    std::vector<std::function<MouseDownDecision(const MouseDownEvent&)>> monitors;

private:
    std::vector<std::weak_ptr<FakeWindow>> windows_;
};

}  // namespace vantrel::platform::memory
