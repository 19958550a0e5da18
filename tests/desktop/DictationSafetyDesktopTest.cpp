// build/vantrel as a user runs it, where a dictation must keep what it heard to itself: a GTK
// password dialog, and a cancel that comes after the shortcut is already up.
#include "DesktopSession.h"
#include "platform/Ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace vantrel::desktop;

namespace {

constexpr const char* kSecret = "please send the quarterly report to the finance team before noon today";
// Words of the secret distinctive enough that no log line has them for another reason.
constexpr const char* kSecretWords[] = {"quarterly", "finance", "noon", "report", "team"};

int recordingCount(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        n += e.path().extension() == ".caf" || e.path().filename().string().rfind("recording_", 0) == 0;
    return n;
}

// A dictation into the password dialog: typed as heard, unpolished, and kept nowhere.
void expectKeptSecret(DesktopSession& app, PasswordDialog& dialog) {
    const auto wav = DesktopSession::speech(app.home() / "secret.wav", kSecret);
    dialog.focus();
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{20})) << app.log();
    const auto typed = dialog.submit();
    ASSERT_TRUE(typed) << app.log();
    int heard = 0;
    for (const char* word : kSecretWords) heard += vantrel::platform::asciiLowercased(*typed).find(word) != std::string::npos;
    EXPECT_GE(heard, 3) << *typed;
    ASSERT_FALSE(typed->empty());
    EXPECT_NE(typed->back(), '.') << *typed;                                       // not polished
    EXPECT_FALSE(std::isupper(static_cast<unsigned char>(typed->front()))) << *typed;

    const auto log = app.log();
    EXPECT_NE(log.find("FieldDetection: detected secure text field"), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* word : kSecretWords) EXPECT_EQ(vantrel::platform::asciiLowercased(line).find(word), std::string::npos) << line;
    EXPECT_EQ(app.historyCount(), 0);
    EXPECT_EQ(recordingCount(app.temporaryFolder()), 0);  // the recording went once transcribed
}

}  // namespace

TEST(DictationSafetyDesktop, PasswordDialogStartedBeforeVantrelKeepsTheSecret) {
    DesktopSession app;
    PasswordDialog dialog(app.home());
    app.start();
    expectKeptSecret(app, dialog);
}

TEST(DictationSafetyDesktop, PasswordDialogStartedAfterVantrelKeepsTheSecret) {
    DesktopSession app;
    app.start();
    PasswordDialog dialog(app.home());
    expectKeptSecret(app, dialog);
}

TEST(DictationSafetyDesktop, EscapeJustAfterTheReleaseCancelsTheDictation) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSecret);
    // A short sentence is pasted some 0.15 s after the release: Escape follows it at once.
    DesktopSession::holdKeysWhilePlaying("alt+space", wav, {}, "Escape");

    EXPECT_TRUE(app.waitForLog("[INFO] Dictation cancelled", Seconds{5})) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(entry.text(), "");
    EXPECT_EQ(app.historyCount(), 0);
    EXPECT_EQ(recordingCount(app.temporaryFolder()), 0);

    // The next dictation into the same entry goes through.
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("Dictation session complete", Seconds{20})) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_NE(vantrel::platform::asciiLowercased(entry.text()).find("finance"), std::string::npos) << entry.text();
    EXPECT_EQ(app.historyCount(), 1);
}
