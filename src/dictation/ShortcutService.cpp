/*
 * Keeps the dictation, cancel and rewrite shortcuts registered with the platform and turns their
 * key events into callbacks. registerAll starts from the stored strings; change, followStored and
 * followKeyboard then keep the handles in step with the user, the settings and the keymap.
 * hotKeys_ owns the handles, strings_ their text, wanted_ the last strings asked for, and held_
 * the shortcuts something else has. A repeating timer asks again for those the desktop holds.
 * While wanted_ is empty, before registerAll or after unregisterAll, the follow and retry paths do
 * nothing.
 */
#include "dictation/ShortcutService.h"

#include <algorithm>

#include "app/AppSettings.h"
#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "app/ShortcutDisplay.h"
#include "dictation/ShortcutParser.h"
#include "platform/Platform.h"

namespace vantrel {

ShortcutService::ShortcutService(std::shared_ptr<platform::HotKeys> hotKeys)
    : hotKeysOverride_(std::move(hotKeys)) {}

ShortcutService::~ShortcutService() { stopAskingForHeld(); }

std::shared_ptr<ShortcutService> ShortcutService::shared() {
    return leakedSlot<ShortcutService>("ShortcutService").get([] { return make(nullptr); });
}

void ShortcutService::installShared(std::shared_ptr<ShortcutService> service) {
    leakedSlot<ShortcutService>("ShortcutService").install(std::move(service));
}

// The service must be owned by a shared_ptr: its handlers and timer reach it through
// weak_from_this, which is empty otherwise. The local subclass gives make_shared a public
// constructor to call.
std::shared_ptr<ShortcutService> ShortcutService::make(std::shared_ptr<platform::HotKeys> hotKeys) {
    struct Constructible : ShortcutService {
        explicit Constructible(std::shared_ptr<platform::HotKeys> h) : ShortcutService(std::move(h)) {}
    };
    return std::make_shared<Constructible>(std::move(hotKeys));
}

platform::HotKeys* ShortcutService::facility() const {
    if (hotKeysOverride_) return hotKeysOverride_.get();
    // The installed set keeps its services alive for the life of the process.
    return platform::Platform::current().hotKeys.get();
}

// Null means the string gave no combination or there is no facility. A handle that comes back may
// still be inactive because something else has the combination, so callers that want it active
// check isActive.
platform::HotKeyRegistrationRef ShortcutService::parseShortcut(std::string_view shortcut, bool active) {
    const auto parsed = ShortcutParser::parse(shortcut);
    if (!parsed.combination) {
        if (parsed.failure == ShortcutParser::Failure::noKey)
            Logger::warning("Could not parse shortcut: " + std::string(shortcut), Logger::Category::shortcut);
        return nullptr;
    }
    auto* hotKeys = facility();
    if (!hotKeys) {
        Logger::warning("No global shortcut facility: cannot register " + std::string(shortcut),
                        Logger::Category::shortcut);
        return nullptr;
    }
    return hotKeys->registerHotKey(*parsed.combination, active);
}

// Wires a non-null registration to the callbacks, then makes it the action's handle. A null up
// marks a shortcut with no release action, whose key state goes to setDown instead.
void ShortcutService::store(std::string_view name, platform::HotKeyRegistrationRef registration,
                            std::function<void()> ShortcutService::*down,
                            std::function<void()> ShortcutService::*up) {
    // The handlers hold the service weakly and read the field when the key event arrives.
    std::weak_ptr<ShortcutService> weak = weak_from_this();
    auto call = [weak](std::function<void()> ShortcutService::*field) {
        return [weak, field] {
            auto self = weak.lock();
            if (!self) return;
            // Calling a copy of the field lets a callback replace that same field while it runs;
            // an unset callback is skipped.
            if (auto handler = (*self).*field) handler();
        };
    };
    if (up) {
        registration->setKeyDownHandler(call(down));
        registration->setKeyUpHandler(call(up));
    } else {
        // Only the dictation shortcut has an action on its release; the others' key state is
        // still told, since their grab takes every key meanwhile.
        auto pressed = [weak, name = std::string(name)](bool isDown) {
            if (auto self = weak.lock()) self->setDown(name, isDown);
        };
        registration->setKeyDownHandler([pressed, action = call(down)] {
            pressed(true);
            action();
        });
        registration->setKeyUpHandler([pressed] { pressed(false); });
    }
    // Replacing an earlier handle releases it, which unregisters the old combination: its key-up
    // never comes.
    setDown(name, false);
    hotKeys_[std::string(name)] = std::move(registration);
}

// Reports the shortcuts as one state: onOtherShortcutDown runs only when down_ goes from empty to
// non-empty or back. Cancel down, rewrite down, cancel up, rewrite up calls it twice, with true at
// the first step and false at the last.
void ShortcutService::setDown(std::string_view action, bool down) {
    const bool before = !down_.empty();
    if (down)
        down_.insert(std::string(action));
    else if (const auto it = down_.find(action); it != down_.end())
        down_.erase(it);
    if (before != !down_.empty() && onOtherShortcutDown) onOtherShortcutDown(!down_.empty());
}

void ShortcutService::registerAll(const AppSettings& settings) {
    registerAll(settings.transcribeShortcut, settings.cancelShortcut, settings.rewriteShortcut);
}

void ShortcutService::bind(std::string_view action, platform::HotKeyRegistrationRef registration) {
    // A new handle is taken on the keymap in use: its key is there.
    if (const auto it = keyless_.find(action); it != keyless_.end()) keyless_.erase(it);
    if (action == kDictate)
        store(kDictate, std::move(registration), &ShortcutService::onStartRecording, &ShortcutService::onStopAndTranscribe);
    else if (action == kCancel)
        store(kCancel, std::move(registration), &ShortcutService::onCancel, nullptr);
    else
        store(kRewrite, std::move(registration), &ShortcutService::onRewrite, nullptr);
}

// Records or clears who has a shortcut and sets the timer to match. The early return also lets the
// asking slow down: a retry refused in the same way ends there and does not push heldRetryUntil_
// forward.
void ShortcutService::setHeld(std::string_view action, std::optional<HeldShortcut> held) {
    if (heldElsewhere(action) == held) return;
    // A keymap change says when the layout switch lets a chord go; another program says nothing.
    const bool ask = held && held->holder == HeldShortcut::Holder::desktop;
    if (held)
        held_[std::string(action)] = std::move(*held);
    else
        held_.erase(std::string(action));
    if (ask)
        keepAskingForHeld();
    else if (!anyHeldByDesktop())
        stopAskingForHeld();
    if (onHeldChanged) onHeldChanged();
}

bool ShortcutService::anyHeldByDesktop() const {
    return std::any_of(held_.begin(), held_.end(),
                       [](const auto& entry) { return entry.second.holder == HeldShortcut::Holder::desktop; });
}

void ShortcutService::retryHeld() {
    if (!anyHeldByDesktop()) return;
    askForHeld();
    if (anyHeldByDesktop()) keepAskingForHeld();
}

// Moves the end of the quick period forward. A timer already on the quick interval is left alone,
// since making a new one on each call would put off its next pass.
void ShortcutService::keepAskingForHeld() {
    if (wanted_.empty()) return;
    heldRetryUntil_ = platform::Platform::clock().now() + std::chrono::duration_cast<platform::MonotonicTime::duration>(
                                                              platform::Duration(kHeldRetryPeriod));
    if (heldRetryInterval_ != kHeldRetryInterval) scheduleAsking(kHeldRetryInterval);
}

void ShortcutService::scheduleAsking(double interval) {
    stopAskingForHeld();
    heldRetryInterval_ = interval;
    // A pass may end or replace its own timer; the locked self keeps the service alive meanwhile.
    // The interval check lets only a quick timer move to the slow interval, so slow passes do not
    // reschedule themselves.
    heldRetry_ = platform::Platform::mainQueue().scheduleRepeating(platform::Duration(interval), [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->askForHeld();
        if (!self->anyHeldByDesktop())
            self->stopAskingForHeld();
        else if (self->heldRetryInterval_ == kHeldRetryInterval && platform::Platform::clock().now() >= self->heldRetryUntil_)
            self->scheduleAsking(kHeldSlowRetryInterval);
    });
}

void ShortcutService::stopAskingForHeld() {
    if (heldRetry_) heldRetry_->cancel();
    heldRetry_.reset();
    heldRetryInterval_ = 0;
}

// Cancel is left out because no path here records it in held_. An action that has a handle is
// passed over, so a retry cannot replace a working shortcut.
void ShortcutService::askForHeld() {
    if (wanted_.empty()) return;
    for (const auto action : {kDictate, kRewrite}) {
        const auto held = heldElsewhere(action);
        if (held && held->holder == HeldShortcut::Holder::desktop && !hotKeys_.count(action)) takeBack(action, *held);
    }
}

// Tries a held shortcut again and returns whether it is now registered. A refusal still refreshes
// the holder, which may have changed from the desktop to the layout switch.
bool ShortcutService::takeBack(std::string_view action, const HeldShortcut& held) {
    auto registration = parseShortcut(held.shortcut);
    if (!registration) return false;
    if (!registration->isActive()) {
        setHeld(action, heldBy(held.shortcut));
        return false;
    }
    bind(action, std::move(registration));
    strings_[std::string(action)] = held.shortcut;
    Logger::info("Shortcut " + held.shortcut + " reaches Vantrel again", Logger::Category::shortcut);
    setHeld(action, std::nullopt);
    return true;
}

std::optional<HeldShortcut> ShortcutService::heldElsewhere(std::string_view action) const {
    const auto it = held_.find(action);
    if (it == held_.end()) return std::nullopt;
    return it->second;
}

// Says who has a combination the caller knows was refused; nothing is tried here. Non-zero
// modifiers name the layout switch, otherwise holder keeps its default.
HeldShortcut ShortcutService::heldBy(std::string_view shortcut) const {
    HeldShortcut held{std::string(shortcut)};
    const auto combination = ShortcutParser::parse(shortcut).combination;
    auto* hotKeys = facility();
    if (combination && hotKeys) held.layoutSwitchModifiers = hotKeys->layoutSwitchModifiers(*combination);
    if (held.layoutSwitchModifiers) held.holder = HeldShortcut::Holder::layoutSwitch;
    return held;
}

void ShortcutService::logRefused(const HeldShortcut& held) {
    if (held.holder == HeldShortcut::Holder::layoutSwitch)
        Logger::warning("Shortcut " + held.shortcut + " is taken by the keyboard layout switch on " +
                            modifierFlagsText(held.layoutSwitchModifiers),
                        Logger::Category::shortcut);
    else
        Logger::warning("Shortcut " + held.shortcut + " is in use by another application", Logger::Category::shortcut);
}

void ShortcutService::refusedStored(const StoredShortcutRefusal& refused) {
    Logger::warning(
        "Shortcut " + refused.stored + " stored for " + std::string(refused.action) +
            " is not used: " + refusalText(refused.refusal, shortcutDisplayText(refused.stored)) +
            (refused.inForce.empty() ? " No shortcut is in its place." : " Using " + refused.inForce + " instead."),
        Logger::Category::shortcut);
    if (onStoredRefused) onStoredRefused(refused);
}

void ShortcutService::registerAll(std::string_view storedTranscribe, std::string_view storedCancel,
                                  std::string_view storedRewrite) {
    wanted_ = {{std::string(kDictate), std::string(storedTranscribe)},
               {std::string(kCancel), std::string(storedCancel)},
               {std::string(kRewrite), std::string(storedRewrite)}};
    // What Settings would refuse is refused here too: a bare letter would take that key from every
    // program. The default of a new document stands in for it.
    const AppSettings fresh;
    std::vector<StoredShortcutRefusal> refusals;
    const ShortcutSet usable =
        usableShortcuts({std::string(storedTranscribe), std::string(storedCancel), std::string(storedRewrite)},
                        {fresh.transcribeShortcut, fresh.cancelShortcut, fresh.rewriteShortcut}, &refusals);
    const std::string_view transcribeShortcut = usable.dictate;
    const std::string_view cancelShortcut = usable.cancel;
    const std::string_view rewriteShortcut = usable.rewrite;
    if (auto* hotKeys = facility())
        hotKeys->setKeyboardChangedHandler([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->followKeyboard();
        });
    for (const auto& [action, shortcut] :
         {std::pair{kDictate, transcribeShortcut}, std::pair{kRewrite, rewriteShortcut}}) {
        auto registration = parseShortcut(shortcut);
        if (!registration) {
            setHeld(action, std::nullopt);
            continue;
        }
        // A refused combination is not a registered shortcut: say so instead of counting it, and
        // keep it as held so the views can tell the user.
        if (!registration->isActive()) {
            auto held = heldBy(shortcut);
            logRefused(held);
            setHeld(action, std::move(held));
            continue;
        }
        bind(action, std::move(registration));
        strings_[std::string(action)] = std::string(shortcut);
        setHeld(action, std::nullopt);
    }
    if (auto cancel = parseShortcut(cancelShortcut, /*active=*/false)) {
        bind(kCancel, std::move(cancel));
        strings_[std::string(kCancel)] = std::string(cancelShortcut);
    }
    // The cancel shortcut waits inactive for a dictation: only what is taken now is counted.
    const auto held = std::count_if(hotKeys_.begin(), hotKeys_.end(), [](const auto& entry) { return entry.second->isActive(); });
    Logger::info("Registered " + std::to_string(held) + " global shortcuts", Logger::Category::shortcut);
    // Said once what stands in their place is registered, so a listener may store it.
    for (const auto& refused : refusals) refusedStored(refused);
}

// Works in three stages: validation, which touches nothing; the same combination, retaken on its
// own handle; and a different one, registered beside the old handle, which bind replaces only once
// the new one is active. A refused different combination therefore leaves the old shortcut
// working.
ShortcutRefusal ShortcutService::change(std::string_view action, std::string_view candidate, const ShortcutSet& current) {
    if (const auto refusal = validateShortcut(action, candidate, current); refusal != ShortcutRefusal::none)
        return refusal;
    const auto combination = ShortcutParser::parse(candidate).combination;
    const auto existing = hotKeys_.find(action);
    const bool cancel = action == kCancel;
    // The same combination again: taken again on the same handle, since its key may lie elsewhere
    // since it was taken (a new keymap); a second handle's grab would go with the first's release.
    if (existing != hotKeys_.end() && existing->second->combination() == *combination &&
        (cancel || existing->second->isActive())) {
        // An inactive cancel handle has no grab to renew and only gets its new string. Inactive
        // dictation or rewrite handles take the fresh registration further down.
        if (existing->second->isActive()) {
            // Given back, its key-up never comes.
            setDown(action, false);
            existing->second->setActive(false);
            if (!existing->second->setActive(true)) {
                const auto held = heldBy(candidate);
                logRefused(held);
                // A refused cancel keeps its handle, so a later arming can try again. Dictation
                // and rewrite lose theirs and go to held_, where the retry paths look.
                if (!cancel) {
                    hotKeys_.erase(existing);
                    strings_.erase(std::string(action));
                    setHeld(action, held);
                }
                return held.holder == HeldShortcut::Holder::layoutSwitch ? ShortcutRefusal::takenByLayoutSwitch
                                                                         : ShortcutRefusal::heldByDesktop;
            }
            Logger::info("Shortcut for " + std::string(action) + " taken again: " + std::string(candidate),
                         Logger::Category::shortcut);
        }
        // The combination can match while the text differs: "alt+space" and "option+space" both
        // give the option bit and the same key.
        strings_[std::string(action)] = std::string(candidate);
        // With the candidate in wanted_, a followStored call that brings the same string finds
        // nothing to do.
        if (!wanted_.empty()) wanted_[std::string(action)] = std::string(candidate);
        return ShortcutRefusal::none;
    }
    // The cancel shortcut is only tried here (unless a dictation holds it armed now): whether the
    // desktop lets it go must be known before it is stored.
    const bool armed = cancel && existing != hotKeys_.end() && existing->second->isActive();
    auto registration = parseShortcut(candidate, /*active=*/true);
    if (!registration) return ShortcutRefusal::unreadable;
    if (!registration->isActive()) {
        const auto held = heldBy(candidate);
        logRefused(held);
        return held.holder == HeldShortcut::Holder::layoutSwitch ? ShortcutRefusal::takenByLayoutSwitch
                                                                 : ShortcutRefusal::heldByDesktop;
    }
    // The trial grab has shown that the combination is free. Outside a dictation cancel goes back
    // to waiting, while an armed one stays active so the running dictation can still be cancelled.
    if (cancel && !armed) registration->setActive(false);
    bind(action, std::move(registration));
    strings_[std::string(action)] = std::string(candidate);
    if (!wanted_.empty()) wanted_[std::string(action)] = std::string(candidate);
    Logger::info("Shortcut for " + std::string(action) + " changed to " + std::string(candidate), Logger::Category::shortcut);
    setHeld(action, std::nullopt);
    return ShortcutRefusal::none;
}

// False comes back when there is no cancel handle or the facility refuses. A refusal is logged but
// not put in held_, so no timer asks for it and the next arming is the next try.
bool ShortcutService::setCancelShortcutArmed(bool armed) {
    auto it = hotKeys_.find(kCancel);
    if (it == hotKeys_.end()) return false;
    // Given back, its key-up never comes.
    if (!armed) setDown(kCancel, false);
    if (it->second->setActive(armed)) return true;
    Logger::warning("Shortcut " + strings_[std::string(kCancel)] + " is in use by another application",
                    Logger::Category::shortcut);
    return false;
}

// The down states are cleared first, so onOtherShortcutDown hears false if cancel or rewrite was
// pressed; dictation's handlers do not use down_. Entries in held_ stay, but with wanted_ empty
// askForHeld returns at once.
void ShortcutService::unregisterAll() {
    stopAskingForHeld();
    for (const auto action : {kCancel, kRewrite}) setDown(action, false);
    hotKeys_.clear();
    strings_.clear();
    wanted_.clear();
    keyless_.clear();
}

// Logs only on a change: keyless_ remembers which actions were reported, so further keymap events
// with the key still missing add nothing. An inactive registration does not count as missing its
// key.
void ShortcutService::noteKeyPlace(std::string_view action, const platform::HotKeyRegistration& registration) {
    const bool missing = registration.isActive() && !registration.keyOnKeyboard();
    const auto it = keyless_.find(action);
    if (missing == (it != keyless_.end())) return;
    const std::string& shortcut = strings_[std::string(action)];
    if (missing) {
        keyless_.insert(std::string(action));
        Logger::warning("Shortcut " + shortcut +
                            " has no key on the keyboard layout in use; it works again once a layout with its key is set",
                        Logger::Category::shortcut);
    } else {
        keyless_.erase(it);
        Logger::info("Shortcut " + shortcut + " reaches Vantrel again", Logger::Category::shortcut);
    }
}

// An active handle stays, an inactive dictation or rewrite one becomes a held entry, and a held
// action with no handle is tried again whoever holds it, where askForHeld tries only the
// desktop's. Cancel is only checked for its key, since being inactive is normal for it.
void ShortcutService::followKeyboard() {
    if (wanted_.empty()) return;
    Logger::info("Shortcuts follow the new keyboard mapping", Logger::Category::shortcut);
    if (const auto cancel = hotKeys_.find(kCancel); cancel != hotKeys_.end()) noteKeyPlace(kCancel, *cancel->second);
    for (const auto action : {kDictate, kRewrite}) {
        if (const auto it = hotKeys_.find(action); it != hotKeys_.end()) {
            noteKeyPlace(action, *it->second);
            if (it->second->isActive()) continue;
            // The new layout switch takes it, and the facility has let it go.
            auto held = heldBy(strings_[std::string(action)]);
            logRefused(held);
            hotKeys_.erase(it);
            strings_.erase(std::string(action));
            setHeld(action, std::move(held));
            continue;
        }
        // The keymap that took it may be gone; a grab held elsewhere is asked for again too.
        if (const auto held = heldElsewhere(action)) takeBack(action, *held);
    }
}

// Acts only on an action whose stored string differs from wanted_, so a string that change has
// already taken passes through without a second registration.
void ShortcutService::followStored(const AppSettings& settings) {
    if (wanted_.empty()) return;
    const ShortcutSet stored{settings.transcribeShortcut, settings.cancelShortcut, settings.rewriteShortcut};
    for (const auto action : {kDictate, kRewrite, kCancel}) {
        const std::string& candidate = stored.forAction(action);
        if (const auto it = wanted_.find(action); it != wanted_.end() && it->second == candidate) continue;
        // Noted before the attempt, so a refused string is tried once and not again on each later
        // settings change.
        wanted_[std::string(action)] = candidate;
        const auto refusal = change(action, candidate, stored);
        if (refusal == ShortcutRefusal::none) continue;
        // The string is usable but something else has it, so the action moves to it and waits;
        // setHeld starts the timer when the desktop is the holder.
        if (refusal == ShortcutRefusal::heldByDesktop || refusal == ShortcutRefusal::takenByLayoutSwitch) {
            // Keeping the old keys would leave Vantrel answering a shortcut the settings no longer name.
            setDown(action, false);
            hotKeys_.erase(std::string(action));
            strings_.erase(std::string(action));
            if (action != kCancel) setHeld(action, heldBy(candidate));
            continue;
        }
        // The shortcut in use before stays: the last one that worked.
        const auto inUse = strings_.find(action);
        // strings_ still has the old text here, since change returns these refusals before it
        // touches anything; an empty last field tells the listener that nothing is in use.
        refusedStored({action, candidate, refusal, inUse == strings_.end() ? std::string() : inUse->second});
    }
}

}  // namespace vantrel
