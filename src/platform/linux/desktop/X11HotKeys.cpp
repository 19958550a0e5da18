#include "platform/linux/desktop/X11HotKeys.h"

#include "platform/linux/desktop/StoredKeyCodeKeysyms.h"
#include "platform/linux/desktop/XConnection.h"
#include "platform/linux/desktop/XErrorTrap.h"
#include "platform/linux/desktop/XModifiers.h"
#include "platform/linux/desktop/XPressedKey.h"
#include "platform/linux/desktop/XkbLayoutSwitch.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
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
    // again, moves every grab to where its key now is and, when the switch now takes other chords
    // or a grab moved, tells the main queue.
    void readKeyboard(Display* display);
    // True when a grab moved, was lost or its key left the keyboard (or came back).
    bool followKeymap(Display* display);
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

// Where a combination's grab lies on the keymap in use: the key code its keysym is on (0: none)
// and the modifier mask, taken with every lock variant.
struct KeyPlace {
    KeyCode keyCode = 0;
    unsigned int mask = 0;
    std::vector<unsigned int> variants;
    friend bool operator==(const KeyPlace&, const KeyPlace&) = default;
};

// What an active registration holds of the server after the last keymap it followed.
enum class Hold {
    grabbed,
    keyless,  // its key is on no key of this keymap: it waits for one that has it
    lost,     // the layout switch or another program has its new place
};

class Registration final : public HotKeyRegistration, public std::enable_shared_from_this<Registration> {
public:
    Registration(std::shared_ptr<X11HotKeys::Core> core, KeyCombination combination)
        : core_(std::move(core)),
          combination_(combination),
          keysym_(StoredKeyCodeKeysyms::keysymForKeyCode(combination.keyCode)) {}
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
    bool keyOnKeyboard() const override { return hold_ != Hold::keyless; }
    bool lostGrab() const { return hold_ == Hold::lost; }

    // The rest runs on the connection's thread.
    bool grabs(KeyCode keyCode, unsigned int state) const {
        return place_ && place_->keyCode == keyCode && place_->mask == state;
    }
    // True when this press or release changed the key's state. The release is matched by the key
    // that went down, which a new keymap in between may have moved the grab from.
    bool press(KeyCode keyCode) {
        std::lock_guard lock(mutex_);
        if (down_state_) return false;  // auto-repeat of a held key
        down_state_ = true;
        pressed_ = keyCode;
        return true;
    }
    bool release(KeyCode keyCode) {
        std::lock_guard lock(mutex_);
        if (!down_state_ || pressed_ != keyCode) return false;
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

    // After a new keymap: whether the grab must move (or is now taken by the layout switch), in
    // which case `target` is where it goes. The moves are made in two steps (every old place let
    // go, then every new one taken) since two shortcuts may trade keys, and one client's ungrab of
    // a key drops its own newer grab of it.
    bool mustMove(Display* display, KeyPlace& target) const {
        if (!wanted_) return false;
        target = placeNow(display);
        const bool switchTakes = target.keyCode && core_->layoutSwitchTaking(target.mask);
        switch (hold_.load()) {
        case Hold::grabbed:
            return !(place_ && *place_ == target) || switchTakes;
        case Hold::keyless:
            return target.keyCode != 0;
        case Hold::lost:
            return target.keyCode == 0 || !switchTakes;
        }
        return true;
    }
    void letGo(Display* display) {
        if (!place_) return;
        XErrorTrap::begin(display);
        for (unsigned int variant : place_->variants)
            XUngrabKey(display, place_->keyCode, place_->mask | variant, DefaultRootWindow(display));
        XErrorTrap::end(display);
        place_.reset();
    }
    void moveTo(Display* display, const KeyPlace& target) { hold_ = take(display, target); }

private:
    KeyPlace placeNow(Display* display) const {
        KeyPlace place;
        place.keyCode = keysym_ == NoSymbol ? KeyCode{0} : XKeysymToKeycode(display, keysym_);
        place.mask = core_->currentModifiers().maskFor(combination_.modifiers);
        place.variants = core_->lockVariants();
        return place;
    }
    Hold take(Display* display, const KeyPlace& target) {
        if (!target.keyCode) return Hold::keyless;
        // The layout switch would take the chord before any grab saw it as pressed.
        if (core_->layoutSwitchTaking(target.mask)) return Hold::lost;
        const Window root = DefaultRootWindow(display);
        XErrorTrap::begin(display);
        for (unsigned int variant : target.variants)
            XGrabKey(display, target.keyCode, target.mask | variant, root, False, GrabModeAsync, GrabModeAsync);
        if (XErrorTrap::end(display) == Success) {
            place_ = target;
            return Hold::grabbed;
        }
        // Another program holds the combination: leave none of the variants half taken.
        XErrorTrap::begin(display);
        for (unsigned int variant : target.variants) XUngrabKey(display, target.keyCode, target.mask | variant, root);
        XErrorTrap::end(display);
        return Hold::lost;
    }
    bool grab() {
        return core_->connection->call([&](Display* display) {
            // Taking a key that is on no key of the keymap in use is refused, as a held one is.
            if (take(display, placeNow(display)) != Hold::grabbed) return false;
            hold_ = Hold::grabbed;
            wanted_ = true;
            return true;
        });
    }
    void ungrab() {
        core_->connection->run([&](Display* display) {
            letGo(display);
            wanted_ = false;
            hold_ = Hold::grabbed;
        });
        std::lock_guard lock(mutex_);
        down_state_ = false;
    }

    std::shared_ptr<X11HotKeys::Core> core_;
    const KeyCombination combination_;
    const KeySym keysym_;
    std::atomic<bool> active_{false};
    std::atomic<Hold> hold_{Hold::grabbed};
    // The connection's thread only: whether the combination is to be held, and where it is.
    bool wanted_ = false;
    std::optional<KeyPlace> place_;
    std::mutex mutex_;
    bool down_state_ = false;
    KeyCode pressed_ = 0;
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

bool X11HotKeys::Core::followKeymap(Display* display) {
    std::vector<std::pair<std::shared_ptr<Registration>, KeyPlace>> moving;
    for (auto& r : live()) {
        KeyPlace target;
        if (r->mustMove(display, target)) moving.emplace_back(std::move(r), std::move(target));
    }
    for (auto& [r, target] : moving) r->letGo(display);
    for (auto& [r, target] : moving) r->moveTo(display, target);
    return !moving.empty();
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
    const bool moved = followKeymap(display);
    if (!switchChanged && !moved) return;
    mainQueue->async([core = weak_from_this()] {
        auto self = core.lock();
        if (!self) return;
        // A later keymap may have given a lost grab its key back before this ran: only what is
        // still lost is let go.
        for (auto& r : self->live())
            if (r->isActive() && r->lostGrab()) r->setActive(false);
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
        // Xlib's copy of the keymap, which finds a keysym's key code, is brought up to date first.
        auto* xkbEvent = reinterpret_cast<XkbEvent*>(&event);
        if (xkbEvent->any.xkb_type == XkbMapNotify || xkbEvent->any.xkb_type == XkbNewKeyboardNotify)
            XkbRefreshKeyboardMapping(&xkbEvent->map);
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
            if (r->isActive() && r->release(code)) r->deliver(false);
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
        if (r->isActive() && r->grabs(static_cast<KeyCode>(event.keycode), state)) matched.push_back(r);
    if (matched.empty()) return;
    // A modifier key held down whose modifier the press does not carry means another chord: a
    // layout switch on Alt+Shift takes the Shift of Alt+Shift+Space, which then arrives as
    // Alt+Space, and must not start a dictation.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    if (mods.heldBy(keys) & chordBits & ~mods.lockMask() & ~state) return;
    for (auto& r : matched)
        if (r->press(static_cast<KeyCode>(event.keycode))) r->deliver(true);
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
    auto registration = std::make_shared<Registration>(core_, combination);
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
