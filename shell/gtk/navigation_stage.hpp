#pragma once
// When the navigation policy can see a navigation as top-level.
//
// WebKitGTK 4.1 reports sub-frame navigations through the same decide-policy navigation action as
// top-level ones and exposes nothing that tells them apart (the frame name is only the target
// attribute; the request carries the same headers). The response decision does know: it reports
// whether the response is the main frame's main resource. So a navigation that will produce a
// response is judged there, with whether a person started its navigation action, and only a
// navigation that never will (mailto:, tel:, about:blank, unknown schemes) is judged as top-level
// at once.
#include <string_view>

namespace shell::gtk {

enum class NavigationStage {
    Now,         // no response will follow: judge the navigation action as top-level
    AtResponse,  // judge the response if it is the main frame's main resource
    Allow,       // a sub-frame's (a top-level one is refused at commit): not ours to judge
};

NavigationStage navigation_stage(std::string_view uri);

// Lower-case scheme of an absolute URI; empty when it has none.
std::string_view uri_scheme(std::string_view uri);

// An http or https address, in any letter case.
bool is_web_address(std::string_view uri);

}  // namespace shell::gtk
