#pragma once

#include "platform/Pasteboard.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace vantrel::platform::memory {

// A pasteboard in memory. The test plays the other applications: putContentFromAnotherApp() is a
// copy made elsewhere, readByAnotherApp() a paste that fetched the content.
class MemoryPasteboard : public Pasteboard {
public:
    TextRead readString() override {
        std::lock_guard lock(mutex_);
        ++contentReads_;
        if (silentOwner()) return {answeredBeforeSilence_.text(), false};
        if (slowOwner()) return {std::nullopt, false};
        return {content_.text()};
    }
    ContentRead readContents() override {
        std::lock_guard lock(mutex_);
        ++contentReads_;
        if (silentOwner()) return {answeredBeforeSilence_, false};
        if (slowOwner()) return {{}, false};
        return {content_};
    }
    void readContentsToKeep(KeepingReadProgress& into, std::chrono::milliseconds within) override {
        ContentRead read;
        {
            std::lock_guard lock(mutex_);
            ++contentReads_;
            keepingReadWithin_ = within;
            read = silentOwner() ? ContentRead{answeredBeforeSilence_, false} : ContentRead{content_};
        }
        for (auto& r : read.content.representations)
            if (!into.add(std::move(r))) return;
        into.finish(read.answered);
    }
    // The bound the latest read of content to keep was given.
    std::optional<std::chrono::milliseconds> keepingReadWithin() const {
        std::lock_guard lock(mutex_);
        return keepingReadWithin_;
    }
    bool setString(const std::string& text) override {
        return setContents({{{"UTF8_STRING", {text.begin(), text.end()}, "UTF8_STRING", 8}}});
    }
    bool setContents(const PasteboardContent& content) override {
        std::lock_guard lock(mutex_);
        if (failWrites_) return false;
        content_ = content;
        ++changeCount_;
        resetReads();
        ownedByUs_ = true;
        return true;
    }
    void clear() override {
        std::lock_guard lock(mutex_);
        content_ = {};
        ++changeCount_;
        resetReads();
        ownedByUs_ = false;
    }
    std::uint64_t changeCount() override {
        std::lock_guard lock(mutex_);
        return changeCount_;
    }
    std::uint64_t readCount() override {
        std::lock_guard lock(mutex_);
        return readCount_;
    }
    bool fetchedBy(std::uint64_t window, std::uint64_t mark) override {
        std::lock_guard lock(mutex_);
        const auto it = readsByWindow_.find(window);
        return std::max(unnamedRead_, it == readsByWindow_.end() ? 0 : it->second) > mark;
    }
    std::uint64_t requestCount() override {
        std::lock_guard lock(mutex_);
        return requestCount_;
    }

    TextRead readSelection() override {
        std::lock_guard lock(mutex_);
        ++selectionReads_;
        if (selectionSilent_ && !selectionOurs_) return {std::nullopt, false};
        return {selected_};
    }
    // Each window here is a client of its own: the selection counts only in the window that made it.
    TextRead readSelectionMadeIn(std::uint64_t window) override {
        {
            std::lock_guard lock(mutex_);
            if (selectionOurs_ || selectionOwner_ != window) return {};
        }
        return readSelection();
    }
    bool takeSelection(const std::string& text) override {
        std::lock_guard lock(mutex_);
        selected_ = text;
        selectionOurs_ = true;
        return true;
    }
    void releaseSelection() override {
        std::lock_guard lock(mutex_);
        if (selectionOurs_) selected_.reset();
        selectionOurs_ = false;
    }
    bool holdsSelection() override {
        std::lock_guard lock(mutex_);
        return selectionOurs_;
    }
    bool giveBackSelection(const std::optional<std::string>& previous) override {
        std::lock_guard lock(mutex_);
        if (!selectionOurs_) return false;
        selected_ = previous;
        selectionOurs_ = previous.has_value();
        return true;
    }
    ClipboardHandOver handToClipboardManager() override {
        std::lock_guard lock(mutex_);
        if (!ownedByUs_ || content_.find(kSecretContentHintType)) return ClipboardHandOver::nothingToKeep;
        if (!managerRuns_) return ClipboardHandOver::noManager;
        // The manager takes the clipboard over with the same content.
        keptByManager_ = content_;
        ownedByUs_ = false;
        ++changeCount_;
        resetReads();
        return ClipboardHandOver::kept;
    }
    // Whether the desktop runs a clipboard manager, and what it was handed.
    void setClipboardManagerRuns(bool runs) {
        std::lock_guard lock(mutex_);
        managerRuns_ = runs;
    }
    std::optional<PasteboardContent> keptByManager() const {
        std::lock_guard lock(mutex_);
        return keptByManager_;
    }

    bool selectionIsOurs() const {
        std::lock_guard lock(mutex_);
        return selectionOurs_;
    }
    // Another application fetched the selection this process took.
    std::optional<std::string> selectionReadByAnotherApp() {
        std::lock_guard lock(mutex_);
        if (selectionOurs_) countRead(std::nullopt);
        return selected_;
    }
    // Text selected in another application (nothing: no selection anywhere), in its window
    // `owner` (none: a window of no application a test names, such as xclip's).
    void setSelectedText(std::optional<std::string> text, std::optional<std::uint64_t> owner = std::nullopt) {
        std::lock_guard lock(mutex_);
        selected_ = std::move(text);
        selectionOwner_ = owner;
        selectionOurs_ = false;
        selectionSilent_ = false;
    }
    // Text selected in an application that then stopped answering: reads of it give up.
    void setSelectedTextFromSilentApp(std::string text, std::optional<std::uint64_t> owner = std::nullopt) {
        setSelectedText(std::move(text), owner);
        std::lock_guard lock(mutex_);
        selectionSilent_ = true;
    }
    int selectionReads() const {
        std::lock_guard lock(mutex_);
        return selectionReads_;
    }

    // Another application copied something.
    void putContentFromAnotherApp(PasteboardContent content) {
        std::lock_guard lock(mutex_);
        content_ = std::move(content);
        ++changeCount_;
        resetReads();
        ownedByUs_ = false;
    }
    // Another application fetched the content (counts only for content this process wrote): the
    // one whose window is `window` (each window here is a client of its own), or, named by none,
    // the one the paste keys went to.
    PasteboardContent readByAnotherApp(std::optional<std::uint64_t> window = std::nullopt) {
        std::lock_guard lock(mutex_);
        if (ownedByUs_) countRead(window);
        return content_;
    }
    // What the application of `window` fetched: its held content while it has one (counted there),
    // else the content, as readByAnotherApp().
    PasteboardContent readByWindow(std::uint64_t window) {
        {
            std::lock_guard lock(mutex_);
            for (auto& [held, hold] : holds_)
                if (held == window && ownedByUs_) {
                    ++hold.reads;
                    return hold.content;
                }
        }
        return readByAnotherApp(window);
    }
    void holdFor(std::uint64_t window, const PasteboardContent& content) override {
        std::lock_guard lock(mutex_);
        std::erase_if(holds_, [&](const auto& h) { return h.first == window; });
        holds_.emplace_back(window, Hold{content, 0});
    }
    std::uint64_t heldReadCount(std::uint64_t window) override {
        std::lock_guard lock(mutex_);
        for (const auto& [held, hold] : holds_)
            if (held == window) return hold.reads;
        return 0;
    }
    void releaseHold(std::uint64_t window) override {
        std::lock_guard lock(mutex_);
        std::erase_if(holds_, [&](const auto& h) { return h.first == window; });
    }
    std::size_t holdCount() const {
        std::lock_guard lock(mutex_);
        return holds_.size();
    }
    // Another application listed the types of the content (as a paste does before it fetches).
    void typesListedByAnotherApp() {
        std::lock_guard lock(mutex_);
        if (ownedByUs_) ++requestCount_;
    }
    // Another application took the clipboard and then stopped answering: reads give what the
    // real pasteboard gives once its bound passed, unanswered, for as long as it holds the
    // clipboard: nothing, or the part of the content it answered for before it stopped.
    void putContentFromSilentApp(PasteboardContent content, PasteboardContent answeredBefore = {}) {
        putContentFromAnotherApp(std::move(content));
        std::lock_guard lock(mutex_);
        silentChange_ = changeCount_;
        answeredBeforeSilence_ = std::move(answeredBefore);
    }
    // Another application took the clipboard and answers slowly (a busy program): only the
    // patient read meant for content that must come back gets its answer.
    void putContentFromSlowApp(PasteboardContent content) {
        putContentFromAnotherApp(std::move(content));
        std::lock_guard lock(mutex_);
        slowChange_ = changeCount_;
    }
    // How many times every representation was read.
    int contentReads() const {
        std::lock_guard lock(mutex_);
        return contentReads_;
    }
    void setFailWrites(bool fail) {
        std::lock_guard lock(mutex_);
        failWrites_ = fail;
    }

private:
    void countRead(std::optional<std::uint64_t> window) {
        ++readCount_;
        ++requestCount_;
        (window ? readsByWindow_[*window] : unnamedRead_) = readCount_;
    }
    void resetReads() {
        readCount_ = requestCount_ = unnamedRead_ = 0;
        readsByWindow_.clear();
    }
    bool silentOwner() const { return silentChange_ && *silentChange_ == changeCount_; }
    bool slowOwner() const { return slowChange_ && *slowChange_ == changeCount_; }

    mutable std::mutex mutex_;
    struct Hold {
        PasteboardContent content;
        std::uint64_t reads = 0;
    };
    std::vector<std::pair<std::uint64_t, Hold>> holds_;
    std::optional<std::uint64_t> silentChange_;
    std::optional<std::uint64_t> slowChange_;
    PasteboardContent answeredBeforeSilence_;
    int contentReads_ = 0;
    std::optional<std::chrono::milliseconds> keepingReadWithin_;
    PasteboardContent content_;
    std::uint64_t changeCount_ = 0;
    std::uint64_t readCount_ = 0;
    std::uint64_t requestCount_ = 0;
    // Where each window's latest fetch falls among them all, and that of the window no test names.
    std::map<std::uint64_t, std::uint64_t> readsByWindow_;
    std::uint64_t unnamedRead_ = 0;
    bool ownedByUs_ = false;
    bool failWrites_ = false;
    bool managerRuns_ = false;
    std::optional<PasteboardContent> keptByManager_;
    std::optional<std::string> selected_;
    std::optional<std::uint64_t> selectionOwner_;
    bool selectionOurs_ = false;
    bool selectionSilent_ = false;
    int selectionReads_ = 0;
};

// Shorthands for tests.
inline PasteboardContent textContent(const std::string& text) {
    return {{{"UTF8_STRING", {text.begin(), text.end()}, "UTF8_STRING", 8}}};
}

}  // namespace vantrel::platform::memory
