// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/X11Pasteboard.h"
#include "platform/linux/desktop/XTestKeyEvents.h"

#include "DesktopTestSupport.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        ::pclose(pipe);
    }
    return out;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Tk entry holding a selected text, what it holds written to a file on every change. Tk reads
// its keys by the symbol of the active group and nothing else.
class TkEntry {
public:
    TkEntry(const fs::path& folder, const std::string& text)
        : file_(folder / "entry.txt"), title_("XTest keys " + std::to_string(::getpid())) {
        const auto script = folder / "entry.tcl";
        std::ofstream(script) << "lassign $argv title file text\n"
                                 "wm title . $title\n"
                                 "entry .e -width 40 -textvariable content\n"
                                 "pack .e\n"
                                 "proc save {args} {\n"
                                 "  global content file\n"
                                 "  set out [open $file.part w]; puts -nonewline $out $content; close $out\n"
                                 "  file rename -force $file.part $file\n"
                                 "}\n"
                                 "trace add variable content write save\n"
                                 "set content $text\n"
                                 ".e selection range 0 end\n"
                                 ".e icursor end\n"
                                 "bind .e <FocusIn> {close [open $file.focus w]}\n"
                                 "focus -force .e\n";
        const char* argv[] = {"/usr/bin/wish", script.c_str(), title_.c_str(), file_.c_str(), text.c_str(), nullptr};
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        waitUntil([&] { return readAll(file_) == text; });
        // A window is activated once the window manager manages it, and has the keys once Tk saw
        // the focus come: asked until then.
        fs::remove(focused());
        waitUntil(
            [&] {
                run("timeout 2 xdotool search --sync --name '" + title_ + "' windowactivate --sync 2>/dev/null");
                return waitUntil([&] { return fs::exists(focused()); }, 500ms);
            },
            10s);
    }
    ~TkEntry() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::string text() const { return readAll(file_); }

private:
    fs::path focused() const { return file_.string() + ".focus"; }

    fs::path file_;
    std::string title_;
    pid_t pid_ = -1;
};

// Whether any key of the keymap carries the symbol, in any group.
bool anyKeyCarries(Display* display, KeySym sym) {
    XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
    bool found = false;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code && !found; ++code)
        for (int group = 0; group < XkbKeyNumGroups(xkb, code) && !found; ++group)
            found = XkbKeySymEntry(xkb, code, 0, group) == sym;
    XkbFreeKeyboard(xkb, 0, True);
    return found;
}

}  // namespace

// The copy and paste chords reach the application as Ctrl+C and Ctrl+V whatever the keymap: one
// without Latin letters at all, or one whose active group is not the Latin one. A key bound to the
// letter for the chord is given back afterwards.
TEST(XTestKeyEvents, CopyAndPasteReachTkWhateverTheKeymap) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    const fs::path folder = fs::temp_directory_path() / ("xtest-keys-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    KeymapRestore restore;
    auto keys = XTestKeyEvents::create();
    auto clipboard = X11Pasteboard::create();
    ASSERT_TRUE(keys && clipboard);
    Display* display = XOpenDisplay(nullptr);

    struct Keymap {
        const char* layout;
        int group;  // the group active while the chords go out
    };
    for (const Keymap keymap : {Keymap{"ru", 0}, Keymap{"us,ru", 1}, Keymap{"us,ru", 0}, Keymap{"de", 0}}) {
        SCOPED_TRACE(std::string(keymap.layout) + " group " + std::to_string(keymap.group + 1));
        std::system((std::string("setxkbmap -option '' -layout '") + keymap.layout + "'").c_str());
        XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(keymap.group));
        XSync(display, False);
        TkEntry entry(folder, "selected words");

        ASSERT_TRUE(keys->postKeyPress(VirtualKey::c, ModifierFlag::command));
        EXPECT_TRUE(waitUntil([&] { return clipboard->string() == "selected words"; }))
            << clipboard->string().value_or("");
        ASSERT_TRUE(clipboard->setString(" and pasted ones"));
        ASSERT_TRUE(keys->postKeyPress(VirtualKey::v, ModifierFlag::command));
        // Tk's paste goes in at the cursor, after the selection.
        EXPECT_TRUE(waitUntil([&] { return entry.text() == "selected words and pasted ones"; })) << entry.text();
    }

    std::system("setxkbmap -option '' -layout ru");
    XSync(display, False);
    EXPECT_FALSE(anyKeyCarries(display, XK_v));
    {
        TkEntry entry(folder, "");
        ASSERT_TRUE(clipboard->setString("pasted"));
        ASSERT_TRUE(keys->postKeyPress(VirtualKey::v, ModifierFlag::command));
        EXPECT_TRUE(waitUntil([&] { return entry.text() == "pasted"; })) << entry.text();
        EXPECT_TRUE(anyKeyCarries(display, XK_v));  // bound for the moment
    }
    EXPECT_TRUE(waitUntil([&] { return !anyKeyCarries(display, XK_v); }, XTestKeyEvents::kBorrowedKeyHold + 2s))
        << "the key bound to the letter was not given back";
    XCloseDisplay(display);
    fs::remove_all(folder);
}
