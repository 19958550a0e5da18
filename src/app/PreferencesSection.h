#pragma once

namespace vantrel {

// The pages of the settings home, in order: the object of "navigateToPreferencesSection". It sits
// this low so that the launch code, which knows no views, posts the same value the views take.
enum class PreferencesSection { general, aiAndModel, shortcuts, smartContext, advanced };

}  // namespace vantrel
