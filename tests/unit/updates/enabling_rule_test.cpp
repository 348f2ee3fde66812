// Whether a build updates itself, decided from its "updater" entry.
#include <gtest/gtest.h>

#include "updates/enabling_rule.hpp"

namespace {

using nlohmann::json;

// One table row: a text printed on failure, the "updater" entry to install (nullopt installs
// none), and what updates_enabled must answer.
struct Case {
    const char* why;
    std::optional<json> entry;  // none: no "updater" entry at all
    bool enabled;
};

// Builds an entry from a key and, unless endpoints is nullopt, an endpoint list. The default is a
// single https endpoint, so most rows vary only the key.
json entry_with(json pubkey, std::optional<json> endpoints = json{"https://u.example.com/l"}) {
    json e{{"pubkey", std::move(pubkey)}};
    if (endpoints) e["endpoints"] = *endpoints;
    return e;
}

// A key that is empty or made only of Unicode white space counts as no key, while white space
// around a real key is allowed. Only the exact string "dev-placeholder" is refused, so changes of
// case or spacing pass. The endpoints must form a non-empty array, and every endpoint must be
// https or plain http to this machine.
TEST(EnablingRule, NeedsARealKeyAndAnEndpoint) {
    const Case cases[] = {
        {"no entry", std::nullopt, false},
        {"a usable entry", entry_with("RWQkey"), true},
        {"empty key", entry_with(""), false},
        {"spaces and tabs", entry_with(" \t\r\n "), false},
        {"ideographic space", entry_with("\u3000"), false},
        {"no-break and line separators", entry_with("\u00A0\u2028\u205F\u0085"), false},
        {"key surrounded by white space", entry_with("\u3000RWQkey\u2003"), true},
        {"zero-width space is not white space", entry_with("\u200B"), true},
        {"the placeholder", entry_with("dev-placeholder"), false},
        {"the placeholder with a leading space", entry_with(" dev-placeholder"), true},
        {"the placeholder with a trailing newline", entry_with("dev-placeholder\n"), true},
        {"the placeholder in capitals", entry_with("DEV-PLACEHOLDER"), true},
        {"empty endpoint list", entry_with("RWQkey", json::array()), false},
        {"no endpoint list", entry_with("RWQkey", std::nullopt), false},
        {"entry without a key", json{{"endpoints", {"https://u.example.com/l"}}}, false},
        {"key of the wrong type", entry_with(7), false},
        {"endpoints of the wrong type", entry_with("RWQkey", json("https://u")), false},
        {"entry that is no object", json("RWQkey"), false},
        // The updater's own reading refuses endpoints it would never fetch.
        {"plain http to another host", entry_with("RWQkey", json{"http://updates.example.test/l"}),
         false},
        {"one of two endpoints plain http",
         entry_with("RWQkey", json{"https://u.example.com/l", "http://updates.example.test/l"}),
         false},
        {"not a URL", entry_with("RWQkey", json{"updates.example.com/latest.json"}), false},
        {"a file URL", entry_with("RWQkey", json{"file:///srv/latest.json"}), false},
        {"plain http to this machine", entry_with("RWQkey", json{"http://127.0.0.1:3417/l"}), true},
        {"placeholders in the path",
         entry_with("RWQkey",
                    json{"https://u.example.com/{{target}}/{{arch}}/{{current_version}}"}),
         true},
    };
    for (const auto& c : cases) {
        shell::ApplicationConfiguration config;
        // An unrelated plugin entry is present, so the rule must pick out the "updater" entry
        // itself.
        config.plugins["deep-link"] = json::object();
        if (c.entry) config.plugins["updater"] = *c.entry;
        EXPECT_EQ(kestro_lib::updates_enabled(config), c.enabled) << c.why;
    }
}

// Plugin names are matched case-sensitively, so "Updater" counts as no entry.
TEST(EnablingRule, TheKeyIsLookedUpUnderItsExactName) {
    shell::ApplicationConfiguration config;
    config.plugins["Updater"] = entry_with("RWQkey");
    EXPECT_FALSE(kestro_lib::updates_enabled(config));
}

}  // namespace
