#include "platform/linux/desktop/X11HotKeys.h"

#include "platform/linux/desktop/StoredKeyCodeKeysyms.h"
#include "platform/linux/desktop/XConnection.h"
#include "platform/linux/desktop/XErrorTrap.h"
#include "platform/linux/desktop/XModifiers.h"
#include "platform/linux/desktop/XPressedKey.h"
#include "platform/linux/desktop/XkbLayoutSwitch.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vantrel::platform::desktop {

namespace {
class Registration;
}

struct X11HotKeys::Core : std::enable_shared_from_this<X11HotKeys::Core> {
    std::unique_ptr<XConnection> connection;
    std::shared_ptr<MainQueue> mainQueue;
    bool detectableRepeat = false;
    int xkbEventBase = -1;  // none without XKB
    mutable std::mutex mutex;
    // Read again whenever the keyboard mapping changes; guarded by the mutex.
    XModifiers modifiers;
    XkbLayoutSwitch layoutSwitch;
    std::vector<std::weak_ptr<Registration>> registrations;
    std::function<void()> keyboardChanged;  // main queue only
    std::shared_ptr<UserInputTally> tally;  // the connection's thread only

    void handle(Display* display, XEvent& event);
    void handleKeyPress(Display* display, const XKeyEvent& event,
                        const std::vector<std::shared_ptr<Registration>>& registered);
    // On the connection's thread, after a mapping change: reads the modifiers and the layout switch
    // again and, when the switch now takes other chords, tells the main queue.
    void readKeyboard(Display* display);
    XModifiers currentModifiers() const {
        std::lock_guard lock(mutex);
        return modifiers;
    }
    unsigned int layoutSwitchTaking(unsigned int mask) const {
        std::lock_guard lock(mutex);
        return layoutSwitch.taking(mask);
    }
    std::vector<std::shared_ptr<Registration>> live() const;
    std::vector<unsigned int> lockVariants() const;
};

namespace {

class Registration final : public HotKeyRegistration, public std::enable_shared_from_this<Registration> {
public:
    Registration(std::shared_ptr<X11HotKeys::Core> core, KeyCombination combination, KeyCode keyCode, unsigned int mask)
        : core_(std::move(core)), combination_(combination), keyCode_(keyCode), mask_(mask) {}
    ~Registration() override {
        if (active_) ungrab();
    }

    KeyCombination combination() const override { return combination_; }
    void setKeyDownHandler(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        down_ = std::move(handler);
    }
    void setKeyUpHandler(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        up_ = std::move(handler);
    }
    bool setActive(bool active) override {
        if (active == active_) return true;
        if (!active) {
            ungrab();
            active_ = false;
            return true;
        }
        if (!grab()) return false;
        active_ = true;
        return true;
    }
    bool isActive() const override { return active_; }

    KeyCode keyCode() const { return keyCode_; }
    unsigned int mask() const { return mask_; }
    // Called on the connection's thread; true when this press or release changed the key's state.
    bool press() {
        std::lock_guard lock(mutex_);
        if (down_state_) return false;  // auto-repeat of a held key
        down_state_ = true;
        return true;
    }
    bool release() {
        std::lock_guard lock(mutex_);
        if (!down_state_) return false;
        down_state_ = false;
        return true;
    }
    void deliver(bool down) {
        std::weak_ptr<Registration> weak = weak_from_this();
        core_->mainQueue->async([weak, down] {
            auto self = weak.lock();
            if (!self || !self->active_) return;
            std::function<void()> handler;
            {
                std::lock_guard lock(self->mutex_);
                handler = down ? self->down_ : self->up_;
            }
            if (handler) handler();
        });
    }

private:
    bool grab() {
        // The layout switch would take the chord before any grab saw it as pressed.
        if (!keyCode_ || core_->layoutSwitchTaking(mask_)) return false;
        return core_->connection->call([&](Display* display) {
            const Window root = DefaultRootWindow(display);
            XErrorTrap::begin(display);
            for (unsigned int variant : core_->lockVariants())
                XGrabKey(display, keyCode_, mask_ | variant, root, False, GrabModeAsync, GrabModeAsync);
            const int error = XErrorTrap::end(display);
            if (error == Success) return true;
            // Another program holds the combination: leave none of the variants half taken.
            XErrorTrap::begin(display);
            for (unsigned int variant : core_->lockVariants()) XUngrabKey(display, keyCode_, mask_ | variant, root);
            XErrorTrap::end(display);
            return false;
        });
    }
    void ungrab() {
        core_->connection->run([&](Display* display) {
            XErrorTrap::begin(display);
            for (unsigned int variant : core_->lockVariants())
                XUngrabKey(display, keyCode_, mask_ | variant, DefaultRootWindow(display));
            XErrorTrap::end(display);
        });
        std::lock_guard lock(mutex_);
        down_state_ = false;
    }

    std::shared_ptr<X11HotKeys::Core> core_;
    KeyCombination combination_;
    KeyCode keyCode_;
    unsigned int mask_;
    std::atomic<bool> active_{false};
    std::mutex mutex_;
    bool down_state_ = false;
    std::function<void()> down_;
    std::function<void()> up_;
};

}  // namespace

std::vector<unsigned int> X11HotKeys::Core::lockVariants() const {
    const XModifiers modifiers = currentModifiers();
    std::vector<unsigned int> locks{LockMask};
    if (modifiers.numLock) locks.push_back(modifiers.numLock);
    if (modifiers.scrollLock) locks.push_back(modifiers.scrollLock);
    std::vector<unsigned int> variants;
    for (unsigned int subset = 0; subset < (1u << locks.size()); ++subset) {
        unsigned int mask = 0;
        for (std::size_t i = 0; i < locks.size(); ++i)
            if (subset & (1u << i)) mask |= locks[i];
        variants.push_back(mask);
    }
    return variants;
}

std::vector<std::shared_ptr<Registration>> X11HotKeys::Core::live() const {
    std::vector<std::shared_ptr<Registration>> out;
    std::lock_guard lock(mutex);
    for (const auto& weak : registrations)
        if (auto r = weak.lock()) out.push_back(std::move(r));
    return out;
}

void X11HotKeys::Core::readKeyboard(Display* display) {
    XModifiers readModifiers = XModifiers::read(display);
    XkbLayoutSwitch readSwitch = XkbLayoutSwitch::read(display);
    bool switchChanged = false;
    {
        std::lock_guard lock(mutex);
        modifiers = readModifiers;
        switchChanged = !(readSwitch == layoutSwitch);
        layoutSwitch = std::move(readSwitch);
    }
    if (!switchChanged) return;
    mainQueue->async([core = weak_from_this()] {
        auto self = core.lock();
        if (!self) return;
        for (auto& r : self->live())
            if (r->isActive() && self->layoutSwitchTaking(r->mask())) r->setActive(false);
        if (auto handler = self->keyboardChanged) handler();
    });
}

void X11HotKeys::Core::handle(Display* display, XEvent& event) {
    // A new layout or layout option (setxkbmap), or another keyboard: XKB says so, and the core
    // protocol too for clients that ask for its events.
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request != MappingPointer) readKeyboard(display);
        return;
    }
    if (xkbEventBase >= 0 && event.type == xkbEventBase) {
        readKeyboard(display);
        return;
    }
    if (event.type != KeyPress && event.type != KeyRelease) return;
    // Only a grab brings a key here.
    if (event.type == KeyPress && tally)
        tally->grabbedKeyPressed(static_cast<UserInputTally::ServerTime>(event.xkey.time), event.xkey.keycode,
                                 UserInputTally::Clock::now());
    const auto registered = live();
    const KeyCode code = static_cast<KeyCode>(event.xkey.keycode);
    if (event.type == KeyRelease) {
        // Without detectable auto-repeat a held key sends release+press pairs with one timestamp:
        // the pair is a repeat, not a release.
        if (!detectableRepeat && XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(display, &next);
            if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time) {
                XNextEvent(display, &next);
                return;
            }
        }
        for (auto& r : registered)
            if (r->isActive() && r->keyCode() == code && r->release()) r->deliver(false);
        return;
    }
    handleKeyPress(display, event.xkey, registered);
}

void X11HotKeys::Core::handleKeyPress(Display* display, const XKeyEvent& event,
                                      const std::vector<std::shared_ptr<Registration>>& registered) {
    const XModifiers mods = currentModifiers();
    constexpr unsigned int chordBits = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    const unsigned int state = event.state & ~mods.lockMask() & chordBits;
    std::vector<std::shared_ptr<Registration>> matched;
    for (const auto& r : registered)
        if (r->isActive() && r->keyCode() == event.keycode && r->mask() == state) matched.push_back(r);
    if (matched.empty()) return;
    // A modifier key held down whose modifier the press does not carry means another chord: a
    // layout switch on Alt+Shift takes the Shift of Alt+Shift+Space, which then arrives as
    // Alt+Space, and must not start a dictation.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    if (mods.heldBy(keys) & chordBits & ~mods.lockMask() & ~state) return;
    for (auto& r : matched)
        if (r->press()) r->deliver(true);
}

std::shared_ptr<X11HotKeys> X11HotKeys::create(std::shared_ptr<MainQueue> mainQueue) {
    auto connection = XConnection::open();
    if (!connection) return nullptr;
    auto core = std::make_shared<Core>();
    core->mainQueue = std::move(mainQueue);
    core->connection = std::move(connection);
    core->connection->run([&](Display* display) {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display, True, &supported);
        core->detectableRepeat = supported;
        int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) {
            core->xkbEventBase = eventBase;
            constexpr unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
            XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
        }
        core->modifiers = XModifiers::read(display);
        core->layoutSwitch = XkbLayoutSwitch::read(display);
    });
    std::weak_ptr<Core> weak = core;
    core->connection->setEventHandler([weak](Display* display, XEvent& event) {
        if (auto c = weak.lock()) c->handle(display, event);
    });
    return std::shared_ptr<X11HotKeys>(new X11HotKeys(std::move(core)));
}

X11HotKeys::~X11HotKeys() = default;

HotKeyRegistrationRef X11HotKeys::registerHotKey(KeyCombination combination, bool active) {
    const KeySym sym = StoredKeyCodeKeysyms::keysymForKeyCode(combination.keyCode);
    const KeyCode code = core_->connection->call(
        [&](Display* display) { return sym == NoSymbol ? KeyCode{0} : XKeysymToKeycode(display, sym); });
    auto registration = std::make_shared<Registration>(core_, combination, code,
                                                       core_->currentModifiers().maskFor(combination.modifiers));
    {
        std::lock_guard lock(core_->mutex);
        std::erase_if(core_->registrations, [](const auto& w) { return w.expired(); });
        core_->registrations.push_back(registration);
    }
    if (active) registration->setActive(true);
    return registration;
}

std::uint64_t X11HotKeys::layoutSwitchModifiers(KeyCombination combination) const {
    const XModifiers modifiers = core_->currentModifiers();
    return modifiers.flagsFor(core_->layoutSwitchTaking(modifiers.maskFor(combination.modifiers)));
}

std::optional<PressedKey> X11HotKeys::readPressedKey(std::uint32_t nativeKeyCode, std::uint32_t nativeState) const {
    // X key codes run from 8 to 255; anything else did not come from this server's keyboard.
    if (nativeKeyCode < 8 || nativeKeyCode > 255) return std::nullopt;
    const XModifiers modifiers = core_->currentModifiers();
    return core_->connection->call([&](Display* display) -> std::optional<PressedKey> {
        return readXPressedKey(nativeKeyCode, nativeState, modifiers,
                               [display](KeySym sym) { return XKeysymToKeycode(display, sym); });
    });
}

void X11HotKeys::reportGrabbedPressesTo(std::shared_ptr<UserInputTally> tally) {
    core_->connection->run([&](Display*) { core_->tally = std::move(tally); });
}

void X11HotKeys::setKeyboardChangedHandler(std::function<void()> handler) {
    core_->keyboardChanged = std::move(handler);
}

}  // namespace vantrel::platform::desktop
