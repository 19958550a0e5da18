// A dictation into real password fields of two toolkits (a GTK dialog from zenity, the Qt test
// application), with the field found through AT-SPI as the application finds it: the words are
// pasted and nothing is logged, archived, kept or learned.
// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/AtspiAccessibility.h"
#include "platform/linux/desktop/DesktopServices.h"

#include <X11/keysym.h>

#include "DesktopApp.h"
#include "DesktopTestSupport.h"
#include "SessionFakes.h"
#include "app/AppState.h"
#include "app/Logger.h"
#include "dictation/ClipboardService.h"
#include "dictation/FieldDetectionService.h"
#include "dictation/session/DictationService.h"

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

extern char** environ;

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace vantrel::testing;
using namespace std::chrono_literals;

namespace {

// `zenity --password`: GTK 3's own password dialog. It prints what the field holds when Return
// accepts it; a dialog still open at the end is ended by its pid.
class ZenityPassword {
public:
    ZenityPassword() {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::string program = "/usr/bin/zenity";
        std::string a1 = "--password", a2 = "--title=Vantrel secure field test";
        char* argv[] = {program.data(), a1.data(), a2.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~ZenityPassword() {
        if (out_ >= 0) ::close(out_);
        if (pid_ <= 0) return;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }
    // What the dialog printed until it closed (or the timeout passed).
    std::string output(std::chrono::milliseconds timeout = 10s) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + timeout;
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
        while (std::chrono::steady_clock::now() < end) {
            char buffer[256];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n == 0) break;
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            std::this_thread::sleep_for(20ms);
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A program of another toolkit (wish, xterm) started by a shell command in the background, its
// window raised and given the keyboard; ended by its pid.
class ForeignWindow {
public:
    ForeignWindow(const std::string& command, const std::string& title) {
        if (FILE* shell = ::popen((command + " >/dev/null 2>&1 & echo $!").c_str(), "r")) {
            if (std::fscanf(shell, "%d", &pid_) != 1) pid_ = -1;
            ::pclose(shell);
        }
        const std::string activate =
            "timeout 15 xdotool search --sync --name '^" + title + "$' windowactivate --sync >/dev/null 2>&1";
        activated_ = pid_ > 0 && std::system(activate.c_str()) == 0;
    }
    ~ForeignWindow() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    bool activated() const { return activated_; }

private:
    int pid_ = -1;
    bool activated_ = false;
};

// The application's own paste: the X11 clipboard and Ctrl+V through XTest.
struct DesktopPaster : session::Paster {
    std::shared_ptr<ClipboardService> clipboard = ClipboardService::make();
    std::vector<FakePaster::Paste> pastes;
    std::vector<PasteResult> results;
    void paste(const std::string& text, const session::PasteTarget& target,
               std::function<void(PasteResult)> done) override {
        pastes.push_back({text, target.secret, target.editable, std::nullopt});
        PasteOptions options;
        options.secret = target.secret;
        options.editableTarget = target.editable;
        clipboard->paste(text, ClipboardHandling::preserveContent,
                         [this, done](PasteResult r) {
                             results.push_back(r);
                             done(r);
                         },
                         options);
    }
};

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// AT-SPI learns of focus a little after the application shows it.
FocusedFieldKind waitForKind(Accessibility& accessibility, FocusedFieldKind wanted) {
    FocusedFieldKind kind = FocusedFieldKind::other;
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end) {
        kind = FieldDetectionService::classify(accessibility.focusedElement());
        if (kind == wanted) break;
        std::this_thread::sleep_for(100ms);
    }
    return kind;
}

struct SecureFieldDictation : ::testing::Test {
    memory::MemoryPlatform platform;
    std::shared_ptr<Accessibility> accessibility;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<DesktopPaster> paster;
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
    std::shared_ptr<FakeRewrite> rewrite = std::make_shared<FakeRewrite>();
    std::shared_ptr<DictationService> service;

    void SetUp() override {
        if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
        ASSERT_TRUE(installDesktopServices(platform.loop).empty());
        accessibility = Platform::current().accessibility;
        paster = std::make_shared<DesktopPaster>();
        DictationService::Dependencies d;
        d.speech = speech;
        d.capture = capture;
        d.paster = paster;
        d.history = history;
        d.rewrite = rewrite;
        d.appState = state.get();
        d.focusedField = [](int processId) { return FieldDetectionService::detect(processId); };
        // The application in front at the press, named as the application names it.
        d.frontmostProcessId = [] {
            const auto workspace = Platform::current().workspace;
            const auto front = workspace ? workspace->frontmostApplication() : std::nullopt;
            return front ? front->processIdentifier : 0;
        };
        service = DictationService::make(std::move(d));
    }

    // Press, words, release, with a recording on disk, as the application does it.
    void dictate(const std::string& words) {
        const auto recording = platform.paths->temporary() / "recording_test.wav";
        std::ofstream(recording) << "audio";
        capture->file = recording;
        capture->peak = 0.4f;
        speech->fileResults.push_back({words, {}, false});
        service->startDictation();
        platform.loop->runUntilIdle();
        speech->handlers.partial(words);
        speech->handlers.final(words);
        service->stopDictation();
        const auto before = paster->results.size();
        ASSERT_TRUE(pumpUntil(platform, [&] { return state->currentStatus() == "idle" && paster->results.size() > before; }));
        EXPECT_EQ(paster->results.back(), PasteResult::ok());
    }

    void expectNothingKept(const std::string& secret) {
        ASSERT_FALSE(paster->pastes.empty());
        EXPECT_EQ(paster->pastes.back().text, secret);  // pasted as dictated, never polished
        EXPECT_TRUE(paster->pastes.back().secret);
        EXPECT_TRUE(history->saved.empty());
        EXPECT_TRUE(history->learned.empty());
        EXPECT_TRUE(rewrite->last.empty());
        for (const auto& line : platform.log->lines()) EXPECT_EQ(line.line.find(secret), std::string::npos) << line.line;
        EXPECT_EQ(fileText(*Logger::logFileURL()).find(secret), std::string::npos);
        ASSERT_EQ(capture->discarded.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(capture->discarded[0]));
    }
};

}  // namespace

// A password dictated into a GTK dialog that then closed: the fields that have the keyboard next
// are ordinary ones. Neither a Tk entry (its window names no process) nor an xterm publishes
// anything to the accessibility bus, so neither the dialog's last focus event nor another
// application's answer may speak for them: each answer is an answer, and the text is polished
// and kept. First of the tests here: AT-SPI is set up once per process, and only the first
// accessibility service made in it hears the focus events the fault came from.
TEST_F(SecureFieldDictation, AClosedPasswordDialogLeavesTkAndXtermOrdinary) {
    if (!std::filesystem::exists("/usr/bin/zenity")) GTEST_SKIP() << "zenity is not installed";
    {
        ZenityPassword dialog;
        ASSERT_TRUE(dialog.started());
        ASSERT_EQ(waitForKind(*accessibility, FocusedFieldKind::secure), FocusedFieldKind::secure);
        dictate("correct horse battery staple");
        expectNothingKept("correct horse battery staple");
        TestKeyboard keyboard;
        keyboard.tap(XK_Return);
        EXPECT_EQ(dialog.output(), "correct horse battery staple\n");
    }
    const auto script = platform.paths->temporary() / "entry.tcl";
    std::ofstream(script) << "wm title . {Vantrel Tk entry}\nentry .e\npack .e\nfocus -force .e\n";
    const struct {
        const char* name;
        std::string command;
        std::string title;
    } rows[] = {
        {"Tk entry", "/usr/bin/wish '" + script.string() + "'", "Vantrel Tk entry"},
        {"xterm", "/usr/bin/xterm -T 'Vantrel xterm' -e cat", "Vantrel xterm"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ForeignWindow window(row.command, row.title);
        ASSERT_TRUE(window.activated());
        const auto front = Platform::current().workspace->frontmostApplication();
        ASSERT_TRUE(front);
        const auto answer = FieldDetectionService::detect(front->processIdentifier);
        EXPECT_EQ(answer.kind, FocusedFieldKind::other);
        const auto saved = history->saved.size();
        dictate("meet me at the blue door");
        EXPECT_FALSE(paster->pastes.back().secret);
        EXPECT_EQ(paster->pastes.back().text, "Meet me at the blue door.");
        EXPECT_EQ(history->saved.size(), saved + 1);
    }
}

TEST_F(SecureFieldDictation, GtkPasswordDialog) {
    if (!std::filesystem::exists("/usr/bin/zenity")) GTEST_SKIP() << "zenity is not installed";
    ZenityPassword dialog;
    ASSERT_TRUE(dialog.started());
    ASSERT_EQ(waitForKind(*accessibility, FocusedFieldKind::secure), FocusedFieldKind::secure);
    // Each answer comes quickly once AT-SPI knows the application.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(FieldDetectionService::classify(accessibility->focusedElement()), FocusedFieldKind::secure);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, 500ms);
    RecordProperty("detectionMicroseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));

    dictate("correct horse battery staple");
    expectNothingKept("correct horse battery staple");
    TestKeyboard keyboard;
    keyboard.tap(XK_Return);
    EXPECT_EQ(dialog.output(), "correct horse battery staple\n");
}

TEST_F(SecureFieldDictation, QtPasswordFieldThenAnOrdinaryField) {
    DesktopApp app;
    ASSERT_TRUE(app.waitFor("ready"));
    app.send("focus password");
    ASSERT_TRUE(app.waitFor("focused password"));
    ASSERT_EQ(waitForKind(*accessibility, FocusedFieldKind::secure), FocusedFieldKind::secure);
    dictate("tr0ub4dor and three");
    expectNothingKept("tr0ub4dor and three");
    app.send("read-password");
    EXPECT_EQ(app.waitFor("password "), "password tr0ub4dor and three");

    // The same words into the text field are an ordinary dictation again.
    app.send("focus text");
    ASSERT_TRUE(app.waitFor("focused text"));
    ASSERT_EQ(waitForKind(*accessibility, FocusedFieldKind::standard), FocusedFieldKind::standard);
    dictate("meet me at the blue door");
    EXPECT_TRUE(app.waitFor("text Meet me at the blue door."));
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_FALSE(paster->pastes.back().secret);
    EXPECT_NE(fileText(*Logger::logFileURL()).find("meet me at the blue door"), std::string::npos);
}
