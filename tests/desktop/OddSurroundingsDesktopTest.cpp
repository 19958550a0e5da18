// build/vantrel started where something outside it is stale or not what it should be: an
// accessibility bus whose address outlived it, one that froze, one that is no bus, a folder where
// the log file should be, a speech model cut short. It starts, says what is wrong in words, and keeps working where it can;
// what a dictation the recognizer could not hear said is kept for a start that can.
#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "ScratchFolderTest.h"
#include "SeamTargets.h"
#include "support/FakeAccessibilityBus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vantrel::desktop;
using namespace vantrel::desktop::accessible;
using vantrel::testsupport::FakeAccessibilityBus;

namespace {

constexpr const char* kSentence = "please send the quarterly report to the finance team before noon today";

// A file's text, read by the harness's shell.
std::string contentsOf(const fs::path& file) { return shellOutput("cat '" + file.string() + "'"); }

class OddSurroundingsDesktop : public ScratchFolderTest {
protected:
    OddSurroundingsDesktop() : ScratchFolderTest("odd-surroundings") {}
};

}  // namespace

// The root window's AT_SPI_BUS names the socket of a bus that is gone (another session's, on a
// display shared with it), or of one that takes connections and never speaks (Qt's own bridge
// waited on it for good): Vantrel says so, turns to its session's own accessibility bus, starts,
// and a dictation into a Tk entry lands. A display of the test's own, so no other program reads
// the stale address.
TEST_F(OddSurroundingsDesktop, AStaleAccessibilityBusAddressLeavesDictationWorking) {
    StockOpenboxDisplay display(scratch);
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);  // listens, never accepts nor answers
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (scratch / "silent-bus").c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::listen(silent, 8);
    for (const char* socket : {"gone-bus", "silent-bus"}) {
        SCOPED_TRACE(socket);
        const auto stale = "unix:path=" + (scratch / socket).string();
        shellOutput("xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS '" + stale + "'");
        ASSERT_NE(shellOutput("xprop -root AT_SPI_BUS").find(stale), std::string::npos);
        DesktopSession::Options options;
        options.settings["transcribeShortcut"] = "control+option+d";  // openbox as shipped holds Alt+Space
        DesktopSession app(options);
        app.start();
        EXPECT_TRUE(app.waitForLog("The accessibility bus at " + stale + " does not answer", Seconds{10})) << app.log();

        TkEntry entry(app.home());
        const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
        DesktopSession::holdKeysWhilePlaying("ctrl+alt+d", wav);
        // The words are the recognizer's business: here, that the text landed and was kept.
        EXPECT_TRUE(waitFor([&] { return !entry.text().empty(); }, Seconds{30})) << app.log();
        EXPECT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
        EXPECT_EQ(app.historyCount(), 1);
        EXPECT_TRUE(app.running());
        EXPECT_EQ(app.quit(), 0) << app.log();
    }
    ::close(silent);
}

// An accessibility bus that completes the handshake and then never answers (a frozen daemon: libdbus
// aborted Vantrel 25 s later), and a socket there that answers in another protocol (the launch hung
// for good, deaf to SIGTERM). With no other bus to turn to, Vantrel starts, says the bus does not
// answer, and every field is an ordinary one for as long as it runs: dictations into a Tk and a GTK
// field land in the usual time and are kept, on past the moment the abort came, and SIGTERM ends it
// at once.
TEST_F(OddSurroundingsDesktop, AFrozenOrForeignAccessibilityBusCountsAsNone) {
    using Behaviour = FakeAccessibilityBus::Behaviour;
    for (const auto behaviour : {Behaviour::greetsThenFallsSilent, Behaviour::speaksAnotherProtocol}) {
        const std::string name = behaviour == Behaviour::greetsThenFallsSilent ? "frozen" : "foreign";
        SCOPED_TRACE(name);
        FakeAccessibilityBus bus(scratch / (name + "-bus"), behaviour);
        BareSessionBus session(scratch / name);  // no launcher: no other accessibility bus to turn to
        DesktopSession::Options options;
        options.environment = {"AT_SPI_BUS_ADDRESS=" + bus.address(), "DBUS_SESSION_BUS_ADDRESS=" + session.address()};
        DesktopSession app(options);
        const auto launched = std::chrono::steady_clock::now();
        app.start();
        EXPECT_TRUE(
            app.waitForLog("The accessibility bus at " + bus.address() + " does not answer; none is used", Seconds{10}))
            << app.log();
        EXPECT_TRUE(app.waitForLog("The accessibility bus does not answer: focused fields cannot be read", Seconds{10}))
            << app.log();
        EXPECT_GT(bus.connections(), 0);

        const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
        int dictations = 0;
        // Into each field in turn until the bus has been silent for longer than the abort took.
        while (dictations < 2 || std::chrono::steady_clock::now() - launched < std::chrono::seconds(55)) {
            const bool tk = dictations % 2 == 0;
            SCOPED_TRACE(tk ? "Tk" : "GTK");
            std::unique_ptr<TkEntry> entry;
            std::unique_ptr<ZenityDialog> dialog;
            if (tk)
                entry = std::make_unique<TkEntry>(app.home(), std::to_string(dictations));
            else
                dialog = std::make_unique<ZenityDialog>(app.home(), ZenityDialog::Kind::entry);
            DesktopSession::holdKeysWhilePlaying("alt+space", wav);
            ++dictations;
            // As long as any dictation takes: a busy machine's recognizer may need most of it.
            ASSERT_TRUE(waitFor([&] { return app.historyCount() == dictations; }, Seconds{30})) << app.log();
            std::string text;
            if (tk) {
                waitFor([&] { return !entry->text().empty(); }, Seconds{5});
                text = entry->text();
            } else {
                text = dialog->submit().value_or("");
            }
            // The words are the recognizer's business: here, that the text landed.
            EXPECT_FALSE(text.empty()) << app.log();
            ASSERT_TRUE(app.running()) << app.log();
        }
        // Every field was an ordinary one, not a question left unanswered.
        EXPECT_EQ(app.log().find("no answer about the focused field"), std::string::npos) << app.log();
        // A quit that waited on the bus took the 25 s of a Hello's reply timeout, or forever; an
        // ordinary one takes about 2 s, up to 10 on a machine whose processors are all busy.
        const auto quit = std::chrono::steady_clock::now();
        EXPECT_EQ(app.quit(), 0) << app.log();
        EXPECT_LT(std::chrono::steady_clock::now() - quit, std::chrono::seconds(15));
    }
}

// A folder where the log file should be: Vantrel starts with its window, says once on standard
// error and in a notice over the window that nothing reaches its log, and ends on SIGTERM.
TEST_F(OddSurroundingsDesktop, ALogPathThatIsAFolderIsToldAtTheLaunch) {
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);  // the application inherits it
    atspi_init();
    DesktopSession app;
    fs::create_directories(app.dataFolder() / "logs" / "vantrel.log" / "inside");
    auto vantrel = app.launchAgain("run.txt");  // its first launch: it logs nothing to wait for
    const auto stderrFile = app.home() / "run.txt.err";
    Node application;
    ASSERT_TRUE(waitFor([&] { return bool(application = vantrelApplication()); })) << contentsOf(stderrFile);
    EXPECT_TRUE(waitFor([&] { return showsText(application, "The log cannot be written"); }, Seconds{20}))
        << dump(application);
    EXPECT_FALSE(shellOutput("xdotool search --onlyvisible --name '^Vantrel$'").empty()) << "no window";
    saveScreenshot("log-path-is-a-folder");
    ASSERT_TRUE(activate(application, "OK", ATSPI_ROLE_PUSH_BUTTON)) << dump(application);
    EXPECT_EQ(vantrel->stop(SIGTERM, Seconds{20}), 0);
    const auto said = contentsOf(stderrFile);
    const auto told = said.find("Cannot write the log file");
    EXPECT_TRUE(told != std::string::npos && told == said.rfind("Cannot write the log file")) << "once:\n" << said;
    EXPECT_NE(said.find("it is a folder, not a file"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_directory(app.dataFolder() / "logs" / "vantrel.log" / "inside")) << "left as it was";
}

// A copy of the speech model whose model definition is cut in half (PocketSphinx crashed reading
// it, at the launch's pre-warm): Vantrel runs on and says it cannot load the model, at the launch
// and when a dictation needs it.
TEST_F(OddSurroundingsDesktop, ACutSpeechModelIsToldNotACrash) {
    const char* installed = std::getenv("VANTREL_SPEECH_MODEL_DIR");
    const fs::path source = installed ? fs::path(installed) : fs::path("/usr/share/pocketsphinx/model/en-us");
    if (!fs::is_directory(source / "en-us")) GTEST_SKIP() << "the en-US model is not installed";
    const auto model = scratch / "model";
    fs::create_directories(model);
    fs::copy(source / "en-us", model / "en-us", fs::copy_options::recursive);
    fs::create_symlink(source / "en-us.lm.bin", model / "en-us.lm.bin");
    fs::create_symlink(source / "cmudict-en-us.dict", model / "cmudict-en-us.dict");
    fs::resize_file(model / "en-us" / "mdef", fs::file_size(model / "en-us" / "mdef") / 2);
    DesktopSession app;
    ::setenv("VANTREL_SPEECH_MODEL_DIR", model.c_str(), 1);
    auto vantrel = app.launchAgain("run.txt");  // start() would wait for a pre-warm that cannot come
    ::unsetenv("VANTREL_SPEECH_MODEL_DIR");
    const auto said = "The speech model at " + (model / "en-us" / "mdef").string() + " cannot be read: cut short";
    EXPECT_TRUE(app.waitForLog("could not be pre-warmed: " + said, Seconds{30}))
        << app.log() << contentsOf(app.home() / "run.txt.err");
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    EXPECT_TRUE(app.waitForLog("File transcription failed, falling back to streaming: " + said, Seconds{20}))
        << app.log();
    EXPECT_TRUE(vantrel->running()) << app.log();
    EXPECT_EQ(vantrel->stop(SIGTERM, Seconds{20}), 0);
}

// The language model cut to 1,000 bytes (a copy of the installed one, the rest of the model as
// installed): the library read it past its buffers and every dictation pasted nothing, its speech
// gone at the quit. Now the launch says which file cannot be read and why, a dictation's recording
// is kept and the user told once, and the next start with the installed model transcribes it into
// History.
TEST_F(OddSurroundingsDesktop, ARecordingTheRecognizerCannotRunOnIsKeptForAStartThatCan) {
    const char* named = std::getenv("VANTREL_SPEECH_MODEL_DIR");
    const std::string installed = named ? named : "";
    const fs::path source = named ? fs::path(installed) : fs::path("/usr/share/pocketsphinx/model/en-us");
    if (!fs::is_regular_file(source / "en-us.lm.bin")) GTEST_SKIP() << "the en-US model is not installed";
    const auto model = scratch / "model";
    fs::create_directories(model);
    fs::create_symlink(source / "en-us", model / "en-us");
    fs::create_symlink(source / "cmudict-en-us.dict", model / "cmudict-en-us.dict");
    fs::copy_file(source / "en-us.lm.bin", model / "en-us.lm.bin");
    fs::resize_file(model / "en-us.lm.bin", 1000);
    // The header's counts need some 26 MB; where the word list would start is as far as the
    // check reads.
    const auto why = "The speech model at " + (model / "en-us.lm.bin").string() +
                     " cannot be read: cut short: its header declares at least ";
    DesktopSession app;
    ::setenv("VANTREL_SPEECH_MODEL_DIR", model.c_str(), 1);
    auto vantrel = app.launchAgain("run.txt");  // start() would wait for a pre-warm that cannot come
    if (installed.empty())
        ::unsetenv("VANTREL_SPEECH_MODEL_DIR");
    else
        ::setenv("VANTREL_SPEECH_MODEL_DIR", installed.c_str(), 1);
    ASSERT_TRUE(app.waitForLog("could not be pre-warmed: " + why, Seconds{30}))
        << app.log() << contentsOf(app.home() / "run.txt.err");
    EXPECT_EQ(app.log().find("Speech recognition: denied"), std::string::npos) << app.log();

    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("[LATENCY] total=", Seconds{40})) << app.log();
    const auto log = app.log();
    EXPECT_EQ(count(log, "The recognizer could not run (" + why), 1u) << log;
    EXPECT_EQ(count(log, " bytes, the file holds 1000): nothing pasted; the recording is kept and transcribed into "
                         "history at a later start"),
              1u)
        << log;
    const auto kept = app.dataFolder() / "Recordings to Transcribe";
    ASSERT_TRUE(fs::is_directory(kept)) << log;
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1) << log;
    EXPECT_EQ(app.historyCount(), 0);
    EXPECT_TRUE(vantrel->running()) << log;
    EXPECT_EQ(vantrel->stop(SIGTERM, Seconds{20}), 0);

    app.start();
    ASSERT_TRUE(app.waitForLog("A recording kept untranscribed is transcribed and kept in history", Seconds{60}))
        << app.log();
    EXPECT_EQ(app.historyCount(), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 0);
    EXPECT_EQ(app.quit(), 0);
}
