// A page message as the bridge hands it over: any text a page can post. Every message gets exactly
// one answer that the page's transport can read, and a call it makes survives being sent again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "page_message.hpp"
#include "shell/commands.hpp"

namespace {

struct Answers {
    int count = 0;
    bool ok = false;
    std::string json;
};

shell::PageMessage message_of(std::string body, Answers& answers) {
    return shell::PageMessage{"http://127.0.0.1:3410/", std::move(body),
                              [&answers](bool ok, const std::string& json) {
                                  ++answers.count;
                                  answers.ok = ok;
                                  answers.json = json;
                              }};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Answers answers;
    auto call = shell::detail::read_page_message(
        message_of(std::string(reinterpret_cast<const char*>(data), size), answers));
    if (!call) {
        FUZZ_CHECK(answers.count == 1);
        FUZZ_CHECK(!answers.ok);
        FUZZ_CHECK(answers.json == R"("invalid command message")");
        return 0;
    }
    FUZZ_CHECK(answers.count == 0);
    FUZZ_CHECK(call->args.is_object());

    // The same call written out by a page again reads back as itself.
    Answers again_answers;
    const auto again = shell::detail::read_page_message(message_of(
        nlohmann::json{{"cmd", call->command}, {"args", call->args}}.dump(), again_answers));
    FUZZ_CHECK(again && again_answers.count == 0);
    FUZZ_CHECK(again->command == call->command && again->args == call->args);

    // Whoever answers the request, and however often, the page hears once, in JSON it can parse.
    const auto args = call->args;
    auto request = shell::detail::make_command_request(
        shell::ShellWindow(shell::ShellApp(), nullptr), std::move(call->command), args,
        std::move(call->page_url), std::move(call->answer));
    shell::reject_command(request, args);
    shell::resolve_command(request, nullptr);
    shell::reject_command(request, "late");
    FUZZ_CHECK(answers.count == 1);
    FUZZ_CHECK(!answers.ok);
    FUZZ_CHECK(nlohmann::json::accept(answers.json));
    return 0;
}
