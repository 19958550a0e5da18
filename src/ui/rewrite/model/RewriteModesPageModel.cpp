#include "ui/rewrite/model/RewriteModesPageModel.h"

#include "platform/Platform.h"
#include "text/Unicode.h"
#include "ui/rewrite/model/PalettePresentation.h"

#include <unordered_set>

namespace vantrel {

namespace {

// Case-insensitive containment that keeps diacritics apart ("résumé" is not "resume").
class Needle {
public:
    explicit Needle(std::string_view needle) : folded_(text::fromUtf8(needle).foldCase()) {}
    bool foundIn(std::string_view haystack) const {
        return text::fromUtf8(haystack).foldCase().indexOf(folded_) >= 0;
    }

private:
    icu::UnicodeString folded_;
};

}  // namespace

std::shared_ptr<RewriteModesPageModel> RewriteModesPageModel::make(Dependencies dependencies) {
    return std::shared_ptr<RewriteModesPageModel>(new RewriteModesPageModel(std::move(dependencies)));
}

RewriteModesPageModel::RewriteModesPageModel(Dependencies dependencies) : deps_(std::move(dependencies)) {}

void RewriteModesPageModel::notify() const {
    if (changed_) changed_();
}

void RewriteModesPageModel::loadModes() {
    modes_ = deps_.library.modes ? deps_.library.modes() : std::vector<RewriteMode>{};
    refilter();
}

void RewriteModesPageModel::setSearchText(std::string text) {
    searchText_ = std::move(text);
    refilter();
}

void RewriteModesPageModel::refilter() {
    filtered_.clear();
    templates_.clear();
    const bool searching = !searchText_.empty();
    const Needle needle(searchText_);
    for (const auto& mode : modes_)
        if (!searching || needle.foundIn(mode.name) || (mode.voiceCue && needle.foundIn(*mode.voiceCue)))
            filtered_.push_back(mode);

    std::unordered_set<std::string> ids, names;
    for (const auto& mode : modes_) {
        ids.insert(mode.id);
        names.insert(text::lowercased(mode.name));
    }
    const auto all = deps_.library.templates ? deps_.library.templates() : std::vector<RewriteMode>{};
    for (const auto& t : all) {
        if (ids.count(t.id) || names.count(text::lowercased(t.name))) continue;
        if (searching && !needle.foundIn(t.name) && !needle.foundIn(t.prompt) &&
            !(t.voiceCue && needle.foundIn(*t.voiceCue)))
            continue;
        templates_.push_back(t);
    }
    notify();
}

void RewriteModesPageModel::openNewModeSheet() {
    editingMode_.reset();
    showAddModal_ = true;
    notify();
}

void RewriteModesPageModel::startEditing(const RewriteMode& mode) {
    showAddModal_ = false;
    editingMode_ = mode;
    notify();
}

void RewriteModesPageModel::closeSheet() {
    showAddModal_ = false;
    editingMode_.reset();
    notify();
}

void RewriteModesPageModel::saveMode(const RewriteMode& mode) {
    if (editingMode_) {
        if (deps_.library.update) deps_.library.update(mode);
    } else if (deps_.library.add) {
        deps_.library.add(mode);
    }
    showAddModal_ = false;
    editingMode_.reset();
    loadModes();
}

void RewriteModesPageModel::showToast(bool RewriteModesPageModel::*flag) {
    this->*flag = true;
    notify();
    // Each toast schedules its own hide: a later one neither cancels nor postpones it.
    std::weak_ptr<RewriteModesPageModel> weak = weak_from_this();
    platform::Platform::mainQueue().asyncAfter(platform::Duration(kToastSeconds), [weak, flag] {
        if (auto self = weak.lock()) {
            self.get()->*flag = false;
            self->notify();
        }
    });
}

void RewriteModesPageModel::copyPrompt(const RewriteMode& mode) {
    // The toast claims a copy only when the clipboard took it.
    if (!deps_.copyText) return;
    std::weak_ptr<RewriteModesPageModel> weak = weak_from_this();
    deps_.copyText(mode.prompt, [weak](bool copied) {
        if (auto self = weak.lock(); self && copied) self->showToast(&RewriteModesPageModel::showCopiedToast_);
    });
}

void RewriteModesPageModel::confirmDelete(const RewriteMode& mode) {
    if (!deps_.presentAlert) return;
    AlertDescriptor alert;
    alert.title = "Delete \"" + mode.name + "\"?";
    alert.message = "This rewrite mode will be permanently removed.";
    alert.primaryButton = "Delete";
    alert.secondaryButton = "Cancel";
    std::weak_ptr<RewriteModesPageModel> weak = weak_from_this();
    alert.primaryAction = AlertAction::custom([weak, id = mode.id] {
        if (auto self = weak.lock()) self->deleteMode(id);
    });
    alert.isDestructive = true;
    deps_.presentAlert(std::move(alert));
}

void RewriteModesPageModel::deleteMode(const std::string& id) {
    if (deps_.library.remove) deps_.library.remove(id);
    loadModes();
}

void RewriteModesPageModel::toggleMode(const std::string& id) {
    if (deps_.library.toggle) deps_.library.toggle(id);
    loadModes();
}

void RewriteModesPageModel::addTemplate(const RewriteMode& templateMode) {
    if (deps_.library.add) deps_.library.add(templateMode);
    loadModes();
    showToast(&RewriteModesPageModel::showAddedToast_);
}

std::string RewriteModesPageModel::modeExcerpt(const RewriteMode& mode) {
    return promptExcerpt(mode.prompt, kModeExcerptLength);
}

std::string RewriteModesPageModel::templateExcerpt(const RewriteMode& mode) {
    return promptExcerpt(mode.prompt, kTemplateExcerptLength);
}

std::optional<std::string> RewriteModesPageModel::modeCueLine(const RewriteMode& mode) {
    if (!mode.voiceCue) return std::nullopt;
    return "Voice cue: \"" + *mode.voiceCue + "\"";
}

std::optional<std::string> RewriteModesPageModel::templateCueLine(const RewriteMode& mode) {
    if (!mode.voiceCue) return std::nullopt;
    return "Say: \"" + *mode.voiceCue + "\"";
}

}  // namespace vantrel
