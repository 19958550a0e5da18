#include "platform/memory/MemoryPlatform.h"
#include "ui/panels/PanelGeometry.h"
#include "ui/panels/PreviewContentModel.h"
#include "ui/panels/PreviewResolver.h"
#include "ui/panels/RecordingOverlayModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace vantrel::ui::panels {
namespace {

// A 1600 x 1000 screen with a 70 px dock along its bottom, and a second screen to its right.
const ScreenArea kMain{{0, 0, 1600, 1000}, {0, 0, 1600, 930}};
const ScreenArea kSecond{{1600, 0, 1280, 1024}, {1600, 30, 1280, 994}};

TEST(PanelGeometry, OverlaySitsFiftyPixelsInsideTheChosenEdge) {
    struct Row {
        OverlayPosition position;
        PanelPoint origin;
    };
    for (const auto& [position, origin] : std::vector<Row>{
             {OverlayPosition::top, {470, 50}},
             {OverlayPosition::bottom, {470, 612}},  // bottom edge 880: 120 px above the screen's bottom
             {OverlayPosition::left, {50, 331}},
             {OverlayPosition::right, {890, 331}},
         })
        EXPECT_EQ(overlayOrigin(position, kMain.available, 660, 268), origin) << rawValue(position);
    EXPECT_EQ(overlayOrigin(OverlayPosition::bottom, kSecond.available, 660, 268), (PanelPoint{1910, 706}));
}

TEST(PanelGeometry, ScreenUnderThePointerElseThePrimaryOne) {
    const std::vector<ScreenArea> screens{kMain, kSecond};
    EXPECT_EQ(screenForPointer(screens, {2000, 500})->frame, kSecond.frame);
    EXPECT_EQ(screenForPointer(screens, {10, 10})->frame, kMain.frame);
    EXPECT_EQ(screenForPointer(screens, {-500, -500})->frame, kMain.frame);
    EXPECT_FALSE(screenForPointer({}, {10, 10}));
    // The worked example: a 1440 x 875 free area puts the 660 px popup at x 390, 120 px down.
    EXPECT_EQ(previewOrigin({0, 0, 1440, 875}, 660, 420), (PanelPoint{390, 120}));
}

TEST(PanelGeometry, PreviewLiesWhollyInsideTheFreeArea) {
    const struct {
        PanelRect available;
        double width, height;
        PanelPoint origin;
    } cases[] = {
        {{0, 0, 1440, 875}, 660, 420, {390, 120}},      // room to spare: the designed place
        {{0, 27, 1366, 741}, 660, 420, {353, 147}},     // 1366x768 under a top bar: still fits
        {{0, 0, 1366, 500}, 660, 420, {353, 80}},       // too short for the inset: moved up
        {{1366, 0, 500, 400}, 660, 420, {1366, 0}},     // smaller than the popup: top-left inside
        {{1920, 24, 1280, 1000}, 660, 420, {2230, 144}},  // a second screen's own coordinates
    };
    for (const auto& c : cases) EXPECT_EQ(previewOrigin(c.available, c.width, c.height), c.origin) << c.available.y;
}

// A notice that comes with the preview (the microphone lost mid-dictation) is never under it: the
// preview takes the front and the keyboard, and would hide half of it. Where neither above nor
// beside has the room, it goes below; only a screen too short for both shares it.
TEST(PanelGeometry, NoticeStaysClearOfThePreview) {
    const struct {
        const char* name;
        PanelRect available;
        double height;  // at the designed width of 380
        PanelRect frame;
        bool clear;
    } cases[] = {
        {"1366x768 under a top bar: beside the preview", {0, 27, 1366, 741}, 96, {12, 67, 305, 120}, true},
        {"1366x768 without a bar", {0, 0, 1366, 768}, 96, {12, 40, 305, 120}, true},
        {"a tall notice, narrowed beside it", {0, 0, 1366, 768}, 130, {12, 40, 305, 162}, true},
        {"a short screen", {0, 0, 1366, 500}, 96, {12, 40, 305, 120}, true},
        {"a large screen: at its width, beside", {0, 0, 2560, 1415}, 96, {534, 40, 380, 96}, true},
        {"1024 wide: no room beside, below", {0, 0, 1024, 768}, 96, {322, 576, 380, 96}, true},
        {"1024x600: nowhere clear, at the bottom", {0, 0, 1024, 600}, 96, {322, 504, 380, 96}, false},
        {"a second screen's own coordinates", {1920, 24, 1280, 1000}, 96, {2370, 600, 380, 96}, true},
        {"room above the preview", {0, 0, 1440, 875}, 40, {530, 40, 380, 40}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto heightFor = [&](double width) { return std::ceil(c.height * 380 / width); };
        const PanelRect notice = noticeFrame(c.available, 380, heightFor, 660, 420);
        EXPECT_EQ(notice, c.frame);
        // The preview's card and the shadow its window draws around it.
        const PanelPoint p = previewOrigin(c.available, 660, 420);
        const PanelRect preview{p.x - 24, p.y - 24, 660 + 48, 420 + 48};
        const bool overlaps = notice.x < preview.maxX() && preview.x < notice.maxX() && notice.y < preview.maxY() &&
                              preview.y < notice.maxY();
        EXPECT_EQ(overlaps, !c.clear);
        EXPECT_GE(notice.y, c.available.y);
        EXPECT_LE(notice.maxY(), c.available.maxY());
        EXPECT_GE(notice.x, c.available.x);
        EXPECT_LE(notice.maxX(), c.available.maxX());
    }
}

TEST(RecordingOverlayModel, TranscriptLine) {
    EXPECT_EQ(overlayDisplayText("   "), kListeningPlaceholder);
    EXPECT_EQ(overlayDisplayText("Listening..."), kListeningPlaceholder);
    EXPECT_EQ(overlayDisplayText("\n Listening... "), kListeningPlaceholder);
    EXPECT_EQ(overlayDisplayText("Starting microphone..."), "Starting microphone...");
    EXPECT_EQ(overlayDisplayText("  send the report \n"), "send the report");
    EXPECT_TRUE(isPlaceholder(overlayDisplayText("")));
    // A protected field's words never show, and its line is as quiet as the placeholder.
    EXPECT_EQ(overlayDisplayText("hunter two", true), kProtectedFieldTranscript);
    EXPECT_TRUE(isPlaceholder(overlayDisplayText("hunter two", true)));
}

TEST(RecordingOverlayModel, MeterHeights) {
    MeterVariations ones;
    ones.fill(1.0);
    MeterVariations extremes;
    extremes.fill(1.52);
    extremes[0] = extremes[55] = 0.36;

    // Silence counts as 0.12: the end bars stay at the 4 px floor, the highest bar is about 6.9 px.
    const auto silent = meterHeights(0, extremes);
    EXPECT_DOUBLE_EQ(silent[0], 4);
    EXPECT_NEAR(silent[27], 0.993 * 0.12 * 1.52 * 38, 0.05);
    EXPECT_EQ(meterHeights(0.05, extremes), silent);

    const auto full = meterHeights(1, extremes);
    EXPECT_DOUBLE_EQ(full[27], 38);
    EXPECT_NEAR(full[55], 0.62 * 0.36 * 38, 0.01);

    const auto half = meterHeights(0.5, ones);
    EXPECT_NEAR(half[27], 18.9, 0.05);
    EXPECT_NEAR(half[55], 11.78, 0.01);
    EXPECT_DOUBLE_EQ(half[0], half[55]);  // symmetric about the middle

    std::mt19937_64 random(7);
    for (int i = 0; i < 50; ++i)
        for (double f : drawVariations(random)) {
            EXPECT_GE(f, kVariationLow);
            EXPECT_LE(f, kVariationHigh);
        }
}

TEST(RecordingOverlayModel, ElapsedTimeToneChipAndSummary) {
    EXPECT_EQ(elapsedText(0.4), "0:00");
    EXPECT_EQ(elapsedText(65.9), "1:05");
    EXPECT_EQ(elapsedText(3600), "60:00");

    const auto off = toneChip(false, RefinementTone::email, std::string("Mail"));
    EXPECT_EQ(off.symbol, "text.bubble");
    EXPECT_EQ(off.label, "Default tone");
    EXPECT_FALSE(off.appLine);
    EXPECT_EQ(off.accessibilityValue, "Default tone");
    EXPECT_FALSE(off.active);
    EXPECT_EQ(smartContextSummary(false, RefinementTone::email), "Using your default polishing rules.");

    const auto mail = toneChip(true, RefinementTone::email, std::string("Mail"));
    EXPECT_EQ(mail.symbol, "envelope");
    EXPECT_EQ(mail.label, "Email tone");
    EXPECT_EQ(mail.appLine, "\u2022 Mail");
    EXPECT_EQ(mail.accessibilityValue, "Email tone for Mail");
    EXPECT_EQ(smartContextSummary(true, RefinementTone::email),
              "Adapting to email tone \u2014 polite, clear, and professional.");
    EXPECT_EQ(toneChip(true, RefinementTone::casual, std::nullopt).appLine, "\u2022 Current App");
    // A protected field's text is never polished: no tone is claimed for it.
    for (bool enabled : {true, false})
        EXPECT_EQ(smartContextSummary(enabled, RefinementTone::email, true), kProtectedFieldSummary);
}

// The main loop of a desktop whose timers run early, as a coarse timer may (by up to 5 %).
class EarlyTimers final : public platform::MainQueue {
public:
    explicit EarlyTimers(platform::MainQueue& loop) : loop_(loop) {}
    const std::string& label() const override { return loop_.label(); }
    void async(platform::Task task) override { loop_.async(std::move(task)); }
    platform::CancellableRef asyncAfter(platform::Duration delay, platform::Task task) override {
        return loop_.asyncAfter(delay * 0.95, std::move(task));
    }
    void sync(platform::Task task) override { loop_.sync(std::move(task)); }
    bool isCurrent() const override { return loop_.isCurrent(); }
    platform::CancellableRef scheduleRepeating(platform::Duration interval, platform::Task task) override {
        return loop_.scheduleRepeating(interval * 0.95, std::move(task));
    }

private:
    platform::MainQueue& loop_;
};

// The elapsed time 1.2 s into a recording reads 0:01, on time or with timers that fire early (a 1 s
// timer firing at 0.95 s once showed 0:00 until nearly two seconds had passed); a new recording
// starts again at 0:00 and a hidden overlay's clock stops.
TEST(RecordingOverlayModel, ElapsedTimeShowsEachWholeSecondOnTime) {
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "timers fire early" : "timers on time");
        platform::memory::MemoryPlatform platform;
        EarlyTimers earlyLoop(*platform.loop);
        platform::MainQueue& queue = early ? static_cast<platform::MainQueue&>(earlyLoop) : *platform.loop;
        std::string shown;
        int updates = 0;
        ElapsedClock clock(queue, *platform.clock, [&](const std::string& text) {
            shown = text;
            ++updates;
        });
        clock.start();
        EXPECT_EQ(shown, "0:00");
        platform.loop->advance(platform::Duration(0.9));
        EXPECT_EQ(shown, "0:00");
        platform.loop->advance(platform::Duration(0.3));  // 1.2 s
        EXPECT_EQ(shown, "0:01");
        platform.loop->advance(platform::Duration(0.3));  // 1.5 s
        EXPECT_EQ(shown, "0:01");
        platform.loop->advance(platform::Duration(59.6));  // 61.1 s
        EXPECT_EQ(shown, "1:01");
        EXPECT_LE(updates, 63) << "one update a second";
        clock.start();
        EXPECT_EQ(shown, "0:00");
        platform.loop->advance(platform::Duration(1.2));
        EXPECT_EQ(shown, "0:01");
        clock.stop();
        platform.loop->advance(platform::Duration(5));
        EXPECT_EQ(shown, "0:01");
        EXPECT_FALSE(clock.isRunning());
    }
}

TEST(RecordingOverlayModel, LevelPollingRunsOnlyWhileShown) {
    platform::memory::MemoryPlatform platform;
    int reads = 0;
    std::vector<float> shown;
    LevelPoller poller(*platform.loop, [&] { ++reads; return 0.5f; }, [&](float l) { shown.push_back(l); });
    poller.start();
    poller.start();  // a second show replaces the timer
    platform.loop->advance(platform::Duration(0.5));
    EXPECT_EQ(reads, 10);
    EXPECT_EQ(shown.front(), 0.0f);
    poller.stop();
    platform.loop->advance(platform::Duration(1));
    EXPECT_EQ(reads, 10);
    EXPECT_FALSE(poller.isRunning());
}

struct ResolverLog {
    std::vector<std::string> events;
    PreviewChoices choices(const std::string& tag) {
        return {[this, tag] { events.push_back(tag + ":paste"); },
                [this, tag](const std::string& t, const std::string& b) { events.push_back(tag + ":edit:" + t + "/" + b); },
                [this, tag] { events.push_back(tag + ":discard"); }};
    }
    std::function<void()> hide() {
        return [this] { events.push_back("hide"); };
    }
};

TEST(PreviewResolver, EveryShowingEndsInExactlyOneChoice) {
    using C = PreviewResolver::Choice;
    ResolverLog log;
    PreviewResolver r;
    r.begin(log.choices("a"));
    EXPECT_TRUE(r.resolve(C::paste, log.hide()));
    EXPECT_FALSE(r.resolve(C::paste, log.hide()));
    EXPECT_FALSE(r.resolve(C::discard, log.hide()));
    EXPECT_EQ(log.events, (std::vector<std::string>{"hide", "a:paste"}));

    // A new showing while one waits: the waiting one is discarded, the new one answers once.
    log.events.clear();
    r.begin(log.choices("b"));
    r.begin(log.choices("c"));
    r.resolve(C::edit, log.hide(), "x", "y");
    EXPECT_EQ(log.events, (std::vector<std::string>{"b:discard", "hide", "c:edit:x/y"}));

    // Nothing to call: the popup only hides.
    log.events.clear();
    r.begin({});
    EXPECT_TRUE(r.resolve(C::discard, log.hide()));
    EXPECT_EQ(log.events, (std::vector<std::string>{"hide"}));
}

TEST(PreviewResolver, KeysAnswerOnlyAWaitingPopup) {
    struct Row {
        PreviewKey key;
        PreviewKeyEffect waiting, resolved;
    };
    for (const auto& row : std::vector<Row>{
             {PreviewKey::returnKey, PreviewKeyEffect::paste, PreviewKeyEffect::swallow},
             {PreviewKey::keypadEnter, PreviewKeyEffect::paste, PreviewKeyEffect::swallow},
             {PreviewKey::escape, PreviewKeyEffect::discard, PreviewKeyEffect::swallow},
             {PreviewKey::e, PreviewKeyEffect::edit, PreviewKeyEffect::edit},
             {PreviewKey::other, PreviewKeyEffect::passOn, PreviewKeyEffect::passOn},
         }) {
        EXPECT_EQ(previewKeyEffect(row.key, false), row.waiting);
        EXPECT_EQ(previewKeyEffect(row.key, true), row.resolved);
    }
    // In the editor Escape closes the editor; Ctrl+Return, which the editor leaves alone, pastes.
    EXPECT_EQ(previewKeyEffect(PreviewKey::escape, false, true), PreviewKeyEffect::leaveEditing);
    EXPECT_EQ(previewKeyEffect(PreviewKey::escape, true, true), PreviewKeyEffect::swallow);
    EXPECT_EQ(previewKeyEffect(PreviewKey::returnKey, false, true), PreviewKeyEffect::paste);
}

TEST(PanelGeometry, PreviewGoesOnTheScreenOfTheWindowDictatedInto) {
    const std::vector<ScreenArea> screens{kMain, kSecond};
    struct Row {
        PanelRect window;
        double screenX;
    };
    for (const auto& row : std::vector<Row>{
             {{1700, 100, 800, 600}, 1600},   // wholly on the second screen
             {{1300, 100, 800, 600}, 1600},   // centre on the second, straddling the edge
             {{100, 100, 800, 600}, 0},       // on the primary screen
             {{-900, 100, 1000, 600}, 0},     // centre off every screen: the one it overlaps most
             {{5000, 5000, 100, 100}, 0}}) {  // off every screen: the primary one
        const auto screen = screenForWindow(screens, row.window);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->frame.x, row.screenX) << row.window.x;
    }
    EXPECT_FALSE(screenForWindow({}, {0, 0, 10, 10}));
}

// The restyle race, driven by the fake clock.
class PreviewContent : public ::testing::Test {
protected:
    platform::memory::MemoryPlatform platform;
    std::vector<std::string> calls;
    std::vector<std::pair<RewriteAction, std::function<void(std::optional<std::string>)>>> requests;
    std::unique_ptr<PreviewContentModel> model;

    void SetUp() override {
        PreviewContentModel::Callbacks c;
        c.paste = [this] { calls.push_back("paste"); };
        c.edit = [this](const std::string& t, const std::string& b) { calls.push_back("edit:" + t + "|" + b); };
        c.discard = [this] { calls.push_back("discard"); };
        c.style = [this](RewriteAction a, std::function<void(std::optional<std::string>)> done) {
            requests.emplace_back(a, std::move(done));
        };
        c.startEditing = [this] { calls.push_back("startEditing"); };
        model = std::make_unique<PreviewContentModel>("send it today", std::move(c), *platform.loop);
    }
    void after(double seconds) { platform.loop->advance(platform::Duration(seconds)); }
    void answer(std::size_t i, std::optional<std::string> text) {
        requests.at(i).second(std::move(text));
        platform.loop->runUntilIdle();
    }
};

TEST_F(PreviewContent, AnswerInTimeReplacesTheTextAndPasteSendsWhatIsShown) {
    model->startStyle(RewriteAction::soundProfessional);
    EXPECT_EQ(model->styleStatus(), "Polishing with Sound Professional\u2026");
    after(3);
    answer(0, "Please send it today.");
    EXPECT_EQ(model->displayedText(), "Please send it today.");
    EXPECT_EQ(model->editedText(), "Please send it today.");
    EXPECT_FALSE(model->styleError());
    EXPECT_FALSE(model->stylingAction());
    // The restyle is pasted as shown, as its own baseline: nothing of it is learned.
    model->pressPaste();
    EXPECT_EQ(calls, (std::vector<std::string>{"edit:Please send it today.|Please send it today."}));
}

TEST_F(PreviewContent, SlowBlankCancelledAndSupersededRequests) {
    model->startStyle(RewriteAction::makeShorter);
    after(12);
    EXPECT_EQ(model->styleError(), "Make It Shorter timed out \u2014 try again or Discard");
    answer(0, "Send it.");  // too late
    EXPECT_EQ(model->displayedText(), "send it today");

    model->startStyle(RewriteAction::fixWriting);
    answer(1, "   ");
    EXPECT_EQ(model->styleError(), "Fix Writing made no changes");

    model->startStyle(RewriteAction::soundFriendly);
    model->cancelStyle();
    EXPECT_EQ(model->styleError(), "Cancelled");
    answer(2, "Hey, send it today!");
    EXPECT_EQ(model->styleError(), "Cancelled");
    EXPECT_EQ(model->displayedText(), "send it today");

    // Chip A, then chip B before A answers: A goes silently, only B counts.
    model->startStyle(RewriteAction::bulletPoints);
    model->startStyle(RewriteAction::keyTakeaways);
    answer(3, "- send it");
    EXPECT_EQ(model->stylingAction(), RewriteAction::keyTakeaways);
    EXPECT_FALSE(model->styleError());
    answer(4, "Send it today.");
    EXPECT_EQ(model->displayedText(), "Send it today.");
    after(20);  // the superseded budgets never fire
    EXPECT_FALSE(model->styleError());
}

TEST_F(PreviewContent, EditingKeepsTheUsersWords) {
    model->startStyle(RewriteAction::soundConfident);
    model->pressMiddle();  // Edit
    EXPECT_TRUE(model->isEditing());
    model->setEditedText("send it today please");
    answer(0, "Send it today.");
    EXPECT_EQ(model->editedText(), "send it today please");
    EXPECT_EQ(model->styleError(), "Sound Confident not applied \u2014 your edits were kept");
    model->pressMiddle();  // Done
    EXPECT_EQ(calls, (std::vector<std::string>{"startEditing", "edit:send it today please|send it today"}));
}

TEST_F(PreviewContent, EditAfterARestyleLearnsOnlyTheUsersChange) {
    model->startStyle(RewriteAction::soundProfessional);
    answer(0, "Please send it today.");
    model->beginEditing();
    model->setEditedText("Please send it tomorrow.");
    model->pressPaste();
    EXPECT_EQ(calls.back(), "edit:Please send it tomorrow.|Please send it today.");
    model->pressDiscard();
    EXPECT_EQ(calls.back(), "discard");
}

TEST_F(PreviewContent, RestyleAnswerAfterTheContentWasRebuiltIsDropped) {
    // A slow local model answers after the next showing replaced this content: the answer must
    // not reach the content that is gone, nor the one that replaced it.
    model->startStyle(RewriteAction::soundProfessional);
    PreviewContentModel::Callbacks next;
    next.paste = [this] { calls.push_back("next:paste"); };
    model = std::make_unique<PreviewContentModel>("next text", std::move(next), *platform.loop);
    answer(0, "Please send it today.");
    after(20);
    EXPECT_EQ(model->displayedText(), "next text");
    EXPECT_FALSE(model->styleError());
    model->pressPaste();
    EXPECT_EQ(calls, (std::vector<std::string>{"next:paste"}));
}

TEST_F(PreviewContent, EscapeInTheEditorKeepsTheEditAndTheHintsFollowTheMode) {
    using Hints = std::vector<PreviewKeyHint>;
    const Hints reading{{"\u23CE", "Paste"}, {"E", "Edit"}, {"\u238B", "Discard"}};
    EXPECT_EQ(model->keyHints(), reading);
    model->beginEditing();
    EXPECT_EQ(model->keyHints(), (Hints{{"Ctrl+\u23CE", "Paste"}, {"\u23CE", "New line"}, {"\u238B", "Stop editing"}}));
    model->setEditedText("send it tomorrow");
    model->leaveEditing();
    EXPECT_FALSE(model->isEditing());
    EXPECT_EQ(model->displayedText(), "send it tomorrow");
    EXPECT_EQ(model->keyHints(), reading);
    // Pasted as shown; the user's change is still theirs to learn.
    model->pressPaste();
    EXPECT_EQ(calls, (std::vector<std::string>{"startEditing", "edit:send it tomorrow|send it today"}));

    // A restyle that answers after the user left the editor does not replace their words.
    model->startStyle(RewriteAction::fixWriting);
    model->beginEditing();
    model->setEditedText("send it on friday");
    model->leaveEditing();
    answer(0, "Send it today.");
    EXPECT_EQ(model->displayedText(), "send it on friday");
    EXPECT_EQ(model->styleError(), "Fix Writing not applied \u2014 your edits were kept");
}

TEST_F(PreviewContent, PlainPasteHandsBackTheDictatedText) {
    model->pressPaste();
    EXPECT_EQ(calls, (std::vector<std::string>{"paste"}));
}

}  // namespace
}  // namespace vantrel::ui::panels
