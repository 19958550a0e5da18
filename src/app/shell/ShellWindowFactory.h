#pragma once

#include "platform/WindowSystem.h"

namespace vantrel {

// Builds the application's two standard windows with their content; the view layer implements
// it (the content is made of widgets this layer never sees).
class ShellWindowFactory {
public:
    virtual ~ShellWindowFactory() = default;
    // A window hosting a new main content view.
    virtual platform::WindowRef makeMainWindow(const platform::WindowDescriptor& descriptor) = 0;
    // A window hosting a new first-run onboarding view.
    virtual platform::WindowRef makeOnboardingWindow(const platform::WindowDescriptor& descriptor) = 0;
};

}  // namespace vantrel
