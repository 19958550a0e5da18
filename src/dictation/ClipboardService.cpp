#include "dictation/ClipboardService.h"

#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "dictation/FocusedPart.h"
#include "dictation/LeadingSpace.h"
#include "dictation/PasteChord.h"
#include "dictation/UnreadPaste.h"
#include "platform/Accessibility.h"
#include "platform/KeyEvents.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "text/Unicode.h"

#include <algorithm>
#include <chrono>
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
    std::function<void(SelectedText)> selectionDone;
    std::uint64_t changeCount = 0;   // the clipboard's count right after this operation's own write
    std::uint64_t readBaseline = 0;  // fetches counted before the chord went out
    platform::MonotonicTime postedAt{};
    bool terminal = false;
    platform::PasteKeys pasteKeys = platform::PasteKeys::controlV;
    bool secret = false;
    // Whether the focused element takes text; nothing when accessibility could not tell.
    std::optional<bool> editableTarget;
    // Which part of a window with a terminal panel has the keyboard, asked once the paste is due:
    // the panel (true) or a field of the rest (false); nothing when that could not be told.
    std::optional<bool> terminalFocused;
    bool partAsked = false;
    // Which part has the keyboard is unknown: the panel's keys went out, and the document's follow
    // unless the text is fetched first.
    bool documentKeysFollow = false;
    PasteboardContent savedForSelection;
    bool savedKept = false;  // what the selection read saved is a text left for the user
    std::string text;        // what this paste wrote, once written
    // A replacement: the selection to delete before the paste, and whether it was.
    std::optional<std::string> replacing;
    std::shared_ptr<bool> selectionDeleted;
    std::function<bool()> proceed;
    std::optional<platform::WindowId> targetWindow;
    // The window that had the keyboard when the paste keys went out, and the desktop's count of
    // the user's input then.
    std::optional<platform::WindowId> keysWindow;
    std::optional<std::uint64_t> inputSerial;
    // Whether that window was asked to answer once it had handled the keys, and since when it has:
    // requests for the text until then are none of the paste's (an application may list the
    // clipboard's types as the content changes).
    bool answerAsked = false;
    std::optional<platform::MonotonicTime> answeredAt;
    std::uint64_t requestsBeforeAnswer = 0;
    bool separate = false;  // one space before the text where what precedes the cursor wants it
    // The text without the space the paste put before it.
    std::optional<std::string> unspaced;
    // Since when the chord waits for the user's keys, and whether that wait gave up.
    std::optional<platform::MonotonicTime> keysWaitSince;
    bool keysWaitGaveUp = false;
    bool completed = false;
    std::function<void(bool partly)> clipboardNotKept;
    // The window had not handled the keys within kWindowAnswerLimit, or its program was still at
    // work on them by then: the paste is pending.
    bool stalled = false;
    // The window handled its keys, but its program was at work past the deadline without having
    // read the text: only its read, or its rest without one, decides the paste.
    bool awaitingWork = false;
    // The paste took the PRIMARY selection for its keys (the xterm family pastes from there).
    bool tookSelection = false;
    std::function<void()> onStalled;
    std::optional<platform::MonotonicTime> goneCheckedAt;
};

struct ClipboardService::KeepingRead {
    std::optional<Replaced> result;
    // What the read has read so far, shared with the thread that reads.
    std::shared_ptr<platform::KeepingReadProgress> progress = std::make_shared<platform::KeepingReadProgress>();
    // The clipboard's change count when the read was asked, and whether it was still that once the
    // read was over: only then is the result what the clipboard holds.
    std::uint64_t changeCount = 0;
    bool stable = false;
    platform::MonotonicTime askedAt{};
    std::vector<std::function<void(Replaced)>> waiting;
    platform::CancellableRef deadline;
    bool holdsTheClipboard(platform::Pasteboard& pasteboard) const {
        return result && stable && pasteboard.changeCount() == changeCount;
    }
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
    // Keys that went out and landed leave the cursor after their text (a late landing too: what
    // follows is a sentence of its own). A paste that failed did not move the cursor, as far as
    // anyone can tell: what stands before it is what stood there.
    if (op->keysWindow && result.success) {
        if (op->secret)
            preceding_.forget();
        else
            preceding_.pasted(*op->keysWindow, op->text, op->inputSerial);
    }
    // A paste whose clipboard another program took has failed, but its window still has its keys
    // to handle: what waits behind it waits until the window has.
    if (const auto* waiting = waiting_.find(op.get()); waiting && waiting->lost)
        watchLost(op);
    else if (waiting)
        settleStall(op);
    // A secret is not left where a middle click would paste it again.
    if (op->secret) giveBackSelection(op.get());
    if (op->done) Platform::mainQueue().async([done = op->done, result] { done(result); });
}

ClipboardService::Replaced ClipboardService::adoptPending(bool whole) {
    if (pending_->timer) pending_->timer->cancel();
    pending_->timer.reset();
    // A paste's own text without its space is what the clipboard holds once that paste is over:
    // what a copy or a preserving paste keeps, but nothing a paste that leaves its text owes back.
    if (pending_->unspaced && !whole) return {std::nullopt, pending_->original.text(), true, false};
    return {pending_->original, pending_->original.text(), true, pending_->kept};
}

void ClipboardService::keep(PasteboardContent content, platform::Pasteboard& pasteboard) {
    kept_ = Kept{std::move(content), pasteboard.changeCount()};
}

template <typename Result>
void ClipboardService::offMainThread(std::function<Result(platform::Pasteboard&)> read,
                                     std::function<void(Result)> then) {
    const auto pasteboard = Platform::current().pasteboard;
    if (!readQueue_) readQueue_ = Platform::makeSerialQueue(kReadQueueLabel);
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    readQueue_->async([pasteboard, weak, read = std::move(read), then = std::move(then)] {
        Result result = read(*pasteboard);
        Platform::mainQueue().async([weak, then, result = std::move(result)]() mutable {
            if (weak.lock()) then(std::move(result));
        });
    });
}

template <typename Result>
void ClipboardService::askAccessibility(std::function<Result(platform::Accessibility&)> question,
                                        std::function<void(Result)> then) {
    const auto accessibility = Platform::current().accessibility;
    if (!caretQueue_) caretQueue_ = Platform::makeSerialQueue("com.vantrel.clipboard.caret");
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    caretQueue_->async([accessibility, weak, question = std::move(question), then = std::move(then)] {
        Result answer = question(*accessibility);
        Platform::mainQueue().async([weak, then, answer = std::move(answer)]() mutable {
            if (weak.lock()) then(std::move(answer));
        });
    });
}

void ClipboardService::readReplaced(bool whole, std::function<void(Replaced)> then) {
    if (pending_) return then(adoptPending(whole));
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    offMainThread<Replaced>(
        [whole](platform::Pasteboard& pasteboard) {
            Replaced read;
            if (whole) {
                auto got = pasteboard.readContents();
                read.text = got.content.text();
                read.original = std::move(got.content);
                read.answered = got.answered;
            } else {
                auto got = pasteboard.readString();
                read.text = std::move(got.text);
                read.answered = got.answered;
            }
            return read;
        },
        [weak, whole, then = std::move(then)](Replaced read) {
            auto self = weak.lock();
            if (!self) return;
            // A paste that began while this read was out holds the clipboard now: what the user
            // had is the content it saved.
            if (self->pending_) read = self->adoptPending(whole);
            then(std::move(read));
        });
}

void ClipboardService::readAhead() {
    const auto pasteboard = Platform::current().pasteboard;
    // While a restore is pending the clipboard holds a paste's text, and the paste takes over
    // what that restore saved.
    if (relinquished_ || pending_ || !pasteboard) return;
    // A read under way serves this dictation too, and so does a whole one of what the clipboard
    // still holds; one that came back incomplete (an earlier dictation's, never pasted) is the
    // owner's answer then, and it is asked again for this one.
    if (keepingRead_ &&
        (!keepingRead_->result || (keepingRead_->result->answered && keepingRead_->holdsTheClipboard(*pasteboard))))
        return;
    startKeepingRead();
}

std::shared_ptr<ClipboardService::KeepingRead> ClipboardService::startKeepingRead() {
    auto read = std::make_shared<KeepingRead>();
    keepingRead_ = read;
    const auto services = Platform::current();
    read->changeCount = services.pasteboard->changeCount();
    // The budget counts from now: a read that waited on the queue behind another has less of it.
    const auto clock = services.clock;
    const auto askedAt = clock->now();
    read->askedAt = askedAt;
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    offMainThread<bool>(
        [progress = read->progress, clock, askedAt](platform::Pasteboard& pasteboard) {
            const auto left = platform::kKeepingReadBudget -
                              std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - askedAt);
            pasteboard.readContentsToKeep(*progress, std::max(left, std::chrono::milliseconds{0}));
            return true;
        },
        [weak, read](bool) {
            if (auto self = weak.lock()) self->endKeepingRead(read);
        });
    // A read is never thrown away and asked again: when its budget passes, what it read whole by
    // then is what the pastes waiting for it keep (a loaded machine may hand a finished read back
    // late, or still be on a large picture after the text was read).
    read->deadline = Platform::mainQueue().asyncAfter(kKeepReadBudget, [weak, weakRead = std::weak_ptr(read)] {
        auto self = weak.lock();
        auto read = weakRead.lock();
        if (self && read) self->endKeepingRead(read);
    });
    return read;
}

void ClipboardService::endKeepingRead(const std::shared_ptr<KeepingRead>& read) {
    auto got = read->progress->take();
    if (!got) return;  // ended already
    if (read->deadline) read->deadline->cancel();
    const auto services = Platform::current();
    read->stable = services.pasteboard->changeCount() == read->changeCount;
    // How long the user's content took to read, apart from the dictation around it.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(services.clock->now() - read->askedAt);
    Logger::info("Read what the clipboard held, to put it back after the paste, in " + std::to_string(took.count()) +
                 " ms: " + (got->answered ? "all of it" : "what its owner handed over in time"));
    Replaced replaced;
    replaced.text = got->content.text();
    replaced.original = std::move(got->content);
    replaced.answered = got->answered;
    read->result = std::move(replaced);
    keepingReadBack(read);
}

void ClipboardService::keepingReadBack(const std::shared_ptr<KeepingRead>& read) {
    auto waiting = std::exchange(read->waiting, {});
    auto& pasteboard = *Platform::current().pasteboard;
    // Held only until a paste takes it (a content may be tens of megabytes).
    if (!waiting.empty() && keepingRead_ == read && read->holdsTheClipboard(pasteboard)) keepingRead_.reset();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (pending_)
            waiting[i](adoptPending(true));
        else if (read->holdsTheClipboard(pasteboard))
            waiting[i](i + 1 == waiting.size() ? std::move(*read->result) : *read->result);
        else
            // The clipboard changed while it was read: what it holds now is what the paste keeps.
            readToKeep(std::move(waiting[i]));
    }
}

void ClipboardService::readToKeep(std::function<void(Replaced)> then) {
    if (pending_) return then(adoptPending(true));
    auto read = keepingRead_;
    if (!read || (read->result && !read->holdsTheClipboard(*Platform::current().pasteboard))) read = startKeepingRead();
    if (!read->result) return read->waiting.push_back(std::move(then));
    keepingRead_.reset();
    then(std::move(*read->result));
}

bool ClipboardService::withdrawn(const std::shared_ptr<Operation>& op) {
    if (!relinquished_ && (!op->proceed || op->proceed())) return false;
    Logger::info("Paste withdrawn before its keys were sent");
    restoreNow(op.get());  // what this paste replaced, if it saved anything
    giveBackSelection(op.get());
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
    op->separate = options.separateFromPrecedingText;
    op->clipboardNotKept = std::move(options.clipboardNotKept);
    op->onStalled = std::move(options.stalled);
    const auto services = Platform::current();
    auto* pasteboard = services.pasteboard.get();

    // Nothing to paste (a dictation wholly taken back): no key, and the clipboard and what the
    // field is known to hold stay as they are.
    if (text.empty()) {
        Logger::info("Nothing to paste");
        return complete(op, PasteResult::ok());
    }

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
    auto then = [weak, op, text, handling](Replaced replaced) {
        auto self = weak.lock();
        if (!self) return;
        self->waitForModifiers(op, [weak, op, text, handling, replaced = std::move(replaced)]() mutable {
            if (auto s = weak.lock()) s->separateAndWrite(op, text, handling, std::move(replaced));
        });
    };
    // What the paste puts back afterwards is read whole, and patiently.
    const bool keep = handling == ClipboardHandling::preserveContent || options.secret;
    // A window that has not handled an earlier paste's keys would handle this one's after them and
    // read one text twice: this paste waits for it. Nothing is read or written meanwhile, and what
    // stands before the cursor is asked once the earlier text is in.
    behindStalledPaste(*op, [weak, keep, then = std::move(then)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        if (keep)
            self->readToKeep(std::move(then));
        else
            self->readReplaced(false, std::move(then));
    });
}

std::optional<platform::WindowId> ClipboardService::pasteWindow(const Operation& op) {
    if (op.targetWindow) return op.targetWindow;
    const auto workspace = Platform::current().workspace;
    return workspace ? workspace->activeWindow() : std::nullopt;
}

void ClipboardService::behindStalledPaste(const Operation& op, std::function<void()> then) {
    // The desktop is asked which window is in front only while some paste is pending.
    if (waiting_.empty()) return then();
    const auto window = pasteWindow(op);
    if (!window || !waiting_.blocks(*window, sameClient())) return then();
    Logger::info("The window has not handled an earlier paste yet; this paste waits for it");
    waiting_.holdBack(*window, std::move(then));
}

// Said before the clipboard is taken, while the user can still copy it again elsewhere.
void ClipboardService::sayNotKept(const Operation& op, const PasteboardContent& partRead) {
    const bool partly = !partRead.isEmpty();
    Logger::warning(partly ? "The clipboard's owner did not hand all of it over in time; only part of what it holds "
                             "comes back after the paste"
                           : "The clipboard's owner did not answer in time; what it holds cannot be put back after "
                             "the paste");
    if (op.clipboardNotKept) op.clipboardNotKept(partly);
}

void ClipboardService::separateAndWrite(std::shared_ptr<Operation> op, const std::string& text,
                                        ClipboardHandling handling, Replaced replaced) {
    const auto services = Platform::current();
    if (!op->separate || op->secret || relinquished_ || !services.workspace || !LeadingSpace::acceptsSpaceBefore(text))
        return writeAndPaste(op, text, handling, std::move(replaced));
    if (!op->partAsked) {
        std::weak_ptr<ClipboardService> weak = weak_from_this();
        return askFocusedPart(op, [weak, op, text, handling, replaced = std::move(replaced)]() mutable {
            if (auto self = weak.lock()) self->separateAndWrite(op, text, handling, std::move(replaced));
        });
    }
    const auto front = services.workspace->frontmostApplication();
    const auto window = services.workspace->activeWindow();
    // A terminal hands its line to a program, which takes the text as said; and the cursor of a
    // window other than the paste's is not the one the text will meet (it is not sent there).
    if ((front && focusedPart(*front, op->terminalFocused).isTerminal) ||
        (op->targetWindow && window != op->targetWindow))
        return writeAndPaste(op, text, handling, std::move(replaced));
    // Taken before the field is asked: input that comes while it answers may have moved the cursor.
    const auto inputSerial = services.workspace->userInputSerial();
    const int processId = front ? front->processIdentifier : 0;
    auto decide = [this, op, text, handling, replaced = std::move(replaced), window,
                   inputSerial](std::optional<std::string> read) mutable {
        const auto before = preceding_.before(read, window, inputSerial);
        const bool space = before && LeadingSpace::wanted(*before, text);
        // Never the characters themselves: they are the user's.
        if (space)
            Logger::info(read ? "The text goes in with a space before it: the field's cursor follows a word, a mark or "
                                "a symbol"
                              : "The text goes in with a space before it: the cursor is where Vantrel's last paste "
                                "left it, after a word, a mark or a symbol");
        if (space) op->unspaced = text;
        writeAndPaste(op, space ? " " + text : text, handling, std::move(replaced));
    };
    if (!services.accessibility) return decide(std::nullopt);
    askAccessibility<std::optional<std::string>>(
        [processId](platform::Accessibility& accessibility) { return accessibility.textBeforeCaret(processId); },
        std::move(decide));
}

void ClipboardService::writeAndPaste(std::shared_ptr<Operation> op, const std::string& text, ClipboardHandling handling,
                                     Replaced replaced) {
    auto* pasteboard = Platform::current().pasteboard.get();
    if (!pasteboard) return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
    if (relinquished_) return complete(op, PasteResult::failed(PasteError::cancelled));
    auto original = std::move(replaced.original);
    bool kept = replaced.kept;
    // A text left for the user is what the clipboard holds for them: it comes back after this
    // paste whatever the setting, so the notice that sent them there stays true.
    if (holdsKeptText(*pasteboard)) {
        original = kept_->content;
        kept = true;
    } else if (original && !replaced.answered) {
        sayNotKept(*op, *original);
    }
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
    op->text = text;
    // With nothing saved there is nothing to put back and the text stays (except a secret, which
    // leaves an empty clipboard behind).
    if (original && (!original->isEmpty() || op->secret))
        pending_ = PendingRestore{std::move(*original), op->changeCount, op.get(), nullptr, kept};
    else if (op->unspaced)
        // What stays is the text as History has it: the space was for this field's cursor only,
        // and a paste of the user's own elsewhere must not begin with it.
        pending_ = PendingRestore{textContent(*op->unspaced, false), op->changeCount, op.get(), nullptr, false, true};
    else
        pending_.reset();

    sendPasteChord(op, text);
}

void ClipboardService::sendPasteChord(std::shared_ptr<Operation> op, const std::string& text) {
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    // A moment for the clipboard change to settle before the target is told to read it.
    Platform::mainQueue().asyncAfter(kSettleDelay, [weak, op, text] {
        auto self = weak.lock();
        if (!self) return;
        self->waitForModifiers(op, [weak, op, text] {
            auto self = weak.lock();
            if (!self) return;
            if (!self->targetInFront(op)) return self->leaveForManualPaste(op);
            self->askFocusedPart(op, [weak, op, text] {
                if (auto s = weak.lock()) s->sendKeysOfTheFront(op, text);
            });
        });
    });
}

void ClipboardService::sendKeysOfTheFront(std::shared_ptr<Operation> op, const std::string& text) {
    // Chosen as the keys go out, for the application that gets them.
    const auto services = Platform::current();
    if (services.workspace)
        if (const auto front = services.workspace->frontmostApplication()) {
            const auto part = focusedPart(*front, op->terminalFocused);
            op->terminal = part.isTerminal;
            op->pasteKeys = platform::pasteKeysFor(part);
            op->documentKeysFollow = op->pasteKeys == platform::PasteKeys::controlShiftVInPanel;
        }
    // What a terminal shows is its programs' output, which no key replaces: its paste keys would
    // type the text at the prompt, after whatever the user has half typed there, where a Return
    // would run it. Nothing is sent (nor its selection taken) and the clipboard comes back.
    if (op->replacing && op->terminal) {
        Logger::info("The selection is in a terminal, which cannot replace it; nothing is pasted");
        restoreNow(op.get());
        return complete(op, PasteResult::failed(PasteError::selectionInTerminal));
    }
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    auto send = [weak, op](std::optional<std::string> selected) {
        auto s = weak.lock();
        if (!s || s->withdrawn(op)) return;
        if (!s->targetInFront(op)) return s->leaveForManualPaste(op);
        s->deleteSelectionIfStillThere(op, selected);
        s->postChord(op, platform::VirtualKey::v);
    };
    auto paste = [weak, op, send] {
        auto s = weak.lock();
        if (!s) return;
        if (!op->replacing) return send(std::nullopt);
        s->offMainThread<std::optional<std::string>>(
            [](platform::Pasteboard& pasteboard) { return pasteboard.selectedText(); }, send);
    };
    if (op->pasteKeys == platform::PasteKeys::shiftInsert && services.pasteboard)
        return takeSelectionFor(op, text, std::move(paste));
    paste();
}

void ClipboardService::askFocusedPart(std::shared_ptr<Operation> op, std::function<void()> then) {
    if (op->partAsked) return then();
    op->partAsked = true;
    const auto services = Platform::current();
    const auto front = services.workspace ? services.workspace->frontmostApplication() : std::nullopt;
    if (!front || front->pasteKeys != platform::PasteKeys::controlShiftVInPanel || !services.accessibility)
        return then();
    askAccessibility<platform::TerminalFocus>(
        [processId = front->processIdentifier](platform::Accessibility& accessibility) {
            return accessibility.terminalHasFocus(processId);
        },
        [op, then](platform::TerminalFocus part) {
            op->terminalFocused = part.terminal;
            if (!part.terminal)
                Logger::info(std::string("Which part of the window has the keyboard is unknown") +
                             (part.late ? " (no answer in time)" : "") + "; the terminal panel's keys go first");
            then();
        });
}

bool ClipboardService::keysStayedInTheirWindow(const std::shared_ptr<Operation>& op) const {
    // Keys a window took for something else than a paste open a window of their own (a dialog)
    // or close it: either way the keyboard is elsewhere, nothing was fetched, and no field has the
    // text.
    const auto workspace = Platform::current().workspace;
    if (!workspace || !op->keysWindow || workspace->activeWindow() == op->keysWindow) return true;
    Logger::warning("The paste keys took the keyboard to another window and nothing was fetched");
    return false;
}

bool ClipboardService::targetInFront(const std::shared_ptr<Operation>& op) const {
    const auto workspace = Platform::current().workspace;
    return !op->targetWindow || !workspace || workspace->activeWindow() == op->targetWindow;
}

void ClipboardService::leaveForManualPaste(const std::shared_ptr<Operation>& op) {
    Logger::warning(op->secret || op->kind == Operation::Kind::pasteRestoring
                        ? "The window the paste was for is no longer in front; nothing was pasted"
                        : "The window the paste was for is no longer in front; the text is left on the clipboard");
    leaveOrGiveBack(op);
    complete(op, PasteResult::failed(PasteError::targetWindowChanged));
}

void ClipboardService::takeSelectionFor(std::shared_ptr<Operation> op, const std::string& text,
                                        std::function<void()> then) {
    auto take = [this, op, text, then = std::move(then)](std::optional<std::string> original) {
        // An earlier paste's selection is still out: what it saved is the user's.
        if (pendingSelection_) {
            pendingSelection_->owner = op.get();
            pendingSelection_->afterStalls = false;
        } else
            pendingSelection_ = PendingSelection{std::move(original), op.get()};
        if (const auto pasteboard = Platform::current().pasteboard) op->tookSelection = pasteboard->takeSelection(text);
        then();
    };
    if (pendingSelection_) return take(std::nullopt);
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    offMainThread<platform::TextRead>([](platform::Pasteboard& pasteboard) { return pasteboard.readSelection(); },
                                      [weak, take = std::move(take)](platform::TextRead read) {
                                          if (!weak.lock()) return;
                                          // An owner that did not answer cannot be given back.
                                          take(read.answered ? std::move(read.text) : std::nullopt);
                                      });
}

void ClipboardService::giveBackSelection(const Operation* owner) {
    if (!pendingSelection_ || pendingSelection_->owner != owner) return;
    // A window that has not handled its keys yet may paste from the selection once it does.
    if (waitingBesides(owner) && !relinquished_) {
        pendingSelection_->owner = nullptr;
        pendingSelection_->afterStalls = true;
        return;
    }
    const auto original = std::move(pendingSelection_->original);
    pendingSelection_.reset();
    if (const auto pasteboard = Platform::current().pasteboard) pasteboard->giveBackSelection(original);
}

void ClipboardService::pasteRestoringClipboard(const std::string& text, Completion done) {
    pasteOver(text, std::move(done), std::nullopt, nullptr, std::nullopt);
}

void ClipboardService::pasteOver(const std::string& text, Completion done, std::optional<std::string> replacing,
                                 std::shared_ptr<bool> selectionDeleted, std::optional<platform::WindowId> window,
                                 std::function<void(bool partly)> clipboardNotKept) {
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::pasteRestoring;
    op->done = std::move(done);
    op->clipboardNotKept = std::move(clipboardNotKept);
    op->replacing = std::move(replacing);
    op->selectionDeleted = std::move(selectionDeleted);
    op->targetWindow = window;
    if (!Platform::current().pasteboard) return complete(op, PasteResult::failed(PasteError::clipboardCopyFailed));
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    // What comes back afterwards is read as patiently as a dictation's.
    behindStalledPaste(*op, [weak, op, text] {
        auto self = weak.lock();
        if (!self) return;
        self->readToKeep([weak, op, text](Replaced replaced) {
            if (auto self = weak.lock()) self->overwrite(op, text, std::move(replaced));
        });
    });
}

void ClipboardService::overwrite(std::shared_ptr<Operation> op, const std::string& text, Replaced replaced) {
    if (relinquished_) return complete(op, PasteResult::failed(PasteError::cancelled));
    auto* pasteboard = Platform::current().pasteboard.get();
    const bool kept = replaced.kept || holdsKeptText(*pasteboard);
    if (!kept && replaced.original && !replaced.answered) sayNotKept(*op, *replaced.original);
    pasteboard->setContents(textContent(text, false));
    noteOwnChange(*pasteboard);
    op->changeCount = pasteboard->changeCount();
    op->text = text;
    // Always put back what was there, even nothing.
    pending_ = PendingRestore{std::move(*replaced.original), op->changeCount, op.get(), nullptr, kept};

    if (!hasAccessibilityPermission()) {
        complete(op, PasteResult::failed(PasteError::noAccessibilityPermission));
        return scheduleRestore(op.get(), kUndeliveredRestoreDelay);
    }
    sendPasteChord(op, text);
}

void ClipboardService::replaceSelection(const std::string& text, const std::string& selected,
                                        std::optional<platform::WindowId> window, ReplaceCompletion done,
                                        std::function<void(bool partly)> clipboardNotKept) {
    auto deleted = std::make_shared<bool>(false);
    pasteOver(
        text, [done = std::move(done), deleted](PasteResult result) { done(result, result.success && *deleted); },
        selected, deleted, window, std::move(clipboardNotKept));
}

void ClipboardService::deleteSelectionIfStillThere(const std::shared_ptr<Operation>& op,
                                                   const std::optional<std::string>& selected) {
    if (!op->replacing) return;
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
        if (copied && !secret) self->keep(textContent(text, false), *pasteboard);
        then(copied);
    });
}

void ClipboardService::readSelectedText(std::function<void(SelectedText)> done, bool sendKeys) {
    const auto services = Platform::current();
    if (!services.pasteboard) {
        Logger::warning("Clipboard unavailable — cannot read selected text.");
        Platform::mainQueue().async([done = std::move(done)] { done({}); });
        return;
    }
    const auto front = services.workspace ? services.workspace->frontmostApplication() : std::nullopt;
    if (!sendKeys || (front && front->isTerminal)) return readSelectionWithoutKeys(std::move(done));
    if (!hasAccessibilityPermission()) {
        Logger::warning(
            "Accessibility permission not granted — cannot read selected text. Run Vantrel in an X11 session "
            "with the XTEST extension enabled.");
        Platform::mainQueue().async([done = std::move(done)] { done({}); });
        return;
    }
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::readSelection;
    op->selectionDone = std::move(done);
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    readReplaced(true, [weak, op](Replaced replaced) {
        auto self = weak.lock();
        if (!self) return;
        if (!replaced.answered) {
            // Copying would take the clipboard from an owner whose content could not be kept.
            Logger::warning("The clipboard's owner does not answer; reading the selection without copying it");
            return self->readSelectionWithoutKeys(std::move(op->selectionDone));
        }
        self->startCopy(op, std::move(*replaced.original), replaced.kept);
    });
}

void ClipboardService::readSelectionWithoutKeys(std::function<void(SelectedText)> done) {
    // The selection is one, shared by every program: what another one selected (a text in a
    // window behind, xclip's) is not the selection of the window the user is in. Without a window
    // known to be in front, no selection is.
    const auto workspace = Platform::current().workspace;
    const auto window = workspace ? workspace->activeWindow() : std::nullopt;
    offMainThread<platform::TextRead>(
        [window](platform::Pasteboard& pasteboard) {
            return window ? pasteboard.readSelectionMadeIn(*window) : platform::TextRead{};
        },
        [done = std::move(done)](platform::TextRead read) {
            SelectedText result{std::nullopt, !read.answered};
            if (read.text && !read.text->empty()) result.text = std::move(read.text);
            if (result.unreadable)
                Logger::warning("The selection's owner does not answer; the selection could not be read");
            else if (result.text)
                Logger::info("Read selected text: " + std::to_string(text::characterCount(*result.text)) +
                             " characters");
            else
                Logger::info("Nothing is selected");
            done(std::move(result));
        });
}

void ClipboardService::startCopy(std::shared_ptr<Operation> op, PasteboardContent original, bool kept) {
    auto* pasteboard = Platform::current().pasteboard.get();
    if (relinquished_) return Platform::mainQueue().async([done = op->selectionDone] { done({}); });
    // This operation puts the user's content back itself.
    op->savedForSelection = std::move(original);
    op->savedKept = kept || holdsKeptText(*pasteboard);
    copying_ = op;
    pending_.reset();
    pasteboard->clear();
    noteOwnChange(*pasteboard);
    op->changeCount = pasteboard->changeCount();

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
        op->keysWaitGaveUp = true;  // said by postChord if the keys do go out
        return then();
    }
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    Platform::mainQueue().asyncAfter(kPollInterval, [weak, op, then = std::move(then)]() mutable {
        if (auto self = weak.lock()) self->waitForModifiers(op, std::move(then));
    });
}

void ClipboardService::postChord(std::shared_ptr<Operation> op, std::uint16_t keyCode) {
    const auto pasteboard = Platform::current().pasteboard;
    // Each terminal family pastes with its own keys; a copy chord is never sent to a terminal.
    const auto chord = keyCode == platform::VirtualKey::v ? pasteChord(op->pasteKeys)
                                                          : PasteChord{keyCode, platform::ModifierFlag::command, {}};
    op->readBaseline = pasteboard->readCount();
    if (op->keysWaitGaveUp) Logger::warning("Modifier keys still held; sending the keystroke anyway");
    if (const auto workspace = Platform::current().workspace) op->inputSerial = workspace->userInputSerial();
    if (!simulateKeyPress(chord.keyCode, chord.modifiers)) {
        Logger::warning("Failed to simulate keyboard input");
        if (op->kind == Operation::Kind::readSelection) return finishSelection(op, {}, true);
        leaveOrGiveBack(op);
        return complete(op, PasteResult::failed(PasteError::keySimulationFailed));
    }
    op->postedAt = Platform::clock().now();
    if (const auto workspace = Platform::current().workspace) op->keysWindow = workspace->activeWindow();
    if (op->kind == Operation::Kind::readSelection) return watchCopy(op);
    // From now on the window may read the text at any moment: nothing may take its place there.
    if (op->keysWindow)
        waiting_.keysSent(op.get(), *op->keysWindow, op->unspaced.value_or(op->text), op->secret, op->changeCount);
    askForAnswer(op);
    watchDelivery(op);
}

void ClipboardService::askForAnswer(const std::shared_ptr<Operation>& op) {
    const auto workspace = Platform::current().workspace;
    op->answeredAt.reset();
    op->answerAsked = workspace && op->keysWindow;
    if (op->answerAsked) workspace->askWindowToAnswer(*op->keysWindow);
}

void ClipboardService::noteAnswer(const std::shared_ptr<Operation>& op, platform::Pasteboard& pasteboard) {
    if (!op->answerAsked || op->answeredAt) return;
    using Answer = platform::Workspace::WindowAnswer;
    const auto workspace = Platform::current().workspace;
    const auto answer = workspace ? workspace->windowAnswer(*op->keysWindow) : Answer::none;
    // A window that cannot tell is timed from its keys.
    if (answer == Answer::none) op->answerAsked = false;
    if (answer != Answer::answered) return;
    op->answeredAt = Platform::clock().now();
    op->requestsBeforeAnswer = pasteboard.requestCount();
}

void ClipboardService::watchDelivery(std::shared_ptr<Operation> op) {
    if (op->completed) return;
    auto pasteboard = Platform::current().pasteboard;
    const double elapsed = Platform::clock().secondsSince(op->postedAt);
    noteAnswer(op, *pasteboard);
    if (takenBeforeRead(*op, *pasteboard)) return loseToAnotherProgram(op);

    // A pending paste's text is held for its window: what the clipboard holds since is others'.
    if (const auto now = pasteboard->changeCount(); !op->stalled && now != op->changeCount) {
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
            complete(op, PasteResult::failed(PasteError::pasteNotReceived));
        } else {
            complete(op, PasteResult::ok());
        }
        return scheduleSelectionGiveBack(op);
    }
    if (fetched(*op, *pasteboard)) return finishPaste(op, true);
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    auto watchAgain = [weak, op] {
        Platform::mainQueue().asyncAfter(kPollInterval, [weak, op] {
            if (auto self = weak.lock()) self->watchDelivery(op);
        });
    };
    // A window busy with other work reads its keys late: until it has handled them, what they do
    // there is still to come, and more keys would only follow them. The waits count from then,
    // where the window tells.
    if (op->answerAsked && !op->answeredAt) {
        if (elapsed < kWindowAnswerLimit.count()) return watchAgain();
        // Stopped or busy: its keys, and the paste with them, are still to come.
        if (!op->stalled) stall(op);
        if (windowGone(op)) {
            Logger::warning("The window the paste keys went to closed before it handled them");
            leaveOrGiveBack(op);
            return complete(op, PasteResult::failed(PasteError::targetWindowClosed));
        }
        return watchAgain();
    }
    // Looked at every poll from the answer on, so that the look at the deadline covers the second
    // before it.
    const auto activity = programActivity(op);
    const double handled = op->answeredAt ? Platform::clock().secondsSince(*op->answeredAt) : elapsed;
    if (op->documentKeysFollow && handled >= kPanelFetchWait.count()) {
        // A paste lists the clipboard's types before it fetches the text: one listed since the
        // window handled the keys is the panel's, still under way.
        if (!op->answeredAt || op->stalled || pasteboard->requestCount() == op->requestsBeforeAnswer)
            return sendDocumentKeys(op);
        op->documentKeysFollow = false;
    }
    // Keys sent while a key was still down went to that key's grab (or reached the application
    // with its modifier added): without a fetch nothing says they pasted anything. Nor do keys
    // that paste in one panel of the window only (Konsole's in Kate): the field that has the
    // focus, which the accessibility service may say takes text, can be one they do nothing in.
    const bool onlyAFetchTells = op->keysWaitGaveUp || op->pasteKeys == platform::PasteKeys::controlShiftVInPanel;
    if (handled < kDeliveryDeadline.count()) return watchAgain();
    const auto step = UnreadPaste::next({op->editableTarget, onlyAFetchTells, activity, elapsed, op->stalled});
    if (step != UnreadPaste::Step::decide) {
        if (!op->awaitingWork)
            Logger::info("The window handled the paste keys, but its program is still at work; the paste waits for "
                         "it to read the text");
        op->awaitingWork = true;
        if (step == UnreadPaste::Step::tellWaiting) stall(op);
        if (windowGone(op)) {
            Logger::warning("The window the paste keys went to closed before its program read the text");
            leaveOrGiveBack(op);
            return complete(op, PasteResult::failed(PasteError::targetWindowClosed));
        }
        return watchAgain();
    }
    // A program seen at work that came to rest without reading the text took nothing from it,
    // whatever its field is.
    if (op->awaitingWork) return finishPaste(op, false);
    finishPaste(op, !onlyAFetchTells && op->editableTarget.value_or(false) && keysStayedInTheirWindow(op));
}

platform::Workspace::ProgramActivity ClipboardService::programActivity(const std::shared_ptr<Operation>& op) {
    const auto workspace = Platform::current().workspace;
    if (!workspace || !op->keysWindow || !op->answeredAt) return platform::Workspace::ProgramActivity::unknown;
    return workspace->programActivity(*op->keysWindow);
}

bool ClipboardService::takenBeforeRead(const Operation& op, platform::Pasteboard& pasteboard) const {
    // A window that has handled its keys has asked for the text already, unless its program is
    // still at work on them; one that tells nothing cannot say whether it has.
    if (!op.answerAsked || (op.answeredAt && !op.awaitingWork)) return false;
    if (op.pasteKeys == platform::PasteKeys::shiftInsert) return op.tookSelection && !pasteboard.holdsSelection();
    // Vantrel's own later writes are its to serve, held for this window; another program's is not.
    const auto now = pasteboard.changeCount();
    return now != op.changeCount && now != ownChangeCount_;
}

void ClipboardService::loseToAnotherProgram(const std::shared_ptr<Operation>& op) {
    // The user's copy is theirs: nothing is taken back, nor put back over it.
    waiting_.lose(op.get());
    Logger::warning("Another program took the clipboard before the window read the paste; it may paste that "
                    "program's content instead");
    if (pending_ && pending_->owner == op.get()) {
        if (pending_->timer) pending_->timer->cancel();
        pending_.reset();
    }
    if (pendingSelection_ && pendingSelection_->owner == op.get()) pendingSelection_.reset();
    complete(op, PasteResult::failed(PasteError::clipboardTakenBeforeRead));
}

void ClipboardService::watchLost(std::shared_ptr<Operation> op) {
    if (!waiting_.find(op.get())) return;
    const auto pasteboard = Platform::current().pasteboard;
    if (pasteboard) noteAnswer(op, *pasteboard);
    if (!op->answerAsked || op->answeredAt || windowGone(op)) return settleStall(op);
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    Platform::mainQueue().asyncAfter(kPollInterval, [weak, op] {
        if (auto self = weak.lock()) self->watchLost(op);
    });
}

bool ClipboardService::waitingBesides(const Operation* owner) const {
    return waiting_.size() > (owner && waiting_.find(owner) ? 1u : 0u);
}

WaitingPastes::SameClient ClipboardService::sameClient() {
    const auto workspace = Platform::current().workspace;
    if (!workspace) return nullptr;
    return [workspace](platform::WindowId a, platform::WindowId b) { return workspace->sameClient(a, b); };
}

bool ClipboardService::fetched(const Operation& op, platform::Pasteboard& pasteboard) const {
    if (op.stalled && op.keysWindow && pasteboard.heldReadCount(*op.keysWindow) > 0) return true;
    return pasteboard.changeCount() == op.changeCount && fetchedSinceKeys(op, pasteboard);
}

bool ClipboardService::fetchedSinceKeys(const Operation& op, platform::Pasteboard& pasteboard) {
    // A clipboard manager fetches every new content, and a paste in another program reads the same
    // one: only the window's own program fetching it is this paste.
    if (op.keysWindow) return pasteboard.fetchedBy(*op.keysWindow, op.readBaseline);
    return pasteboard.readCount() > op.readBaseline;
}

void ClipboardService::stall(const std::shared_ptr<Operation>& op) {
    op->stalled = true;
    waiting_.stall(op.get());
    Logger::warning(op->awaitingWork
                        ? "The window's program is still at work on the paste keys; the paste waits for it to read "
                          "the text"
                        : "The window has not handled the paste keys yet; the paste waits for it to respond");
    // From now on the clipboard may change for a paste elsewhere: this window still reads its own.
    if (const auto pasteboard = Platform::current().pasteboard; pasteboard && op->keysWindow)
        pasteboard->holdFor(*op->keysWindow, textContent(op->text, op->secret));
    if (op->onStalled) Platform::mainQueue().async(op->onStalled);
}

bool ClipboardService::windowGone(const std::shared_ptr<Operation>& op) {
    const auto workspace = Platform::current().workspace;
    if (!workspace || !op->keysWindow) return false;
    if (op->goneCheckedAt && Platform::clock().secondsSince(*op->goneCheckedAt) < kGoneCheckInterval.count())
        return false;
    op->goneCheckedAt = Platform::clock().now();
    return !workspace->windowFrame(*op->keysWindow);
}

void ClipboardService::settleStall(const std::shared_ptr<Operation>& op) {
    const auto ended = waiting_.end(op.get());
    if (!ended) return;
    const auto window = *ended;
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    // Only a stalled paste has a hold: nothing to wait for before what follows it goes.
    if (!op->stalled) {
        Platform::mainQueue().async([weak, window] {
            if (auto self = weak.lock()) self->afterStall(window, false);
        });
        return;
    }
    // The application may fetch several types in a row: a moment before its hold goes.
    Platform::mainQueue().asyncAfter(kRestoreGrace, [weak, window] {
        if (auto self = weak.lock()) self->afterStall(window, true);
    });
}

void ClipboardService::afterStall(platform::WindowId window, bool held) {
    const auto pasteboard = Platform::current().pasteboard;
    if (held && !waiting_.waitingIn(window) && pasteboard) pasteboard->releaseHold(window);
    for (auto& go : waiting_.freed(sameClient())) go();
    if (!waiting_.empty()) return;
    if (pending_ && pending_->afterStalls) restoreNow(nullptr);
    if (pendingSelection_ && pendingSelection_->afterStalls) giveBackSelection(nullptr);
}

void ClipboardService::sendDocumentKeys(std::shared_ptr<Operation> op) {
    op->documentKeysFollow = false;
    if (relinquished_) return complete(op, PasteResult::failed(PasteError::cancelled));
    // Keys that took the keyboard elsewhere (a dialog) or closed the window would go astray now.
    if (!keysStayedInTheirWindow(op)) return finishPaste(op, false);
    Logger::info("Nothing fetched the text for the terminal panel; sending Ctrl+V for the rest of the window");
    op->keysWaitSince.reset();  // a wait of its own for keys the user may be pressing now
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    waitForModifiers(op, [weak, op] {
        auto self = weak.lock();
        if (!self || op->completed) return;
        if (self->relinquished_) return self->complete(op, PasteResult::failed(PasteError::cancelled));
        // The panel's fetch that came meanwhile is the paste.
        if (fetchedSinceKeys(*op, *Platform::current().pasteboard)) return self->finishPaste(op, true);
        const auto chord = pasteChord(platform::PasteKeys::controlV);
        if (!self->simulateKeyPress(chord.keyCode, chord.modifiers)) {
            Logger::warning("Failed to simulate keyboard input");
            self->leaveOrGiveBack(op);
            return self->complete(op, PasteResult::failed(PasteError::keySimulationFailed));
        }
        // The deadline counts from the keys that can paste there (from the window handling them,
        // where it tells); a fetch since the panel's keys counts once, whichever part made it.
        op->postedAt = Platform::clock().now();
        self->askForAnswer(op);
        self->watchDelivery(op);
    });
}

void ClipboardService::watchCopy(std::shared_ptr<Operation> op) {
    if (op->completed) return;  // given back at quit
    auto pasteboard = Platform::current().pasteboard;
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    auto later = [weak, op] {
        Platform::mainQueue().asyncAfter(kPollInterval, [weak, op] {
            if (auto self = weak.lock()) self->watchCopy(op);
        });
    };
    const bool timeLeft = Platform::clock().secondsSince(op->postedAt) < kCopyWaitLimit.count();
    if (pasteboard->changeCount() == op->changeCount) {
        if (timeLeft) return later();
        return finishSelection(op, {});
    }
    // A change without text yet is not the end: an application may take the clipboard a moment
    // before it can answer for it, and the change seen may be another one. The new owner is asked
    // off the main thread: it may be one that never answers.
    offMainThread<platform::TextRead>(
        [](platform::Pasteboard& p) { return p.readString(); },
        [weak, op, later](platform::TextRead copied) {
            auto self = weak.lock();
            if (!self) return;
            const bool empty = !copied.text || copied.text->empty();
            if (empty && copied.answered && Platform::clock().secondsSince(op->postedAt) < kCopyWaitLimit.count())
                return later();
            self->finishSelection(op, std::move(copied));
        });
}

void ClipboardService::finishSelection(std::shared_ptr<Operation> op, platform::TextRead copied, bool notCopied) {
    if (op->completed) return;
    op->completed = true;
    auto pasteboard = Platform::current().pasteboard;
    const bool changed = pasteboard->changeCount() != op->changeCount;
    if (op->savedForSelection.isEmpty())
        pasteboard->clear();
    else
        pasteboard->setContents(op->savedForSelection);
    noteOwnChange(*pasteboard);
    if (op->savedKept && !op->savedForSelection.isEmpty()) keep(op->savedForSelection, *pasteboard);
    SelectedText result{std::nullopt, !copied.answered, notCopied};
    if (copied.text && !copied.text->empty()) {
        // The log is published as it is written: it gets the size of the selection, never its words
        // (a selection may be a password or anything else private).
        Logger::info("Read selected text: " + std::to_string(text::characterCount(*copied.text)) + " characters");
        result.text = std::move(copied.text);
    } else if (result.unreadable) {
        Logger::warning("The application that took the copy does not answer; the selection could not be read");
    } else if (notCopied) {
        Logger::warning("The copy keys could not be sent; the selection could not be read");
    } else {
        Logger::info(changed ? "Copying the selection brought no text"
                             : "Copying the selection changed nothing (no selection)");
    }
    Platform::mainQueue().async([done = op->selectionDone, result] { done(result); });
}

void ClipboardService::finishPaste(std::shared_ptr<Operation> op, bool delivered) {
    if (delivered) {
        // After a wait the user was told of, what came of it is said too.
        if (op->stalled && putsBackAfter(*op))
            Logger::info("The window read its paste; what the clipboard held before comes back");
        complete(op, PasteResult::ok());
        // Applications fetch several types in a row: give them a moment before the content changes.
        if (pending_ && pending_->owner == op.get()) scheduleRestore(op.get(), kRestoreGrace);
        return scheduleSelectionGiveBack(op);
    }
    Logger::warning(givesBackUnread(*op)
                        ? "The window's program responded but took nothing from the paste"
                        : "Paste was not received by any text field; the text is left on the clipboard");
    leaveUnread(op);
    complete(op, PasteResult::failed(PasteError::pasteNotReceived));
}

bool ClipboardService::putsBackAfter(const Operation& op) const {
    return pending_ && pending_->owner == &op && !pending_->unspaced;
}

bool ClipboardService::givesBackUnread(const Operation& op) const {
    return op.stalled && op.kind == Operation::Kind::paste && !op.secret && putsBackAfter(op);
}

void ClipboardService::leaveUnread(const std::shared_ptr<Operation>& op) {
    // The user was told the paste waits and the text is in History meanwhile: a wait that ends
    // unread gives the clipboard back what it held for them, as a read would have.
    if (givesBackUnread(*op)) {
        Logger::info("The window did not read its paste; what the clipboard held before comes back");
        restoreNow(op.get());
        return giveBackSelection(op.get());
    }
    leaveOrGiveBack(op);
}

void ClipboardService::leaveOrGiveBack(const std::shared_ptr<Operation>& op) {
    // The text stays for a manual paste (the xterm family pastes it from the selection), unless it
    // is a secret or the paste was one that always puts the previous content back.
    if (op->kind == Operation::Kind::pasteRestoring || op->secret) {
        restoreNow(op.get());
        return giveBackSelection(op.get());
    }
    if (pending_ && pending_->owner == op.get()) pending_.reset();
    if (pendingSelection_ && pendingSelection_->owner == op.get()) pendingSelection_.reset();
    // The user is now told the text is on the clipboard: from here on it counts as what the
    // clipboard holds for them, in place of what it held before.
    if (const auto pasteboard = Platform::current().pasteboard;
        pasteboard && !op->text.empty() && pasteboard->changeCount() == op->changeCount)
        keep(textContent(op->text, false), *pasteboard);
}

void ClipboardService::scheduleSelectionGiveBack(const std::shared_ptr<Operation>& op) {
    if (!pendingSelection_ || pendingSelection_->owner != op.get()) return;
    std::weak_ptr<ClipboardService> weak = weak_from_this();
    // The operation is held until then: no later one can take its address and be mistaken for it.
    Platform::mainQueue().asyncAfter(kRestoreGrace, [weak, op] {
        if (auto self = weak.lock()) self->giveBackSelection(op.get());
    });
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
    // A window that has not handled its paste keys reads the clipboard once it does: nothing is
    // put back under it.
    if (waitingBesides(owner) && !relinquished_) {
        if (pending_->timer) pending_->timer->cancel();
        pending_->timer.reset();
        pending_->owner = nullptr;
        pending_->afterStalls = true;
        return;
    }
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
    if (restore.kept) keep(std::move(restore.original), *pasteboard);
}

void ClipboardService::relinquish() {
    if (relinquished_) return;
    relinquished_ = true;
    // Pastes waiting for their read end now, without a word: nothing is pasted any more.
    if (const auto read = std::exchange(keepingRead_, nullptr)) {
        read->progress->take();  // the reader stops asking, and its answer is nobody's now
        if (read->deadline) read->deadline->cancel();
        for (auto& then : std::exchange(read->waiting, {})) then({PasteboardContent{}, std::nullopt, true});
    }
    if (const auto op = copying_.lock()) finishSelection(op, {});
    // Pastes waiting behind one still pending end as every paste still under way does: nothing is
    // sent, and no window reads their text.
    auto left = waiting_.quit();
    if (!left.heldBack.empty())
        Logger::info("A paste that waited for its window to read an earlier one goes unsent: its window reads the "
                     "earlier text");
    for (auto& go : left.heldBack) go();
    // A window that has not handled its paste keys reads the clipboard when it does, and the
    // clipboard manager keeps what is there once Vantrel is gone: the text those keys were sent
    // for stays, not the content it replaced. Never a secret, which the manager would keep in the
    // clear: the content comes back as after any paste.
    if (left.latestText) {
        if (pending_ && pending_->timer) pending_->timer->cancel();
        pending_.reset();
        pendingSelection_.reset();
        const auto pasteboard = Platform::current().pasteboard;
        const auto now = pasteboard ? pasteboard->changeCount() : 0;
        // What another program put there since is the user's newer content: never taken back.
        if (pasteboard && now != ownChangeCount_ && now != left.latestChangeCount) {
            Logger::warning("A window has not read its paste yet, and another program holds the clipboard now: it "
                            "stays theirs, and the window may paste it");
            return;
        }
        if (pasteboard && now != left.latestChangeCount) {
            pasteboard->setContents(textContent(*left.latestText, false));
            noteOwnChange(*pasteboard);
        }
        Logger::info("A window has not handled its paste keys yet; its text stays on the clipboard");
        return;
    }
    // Windows of several programs wait for texts of their own: once Vantrel is gone one clipboard
    // serves them all, and whichever text it kept, another window would paste it. It keeps none:
    // what a paste took comes back as after any paste, and Vantrel's own text is taken off.
    if (left.textsDiffer) {
        Logger::warning("Windows of several programs have not read their pastes, each its own text: the clipboard "
                        "keeps none of them (each would paste another's); the texts are in History");
        const bool putBack = pending_.has_value();
        if (pending_) restoreNow(pending_->owner);
        if (pendingSelection_) giveBackSelection(pendingSelection_->owner);
        const auto pasteboard = Platform::current().pasteboard;
        if (!putBack && pasteboard && pasteboard->changeCount() == ownChangeCount_ && !holdsKeptText(*pasteboard)) {
            pasteboard->clear();
            noteOwnChange(*pasteboard);
        }
        return;
    }
    if (pending_) restoreNow(pending_->owner);
    if (pendingSelection_) giveBackSelection(pendingSelection_->owner);
}

}  // namespace vantrel
