// Qt sets the process's C locale from the environment when the application starts, and from then
// on every printf-style number follows the user's locale ("2,60" under de_DE and tr_TR) and
// std::toupper its case rules (tr_TR leaves 'i' as it is). Log lines, the numbers files are
// written with and key names must read the same for every user: each is made here in the C
// locale, then in German and Turkish, and compared.
#include "app/ShortcutDisplay.h"
#include "dictation/session/LatencySummary.h"
#include "text/Format.h"
#include "ui/menubar/ProviderPicker.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Debian installs the locale definitions (package "locales") but generates only those the
// administrator chose: a locale the system lacks is made with localedef into the build folder once
// and found there through LOCPATH.
// The C library remembers a locale it did not find under a folder, so the folder is only asked
// once the locale is made there.
bool selectLocale(const std::string& name) {
    const std::string full = name + ".UTF-8";
    ::unsetenv("LOCPATH");
    if (std::setlocale(LC_ALL, full.c_str())) return true;
    const fs::path folder = VANTREL_TEST_LOCALE_DIR;
    const fs::path made = folder / (name + ".utf8");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::exists(made / "LC_NUMERIC")) {
        const fs::path partial = folder / (name + ".partial." + std::to_string(::getpid()));
        const std::string command = "localedef -i " + name + " -f UTF-8 '" + partial.string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());  // warnings give a non-zero status; the files decide
        if (fs::exists(partial / "LC_NUMERIC")) fs::rename(partial, made, ec);
        fs::remove_all(partial, ec);
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, full.c_str()) != nullptr;
}

platform::WallTime at(double seconds) {
    return platform::WallTime{} + std::chrono::duration_cast<platform::WallTime::duration>(platform::Duration(seconds));
}

// Enough marks for every kind of figure the line has: durations, "n/a" and the confidence.
std::string latencyLine() {
    using Mark = DictationLatencyTrace::Mark;
    auto t = DictationLatencyTrace::startedAt(at(100));
    for (const auto& [mark, seconds] :
         {std::pair{Mark::hotkeyReleased, 101.03}, {Mark::polishCompleted, 102.22}, {Mark::pasteCompleted, 102.6}})
        t.set(mark, at(seconds));
    return LatencySummary::line(t, {"streaming_final", 14, 0.91, false, false});
}

struct Sample {
    const char* name;
    std::function<std::string()> make;
};
const Sample kSamples[] = {
    {"latency line", latencyLine},
    {"fixed decimals", [] { return text::fixed(2.6, 2) + " " + text::fixed(-1.20412, 4) + " " + text::fixed(7, 0); }},
    {"decimal", [] { return text::decimal(16000) + " " + text::decimal(0.125) + " " + text::decimal(1e21); }},
    {"tray picker line", [] { return ui::presentingMenuLogLine(80.5, 12, {}, "rule_based"); }},
    {"key names", [] { return shortcutDisplayText("control+option+i") + " " + shortcutDisplayText("option+shift+q"); }},
};

class LogLinesInEveryLocale : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(LogLinesInEveryLocale, ReadAsInTheCLocale) {
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> expected;
    for (const auto& sample : kSamples) expected.push_back(sample.make());
    EXPECT_EQ(expected[0].rfind("[INFO] [LATENCY] total=2.60s stopToPaste=1.57s finalWait=n/a", 0), 0u) << expected[0];
    EXPECT_NE(expected[0].find("confidence=0.91"), std::string::npos) << expected[0];
    EXPECT_EQ(expected[3], "[TRAY PICKER] Presenting menu at (80.5, 12.0), ai=false vantrel=false current=rule_based");
    EXPECT_EQ(expected[4], "Ctrl + Alt + I Alt + Shift + Q");

    ASSERT_TRUE(selectLocale(GetParam())) << GetParam() << " could not be made (is the package \"locales\" installed?)";
    // Proof that the locale is the one that broke the lines: its decimal point is a comma.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    for (std::size_t i = 0; i < std::size(kSamples); ++i)
        EXPECT_EQ(kSamples[i].make(), expected[i]) << kSamples[i].name;
}

INSTANTIATE_TEST_SUITE_P(GermanAndTurkish, LogLinesInEveryLocale, ::testing::Values("de_DE", "tr_TR"));

}  // namespace
}  // namespace vantrel
