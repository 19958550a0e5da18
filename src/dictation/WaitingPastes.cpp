/*
 * Keeps two lists in arrival order: pastes whose keys have gone out, and callbacks for pastes held
 * back behind them. An entry is found by its key, gathers stalled and lost marks, and leaves only
 * through end(). Nothing here runs a held-back callback: after end(), freed() hands over those no
 * longer blocked, and quit() hands over the rest.
 */
#include "dictation/WaitingPastes.h"

#include <algorithm>
#include <utility>

namespace vantrel {

void WaitingPastes::keysSent(Key key, platform::WindowId window, std::string text, bool secret,
                             std::uint64_t changeCount) {
    // Keys sent again for one paste (a panel's, then the document's) are one wait.
    if (auto* paste = at(key)) {
        // Only the window changes; the text, secret flag, change count and any stalled or lost
        // mark stay from the first call.
        paste->window = window;
        return;
    }
    pastes_.push_back({key, window, std::move(text), secret, changeCount});
}

bool WaitingPastes::stall(Key key) {
    auto* paste = at(key);
    if (!paste || paste->stalled) return false;
    paste->stalled = true;
    return true;
}

bool WaitingPastes::lose(Key key) {
    auto* paste = at(key);
    if (!paste || paste->lost) return false;
    paste->lost = true;
    return true;
}

std::optional<platform::WindowId> WaitingPastes::end(Key key) {
    const auto it = std::find_if(pastes_.begin(), pastes_.end(), [key](const Paste& p) { return p.key == key; });
    if (it == pastes_.end()) return std::nullopt;
    // Copied out first, because erase invalidates the iterator.
    const auto window = it->window;
    pastes_.erase(it);
    return window;
}

const WaitingPastes::Paste* WaitingPastes::find(Key key) const {
    const auto it = std::find_if(pastes_.begin(), pastes_.end(), [key](const Paste& p) { return p.key == key; });
    return it == pastes_.end() ? nullptr : &*it;
}

// The cast is sound because this method is non-const, so pastes_ is too. The pointer holds only
// until pastes_ next grows or shrinks.
WaitingPastes::Paste* WaitingPastes::at(Key key) { return const_cast<Paste*>(std::as_const(*this).find(key)); }

std::size_t WaitingPastes::stalledCount() const {
    return static_cast<std::size_t>(std::count_if(pastes_.begin(), pastes_.end(), [](const Paste& p) { return p.stalled; }));
}

bool WaitingPastes::blocks(platform::WindowId window, const SameClient& sameClient) const {
    return std::any_of(pastes_.begin(), pastes_.end(), [&](const Paste& p) {
        // Stalled and lost pastes block too. With an empty sameClient only the same window counts.
        return p.window == window || (sameClient && sameClient(p.window, window));
    });
}

bool WaitingPastes::waitingIn(platform::WindowId window) const {
    return std::any_of(pastes_.begin(), pastes_.end(), [window](const Paste& p) { return p.window == window; });
}

void WaitingPastes::holdBack(platform::WindowId window, std::function<void()> go) {
    heldBack_.push_back({window, std::move(go)});
}

std::vector<std::function<void()>> WaitingPastes::freed(const SameClient& sameClient) {
    std::vector<std::function<void()>> next;
    for (auto it = heldBack_.begin(); it != heldBack_.end();) {
        if (blocks(it->window, sameClient)) {
            ++it;
            continue;
        }
        next.push_back(std::move(it->go));
        it = heldBack_.erase(it);
    }
    return next;
}

WaitingPastes::AtQuit WaitingPastes::quit() {
    AtQuit left;
    left.anyWaiting = !pastes_.empty();
    left.anyLost = std::any_of(pastes_.begin(), pastes_.end(), [](const Paste& p) { return p.lost; });
    const Paste* latest = nullptr;
    for (const auto& paste : pastes_) {
        if (paste.lost) continue;
        // Comparing neighbours is enough as the flag is never reset: texts A, B, A set it at B.
        if (latest && (paste.text != latest->text || paste.secret != latest->secret)) left.textsDiffer = true;
        latest = &paste;
    }
    // Two secrets with equal text leave textsDiffer false, so the secret check is needed as well.
    if (latest && !latest->secret && !left.textsDiffer) {
        left.latestText = latest->text;
        left.latestChangeCount = latest->changeCount;
    }
    for (auto& held : std::exchange(heldBack_, {})) left.heldBack.push_back(std::move(held.go));
    return left;
}

}  // namespace vantrel
