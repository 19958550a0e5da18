#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace vantrel {

// The choices of the settings document. Each case's raw value is both the label the preferences
// show and the exact string stored in the document; matching is exact (case-sensitive, no trimming).
enum class PasteMethod { direct, clipboard, hybrid };
enum class ClipboardHandling { dontModify, preserveContent, clearBeforePaste };
enum class OverlayPosition { top, bottom, left, right };
enum class FontSizeScale { small, standard, large, extraLarge };
enum class AudioFeedbackStyle { off, classic, soft, minimal, bright };
enum class RefinementTone { professional, casual, email };
enum class Conciseness { brief, standard, elaborate };
enum class JargonHandling { preserve, simplify, explain };
enum class PunctuationMode { auto_, none };
enum class PolishLevel { full, minimal, none };

// Cases with their raw values, in declaration order.
template <typename E>
struct RawValueCases;

template <typename E>
using RawValueCase = std::pair<E, std::string_view>;

template <>
struct RawValueCases<PasteMethod> {
    static constexpr std::string_view typeName = "PasteMethod";
    static constexpr std::array<RawValueCase<PasteMethod>, 3> cases{{
        {PasteMethod::direct, "Direct"},
        {PasteMethod::clipboard, "Clipboard"},
        {PasteMethod::hybrid, "Hybrid"},
    }};
};

template <>
struct RawValueCases<ClipboardHandling> {
    static constexpr std::string_view typeName = "ClipboardHandling";
    static constexpr std::array<RawValueCase<ClipboardHandling>, 3> cases{{
        {ClipboardHandling::dontModify, "Don't modify"},  // plain apostrophe U+0027
        {ClipboardHandling::preserveContent, "Preserve content"},
        {ClipboardHandling::clearBeforePaste, "Clear before paste"},
    }};
};

template <>
struct RawValueCases<OverlayPosition> {
    static constexpr std::string_view typeName = "OverlayPosition";
    static constexpr std::array<RawValueCase<OverlayPosition>, 4> cases{{
        {OverlayPosition::top, "Top"},
        {OverlayPosition::bottom, "Bottom"},
        {OverlayPosition::left, "Left"},
        {OverlayPosition::right, "Right"},
    }};
};

template <>
struct RawValueCases<FontSizeScale> {
    static constexpr std::string_view typeName = "FontSizeScale";
    static constexpr std::array<RawValueCase<FontSizeScale>, 4> cases{{
        {FontSizeScale::small, "Small"},
        {FontSizeScale::standard, "Standard"},
        {FontSizeScale::large, "Large"},
        {FontSizeScale::extraLarge, "Extra Large"},
    }};
};

template <>
struct RawValueCases<AudioFeedbackStyle> {
    static constexpr std::string_view typeName = "AudioFeedbackStyle";
    static constexpr std::array<RawValueCase<AudioFeedbackStyle>, 5> cases{{
        {AudioFeedbackStyle::off, "Off"},
        {AudioFeedbackStyle::classic, "Classic Chime"},
        {AudioFeedbackStyle::soft, "Soft Tap"},
        {AudioFeedbackStyle::minimal, "Minimal Beep"},
        {AudioFeedbackStyle::bright, "Bright Pop"},
    }};
};

template <>
struct RawValueCases<RefinementTone> {
    static constexpr std::string_view typeName = "RefinementTone";
    static constexpr std::array<RawValueCase<RefinementTone>, 3> cases{{
        {RefinementTone::professional, "Professional"},
        {RefinementTone::casual, "Casual"},
        {RefinementTone::email, "Email"},
    }};
};

template <>
struct RawValueCases<Conciseness> {
    static constexpr std::string_view typeName = "Conciseness";
    static constexpr std::array<RawValueCase<Conciseness>, 3> cases{{
        {Conciseness::brief, "Brief"},
        {Conciseness::standard, "Standard"},
        {Conciseness::elaborate, "Elaborate"},
    }};
};

template <>
struct RawValueCases<JargonHandling> {
    static constexpr std::string_view typeName = "JargonHandling";
    static constexpr std::array<RawValueCase<JargonHandling>, 3> cases{{
        {JargonHandling::preserve, "Preserve"},
        {JargonHandling::simplify, "Simplify"},
        {JargonHandling::explain, "Explain"},
    }};
};

template <>
struct RawValueCases<PunctuationMode> {
    static constexpr std::string_view typeName = "PunctuationMode";
    static constexpr std::array<RawValueCase<PunctuationMode>, 2> cases{{
        {PunctuationMode::auto_, "Auto"},
        {PunctuationMode::none, "None"},
    }};
};

template <>
struct RawValueCases<PolishLevel> {
    static constexpr std::string_view typeName = "PolishLevel";
    static constexpr std::array<RawValueCase<PolishLevel>, 3> cases{{
        {PolishLevel::full, "Full"},
        {PolishLevel::minimal, "Minimal"},
        {PolishLevel::none, "None"},
    }};
};

template <typename E>
concept SettingsEnumeration = std::is_enum_v<E> && requires {
    RawValueCases<E>::cases;
    RawValueCases<E>::typeName;
};

template <SettingsEnumeration E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [c, raw] : RawValueCases<E>::cases)
        if (c == value) return raw;
    return {};
}

template <SettingsEnumeration E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& [c, r] : RawValueCases<E>::cases)
        if (r == raw) return c;
    return std::nullopt;
}

template <SettingsEnumeration E>
constexpr auto allCases() {
    std::array<E, RawValueCases<E>::cases.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = RawValueCases<E>::cases[i].first;
    return out;
}

// The factor by which the application's own views scale their text sizes.
constexpr double sizeFactor(FontSizeScale scale) {
    switch (scale) {
        case FontSizeScale::small: return 0.85;
        case FontSizeScale::standard: return 1.0;
        case FontSizeScale::large: return 1.15;
        case FontSizeScale::extraLarge: return 1.5;
    }
    return 1.0;
}

}  // namespace vantrel

// A case hashes like its raw value.
template <vantrel::SettingsEnumeration E>
struct std::hash<E> {
    std::size_t operator()(E value) const noexcept { return std::hash<std::string_view>{}(vantrel::rawValue(value)); }
};
