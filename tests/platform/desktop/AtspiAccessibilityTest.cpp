// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/AtspiAccessibility.h"

#include "DesktopApp.h"
#include "DesktopTestSupport.h"
#include "dictation/FieldDetectionService.h"


#include <thread>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace vantrel::platform::memory;
using namespace std::chrono_literals;

namespace {

// The focused element once it has the expected role (AT-SPI learns of focus changes a little after
// the application makes them).
std::optional<FocusedElement> focusedWithRole(Accessibility& accessibility, AccessibilityRole role) {
    std::optional<FocusedElement> element;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        element = accessibility.focusedElement();
        if (element && element->role == role) break;
        std::this_thread::sleep_for(50ms);
    }
    return element;
}

}  // namespace

TEST(AtspiAccessibility, APasswordFieldIsASecureField) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    MemoryPlatform platform;
    auto accessibility = AtspiAccessibility::create();
    EXPECT_TRUE(accessibility->isProcessTrusted());
    DesktopApp app;
    ASSERT_TRUE(app.waitFor("ready"));

    app.send("focus password");
    ASSERT_TRUE(app.waitFor("focused password"));
    const auto password = focusedWithRole(*accessibility, AccessibilityRole::passwordField);
    ASSERT_TRUE(password) << "AT-SPI reported no focused element";
    EXPECT_EQ(password->role, AccessibilityRole::passwordField) << password->roleName;
    EXPECT_TRUE(password->editable);
    EXPECT_EQ(FieldDetectionService::classify(password), FocusedFieldKind::secure);

    app.send("focus text");
    ASSERT_TRUE(app.waitFor("focused text"));
    const auto text = focusedWithRole(*accessibility, AccessibilityRole::textField);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->role, AccessibilityRole::textField) << text->roleName;
    EXPECT_TRUE(text->editable);
    EXPECT_EQ(FieldDetectionService::classify(text), FocusedFieldKind::standard);

    app.send("focus button");
    ASSERT_TRUE(app.waitFor("focused button"));
    const auto button = focusedWithRole(*accessibility, AccessibilityRole::other);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->editable);
    EXPECT_EQ(FieldDetectionService::classify(button), FocusedFieldKind::other);
}
