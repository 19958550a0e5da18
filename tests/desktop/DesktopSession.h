#pragma once

// The harness for desktop tests on the real binary. Reuse it for any feature that must be seen
// working in build/vantrel: it runs the application as a user would, on the display, session bus
// and PulseAudio server that scripts/test starts (label "desktop"), each test in a private home.
//
//   DesktopSession app;                                 // private home, onboarding done, rule-based polish
//   app.start();                                        // build/vantrel; waits for "Vantrel started"
//   TargetField field;                                  // a text field in another process, focused
//   const auto wav = DesktopSession::speech(app.home() / "s.wav", "send the report today");
//   DesktopSession::holdKeysWhilePlaying("alt+space", wav);   // the WAV goes in as the microphone
//   field.waitForText(...); app.historyCount(); app.log(); app.quit();

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel::desktop {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// A program running in the background with extra environment variables ("NAME=value", or "NAME"
// alone to leave it out), its standard output in `output` and its standard error beside it
// (".err"); killed (SIGKILL) if still running at the end.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      const fs::path& output);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    int pid() const { return pid_; }
    bool running();
    // Sends the signal and waits; the exit status, or 128 + signal when killed by one, or nothing
    // when it did not end in time.
    std::optional<int> stop(int signal, Seconds timeout);

private:
    int pid_ = -1;
    std::optional<int> status_;
};

class DesktopSession {
public:
    struct Options {
        bool onboardingComplete = true;
        bool sessionBus = true;  // false: the bus address names a socket nobody listens on
        std::string provider = "rule_based";
        // Settings fields set before the start ("historyRetentionDays": 90...).
        nlohmann::json settings = nlohmann::json::object();
        // Nothing stored at all, as on a machine where Vantrel never ran: the fields above and
        // onboardingComplete are not written.
        bool freshInstall = false;
        // More for the application's environment, as BackgroundProcess takes them ("NAME" alone
        // leaves a variable out: a bare X session has no XDG_RUNTIME_DIR).
        std::vector<std::string> environment;
    };

    DesktopSession();
    explicit DesktopSession(Options options);
    ~DesktopSession();  // quits the application if it runs, removes the private home

    // Starts build/vantrel and waits for its "Vantrel started" line (and the recognizer's pre-warm).
    void start();
    // build/vantrel started once more in the same home while this one may still run, as a user
    // who launches it again from the menu; its output goes to `name` in the home.
    std::unique_ptr<BackgroundProcess> launchAgain(const std::string& name) const;
    // The process started by start(), while it runs.
    int pid() const;
    // SIGTERM, as a desktop logout does; the exit status.
    std::optional<int> quit();
    // Waits for the application to end by itself; the exit status (128 + signal when a signal
    // ended it), or nothing when it still runs.
    std::optional<int> waitForExit(Seconds timeout);
    bool running();

    const fs::path& home() const { return home_; }
    fs::path dataFolder() const;       // Vantrel's Application Support folder
    fs::path temporaryFolder() const;  // Vantrel's private temporary folder
    fs::path historyDatabase() const;

    std::string log() const;
    // Waits for a log line containing `text`; true when it came.
    bool waitForLog(std::string_view text, Seconds timeout) const;
    int historyCount() const;
    // The settings document as stored now (vantrel-cli settings show).
    nlohmann::json storedSettings() const;
    // `vantrel-cli settings import` of the stored document with `changes` applied, as a user runs
    // it beside the application.
    void importSettings(const nlohmann::json& changes) const;

    // Adds an archive row dated `daysAgo` days back, as an earlier run would have left it.
    void addHistoryRow(const std::string& text, int daysAgo) const;

    // Spoken English made with flite (16 kHz mono WAV), in one of its voices.
    static fs::path speech(const fs::path& file, const std::string& sentence, const std::string& voice = "slt");
    // Holds the keys (xdotool syntax: "alt+space") while the WAV plays into the virtual
    // microphone, then releases them. `during` runs just before the release (press Escape...);
    // `pressAfterRelease` is pressed in the same breath as the release, a few milliseconds later.
    static void holdKeysWhilePlaying(const std::string& keys, const fs::path& wav,
                                     const std::function<void()>& during = {},
                                     const std::string& pressAfterRelease = {});
    static void pressKeys(const std::string& keys);
    // Plays the WAV into the virtual microphone and returns once it has played.
    static void speak(const fs::path& wav);
    static fs::path binaryDir();
    // The application's environment: its folders in the private home (for vantrel-cli beside it).
    std::vector<std::string> environment() const;

private:
    void writeDefaults() const;

    Options options_;
    fs::path home_;
    std::unique_ptr<BackgroundProcess> process_;
};

// A file's bytes; empty when it cannot be read.
std::string readFile(const fs::path& file);

// A shell command's standard output (xprop, xdotool); empty when it failed.
std::string shellOutput(const std::string& command);

// What the recognizer heard in the `n`th dictation (from 1) of an application's log, as the
// session logs it.
std::optional<std::string> heardIn(const std::string& log, std::size_t n);

// Asks `done` every 50 ms until it says yes (true) or `timeout` has passed (false).
bool eventually(Seconds timeout, const std::function<bool()>& done);

// The whole screen as the user sees it (or the one window with that title) as
// build/screenshots/<name>.png; false when it could not be taken.
bool saveScreenshot(const std::string& name, const std::string& window = {});

// A box on the screen in pixels: a window with the frame its window manager drew, a work area.
struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom are the last pixels
    bool intersects(const Frame& o) const {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
    bool inside(const Frame& o) const {
        return left >= o.left && top >= o.top && right <= o.right && bottom <= o.bottom;
    }
};
std::string describe(const Frame& frame);  // "(x,y) to (x,y)"

// The client window `id` (an X window id, as xdotool prints it) with the frame the window manager
// drew around it (_NET_FRAME_EXTENTS).
Frame frameOf(const std::string& id);
// The top of that frame to the client's own top: the title bar.
int titleBarHeight(const std::string& id);
// The part of the screen the window manager leaves to windows (_NET_WORKAREA of the first
// desktop); the whole screen where it publishes none.
Frame workArea();
// Waits until the window's frame lies within the work area and wholly below the row `below` (a
// band's last one); true when it came. `frame` is the last one seen.
bool waitForFrameWithin(const std::string& id, Frame& frame, int below = -1, Seconds timeout = Seconds{10});

// Openbox's rc.xml as Debian ships it (it binds Alt+Space and Alt+F4).
inline constexpr const char* kStockOpenboxConfig = "/etc/xdg/openbox/rc.xml";

// One RandR monitor of a display split in several, in the display's pixels.
struct Monitor {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

// A display of its own (Xvfb at `size`, "1366x768") with openbox as shipped and no compositing
// manager, made the display of this process and of what it starts; the shared display's openbox
// has no bindings and its screen is larger than a laptop's. With `monitors`, the screen is split
// into those RandR monitors, the first one primary, as a laptop beside an external screen is.
class StockOpenboxDisplay {
public:
    explicit StockOpenboxDisplay(const fs::path& folder, const std::string& size = "1600x1000",
                                 const std::vector<Monitor>& monitors = {});
    ~StockOpenboxDisplay();
    StockOpenboxDisplay(const StockOpenboxDisplay&) = delete;
    StockOpenboxDisplay& operator=(const StockOpenboxDisplay&) = delete;

    // Ends the X server under its clients, as a crashed session (SIGKILL) or a logout (SIGTERM) does.
    void endServer(int signal);

private:
    std::string display_;
    std::string previous_;
    std::unique_ptr<BackgroundProcess> xvfb_;
    std::unique_ptr<BackgroundProcess> openbox_;
};

// Whether a compositing manager runs on this process's display ($DISPLAY): one owns the screen's
// _NET_WM_CM_Sn selection, which is not a property of the root window.
bool compositingManagerRuns();

// A small X client of the test's own on this process's display that grabs a key combination
// (xdotool's spelling: "alt+space") on the root window, with every lock state, as a desktop's
// binding holds it (openbox's window menu on Alt+Space). release() closes its connection, which
// lets the grab go as a program that quits does: X tells no other client.
class KeyGrabber {
public:
    explicit KeyGrabber(const std::string& keys);
    ~KeyGrabber();
    KeyGrabber(const KeyGrabber&) = delete;
    KeyGrabber& operator=(const KeyGrabber&) = delete;

    // False when another client held the combination first.
    bool holds() const { return holds_; }
    void release();

private:
    void* display_ = nullptr;  // Xlib's Display, kept out of this header
    bool holds_ = false;
};

// Starts Xvfb (`options` after the display name) on the first free display from `first` on and
// sets `display` to it. Another test run may take the same number at the same moment: a display is
// this one's only once its lock file names this server.
std::unique_ptr<BackgroundProcess> startXvfb(int first, const std::vector<std::string>& options, const fs::path& output,
                                             std::string& display);

// A one-line text field in another process (a small Qt program), raised and focused; what it
// holds is read back from a file it rewrites on every change.
class TargetField {
public:
    // `noField`: a window with a line of text and nothing that takes keys.
    enum class Kind { text, password, noField };
    // A password field announces itself on the accessibility bus only where the target publishes
    // its widgets (accessibility on for it, or the desktop's switch on when it started).
    // `busyOnPaste`: seconds the text field's handler of its first paste keys runs the event loop
    // itself before it pastes (a program showing progress while it works).
    explicit TargetField(const fs::path& folder, Kind kind = Kind::text, double busyOnPaste = 0);
    ~TargetField();
    std::string text() const;
    // Waits until the field is non-empty and has not changed for a moment.
    std::string waitForText(Seconds timeout) const;
    void focus() const;
    int pid() const;

private:
    fs::path file_;
    std::string windowTitle_;
    Kind kind_;
    std::unique_ptr<BackgroundProcess> process_;
};

// A Tk entry in a `wish` process of its own, raised and focused; what it holds is read back from
// a file it rewrites on every change. Tk speaks no accessibility protocol: to Vantrel its field
// is one nothing can be learned about.
class TkEntry {
public:
    // `name` tells apart several entries of one test (their titles and files); `script` is more
    // Tcl run once the entry is made (bindings of its own on `.e`).
    explicit TkEntry(const fs::path& folder, const std::string& name = "", const std::string& script = "");
    ~TkEntry();
    std::string text() const;
    void focus() const;
    const std::string& title() const { return windowTitle_; }
    int pid() const { return process_->pid(); }

private:
    fs::path file_;
    std::string windowTitle_;
    std::unique_ptr<BackgroundProcess> process_;
};

// A zenity dialog, a GTK field in a dialog of its own process, raised and focused: a password
// field (`zenity --password`) or a text field (`zenity --entry`). `submit` presses Return, which
// makes the dialog print what the field holds and exit.
class ZenityDialog {
public:
    enum class Kind { password, entry };
    ZenityDialog(const fs::path& folder, Kind kind);
    ~ZenityDialog();
    void focus() const;
    // Return in the dialog; what it printed (without the line end), or nothing when it did not end.
    std::optional<std::string> submit();
    int pid() const { return process_->pid(); }

private:
    fs::path output_;
    std::string windowTitle_;
    std::unique_ptr<BackgroundProcess> process_;
};

class PasswordDialog : public ZenityDialog {
public:
    explicit PasswordDialog(const fs::path& folder) : ZenityDialog(folder, Kind::password) {}
};

// A session bus of the test's own on which nothing can be started (no service folders): no
// accessibility bus's launcher, no other desktop service. Its address goes in the application's
// DBUS_SESSION_BUS_ADDRESS.
class BareSessionBus {
public:
    explicit BareSessionBus(const fs::path& folder);
    ~BareSessionBus();
    std::string address() const { return "unix:path=" + socket_.string(); }

private:
    fs::path socket_;
    std::unique_ptr<BackgroundProcess> daemon_;
};

// Waits for a window with this exact title to be mapped, then activates it and waits for the
// activation (xdotool).
void activateWindow(const std::string& title, const fs::path& scratch);

}  // namespace vantrel::desktop
