#include "page_message.hpp"

#include <utility>

namespace shell::detail {

namespace {

// Page messages nest no deeper than this: writing a value out again recurses once per level.
constexpr int kMaxMessageDepth = 128;

// A discarded value when the text is not JSON or nests too deeply.
nlohmann::json parse_message_body(const std::string& text) {
    bool too_deep = false;
    auto body = nlohmann::json::parse(
        text,
        [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            too_deep = too_deep || depth > kMaxMessageDepth;
            return !too_deep;
        },
        false);
    if (too_deep) return nlohmann::json(nlohmann::json::value_t::discarded);
    return body;
}

}  // namespace

std::optional<PageCall> read_page_message(PageMessage message) {
    auto reply = std::move(message.reply);
    auto body = parse_message_body(message.body);
    const bool well_formed = !body.is_discarded() && body.is_object() && body.contains("cmd") &&
                             body["cmd"].is_string() &&
                             (!body.contains("args") || body["args"].is_object());
    if (!well_formed) {
        if (reply) reply(false, nlohmann::json("invalid command message").dump());
        return std::nullopt;
    }
    nlohmann::json args = body.value("args", nlohmann::json::object());
    return PageCall{
        body["cmd"].get<std::string>(), std::move(args), std::move(message.top_page_url),
        [reply](bool ok, const nlohmann::json& value) {
            if (reply)
                reply(ok, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }};
}

}  // namespace shell::detail
