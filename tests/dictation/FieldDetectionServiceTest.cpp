/*
 * Checks how the focused field is sorted into kinds, and how spans between the marks of a
 * dictation are measured and printed. The two detection tests create a MemoryPlatform, put a
 * SettableAccessibility into its services, set what that reports and then call the static
 * FieldDetectionService, which finds it through those services. Results are read from the return
 * value and from the platform's log, which keeps growing through a test until it is cleared. The
 * trace test needs no platform and works on fixed offsets from one start time.
 */
#include "dictation/DictationLatencyTrace.h"
#include "dictation/FieldDetectionService.h"

#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableAccessibility.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

TEST(FieldDetection, ClassifiesTheFocusedElement) {
    MemoryPlatform p;
    auto accessibility = std::make_shared<SettableAccessibility>();
    // The test and the services share this one object, so the setFocused calls below reach the
    // service without another update.
    Platform::update([&](Services& s) { s.accessibility = accessibility; });
    // The role is stronger than the subrole: a password field with "cc-number" is secure, not
    // sensitive. The subrole is matched without regard to case and inside longer words, so
    // "discard" is sensitive even on an element of role other that cannot be edited.
    struct Case {
        std::optional<FocusedElement> element;
        FocusedFieldKind kind;
    } cases[] = {
        {FocusedElement{AccessibilityRole::passwordField, "password text", "cc-number", true}, FocusedFieldKind::secure},
        {FocusedElement{AccessibilityRole::textField, "entry", "CC-CVV", true}, FocusedFieldKind::sensitive},
        {FocusedElement{AccessibilityRole::textField, "entry", "billing-Credit-number", true}, FocusedFieldKind::sensitive},
        {FocusedElement{AccessibilityRole::other, "panel", "discard", false}, FocusedFieldKind::sensitive},
        {FocusedElement{AccessibilityRole::textField, "entry", "ssn", true}, FocusedFieldKind::sensitive},
        {FocusedElement{AccessibilityRole::textField, "entry", "", true}, FocusedFieldKind::standard},
        {FocusedElement{AccessibilityRole::textArea, "text", "email", true}, FocusedFieldKind::standard},
        {FocusedElement{AccessibilityRole::other, "combo box", "", true}, FocusedFieldKind::other},
        {std::nullopt, FocusedFieldKind::other},
    };
    for (const auto& c : cases) {
        accessibility->setFocused(c.element);
        EXPECT_EQ(FieldDetectionService::detectFocusedField(), c.kind);
    }
    EXPECT_TRUE(p.log->contains("[INFO] FieldDetection: detected secure text field"));
    // The subrole is logged in lower case, although the table gave "CC-CVV".
    EXPECT_TRUE(p.log->contains("[INFO] FieldDetection: detected sensitive field (subrole: cc-cvv)"));
    EXPECT_EQ(p.log->lines().front().category, "fieldDetection");

    // Without trust nothing is readable: other, and nothing logged.
    p.log->clear();
    accessibility->setTrusted(false);
    // The same role gave secure in the table, so other can only come from the missing trust.
    accessibility->setFocused(FocusedElement{AccessibilityRole::passwordField, "password text", "", true});
    EXPECT_EQ(FieldDetectionService::detectFocusedField(), FocusedFieldKind::other);
    EXPECT_TRUE(p.log->lines().empty());
    EXPECT_TRUE(isProtected(FocusedFieldKind::secure));
    EXPECT_FALSE(isProtected(FocusedFieldKind::other));
}

// Only a definite answer about the focused field releases a dictation from protection.
TEST(FieldDetection, OnlyAnAnswerReleasesTheProtection) {
    MemoryPlatform p;
    auto accessibility = std::make_shared<SettableAccessibility>();
    Platform::update([&](Services& s) { s.accessibility = accessibility; });
    using Status = FocusQuery::Status;
    const FocusedElement password{AccessibilityRole::passwordField, "password text", "", true};
    const FocusedElement entry{AccessibilityRole::textField, "entry", "", true};
    // The timeout, busy and not ready rows carry an element on purpose: it must be ignored, so a
    // password field behind a timeout is unknown, not secure. An empty element means other when
    // the query was answered, but unknown when the status is unfocused.
    struct Case {
        const char* name;
        Status status;
        std::optional<FocusedElement> element;
        FocusedFieldKind kind;
        // Empty when no element was read, which is different from a field known to be read-only.
        std::optional<bool> editable;
    } cases[] = {
        {"secure", Status::answered, password, FocusedFieldKind::secure, true},
        {"ordinary", Status::answered, entry, FocusedFieldKind::standard, true},
        {"nothing accessible there", Status::answered, std::nullopt, FocusedFieldKind::other, std::nullopt},
        {"timeout", Status::timedOut, password, FocusedFieldKind::unknown, std::nullopt},
        {"busy", Status::busy, entry, FocusedFieldKind::unknown, std::nullopt},
        {"not ready", Status::notReady, entry, FocusedFieldKind::unknown, std::nullopt},
        {"nothing focused in an accessible application", Status::unfocused, std::nullopt, FocusedFieldKind::unknown,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accessibility->setStatus(c.status);
        accessibility->setFocused(c.element);
        const auto detected = FieldDetectionService::detect(31337);
        // The process id must reach the query unchanged, whatever status comes back.
        EXPECT_EQ(accessibility->askedProcess(), 31337);
        EXPECT_EQ(detected.kind, c.kind);
        EXPECT_EQ(detected.editable, c.editable);
        // Unknown is protected like secure, while other is not. The table has no sensitive row, so
        // nothing is settled here for that kind.
        EXPECT_EQ(isProtected(detected.kind), c.kind == FocusedFieldKind::secure || c.kind == FocusedFieldKind::unknown);
    }
    EXPECT_TRUE(p.log->contains("FieldDetection: no answer about the focused field (timed out)"));
}

TEST(DictationLatencyTrace, DurationsAndFormat) {
    using Mark = DictationLatencyTrace::Mark;
    const WallTime t0 = std::chrono::system_clock::now();
    auto trace = DictationLatencyTrace::startedAt(t0);
    // 1250 ms after the press, hence "1.25s" below.
    trace.set(Mark::hotkeyReleased, t0 + std::chrono::milliseconds(1250));
    trace.set(Mark::pasteCompleted, t0 - std::chrono::seconds(3));  // the wall clock was set back
    EXPECT_EQ(DictationLatencyTrace::format(trace.duration(Mark::hotkeyPressed, Mark::hotkeyReleased)), "1.25s");
    // The raw span is minus three seconds; it is held at zero, not printed as negative.
    EXPECT_EQ(DictationLatencyTrace::format(trace.duration(Mark::hotkeyPressed, Mark::pasteCompleted)), "0.00s");
    // This mark was never set, and a missing mark must stay distinct from a span of zero.
    EXPECT_EQ(DictationLatencyTrace::format(trace.duration(Mark::hotkeyPressed, Mark::polishStarted)), "n/a");

    // A new press starts over with only the press.
    trace = DictationLatencyTrace::startedAt(t0 + std::chrono::seconds(10));
    int present = 0;
    // has_value adds 0 or 1 per mark, so a total of 1 shows that the release and paste marks of
    // the earlier press are gone.
    for (const auto& m : trace.marks) present += m.has_value();
    EXPECT_EQ(present, 1);
    EXPECT_EQ(trace.get(Mark::hotkeyPressed), t0 + std::chrono::seconds(10));
}
