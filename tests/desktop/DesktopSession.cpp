/*
 * Drives the built application and its helper programs as child processes, and reads back what
 * they leave behind: output files, the log, the history database and what X tools print about
 * windows. Children get a copy of this program's environment when they are spawned, so a
 * StockOpenboxDisplay, which changes DISPLAY for the whole program, has to exist before whatever
 * should appear on it. A DesktopSession makes a private home and writes its settings there on
 * construction, before start() launches the application in it. Waiting is done by polling a
 * condition until it holds or its time is up.
 */
#include "DesktopSession.h"

#include "AccessibleTree.h"

#include "history/HistoryTimestamp.h"
#include "support/TestMicrophone.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. BackgroundProcess reads it at each spawn, so a
// setenv() reaches the children started after it and not those already running.
extern char** environ;

namespace vantrel::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// The temporary stream is closed at the end of its statement, so the text is on file before the
// return and a child started next reads it whole.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Tries `done` before looking at the clock, so it runs at least once even with a timeout of zero,
// and once more after the last sleep. The time `done` itself takes is not cut short: a slow
// condition can overrun the timeout.
template <typename Done>
bool waitUntil(Seconds timeout, Done done) {
    // Seconds may hold fractions while the clock counts whole ticks, so the conversion has to be
    // spelled out.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Runs a program to its end; its standard output, or an exception naming it when it failed.
std::string run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                const fs::path& scratch) {
    // The same file name serves every run in a scratch folder and is truncated at each start: two
    // runs at the same time need folders of their own.
    const auto output = scratch / "run-output.txt";
    BackgroundProcess process(argv, environment, output);
    // Signal 0 means wait without signalling. A program still running after 60 s gives no status,
    // which also differs from 0, so it ends in the exception too, and the destructor of `process`
    // then kills it.
    const auto status = process.stop(0, Seconds{60});
    if (status != 0) throw std::runtime_error(argv[0] + " failed: " + readFile(output.string() + ".err"));
    return readFile(output);
}

// posix_spawn takes a path and does not search PATH, hence the full one.
std::string program(const std::string& name) { return "/usr/bin/" + name; }

}  // namespace

// A file that does not exist reads as empty text rather than an error. Callers that poll for a log
// or a field's file before it is first written depend on that.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives other sources the polling of waitUntil, a template private to this one.
bool eventually(Seconds timeout, const std::function<bool()>& done) { return waitUntil(timeout, done); }

// Counts matches from 1: with n = 2 the first match raises `seen` to 1 and is passed over, the
// second returns its text. Fewer than n matches, or n = 0, give nullopt.
std::optional<std::string> heardIn(const std::string& log, std::size_t n) {
    // The quoted part ends at the first double quote after it opens. The pattern is static because
    // building a std::regex is slow and this may be called from a polling loop.
    static const std::regex transcribed(R"re(Transcribed \[source=[a-z_]+\]: "([^"]*)")re");
    std::size_t seen = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), transcribed), end; it != end; ++it)
        if (++seen == n) return (*it)[1].str();
    return std::nullopt;
}

// Drops the command's standard error and its exit status: a command that fails without printing
// looks the same as one with nothing to say, so callers judge by the text alone.
std::string shellOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        // fgets takes at most 255 characters a time; a longer line comes in pieces that the
        // appending joins again.
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

// Both names are put between single quotes in a shell command, so neither may contain one. An
// empty `window` captures the whole screen.
bool saveScreenshot(const std::string& name, const std::string& window) {
    const fs::path folder = DesktopSession::binaryDir() / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / (name + ".png");
    const std::string source = window.empty() ? std::string("-root") : "-name '" + window + "'";
    const std::string command =
        "xwd " + source + " -silent | xwdtopnm 2>/dev/null | pnmtopng > '" + file.string() + "'";
    // A shell pipeline has the status of its last command, so the result is that of pnmtopng.
    return std::system(command.c_str()) == 0;
}

// ---- window frames ---------------------------------------------------------------------------

namespace {

// atoi skips the blanks after the label and stops at the first character that is no digit: "Width:
// 640" gives 640. A missing label gives -1.
int numberAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

}  // namespace

std::string describe(const Frame& f) {
    return "(" + std::to_string(f.left) + "," + std::to_string(f.top) + ") to (" + std::to_string(f.right) + "," +
           std::to_string(f.bottom) + ")";
}

// Right and bottom are the last pixels inside the frame, hence the -1: a window at 100 with width
// 640 ends at 739, and side borders of 1 make its frame 99 to 740. For a window xwininfo cannot
// find, the numbers read as -1, so left is -1 and right is -3.
Frame frameOf(const std::string& id) {
    const auto info = shellOutput("xwininfo -id " + id);
    const int left = numberAfter(info, "Absolute upper-left X:");
    const int top = numberAfter(info, "Absolute upper-left Y:");
    const int right = left + numberAfter(info, "Width:") - 1;
    const int bottom = top + numberAfter(info, "Height:") - 1;
    int extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
    // A window without this property, as when no window manager has framed it, keeps the zeros,
    // and its frame is then its own area.
    const auto property = shellOutput("xprop -id " + id + " _NET_FRAME_EXTENTS");
    if (const auto equals = property.find('='); equals != std::string::npos)
        std::sscanf(property.c_str() + equals + 1, " %d, %d, %d, %d", &extents[0], &extents[1], &extents[2],
                    &extents[3]);
    // The property lists left, right, top, bottom while Frame goes left, top, right, bottom: index
    // 2 belongs to the top and index 1 to the right.
    return {left - extents[0], top - extents[2], right + extents[1], bottom + extents[3]};
}

// The distance from the top of the frame to the top of the window's own area: with the area at 130
// and a top border of 24 the frame starts at 106, which gives 24. The position is read twice, so
// the window must not be moving.
int titleBarHeight(const std::string& id) {
    return numberAfter(shellOutput("xwininfo -id " + id), "Absolute upper-left Y:") - frameOf(id).top;
}

// The property holds four numbers for each virtual desktop; the first four, those of the first
// desktop, are taken.
Frame workArea() {
    int x = 0, y = 0, width = 0, height = 0;
    const auto property = shellOutput("xprop -root _NET_WORKAREA");
    const auto equals = property.find('=');
    if (equals == std::string::npos ||
        std::sscanf(property.c_str() + equals + 1, " %d, %d, %d, %d", &x, &y, &width, &height) != 4) {
        // Without a usable work area the whole screen stands in for it. The 11 below is the length
        // of "dimensions:", so reading starts right after the label.
        const auto screen = shellOutput("xdpyinfo");
        const auto at = screen.find("dimensions:");
        if (at == std::string::npos || std::sscanf(screen.c_str() + at + 11, " %dx%d", &width, &height) != 2) return {};
    }
    // Inclusive edges again, to compare with frameOf(): a width of 1920 from x = 0 ends at 1919.
    return {x, y, x + width - 1, y + height - 1};
}

// `frame` is filled on each round and keeps the last reading after a timeout too, so a caller can
// say where the window was. The work area is read anew each time because a panel may reserve its
// band meanwhile. `below` is exclusive: a top equal to it does not count.
bool waitForFrameWithin(const std::string& id, Frame& frame, int below, Seconds timeout) {
    return waitUntil(timeout, [&] {
        frame = frameOf(id);
        return frame.inside(workArea()) && frame.top > below;
    });
}

// ---- StockOpenboxDisplay ------------------------------------------------------------------

namespace {

// The first monitor takes Xvfb's one output ("screen"): a monitor left without it would add one
// spanning the whole screen, a third that no desk has.
void splitIntoMonitors(const std::vector<Monitor>& monitors) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i];
        // At 96 dpi, 960 pixels are 10 inches or 254 mm: 1920 pixels make 508 mm, and 1080 make
        // 285, the fraction being dropped.
        const auto millimetres = [](int pixels) { return std::to_string(pixels * 254 / 960); };  // 96 dpi
        // The form xrandr expects, width/mm x height/mm + x + y: a 1920 by 1080 monitor at the
        // origin becomes "1920/508x1080/285+0+0".
        const std::string geometry = std::to_string(m.width) + "/" + millimetres(m.width) + "x" +
                                     std::to_string(m.height) + "/" + millimetres(m.height) + "+" +
                                     std::to_string(m.x) + "+" + std::to_string(m.y);
        // The asterisk before the first name makes that monitor the primary one. It stands inside
        // the quotes so that the shell does not expand it.
        shellOutput("xrandr --setmonitor " + std::string(i == 0 ? "'*" : "'") + m.name + "' " + geometry +
                    (i == 0 ? " screen" : " none"));
    }
    // shellOutput hides a failing xrandr, so the list is what proves that the monitors exist. The
    // newline after the number keeps 1 from matching a count such as 10.
    const auto listed = shellOutput("xrandr --listmonitors");
    if (!monitors.empty() && listed.rfind("Monitors: " + std::to_string(monitors.size()) + "\n", 0) != 0)
        throw std::runtime_error("the display was not split into monitors: " + listed);
}

// Whether the process an X server's lock file names still runs.
bool lockHolderRuns(const fs::path& lock) {
    std::istringstream named(readFile(lock));
    int pid = -1;
    if (!(named >> pid) || pid <= 0) return true;  // being written, or not a lock of ours to judge
    // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it
    // does, under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

// Tries up to 50 display numbers from `first` on and returns the first server proved to be this
// call's own. `display` is set only then; when no number works out, an exception leaves it as it
// was.
std::unique_ptr<BackgroundProcess> startXvfb(int first, const std::vector<std::string>& options, const fs::path& output,
                                             std::string& display) {
    for (int n = first; n < first + 50; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        // A lock whose server is gone (one a test killed) is no use to anyone: Xvfb replaces it.
        if (fs::exists(lock) ? lockHolderRuns(lock) : fs::exists(socket)) continue;
        std::vector<std::string> argv{program("Xvfb"), ":" + std::to_string(n)};
        argv.insert(argv.end(), options.begin(), options.end());
        auto server = std::make_unique<BackgroundProcess>(argv, std::vector<std::string>{}, output);
        bool ours = false;
        waitUntil(Seconds{10}, [&] {
            // True here only ends the wait: `ours` is still false, so the loop goes on to the next
            // number.
            if (!server->running()) return true;  // the number was taken meanwhile
            std::istringstream named(readFile(lock));
            int pid = -1;
            // Another server may take the number between the check above and this start, so the
            // lock has to name our own child. The socket must be there as well, since clients
            // connect through it.
            ours = named >> pid && pid == server->pid() && fs::exists(socket);
            return ours;
        });
        if (ours) {
            display = ":" + std::to_string(n);
            return server;
        }
        // A server that runs but was not ready in 10 s is ended before the next number is tried,
        // so it does not linger. For one that already exited this does nothing.
        server->stop(SIGTERM, Seconds{5});
    }
    throw std::runtime_error("no free display for Xvfb");
}

// The order matters. The bus property is read while DISPLAY still names the old display and
// written once it names the new one, and the monitors are set before openbox starts, so it finds
// them in place. The DISPLAY change holds for the whole program until the destructor undoes it, so
// two such objects must end in the reverse order of their making.
StockOpenboxDisplay::StockOpenboxDisplay(const fs::path& folder, const std::string& size,
                                         const std::vector<Monitor>& monitors) {
    // -noreset: Xvfb resets, dropping the monitors, when its last client leaves; until openbox
    // connects, that is the xrandr that set them.
    xvfb_ =
        startXvfb(150, {"-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"}, folder / "xvfb.txt", display_);
    if (const char* previous = std::getenv("DISPLAY")) previous_ = previous;
    // Applications find the accessibility bus through a property of the root window; the new
    // display gets the session's, so the tree of the application on it is the one read here.
    const auto bus = shellOutput("xprop -root AT_SPI_BUS");
    ::setenv("DISPLAY", display_.c_str(), 1);
    // xdpyinfo prints nothing to standard output until the server accepts connections. The xprop
    // and xrandr calls below would fail silently before that.
    if (!waitUntil(Seconds{10}, [] { return !shellOutput("xdpyinfo").empty(); }))
        throw std::runtime_error("Xvfb did not start");
    // xprop prints the value between double quotes. With no quotes, or just one, there is no
    // address to copy and the new display goes without the property.
    const auto open = bus.find('"');
    const auto close = bus.rfind('"');
    if (open != std::string::npos && close > open)
        shellOutput("xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS '" + bus.substr(open + 1, close - open - 1) + "'");
    splitIntoMonitors(monitors);
    openbox_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{program("openbox"), "--config-file", kStockOpenboxConfig}, std::vector<std::string>{},
        folder / "openbox.txt");
    // Openbox names itself on the root window early in its start and publishes the work area once
    // it is ready to place windows: a dock started in between (trayer) can be left unmapped for
    // good, its band never reserved. Its start takes seconds on a loaded machine: the bound is wide.
    if (!waitUntil(Seconds{30}, [] {
            // For a property that is not set, xprop prints a "not found" line, with neither
            // "window id" nor an equals sign in it.
            return shellOutput("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos &&
                   shellOutput("xprop -root _NET_WORKAREA").find('=') != std::string::npos;
        }))
        throw std::runtime_error("openbox did not start");
}

// Ends the X server alone, so that a test can see how programs take the loss of their display.
// DISPLAY still names it afterwards.
void StockOpenboxDisplay::endServer(int signal) { xvfb_->stop(signal, Seconds{5}); }

StockOpenboxDisplay::~StockOpenboxDisplay() {
    // Openbox goes first, while it still has a server to take leave of. After endServer() the
    // second stop just finds the recorded status.
    openbox_->stop(SIGTERM, Seconds{5});
    xvfb_->stop(SIGTERM, Seconds{5});
    // Empty stands for a DISPLAY that was not set before, which is removed again rather than set
    // to nothing.
    if (previous_.empty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", previous_.c_str(), 1);
}

// ---- BackgroundProcess --------------------------------------------------------------------

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                     const fs::path& output) {
    // The child's environment is this program's own, less the variables that `environment` names,
    // plus the ones it gives a value.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The name keeps its equals sign, so that "HOME=" does not also match a longer name
        // beginning with HOME.
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        // An entry "NAME=value" replaces the inherited variable. A bare "NAME" matches through the
        // second comparison and removes it, as the loop below adds nothing without an equals sign.
        for (const auto& extra : environment) replaced = replaced || extra.rfind(name, 0) == 0 || extra + "=" == name;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& extra : environment)
        if (extra.find('=') != std::string::npos) env.push_back(extra);
    // These arrays point into the strings of `argv` and `env`, so neither may change before the
    // spawn. The casts merely suit posix_spawn's signature.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as standard input, a child that reads gets end of file at once instead of
    // waiting on the terminal of the test run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error goes beside the output under the same name plus ".err", which is where run()
    // and start() look for the reason of a failure.
    const std::string errors = output.string() + ".err";
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns the error number itself, so 0 is the one good result.
    const int rc = ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

// The last resort for a child nobody stopped, such as when a test fails early. The wait after the
// kill also reaps it.
BackgroundProcess::~BackgroundProcess() {
    if (running()) stop(SIGKILL, Seconds{5});
}

// Asking also reaps: the first call that finds the child ended records its status. Later calls
// return before waitpid, because the system may have given the pid to another process by then.
bool BackgroundProcess::running() {
    if (status_ || pid_ <= 0) return false;
    int raw = 0;
    const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
    if (r == 0) return true;
    // A child ended by a signal gets 128 plus its number, as in a shell: SIGTERM (15) gives 143
    // and SIGKILL (9) gives 137.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
}

// Signal 0 only waits. A child that already ended is not signalled, and its recorded status comes
// back at once; nullopt means that it was still running when the time was up.
std::optional<int> BackgroundProcess::stop(int signal, Seconds timeout) {
    if (signal != 0 && running()) ::kill(pid_, signal);
    waitUntil(timeout, [this] { return !running(); });
    return status_;
}

// ---- DesktopSession -----------------------------------------------------------------------

DesktopSession::DesktopSession() : DesktopSession(Options{}) {}

DesktopSession::DesktopSession(Options options) : options_(std::move(options)) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vantrel-desktop-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no private home");
    home_ = pattern;
    for (const char* sub : {"config", "data", "cache", "tmp"}) fs::create_directories(home_ / sub);
    // Comes last because it runs the command line inside the home, which needs home_ and its
    // folders.
    writeDefaults();
}

// The application must be gone before its home is deleted, or it could write there during the
// removal. The error code keeps remove_all from throwing out of a destructor.
DesktopSession::~DesktopSession() {
    if (running()) quit();
    std::error_code ec;
    fs::remove_all(home_, ec);
}

fs::path DesktopSession::binaryDir() {
    const char* dir = std::getenv("VANTREL_BINARY_DIR");
    if (!dir) throw std::runtime_error("VANTREL_BINARY_DIR is not set (run through ctest)");
    return dir;
}

std::vector<std::string> DesktopSession::environment() const {
    std::vector<std::string> env = {
        "HOME=" + home_.string(),
        "XDG_CONFIG_HOME=" + (home_ / "config").string(),
        "XDG_DATA_HOME=" + (home_ / "data").string(),
        "XDG_CACHE_HOME=" + (home_ / "cache").string(),
        "TMPDIR=" + (home_ / "tmp").string(),
    };
    // An address where nothing listens makes connections to the bus fail. Merely leaving the
    // variable out would let the inherited one through.
    if (!options_.sessionBus) env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home_ / "no-bus").string());
    env.insert(env.end(), options_.environment.begin(), options_.environment.end());
    return env;
}

fs::path DesktopSession::dataFolder() const { return home_ / "data" / "Vantrel"; }
fs::path DesktopSession::temporaryFolder() const { return home_ / "tmp" / ("vantrel-" + std::to_string(::getuid())); }
fs::path DesktopSession::historyDatabase() const { return dataFolder() / "history.sqlite"; }

nlohmann::json DesktopSession::storedSettings() const {
    const auto defaults = home_ / "config" / "Vantrel" / "defaults.json";
    const auto cli = (binaryDir() / "vantrel-cli").string();
    return nlohmann::json::parse(
        run({cli, "settings", "show", "--defaults-file", defaults.string()}, environment(), home_));
}

// Reads the current settings, lays the changes over them and imports the whole document. update()
// works on top-level keys: a nested object in `changes` replaces the stored one entirely.
void DesktopSession::importSettings(const nlohmann::json& changes) const {
    const auto defaults = home_ / "config" / "Vantrel" / "defaults.json";
    const auto cli = (binaryDir() / "vantrel-cli").string();
    auto settings = storedSettings();
    settings.update(changes);
    const auto document = home_ / "settings.json";
    writeFile(document, settings.dump());
    run({cli, "settings", "import", document.string(), "--defaults-file", defaults.string()}, environment(), home_);
}

void DesktopSession::writeDefaults() const {
    // A fresh install starts without any defaults file, so nothing may be written here.
    if (options_.freshInstall) return;
    const auto defaults = home_ / "config" / "Vantrel" / "defaults.json";
    nlohmann::json changes = {{"postProcessProviderId", options_.provider}};
    // The options' own settings come second, so they win over the provider if they name the same
    // key.
    changes.update(options_.settings);
    importSettings(changes);
    // The onboarding flag is put straight into the stored file. The import has to come first: it
    // makes the file read here, and parse() throws on empty text.
    auto stored = nlohmann::json::parse(readFile(defaults));
    stored["isOnboardingComplete"] = options_.onboardingComplete;
    writeFile(defaults, stored.dump(2));
}

void DesktopSession::start() {
    // A relaunch appends to the log of the run before: only this run's lines count.
    const auto earlier = log().size();
    // This name is for standard output; the failure message below reads standard error from
    // "stderr.txt.err".
    process_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{(binaryDir() / "vantrel").string()},
                                                   environment(), home_ / "stderr.txt");
    // Looks only past the length the log had before the launch: with 5000 bytes then and 5200 now,
    // the last 200 are searched. Each call has 30 s of its own.
    auto logged = [&](std::string_view text) {
        return waitUntil(Seconds{30}, [&] {
            const auto now = log();
            return now.find(text, now.size() >= earlier ? earlier : 0) != std::string::npos;  // 0: rotated
        });
    };
    if (!logged("Vantrel started"))
        throw std::runtime_error("Vantrel did not start:\n" + readFile(home_ / "stderr.txt.err") + log());
    // The first dictation must find the recognizer warm, as a user's does seconds after login.
    logged("Speech recognizer pre-warmed");
}

// Starts a second instance in the same home, owned by the caller. process_ stays with the first,
// so pid() and quit() still mean that one.
std::unique_ptr<BackgroundProcess> DesktopSession::launchAgain(const std::string& name) const {
    return std::make_unique<BackgroundProcess>(std::vector<std::string>{(binaryDir() / "vantrel").string()},
                                               environment(), home_ / name);
}

int DesktopSession::pid() const { return process_ ? process_->pid() : -1; }

// The process object is kept afterwards, so a second call returns the same status. nullopt means
// never started, or still running after 20 s.
std::optional<int> DesktopSession::quit() {
    if (!process_) return std::nullopt;
    return process_->stop(SIGTERM, Seconds{20});
}

std::optional<int> DesktopSession::waitForExit(Seconds timeout) {
    if (!process_) return std::nullopt;
    return process_->stop(0, timeout);
}

bool DesktopSession::running() { return process_ && process_->running(); }

std::string DesktopSession::log() const { return readFile(dataFolder() / "logs" / "vantrel.log"); }

// Searches the whole log, lines of earlier runs included, unlike the wait inside start(). After a
// relaunch a text from before matches at once.
bool DesktopSession::waitForLog(std::string_view text, Seconds timeout) const {
    return waitUntil(timeout, [&] { return log().find(text) != std::string::npos; });
}

// Gives -1 while the database or its table is not there yet, which keeps that apart from an empty
// history. Opening read-only means that asking does not create the file.
int DesktopSession::historyCount() const {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(historyDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM history_entries", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    // Finalizing comes before closing, as sqlite3_close refuses while a statement is open. A null
    // statement, left by a failed prepare, is fine here.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

void DesktopSession::addHistoryRow(const std::string& text, int daysAgo) const {
    // The application's own archive (historyDatabase() under this environment), whose folder the
    // command line makes as the application does; a path given with --db must be in a folder that exists.
    const auto cli = (binaryDir() / "vantrel-cli").string();
    // The row is added with the present time; the command prints it as JSON, whose "id" then picks
    // the row to date back.
    const auto id = run({cli, "history", "add", "--original", text}, environment(), home_);
    // Counts days of 24 hours, not calendar days: 2 means 48 hours ago, whatever the clocks did
    // between.
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(24 * daysAgo);
    const auto stamp = HistoryTimestamp::storedText(when);
    sqlite3* db = nullptr;
    sqlite3_open(historyDatabase().c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "UPDATE history_entries SET timestamp = ? WHERE id = ?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, stamp.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, nlohmann::json::parse(id).at("id").get<std::int64_t>());
    // An UPDATE yields no rows, so a successful one goes straight to SQLITE_DONE. The result is
    // kept until the statement and database are released, so that the exception leaks neither.
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (rc != SQLITE_DONE) throw std::runtime_error("cannot date the history row back");
}

// flite's own output is kept beside the result: for "busy.wav" it is "busy-flite.wav". sox then
// makes it 16000 Hz mono with the silences added.
fs::path DesktopSession::speech(const fs::path& file, const std::string& sentence, const std::string& voice) {
    const auto raw = file.parent_path() / (file.stem().string() + "-flite.wav");
    run({program("flite"), "-voice", voice, "-t", sentence, "-o", raw.string()}, {}, file.parent_path());
    // A short silence on both ends, as a person leaves between the key and the first word.
    run({program("sox"), raw.string(), "-r", "16000", "-c", "1", file.string(), "pad", "0.3", "0.4"}, {},
        file.parent_path());
    return file;
}

void DesktopSession::holdKeysWhilePlaying(const std::string& keys, const fs::path& wav,
                                          const std::function<void()>& during, const std::string& pressAfterRelease) {
    const auto scratch = wav.parent_path();
    run({program("xdotool"), "keydown", keys}, {}, scratch);
    // The key grab and the capture start take a moment; speech that starts at once is still
    // recorded because the WAV begins with silence.
    speak(wav);
    // Speaking returns once the WAV has been played, so this runs after the speech but with the
    // keys still down: what it does takes effect before the release that ends the dictation.
    if (during) during();
    // One xdotool for both: starting a second one would take longer than a short dictation.
    std::vector<std::string> release{program("xdotool"), "keyup", keys};
    // xdotool runs chained commands in order, so the release comes before the extra key.
    if (!pressAfterRelease.empty()) release.insert(release.end(), {"key", pressAfterRelease});
    run(release, {}, scratch);
}

void DesktopSession::pressKeys(const std::string& keys) {
    run({program("xdotool"), "key", keys}, {}, fs::temp_directory_path());
}

// Blocks until paplay has ended. run() allows 60 s, so a longer recording ends in an exception.
void DesktopSession::speak(const fs::path& wav) {
    run({program("paplay"), "--device=" + testsupport::microphoneSink(), wav.string()}, {}, wav.parent_path());
}

// ---- TargetField --------------------------------------------------------------------------

TargetField::TargetField(const fs::path& folder, Kind kind, double busyOnPaste)
    : file_(folder / (kind == Kind::password ? "password-field.txt" : "target-field.txt")),
      windowTitle_(std::string(kind == Kind::password ? "Vantrel Password Target " : "Vantrel Test Target ") +
                   std::to_string(::getpid())),
      kind_(kind) {
    std::vector<std::string> argv{(DesktopSession::binaryDir() / "tests" / "desktop" / "vantrel-test-target").string(),
                                  windowTitle_, file_.string()};
    if (kind == Kind::password) argv.push_back("--password");
    if (kind == Kind::noField) argv.push_back("--no-field");
    // Being busy applies to a plain text field alone; for the other kinds the value is ignored.
    if (kind == Kind::text && busyOnPaste > 0) {
        argv.push_back("--busy-on-paste");
        argv.push_back(std::to_string(busyOnPaste));
    }
    process_ = std::make_unique<BackgroundProcess>(argv, std::vector<std::string>{},
                                                   file_.parent_path() / (file_.stem().string() + "-output.txt"));
    focus();
}

TargetField::~TargetField() {
    if (process_) process_->stop(SIGTERM, Seconds{5});
}

// Vantrel asks the accessibility bus which field has the keyboard when dictation starts. A target
// started with accessibility on (the test sets QT_LINUX_ACCESSIBILITY_ALWAYS_ON, which it inherits)
// announces its focus there a moment after its window is activated, later on a loaded machine, and
// a dictation started before that finds no focused field and rightly treats it as protected.
void TargetField::focus() const {
    activateWindow(windowTitle_, file_.parent_path());
    const char* accessible = std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    // There is nothing to wait for without a field, or for a plain text field with accessibility
    // off. A password field is waited for in either case.
    if (kind_ == Kind::noField || (kind_ == Kind::text && (!accessible || std::string_view(accessible) != "1"))) return;
    atspi_init();
    // The target's own window: another target of the same program may be on the bus too.
    waitUntil(Seconds{10}, [&] {
        std::vector<accessible::Node> focused;
        accessible::collect(
            accessible::applicationNamed("vantrel-test-target"),
            [&](const accessible::Node& n) {
                // Compares two truths: a password target wants a focused password field, a text
                // target a focused field that is not one. After 10 s the caller goes on
                // regardless.
                return n.has(ATSPI_STATE_FOCUSED) && n.has(ATSPI_STATE_SHOWING) &&
                       (kind_ == Kind::password) == (n.role() == ATSPI_ROLE_PASSWORD_TEXT);
            },
            focused);
        return !focused.empty();
    });
}

// The title is used as a regular expression, anchored so that a title ending in 12 does not match
// one ending in 123. Because --sync waits for the window to appear, a target may be activated
// right after its start.
void activateWindow(const std::string& title, const fs::path& scratch) {
    // xdotool's search walks the window tree and gives up with BadWindow when a window closes
    // during the walk (a panel or another test window going): that is worth another try.
    const std::vector<std::string> activate{program("xdotool"), "search",         "--sync", "--name",
                                            "^" + title + "$",  "windowactivate", "--sync"};
    for (int attempt = 1;; ++attempt) {
        try {
            run(activate, {}, scratch);
            return;
        } catch (const std::runtime_error&) {
            // The third failure goes to the caller. With 60 s for each run, a window that does not
            // come up can hold a test for about three minutes.
            if (attempt == 3) throw;
        }
    }
}

std::string TargetField::text() const { return readFile(file_); }

int TargetField::pid() const { return process_->pid(); }

// Returns once two readings 300 ms apart agree, so a text that is still growing is not cut off.
// Empty means that nothing came in time.
std::string TargetField::waitForText(Seconds timeout) const {
    std::string last;
    waitUntil(timeout, [&] { return !text().empty(); });
    // Settled: a paste arrives whole, but give a late second one the chance to show.
    do {
        last = text();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } while (text() != last);
    return last;
}

// ---- TkEntry ------------------------------------------------------------------------------

namespace {
// wish reads its script from a file: an entry whose every change is written out whole.
const std::string kTkEntryScript = R"(
lassign $argv title file
wm title . $title
entry .e -width 60 -textvariable content
pack .e
proc save {args} {
    global content file
    set out [open $file.part w]
    puts -nonewline $out $content
    close $out
    file rename -force $file.part $file
}
trace add variable content write save
focus -force .e
)";
}  // namespace

TkEntry::TkEntry(const fs::path& folder, const std::string& name, const std::string& more)
    : file_(folder / ("tk-entry" + name + ".txt")),
      windowTitle_("Vantrel Tk Target " + (name.empty() ? "" : name + " ") + std::to_string(::getpid())) {
    // wish names the application after its script file: this one is "Tk", the name Vantrel reads
    // for the application in front and hints to the recognizer. An entry with a script of its own
    // has its file in a folder of its own.
    const auto scripts = more.empty() ? folder : folder / ("tk-script" + name);
    fs::create_directories(scripts);
    const auto script = scripts / "tk";
    // The extra script follows the common one, so the entry .e already exists and can be bound to.
    writeFile(script, kTkEntryScript + more);
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{program("wish"), script.string(), windowTitle_, file_.string()},
        std::vector<std::string>{}, folder / ("tk-output" + name + ".txt"));
    focus();
}

TkEntry::~TkEntry() {
    if (process_) process_->stop(SIGTERM, Seconds{5});
}

void TkEntry::focus() const { activateWindow(windowTitle_, file_.parent_path()); }

// Empty until the first change, since the script writes the file only then. It renames a finished
// copy into place, so no half-written text is read here.
std::string TkEntry::text() const { return readFile(file_); }

// ---- ZenityDialog -------------------------------------------------------------------------

ZenityDialog::ZenityDialog(const fs::path& folder, Kind kind)
    : output_(folder / (kind == Kind::password ? "password-output.txt" : "entry-output.txt")),
      windowTitle_((kind == Kind::password ? "Vantrel Password " : "Vantrel Entry ") + std::to_string(::getpid())) {
    // zenity prints what was typed to its standard output when the dialog is confirmed, so output_
    // has the answer only after it ends.
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{program("zenity"), kind == Kind::password ? "--password" : "--entry",
                                 "--title=" + windowTitle_},
        std::vector<std::string>{}, output_);
    focus();
}

ZenityDialog::~ZenityDialog() {
    if (process_) process_->stop(SIGTERM, Seconds{5});
}

void ZenityDialog::focus() const { activateWindow(windowTitle_, output_.parent_path()); }

std::optional<std::string> ZenityDialog::submit() {
    // Another window may have taken the keyboard since the dialog opened, and Return goes to
    // whichever has it.
    focus();
    run({program("xdotool"), "key", "Return"}, {}, output_.parent_path());
    // Only waits for the dialog to end. A cancelled dialog exits with another status and one still
    // open after 10 s has none; both give nullopt.
    if (process_->stop(0, Seconds{10}) != 0) return std::nullopt;
    auto text = readFile(output_);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// ---- BareSessionBus -----------------------------------------------------------------------

BareSessionBus::BareSessionBus(const fs::path& folder) : socket_(folder / "bus" / "socket") {
    fs::create_directories(socket_.parent_path());
    const auto config = socket_.parent_path() / "session.conf";
    // A bus of its own, listening at address() and letting any client send to, own and listen in
    // on anything. The configuration names no service folders, so nothing is started on demand.
    writeFile(config, "<busconfig><type>session</type><listen>" + address() +
                          "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                          "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    daemon_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{program("dbus-daemon"), "--nofork", "--config-file=" + config.string()},
        std::vector<std::string>{}, socket_.parent_path() / "output.txt");
    // The socket file appears when the daemon starts listening; a client started earlier would
    // find no bus.
    waitUntil(Seconds{10}, [&] { return fs::exists(socket_); });
}

BareSessionBus::~BareSessionBus() { daemon_->stop(SIGTERM, Seconds{5}); }

}  // namespace vantrel::desktop
