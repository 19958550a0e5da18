#include "snippets/JsonDecodeError.h"
#include "snippets/RecordJson.h"
#include "snippets/RewriteMode.h"
#include "snippets/Snippet.h"
#include "snippets/SnippetCategory.h"

#include <gtest/gtest.h>

using namespace vantrel;
using Json = nlohmann::json;

TEST(SnippetCategory, SevenRawValuesInOrderAndExactMatching) {
    const std::vector<std::string_view> raws = {"Signature", "Link", "Template", "Code", "Response", "Personal", "General"};
    const auto all = allSnippetCategories();
    ASSERT_EQ(all.size(), raws.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(rawValue(all[i]), raws[i]);
        EXPECT_EQ(snippetCategoryFromRawValue(raws[i]), all[i]);
        EXPECT_EQ(std::hash<SnippetCategory>{}(all[i]), std::hash<std::string_view>{}(raws[i]));
    }
    for (const char* bad : {"general", "GENERAL", " General", ""}) EXPECT_FALSE(snippetCategoryFromRawValue(bad));
}

TEST(Snippet, MinimalObjectTakesFallbacksAndWritesThemBack) {
    const auto s = Snippet::fromJson(Json::parse(R"({"id":"A","title":"Sig","cue":"my sig","content":"Best"})"), "s");
    EXPECT_EQ(s.category, SnippetCategory::general);
    EXPECT_TRUE(s.isEnabled);
    EXPECT_FALSE(s.lastUsed);
    EXPECT_FALSE(s.enabledAppBundleIDs);
    EXPECT_EQ(s.toJson().dump(),
              R"({"id":"A","title":"Sig","cue":"my sig","content":"Best","category":"General","isEnabled":true})");
}

TEST(Snippet, FullObjectRoundTripsWithDateAndEmptyAppList) {
    const std::string text =
        R"({"id":"B","title":"T","cue":"c","content":"x","category":"Code","isEnabled":false,)"
        R"("lastUsed":795168000.25,"enabledAppBundleIDs":[]})";
    const auto s = Snippet::fromJson(Json::parse(text), "s");
    ASSERT_TRUE(s.lastUsed);
    // 795168000 s after 2001-01-01 is 2026-03-14 08:00:00 UTC.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*s.lastUsed), 978307200 + 795168000);
    ASSERT_TRUE(s.enabledAppBundleIDs);
    EXPECT_TRUE(s.enabledAppBundleIDs->empty());
    EXPECT_EQ(Json::parse(s.toJson().dump()), Json::parse(text));
    EXPECT_EQ(Snippet::fromJson(Json::parse(s.toJson().dump()), "s"), s);
}

TEST(Snippet, DateWithFractionSurvivesManyRoundTrips) {
    for (double seconds : {0.0, -1.5, 795168000.123456, 1.0e9 + 0.1, 123.000000001}) {
        const auto date = recordjson::dateFromSecondsSinceReferenceDate(seconds);
        EXPECT_EQ(recordjson::secondsSinceReferenceDate(date), seconds);
    }
}

TEST(Snippet, MalformedElementsAreErrorsNamingWhere) {
    struct Case {
        const char* json;
        const char* path;
    };
    const Case cases[] = {
        {R"({"title":"T","cue":"c","content":"x"})", "s.id"},
        {R"({"id":null,"title":"T","cue":"c","content":"x"})", "s.id"},
        {R"({"id":"A","title":"T","cue":"c","content":"x","category":"general"})", "s.category"},
        {R"({"id":"A","title":"T","cue":"c","content":"x","isEnabled":"yes"})", "s.isEnabled"},
        {R"({"id":"A","title":"T","cue":"c","content":"x","isEnabled":1})", "s.isEnabled"},
        {R"({"id":"A","title":"T","cue":"c","content":"x","lastUsed":"2026-01-01"})", "s.lastUsed"},
        {R"({"id":"A","title":"T","cue":"c","content":"x","enabledAppBundleIDs":["a",null]})", "s.enabledAppBundleIDs[1]"},
        {R"({"id":"A","title":7,"cue":"c","content":"x"})", "s.title"},
        {R"(["A"])", "s"},
    };
    for (const auto& c : cases) {
        try {
            Snippet::fromJson(Json::parse(c.json), "s");
            ADD_FAILURE() << "decoded: " << c.json;
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.path(), c.path) << c.json;
        }
        // Collecting, as a load does, only a record without a readable id (or not a record) is lost;
        // any other bad field takes its fallback and is named.
        std::vector<std::string> rejected;
        const bool keyless = std::string_view(c.path) == "s.id" || std::string_view(c.path) == "s";
        try {
            const auto kept = Snippet::fromJson(Json::parse(c.json), "s", &rejected);
            EXPECT_FALSE(keyless) << c.json;
            EXPECT_EQ(kept.id, "A");
            EXPECT_EQ(kept.content, "x");
            ASSERT_EQ(rejected.size(), 1u) << c.json;
            EXPECT_EQ(rejected[0].rfind(c.path, 0), 0u) << rejected[0];
        } catch (const JsonDecodeError& e) {
            EXPECT_TRUE(keyless) << c.json;
        }
    }
}

TEST(Snippet, NullOptionalKeysCountAsAbsent) {
    const auto s = Snippet::fromJson(
        Json::parse(R"({"id":"A","title":"T","cue":"c","content":"x","category":null,"isEnabled":null,)"
                    R"("lastUsed":null,"enabledAppBundleIDs":null,"extra":{"ignored":true}})"),
        "s");
    EXPECT_EQ(s.category, SnippetCategory::general);
    EXPECT_TRUE(s.isEnabled);
    EXPECT_FALSE(s.lastUsed);
    EXPECT_FALSE(s.enabledAppBundleIDs);
}

TEST(Snippet, EqualityComparesEveryFieldAndCanonicalText) {
    Snippet a;
    a.id = "A";
    a.title = "T";
    a.cue = "c";
    a.content = "x";
    Snippet b = a;
    EXPECT_EQ(a, b);
    b.lastUsed = platform::WallTime{};
    EXPECT_NE(a, b) << "differ only in lastUsed";
    b = a;
    b.enabledAppBundleIDs = std::vector<std::string>{};
    EXPECT_NE(a, b) << "absent list is not an empty list";
    b = a;
    a.title = "caf\xC3\xA9";   // é precomposed
    b.title = "cafe\xCC\x81";  // e + combining acute
    EXPECT_EQ(a, b);
    b.title = "CAF\xC3\x89";
    EXPECT_NE(a, b) << "case counts";
}

TEST(RewriteMode, FallbacksOptionalCueAndRoundTrip) {
    const auto m = RewriteMode::fromJson(Json::parse(R"({"id":"m1","name":"Pirate","prompt":"Talk like a pirate"})"), "m");
    EXPECT_TRUE(m.isEnabled);
    EXPECT_EQ(m.icon, "sparkles");
    EXPECT_FALSE(m.voiceCue);
    EXPECT_EQ(m.toJson().dump(), R"({"id":"m1","name":"Pirate","prompt":"Talk like a pirate","isEnabled":true,"icon":"sparkles"})");

    const std::string full = R"({"id":"m2","name":"N","prompt":"P","voiceCue":"pirate mode","isEnabled":false,"icon":"flag"})";
    const auto withCue = RewriteMode::fromJson(Json::parse(full), "m");
    EXPECT_EQ(withCue.toJson().dump(), full);
    EXPECT_EQ(RewriteMode::fromJson(Json::parse(withCue.toJson().dump()), "m"), withCue);
    EXPECT_NE(withCue, m);
}

TEST(RewriteMode, MalformedValuesAreErrors) {
    for (const char* bad : {R"({"id":"m","name":"N"})", R"({"id":"m","name":"N","prompt":"P","voiceCue":3})",
                            R"({"id":"m","name":"N","prompt":"P","icon":false})", R"("m")"}) {
        EXPECT_THROW(RewriteMode::fromJson(Json::parse(bad), "m"), JsonDecodeError) << bad;
    }
    std::vector<std::string> rejected;
    const auto kept = RewriteMode::fromJson(Json::parse(R"({"id":"m","name":"N","prompt":"P","voiceCue":3,"icon":false})"),
                                            "m", &rejected);
    EXPECT_EQ(kept.prompt, "P");
    EXPECT_FALSE(kept.voiceCue);
    EXPECT_EQ(kept.icon, "sparkles");
    EXPECT_EQ(rejected.size(), 2u);
}
