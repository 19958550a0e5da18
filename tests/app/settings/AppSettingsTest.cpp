/*
 * Checks how the settings are written to and read from one JSON document, first as pure text and
 * then through an in-memory platform's stored defaults. The strict decode fills in missing or null
 * keys, moves legacy keys over and throws on a value it cannot accept. The load used at launch
 * does not throw for such a document: it salvages the fields it can, keeps the original bytes
 * under a separate key and logs one warning. The coding tests need no platform, while the store
 * tests plant raw bytes under the settings key, load them, and then look at the result, the kept
 * copies and the log together. Loading leaves the stored document alone; saving is what replaces
 * it.
 */
#include "app/AppSettings.h"
#include "app/UnreadableSettingsArchive.h"
#include "snippets/RecordJson.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantrel;
using namespace vantrel::platform::memory;
using Json = nlohmann::json;

namespace {

// Both helpers copy byte for byte, with no terminator added, so a document can be compared exactly
// with what was stored.
platform::Bytes bytesOf(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }
std::string textOf(const platform::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The pieces join into one compact line that is compared as a string, so key order, spacing and
// values all count. A new setting or a changed default has to be entered here at its place in the
// encoding order, and the key count of 47 in the tests below moves with it.
constexpr std::string_view kDefaultDocument =
    R"({"transcribeShortcut":"option+space","cancelShortcut":"escape","selectedLanguage":"auto",)"
    R"("postProcessEnabled":true,"postProcessProviderId":"apple_intelligence","safeModeEnabled":false,)"
    R"("pasteMethod":"Clipboard","clipboardHandling":"Don't modify","showOverlay":true,"overlayPosition":"Bottom",)"
    R"("showTrayIcon":true,"fontSizeScale":"Standard","appLanguage":"en","smartFieldDetection":true,)"
    R"("smartContextEnabled":true,"toneByApp":{},"providerByApp":{},"rewriteModeByApp":{},"previewByApp":{},)"
    R"("previewBeforePaste":false,"audioFeedbackEnabled":true,"audioFeedbackStyle":"Classic Chime",)"
    R"("rewriteShortcut":"option+shift+space","refinementTone":"Professional","autoCorrectHesitations":true,)"
    R"("conciseness":"Standard","jargonHandling":"Preserve","punctuationMode":"Auto","polishLevel":"Full",)"
    R"("defaultPolishRewriteActionId":"fix_writing","protectedWords":[],"customKeywords":[],"customReplacements":{},)"
    R"("snippets":[],"rewriteModes":[],"paletteHiddenRewriteActions":[],"mlTamrinModelSize":"pro",)"
    R"("mlTamrinDownloaded":false,"mlTamrinIdleUnloadMinutes":10,"historyRetentionDays":90,)"
    R"("polishEnableActiveVoiceRewrite":true,"polishEnableEmailComposition":true,"polishEnableHedgingRemoval":true,)"
    R"("polishEnableRunOnSplitting":true,"polishEnableToneVocabularySwap":true,"polishEnableJargonSimplify":true,)"
    R"("polishEnableShortenLongSentences":true})";

}  // namespace

// The string comparison fixes the order and values together; the loop then ties the same order to
// the list that encodingOrder() publishes, and names the first key out of place when they drift
// apart.
TEST(AppSettingsCoding, DefaultsEncodeAll47KeysInOrder) {
    const AppSettings defaults;
    EXPECT_EQ(defaults.encode(), kDefaultDocument);
    std::vector<std::string> keys;
    // items() only refers to its document, so the document is held in a named local that lives as
    // long as the loop.
    const auto document = defaults.toJson();
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    // An assertion rather than an expectation, so that the loop does not index two lists of
    // unexpected length.
    ASSERT_EQ(keys.size(), 47u);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], AppSettings::encodingOrder()[i]);
}

// Documents that decode, and what they decode to.
TEST(AppSettingsCoding, ForgivingPerKey) {
    // Each case carries its own check as a function, because the cases look at different fields of
    // the decoded settings.
    struct Case {
        const char* name;
        const char* document;
        std::function<void(const AppSettings&)> check;
    };
    // Three rules run through these cases. A missing or null key takes its default, a current key
    // that is not null wins outright over its legacy name without merging, and an unknown rewrite
    // action id falls back instead of failing the document.
    const Case cases[] = {
        {"empty object", "{}", [](const AppSettings& s) { EXPECT_EQ(s.encode(), kDefaultDocument); }},
        {"feedback off without style", R"({"audioFeedbackEnabled":false})",
         [](const AppSettings& s) { EXPECT_EQ(s.audioFeedbackStyle, AudioFeedbackStyle::off); }},
        {"feedback on with style Off", R"({"audioFeedbackEnabled":true,"audioFeedbackStyle":"Off"})",
         [](const AppSettings& s) {
             // The style is derived from the flag only when it is missing or null. Here both are
             // given, so flag true and style Off are kept side by side, even though they disagree.
             EXPECT_TRUE(s.audioFeedbackEnabled);
             EXPECT_EQ(s.audioFeedbackStyle, AudioFeedbackStyle::off);
         }},
        {"feedback off with style null", R"({"audioFeedbackEnabled":false,"audioFeedbackStyle":null})",
         [](const AppSettings& s) { EXPECT_EQ(s.audioFeedbackStyle, AudioFeedbackStyle::off); }},
        {"Bright Pop", R"({"audioFeedbackStyle":"Bright Pop"})",
         [](const AppSettings& s) { EXPECT_EQ(s.audioFeedbackStyle, AudioFeedbackStyle::bright); }},
        {"legacy styleByApp", R"({"styleByApp":{"com.apple.mail":"Proofread"}})",
         [](const AppSettings& s) {
             // Map values are kept as stored; the session validates them when it uses them.
             EXPECT_EQ(s.rewriteModeByApp, (std::map<std::string, std::string>{{"com.apple.mail", "Proofread"}}));
         }},
        {"current key wins over styleByApp",
         R"({"styleByApp":{"a":"make_shorter"},"rewriteModeByApp":{"b":"make_longer"}})",
         [](const AppSettings& s) { EXPECT_EQ(s.rewriteModeByApp, (std::map<std::string, std::string>{{"b", "make_longer"}})); }},
        {"null current key falls back to styleByApp", R"({"styleByApp":{"a":"fix_writing"},"rewriteModeByApp":null})",
         [](const AppSettings& s) { EXPECT_EQ(s.rewriteModeByApp.size(), 1u); }},
        {"malformed legacy key is not read when the current one is present",
         R"({"styleByApp":42,"rewriteModeByApp":{},"customStyles":"x","rewriteModes":[]})",
         [](const AppSettings& s) { EXPECT_TRUE(s.rewriteModeByApp.empty() && s.rewriteModes.empty()); }},
        {"legacy customStyles", R"({"customStyles":[{"id":"m","name":"Pirate","prompt":"Arr"}]})",
         [](const AppSettings& s) {
             // The assertion leaves only this lambda, which is enough to keep the element access
             // below from running on an empty list.
             ASSERT_EQ(s.rewriteModes.size(), 1u);
             EXPECT_EQ(s.rewriteModes[0].name, "Pirate");
         }},
        {"current key wins over customStyles",
         R"({"customStyles":[{"id":"old","name":"O","prompt":"P"}],"rewriteModes":[{"id":"new","name":"N","prompt":"P"}]})",
         [](const AppSettings& s) {
             // One entry, not two: the legacy list is ignored as a whole and its "old" entry is
             // not appended.
             ASSERT_EQ(s.rewriteModes.size(), 1u);
             EXPECT_EQ(s.rewriteModes[0].id, "new");
         }},
        {"legacy action name", R"({"defaultPolishRewriteActionId":"Summary"})",
         [](const AppSettings& s) { EXPECT_EQ(s.defaultPolishRewriteActionId, "key_takeaways"); }},
        {"unknown action id", R"({"defaultPolishRewriteActionId":"summarise please"})",
         [](const AppSettings& s) { EXPECT_EQ(s.defaultPolishRewriteActionId, "fix_writing"); }},
        {"empty action id", R"({"defaultPolishRewriteActionId":""})",
         [](const AppSettings& s) { EXPECT_EQ(s.defaultPolishRewriteActionId, "fix_writing"); }},
        {"null action id", R"({"defaultPolishRewriteActionId":null})",
         [](const AppSettings& s) { EXPECT_EQ(s.defaultPolishRewriteActionId, "fix_writing"); }},
        {"hidden actions normalised", R"({"paletteHiddenRewriteActions":["Tighten","make_shorter","nope"]})",
         [](const AppSettings& s) { EXPECT_EQ(s.paletteHiddenRewriteActions, std::vector<std::string>{"make_shorter"}); }},
        {"retention null", R"({"historyRetentionDays":null})",
         [](const AppSettings& s) { EXPECT_EQ(s.historyRetentionDays, 90); }},
        {"retention forever", R"({"historyRetentionDays":-1})",
         [](const AppSettings& s) {
             // The value -1 stands for keeping history forever, so it must survive both reading
             // and writing instead of being treated as out of range and replaced by 90.
             EXPECT_EQ(s.historyRetentionDays, -1);
             EXPECT_EQ(s.toJson()["historyRetentionDays"], -1);
         }},
        {"retention 0 kept", R"({"historyRetentionDays":0})",
         [](const AppSettings& s) { EXPECT_EQ(s.historyRetentionDays, 0); }},
        {"idle unload never", R"({"mlTamrinIdleUnloadMinutes":0})",
         [](const AppSettings& s) { EXPECT_EQ(s.localModelIdleUnloadMinutes, 0); }},
        {"integral float for an integer", R"({"mlTamrinIdleUnloadMinutes":30.0})",
         [](const AppSettings& s) { EXPECT_EQ(s.localModelIdleUnloadMinutes, 30); }},
        {"unknown keys ignored", R"({"someFutureKey":{"deep":[1,2]},"showOverlay":false})",
         [](const AppSettings& s) {
             EXPECT_FALSE(s.showOverlay);
             // Unknown keys are tolerated but not carried along, so a load followed by a save
             // drops them from the document.
             EXPECT_FALSE(s.toJson().contains("someFutureKey"));
         }},
        {"nulls everywhere", R"({"transcribeShortcut":null,"toneByApp":null,"snippets":null,"mlTamrinIdleUnloadMinutes":null})",
         [](const AppSettings& s) { EXPECT_EQ(s.encode(), kDefaultDocument); }},
        {"maps and lists", R"({"toneByApp":{"com.slack":"Casual"},"providerByApp":{"x":"rule_based"},)"
                           R"("previewByApp":{"y":true},"protectedWords":["Kubernetes"],"customReplacements":{"k8s":"Kubernetes"}})",
         [](const AppSettings& s) {
             // The settings are const here, so at() is used; a missing entry throws and fails the
             // test.
             EXPECT_EQ(s.toneByApp.at("com.slack"), RefinementTone::casual);
             EXPECT_EQ(s.providerByApp.at("x"), "rule_based");
             EXPECT_TRUE(s.previewByApp.at("y"));
             EXPECT_EQ(s.protectedWords, std::vector<std::string>{"Kubernetes"});
             EXPECT_EQ(s.customReplacements.at("k8s"), "Kubernetes");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the macro so that the check after it can use the decoded value. A
        // document that is refused ends the whole test at that point, with the trace naming the
        // case.
        AppSettings s;
        ASSERT_NO_THROW(s = AppSettings::decode(c.document));
        c.check(s);
    }
}

// Documents that fail as a whole: the key is named, the stored value is not.
TEST(AppSettingsCoding, StrictPerValue) {
    // The path is where decoding must stop: a dot leads into a map entry and a zero-based index in
    // brackets into a list, as in snippets[0].category. It is empty when the document has no
    // usable root object, whether it is malformed, empty or of another JSON type.
    struct Case {
        const char* document;
        const char* path;
    };
    // For integers the limit is the value, not the spelling: 30.0 is accepted above, while 1.5 has
    // a fraction, true is a Boolean, "90" is text, and 1e30 is whole but far too large.
    // Enumeration values must match exactly, including case and the plain apostrophe.
    const Case cases[] = {
        {R"({"pasteMethod":"Paste"})", "pasteMethod"},
        {R"({"showOverlay":"SECRET"})", "showOverlay"},
        {R"({"showOverlay":1})", "showOverlay"},
        {R"({"clipboardHandling":"Don’t modify"})", "clipboardHandling"},
        {R"({"audioFeedbackStyle":"classic chime"})", "audioFeedbackStyle"},
        {R"({"audioFeedbackStyle":"Bright"})", "audioFeedbackStyle"},
        {R"({"fontSizeScale":"Extra large"})", "fontSizeScale"},
        {R"({"toneByApp":{"a":"casual"}})", "toneByApp.a"},
        {R"({"providerByApp":{"a":1}})", "providerByApp.a"},
        {R"({"previewByApp":{"a":"true"}})", "previewByApp.a"},
        {R"({"protectedWords":["a",2]})", "protectedWords[1]"},
        {R"({"customKeywords":"a,b"})", "customKeywords"},
        {R"({"historyRetentionDays":"90"})", "historyRetentionDays"},
        {R"({"historyRetentionDays":1.5})", "historyRetentionDays"},
        {R"({"mlTamrinIdleUnloadMinutes":true})", "mlTamrinIdleUnloadMinutes"},
        {R"({"mlTamrinIdleUnloadMinutes":1e30})", "mlTamrinIdleUnloadMinutes"},
        {R"({"defaultPolishRewriteActionId":3})", "defaultPolishRewriteActionId"},
        {R"({"paletteHiddenRewriteActions":"make_shorter"})", "paletteHiddenRewriteActions"},
        {R"({"snippets":[{"id":"x","title":"t","cue":"c"}]})", "snippets[0].content"},
        {R"({"snippets":[{"id":"x","title":"t","cue":"c","content":"SECRET","category":"general"}]})", "snippets[0].category"},
        {R"({"customStyles":[{"id":"m"}]})", "customStyles[0].name"},
        {R"({"styleByApp":[]})", "styleByApp"},
        {R"({"rewriteModes":{}})", "rewriteModes"},
        {R"([])", ""},
        {R"("appSettings")", ""},
        {R"({"pasteMethod":)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        try {
            AppSettings::decode(c.document);
            // Reached only when decode returned instead of throwing. An exception of another type
            // is not caught here and fails the test as well.
            ADD_FAILURE() << "decoded: " << c.document;
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.path(), c.path) << c.document;
            // SECRET is planted once as the rejected value itself and once as the valid content
            // beside a rejected category, so neither may leak into a message that could end up in
            // a log.
            EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos) << e.what();
        }
    }
}

// Fills the fields with awkward values: a line break and braces in a snippet, non-ASCII text, a
// fractional date and optional members that are set. Comparing the second encoding with the first
// then covers the whole document, not just the fields compared by name.
TEST(AppSettingsCoding, RichValueRoundTrips) {
    AppSettings s;
    s.pasteMethod = PasteMethod::hybrid;
    s.fontSizeScale = FontSizeScale::extraLarge;
    // Leaves the optional without a value, which is different from both 0 and -1 and is written as
    // null.
    s.historyRetentionDays.reset();
    s.toneByApp = {{"com.apple.mail", RefinementTone::email}};
    s.rewriteModeByApp = {{"com.slack", "sound_friendly"}};
    s.customKeywords = {"Vantrel", "naïve"};
    Snippet snippet;
    snippet.id = "S1";
    snippet.title = "Address";
    snippet.cue = "my address";
    snippet.content = "1 Main St\n{{date}}";
    snippet.category = SnippetCategory::personal;
    // The half second shows that the date keeps its fraction through the JSON number.
    snippet.lastUsed = recordjson::dateFromSecondsSinceReferenceDate(795168000.5);
    snippet.enabledAppBundleIDs = std::vector<std::string>{"org.mozilla.firefox"};
    s.snippets = {snippet};
    RewriteMode mode;
    mode.id = "template-pirate";
    mode.name = "Pirate";
    mode.prompt = "Arr";
    mode.voiceCue = "pirate";
    s.rewriteModes = {mode};
    s.paletteHiddenRewriteActions = {"bullet_points"};
    s.localModelIdleUnloadMinutes = 0;

    const std::string encoded = s.encode();
    EXPECT_NE(encoded.find(R"("historyRetentionDays":null)"), std::string::npos);
    AppSettings back = AppSettings::decode(encoded);
    // Null retention reads back as 90: the document never holds "none" after a load.
    EXPECT_EQ(back.historyRetentionDays, 90);
    // Retention is the one field that reading changes, from null to 90. It is emptied again so
    // that the two encodings can be compared as complete strings.
    back.historyRetentionDays.reset();
    EXPECT_EQ(back.encode(), encoded);
    EXPECT_EQ(back.snippets, s.snippets);
    EXPECT_EQ(back.rewriteModes, s.rewriteModes);
}

TEST(AppSettingsCoding, InvalidUtf8IsReplacedNotAllowedToLoseTheDocument) {
    AppSettings s;
    // The bytes FF and FE cannot occur in UTF-8. The second escape ends before the "t" of "text"
    // because that is not a hexadecimal digit, so exactly two bad bytes are stored.
    s.customKeywords = {"ok", std::string("bad\xFF\xFEtext")};
    const std::string encoded = s.encode();
    const AppSettings back = AppSettings::decode(encoded);
    EXPECT_EQ(back.customKeywords[0], "ok");
    // Each bad byte becomes one replacement character of its own and the text around it is
    // untouched, so the string changes but the document still decodes.
    EXPECT_EQ(back.customKeywords[1], "bad\uFFFD\uFFFDtext");
}

// Every raw value of every enumeration, through the document; one near miss of each fails it.
TEST(SettingsEnumerations, EveryRawValueDecodesAndEncodesBack) {
    // The field is a pointer to member, from which the enumeration type is deduced, so one lambda
    // serves all the enumerations. The raw strings must be listed in the order of allCases(),
    // since the two lists are compared index by index.
    auto check = [](auto field, const char* key, std::vector<std::string> raws, const char* bad) {
        using E = std::remove_cvref_t<decltype(AppSettings{}.*field)>;
        const auto cases = allCases<E>();
        // Guards the indexing below and catches a case added to the enumeration but not here. It
        // returns from this lambda only, so the calls for the other enumerations still run.
        ASSERT_EQ(cases.size(), raws.size()) << key;
        for (std::size_t i = 0; i < raws.size(); ++i) {
            EXPECT_EQ(rawValue(cases[i]), raws[i]);
            EXPECT_EQ(fromRawValue<E>(raws[i]), cases[i]);
            // The hash of a case has to equal the hash of its raw string, not of its numeric
            // position.
            EXPECT_EQ(std::hash<E>{}(cases[i]), std::hash<std::string_view>{}(raws[i]));
            // A braced list holding one pair that starts with a string becomes a JSON object, so
            // this produces a document such as {"pasteMethod":"Direct"} with everything else left
            // to the defaults.
            const AppSettings s = AppSettings::decode(Json{{key, raws[i]}}.dump());
            EXPECT_EQ(s.*field, cases[i]) << key << "=" << raws[i];
            EXPECT_EQ(s.toJson()[key], raws[i]);
        }
        EXPECT_FALSE(fromRawValue<E>(bad));
        EXPECT_THROW(AppSettings::decode(Json{{key, bad}}.dump()), JsonDecodeError) << key << "=" << bad;
        // Cases are stored by name only, so a number is refused even where it would be a valid
        // position in the enumeration.
        EXPECT_THROW(AppSettings::decode(Json{{key, 0}}.dump()), JsonDecodeError) << key << " as a number";
    };
    check(&AppSettings::pasteMethod, "pasteMethod", {"Direct", "Clipboard", "Hybrid"}, "direct");
    // The near miss differs only in its apostrophe, the typographic U+2019 in place of the plain
    // one.
    check(&AppSettings::clipboardHandling, "clipboardHandling", {"Don't modify", "Preserve content", "Clear before paste"},
          "Don\u2019t modify");
    check(&AppSettings::overlayPosition, "overlayPosition", {"Top", "Bottom", "Left", "Right"}, "Center");
    check(&AppSettings::fontSizeScale, "fontSizeScale", {"Small", "Standard", "Large", "Extra Large"}, "Extra large");
    check(&AppSettings::audioFeedbackStyle, "audioFeedbackStyle",
          {"Off", "Classic Chime", "Soft Tap", "Minimal Beep", "Bright Pop"}, "classic chime");
    check(&AppSettings::refinementTone, "refinementTone", {"Professional", "Casual", "Email"}, "Formal");
    // The leading space shows that raw values are not trimmed before they are matched.
    check(&AppSettings::conciseness, "conciseness", {"Brief", "Standard", "Elaborate"}, " Brief");
    check(&AppSettings::jargonHandling, "jargonHandling", {"Preserve", "Simplify", "Explain"}, "PRESERVE");
    check(&AppSettings::punctuationMode, "punctuationMode", {"Auto", "None"}, "Automatic");
    check(&AppSettings::polishLevel, "polishLevel", {"Full", "Minimal", "None"}, "Off");
    EXPECT_DOUBLE_EQ(sizeFactor(FontSizeScale::small), 0.85);
    EXPECT_DOUBLE_EQ(sizeFactor(FontSizeScale::extraLarge), 1.5);
}

// Each test gets a fresh platform, so stored values, kept copies and log lines start out empty.
// AppSettings::load() and save() are not handed the platform, so it has to exist before they are
// called and stay alive while they run.
struct AppSettingsStore : ::testing::Test {
    MemoryPlatform platform;

    // Writes past AppSettings::save(), which makes it possible to plant bytes that no save would
    // produce.
    void store(std::string_view document) { platform.defaults->setData("appSettings", bytesOf(document)); }
    // Needs data under the settings key, because the result of the lookup is dereferenced without
    // a check.
    std::string stored() { return textOf(*platform.defaults->data("appSettings")); }
};

// An absent document is not a damaged one: retention is the normal 90 rather than the -1 of the
// unreadable case, and nothing is kept aside or logged.
TEST_F(AppSettingsStore, NothingStoredLoadsDefaults) {
    EXPECT_EQ(AppSettings::load().encode(), kDefaultDocument);
    EXPECT_TRUE(UnreadableSettingsArchive::keptKeys(*platform.defaults).empty());
    EXPECT_TRUE(platform.log->lines().empty());
}

TEST_F(AppSettingsStore, SaveStoresTheEncodedBytesAndLoadReadsThem) {
    AppSettings s;
    s.selectedLanguage = "en-GB";
    s.save();
    EXPECT_EQ(stored(), s.encode());
    EXPECT_EQ(AppSettings::load().selectedLanguage, "en-GB");
}

// Loading alone does not migrate the stored text. The move happens because save writes the
// complete current form, hence again 47 keys and neither the legacy names nor the unknown one.
TEST_F(AppSettingsStore, LegacyKeysMoveToCurrentKeysAtTheNextSave) {
    store(R"({"styleByApp":{"a":"make_shorter"},"customStyles":[{"id":"m","name":"N","prompt":"P"}],"extra":1})");
    AppSettings::load().save();
    const Json doc = Json::parse(stored());
    EXPECT_FALSE(doc.contains("styleByApp"));
    EXPECT_FALSE(doc.contains("customStyles"));
    EXPECT_FALSE(doc.contains("extra"));
    EXPECT_EQ(doc["rewriteModeByApp"]["a"], "make_shorter");
    EXPECT_EQ(doc["rewriteModes"][0]["id"], "m");
    EXPECT_EQ(doc.size(), 47u);
}

TEST_F(AppSettingsStore, UnreadableValuesTakeTheirDefaultsAndTheDocumentIsKeptAside) {
    // Mixes a wrong type, two unknown enumeration cases and a snippet with most of its fields
    // missing among valid values, so that salvage can be checked field by field within one
    // document.
    const std::string damaged =
        R"({"showOverlay":"yes","overlayPosition":"Middle","selectedLanguage":"en-GB","historyRetentionDays":-1,)"
        R"("snippets":[{"id":"1","title":"Bank","cue":"iban","content":"SECRET-IBAN"},{"id":"2","category":"Nope"},)"
        R"({"id":"3","title":"Sig","cue":"sig","content":"Regards"}],)"
        R"("rewriteModes":[{"id":"m","name":"Formal","prompt":"P"}]})";
    store(damaged);
    const AppSettings loaded = AppSettings::load();
    EXPECT_TRUE(loaded.showOverlay);                                // wrong type: its default
    EXPECT_EQ(loaded.overlayPosition, OverlayPosition::bottom);     // unknown case: its default
    EXPECT_EQ(loaded.selectedLanguage, "en-GB");                    // every other field kept
    EXPECT_EQ(loaded.historyRetentionDays, -1);
    ASSERT_EQ(loaded.snippets.size(), 3u);                          // a bad field costs only itself
    // The content is valid and must be loaded, yet the log check below makes sure that the same
    // text is not written there.
    EXPECT_EQ(loaded.snippets[0].content, "SECRET-IBAN");
    EXPECT_EQ(loaded.snippets[1].id, "2");
    EXPECT_EQ(loaded.snippets[1].category, SnippetCategory::general);
    EXPECT_EQ(loaded.snippets[2].id, "3");
    ASSERT_EQ(loaded.rewriteModes.size(), 1u);
    EXPECT_EQ(loaded.rewriteModes[0].name, "Formal");

    const auto kept = UnreadableSettingsArchive::keptKeys(*platform.defaults);
    ASSERT_EQ(kept.size(), 1u);
    // The suffix is the platform's time in UTC to the second. It starts at 090000Z here, and after
    // the loop is advanced by 3600 seconds the next copy carries 100000Z.
    EXPECT_EQ(kept[0], "appSettingsUnreadable_20260314T090000Z");
    EXPECT_EQ(textOf(*platform.defaults->data(kept[0])), damaged);
    EXPECT_EQ(stored(), damaged) << "the stored document stays until the next save";

    const auto lines = platform.log->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "settings");
    // All problems are joined into a single line, in the order shown, each with its path and what
    // was expected but without the value found.
    EXPECT_NE(lines[0].line.find("[WARNING] Settings document has values that could not be read (showOverlay: expected "
                                 "a Boolean; overlayPosition: not a OverlayPosition value; snippets[1]"),
              std::string::npos)
        << lines[0].line;
    // The warning names the key of the copy, so that someone reading the log can find the original
    // bytes.
    EXPECT_NE(lines[0].line.find(kept[0]), std::string::npos);
    EXPECT_EQ(lines[0].line.find("SECRET"), std::string::npos);
    EXPECT_EQ(lines[0].line.find("Middle"), std::string::npos);

    // A strict decode still refuses the document.
    EXPECT_THROW(AppSettings::decode(damaged), JsonDecodeError);

    // The same damaged document at the next launch is not copied again.
    platform.loop->advance(platform::Duration{3600});
    // The clock has moved, so a second copy would have received a new key and raised the count to
    // two. That the count stays at one shows the copy is recognised by its contents, not by its
    // time.
    AppSettings::load();
    EXPECT_EQ(UnreadableSettingsArchive::keptKeys(*platform.defaults).size(), 1u);
    EXPECT_TRUE(platform.log->contains("(kept earlier)"));

    // A different damaged document an hour later gets its own copy; the first stays.
    store("not json at all");
    AppSettings::load();
    const auto keptNow = UnreadableSettingsArchive::keptKeys(*platform.defaults);
    ASSERT_EQ(keptNow.size(), 2u);
    EXPECT_EQ(keptNow[1], "appSettingsUnreadable_20260314T100000Z");
    // The older copy is compared again because adding the second one must not overwrite or evict
    // it.
    EXPECT_EQ(textOf(*platform.defaults->data(keptNow[0])), damaged);

    // The next save replaces the document; the copies stay.
    loaded.save();
    EXPECT_EQ(stored(), loaded.encode());
    EXPECT_EQ(UnreadableSettingsArchive::keptKeys(*platform.defaults).size(), 2u);
}

// The clock is not advanced between the loads, so both copies want the same timestamped key. The
// later one takes the suffix _2, without which it would overwrite the first.
TEST_F(AppSettingsStore, TwoDifferentDamagedDocumentsInOneSecondGetDistinctKeys) {
    store("{");
    AppSettings::load();
    store("[");
    AppSettings::load();
    const auto kept = UnreadableSettingsArchive::keptKeys(*platform.defaults);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], kept[0] + "_2");
    EXPECT_EQ(textOf(*platform.defaults->data(kept[1])), "[");
}

// What a stored document that cannot be read at all loads as: the defaults, but a retention that
// deletes nothing, since the lost document may have said "Forever".
static AppSettings unreadableFallback() {
    AppSettings s;
    s.historyRetentionDays = -1;
    return s;
}

TEST_F(AppSettingsStore, ValueOfAnotherKindUnderTheKeyIsKeptAsideToo) {
    // Stores a JSON object where the encoded bytes belong. Its showOverlay value is perfectly
    // legible but is not salvaged: the load gives the fallback, where the overlay is on, and the
    // copy holds the object as compact JSON text.
    platform.defaults->setValue("appSettings", Json{{"showOverlay", false}});
    EXPECT_EQ(AppSettings::load().encode(), unreadableFallback().encode());
    const auto kept = UnreadableSettingsArchive::keptKeys(*platform.defaults);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(textOf(*platform.defaults->data(kept[0])), R"({"showOverlay":false})");
}

TEST_F(AppSettingsStore, DamagedDocumentsAreKeptAsideWithOneWarning) {
    struct Case {
        const char* name;
        std::string document;
        const char* reason;
    };
    // Unlike a single bad value, these faults cost the whole document: the valid selectedLanguage
    // in the first case is lost too. The second case passes the limit of 32 with 40 arrays, which
    // shows that depth is also enforced inside a snippet.
    const std::vector<Case> cases{
        {"nested under a key", R"({"selectedLanguage":"en-GB","toneByApp":)" + std::string(100'000, '[') +
                                   std::string(100'000, ']') + "}",
         "nested deeper than 32 levels"},
        {"nested snippet", R"({"snippets":[{"id":"1","title":"t","cue":"c","content":"x","enabledAppBundleIDs":)" +
                               std::string(40, '[') + std::string(40, ']') + "}]}",
         "nested deeper than 32 levels"},
        {"truncated", R"({"selectedLanguage":"en-G)", "not valid JSON"},
    };
    for (const auto& c : cases) {
        // Removes the copies kept by the previous case along with its document. Without this and
        // the cleared log, the counts of one below would fail from the second case on.
        platform.defaults->removeDomain();
        platform.log->clear();
        store(c.document);
        EXPECT_EQ(AppSettings::load().encode(), unreadableFallback().encode()) << c.name;
        const auto kept = UnreadableSettingsArchive::keptKeys(*platform.defaults);
        ASSERT_EQ(kept.size(), 1u) << c.name;
        EXPECT_EQ(textOf(*platform.defaults->data(kept[0])), c.document) << c.name;
        ASSERT_EQ(platform.log->lines().size(), 1u) << c.name;
        EXPECT_NE(platform.log->lines()[0].line.find(c.reason), std::string::npos) << platform.log->lines()[0].line;
    }
}

TEST_F(AppSettingsStore, ValuesBeyondTheLimitsLoadBoundedAndTheDocumentIsKept) {
    Json doc = Json::object();
    doc["selectedLanguage"] = "en-GB";
    // The 300-byte word stands between two good ones, to show that an entry over 256 bytes is
    // skipped and the list continues after it.
    doc["protectedWords"] = Json::array({"Vantrel", std::string(300, 'w'), "Kubernetes"});
    Json keywords = Json::array();
    // Builds k0 to k1004, five more than the 1000 that are kept, so the last survivor is k999 and
    // k1000 to k1004 are cut off.
    for (int i = 0; i < 1005; ++i) keywords.push_back("k" + std::to_string(i));
    doc["customKeywords"] = keywords;
    // At 10,000 bytes the second replacement is over the limit of 4096 and is left out, while the
    // entry beside it stays.
    doc["customReplacements"] = Json{{"teh", "the"}, {"sig", std::string(10'000, 'r')}};
    const std::string document = doc.dump();
    store(document);

    const AppSettings loaded = AppSettings::load();
    EXPECT_EQ(loaded.selectedLanguage, "en-GB");
    EXPECT_EQ(loaded.protectedWords, (std::vector<std::string>{"Vantrel", "Kubernetes"}));
    ASSERT_EQ(loaded.customKeywords.size(), 1000u);
    EXPECT_EQ(loaded.customKeywords.back(), "k999");
    EXPECT_EQ(loaded.customReplacements, (std::map<std::string, std::string>{{"teh", "the"}}));

    const auto kept = UnreadableSettingsArchive::keptKeys(*platform.defaults);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(textOf(*platform.defaults->data(kept[0])), document);
    EXPECT_EQ(stored(), document) << "the stored document stays until the next save";
    const auto lines = platform.log->lines();
    ASSERT_EQ(lines.size(), 1u);
    // The two kinds of limit are worded differently: entries left out for their size are counted,
    // while a list that is too long reports how many of its entries were kept.
    EXPECT_NE(lines[0].line.find("protectedWords: 1 entry over 256 bytes left out; customKeywords: only the first "
                                 "1000 of 1005 kept; customReplacements: 1 entry over 4096 bytes left out"),
              std::string::npos)
        << lines[0].line;

    // Within the limits nothing is kept or said.
    platform.log->clear();
    // Saving writes the bounded values, so the entries left out now exist only in the kept copy,
    // and the next load finds nothing to report.
    loaded.save();
    AppSettings::load();
    EXPECT_TRUE(platform.log->lines().empty());
}

// A hostile document's megabytes are not kept in the defaults, which are read at every launch and
// rewritten at every change: the copy goes to a private file of its own.
TEST_F(AppSettingsStore, ALargeDocumentIsKeptInAFileOfItsOwn) {
    // One word of 2,000,000 bytes makes the document large. It is also far over the limit for a
    // single entry, which is why the list loads empty.
    const std::string document = Json{{"protectedWords", Json::array({std::string(2'000'000, 'w')})}}.dump();
    store(document);
    EXPECT_TRUE(AppSettings::load().protectedWords.empty());
    const auto kept = UnreadableSettingsArchive::keptKeys(*platform.defaults);
    ASSERT_EQ(kept.size(), 1u);
    // The key is still listed, but it holds a small object with the file's path instead of bytes.
    // Code that wants the contents must go through keptBytes(), which returns them from the file.
    EXPECT_FALSE(platform.defaults->data(kept[0])) << "not in the defaults";
    EXPECT_EQ(UnreadableSettingsArchive::keptBytes(*platform.defaults, kept[0]), bytesOf(document));
    const auto file = platform.paths->root() / "Application Support" / "Vantrel" / "Unreadable Settings" /
                      (kept[0] + ".json");
    // The stored path, the warning and the file name all have to agree, since the file is named
    // after the key of the copy.
    EXPECT_EQ(platform.defaults->value(kept[0])->at("keptInFile"), file.string());
    EXPECT_TRUE(platform.log->contains("(in " + file.string() + ")"));

    // Met again at the next launch, it is recognised, not copied twice.
    platform.loop->advance(platform::Duration{3600});
    AppSettings::load();
    // Recognition has to work through the file as well, because the defaults no longer hold the
    // bytes to compare with.
    EXPECT_EQ(UnreadableSettingsArchive::keptKeys(*platform.defaults).size(), 1u);
    EXPECT_TRUE(platform.log->contains("(kept earlier)"));
}
