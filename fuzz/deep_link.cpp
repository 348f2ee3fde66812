// Deep links as the desktop hands them over: the launch link text and the event payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "lib/deep_links.hpp"
#include "lib/workspace_config.hpp"
#include "url/origin.hpp"
#include "url/url.hpp"

namespace {

const kurl::Url& workspace() {
    static const kurl::Url url = *kurl::parse_url(kestro_lib::kDevelopmentOrigin);
    return url;
}

// Whatever a link says, it may only lead to a page of the workspace.
void check_resolves_inside(std::string_view link) {
    const auto mapped = kestro_lib::resolve_deep_link_url(link, workspace());
    if (!mapped) return;
    FUZZ_CHECK(kurl::same_origin(kurl::url_origin(*mapped), kurl::url_origin(workspace())));
    FUZZ_CHECK(mapped->href().starts_with(std::string(kestro_lib::kDevelopmentOrigin) + "/"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_resolves_inside(input);
    if (const auto urls = kestro_lib::parse_deep_link_payload(input)) {
        for (const auto& url : *urls) check_resolves_inside(url.href());
    }
    return 0;
}
