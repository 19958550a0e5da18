#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <memory>

namespace vantrel::platform::desktop {

// The X CLIPBOARD selection, owned on a connection of Vantrel's own whose thread answers other
// applications' requests at once, and read on a second connection: a read that waits for an owner
// that does not answer never holds up a write, so a write from the main thread returns promptly.
// Every type the owner offers is read (and served back exactly, large content incrementally),
// fetches of Vantrel's content are counted (for each client apart too), and changes by any
// application are seen through XFixes. The PRIMARY selection is read, and taken (text only) just
// for applications that paste from it. At quit the content goes to the clipboard manager (the
// CLIPBOARD_MANAGER selection's owner) with a SAVE_TARGETS request, as X11 applications hand
// theirs over.
class X11Pasteboard final : public Pasteboard {
public:
    // Content above this size is handed over in steps (the INCR protocol) rather than in one
    // property, which the server may refuse or other clients fail to read.
    static constexpr std::size_t kIncrementalThreshold = 256 * 1024;
    // An owner that leaves a request unanswered this long is taken for one that will not answer
    // (a stopped or hung process): the read ends with what it has, unanswered. The next read asks
    // again, since an owner may have been slow only once.
    static constexpr std::chrono::milliseconds kReplyTimeout{250};
    // Content that is to be put back is worth a longer wait: a busy program (a browser or an
    // office program at work) answers within a second or two, and a large content takes its
    // steps. Each answer and each step within this bound, the whole within the caller's.
    static constexpr std::chrono::milliseconds kKeepingReplyTimeout{2000};
    // How long a quit waits for the clipboard manager to have taken the content. It asks for every
    // type in turn, a large one in steps, all served while the quit waits: a manager still asking
    // is moving (a large content on a busy machine takes many seconds) and is waited for; one that
    // has asked for nothing this long has gone silent, and the hand-over ends. The whole never
    // takes longer than the limit, whatever a manager keeps asking.
    static constexpr std::chrono::milliseconds kClipboardManagerSilence{3000};
    static constexpr std::chrono::milliseconds kClipboardManagerLimit{60000};

    // Nothing when the display cannot be opened.
    static std::shared_ptr<X11Pasteboard> create();
    ~X11Pasteboard() override;

    TextRead readString() override;
    std::optional<std::string> stringPrefix(std::size_t maxBytes) override;
    ContentRead readContents() override;
    void readContentsToKeep(KeepingReadProgress& into, std::chrono::milliseconds within) override;
    bool setString(const std::string& text) override;
    bool setContents(const PasteboardContent& content) override;
    void clear() override;
    std::uint64_t changeCount() override;
    std::uint64_t readCount() override;
    bool fetchedBy(std::uint64_t window, std::uint64_t mark) override;
    std::uint64_t requestCount() override;
    TextRead readSelection() override;
    TextRead readSelectionMadeIn(std::uint64_t window) override;
    bool takeSelection(const std::string& text) override;
    void releaseSelection() override;
    bool holdsSelection() override;
    bool giveBackSelection(const std::optional<std::string>& previous) override;
    ClipboardHandOver handToClipboardManager() override;
    void holdFor(std::uint64_t window, const PasteboardContent& content) override;
    std::uint64_t heldReadCount(std::uint64_t window) override;
    void releaseHold(std::uint64_t window) override;

    struct Core;

private:
    explicit X11Pasteboard(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    std::shared_ptr<Core> core_;
};

}  // namespace vantrel::platform::desktop
