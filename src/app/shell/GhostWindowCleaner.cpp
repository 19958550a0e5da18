/*
 * Hides panels that are still on screen but too transparent to see, and keeps clicks from ending
 * in them. A repeating timer and a click judged misplaced both lead to the same sweep, which is
 * queued on the main queue and tests each window afresh. A misplaced click is also logged, sent to
 * the main window if there is one, and followed at a limited rate by a dump of the window list to
 * the log. The timer, the time of the last dump and the throttle live in the shared cleaner.
 */
#include "app/shell/GhostWindowCleaner.h"

#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "platform/Platform.h"
#include "text/Format.h"

#include <charconv>
#include <cmath>

namespace vantrel {
namespace {

using platform::PanelKind;
using platform::Platform;
using platform::WindowRef;

// Doubles as the log has always shown them: a whole number keeps one decimal ("80.0"),
// anything else its shortest exact form ("80.5").
std::string formatCoordinate(double v) {
    // Infinity and NaN go on to to_chars, which has its own spelling for them; whole numbers from
    // 1e15 up go there too and lose the ".0".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return text::fixed(v, 1);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string("nan");
}

std::string twoDecimals(double v) { return text::fixed(v, 2); }

std::string boolText(bool b) { return b ? "true" : "false"; }

// The casts drop the fraction towards zero: 80.9 prints as 80 and -0.5 as 0.
std::string wholeFrame(const platform::Rect& r) {
    auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return "{" + whole(r.x) + "," + whole(r.y) + " " + whole(r.width) + "x" + whole(r.height) + "}";
}

const char* panelKindName(PanelKind kind) {
    switch (kind) {
        case PanelKind::recordingOverlay: return "recordingOverlay";
        case PanelKind::previewPopup: return "previewPopup";
        case PanelKind::rewritePalette: return "rewritePalette";
        case PanelKind::other:
        case PanelKind::none: break;
    }
    return "unknownPanel";
}

}  // namespace

std::shared_ptr<GhostWindowCleaner> GhostWindowCleaner::shared() {
    return leakedSlot<GhostWindowCleaner>("GhostWindowCleaner").get([] { return std::make_shared<GhostWindowCleaner>(); });
}

void GhostWindowCleaner::installShared(std::shared_ptr<GhostWindowCleaner> service) {
    leakedSlot<GhostWindowCleaner>("GhostWindowCleaner").install(std::move(service));
}

// The threshold alone does not make an orphan: a recording overlay counts only once its alpha has
// reached 0, so a faint one is left alone where a preview popup of the same alpha would be hidden.
bool GhostWindowCleaner::isOrphanPanel(const OrphanCandidate& c) {
    if (c.isMainWindow || c.panelKind == PanelKind::none || !c.isVisible) return false;
    if (c.alpha >= kOrphanAlphaThreshold) return false;
    if (c.panelKind == PanelKind::recordingOverlay && c.alpha > 0) return false;
    // A panel fading in is faint because it has just begun to appear; hiding it would cancel a
    // panel about to be used.
    if (c.isFadingIn) return false;
    return true;
}

std::string GhostWindowCleaner::formatFrame(const platform::Rect& f) {
    return "(" + formatCoordinate(f.x) + ", " + formatCoordinate(f.y) + ", " + formatCoordinate(f.width) + ", " +
           formatCoordinate(f.height) + ")";
}

// The block holds the cleaner strongly, so it lives until the sweep has run. shared_from_this
// needs a shared_ptr owner: a cleaner on the stack would throw here.
void GhostWindowCleaner::cleanNow() {
    Platform::mainQueue().async([self = shared_from_this()] { self->sweepOrphanPanels(); });
}

// Restarts the timer. The new one is made in a queued block, so timer_ is still empty when this
// returns, and a cleaner gone by then gets no timer.
void GhostWindowCleaner::start() {
    if (timer_) timer_->cancel();
    timer_.reset();
    std::weak_ptr<GhostWindowCleaner> weak = weak_from_this();
    Platform::mainQueue().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Two starts in a row queue two of these blocks: the later one replaces the earlier timer.
        if (self->timer_) self->timer_->cancel();
        // The tick holds the cleaner weakly because the cleaner owns the timer: a strong capture
        // could keep both alive for good.
        self->timer_ = Platform::mainQueue().scheduleRepeating(platform::Duration{self->interval}, [weak] {
            if (auto cleaner = weak.lock()) cleaner->cleanNow();
        });
    });
}

void GhostWindowCleaner::sweepOrphanPanels() {
    auto system = Platform::current().windowSystem;
    if (!system) return;
    // Without a main window this is null, and no listed window is exempt as the main one.
    const WindowRef main = system->mainWindow();
    for (const WindowRef& window : system->windows()) {
        const OrphanCandidate candidate{window == main, window->panelKind(), window->isVisible(),
                                        window->alphaValue(), window->isFadingIn()};
        if (!isOrphanPanel(candidate)) continue;
        window->setAlphaValue(0);  // also stops a fade under way
        window->orderOut();
        Logger::info("GhostWindowCleaner: dismissed orphan window '" + window->className() +
                     "' frame=" + formatFrame(window->frame()));
    }
}

// Judges a mouse press by the window it was delivered to. Ordinary windows, the main window and a
// panel that is visible enough and really under the pointer keep their click. What remains is a
// panel below the threshold, or one hit outside its own frame.
platform::MouseDownDecision GhostWindowCleaner::redirectClick(const platform::MouseDownEvent& event) {
    using platform::MouseDownDecision;
    auto system = Platform::current().windowSystem;
    const WindowRef& panel = event.window;
    if (!system || !panel || !panel->isPanel()) return MouseDownDecision::passThrough();
    const WindowRef main = system->mainWindow();
    if (panel == main) return MouseDownDecision::passThrough();

    const platform::Rect frame = panel->frame();
    const bool inside = frame.contains(event.screenLocation);
    const double alpha = panel->alphaValue();
    if (alpha >= kOrphanAlphaThreshold && inside) return MouseDownDecision::passThrough();

    Logger::error("ClickMonitor: redirecting click on panel '" + panel->className() + "' (alpha=" +
                  twoDecimals(alpha) + ", frame=" + formatFrame(frame) + ")");
    // The sweep applies isOrphanPanel itself, so a redirected click does not mean the panel goes:
    // an opaque one hit outside its frame, or one fading in, stays.
    cleanNow();
    const auto now = Platform::clock().now();
    // The first misplaced click dumps at once. A throttled click leaves the stamp alone, so steady
    // clicking cannot put the next dump off: with a throttle of 10, clicks at 0, 4, 9 and 10 dump
    // at 0 and 10.
    if (!lastDiagnoseAt_ || platform::Duration(now - *lastDiagnoseAt_).count() >= diagnoseThrottle) {
        lastDiagnoseAt_ = now;
        triggerDiagnostic();
    }
    // With no main window to take the click, the panel gets it after all, though the sweep is
    // still queued.
    return main ? MouseDownDecision::redirect() : MouseDownDecision::passThrough();
}

void GhostWindowCleaner::triggerDiagnostic() {
    Platform::mainQueue().async([self = shared_from_this()] { self->dumpWindowDiagnostic(); });
}

// Builds the dump from the windows it is given, without asking the platform. Main and key may be
// null and print as nil, but each list entry is dereferenced and must not be.
std::vector<std::string> GhostWindowCleaner::windowDiagnosticLines(const std::vector<WindowRef>& windows,
                                                                   const WindowRef& main, const WindowRef& key) {
    std::vector<std::string> lines;
    lines.push_back("=== SIDEBAR FREEZE DIAGNOSTIC START ===");
    lines.push_back("WindowSystem.windows.count = " + std::to_string(windows.size()));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& w = *windows[i];
        lines.push_back("  [" + std::to_string(i) + "] class=" + w.className() + " title=\"" + w.title() +
                        "\" frame=" + wholeFrame(w.frame()) + " visible=" + boolText(w.isVisible()) +
                        " alpha=" + twoDecimals(w.alphaValue()) +
                        " level=" + std::to_string(static_cast<int>(w.level())) +
                        " canBecomeKey=" + boolText(w.canBecomeKey()) + " isKey=" + boolText(w.isKey()) +
                        " isMain=" + boolText(windows[i] == main) + " isPanel=" + boolText(w.isPanel()) +
                        " parent=" + w.parentClassName().value_or("nil"));
        // Panels get a second, unnumbered line, so the dump can have more lines than the count
        // suggests.
        if (w.isPanel())
            lines.push_back(std::string("       kind=") + panelKindName(w.panelKind()) +
                            " ignoresMouseEvents=" + boolText(w.ignoresMouseEvents()) +
                            " becomesKeyOnlyIfNeeded=" + boolText(w.becomesKeyOnlyIfNeeded()) +
                            " hidesOnDeactivate=" + boolText(w.hidesOnDeactivate()));
    }
    lines.push_back(main ? "Main window: class=" + main->className() + " frame=" + wholeFrame(main->frame())
                         : std::string("Main window: nil"));
    lines.push_back(key ? "Key window: class=" + key->className() : std::string("Key window: nil"));
    lines.push_back("=== SIDEBAR FREEZE DIAGNOSTIC END ===");
    return lines;
}

void GhostWindowCleaner::dumpWindowDiagnostic() {
    auto system = Platform::current().windowSystem;
    // Without a window system the dump still appears, with a count of 0 and both windows nil.
    const auto lines = system ? windowDiagnosticLines(system->windows(), system->mainWindow(), system->keyWindow())
                              : windowDiagnosticLines({}, nullptr, nullptr);
    for (const auto& line : lines) Logger::error(line);
}

}  // namespace vantrel
