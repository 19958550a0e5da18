// The status item and its popover on the real application, under the test X display: with a
// tray host (trayer) the icon sits in the tray; without one a small button stands in. Either way
// a click opens the popover, whose items assistive technologies can find.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// A child process, ended by its own pid when the test is done with it.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp, argv;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> copy = args;
        for (auto& s : copy) argv.push_back(s.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, copy[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (!running()) return;  // never signal a pid already reaped: it may belong to another process
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (!running()) return;
            ::usleep(20000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ <= 0 || exited_) return false;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

struct WindowInfo {
    Window id;
    int x, y, width, height;
    bool viewable;
};

class X {
public:
    X() : d_(XOpenDisplay(nullptr)) {
        // Windows come and go while the tree is read: a vanished one is skipped, not fatal.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~X() {
        if (d_) XCloseDisplay(d_);
    }
    Display* display() const { return d_; }

    std::string wmClass(Window w) const {
        XClassHint hint{};
        if (!XGetClassHint(d_, w, &hint)) return {};
        std::string out = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return out;
    }
    std::optional<WindowInfo> info(Window w) const {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d_, w, &a)) return std::nullopt;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        return WindowInfo{w, x, y, a.width, a.height, a.map_state == IsViewable};
    }
    // Every window under `root`, depth first.
    std::vector<Window> tree(Window root) const {
        std::vector<Window> out;
        Window r, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, root, &r, &parent, &children, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            out.push_back(children[i]);
            const auto below = tree(children[i]);
            out.insert(out.end(), below.begin(), below.end());
        }
        if (children) XFree(children);
        return out;
    }
    std::vector<WindowInfo> find(Window under, const std::function<bool(const WindowInfo&, const std::string&)>& match) const {
        std::vector<WindowInfo> out;
        for (Window w : tree(under))
            if (auto i = info(w); i && match(*i, wmClass(w))) out.push_back(*i);
        return out;
    }
    bool trayOwned() const {
        const Atom tray = XInternAtom(d_, "_NET_SYSTEM_TRAY_S0", False);
        return XGetSelectionOwner(d_, tray) != 0;
    }
    void clickAt(int x, int y) const {
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(d_, 1, True, CurrentTime);
        XTestFakeButtonEvent(d_, 1, False, CurrentTime);
        XFlush(d_);
    }
    void tapKey(KeySym key) const {
        const KeyCode code = XKeysymToKeycode(d_, key);
        XTestFakeKeyEvent(d_, code, True, CurrentTime);
        XTestFakeKeyEvent(d_, code, False, CurrentTime);
        XFlush(d_);
    }

private:
    Display* d_;
};

bool isVantrel(const std::string& wmClass) { return wmClass.find("antrel") != std::string::npos; }

// Visits the accessible objects of the process `pid`, depth first, until `visit` returns true.
void forEachAccessible(pid_t pid, const std::function<bool(AtspiAccessible*)>& visit) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return;
    bool stop = false;
    std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* node, int depth) {
        if (stop || depth > 40) return;
        if (visit(node)) {
            stop = true;
            return;
        }
        const int n = atspi_accessible_get_child_count(node, nullptr);
        for (int c = 0; c < n && c < 200 && !stop; ++c) {
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, c, nullptr)) {
                walk(child, depth + 1);
                g_object_unref(child);
            }
        }
    };
    const int apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < apps && !stop; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid) walk(app, 0);
        g_object_unref(app);
    }
    g_object_unref(desktop);
}

std::string accessibleName(AtspiAccessible* node) {
    gchar* name = atspi_accessible_get_name(node, nullptr);
    std::string out = name ? name : "";
    g_free(name);
    return out;
}

// The names of the showing accessible objects of the process `pid`.
std::set<std::string> showingNames(pid_t pid) {
    std::set<std::string> names;
    forEachAccessible(pid, [&](AtspiAccessible* node) {
        AtspiStateSet* states = atspi_accessible_get_state_set(node);
        const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states) g_object_unref(states);
        if (const std::string name = accessibleName(node); showing && !name.empty()) names.insert(name);
        return false;
    });
    return names;
}

// The description of the accessible object of `pid` named `wanted`; empty when there is none.
std::string descriptionOf(pid_t pid, const std::string& wanted) {
    std::string out;
    forEachAccessible(pid, [&](AtspiAccessible* node) {
        if (accessibleName(node) != wanted) return false;
        gchar* description = atspi_accessible_get_description(node, nullptr);
        out = description ? description : "";
        g_free(description);
        return true;
    });
    return out;
}

// Presses the accessible object of `pid` named `name`, as a screen reader would.
bool pressAccessible(pid_t pid, const std::string& wanted) {
    bool pressed = false;
    forEachAccessible(pid, [&](AtspiAccessible* node) {
        if (accessibleName(node) != wanted) return false;
        AtspiAction* action = atspi_accessible_get_action_iface(node);
        if (!action) return false;
        pressed = atspi_action_do_action(action, 0, nullptr);
        g_object_unref(action);
        return true;
    });
    return pressed;
}

class MenuBarOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs the test X display";
        ASSERT_NE(x_.display(), nullptr);
        atspi_init();
        home_ = fs::temp_directory_path() / ("vantrel-menubar-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(home_);
    }
    void TearDown() override {
        app_.reset();
        tray_.reset();
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    void launchApp() {
        const std::string h = home_.string();
        app_ = std::make_unique<Child>(
            std::vector<std::string>{VANTREL_BINARY},
            std::vector<std::string>{"QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "HOME=" + h,
                                     "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                                     "XDG_CACHE_HOME=" + h + "/cache"});
        ASSERT_GT(app_->pid(), 0);
    }
    // The popover: an unmanaged 340 x 580 window of the application, mapped.
    std::optional<WindowInfo> popover() const {
        auto found = x_.find(DefaultRootWindow(x_.display()), [](const WindowInfo& w, const std::string& cls) {
            return w.viewable && w.width == 340 && w.height == 580 && isVantrel(cls);
        });
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    void expectPopoverOpensFrom(const WindowInfo& button) {
        x_.clickAt(button.x + button.width / 2, button.y + button.height / 2);
        ASSERT_TRUE(waitUntil([&] { return popover().has_value(); })) << "no popover after clicking the status item";
        std::set<std::string> names;
        const bool found = waitUntil([&] {
            names = showingNames(app_->pid());
            return names.count("Quit Vantrel") && names.count("History") && names.count("AI polish provider");
        });
        std::string seen;
        for (const auto& n : names) seen += "[" + n + "] ";
        EXPECT_TRUE(found) << "showing items: " << seen;
        EXPECT_TRUE(names.count("Preferences"));
        EXPECT_TRUE(names.count("Check for Updates"));
        // A first launch here (no settings stored, no system model) polishes with the built-in
        // rules, and the provider pill says so.
        const std::string provider = descriptionOf(app_->pid(), "AI polish provider");
        EXPECT_EQ(provider.rfind("Built-in polishing.", 0), 0u) << provider;
        // Escape closes it.
        x_.tapKey(XK_Escape);
        EXPECT_TRUE(waitUntil([&] { return !popover().has_value(); })) << "Escape left the popover open";
        EXPECT_TRUE(app_->running());

        // A click into another window closes it too. (A click on the status item right after the
        // popover closed is taken as the click that closed it: wait as a person would.)
        std::this_thread::sleep_for(400ms);
        x_.clickAt(button.x + button.width / 2, button.y + button.height / 2);
        ASSERT_TRUE(waitUntil([&] { return popover().has_value(); })) << "the popover did not open again";
        const auto windows = x_.find(DefaultRootWindow(x_.display()), [](const WindowInfo& w, const std::string& cls) {
            return w.viewable && w.width >= 400 && w.width != 340 && isVantrel(cls);
        });
        ASSERT_FALSE(windows.empty()) << "no application window to click into";
        x_.clickAt(windows.front().x + 20, windows.front().y + windows.front().height - 20);
        EXPECT_TRUE(waitUntil([&] { return !popover().has_value(); })) << "a click elsewhere left the popover open";

        // Quit Vantrel, pressed through the accessibility interface, ends the application.
        std::this_thread::sleep_for(400ms);
        x_.clickAt(button.x + button.width / 2, button.y + button.height / 2);
        ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return pressAccessible(app_->pid(), "Quit Vantrel"); })) << "no Quit Vantrel to press";
        EXPECT_TRUE(waitUntil([&] { return !app_->running(); })) << "Quit Vantrel left the application running";
    }

    X x_;
    fs::path home_;
    std::unique_ptr<Child> tray_;
    std::unique_ptr<Child> app_;
};

TEST_F(MenuBarOnTheDesktop, TrayIconInATrayHostOpensThePopover) {
    ASSERT_FALSE(x_.trayOwned()) << "another tray host owns the tray";
    tray_ = std::make_unique<Child>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                                             "request", "--height", "24", "--SetDockType", "true"},
                                    std::vector<std::string>{});
    ASSERT_TRUE(waitUntil([&] { return x_.trayOwned(); })) << "trayer did not take the tray";
    launchApp();
    // The icon: a window of the application embedded in trayer's window.
    std::vector<WindowInfo> icons;
    ASSERT_TRUE(waitUntil([&] {
        icons.clear();
        for (const auto& host : x_.find(DefaultRootWindow(x_.display()), [](const WindowInfo& w, const std::string& cls) {
                 return w.viewable && cls.find("trayer") != std::string::npos;
             }))
            for (const auto& icon : x_.find(host.id, [](const WindowInfo& w, const std::string& cls) {
                     return w.viewable && isVantrel(cls) && w.width > 0 && w.width <= 64;
                 }))
                icons.push_back(icon);
        return !icons.empty();
    })) << "the tray holds no Vantrel icon";
    // No stand-in button when the tray holds the icon.
    EXPECT_TRUE(x_.find(DefaultRootWindow(x_.display()), [](const WindowInfo& w, const std::string& cls) {
                      return w.viewable && w.width == 32 && w.height == 32 && isVantrel(cls);
                  }).empty());
    expectPopoverOpensFrom(icons.front());
}

TEST_F(MenuBarOnTheDesktop, WithoutATrayHostAButtonOpensThePopover) {
    ASSERT_FALSE(x_.trayOwned());
    launchApp();
    std::vector<WindowInfo> buttons;
    ASSERT_TRUE(waitUntil([&] {
        buttons = x_.find(DefaultRootWindow(x_.display()), [](const WindowInfo& w, const std::string& cls) {
            return w.viewable && w.width == 32 && w.height == 32 && isVantrel(cls);
        });
        return !buttons.empty();
    })) << "no stand-in status button";
    expectPopoverOpensFrom(buttons.front());
}

}  // namespace
