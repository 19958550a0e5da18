/*
 * Runs the command-line program as a child process on speech made by flite or silence made by sox,
 * then judges it from outside. Each test writes a WAV file, runs `dictate` on it through
 * `capture`, and checks the exit status and printed text. It then opens the history database the
 * child was given and compares its rows with that output. The database is opened after `capture`
 * returns, when the child has ended.
 */
#include "history/HistoryService.h"
#include "platform/Ascii.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vantrel {
namespace {

struct Run {
    // Stays -1 when the pipe cannot be opened, so a check for 0 fails then too.
    int status = -1;
    std::string out;
};

Run capture(const std::string& command) {
    Run r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) r.out += buf.data();
    // Waits for the child and gives the raw wait status, not the exit code: 0 means a normal exit
    // with code 0.
    r.status = ::pclose(pipe);
    return r;
}

// A spoken sentence through the whole dictation: capture of the file as the microphone, streaming
// recognition, selection, polish, paste into the in-memory clipboard, one history row.
TEST(DictateEndToEnd, SpokenSentenceIsPolishedPastedAndArchived) {
    platform::memory::MemoryPlatform platform;
    const auto dir = platform.paths->temporary();
    const auto wav = dir / "sentence.wav";
    const auto db = dir / "history.sqlite";
    const std::string sentence = "please send the quarterly report to the finance team before noon today";
    ASSERT_EQ(std::system(("flite -voice slt -t '" + sentence + "' -o '" + wav.string() + "'").c_str()), 0)
        << "flite is needed to make the speech";

    const auto run = capture(std::string("'") + VANTREL_CLI + "' dictate '" + wav.string() +
                             "' --provider rule_based --preview-off --history '" + db.string() + "' 2>/dev/null");
    ASSERT_EQ(run.status, 0) << run.out;
    // With nothing but newlines, npos + 1 wraps to 0 and the text is empty, which the next check
    // stops before front() and back().
    const std::string text = run.out.substr(0, run.out.find_last_not_of('\n') + 1);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text.front()))) << text;
    EXPECT_EQ(text.back(), '.') << text;
    // Recognition of synthetic speech may miss one of the six words.
    int found = 0;
    for (const char* word : {"send", "quarterly", "report", "finance", "team", "today"})
        found += platform::asciiLowercased(text).find(word) != std::string::npos;
    EXPECT_GE(found, 5) << text;

    HistoryService history(db);
    const auto rows = history.fetchEntries(HistoryFilter{}, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].polishProvider, "rule_based");
    EXPECT_EQ(rows[0].processedText.value_or(rows[0].originalText), text);
}

// Three seconds of silence: the press ends within a second of the key-up, nothing is decoded again,
// pasted or archived.
TEST(DictateEndToEnd, ASilentPressEndsAtOnce) {
    platform::memory::MemoryPlatform platform;
    const auto dir = platform.paths->temporary();
    const auto wav = dir / "silence.wav";
    const auto db = dir / "history.sqlite";
    ASSERT_EQ(std::system(("sox -n -r 16000 -c 1 -b 16 '" + wav.string() + "' trim 0.0 3.0").c_str()), 0)
        << "sox is needed to make the silence";

    // Stderr is merged in here, since the messages searched for below are not the pasted text.
    const auto run = capture(std::string("'") + VANTREL_CLI + "' dictate '" + wav.string() +
                             "' --provider rule_based --preview-off --history '" + db.string() + "' 2>&1");
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("nothing was pasted (empty_stream_silence)"), std::string::npos) << run.out;
    // The key is held for the file's length and 0.3 s more.
    const auto at = run.out.find("[LATENCY] total=");
    ASSERT_NE(at, std::string::npos) << run.out;
    // 16 is the length of "[LATENCY] total="; stod stops at the first character after the number.
    EXPECT_LT(std::stod(run.out.substr(at + 16)), 3.3 + 1.0) << run.out;

    HistoryService history(db);
    EXPECT_TRUE(history.fetchEntries(HistoryFilter{}, 10).empty());
}

}  // namespace
}  // namespace vantrel
