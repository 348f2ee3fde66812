/*
 * Checks that navigation_stage sorts URIs by scheme, ignoring the scheme's case. Expected results:
 * http, https, file, data and blob wait for the main frame's response, about:srcdoc is allowed
 * outright, and every other scheme, an empty URI or text without a scheme is decided at once.
 * uri_scheme returns an empty string for anything that is not a valid scheme.
 */
#include "navigation_stage.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(NavigationStage, LoadableSchemesWaitForTheMainFrameResponse) {
    const struct {
        const char* uri;
        NavigationStage stage;
    } cases[] = {
        {"https://example.test/x", NavigationStage::AtResponse},
        {"HTTP://example.test/", NavigationStage::AtResponse},
        {"file:///tmp/a.html", NavigationStage::AtResponse},
        {"data:text/html,hi", NavigationStage::AtResponse},
        {"blob:https://example.test/1234", NavigationStage::AtResponse},
        {"mailto:someone@example.test", NavigationStage::Now},
        {"tel:+15551234", NavigationStage::Now},
        {"ftp://example.test/", NavigationStage::Now},
        {"kestro://open/x", NavigationStage::Now},
        {"about:blank", NavigationStage::Now},
        {"about:srcdoc", NavigationStage::Allow},
        {"", NavigationStage::Now},
        {"no scheme here", NavigationStage::Now},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navigation_stage(c.uri), c.stage) << c.uri;
    }
}

TEST(UriScheme, RejectsWhatIsNotAScheme) {
    EXPECT_EQ(uri_scheme("https://x"), "https");
    EXPECT_EQ(uri_scheme("web+app:x"), "web+app");
    // A colon at the start, a leading digit or a space before the colon all yield an empty scheme,
    // while "+" inside one is kept.
    EXPECT_EQ(uri_scheme(":nothing"), "");
    EXPECT_EQ(uri_scheme("1http://x"), "");
    EXPECT_EQ(uri_scheme("a b:c"), "");
}

}  // namespace
}  // namespace shell::gtk
