#pragma once

#include "platform/Workspace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// The pastes whose keys went out to a window that has not read their text yet, oldest first, and
// the pastes held back behind them. A paste waits from the moment its keys are sent: until its
// window has read the text (or is gone) nothing may be put on the clipboard under it that the
// window would read in its place. Each one goes through: keys sent, then possibly stalled (the
// window did not handle the keys in time, and is served its own text meanwhile), then possibly
// lost (another program took the clipboard before the window read it: Vantrel cannot take it
// back, and the window reads that program's content), and ends once read, failed or gone. What is
// left of them decides what the clipboard keeps at quit.
//
// Windows of one X client share one connection and handle their keys in one order, and a program
// that pastes asks for the clipboard as a client, not as a window: a paste into any window of a
// client with a paste waiting waits behind it, or one text would be served to both.
class WaitingPastes {
public:
    // Stands for the paste operation; never dereferenced.
    using Key = const void*;
    // Whether two windows belong to one client of the display.
    using SameClient = std::function<bool(platform::WindowId, platform::WindowId)>;

    struct Paste {
        Key key = nullptr;
        platform::WindowId window = 0;
        // The text as it stays on the clipboard (without a space put before it for the field).
        std::string text;
        bool secret = false;
        // The clipboard's change count right after the paste wrote its text.
        std::uint64_t changeCount = 0;
        bool stalled = false;
        bool lost = false;
    };

    void keysSent(Key key, platform::WindowId window, std::string text, bool secret, std::uint64_t changeCount);
    // The window has not handled the keys within the answer limit; false when it was so already.
    bool stall(Key key);
    // Another program took what the window pastes from before the window read it. True the first
    // time: the loss is said once.
    bool lose(Key key);
    // Read, failed or gone: the paste waits no more. Its window, when it was waiting.
    std::optional<platform::WindowId> end(Key key);

    const Paste* find(Key key) const;
    bool empty() const { return pastes_.empty(); }
    std::size_t size() const { return pastes_.size(); }
    std::size_t stalledCount() const;
    // Whether a paste into `window` has to wait: a window of its client has keys still to handle.
    bool blocks(platform::WindowId window, const SameClient& sameClient) const;
    bool waitingIn(platform::WindowId window) const;
    // A paste into `window` waits behind the one in its client.
    void holdBack(platform::WindowId window, std::function<void()> go);
    std::size_t heldBackCount() const { return heldBack_.size(); }
    // The pastes held back whose client has no paste waiting any more, in their order, taken out.
    std::vector<std::function<void()>> freed(const SameClient& sameClient);

    // What a quit leaves. A window whose keys went out reads whatever the clipboard holds once it
    // runs, and after the quit that is what the clipboard manager keeps: one text for every such
    // window. So the clipboard can keep a waiting paste's text only when it is the one text all of
    // them wait for, and never a secret's, which no clipboard manager may keep; a paste lost to
    // another program's copy reads that copy whatever is done here. A paste held back behind a
    // waiting one never sent its keys: no window reads it, and it ends unsent.
    struct AtQuit {
        std::optional<std::string> latestText;
        // The clipboard's count once that text was written.
        std::optional<std::uint64_t> latestChangeCount;
        bool anyWaiting = false;
        bool anyLost = false;
        // Windows wait for different texts (a secret among them): the clipboard keeps none.
        bool textsDiffer = false;
        std::vector<std::function<void()>> heldBack;
    };
    AtQuit quit();

private:
    Paste* at(Key key);
    struct HeldBack {
        platform::WindowId window = 0;
        std::function<void()> go;
    };
    std::vector<Paste> pastes_;
    std::vector<HeldBack> heldBack_;
};

}  // namespace vantrel
