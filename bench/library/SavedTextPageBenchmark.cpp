// The Saved Text page over a library of 1,000 saved texts, as the application drives it: the
// time from building the page to its first drawn frame, and the time one change takes to reach the
// screen (a text edited, one removed, one added, a use counted by a spoken cue), each going through
// the service, the settings' change notification and the page's redraw. Prints the figures with
// their targets (200 ms to appear, 20 ms a change); run offscreen unless a display is chosen.
#include "app/AppState.h"
#include "platform/memory/MemoryPlatform.h"
#include "snippets/SnippetPlaceholders.h"
#include "snippets/service/SnippetService.h"
#include "ui/library/SavedTextPage.h"
#include "ui/library/SavedTextRowList.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
using vantrel::library::SavedTextPageModel;

constexpr int kChangeRuns = 15;

std::vector<Snippet> makeLibrary(std::size_t count) {
    static constexpr std::array<const char*, 8> kWords{"project", "status", "weekly", "reply", "invoice", "meeting", "travel", "plan"};
    std::vector<Snippet> out;
    for (std::size_t i = 0; i < count; ++i) {
        Snippet s;
        s.id = "id-" + std::to_string(i);
        s.title = "Saved text " + std::to_string(i);
        s.cue = std::string(kWords[i % kWords.size()]) + " " + std::to_string(i);
        // One in ten with a placeholder, which the page resolves anew on each change.
        s.content = "Content of saved text " + std::to_string(i) + (i % 10 == 0 ? " written on {{date}}" : "") +
                    ", long enough to wrap onto a second line of the row's excerpt when the window is narrow.";
        s.category = static_cast<SnippetCategory>(i % kSnippetCategories.size());
        s.isEnabled = i % 7 != 0;
        if (i % 5 == 0) s.enabledAppBundleIDs = std::vector<std::string>{"org.example.mail", "org.example.chat"};
        out.push_back(std::move(s));
    }
    return out;
}

double elapsedMs(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Settles the queued work and draws what changed, as one turn of the application's loop does.
void settleAndDraw(platform::memory::MemoryPlatform& platform, QWidget& page) {
    platform.loop->runUntilIdle();
    QApplication::processEvents();
    page.repaint();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The library's size: 1,000 unless the first argument says otherwise.
    const std::size_t kLibrarySize = argc > 1 ? std::max<std::size_t>(std::strtoul(argv[1], nullptr, 10), 32) : 1000;
    platform::memory::MemoryPlatform platform;
    AppState state;
    SnippetService service{{std::make_shared<AppStateLibraryStore>(state), [] { return std::optional<std::string>(); }, {}}};
    state.updateSetting(&AppSettings::snippets, makeLibrary(kLibrarySize));

    SavedTextPageModel::Dependencies d;
    d.service = &service;
    d.storedSnippets = [&state] { return state.settingsSnapshot()->snippets; };
    d.resolveForDisplay = [&platform](const std::string& content) {
        PlaceholderEnvironment e;
        e.clock = platform.clock.get();
        e.localeId = "en_US";
        e.timeZoneId = "UTC";
        e.resolveClipboard = false;
        return resolveSnippetPlaceholders(content, e);
    };
    d.resolveForCopy = d.resolveForDisplay;
    d.copyToPasteboard = [](const std::string&) { return true; };
    d.presentAlert = [](AlertDescriptor) {};
    d.localeId = "en_US";

    QElapsedTimer timer;
    timer.start();
    auto pageOwner = std::make_unique<ui::library::SavedTextPage>(std::make_unique<SavedTextPageModel>(std::move(d)),
                                                                   ui::library::SavedTextPage::Options{});
    auto& page = *pageOwner;
    page.resize(900, 750);
    page.show();
    settleAndDraw(platform, page);
    const double appearMs = elapsedMs(timer);
    // The rest of a long list is built a batch per turn of the loop; the changes are measured on
    // the whole list.
    while (!page.rowList().complete()) QApplication::processEvents();
    page.repaint();
    const double completeMs = elapsedMs(timer);

    struct Change {
        const char* name;
        std::function<void(int)> run;
    };
    int added = 0;
    const std::vector<Change> changes{
        {"edit one text", [&](int run) {
             Snippet s = state.settingsSnapshot()->snippets[static_cast<std::size_t>(run) * 37 % kLibrarySize];
             s.content = "Edited content " + std::to_string(run);
             service.updateSnippet(std::move(s));
         }},
        {"remove one text", [&](int run) { service.deleteSnippet("id-" + std::to_string(kLibrarySize - 1 - static_cast<std::size_t>(run))); }},
        {"add one text", [&](int) {
             Snippet s;
             s.id = "added-" + std::to_string(added);
             s.title = "Added " + std::to_string(added);
             s.cue = "added cue " + std::to_string(added++);
             s.content = "New content";
             service.addSnippet(std::move(s));
         }},
        {"use counted by a cue", [&](int run) {
             service.markSnippetUsed("id-" + std::to_string(static_cast<std::size_t>(run) * 53 % kLibrarySize),
                                     platform.clock->wallNow() + std::chrono::seconds(run + 1));
         }},
    };

    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("Saved Text page, %zu saved texts (offscreen %dx%d)\n", kLibrarySize, page.width(), page.height());
    std::printf("  appears (build to first frame): %8.1f ms  (target 200 ms)\n", appearMs);
    std::printf("  every row built and drawn:      %8.1f ms  (the window stays responsive meanwhile)\n", completeMs);
    // Each change once with the page open, and once more after it closed: the second figure is the
    // service's and the settings' own share (the write of the whole library), which no page saves.
    auto measure = [&](const Change& change, int firstRun, bool withPage) {
        std::vector<double> times;
        for (int run = firstRun; run < firstRun + kChangeRuns; ++run) {
            timer.restart();
            change.run(run);
            platform.loop->runUntilIdle();
            if (withPage) settleAndDraw(platform, page);
            times.push_back(elapsedMs(timer));
        }
        return times;
    };
    double worst = 0;
    std::vector<double> pageMedians;
    for (const auto& change : changes) {
        const auto times = measure(change, 0, true);
        const double m = median(times);
        worst = std::max(worst, m);
        pageMedians.push_back(m);
        std::printf("  %-22s median %7.2f ms, max %7.2f ms over %d runs  (target 20 ms)\n", change.name, m,
                    *std::max_element(times.begin(), times.end()), kChangeRuns);
    }
    std::printf("  a change, worst median:         %8.2f ms\n", worst);
    pageOwner.reset();
    std::printf("  with no page open (the service and the settings' write alone):\n");
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const double m = median(measure(changes[i], kChangeRuns, false));
        std::printf("  %-22s median %7.2f ms  (the page's share: %.2f ms)\n", changes[i].name, m, pageMedians[i] - m);
    }
    return 0;
}
