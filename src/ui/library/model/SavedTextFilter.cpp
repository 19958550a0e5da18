#include "ui/library/model/SavedTextFilter.h"

#include "text/Unicode.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/sortkey.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace vantrel::library {
namespace {

icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString u = text::fromUtf8(text);
    u.foldCase();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(u, status);
        if (U_SUCCESS(status)) return composed;
    }
    return u;
}

bool containsFolded(std::string_view field, const icu::UnicodeString& needle) {
    return folded(field).indexOf(needle) >= 0;
}

// Collation keys at secondary strength: case is ignored, accents are not.
class TitleKeys {
public:
    explicit TitleKeys(const std::string& localeId) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = localeId.empty() ? icu::Locale::getDefault() : icu::Locale(localeId.c_str());
        collator_.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) collator_.reset();
        if (collator_) collator_->setStrength(icu::Collator::SECONDARY);
    }
    std::string key(std::string_view text) const {
        if (!collator_) return std::string(text);
        const icu::UnicodeString u = folded(text);
        const int32_t size = collator_->getSortKey(u, nullptr, 0);
        std::string out(static_cast<std::size_t>(size), '\0');
        collator_->getSortKey(u, reinterpret_cast<uint8_t*>(out.data()), size);
        return out;
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

std::string_view rawValue(SnippetSortMode mode) { return kSnippetSortModes[static_cast<std::size_t>(mode)].rawValue; }

std::optional<SnippetSortMode> snippetSortModeFromRawValue(std::string_view raw) {
    for (const auto& m : kSnippetSortModes)
        if (m.rawValue == raw) return m.mode;
    return std::nullopt;
}

std::vector<Snippet> filteredSnippets(const std::vector<Snippet>& snippets, const SavedTextQuery& query,
                                      const std::string& localeId) {
    struct Entry {
        const Snippet* snippet;
        std::string titleKey;
        std::string categoryKey;
    };
    const icu::UnicodeString needle = folded(query.searchText);
    const TitleKeys keys(localeId);
    std::vector<Entry> kept;
    for (const auto& s : snippets) {
        if (query.category && s.category != *query.category) continue;
        if (!query.searchText.empty() && !containsFolded(s.title, needle) && !containsFolded(s.cue, needle) &&
            !containsFolded(s.content, needle))
            continue;
        kept.push_back({&s, keys.key(s.title), query.sortMode == SnippetSortMode::category ? keys.key(rawValue(s.category)) : ""});
    }
    auto byTitle = [](const Entry& a, const Entry& b) { return a.titleKey < b.titleKey; };
    switch (query.sortMode) {
        case SnippetSortMode::recent:
            std::stable_sort(kept.begin(), kept.end(), [&](const Entry& a, const Entry& b) {
                const auto& x = a.snippet->lastUsed;
                const auto& y = b.snippet->lastUsed;
                if (x && y) return *x == *y ? byTitle(a, b) : *x > *y;
                if (x || y) return x.has_value();
                return byTitle(a, b);
            });
            break;
        case SnippetSortMode::alphabetical:
            std::stable_sort(kept.begin(), kept.end(), byTitle);
            break;
        case SnippetSortMode::category:
            std::stable_sort(kept.begin(), kept.end(), [&](const Entry& a, const Entry& b) {
                if (a.snippet->category == b.snippet->category) return byTitle(a, b);
                return a.categoryKey < b.categoryKey;
            });
            break;
    }
    std::vector<Snippet> out;
    out.reserve(kept.size());
    for (const auto& e : kept) out.push_back(*e.snippet);
    return out;
}

}  // namespace vantrel::library
