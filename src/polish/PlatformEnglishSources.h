#pragma once

#include "text/EnglishSources.h"

#include <memory>

namespace vantrel {

namespace platform {
struct Services;
}

// The text road's English sources over the platform's: the recognizer's n-gram model and the
// lexicon of the installed service set, each read once at start. A missing one is said once in the
// log, here; the text road then cannot tell what it would have told.
std::shared_ptr<const text::EnglishSources> englishSourcesOf(const platform::Services& services);
// The same, saying nothing.
std::shared_ptr<const text::EnglishSources> quietEnglishSourcesOf(const platform::Services& services);

}  // namespace vantrel
