#pragma once

#include "polish/PolishToggles.h"

#include <functional>
#include <memory>

namespace vantrel {

struct AppSettings;

// The kind of field the polished text is bound for, as the dictation's field detector reports it.
enum class PolishFieldKind {
    secure,     // a password field
    sensitive,  // a card number, security code or social security number
    standard,
    other,
};

// Text bound for these fields is returned untouched and never logged.
constexpr bool isProtectedField(PolishFieldKind kind) {
    return kind == PolishFieldKind::secure || kind == PolishFieldKind::sensitive;
}

// What the rule-based polisher reads outside its request: the settings document's rule switches
// and the focused field. Implementations are called from any thread.
class PolishEnvironment {
public:
    virtual ~PolishEnvironment() = default;
    // The seven "polishEnable..." settings, used when a request carries no toggles.
    virtual PolishToggles settingsToggles() const = 0;
    virtual PolishFieldKind focusedFieldKind() const = 0;
};

// Fixed answers: the settings defaults and no focused field unless told otherwise. The polisher
// starts with this until the application installs its own environment.
class FixedPolishEnvironment final : public PolishEnvironment {
public:
    FixedPolishEnvironment() = default;
    FixedPolishEnvironment(PolishToggles toggles, PolishFieldKind field) : toggles_(toggles), field_(field) {}
    PolishToggles settingsToggles() const override { return toggles_; }
    PolishFieldKind focusedFieldKind() const override { return field_; }

private:
    PolishToggles toggles_{};
    PolishFieldKind field_ = PolishFieldKind::other;
};

// The live settings snapshot and a field detector, each read when a polish starts.
class SettingsPolishEnvironment final : public PolishEnvironment {
public:
    using SettingsSource = std::function<std::shared_ptr<const AppSettings>()>;
    using FieldSource = std::function<PolishFieldKind()>;

    SettingsPolishEnvironment(SettingsSource settings, FieldSource field)
        : settings_(std::move(settings)), field_(std::move(field)) {}
    PolishToggles settingsToggles() const override;
    PolishFieldKind focusedFieldKind() const override { return field_ ? field_() : PolishFieldKind::other; }

private:
    SettingsSource settings_;
    FieldSource field_;
};

}  // namespace vantrel
