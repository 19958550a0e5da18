#pragma once

#include "platform/DispatchQueue.h"
#include "platform/WindowSystem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// What the sweep knows about one window when it decides whether the window is an orphan.
struct OrphanCandidate {
    bool isMainWindow = false;
    platform::PanelKind panelKind = platform::PanelKind::none;
    bool isVisible = false;
    double alpha = 1.0;
    bool isFadingIn = false;
};

// A floating panel left on screen at (almost) zero alpha is invisible but still catches clicks,
// so clicks aimed at the main window below seem lost. GhostWindowCleaner takes such panels off
// screen every second and on demand, re-targets a click caught by one to the main window, and
// dumps the application's windows into the log when asked.
class GhostWindowCleaner : public std::enable_shared_from_this<GhostWindowCleaner> {
public:
    static constexpr double kOrphanAlphaThreshold = 0.05;
    static constexpr double kDefaultInterval = 1.0;
    static constexpr double kDefaultDiagnoseThrottle = 5.0;

    static std::shared_ptr<GhostWindowCleaner> shared();
    static void installShared(std::shared_ptr<GhostWindowCleaner> service);

    // A visible panel, not the main window, below the alpha threshold, that is not appearing:
    // neither the recording overlay on its way in or out (alpha above 0) nor any panel fading in
    // from 0 (a sweep landing in the first frames of a fade-in would otherwise remove a panel
    // that is just being shown).
    static bool isOrphanPanel(const OrphanCandidate& candidate);

    // Queues one sweep on the main queue; the cleaner is kept alive until it runs.
    void cleanNow();
    // Replaces the sweep timer: from the main queue, a sweep every `interval` seconds.
    void start();
    // The decision for a mouse-down the application is about to handle.
    platform::MouseDownDecision redirectClick(const platform::MouseDownEvent& event);
    // Queues one window dump on the main queue; no throttle of its own.
    void triggerDiagnostic();

    // Main thread.
    void sweepOrphanPanels();
    void dumpWindowDiagnostic();

    // "(1020.0, 80.0, 360.0, 72.0)"
    static std::string formatFrame(const platform::Rect& frame);
    // The dump's lines without their "[ERROR] " tag, first to last.
    static std::vector<std::string> windowDiagnosticLines(const std::vector<platform::WindowRef>& windows,
                                                          const platform::WindowRef& mainWindow,
                                                          const platform::WindowRef& keyWindow);

    double interval = kDefaultInterval;
    double diagnoseThrottle = kDefaultDiagnoseThrottle;
    bool isRunning() const { return timer_ && !timer_->isCancelled(); }

private:
    platform::CancellableRef timer_;
    std::optional<platform::MonotonicTime> lastDiagnoseAt_;  // none: the distant past
};

}  // namespace vantrel
