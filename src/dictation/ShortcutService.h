#pragma once

#include "app/HeldShortcut.h"
#include "dictation/ShortcutValidation.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/HotKeys.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vantrel {

struct AppSettings;

// The three global shortcuts: dictate (down starts, up stops: push to talk), cancel and rewrite.
// Used on the main thread; the handlers run there. Handlers are looked up when the key event
// arrives, so a handler set after registerAll() is the one called.
//
// The cancel shortcut is registered with the others but only taken from the system while a
// dictation runs (setCancelShortcutArmed): a bare Escape must keep working everywhere else.
//
// X11 tells nobody when another program lets a key go (it quits, the desktop's binding is
// removed): a shortcut another program holds is asked for again every kHeldRetryInterval seconds
// for kHeldRetryPeriod after it was found held or last shown to the user (retryHeld), the time in
// which a user who was just told frees it, and every kHeldSlowRetryInterval after that for as long
// as it is held: a key freed an hour later still comes back by itself, and a desktop that keeps it
// for the whole session costs one refused grab now and then.
class ShortcutService : public std::enable_shared_from_this<ShortcutService> {
public:
    static constexpr std::string_view kDictate = "dictate";
    static constexpr std::string_view kCancel = "cancel";
    static constexpr std::string_view kRewrite = "rewrite";
    static constexpr double kHeldRetryInterval = 2.0;  // seconds
    static constexpr double kHeldRetryPeriod = 600.0;  // seconds
    static constexpr double kHeldSlowRetryInterval = 15.0;  // seconds

    ~ShortcutService();

    static std::shared_ptr<ShortcutService> shared();
    // The application's composition root installs the service it built.
    static void installShared(std::shared_ptr<ShortcutService> service);
    // A service on a given facility (tests); shared() uses the installed platform's.
    static std::shared_ptr<ShortcutService> make(std::shared_ptr<platform::HotKeys> hotKeys);

    std::function<void()> onStartRecording;
    std::function<void()> onStopAndTranscribe;
    std::function<void()> onCancel;
    std::function<void()> onRewrite;
    // Called on the main thread whenever the set of shortcuts the desktop holds changes.
    std::function<void()> onHeldChanged;
    // Called on the main thread, before the action, when the key of the cancel or rewrite shortcut
    // goes down (true) and once neither is down any more (false). While one is down the desktop
    // hands every key to Vantrel's grab, so nothing typed for the user reaches an application. A
    // registration dropped or given back while its key is down counts as released.
    std::function<void(bool down)> onOtherShortcutDown;
    // Called on the main thread for a stored shortcut Settings would refuse (imported or written by
    // hand), at every registration: it is not registered, and `inForce` (the default at launch, the
    // one in use before while running; empty: none), registered already, stays in its place.
    std::function<void(const StoredShortcutRefusal&)> onStoredRefused;

    // Registers the three shortcut strings and logs how many are held. One Settings would refuse
    // is not registered: the default takes its place and onStoredRefused hears of it. A shortcut
    // the system refuses (another program holds it, or the keyboard's layout switch takes it) is
    // logged as such and not counted. From then on a new keyboard mapping is followed: a shortcut
    // its layout switch takes is let go and shown as held, a held one is tried again, and one whose
    // key the new layout lacks is said so once and answers again when a layout has it.
    void registerAll(const AppSettings& settings);
    void registerAll(std::string_view transcribeShortcut, std::string_view cancelShortcut,
                     std::string_view rewriteShortcut);

    // Parses one string and registers it (without handlers). Nothing for an empty string; a
    // warning and nothing for a string without a key.
    platform::HotKeyRegistrationRef parseShortcut(std::string_view shortcut, bool active = true);

    // Replaces one action's shortcut with `candidate` at once; the same combination again is taken
    // again, where its key lies now. A refused candidate changes nothing: the previous registration
    // stays held. `current` is the three strings stored now; the caller stores the candidate when
    // this answers none.
    ShortcutRefusal change(std::string_view action, std::string_view candidate, const ShortcutSet& current);

    // Brings the registrations to the three strings now stored when they changed elsewhere (a
    // settings import, another process): each changed one goes through change(), as if recorded in
    // Settings, and one the desktop holds is dropped and shown as held, as at launch. Nothing before
    // registerAll() or after unregisterAll().
    void followStored(const AppSettings& settings);

    // An action's stored shortcut and what keeps it, while it never reaches Vantrel.
    std::optional<HeldShortcut> heldElsewhere(std::string_view action) const;

    // Asks at once for every shortcut another program holds, and goes on asking often for
    // kHeldRetryPeriod: for a view that shows one, as it comes into view. Nothing when none is.
    void retryHeld();

    // Takes the cancel shortcut from the system for the length of a dictation, or gives it back.
    // False when it could not be taken.
    bool setCancelShortcutArmed(bool armed);

    // Drops every registration, which unregisters the shortcuts, and asks for no held one again.
    void unregisterAll();

    // The registrations held, by action name.
    const std::map<std::string, platform::HotKeyRegistrationRef, std::less<>>& hotKeys() const { return hotKeys_; }

protected:
    explicit ShortcutService(std::shared_ptr<platform::HotKeys> hotKeys);

private:
    platform::HotKeys* facility() const;
    void store(std::string_view name, platform::HotKeyRegistrationRef registration,
               std::function<void()> ShortcutService::*down, std::function<void()> ShortcutService::*up);

    void setHeld(std::string_view action, std::optional<HeldShortcut> held);
    // What keeps `shortcut` from Vantrel once its registration was refused; said in the log.
    HeldShortcut heldBy(std::string_view shortcut) const;
    static void logRefused(const HeldShortcut& held);
    void followKeyboard();
    // Says once that an active shortcut's key left the keyboard layout in use, and once that it
    // came back.
    void noteKeyPlace(std::string_view action, const platform::HotKeyRegistration& registration);
    // Registers a held action's shortcut again; true when Vantrel has it now.
    bool takeBack(std::string_view action, const HeldShortcut& held);
    bool anyHeldByDesktop() const;
    // (Re)starts the frequent asking for kHeldRetryPeriod from now.
    void keepAskingForHeld();
    void scheduleAsking(double interval);
    void askForHeld();
    void stopAskingForHeld();
    // The key of the cancel or rewrite shortcut went down or up.
    void setDown(std::string_view action, bool down);
    void refusedStored(const StoredShortcutRefusal& refused);
    void bind(std::string_view action, platform::HotKeyRegistrationRef registration);

    std::shared_ptr<platform::HotKeys> hotKeysOverride_;
    std::map<std::string, platform::HotKeyRegistrationRef, std::less<>> hotKeys_;
    std::map<std::string, std::string, std::less<>> strings_;
    std::map<std::string, HeldShortcut, std::less<>> held_;
    // The string each action was last asked to use, taken or not: what followStored compares with.
    std::map<std::string, std::string, std::less<>> wanted_;
    std::set<std::string, std::less<>> down_;
    // Actions whose key the keyboard layout in use does not have.
    std::set<std::string, std::less<>> keyless_;
    platform::CancellableRef heldRetry_;
    double heldRetryInterval_ = 0;
    platform::MonotonicTime heldRetryUntil_{};
};

}  // namespace vantrel
