#include "dictation/ClipboardService.h"

#include "app/ServiceWiring.h"
#include "app/Logger.h"
#include "dictation/PasteChord.h"
#include "platform/Accessibility.h"
#include "platform/KeyEvents.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "text/Unicode.h"

#include <cstdlib>
#include <utility>

namespace vantrel {
namespace {

using platform::Duration;
using platform::PasteboardContent;
using platform::Platform;

// Inside an application sandbox (the variable is set for sandboxed processes) nothing may be typed
// into other applications: pasting falls back to copying.
bool isSandboxed() { return std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr; }

PasteboardContent textContent(const std::string& text, bool secret) {
    PasteboardContent content;
    content.representations.push_back({"UTF8_STRING", {text.begin(), text.end()}, "UTF8_STRING", 8});
    if (secret) {
        static constexpr std::string_view kSecret = "secret";
        content.representations.push_back(
            {platform::kSecretContentHintType, {kSecret.begin(), kSecret.end()}, "UTF8_STRING", 8});
    }
    return content;
}

}  // namespace

struct ClipboardService::Operation {
    enum class Kind { paste, pasteRestoring, readSelection };
    Kind kind = Kind::paste;
    Completion done;
    std::function<void(std::optional<std::string>)> selectionDone;
    std::uint64_t changeCount = 0;   // the clipboard's count right after this operation's own write
    std::uint64_t readBaseline = 0;  // fetches counted before the chord went out
    platform::MonotonicTime postedAt{};
    bool terminal = false;
    platform::PasteKeys pasteKeys = platform::PasteKeys::controlV;
    bool tookSelection = false;  // PRIMARY holds the text too (the xterm family pastes from it)
    bool secret = false;
    // Whether the focused element takes text; nothing when accessibility could not tell.
    std::optional<bool> editableTarget;
    PasteboardContent savedForSelection;
    // A replacement: the selection to delete before the paste, and whether it was.
    std::optional<std::string> replacing;
    std::shared_ptr<bool> selectionDeleted;
    std::function<bool()> proceed;
    std::optional<platform::WindowId> targetWindow;
    // Since when the chord waits for the user's keys, and whether that wait gave up.
    std::optional<platform::MonotonicTime> keysWaitSince;
    bool keysWaitGaveUp = false;
    bool completed = false;
};

std::shared_ptr<ClipboardService> ClipboardService::shared() {
    return leakedSlot<ClipboardService>("ClipboardService").get([] { return make(); });
}

void ClipboardService::installShared(std::shared_ptr<ClipboardService> service) {
    leakedSlot<ClipboardService>("ClipboardService").install(std::move(service));
}

std::shared_ptr<ClipboardService> ClipboardService::make() {
    struct Constructible : ClipboardService {};
    return std::make_shared<Constructible>();
}

bool ClipboardService::hasAccessibilityPermission() const {
    const auto accessibility = Platform::current().accessibility;
    return accessibility && accessibility->isProcessTrusted();
}

void ClipboardService::openAccessibilitySettings() const {
    if (const auto accessibility = Platform::current().accessibility) accessibility->openTrustSettings();
}

bool ClipboardService::simulateKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) const {
    const auto keyEvents = Platform::current().keyEvents;
    return keyEvents && keyEvents->postKeyPress(keyCode, modifiers);
}

void ClipboardService::complete(const std::shared_ptr<Operation>& op, PasteResult result) {
    if (op->completed) return;
    op->completed = true;
    // A secret is not left where a middle click would paste it again.
    if (op->tookSelection && op->secret)
        if (const auto pasteboard = Platform::current().pasteboard) pasteboard->releaseSelection();
    if (op->done) Platform::mainQueue().async([done = op->done, result] { done(result); });
}

PasteboardContent ClipboardService::adoptPending() {
    if (pending_->timer) pending_->timer->cancel();
    pending_->timer.reset();
    return pending_->original;
}

void ClipboardService::readReplaced(bool whole, std::function<void(Replaced)> then) {
    if (pending_) return then({adoptPending(), pending_->original.text()});
    const auto pasteboard = Platform::current().pasteboard;
    if (!readQueue_) readQueue_ = Platform::makeSerialQueue("com.vantrel.clipboard.read");
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    readQueue_->async([pasteboard, whole, weak, then = std::move(then)] {
        Replaced read;
        if (whole) {
            read.original = pasteboard->contents();
            read.text = read.original->text();
        } else {
            read.text = pasteboard->string();
        }
        Platform::mainQueue().async([weak, then, read = std::move(read)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            // A paste that began while this read was out holds the clipboard now: what the user
            // had is the content it saved.
            if (self->pending_) read = {self->adoptPending(), self->pending_->original.text()};
            then(std::move(read));
        });
    });
}

bool ClipboardService::withdrawn(const std::shared_ptr<Operation>& op) {
    if (!relinquished_ && (!op->proceed || op->proceed())) return false;
    Logger::info("Paste withdrawn before its keys were sent");
    restoreNow(op.get());  // what this paste replaced, if it saved anything
    complete(op, PasteResult::failed(PasteError::cancelled));
    return true;
}

void ClipboardService::paste(const std::string& text, ClipboardHandling handling, Completion done,
                             PasteOptions options) {
    auto op = std::make_shared<Operation>();
    op->done = std::move(done);
    op->secret = options.secret;
    op->editableTarget = options.editableTarget;
    op->proceed = std::move(options.proceed);
    op->targetWindow = options.targetWindow;
    const auto services = Platform::current();
    auto* pasteboard = services.pasteboard.get();

    if (isSandboxed()) {
        return copyOnly(text, options.secret, [this, op](bool copied) {
            if (!copied) return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
            Logger::info("Text copied to clipboard (sandboxed mode)");
            complete(op, PasteResult::ok());
        });
    }
    if (!hasAccessibilityPermission()) {
        Logger::warning("Paste failed: No accessibility permission");
        return complete(op, PasteResult::failed(PasteError::noAccessibilityPermission));
    }
    if (!pasteboard) {
        Logger::warning("Clipboard copy failed");
        return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
    }
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    // Nothing is written while the user's keys are still down: a quit or a withdrawal meanwhile
    // leaves the clipboard with its owner instead of taking it away.
    readReplaced(handling == ClipboardHandling::preserveContent || options.secret,
                 [weak, op, text, handling](Replaced replaced) {
                     auto self = weak.lock();
                     if (!self) return;
                     self->waitForModifiers(op, [weak, op, text, handling, replaced = std::move(replaced)]() mutable {
                         if (auto s = weak.lock()) s->writeAndPaste(op, text, handling, std::move(replaced));
                     });
                 });
}

void ClipboardService::writeAndPaste(std::shared_ptr<Operation> op, const std::string& text,
                                     ClipboardHandling handling, Replaced replaced) {
    auto* pasteboard = Platform::current().pasteboard.get();
    if (!pasteboard) return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
    if (relinquished_) return complete(op, PasteResult::failed(PasteError::cancelled));
    const auto& original = replaced.original;
    previousClipboardContent_ = replaced.text;

    if (handling == ClipboardHandling::clearBeforePaste) pasteboard->clear();
    const bool written = pasteboard->setContents(textContent(text, op->secret));
    noteOwnChange(*pasteboard);
    if (!written) {
        Logger::warning("Clipboard copy failed");
        // An earlier paste's restore is still owed: the clipboard still holds that paste's text.
        if (pending_) {
            pending_->owner = op.get();
            restoreNow(op.get());
        }
        return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
    }
    op->changeCount = pasteboard->changeCount();
    // With nothing saved there is nothing to put back and the text stays (except a secret, which
    // leaves an empty clipboard behind).
    if (original && (!original->isEmpty() || op->secret))
        pending_ = PendingRestore{*original, op->changeCount, op.get(), nullptr};
    else
        pending_.reset();

    sendPasteChord(op, text);
}

void ClipboardService::sendPasteChord(std::shared_ptr<Operation> op, const std::string& text) {
    // A moment for the clipboard change to settle before the target is told to read it.
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    Platform::mainQueue().asyncAfter(kSettleDelay, [weak, op, text] {
        auto self = weak.lock();
        if (!self) return;
        self->waitForModifiers(op, [weak, op, text] {
            auto s = weak.lock();
            if (!s || s->withdrawn(op)) return;
            const auto services = Platform::current();
            if (op->targetWindow && services.workspace && services.workspace->activeWindow() != op->targetWindow)
                return s->leaveForManualPaste(op);
            // Chosen as the keys go out, for the application that gets them.
            if (const auto front = services.workspace ? services.workspace->frontmostApplication() : std::nullopt) {
                op->terminal = front->isTerminal;
                // A terminal of no known family gets the chord most of them paste with.
                op->pasteKeys = front->isTerminal && front->pasteKeys == platform::PasteKeys::controlV
                                    ? platform::PasteKeys::controlShiftV
                                    : front->pasteKeys;
            }
            if (op->pasteKeys == platform::PasteKeys::shiftInsert && services.pasteboard)
                op->tookSelection = services.pasteboard->takeSelection(text);
            s->deleteSelectionIfStillThere(op);
            s->postChord(op, platform::VirtualKey::v);
        });
    });
}

void ClipboardService::leaveForManualPaste(const std::shared_ptr<Operation>& op) {
    if (op->secret || op->kind == Operation::Kind::pasteRestoring) {
        Logger::warning("The window the paste was for is no longer in front; nothing was pasted");
        restoreNow(op.get());
    } else {
        Logger::warning("The window the paste was for is no longer in front; the text is left on the clipboard");
        if (pending_ && pending_->owner == op.get()) pending_.reset();
    }
    complete(op, PasteResult::failed(PasteError::targetWindowChanged));
}

void ClipboardService::pasteRestoringClipboard(const std::string& text, Completion done) {
    pasteOver(text, std::move(done), std::nullopt, nullptr);
}

void ClipboardService::pasteOver(const std::string& text, Completion done, std::optional<std::string> replacing,
                                 std::shared_ptr<bool> selectionDeleted) {
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::pasteRestoring;
    op->done = std::move(done);
    op->replacing = std::move(replacing);
    op->selectionDeleted = std::move(selectionDeleted);
    if (!Platform::current().pasteboard) return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    readReplaced(true, [weak, op, text](Replaced replaced) {
        if (auto self = weak.lock()) self->overwrite(op, text, std::move(*replaced.original));
    });
}

void ClipboardService::overwrite(std::shared_ptr<Operation> op, const std::string& text, PasteboardContent original) {
    if (relinquished_) return complete(op, PasteResult::failed(PasteError::cancelled));
    auto* pasteboard = Platform::current().pasteboard.get();
    pasteboard->setContents(textContent(text, false));
    noteOwnChange(*pasteboard);
    op->changeCount = pasteboard->changeCount();
    // Always put back what was there, even nothing.
    pending_ = PendingRestore{std::move(original), op->changeCount, op.get(), nullptr};

    if (!hasAccessibilityPermission()) {
        complete(op, PasteResult::failed(PasteError::noAccessibilityPermission));
        return scheduleRestore(op.get(), kUndeliveredRestoreDelay);
    }
    sendPasteChord(op, text);
}

void ClipboardService::replaceSelection(const std::string& text, const std::string& selected, ReplaceCompletion done) {
    auto deleted = std::make_shared<bool>(false);
    pasteOver(
        text, [done = std::move(done), deleted](PasteResult result) { done(result, result.success && *deleted); },
        selected, deleted);
}

void ClipboardService::deleteSelectionIfStillThere(const std::shared_ptr<Operation>& op) {
    // A terminal's selection is not text the paste could replace, and its delete key goes to the
    // shell.
    if (!op->replacing || op->terminal) return;
    const auto pasteboard = Platform::current().pasteboard;
    const auto selected = pasteboard ? pasteboard->selectedText() : std::nullopt;
    if (!selected || *selected != *op->replacing) {
        Logger::info("The selection is no longer in place; pasting at the cursor");
        return;
    }
    if (simulateKeyPress(platform::VirtualKey::backspace, 0)) *op->selectionDeleted = true;
}

void ClipboardService::copyForManualPaste(const std::string& text, Completion done) {
    auto op = std::make_shared<Operation>();
    op->done = std::move(done);
    copyOnly(text, false, [this, op](bool copied) {
        if (!copied) {
            Logger::warning("Failed to copy text to clipboard");
            return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
        }
        Logger::info("Copied text to clipboard for manual paste");
        complete(op, PasteResult::ok());
    });
}

void ClipboardService::copyOnly(const std::string& text, bool secret, std::function<void(bool copied)> then) {
    if (!Platform::current().pasteboard) return then(false);
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    readReplaced(false, [weak, text, secret, then = std::move(then)](Replaced replaced) {
        auto self = weak.lock();
        if (!self || self->relinquished_) return then(false);
        // The user is to paste this text: no earlier restore may take it away.
        if (self->pending_ && self->pending_->timer) self->pending_->timer->cancel();
        self->pending_.reset();
        self->previousClipboardContent_ = std::move(replaced.text);
        auto* pasteboard = Platform::current().pasteboard.get();
        if (!pasteboard) return then(false);
        pasteboard->clear();
        const bool copied = pasteboard->setContents(textContent(text, secret));
        self->noteOwnChange(*pasteboard);
        then(copied);
    });
}

void ClipboardService::readSelectedText(std::function<void(std::optional<std::string>)> done) {
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::readSelection;
    op->selectionDone = std::move(done);
    const auto services = Platform::current();
    auto* pasteboard = services.pasteboard.get();
    if (!hasAccessibilityPermission() || !pasteboard) {
        if (!pasteboard) Logger::warning("Clipboard unavailable — cannot read selected text.");
        else
            Logger::warning(
                "Accessibility permission not granted — cannot read selected text. Run Vantrel in an X11 session "
                "with the XTEST extension enabled.");
        Platform::mainQueue().async([done = op->selectionDone] { done(std::nullopt); });
        return;
    }
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    readReplaced(true, [weak, op](Replaced replaced) {
        if (auto self = weak.lock()) self->startCopy(op, std::move(*replaced.original));
    });
}

void ClipboardService::startCopy(std::shared_ptr<Operation> op, PasteboardContent original) {
    const auto services = Platform::current();
    auto* pasteboard = services.pasteboard.get();
    if (relinquished_) return Platform::mainQueue().async([done = op->selectionDone] { done(std::nullopt); });
    // This operation puts the user's content back itself.
    op->savedForSelection = std::move(original);
    copying_ = op;
    pending_.reset();
    pasteboard->clear();
    noteOwnChange(*pasteboard);
    op->changeCount = pasteboard->changeCount();
    if (services.workspace)
        if (const auto front = services.workspace->frontmostApplication()) op->terminal = front->isTerminal;

    std::weak_ptr<ClipboardService> weak = weak_from_this();
    waitForModifiers(op, [weak, op] {
        auto s = weak.lock();
        if (!s || op->completed) return;  // given back at quit meanwhile
        s->postChord(op, platform::VirtualKey::c);
    });
}

void ClipboardService::waitForModifiers(std::shared_ptr<Operation> op, std::function<void()> then) {
    // A chord sent while the user still holds Alt (the dictation shortcut, say) arrives as
    // Ctrl+Alt+V, which no application takes for a paste. And while a shortcut's own key is down
    // (the rewrite chord pressed as a dictation's paste waits), the desktop gives every key to the
    // shortcut's owner rather than to the application.
    const auto keyEvents = Platform::current().keyEvents;
    if (!op->keysWaitSince) op->keysWaitSince = Platform::clock().now();
    const bool held =
        keyEvents && (keyEvents->anyKeyDown() || (keyEvents->heldModifiers() & platform::ModifierFlag::all) != 0);
    if (!held) return then();
    if (op->keysWaitGaveUp || Platform::clock().secondsSince(*op->keysWaitSince) >= kModifierWaitLimit.count()) {
        if (!std::exchange(op->keysWaitGaveUp, true))
            Logger::warning("Modifier keys still held; sending the keystroke anyway");
        return then();
    }
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    Platform::mainQueue().asyncAfter(kPollInterval, [weak, op, then = std::move(then)]() mutable {
        if (auto self = weak.lock()) self->waitForModifiers(op, std::move(then));
    });
}

void ClipboardService::postChord(std::shared_ptr<Operation> op, std::uint16_t keyCode) {
    const auto pasteboard = Platform::current().pasteboard;
    // Terminal emulators keep Ctrl+V and Ctrl+C for the shell: their copy chord adds Shift, and
    // each family pastes with its own keys.
    const std::uint64_t modifiers =
        platform::ModifierFlag::command | (op->terminal ? platform::ModifierFlag::shift : 0);
    const auto chord =
        keyCode == platform::VirtualKey::v ? pasteChord(op->pasteKeys) : PasteChord{keyCode, modifiers, {}};
    op->readBaseline = pasteboard->readCount();
    if (!simulateKeyPress(chord.keyCode, chord.modifiers)) {
        Logger::warning("Failed to simulate keyboard input");
        if (op->kind == Operation::Kind::readSelection) return finishSelection(op, std::nullopt);
        // The text stays on the clipboard for a manual paste, unless it is a secret.
        if (op->kind == Operation::Kind::pasteRestoring || op->secret)
            restoreNow(op.get());
        else if (pending_ && pending_->owner == op.get())
            pending_.reset();
        return complete(op, PasteResult::failed(PasteError::keySimulationFailed));
    }
    op->postedAt = Platform::clock().now();
    watchDelivery(op);
}

void ClipboardService::watchDelivery(std::shared_ptr<Operation> op) {
    auto pasteboard = Platform::current().pasteboard;
    const double elapsed = Platform::clock().secondsSince(op->postedAt);

    if (op->kind == Operation::Kind::readSelection) {
        if (op->completed) return;  // given back at quit
        // A change without text yet is not the end: an application may take the clipboard a moment
        // before it can answer for it, and the change seen may be another one.
        std::optional<std::string> copied;
        if (pasteboard->changeCount() != op->changeCount) copied = pasteboard->string();
        if ((!copied || copied->empty()) && elapsed < kCopyWaitLimit.count()) {
            std::weak_ptr<ClipboardService> weak = weak_from_this();
            Platform::mainQueue().asyncAfter(kPollInterval, [weak, op] {
                if (auto self = weak.lock()) self->watchDelivery(op);
            });
            return;
        }
        return finishSelection(op, std::move(copied));
    }

    if (const auto now = pasteboard->changeCount(); now != op->changeCount) {
        // Someone replaced the text (a clipboard manager taking it over, a copy in another
        // application): whatever is there now is newer than what this paste would put back.
        if (pending_ && pending_->owner == op.get()) {
            if (pending_->timer) pending_->timer->cancel();
            pending_.reset();
        }
        // Vantrel's own write (a copy made in its windows meanwhile) took the text away before the
        // application fetched it: no sign of a paste at all.
        if (now == ownChangeCount_) {
            Logger::warning("The clipboard took another text of Vantrel's before the paste was fetched");
            return complete(op, PasteResult::failed(PasteError::pasteNotReceived));
        }
        return complete(op, PasteResult::ok());
    }
    if (pasteboard->readCount() > op->readBaseline) return finishPaste(op, true);
    if (elapsed >= kDeliveryDeadline.count()) return finishPaste(op, op->editableTarget.value_or(false));
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    Platform::mainQueue().asyncAfter(kPollInterval, [weak, op] {
        if (auto self = weak.lock()) self->watchDelivery(op);
    });
}

void ClipboardService::finishSelection(std::shared_ptr<Operation> op, std::optional<std::string> copied) {
    if (op->completed) return;
    op->completed = true;
    auto pasteboard = Platform::current().pasteboard;
    // One last read, with the whole read budget, of whatever changed meanwhile.
    const bool changed = pasteboard->changeCount() != op->changeCount;
    if ((!copied || copied->empty()) && changed && !relinquished_) copied = pasteboard->string();
    if (op->savedForSelection.isEmpty())
        pasteboard->clear();
    else
        pasteboard->setContents(op->savedForSelection);
    noteOwnChange(*pasteboard);
    std::optional<std::string> result;
    if (copied && !copied->empty()) {
        // The log is published as it is written: it gets the size of the selection, never its words
        // (a selection may be a password or anything else private).
        Logger::info("Read selected text: " + std::to_string(text::characterCount(*copied)) + " characters");
        result = copied;
    } else {
        Logger::info(changed ? "Copying the selection brought no text"
                             : "Copying the selection changed nothing (no selection)");
    }
    Platform::mainQueue().async([done = op->selectionDone, result] { done(result); });
}

void ClipboardService::finishPaste(std::shared_ptr<Operation> op, bool delivered) {
    if (delivered) {
        complete(op, PasteResult::ok());
        // Applications fetch several types in a row: give them a moment before the content changes.
        if (pending_ && pending_->owner == op.get()) scheduleRestore(op.get(), kRestoreGrace);
        return;
    }
    Logger::warning("Paste was not received by any text field; the text is left on the clipboard");
    if (op->kind == Operation::Kind::pasteRestoring || op->secret)
        restoreNow(op.get());
    else if (pending_ && pending_->owner == op.get())
        pending_.reset();
    complete(op, PasteResult::failed(PasteError::pasteNotReceived));
}

void ClipboardService::scheduleRestore(const Operation* owner, Duration delay) {
    if (!pending_ || pending_->owner != owner) return;
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    pending_->timer = Platform::mainQueue().asyncAfter(delay, [weak, owner] {
        if (auto self = weak.lock()) self->restoreNow(owner);
    });
}

void ClipboardService::restoreNow(const Operation* owner) {
    if (!pending_ || pending_->owner != owner) return;
    PendingRestore restore = std::move(*pending_);
    pending_.reset();
    if (restore.timer) restore.timer->cancel();
    const auto pasteboard = Platform::current().pasteboard;
    // Never over newer content that someone else put there.
    if (!pasteboard || pasteboard->changeCount() != restore.expectedChangeCount) return;
    if (restore.original.isEmpty())
        pasteboard->clear();
    else
        pasteboard->setContents(restore.original);
    noteOwnChange(*pasteboard);
}

void ClipboardService::relinquish() {
    if (relinquished_) return;
    relinquished_ = true;
    if (const auto op = copying_.lock()) finishSelection(op, std::nullopt);
    if (pending_) restoreNow(pending_->owner);
}

}  // namespace vantrel
