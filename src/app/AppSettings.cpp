#include "app/AppSettings.h"

#include "app/KeptAsideNotice.h"
#include "app/Logger.h"
#include "app/SettingsKeys.h"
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
// fallback. A value of the wrong shape throws, or, when the reader collects rejections, leaves that
// field at its fallback and is noted: one bad field must not cost every other.
class DocumentReader {
public:
    DocumentReader(const Json& document, std::vector<std::string>* rejected) : document_(document), rejected_(rejected) {}

    bool has(std::string_view key) const { return present(document_, key) != nullptr; }
    std::vector<std::string>* rejected() const { return rejected_; }

    template <typename T, typename Read>
    void read(std::string_view key, T& field, Read readValue) const {
        const Json* v = present(document_, key);
        if (!v) return;
        if (!rejected_) {
            field = readValue(*v, std::string(key));
            return;
        }
        try {
            field = readValue(*v, std::string(key));
        } catch (const JsonDecodeError& error) {
            rejected_->push_back(error.what());
        }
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
    std::vector<std::string>* rejected_;
};

// The user's own records: when rejections are collected, a field that cannot be read falls back
// alone, a record without a readable id is left out alone, and the rest of the list is kept.
template <typename T>
auto recordListReader(std::vector<std::string>* rejected) {
    return [rejected](const Json& value, const std::string& path) {
        if (!rejected) return readArray<T>(value, path, [](const Json& v, const std::string& p) { return T::fromJson(v, p); });
        if (!value.is_array()) throw JsonDecodeError(path, "expected an array");
        std::vector<T> out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                out.push_back(T::fromJson(value[i], indexPath(path, i), rejected));
            } catch (const JsonDecodeError& error) {
                rejected->push_back(error.what());
            }
        }
        return out;
    };
}

UnreadableSettingsArchive::KeptCopy keepAside(const platform::Bytes& bytes) {
    auto services = platform::Platform::current();
    std::optional<std::filesystem::path> folder;
    if (auto support = services.paths ? services.paths->applicationSupport() : std::nullopt)
        folder = *support / platform::kVantrelFolderName / "Unreadable Settings";
    return UnreadableSettingsArchive::keepAside(*services.defaults, bytes, services.clock->wallNow(), folder);
}

std::string keptPhrase(const platform::Bytes& bytes, const UnreadableSettingsArchive::KeptCopy& kept) {
    return "kept its " + std::to_string(bytes.size()) + " bytes aside under the user-defaults key \"" + kept.key + "\"" +
           (kept.file ? " (in " + kept.file->string() + ")" : "") + (kept.alreadyKept ? " (kept earlier)" : "");
}

// Where the user finds the copy, in words for the alert.
std::string keptWhere(const UnreadableSettingsArchive::KeptCopy& kept) {
    if (kept.file) return "in " + kept.file->string();
    return "in the settings file under \"" + kept.key + "\"";
}

constexpr std::string_view kRetentionKept =
    " History retention could not be read: no history entry is deleted until you choose how long to keep "
    "history in Settings.";

bool retentionRejected(const std::vector<std::string>& rejected) {
    for (const auto& phrase : rejected)
        if (phrase.starts_with(SettingsKey::historyRetentionDays)) return true;
    return false;
}

// The same bytes kept earlier were told about then: a document that stays damaged must not raise
// the alert at every launch.
void tell(KeptAsideNotice::Kind kind, const UnreadableSettingsArchive::KeptCopy& kept, const std::string& detail) {
    if (!kept.alreadyKept) KeptAsideNotice::shared().report(kind, detail);
}

void keepUnreadableAside(const platform::Bytes& bytes, const std::string& reason) {
    const auto kept = keepAside(bytes);
    Logger::warning("Settings document could not be read (" + reason + "); " + keptPhrase(bytes, kept) +
                        "; using the default settings",
                    Logger::Category::settings);
    tell(KeptAsideNotice::Kind::settingsDocument, kept,
         "Vantrel could not read your settings (" + reason + ") and is using its defaults. The document as it was is kept " +
             keptWhere(kept) + "." + std::string(kRetentionKept));
}

// The fields that could not be read take their defaults; the document as stored is kept whole first,
// so the values they held are not lost when the next save writes the defaults over them.
void keepRejectedAside(const platform::Bytes& bytes, const std::vector<std::string>& rejected) {
    std::string fields;
    for (const auto& phrase : rejected) fields += (fields.empty() ? "" : "; ") + phrase;
    const auto kept = keepAside(bytes);
    Logger::warning("Settings document has values that could not be read (" + fields + "); " + keptPhrase(bytes, kept) +
                        "; those take their defaults, every other setting is kept",
                    Logger::Category::settings);
    tell(KeptAsideNotice::Kind::settingsValues, kept,
         "These settings could not be read and took their defaults: " + fields +
             ". Every other setting is kept, and the document as it was is kept " + keptWhere(kept) + "." +
             (retentionRejected(rejected) ? std::string(kRetentionKept) : std::string()));
}

// The document as stored is kept whole before the bounded copy can replace it at the next save.
void keepOversizedAside(const platform::Bytes& bytes, const std::vector<std::string>& bounded) {
    std::string fields;
    for (const auto& phrase : bounded) fields += (fields.empty() ? "" : "; ") + phrase;
    const auto kept = keepAside(bytes);
    Logger::warning("Settings document holds values beyond the supported limits (" + fields + "); " +
                        keptPhrase(bytes, kept) + "; using the settings within the limits",
                    Logger::Category::settings);
    tell(KeptAsideNotice::Kind::beyondLimits, kept,
         "Your settings hold more than Vantrel keeps (" + fields + "). The rest is in use, and the document as it was is kept " +
             keptWhere(kept) + ".");
}

// The defaults in place of a document that could not be read, but never a retention the user did not
// choose: the lost document may have said "Forever".
AppSettings unreadableDocumentFallback(AppSettings s) {
    s.historyRetentionDays = kRetentionKeepEverything;
    return s;
}

}  // namespace

const std::array<std::string_view, 47>& AppSettings::encodingOrder() {
    static constexpr std::array<std::string_view, 47> order{
        SettingsKey::transcribeShortcut, SettingsKey::cancelShortcut, SettingsKey::selectedLanguage, SettingsKey::postProcessEnabled,
        SettingsKey::postProcessProviderId, SettingsKey::safeModeEnabled, SettingsKey::pasteMethod, SettingsKey::clipboardHandling,
        SettingsKey::showOverlay, SettingsKey::overlayPosition, SettingsKey::showTrayIcon, SettingsKey::fontSizeScale,
        SettingsKey::appLanguage, SettingsKey::smartFieldDetection, SettingsKey::smartContextEnabled, SettingsKey::toneByApp,
        SettingsKey::providerByApp, SettingsKey::rewriteModeByApp, SettingsKey::previewByApp, SettingsKey::previewBeforePaste,
        SettingsKey::audioFeedbackEnabled, SettingsKey::audioFeedbackStyle, SettingsKey::rewriteShortcut, SettingsKey::refinementTone,
        SettingsKey::autoCorrectHesitations, SettingsKey::conciseness, SettingsKey::jargonHandling, SettingsKey::punctuationMode,
        SettingsKey::polishLevel, SettingsKey::defaultPolishRewriteActionId, SettingsKey::protectedWords, SettingsKey::customKeywords,
        SettingsKey::customReplacements, SettingsKey::snippets, SettingsKey::rewriteModes, SettingsKey::paletteHiddenRewriteActions,
        SettingsKey::localModelTier, SettingsKey::localModelDownloaded, SettingsKey::localModelIdleUnloadMinutes, SettingsKey::historyRetentionDays,
        SettingsKey::polishEnableActiveVoiceRewrite, SettingsKey::polishEnableEmailComposition, SettingsKey::polishEnableHedgingRemoval,
        SettingsKey::polishEnableRunOnSplitting, SettingsKey::polishEnableToneVocabularySwap, SettingsKey::polishEnableJargonSimplify,
        SettingsKey::polishEnableShortenLongSentences,
    };
    return order;
}

nlohmann::ordered_json AppSettings::toJson() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o[SettingsKey::transcribeShortcut] = transcribeShortcut;
    o[SettingsKey::cancelShortcut] = cancelShortcut;
    o[SettingsKey::selectedLanguage] = selectedLanguage;
    o[SettingsKey::postProcessEnabled] = postProcessEnabled;
    o[SettingsKey::postProcessProviderId] = postProcessProviderId;
    o[SettingsKey::safeModeEnabled] = safeModeEnabled;
    o[SettingsKey::pasteMethod] = raw(pasteMethod);
    o[SettingsKey::clipboardHandling] = raw(clipboardHandling);
    o[SettingsKey::showOverlay] = showOverlay;
    o[SettingsKey::overlayPosition] = raw(overlayPosition);
    o[SettingsKey::showTrayIcon] = showTrayIcon;
    o[SettingsKey::fontSizeScale] = raw(fontSizeScale);
    o[SettingsKey::appLanguage] = appLanguage;
    o[SettingsKey::smartFieldDetection] = smartFieldDetection;
    o[SettingsKey::smartContextEnabled] = smartContextEnabled;
    auto tones = nlohmann::ordered_json::object();
    for (const auto& [app, tone] : toneByApp) tones[app] = raw(tone);
    o[SettingsKey::toneByApp] = std::move(tones);
    o[SettingsKey::providerByApp] = nlohmann::ordered_json(providerByApp);
    o[SettingsKey::rewriteModeByApp] = nlohmann::ordered_json(rewriteModeByApp);
    o[SettingsKey::previewByApp] = nlohmann::ordered_json(previewByApp);
    o[SettingsKey::previewBeforePaste] = previewBeforePaste;
    o[SettingsKey::audioFeedbackEnabled] = audioFeedbackEnabled;
    o[SettingsKey::audioFeedbackStyle] = raw(audioFeedbackStyle);
    o[SettingsKey::rewriteShortcut] = rewriteShortcut;
    o[SettingsKey::refinementTone] = raw(refinementTone);
    o[SettingsKey::autoCorrectHesitations] = autoCorrectHesitations;
    o[SettingsKey::conciseness] = raw(conciseness);
    o[SettingsKey::jargonHandling] = raw(jargonHandling);
    o[SettingsKey::punctuationMode] = raw(punctuationMode);
    o[SettingsKey::polishLevel] = raw(polishLevel);
    o[SettingsKey::defaultPolishRewriteActionId] = defaultPolishRewriteActionId;
    o[SettingsKey::protectedWords] = protectedWords;
    o[SettingsKey::customKeywords] = customKeywords;
    o[SettingsKey::customReplacements] = nlohmann::ordered_json(customReplacements);
    auto snippetArray = nlohmann::ordered_json::array();
    for (const auto& s : snippets) snippetArray.push_back(s.toJson());
    o[SettingsKey::snippets] = std::move(snippetArray);
    auto modeArray = nlohmann::ordered_json::array();
    for (const auto& m : rewriteModes) modeArray.push_back(m.toJson());
    o[SettingsKey::rewriteModes] = std::move(modeArray);
    o[SettingsKey::paletteHiddenRewriteActions] = paletteHiddenRewriteActions;
    o[SettingsKey::localModelTier] = localModelTier;
    o[SettingsKey::localModelDownloaded] = localModelDownloaded;
    o[SettingsKey::localModelIdleUnloadMinutes] = localModelIdleUnloadMinutes;
    o[SettingsKey::historyRetentionDays] = historyRetentionDays ? nlohmann::ordered_json(*historyRetentionDays) : nlohmann::ordered_json();
    o[SettingsKey::polishEnableActiveVoiceRewrite] = polishEnableActiveVoiceRewrite;
    o[SettingsKey::polishEnableEmailComposition] = polishEnableEmailComposition;
    o[SettingsKey::polishEnableHedgingRemoval] = polishEnableHedgingRemoval;
    o[SettingsKey::polishEnableRunOnSplitting] = polishEnableRunOnSplitting;
    o[SettingsKey::polishEnableToneVocabularySwap] = polishEnableToneVocabularySwap;
    o[SettingsKey::polishEnableJargonSimplify] = polishEnableJargonSimplify;
    o[SettingsKey::polishEnableShortenLongSentences] = polishEnableShortenLongSentences;
    return o;
}

std::string AppSettings::encode() const {
    return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

AppSettings AppSettings::firstRun(bool systemLanguageModelAvailable) {
    AppSettings settings;
    if (!systemLanguageModelAvailable) settings.postProcessProviderId = kRuleBasedProviderId;
    return settings;
}

AppSettings AppSettings::decode(std::string_view bytes, std::vector<std::string>* rejected,
                                const AppSettings& fallbacks) {
    std::string parseError;
    auto parsed = platform::parseBoundedJson(bytes, parseError);
    if (!parsed) throw JsonDecodeError("", parseError);
    const Json& document = *parsed;
    if (!document.is_object()) throw JsonDecodeError("", "the top-level value is not an object");

    const DocumentReader in(document, rejected);
    const auto readSnippets = recordListReader<Snippet>(rejected);
    const auto readRewriteModes = recordListReader<RewriteMode>(rejected);
    AppSettings s = fallbacks;
    // Read in a fixed order: audioFeedbackStyle's fallback depends on the
    // already decoded audioFeedbackEnabled.
    in.read(SettingsKey::transcribeShortcut, s.transcribeShortcut);
    in.read(SettingsKey::cancelShortcut, s.cancelShortcut);
    in.read(SettingsKey::selectedLanguage, s.selectedLanguage);
    in.read(SettingsKey::postProcessEnabled, s.postProcessEnabled);
    in.read(SettingsKey::postProcessProviderId, s.postProcessProviderId);
    in.read(SettingsKey::safeModeEnabled, s.safeModeEnabled);
    in.read(SettingsKey::pasteMethod, s.pasteMethod);
    in.read(SettingsKey::clipboardHandling, s.clipboardHandling);
    in.read(SettingsKey::showOverlay, s.showOverlay);
    in.read(SettingsKey::overlayPosition, s.overlayPosition);
    in.read(SettingsKey::showTrayIcon, s.showTrayIcon);
    in.read(SettingsKey::fontSizeScale, s.fontSizeScale);
    in.read(SettingsKey::appLanguage, s.appLanguage);
    in.read(SettingsKey::smartFieldDetection, s.smartFieldDetection);
    in.read(SettingsKey::smartContextEnabled, s.smartContextEnabled);
    in.read(SettingsKey::toneByApp, s.toneByApp,
            [](const Json& v, const std::string& p) { return readMap<RefinementTone>(v, p, readEnum<RefinementTone>); });
    in.read(SettingsKey::providerByApp, s.providerByApp);
    // The older name is only a fallback and is never written, so the next save moves it.
    if (in.has(SettingsKey::rewriteModeByApp))
        in.read(SettingsKey::rewriteModeByApp, s.rewriteModeByApp);
    else
        in.read(SettingsKey::legacyStyleByApp, s.rewriteModeByApp);
    in.read(SettingsKey::previewByApp, s.previewByApp,
            [](const Json& v, const std::string& p) { return readMap<bool>(v, p, readBool); });
    in.read(SettingsKey::previewBeforePaste, s.previewBeforePaste);
    in.read(SettingsKey::audioFeedbackEnabled, s.audioFeedbackEnabled);
    if (!s.audioFeedbackEnabled) s.audioFeedbackStyle = AudioFeedbackStyle::off;
    in.read(SettingsKey::audioFeedbackStyle, s.audioFeedbackStyle);
    in.read(SettingsKey::rewriteShortcut, s.rewriteShortcut);
    in.read(SettingsKey::refinementTone, s.refinementTone);
    in.read(SettingsKey::autoCorrectHesitations, s.autoCorrectHesitations);
    in.read(SettingsKey::conciseness, s.conciseness);
    in.read(SettingsKey::jargonHandling, s.jargonHandling);
    in.read(SettingsKey::punctuationMode, s.punctuationMode);
    in.read(SettingsKey::polishLevel, s.polishLevel);
    std::optional<std::string> storedActionId;
    in.read(SettingsKey::defaultPolishRewriteActionId, storedActionId,
            [](const Json& v, const std::string& p) { return std::optional<std::string>(readString(v, p)); });
    if (storedActionId)
        s.defaultPolishRewriteActionId = normalizeRewriteActionId(storedActionId).value_or("fix_writing");
    in.read(SettingsKey::protectedWords, s.protectedWords);
    in.read(SettingsKey::customKeywords, s.customKeywords);
    in.read(SettingsKey::customReplacements, s.customReplacements);
    in.read(SettingsKey::snippets, s.snippets, readSnippets);
    if (in.has(SettingsKey::rewriteModes))
        in.read(SettingsKey::rewriteModes, s.rewriteModes, readRewriteModes);
    else
        in.read(SettingsKey::legacyCustomStyles, s.rewriteModes, readRewriteModes);
    in.read(SettingsKey::paletteHiddenRewriteActions, s.paletteHiddenRewriteActions);
    s.paletteHiddenRewriteActions = normalizeRewriteActionIds(s.paletteHiddenRewriteActions);
    in.read(SettingsKey::localModelTier, s.localModelTier);
    in.read(SettingsKey::localModelDownloaded, s.localModelDownloaded);
    in.read(SettingsKey::localModelIdleUnloadMinutes, s.localModelIdleUnloadMinutes);
    const auto readRetention = [](const Json& v, const std::string& p) { return std::optional<std::int64_t>(readInteger(v, p)); };
    if (rejected) {
        // Retention deletes history: it is applied only from a value the user chose and that could
        // be read. Anything else keeps every entry, as "Forever" does, until the user picks one.
        s.historyRetentionDays.reset();
        in.read(SettingsKey::historyRetentionDays, s.historyRetentionDays, readRetention);
        if (!s.historyRetentionDays) s.historyRetentionDays = kRetentionKeepEverything;
    } else {
        in.read(SettingsKey::historyRetentionDays, s.historyRetentionDays, readRetention);
    }
    in.read(SettingsKey::polishEnableActiveVoiceRewrite, s.polishEnableActiveVoiceRewrite);
    in.read(SettingsKey::polishEnableEmailComposition, s.polishEnableEmailComposition);
    in.read(SettingsKey::polishEnableHedgingRemoval, s.polishEnableHedgingRemoval);
    in.read(SettingsKey::polishEnableRunOnSplitting, s.polishEnableRunOnSplitting);
    in.read(SettingsKey::polishEnableToneVocabularySwap, s.polishEnableToneVocabularySwap);
    in.read(SettingsKey::polishEnableJargonSimplify, s.polishEnableJargonSimplify);
    in.read(SettingsKey::polishEnableShortenLongSentences, s.polishEnableShortenLongSentences);
    return s;
}

AppSettings AppSettings::decode(std::string_view bytes, std::vector<std::string>* rejected) {
    return decode(bytes, rejected, AppSettings{});
}

bool AppSettings::holdsValue(std::string_view bytes, std::string_view key) {
    std::string error;
    const auto parsed = platform::parseBoundedJson(bytes, error);
    return parsed && parsed->is_object() && present(*parsed, key) != nullptr;
}

AppSettings AppSettings::load() { return load(AppSettings{}); }

AppSettings AppSettings::load(const AppSettings& fallbacks) {
    bool readFromStore = false;
    return load(readFromStore, fallbacks);
}

AppSettings AppSettings::load(bool& readFromStore, const AppSettings& fallbacks) {
    readFromStore = false;
    auto& defaults = platform::Platform::defaults();
    const std::string key(SettingsKey::document);
    auto bytes = defaults.data(key);
    if (!bytes) {
        // A value of another kind under the key (a hand-edited defaults file), or data whose
        // encoding is damaged, is not a document we can read, but it is still the user's: keep it
        // before a save replaces it.
        if (auto other = defaults.storedText(key)) {
            keepUnreadableAside(platform::Bytes(other->begin(), other->end()), "the stored value is not readable data");
            return unreadableDocumentFallback(fallbacks);
        }
        return fallbacks;
    }
    AppSettings settings;
    std::vector<std::string> rejected;
    try {
        settings =
            decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &rejected, fallbacks);
    } catch (const JsonDecodeError& error) {
        keepUnreadableAside(*bytes, error.what());
        return unreadableDocumentFallback(fallbacks);
    }
    if (!rejected.empty()) keepRejectedAside(*bytes, rejected);
    if (const auto bounded = SettingsLimits::apply(settings); !bounded.empty()) keepOversizedAside(*bytes, bounded);
    readFromStore = true;
    return settings;
}

void AppSettings::save() const {
    const std::string bytes = encode();
    platform::Platform::defaults().setData(std::string(SettingsKey::document), platform::Bytes(bytes.begin(), bytes.end()));
}

}  // namespace vantrel
