#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// Vantrel's own application identifier; the workspace reports Vantrel's windows under it.
inline constexpr std::string_view kVantrelBundleIdentifier = "com.vantrel.Vantrel";

// An application with a window on screen. Identifiers are the Mac bundle identifiers of the same
// applications where one is known (so per-application settings mean the same everywhere), else
// the platform's own id of the application.
struct RunningApplication {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    int processIdentifier = 0;
    // A terminal emulator: its paste and copy chords carry Shift.
    bool isTerminal = false;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class WorkspaceActivationObserver {
public:
    virtual ~WorkspaceActivationObserver() = default;  // stops the observation
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // The application whose window is active, if any (it may be Vantrel itself).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Calls the handler on the main queue each time another application becomes frontmost, for as
    // long as the returned object lives.
    virtual std::unique_ptr<WorkspaceActivationObserver> observeActivations(
        std::function<void(const RunningApplication&)> handler) = 0;
    // Brings the application's window to the front; false when it has no window any more.
    virtual bool activate(const RunningApplication& application) = 0;
};

}  // namespace vantrel::platform
