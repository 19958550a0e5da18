#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

// One representation of the pasteboard's content: a type (a MIME type such as "image/png", or the
// platform's own name such as "UTF8_STRING") and its bytes. `encoding` and `unitBits` say how the
// platform tagged the bytes (on X11 the property type and format) so a saved representation is
// served back exactly as it was found; callers copy them along and never interpret them.
struct PasteboardRepresentation {
    std::string type;
    std::vector<std::uint8_t> data;
    std::string encoding;
    int unitBits = 8;
    friend bool operator==(const PasteboardRepresentation&, const PasteboardRepresentation&) = default;
};

struct PasteboardContent {
    std::vector<PasteboardRepresentation> representations;

    bool isEmpty() const { return representations.empty(); }
    const PasteboardRepresentation* find(const std::string& type) const {
        for (const auto& r : representations)
            if (r.type == type) return &r;
        return nullptr;
    }
    // The plain-text representation as UTF-8, when there is one.
    std::optional<std::string> text() const;
    // Whether there is one, without copying it (a content may be tens of megabytes).
    bool hasText() const;
    friend bool operator==(const PasteboardContent&, const PasteboardContent&) = default;
};

// Plain-text types in order of preference; the first present one is the content's text.
inline constexpr const char* kPlainTextTypes[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"};
// Written next to content that must not be kept by clipboard managers (a password, say); the
// common desktop clipboard managers skip content that carries it.
inline constexpr const char* kSecretContentHintType = "x-kde-passwordManagerHint";

inline std::optional<std::string> PasteboardContent::text() const {
    for (const char* type : kPlainTextTypes)
        if (const auto* r = find(type)) return std::string(r->data.begin(), r->data.end());
    return std::nullopt;
}

inline bool PasteboardContent::hasText() const {
    for (const char* type : kPlainTextTypes)
        if (find(type)) return true;
    return false;
}

// A read of content another application holds. `answered` is false when its owner left a request
// unanswered within the bound (a stopped or hung process): what came back is then incomplete, and
// nothing read does not mean that nothing is there.
struct ContentRead {
    PasteboardContent content;
    bool answered = true;
};
struct TextRead {
    std::optional<std::string> text;
    bool answered = true;
};

// The longest a read of content that is to be put back after a paste may take, counted from when
// it was asked for: a busy program answers within a second or two, and a large content takes its
// steps. Past it, what was read whole by then is all there is.
inline constexpr std::chrono::milliseconds kKeepingReadBudget{8000};

// A read of content to keep, shared by the thread that reads and the caller waiting for it. Each
// representation is added as soon as it was read whole, so a caller whose bound passed first takes
// what there is by then rather than nothing; once taken, the read is over for the reader too (it
// stops asking the owner, and nothing it adds afterwards counts). Thread-safe.
class KeepingReadProgress {
public:
    // The reader's side. False once taken: the caller has stopped waiting.
    bool add(PasteboardRepresentation representation) {
        std::lock_guard lock(mutex_);
        if (taken_) return false;
        content_.representations.push_back(std::move(representation));
        return true;
    }
    // The read is over; `answered`: the owner answered every request of it.
    void finish(bool answered) {
        std::lock_guard lock(mutex_);
        finished_ = true;
        answered_ = answered;
    }
    bool taken() const {
        std::lock_guard lock(mutex_);
        return taken_;
    }
    std::size_t representationCount() const {
        std::lock_guard lock(mutex_);
        return content_.representations.size();
    }
    // The caller's side, once: what was read, answered only when the read was over and its owner
    // answered all of it. Nothing when it was taken before.
    std::optional<ContentRead> take() {
        std::lock_guard lock(mutex_);
        if (taken_) return std::nullopt;
        taken_ = true;
        return ContentRead{std::move(content_), finished_ && answered_};
    }

private:
    mutable std::mutex mutex_;
    PasteboardContent content_;
    bool finished_ = false;
    bool answered_ = false;
    bool taken_ = false;
};

// What became of the content this process held on the pasteboard when it quit.
enum class ClipboardHandOver {
    nothingToKeep,  // it held nothing (or a secret, which no manager may keep)
    kept,           // the desktop's clipboard manager serves it from now on
    noManager,      // no clipboard manager runs: the content goes with the process
    refused,        // the manager did not take it in time
};

// The general (CLIPBOARD) pasteboard. Writes return promptly and never wait for another
// application. Reading another application's content waits for that application, each request
// bounded: callers on the main thread read off it.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // The plain text on the pasteboard, if any.
    virtual std::optional<std::string> string() { return readString().text; }
    virtual TextRead readString() = 0;
    // The same, cut after `maxBytes` bytes (possibly inside a character): enough to tell a text
    // longer than a caller's bound without taking in all of it.
    virtual std::optional<std::string> stringPrefix(std::size_t maxBytes) {
        auto text = string();
        if (text && text->size() > maxBytes) text->resize(maxBytes);
        return text;
    }
    // Every representation of the current content (empty when the pasteboard is empty or its
    // owner did not answer in time).
    virtual PasteboardContent contents() { return readContents().content; }
    virtual ContentRead readContents() = 0;
    // The same, for content that is to be put back, into `into`: an owner slow to answer (a busy
    // program) is waited for as long as a user would wait, and a large content is read whole, all
    // within `within`. Plain text is read under one of its names only (the one first in
    // kPlainTextTypes); writing it back offers it under the others again. Returns once the read is
    // over or `into` was taken.
    virtual void readContentsToKeep(KeepingReadProgress& into, std::chrono::milliseconds /*within*/) {
        auto read = readContents();
        for (auto& r : read.content.representations)
            if (!into.add(std::move(r))) return;
        into.finish(read.answered);
    }
    // Replace the content; false when the pasteboard could not be taken.
    virtual bool setString(const std::string& text) = 0;
    virtual bool setContents(const PasteboardContent& content) = 0;
    virtual void clear() = 0;

    // Grows by at least one on every change of the content, by this process or any other.
    virtual std::uint64_t changeCount() = 0;
    // How many times other applications have fetched the data of the content this process wrote
    // last (listing the available types does not count). Resets with every write.
    virtual std::uint64_t readCount() = 0;
    // Whether the application that made `window` (a window id as Workspace names it) fetched that
    // content, or the selection taken with takeSelection, since readCount stood at `mark`. A
    // clipboard manager, or a paste in another program, fetches the same content for its own ends:
    // only the window's own fetch is its paste. A platform that cannot tell who fetched counts any.
    virtual bool fetchedBy(std::uint64_t /*window*/, std::uint64_t mark) { return readCount() > mark; }
    // How many requests of any kind other applications made for that content, listing its types
    // included: a paste lists them before it fetches, so a request is the first sign of one (an
    // application may list them for its own reasons too). Resets with every write.
    virtual std::uint64_t requestCount() { return readCount(); }
    // The text selected now in whichever application holds the selection (X's PRIMARY), read
    // without copying anything; nothing when no text is selected or the platform has no such
    // selection.
    virtual std::optional<std::string> selectedText() { return readSelection().text; }
    virtual TextRead readSelection() { return {}; }
    // The selection, but only when it was made in the application that made `window` (a window id
    // as Workspace names it): its owner is a client of the display that also made that window.
    // Text another program selected (xclip, a window left in the background) is no selection of
    // this window's: nothing, answered.
    virtual TextRead readSelectionMadeIn(std::uint64_t /*window*/) { return {}; }
    // Makes `text` the selection (X's PRIMARY), for applications that paste from it; their
    // fetches count in readCount like the clipboard's. False when the platform has no selection or
    // it could not be taken.
    virtual bool takeSelection(const std::string& /*text*/) { return false; }
    // At quit: the content this process holds on the pasteboard (its own write, still there) goes
    // to the desktop's clipboard manager, which serves it once the process is gone; content
    // marked with kSecretContentHintType never does. Waits, within a bound, for the manager.
    virtual ClipboardHandOver handToClipboardManager() { return ClipboardHandOver::nothingToKeep; }
    // Paste keys went to `window` (a window id as Workspace names it) and its application has not
    // handled them yet: until the hold is released, whatever it fetches from the clipboard or the
    // selection this process holds is `content`, whatever they hold for everyone else by then, so
    // that a paste into another window meanwhile never changes what it reads once it wakes (the
    // display names the application behind every request). Replaces the window's earlier hold.
    virtual void holdFor(std::uint64_t /*window*/, const PasteboardContent& /*content*/) {}
    // How many times the application that made `window` fetched its held content.
    virtual std::uint64_t heldReadCount(std::uint64_t /*window*/) { return 0; }
    virtual void releaseHold(std::uint64_t /*window*/) {}
    // Gives up a selection taken with takeSelection, if this process still holds it.
    virtual void releaseSelection() {}
    // Whether the selection this process took is still its own: false once another application
    // took it (a text selected anywhere), or when none was taken.
    virtual bool holdsSelection() { return false; }
    // Puts `previous` back as the selection (gives it up when nothing), but only while this
    // process still holds the selection it took: false when another application took it since.
    virtual bool giveBackSelection(const std::optional<std::string>& /*previous*/) { return false; }
};

}  // namespace vantrel::platform
