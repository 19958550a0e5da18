// matchSnippet on the stop-to-paste path: a library of 1,000 saved texts and a spoken transcript of
// 200 characters, through the service and the application state's settings as the application runs
// it; and the Saved Text page's filtering of the same library.
#include "app/AppState.h"
#include "platform/memory/MemoryPlatform.h"
#include "snippets/service/SnippetService.h"
#include "ui/library/model/SavedTextFilter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

constexpr std::array<const char*, 16> kWords{"project", "status", "weekly", "reply",   "invoice", "meeting",
                                             "travel",  "plan",   "review", "summary", "client",  "launch",
                                             "budget",  "notes",  "team",   "update"};

std::vector<Snippet> makeLibrary(std::size_t count) {
    std::vector<Snippet> out;
    for (std::size_t i = 0; i < count; ++i) {
        Snippet s;
        s.id = "id-" + std::to_string(i);
        s.title = "Saved text " + std::to_string(i);
        s.cue = std::string(kWords[i % kWords.size()]) + " " + kWords[(i / kWords.size()) % kWords.size()] + " " +
                std::to_string(i);
        s.content = "Content of saved text " + std::to_string(i) + " with {{date}}";
        s.isEnabled = i % 7 != 0;
        if (i % 5 == 0) s.enabledAppBundleIDs = std::vector<std::string>{"org.example.mail", "org.example.chat"};
        out.push_back(std::move(s));
    }
    return out;
}

std::string transcript(std::size_t characters) {
    std::string out;
    for (std::size_t i = 0; out.size() < characters; ++i) out += std::string(kWords[(i * 7) % kWords.size()]) + " ";
    out.resize(characters);
    return out;
}

struct Fixture {
    platform::memory::MemoryPlatform platform;
    AppState state;
    SnippetService service{{std::make_shared<AppStateLibraryStore>(state),
                            [] { return std::optional<std::string>("org.example.editor"); }, {}}};
    Fixture() { state.updateSetting(&AppSettings::snippets, makeLibrary(1000)); }
};

// Dictation that is no cue at all: both passes run over the whole library.
void BM_MatchSnippet_Dictation200(benchmark::State& st) {
    Fixture f;
    const std::string text = transcript(200);
    for (auto _ : st) benchmark::DoNotOptimize(f.service.matchSnippet(text));
    st.SetLabel("1000 saved texts, 200-character transcript, no match");
}
BENCHMARK(BM_MatchSnippet_Dictation200)->Unit(benchmark::kMicrosecond);

// A spoken cue that is the last saved text's, with a word around it: the second pass to the end.
void BM_MatchSnippet_CueNearEnd(benchmark::State& st) {
    Fixture f;
    const std::string text = "  " + f.state.settings().snippets.back().cue + " please";
    for (auto _ : st) benchmark::DoNotOptimize(f.service.matchSnippet(text));
    st.SetLabel("1000 saved texts, cue of the last one plus a word");
}
BENCHMARK(BM_MatchSnippet_CueNearEnd)->Unit(benchmark::kMicrosecond);

// A transcript with non-ASCII text takes the Unicode lower-casing and character counting.
void BM_MatchSnippet_Accented200(benchmark::State& st) {
    Fixture f;
    std::string text = "Café résumé naïve " + transcript(200);
    text.resize(200);
    for (auto _ : st) benchmark::DoNotOptimize(f.service.matchSnippet(text));
    st.SetLabel("1000 saved texts, 200 bytes with accents");
}
BENCHMARK(BM_MatchSnippet_Accented200)->Unit(benchmark::kMicrosecond);

// The Saved Text page's visible list: a search and the recent order over the whole library, once
// per change of the inputs.
void BM_FilteredSnippets_Search(benchmark::State& st) {
    const auto snippets = makeLibrary(1000);
    const library::SavedTextQuery query{"plan", std::nullopt, library::SnippetSortMode::recent};
    for (auto _ : st) benchmark::DoNotOptimize(library::filteredSnippets(snippets, query, "en_US"));
    st.SetLabel("1000 saved texts, search and recent order");
}
BENCHMARK(BM_FilteredSnippets_Search)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
