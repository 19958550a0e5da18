#pragma once

#include "app/SettingsEnumerations.h"
#include "dictation/PasteError.h"
#include "dictation/PrecedingText.h"
#include "dictation/SelectedText.h"
#include "dictation/WaitingPastes.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

namespace platform {
class Accessibility;
}

struct PasteOptions {
    // Text bound for a password or card field: marked so clipboard managers do not keep it, and
    // taken off the clipboard again whatever the outcome.
    bool secret = false;
    // Whether the focused field takes text, as the caller learned it beforehand (a paste asks no
    // accessibility question on the main thread). Decides a paste nobody fetched by the deadline.
    std::optional<bool> editableTarget;
    // Asked once, on the main thread, just before the paste keys go out; false withdraws the
    // paste: nothing is sent and the clipboard gets back what it held. A cancel is honoured up to
    // that moment, and a yes is final.
    std::function<bool()> proceed;
    // The window the text is for. The keys go out only while it is the active window; otherwise
    // the paste fails with PasteError::targetWindowChanged, nothing is sent, and the text stays on
    // the clipboard (a secret does not: the clipboard gets back what it held).
    std::optional<platform::WindowId> targetWindow;
    // A dictation: where the cursor follows a word, a mark or a symbol, the text goes in with one
    // space before it, so that it does not run into what is there (never in a terminal or a
    // secret's field). Only what is pasted has the space: what stays on the clipboard is the text.
    bool separateFromPrecedingText = false;
    // Called on the main thread just before the paste takes the clipboard, when what it holds was
    // to be put back (Preserve content, a secret's paste) and cannot be: its owner did not answer
    // in time. `partly`: part of it was read, and that part comes back.
    std::function<void(bool partly)> clipboardNotKept;
    // Called on the main thread when the window the keys went to has not handled them within
    // ClipboardService::kWindowAnswerLimit: the paste is pending, not failed, and `done` comes once
    // the window answers or is gone.
    std::function<void()> stalled;
};

// How text leaves Vantrel and how selected text comes in: the clipboard plus a synthetic paste or
// copy chord sent to the frontmost application. Called on the main thread; completions run on the
// main queue, never inside the call.
//
// What a paste replaces is read off the main thread, each request to the owner bounded by the
// pasteboard: an application that holds the clipboard and never answers costs a paste its restore,
// never a frozen window. Content a paste is to put back is read patiently (a busy program answers
// late) and, for a dictation, from its press on, while the user speaks; what cannot be read in
// time is said before the paste takes the clipboard.
//
// A paste waits (briefly) for the user's own keys to be up, so the target sees a plain paste chord
// (and no shortcut's grab takes it), and then for the target to fetch the text, counted from when
// the target's window has handled the keys where it tells (a busy application reads them late).
// The keys, and the PRIMARY selection for the applications that paste from it, are chosen for the
// application in front when they go out. Content saved before a paste (every type of it, not only
// text) comes back once the target has fetched the text or a deadline passed, and never over newer content
// someone else put on the clipboard; Vantrel's own later writes are no sign that the target
// fetched anything. Pastes that overlap keep one pending restore: the user's original content.
//
// A text left on the clipboard for the user to paste by hand (a paste that could not go out, a
// copy for a manual paste) is what the clipboard holds for them from then on, in place of what it
// held before: a later paste puts it back afterwards whatever the clipboard setting, so the notice
// that sent the user there stays true. Keys sent while a key was still down (the wait for it gave
// up) went to that key's grab: only the target fetching the text counts as a delivery then.
//
// Keys a window has not handled within kWindowAnswerLimit (a program stopped or busy) are a paste
// still on its way: it fails only once the window answers and fetched nothing, or is gone. Until
// then the application behind that window is served its own text whatever the clipboard holds
// for others, a paste into the same window waits behind it, and no content is put back over it.
class ClipboardService : public std::enable_shared_from_this<ClipboardService> {
public:
    using Completion = std::function<void(PasteResult)>;

    static constexpr platform::Duration kSettleDelay{0.03};
    static constexpr platform::Duration kPollInterval{0.02};
    static constexpr platform::Duration kModifierWaitLimit{1.0};
    static constexpr platform::Duration kDeliveryDeadline{1.5};
    static constexpr platform::Duration kRestoreGrace{0.2};
    static constexpr platform::Duration kCopyWaitLimit{0.5};
    static constexpr platform::Duration kUndeliveredRestoreDelay{0.4};
    static constexpr platform::Duration kPanelFetchWait{0.5};
    static constexpr platform::Duration kWindowAnswerLimit{3.0};
    // How often a window that has not handled its paste keys is looked for (it may close).
    static constexpr platform::Duration kGoneCheckInterval{0.5};
    // The longest a paste waits for the content it is to put back, counted from when the read was
    // asked: the read's own budget, which the pasteboard is given too (less whatever the read spent
    // queued). When it passes, the paste takes what was read whole by then.
    static constexpr platform::Duration kKeepReadBudget{platform::kKeepingReadBudget};

    // The queue another application's content is read on: its owner may keep the read waiting.
    static constexpr const char* kReadQueueLabel = "com.vantrel.clipboard.read";

    static std::shared_ptr<ClipboardService> shared();
    static void installShared(std::shared_ptr<ClipboardService> service);
    static std::shared_ptr<ClipboardService> make();

    bool hasAccessibilityPermission() const;
    void openAccessibilitySettings() const;
    // Posts one chord to the focused application; false when it could not be sent.
    bool simulateKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) const;

    void paste(const std::string& text, ClipboardHandling handling, Completion done, PasteOptions options = {});
    // A paste that keeps the clipboard's content is coming (a dictation began): the content is
    // read now rather than once the text is ready. The paste takes the read only while the
    // clipboard still holds what was read.
    void readAhead();
    // Pastes over the selection and always puts the previous content back afterwards.
    void pasteRestoringClipboard(const std::string& text, Completion done);
    // Replaces `selected`, the text the front application has selected, with `text` (a paste that
    // restores the clipboard, as above). Not every application's paste replaces its selection (Tk's
    // adds after it), so the selection is deleted first, but only when it is seen still in place:
    // a delete key without a selection would take a character instead. `replaced` tells which
    // happened; without it the paste went in at the cursor. With `window` no key at all (the delete
    // key included) goes out unless that window is the active one: the paste then fails with
    // PasteError::targetWindowChanged. A terminal (the part of the window with the keyboard, as a
    // paste decides it) is sent nothing: PasteError::selectionInTerminal.
    // `clipboardNotKept` as PasteOptions has it.
    using ReplaceCompletion = std::function<void(PasteResult, bool replaced)>;
    void replaceSelection(const std::string& text, const std::string& selected,
                          std::optional<platform::WindowId> window, ReplaceCompletion done,
                          std::function<void(bool partly)> clipboardNotKept = {});
    // Puts the text on the clipboard for the user to paste; a pending restore is dropped. The text
    // it replaces is read off the main thread first, so `done` runs once the write is made.
    void copyForManualPaste(const std::string& text, Completion done = {});
    // Reads the frontmost application's selection. An ordinary application is sent its copy chord
    // and the clipboard's previous content is put back. A terminal is sent no key at all (its copy
    // chord reaches some as ^C, an interrupt for the program running there): its selection is
    // what X's PRIMARY holds, when the application of the active window made it. Neither is any
    // key sent while `sendKeys` is false (a dictation records: its shortcut's keys are down) or
    // when the clipboard's content could not be kept.
    void readSelectedText(std::function<void(SelectedText)> done, bool sendKeys = true);
    // At quit: every operation under way stops before its keys, and the clipboard gets back now
    // what pastes and copies took from it (the user's own content, or a text left there for them;
    // never a text on its way into a field). Nothing is written or sent afterwards.
    void relinquish();

    // The clipboard text found just before the latest paste or copy (the user's, for overlapping
    // pastes).
    std::optional<std::string> previousClipboardContent() const { return previousClipboardContent_; }
    bool hasPendingRestore() const { return pending_.has_value(); }
    // Pastes whose window has not handled their keys yet.
    std::size_t stalledPastes() const { return waiting_.stalledCount(); }

private:
    ClipboardService() = default;
    struct Operation;
    struct PendingRestore {
        platform::PasteboardContent original;  // empty: the clipboard is left empty
        std::uint64_t expectedChangeCount = 0;
        const Operation* owner = nullptr;
        platform::CancellableRef timer;
        bool kept = false;  // `original` is a text left for the user: it stays theirs once back
        // `original` is the pasted text itself without the space put before it for the paste: what
        // stays on the clipboard, not what the user had there.
        bool unspaced = false;
        // Due, but held back until no window has paste keys still to handle (`owner` is then none).
        bool afterStalls = false;
    };
    // A text left on the clipboard for the user, and the clipboard's change count while it is there.
    struct Kept {
        platform::PasteboardContent content;
        std::uint64_t changeCount = 0;
    };
    // The selection (X's PRIMARY) a paste into the xterm family took, and what it held before;
    // given back once the paste is over, as the clipboard is. One at a time, like the clipboard's.
    struct PendingSelection {
        std::optional<std::string> original;  // nothing: the selection is given up
        const Operation* owner = nullptr;
        bool afterStalls = false;  // due, held back as a restore is
    };

    // What a write is about to replace. A restore still pending from an earlier paste stands for
    // it (the clipboard holds that paste's text) and is taken over; otherwise the content is read
    // on a queue of its own, all of it when `whole`, else its text only. `then` runs on the main
    // queue (at once when a restore was taken over).
    struct Replaced {
        std::optional<platform::PasteboardContent> original;  // set when whole or taken over
        std::optional<std::string> text;
        bool answered = true;  // false: the owner did not answer, so the content is unknown
        bool kept = false;     // `original` is a text left for the user
    };
    void readReplaced(bool whole, std::function<void(Replaced)> then);
    // The same for content that is to be put back, read patiently, once: a read made ahead serves
    // while the clipboard still holds what it read, however late it came back. `then` gets what
    // was read whole by kKeepReadBudget, unanswered when that was not all.
    void readToKeep(std::function<void(Replaced)> then);
    struct KeepingRead;
    std::shared_ptr<KeepingRead> startKeepingRead();
    // The read is over, or its budget passed: what it read is taken, once, and its pastes go on.
    void endKeepingRead(const std::shared_ptr<KeepingRead>& read);
    void keepingReadBack(const std::shared_ptr<KeepingRead>& read);
    Replaced adoptPending(bool whole);
    // The clipboard holds the kept text still (nobody wrote since it was left there).
    bool holdsKeptText(platform::Pasteboard& pasteboard) const {
        return kept_ && pasteboard.changeCount() == kept_->changeCount;
    }
    void keep(platform::PasteboardContent content, platform::Pasteboard& pasteboard);
    // Tells that what the clipboard held could not be read whole (`partRead`: what was) and will
    // not come back after the paste.
    void sayNotKept(const Operation& op, const platform::PasteboardContent& partRead);
    // Writes `text`, with one space before it when the operation asks for the separation and
    // what stands before the cursor wants it. What the field holds is read off the main thread.
    void separateAndWrite(std::shared_ptr<Operation> op, const std::string& text, ClipboardHandling handling,
                          Replaced replaced);
    void writeAndPaste(std::shared_ptr<Operation> op, const std::string& text, ClipboardHandling handling,
                       Replaced replaced);
    void overwrite(std::shared_ptr<Operation> op, const std::string& text, Replaced replaced);
    // Copies without a paste (a manual paste, a sandboxed process): the text replaced is only kept
    // as previousClipboardContent, and no restore is owed any more.
    void copyOnly(const std::string& text, bool secret, std::function<void(bool copied)> then);
    void startCopy(std::shared_ptr<Operation> op, platform::PasteboardContent original, bool kept);
    void readSelectionWithoutKeys(std::function<void(SelectedText)> done);
    // Runs `read` on the read queue and hands its result to `then` on the main queue.
    template <typename Result>
    void offMainThread(std::function<Result(platform::Pasteboard&)> read, std::function<void(Result)> then);
    // The same for a question to the accessibility service, which may wait on a slow application.
    template <typename Result>
    void askAccessibility(std::function<Result(platform::Accessibility&)> question, std::function<void(Result)> then);
    void takeSelectionFor(std::shared_ptr<Operation> op, const std::string& text, std::function<void()> then);
    void giveBackSelection(const Operation* owner);
    void scheduleSelectionGiveBack(const std::shared_ptr<Operation>& op);
    void leaveOrGiveBack(const std::shared_ptr<Operation>& op);
    // The same for a paste whose window responded and took nothing: after a wait the user was told
    // of (the text is in History, the notice says), the clipboard gets back what it held before,
    // where it kept that. A closed window's text stays, for the user to paste elsewhere.
    void leaveUnread(const std::shared_ptr<Operation>& op);
    // The paste owes the clipboard back the content it replaced, not only its own text.
    bool putsBackAfter(const Operation& op) const;
    bool givesBackUnread(const Operation& op) const;
    void watchCopy(std::shared_ptr<Operation> op);
    bool withdrawn(const std::shared_ptr<Operation>& op);
    void sendPasteChord(std::shared_ptr<Operation> op, const std::string& text);
    void sendKeysOfTheFront(std::shared_ptr<Operation> op, const std::string& text);
    // In a window that shows a terminal in a panel beside a document (Kate), which of the two has
    // the keyboard, asked of the accessibility service off the main thread once per paste. Where
    // it cannot tell, the panel's keys go out first and, when nothing asked for the text within
    // kPanelFetchWait of the window handling them, the document's follow.
    void askFocusedPart(std::shared_ptr<Operation> op, std::function<void()> then);
    // The user's keys up (a bounded wait: one wait for each operation, however often asked).
    void waitForModifiers(std::shared_ptr<Operation> op, std::function<void()> then);
    void pasteOver(const std::string& text, Completion done, std::optional<std::string> replacing,
                   std::shared_ptr<bool> selectionDeleted, std::optional<platform::WindowId> window,
                   std::function<void(bool partly)> clipboardNotKept = {});
    void postChord(std::shared_ptr<Operation> op, std::uint16_t keyCode);
    void deleteSelectionIfStillThere(const std::shared_ptr<Operation>& op, const std::optional<std::string>& selected);
    // The paste keys' window is asked to answer once it has handled them: the waits for a fetch
    // count from its answer, and a window that has not answered within kWindowAnswerLimit took
    // no paste anyone can tell of. A window that takes no such question is timed from its keys.
    void askForAnswer(const std::shared_ptr<Operation>& op);
    void noteAnswer(const std::shared_ptr<Operation>& op, platform::Pasteboard& pasteboard);
    void watchDelivery(std::shared_ptr<Operation> op);
    // Whether the application fetched the paste's text: from the clipboard while it holds it, or
    // what it is held for it.
    bool fetched(const Operation& op, platform::Pasteboard& pasteboard) const;
    // Whether the program of the window the keys went to fetched the content since they went out.
    static bool fetchedSinceKeys(const Operation& op, platform::Pasteboard& pasteboard);
    // The paste's window has not handled its keys in time, or its program is still at work on
    // them: the paste is pending.
    void stall(const std::shared_ptr<Operation>& op);
    // What the program behind the paste keys' window is doing, once the window has answered.
    static platform::Workspace::ProgramActivity programActivity(const std::shared_ptr<Operation>& op);
    bool windowGone(const std::shared_ptr<Operation>& op);
    // A pending paste is over: its hold goes, and what waited for it follows.
    void settleStall(const std::shared_ptr<Operation>& op);
    void afterStall(platform::WindowId window, bool held);
    // Another program took what the paste's window pastes from (the clipboard, or the selection
    // for the xterm family) while the window had not handled its keys.
    bool takenBeforeRead(const Operation& op, platform::Pasteboard& pasteboard) const;
    void loseToAnotherProgram(const std::shared_ptr<Operation>& op);
    // A lost paste's window is watched until it has handled its keys or is gone.
    void watchLost(std::shared_ptr<Operation> op);
    // Whether a paste other than `owner`'s waits for its window.
    bool waitingBesides(const Operation* owner) const;
    static WaitingPastes::SameClient sameClient();
    // Runs `then` at once, or once no paste into the operation's window is pending.
    void behindStalledPaste(const Operation& op, std::function<void()> then);
    // The paste keys' window: the one the paste is for, else the one in front now.
    static std::optional<platform::WindowId> pasteWindow(const Operation& op);
    // The panel's keys fetched nothing: the rest of the window's go out, the fetches counted since
    // the panel's still counting (never two pastes: Ctrl+V in the panel reaches its shell).
    void sendDocumentKeys(std::shared_ptr<Operation> op);
    void finishPaste(std::shared_ptr<Operation> op, bool delivered);
    void finishSelection(std::shared_ptr<Operation> op, platform::TextRead copied, bool notCopied = false);
    void scheduleRestore(const Operation* owner, platform::Duration delay);
    void restoreNow(const Operation* owner);
    void complete(const std::shared_ptr<Operation>& op, PasteResult result);
    // The paste's window is no longer in front: no keys, the text stays for a manual paste.
    bool targetInFront(const std::shared_ptr<Operation>& op) const;
    // Whether the window the paste keys went to still has the keyboard: no other window opened
    // or came to the front over it, and it was not closed.
    bool keysStayedInTheirWindow(const std::shared_ptr<Operation>& op) const;
    void leaveForManualPaste(const std::shared_ptr<Operation>& op);
    void noteOwnChange(platform::Pasteboard& pasteboard) { ownChangeCount_ = pasteboard.changeCount(); }

    std::optional<std::string> previousClipboardContent_;
    std::optional<PendingRestore> pending_;
    std::optional<PendingSelection> pendingSelection_;
    std::optional<Kept> kept_;
    platform::DispatchQueueRef readQueue_;
    platform::DispatchQueueRef caretQueue_;  // asks the field what stands before its cursor
    // What the latest paste that went out left before the cursor.
    PrecedingText preceding_;
    // The clipboard's change count right after Vantrel's own latest write or clear.
    std::optional<std::uint64_t> ownChangeCount_;
    std::weak_ptr<Operation> copying_;  // the selection read under way, which saved the content
    std::shared_ptr<KeepingRead> keepingRead_;  // the latest read of content to keep
    WaitingPastes waiting_;
    bool relinquished_ = false;
};

}  // namespace vantrel
