#include "app/AppSettings.h"

#include "app/Logger.h"
#include "app/SettingsLimits.h"
#include "app/UnreadableSettingsArchive.h"
#include "platform/BoundedJson.h"
#include "platform/Platform.h"
#include "rewrite/actions/RewriteAction.h"
#include "snippets/RecordJson.h"

namespace vantrel {

using namespace recordjson;

namespace {

template <SettingsEnumeration E>
E readEnum(const Json& value, const std::string& path) {
    auto parsed = fromRawValue<E>(readString(value, path));
    if (!parsed) throw JsonDecodeError(path, std::string("not a ") + std::string(RawValueCases<E>::typeName) + " value");
    return *parsed;
}

template <SettingsEnumeration E>
std::string raw(E value) {
    return std::string(rawValue(value));
}

// Reads `key` into `field` when the key is present and not null; otherwise the field keeps its
// fallback. The reader throws on a value of the wrong shape.
class DocumentReader {
public:
    explicit DocumentReader(const Json& document) : document_(document) {}

    bool has(std::string_view key) const { return present(document_, key) != nullptr; }

    template <typename T, typename Read>
    void read(std::string_view key, T& field, Read readValue) const {
        if (const Json* v = present(document_, key)) field = readValue(*v, std::string(key));
    }
    void read(std::string_view key, std::string& field) const { read(key, field, readString); }
    void read(std::string_view key, bool& field) const { read(key, field, readBool); }
    void read(std::string_view key, std::int64_t& field) const { read(key, field, readInteger); }
    void read(std::string_view key, std::vector<std::string>& field) const { read(key, field, readStringArray); }
    void read(std::string_view key, std::map<std::string, std::string>& field) const { read(key, field, readStringMap); }
    template <SettingsEnumeration E>
    void read(std::string_view key, E& field) const {
        read(key, field, readEnum<E>);
    }

private:
    const Json& document_;
};

std::vector<Snippet> readSnippets(const Json& value, const std::string& path) {
    return readArray<Snippet>(value, path, [](const Json& v, const std::string& p) { return Snippet::fromJson(v, p); });
}

std::vector<RewriteMode> readRewriteModes(const Json& value, const std::string& path) {
    return readArray<RewriteMode>(value, path,
                                  [](const Json& v, const std::string& p) { return RewriteMode::fromJson(v, p); });
}

UnreadableSettingsArchive::KeptCopy keepAside(const platform::Bytes& bytes) {
    auto services = platform::Platform::current();
    std::optional<std::filesystem::path> folder;
    if (auto support = services.paths ? services.paths->applicationSupport() : std::nullopt)
        folder = *support / "Vantrel" / "Unreadable Settings";
    return UnreadableSettingsArchive::keepAside(*services.defaults, bytes, services.clock->wallNow(), folder);
}

std::string keptPhrase(const platform::Bytes& bytes, const UnreadableSettingsArchive::KeptCopy& kept) {
    return "kept its " + std::to_string(bytes.size()) + " bytes aside under the user-defaults key \"" + kept.key + "\"" +
           (kept.file ? " (in " + kept.file->string() + ")" : "") + (kept.alreadyKept ? " (kept earlier)" : "");
}

void keepUnreadableAside(const platform::Bytes& bytes, const std::string& reason) {
    const auto kept = keepAside(bytes);
    Logger::warning("Settings document could not be read (" + reason + "); " + keptPhrase(bytes, kept) +
                        "; using the default settings",
                    Logger::Category::settings);
}

// The document as stored is kept whole before the bounded copy can replace it at the next save.
void keepOversizedAside(const platform::Bytes& bytes, const std::vector<std::string>& bounded) {
    std::string fields;
    for (const auto& phrase : bounded) fields += (fields.empty() ? "" : "; ") + phrase;
    const auto kept = keepAside(bytes);
    Logger::warning("Settings document holds values beyond the supported limits (" + fields + "); " +
                        keptPhrase(bytes, kept) + "; using the settings within the limits",
                    Logger::Category::settings);
}

}  // namespace

const std::array<std::string_view, 47>& AppSettings::encodingOrder() {
    static constexpr std::array<std::string_view, 47> order{
        "transcribeShortcut", "cancelShortcut", "selectedLanguage", "postProcessEnabled",
        "postProcessProviderId", "safeModeEnabled", "pasteMethod", "clipboardHandling",
        "showOverlay", "overlayPosition", "showTrayIcon", "fontSizeScale",
        "appLanguage", "smartFieldDetection", "smartContextEnabled", "toneByApp",
        "providerByApp", "rewriteModeByApp", "previewByApp", "previewBeforePaste",
        "audioFeedbackEnabled", "audioFeedbackStyle", "rewriteShortcut", "refinementTone",
        "autoCorrectHesitations", "conciseness", "jargonHandling", "punctuationMode",
        "polishLevel", "defaultPolishRewriteActionId", "protectedWords", "customKeywords",
        "customReplacements", "snippets", "rewriteModes", "paletteHiddenRewriteActions",
        "mlTamrinModelSize", "mlTamrinDownloaded", "mlTamrinIdleUnloadMinutes", "historyRetentionDays",
        "polishEnableActiveVoiceRewrite", "polishEnableEmailComposition", "polishEnableHedgingRemoval",
        "polishEnableRunOnSplitting", "polishEnableToneVocabularySwap", "polishEnableJargonSimplify",
        "polishEnableShortenLongSentences",
    };
    return order;
}

nlohmann::ordered_json AppSettings::toJson() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["transcribeShortcut"] = transcribeShortcut;
    o["cancelShortcut"] = cancelShortcut;
    o["selectedLanguage"] = selectedLanguage;
    o["postProcessEnabled"] = postProcessEnabled;
    o["postProcessProviderId"] = postProcessProviderId;
    o["safeModeEnabled"] = safeModeEnabled;
    o["pasteMethod"] = raw(pasteMethod);
    o["clipboardHandling"] = raw(clipboardHandling);
    o["showOverlay"] = showOverlay;
    o["overlayPosition"] = raw(overlayPosition);
    o["showTrayIcon"] = showTrayIcon;
    o["fontSizeScale"] = raw(fontSizeScale);
    o["appLanguage"] = appLanguage;
    o["smartFieldDetection"] = smartFieldDetection;
    o["smartContextEnabled"] = smartContextEnabled;
    auto tones = nlohmann::ordered_json::object();
    for (const auto& [app, tone] : toneByApp) tones[app] = raw(tone);
    o["toneByApp"] = std::move(tones);
    o["providerByApp"] = nlohmann::ordered_json(providerByApp);
    o["rewriteModeByApp"] = nlohmann::ordered_json(rewriteModeByApp);
    o["previewByApp"] = nlohmann::ordered_json(previewByApp);
    o["previewBeforePaste"] = previewBeforePaste;
    o["audioFeedbackEnabled"] = audioFeedbackEnabled;
    o["audioFeedbackStyle"] = raw(audioFeedbackStyle);
    o["rewriteShortcut"] = rewriteShortcut;
    o["refinementTone"] = raw(refinementTone);
    o["autoCorrectHesitations"] = autoCorrectHesitations;
    o["conciseness"] = raw(conciseness);
    o["jargonHandling"] = raw(jargonHandling);
    o["punctuationMode"] = raw(punctuationMode);
    o["polishLevel"] = raw(polishLevel);
    o["defaultPolishRewriteActionId"] = defaultPolishRewriteActionId;
    o["protectedWords"] = protectedWords;
    o["customKeywords"] = customKeywords;
    o["customReplacements"] = nlohmann::ordered_json(customReplacements);
    auto snippetArray = nlohmann::ordered_json::array();
    for (const auto& s : snippets) snippetArray.push_back(s.toJson());
    o["snippets"] = std::move(snippetArray);
    auto modeArray = nlohmann::ordered_json::array();
    for (const auto& m : rewriteModes) modeArray.push_back(m.toJson());
    o["rewriteModes"] = std::move(modeArray);
    o["paletteHiddenRewriteActions"] = paletteHiddenRewriteActions;
    o["mlTamrinModelSize"] = mlTamrinModelSize;
    o["mlTamrinDownloaded"] = mlTamrinDownloaded;
    o["mlTamrinIdleUnloadMinutes"] = mlTamrinIdleUnloadMinutes;
    o["historyRetentionDays"] = historyRetentionDays ? nlohmann::ordered_json(*historyRetentionDays) : nlohmann::ordered_json();
    o["polishEnableActiveVoiceRewrite"] = polishEnableActiveVoiceRewrite;
    o["polishEnableEmailComposition"] = polishEnableEmailComposition;
    o["polishEnableHedgingRemoval"] = polishEnableHedgingRemoval;
    o["polishEnableRunOnSplitting"] = polishEnableRunOnSplitting;
    o["polishEnableToneVocabularySwap"] = polishEnableToneVocabularySwap;
    o["polishEnableJargonSimplify"] = polishEnableJargonSimplify;
    o["polishEnableShortenLongSentences"] = polishEnableShortenLongSentences;
    return o;
}

std::string AppSettings::encode() const {
    return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

AppSettings AppSettings::decode(std::string_view bytes) {
    std::string parseError;
    auto parsed = platform::parseBoundedJson(bytes, parseError);
    if (!parsed) throw JsonDecodeError("", parseError);
    const Json& document = *parsed;
    if (!document.is_object()) throw JsonDecodeError("", "the top-level value is not an object");

    const DocumentReader in(document);
    AppSettings s;
    // Read in a fixed order: audioFeedbackStyle's fallback depends on the
    // already decoded audioFeedbackEnabled.
    in.read("transcribeShortcut", s.transcribeShortcut);
    in.read("cancelShortcut", s.cancelShortcut);
    in.read("selectedLanguage", s.selectedLanguage);
    in.read("postProcessEnabled", s.postProcessEnabled);
    in.read("postProcessProviderId", s.postProcessProviderId);
    in.read("safeModeEnabled", s.safeModeEnabled);
    in.read("pasteMethod", s.pasteMethod);
    in.read("clipboardHandling", s.clipboardHandling);
    in.read("showOverlay", s.showOverlay);
    in.read("overlayPosition", s.overlayPosition);
    in.read("showTrayIcon", s.showTrayIcon);
    in.read("fontSizeScale", s.fontSizeScale);
    in.read("appLanguage", s.appLanguage);
    in.read("smartFieldDetection", s.smartFieldDetection);
    in.read("smartContextEnabled", s.smartContextEnabled);
    in.read("toneByApp", s.toneByApp,
            [](const Json& v, const std::string& p) { return readMap<RefinementTone>(v, p, readEnum<RefinementTone>); });
    in.read("providerByApp", s.providerByApp);
    // The older name is only a fallback and is never written, so the next save moves it.
    if (in.has("rewriteModeByApp"))
        in.read("rewriteModeByApp", s.rewriteModeByApp);
    else
        in.read("styleByApp", s.rewriteModeByApp);
    in.read("previewByApp", s.previewByApp,
            [](const Json& v, const std::string& p) { return readMap<bool>(v, p, readBool); });
    in.read("previewBeforePaste", s.previewBeforePaste);
    in.read("audioFeedbackEnabled", s.audioFeedbackEnabled);
    s.audioFeedbackStyle = s.audioFeedbackEnabled ? AudioFeedbackStyle::classic : AudioFeedbackStyle::off;
    in.read("audioFeedbackStyle", s.audioFeedbackStyle);
    in.read("rewriteShortcut", s.rewriteShortcut);
    in.read("refinementTone", s.refinementTone);
    in.read("autoCorrectHesitations", s.autoCorrectHesitations);
    in.read("conciseness", s.conciseness);
    in.read("jargonHandling", s.jargonHandling);
    in.read("punctuationMode", s.punctuationMode);
    in.read("polishLevel", s.polishLevel);
    std::optional<std::string> storedActionId;
    in.read("defaultPolishRewriteActionId", storedActionId,
            [](const Json& v, const std::string& p) { return std::optional<std::string>(readString(v, p)); });
    s.defaultPolishRewriteActionId = normalizeRewriteActionId(storedActionId).value_or("fix_writing");
    in.read("protectedWords", s.protectedWords);
    in.read("customKeywords", s.customKeywords);
    in.read("customReplacements", s.customReplacements);
    in.read("snippets", s.snippets, readSnippets);
    if (in.has("rewriteModes"))
        in.read("rewriteModes", s.rewriteModes, readRewriteModes);
    else
        in.read("customStyles", s.rewriteModes, readRewriteModes);
    in.read("paletteHiddenRewriteActions", s.paletteHiddenRewriteActions);
    s.paletteHiddenRewriteActions = normalizeRewriteActionIds(s.paletteHiddenRewriteActions);
    in.read("mlTamrinModelSize", s.mlTamrinModelSize);
    in.read("mlTamrinDownloaded", s.mlTamrinDownloaded);
    in.read("mlTamrinIdleUnloadMinutes", s.mlTamrinIdleUnloadMinutes);
    in.read("historyRetentionDays", s.historyRetentionDays,
            [](const Json& v, const std::string& p) { return std::optional<std::int64_t>(readInteger(v, p)); });
    in.read("polishEnableActiveVoiceRewrite", s.polishEnableActiveVoiceRewrite);
    in.read("polishEnableEmailComposition", s.polishEnableEmailComposition);
    in.read("polishEnableHedgingRemoval", s.polishEnableHedgingRemoval);
    in.read("polishEnableRunOnSplitting", s.polishEnableRunOnSplitting);
    in.read("polishEnableToneVocabularySwap", s.polishEnableToneVocabularySwap);
    in.read("polishEnableJargonSimplify", s.polishEnableJargonSimplify);
    in.read("polishEnableShortenLongSentences", s.polishEnableShortenLongSentences);
    return s;
}

AppSettings AppSettings::load() {
    auto& defaults = platform::Platform::defaults();
    const std::string key(kDefaultsKey);
    auto bytes = defaults.data(key);
    if (!bytes) {
        // A value of another kind under the key (a hand-edited defaults file), or data whose
        // encoding is damaged, is not a document we can read, but it is still the user's: keep it
        // before a save replaces it.
        if (auto other = defaults.storedText(key))
            keepUnreadableAside(platform::Bytes(other->begin(), other->end()), "the stored value is not readable data");
        return AppSettings{};
    }
    AppSettings settings;
    try {
        settings = decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const JsonDecodeError& error) {
        keepUnreadableAside(*bytes, error.what());
        return AppSettings{};
    }
    if (const auto bounded = SettingsLimits::apply(settings); !bounded.empty()) keepOversizedAside(*bytes, bounded);
    return settings;
}

void AppSettings::save() const {
    const std::string bytes = encode();
    platform::Platform::defaults().setData(std::string(kDefaultsKey), platform::Bytes(bytes.begin(), bytes.end()));
}

}  // namespace vantrel
