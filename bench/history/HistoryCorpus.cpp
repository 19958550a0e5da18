/*
 * Fills a history database with made-up entries and builds single sample entries, from random
 * draws that a seed fixes. fill() first draws the ages and the places of the rare word, then makes
 * the rows one by one with makeEntry() and inserts them through one prepared statement in one
 * transaction. The tables must exist beforehand, since nothing here creates them. One generator is
 * passed through the helpers, so adding, removing or reordering a draw changes the later entries
 * for the same seed. An SQLite error on a checked call becomes an exception.
 */
#include "HistoryCorpus.h"

#include "app/ProviderIds.h"
#include "history/HistoryTimestamp.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <vector>

namespace vantrel::bench {
namespace {

// Picks are uniform, so a repeated word is a more likely one: "the" appears three times. The
// accented and non-Latin words put multi-byte UTF-8 into the texts.
constexpr std::array kWords = {
    "the", "the", "the", "and", "to", "of", "a", "in", "that", "is", "for", "it", "we", "you", "on", "with", "this",
    "be", "have", "are", "not", "but", "at", "from", "they", "will", "can", "so", "about", "if", "would", "meeting",
    "project", "email", "tomorrow", "client", "update", "review", "budget", "team", "deadline", "please", "thanks",
    "schedule", "call", "send", "report", "draft", "quarter", "numbers", "design", "feedback", "release", "notes",
    "think", "maybe", "actually", "basically", "need", "want", "should", "could", "really", "just", "like", "um",
    "uh", "know", "time", "week", "Monday", "Friday", "morning", "afternoon", "lunch", "coffee", "document",
    "customer", "invoice", "contract", "server", "database", "deploy", "fix", "bug", "test", "ticket", "sprint",
    "café", "naïve", "résumé", "Zürich", "façade", "Müller", "São", "Paulo", "Ångström", "jalapeño", "crème",
    "brûlée", "日本語", "東京", "会議", "Привет", "встреча", "señor", "niño", "Straße", "Grüße", "Łódź", "smörgåsbord",
};
constexpr std::array kModels = {"streaming_final", "streaming_final", "streaming_final", "streaming_fast_path",
                                "streaming_assembled", "file_transcription", "hybrid_prefix_preserved", "streaming_fallback"};

struct Provider {
    const char* id;  // nullptr: an entry from before providers were recorded
    int weight;
};
// The weights are percentages and have to add up to 100, here 35 + 30 + 20 + 8 + 2 + 5, to match a
// roll from 0 to 99.
constexpr std::array<Provider, 6> kProviders{{
    {kLegacyServerProviderId, 35}, {kRuleBasedProviderId, 30}, {kSystemModelProviderId, 20}, {kLocalModelProviderId, 8}, {kSnippetProviderId, 2}, {nullptr, 5}}};

std::string sentence(std::mt19937_64& rng, int words) {
    std::uniform_int_distribution<std::size_t> pick(0, kWords.size() - 1);
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i) text += ' ';
        text += kWords[pick(rng)];
    }
    return text;
}

int wordCount(std::mt19937_64& rng) {
    // Mostly one or two sentences, now and then a long dictation of several paragraphs.
    std::uniform_int_distribution<int> percent(0, 99);
    // Gives about 60 percent of the entries 4 to 25 words, 32 percent 25 to 80 and 8 percent 80 to
    // 400.
    const int p = percent(rng);
    if (p < 60) return std::uniform_int_distribution<int>(4, 25)(rng);
    if (p < 92) return std::uniform_int_distribution<int>(25, 80)(rng);
    return std::uniform_int_distribution<int>(80, 400)(rng);
}

std::string polished(std::string text) {
    // Works on one byte, so it leaves anything but a to z alone: "café" becomes "Café", while the
    // lead byte of "Łódź" is not touched.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text + ".";
}

HistoryEntry makeEntry(std::mt19937_64& rng, platform::WallTime at, int index) {
    std::uniform_int_distribution<int> percent(0, 99);
    HistoryEntry e;
    e.originalText = sentence(rng, wordCount(rng));
    e.timestamp = at;
    int roll = percent(rng);
    // Walks the weights down: a roll of 70 loses 35 and then 30, and the remaining 5 is below 20,
    // so the third provider is taken.
    for (const auto& p : kProviders) {
        if (roll < p.weight) {
            if (p.id) e.polishProvider = p.id;
            break;
        }
        roll -= p.weight;
    }
    if (e.polishProvider == kSnippetProviderId) {
        e.processedText = "Best regards,\nAda Müller\nhttps://example.com/" + std::to_string(index % 7);
        e.model = "snippet:" + std::to_string(index % 7);
    } else {
        if (percent(rng) < 75) e.processedText = polished(e.originalText);
        e.model = kModels[static_cast<std::size_t>(percent(rng)) % kModels.size()];
    }
    e.duration = std::uniform_real_distribution<double>(0.8, 90.0)(rng);
    if (percent(rng) < 80) e.audioPath = "/tmp/recording_" + std::to_string(rng()) + ".caf";
    return e;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// The transient flag makes SQLite copy the text, so callers may pass temporaries such as the
// result of storedText(). An unset value is stored as NULL.
void bindText(sqlite3_stmt* s, int i, const std::optional<std::string>& v) {
    if (v)
        sqlite3_bind_text(s, i, v->data(), static_cast<int>(v->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(s, i);
}

}  // namespace

HistoryEntry HistoryCorpus::sampleEntry(std::uint64_t seed, platform::WallTime at) {
    std::mt19937_64 rng(seed);
    return makeEntry(rng, at, static_cast<int>(seed % 1000));
}

void HistoryCorpus::fill(const std::filesystem::path& file, int count, platform::WallTime now, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::days(730)).count();
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(count));
    for (auto& o : offsets) o = std::uniform_int_distribution<std::int64_t>(0, span)(rng);
    std::sort(offsets.begin(), offsets.end(), std::greater<>());  // oldest first, as they were saved
    std::vector<int> rare(kRareCount);
    // Places may coincide, so fewer than kRareCount entries can end up with the rare word; count
    // must be at least 1 for the range to hold.
    for (auto& r : rare) r = std::uniform_int_distribution<int>(0, count - 1)(rng);

    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO history_entries (original_text, processed_text, timestamp, duration, model, "
                             "audio_path, is_saved, polish_provider) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    for (int i = 0; i < count; ++i) {
        const auto at = now - std::chrono::milliseconds(offsets[static_cast<std::size_t>(i)]);
        HistoryEntry e = makeEntry(rng, at, i);
        // Added after the entry is made, so the word goes into the original text but not into the
        // processed one.
        if (std::find(rare.begin(), rare.end(), i) != rare.end()) e.originalText += std::string(" ") + kRareWord;
        bindText(insert, 1, e.originalText);
        bindText(insert, 2, e.processedText);
        bindText(insert, 3, HistoryTimestamp::storedText(e.timestamp));
        sqlite3_bind_double(insert, 4, *e.duration);
        bindText(insert, 5, e.model);
        bindText(insert, 6, e.audioPath);
        sqlite3_bind_int(insert, 7, 1);
        bindText(insert, 8, e.polishProvider);
        check(sqlite3_step(insert), db);
        // A reset keeps the old bindings, so each row binds all eight parameters again, unset ones
        // as NULL.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // Everything into the main file, so every reader starts from the same place.
    check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

}  // namespace vantrel::bench
