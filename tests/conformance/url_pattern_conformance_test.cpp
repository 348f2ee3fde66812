// Runs the web-platform-tests URL Pattern data against kurl::UrlPattern, interpreting each entry
// the way the WPT harness (urlpatterntests.js) does.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "url/url.hpp"
#include "url/url_pattern.hpp"
#include "wpt_data.hpp"

namespace {

using nlohmann::json;

// Entries skipped because ICU's regular expressions lack a feature they use, keyed by the entry's
// "pattern" and "inputs" as JSON, separated by a space. Nothing else may be skipped. Empty: ICU
// covers every expression in the data.
const std::map<std::string, std::string> kSkippedForRegexEngine = {};

// Entries we knowingly fail, keyed the same way, each with the reason. Empty is the goal.
const std::map<std::string, std::string> kKnownFailures = {};

// The eight components every entry is checked on, in the order their differences are reported.
const char* const kComponents[] = {"protocol", "username", "password", "hostname",
                                   "port",     "pathname", "search",   "hash"};

// nullptr for a member URLPatternInit does not have, which WebIDL ignores.
std::optional<std::string>* field(kurl::UrlPatternInit& init, const std::string& name) {
    if (name == "protocol") return &init.protocol;
    if (name == "username") return &init.username;
    if (name == "password") return &init.password;
    if (name == "hostname") return &init.hostname;
    if (name == "port") return &init.port;
    if (name == "pathname") return &init.pathname;
    if (name == "search") return &init.search;
    if (name == "hash") return &init.hash;
    // "baseURL" is the only key outside the eight components that reaches the init. Any other key
    // gives nullptr, so to_init skips it.
    if (name == "baseURL") return &init.base_url;
    return nullptr;
}

// Copies each recognised key into the init. value.get<std::string>() throws nlohmann's type_error
// for a non-string value; the test loop catches it and reports "harness could not read the entry".
kurl::UrlPatternInit to_init(const json& object) {
    kurl::UrlPatternInit init;
    for (const auto& [key, value] : object.items()) {
        if (auto* member = field(init, key)) *member = value.get<std::string>();
    }
    return init;
}

std::string pattern_of(const kurl::UrlPattern& pattern, const std::string& component) {
    // Any name after the first seven falls through to the hash getter, so a misspelt component
    // compares against hash().
    if (component == "protocol") return pattern.protocol();
    if (component == "username") return pattern.username();
    if (component == "password") return pattern.password();
    if (component == "hostname") return pattern.hostname();
    if (component == "port") return pattern.port();
    if (component == "pathname") return pattern.pathname();
    if (component == "search") return pattern.search();
    return pattern.hash();
}

const kurl::UrlPatternComponentResult& result_of(const kurl::UrlPatternResult& result,
                                                 const std::string& component) {
    // Mapped the same way as pattern_of: anything not among the first seven names yields the hash
    // result.
    if (component == "protocol") return result.protocol;
    if (component == "username") return result.username;
    if (component == "password") return result.password;
    if (component == "hostname") return result.hostname;
    if (component == "port") return result.port;
    if (component == "pathname") return result.pathname;
    if (component == "search") return result.search;
    return result.hash;
}

// What a JS URL getter returns for the component, without its separator.
std::string url_component(const kurl::Url& url, const std::string& component) {
    // Only reached for components other than username and password. Those fall through to the hash
    // branch, which expected_pattern never asks for.
    if (component == "protocol") return url.scheme();
    if (component == "hostname") return url.hostname();
    if (component == "port") return url.port();
    if (component == "pathname") return url.pathname();
    // Drops the leading separator. A search of "?a=1" gives "a=1", and an empty search stays "".
    if (component == "search") return url.search().empty() ? "" : url.search().substr(1);
    return url.hash().empty() ? "" : url.hash().substr(1);
}

// The constructor call an entry's "pattern" array stands for. WebIDL picks the overload by
// argument type; calls that fail there (options where the base URL goes, or an init together with
// a base URL, which the C++ API has no overload for) are TypeErrors, as in the standard.
kurl::Result<kurl::UrlPattern> construct(const json& args) {
    // Options come only from a trailing object that isn't the first argument, so ["/x",
    // {"ignoreCase": true}] sets ignore_case, while [{"pathname": "/x"}] stays an init.
    kurl::UrlPatternOptions options;
    if (!args.empty() && args.back().is_object() && args.size() > 1) {
        options.ignore_case = args.back().value("ignoreCase", false);
    }
    // An empty "pattern" array compiles a default, empty init.
    const json first = args.empty() ? json::object() : args[0];
    std::optional<std::string> base;
    if (args.size() >= 2 && args[1].is_string()) base = args[1].get<std::string>();
    // Three arguments must be (input, string base, options). For example [{}, {}, {}] fails as a
    // TypeError.
    if (args.size() == 3 && (!args[1].is_string() || !args[2].is_object())) {
        return kurl::Result<kurl::UrlPattern>::failure("no such overload");
    }
    if (first.is_string())
        return kurl::UrlPattern::compile(first.get<std::string>(), base, options);
    if (base) return kurl::Result<kurl::UrlPattern>::failure("an init takes no separate base URL");
    return kurl::UrlPattern::compile(to_init(first), options);
}

// The outcome of one entry's test() and exec() calls. exec holds a value only when the input
// matched.
struct Match {
    bool throws = false;  // the call itself is a TypeError
    bool test = false;
    std::optional<kurl::UrlPatternResult> exec;
};

// test() and exec() on the entry's "inputs" (an empty list is the default, an empty init).
Match run_inputs(const kurl::UrlPattern& pattern, const json& inputs) {
    Match m;
    // An empty "inputs" list stands for one empty init.
    const json first = inputs.empty() ? json::object() : inputs[0];
    std::optional<std::string> base;
    // A second input must be a string base URL; anything else throws from get and is reported as
    // unreadable.
    if (inputs.size() >= 2) base = inputs[1].get<std::string>();
    if (first.is_string()) {
        const std::string url = first.get<std::string>();
        // Both calls run so that test() and exec() are each checked against the same expectation.
        m.test = base ? pattern.test(url, *base) : pattern.test(url);
        m.exec = base ? pattern.exec(url, *base) : pattern.exec(url);
    } else if (base) {
        // Neither call runs, because this combination has no overload.
        m.throws = true;  // an init together with a base URL
    } else {
        const auto init = to_init(first);
        m.test = pattern.test(init);
        m.exec = pattern.exec(init);
    }
    return m;
}

// Works out the pattern string a component should have. Lookup order: explicit expected_obj,
// exactly_empty_components, the init's own value, a wildcard forced by an earlier component, the
// base URL, and finally "*".
std::string expected_pattern(const json& entry, const std::string& component) {
    const json& expected_obj = entry.value("expected_obj", json::object());
    if (expected_obj.contains(component)) return expected_obj[component];
    const json& args = entry["pattern"];
    std::optional<kurl::Url> base;
    // A non-empty baseURL inside the init takes precedence over a string second argument.
    if (!args.empty() && args[0].is_object() && !args[0].value("baseURL", "").empty()) {
        base = kurl::parse_url(args[0]["baseURL"].get<std::string>());
    } else if (args.size() > 1 && args[1].is_string()) {
        base = kurl::parse_url(args[1].get<std::string>());
    }
    static const std::map<std::string, std::vector<std::string>> kEarlier = {
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    const json empty_list = json::array();
    const json& exactly_empty = entry.value("exactly_empty_components", empty_list);
    if (std::find(exactly_empty.begin(), exactly_empty.end(), component) != exactly_empty.end()) {
        return "";
    }
    if (!args.empty() && args[0].is_object()) {
        // Only a non-empty value wins here; {"pathname": ""} falls through to the wildcard and
        // base rules.
        if (!args[0].value(component, "").empty()) return args[0][component];
        for (const auto& earlier : kEarlier.at(component)) {
            if (args[0].contains(earlier)) return "*";
        }
    }
    // Username and password are never inherited from a base URL, so without an explicit value they
    // are "*".
    if (base && component != "username" && component != "password") {
        return url_component(*base, component);
    }
    return "*";
}

// Formats groups for failure messages in key order. For example {"0": "a", "1": undefined} prints
// as { 0: "a" 1: undefined }.
std::string describe_groups(const std::map<std::string, std::optional<std::string>>& groups) {
    std::ostringstream out;
    out << "{";
    for (const auto& [name, value] : groups) {
        out << " " << name << ": " << (value ? "\"" + *value + "\"" : "undefined");
    }
    out << " }";
    return out.str();
}

void compare_inputs(const json& entry, const kurl::UrlPatternResult& result,
                    std::ostringstream& diff) {
    const json& expected_match = entry["expected_match"];
    // Expected inputs default to the entry's own inputs unless expected_match lists them.
    json expected = expected_match.contains("inputs") ? expected_match["inputs"]
                                                      : entry.value("inputs", json::array());
    // A length mismatch stops the comparison, since inputs can no longer be paired by index.
    if (expected.size() != result.inputs.size()) {
        diff << "inputs: got " << result.inputs.size() << " want " << expected.size() << "; ";
        return;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A string input must equal an expected string exactly.
        if (const auto* text = std::get_if<std::string>(&result.inputs[i])) {
            if (!expected[i].is_string() || *text != expected[i].get<std::string>()) {
                diff << "inputs[" << i << "] differs; ";
            }
            continue;
        }
        auto got = std::get<kurl::UrlPatternInit>(result.inputs[i]);
        // Goes through to_init, so keys the init does not have are dropped from the expectation as
        // well.
        auto want = to_init(expected[i]);
        got.base_url = want.base_url = std::nullopt;  // the harness compares components only
        if (!(got == want)) diff << "inputs[" << i << "] differs; ";
    }
}

// Returns an empty string when the entry passes, else what differed.
std::string check_entry(const json& entry) {
    // Constructs the pattern first.
    const auto pattern = construct(entry["pattern"]);
    // An expected_obj of "error" means construction must fail, and nothing further is checked.
    if (entry.value("expected_obj", json()) == "error") {
        return pattern ? "constructed, but must fail" : "";
    }
    if (!pattern) return "construction failed: " + pattern.error();

    std::ostringstream diff;
    // Every component is compared and all differences are collected, rather than stopping at the
    // first.
    for (const std::string component : kComponents) {
        const std::string want = expected_pattern(entry, component);
        const std::string got = pattern_of(*pattern, component);
        if (got != want)
            diff << component << " pattern: got \"" << got << "\" want \"" << want << "\"; ";
    }

    const Match match = run_inputs(*pattern, entry.value("inputs", json::array()));
    const json& expected_match = entry["expected_match"];
    // Pattern differences found above are still reported alongside a missing throw.
    if (expected_match == "error") {
        if (!match.throws) diff << "test()/exec() must fail; ";
        return diff.str();
    }
    if (match.throws) return diff.str() + "test()/exec() failed; ";
    // A null expected_match means no match; any other value means a match. test() prints as 0 or
    // 1.
    if (match.test != !expected_match.is_null()) diff << "test() gave " << match.test << "; ";
    if (match.exec.has_value() != !expected_match.is_null()) {
        diff << "exec() " << (match.exec ? "matched" : "did not match") << "; ";
    }
    // Inputs and groups are compared only when both the expectation and exec() agree on a match.
    if (expected_match.is_null() || !match.exec) return diff.str();

    compare_inputs(entry, *match.exec, diff);
    const json empty_list = json::array();
    const json& exactly_empty = entry.value("exactly_empty_components", empty_list);
    // A component absent from expected_match must have input "" and, unless listed as exactly
    // empty, the single group "0" set to "".
    for (const std::string component : kComponents) {
        std::string want_input;
        std::map<std::string, std::optional<std::string>> want_groups;
        if (expected_match.contains(component)) {
            const json& expected = expected_match[component];
            want_input = expected["input"];
            for (const auto& [name, value] : expected["groups"].items()) {
                want_groups[name] =
                    value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
            }
        } else if (std::find(exactly_empty.begin(), exactly_empty.end(), component) ==
                   exactly_empty.end()) {
            want_groups["0"] = "";  // a default wildcard captures the empty input
        }
        const auto& got = result_of(*match.exec, component);
        if (got.input != want_input) {
            diff << component << " input: got \"" << got.input << "\" want \"" << want_input
                 << "\"; ";
        }
        // The group maps are compared in full, so an undefined (nullopt) group must also be
        // expected as undefined.
        if (got.groups != want_groups) {
            diff << component << " groups: got " << describe_groups(got.groups) << " want "
                 << describe_groups(want_groups) << "; ";
        }
    }
    return diff.str();
}

// Checks every entry in the WPT data file and fails once per entry whose difference is not listed
// as known.
TEST(UrlPatternTestData, AllCasesMatch) {
    const json data = kestro::testing::load_wpt_json("urlpatterntestdata.json");
    int total = 0;
    int passed = 0;
    int skipped = 0;
    for (const auto& entry : data) {
        // Entries that are not objects are neither counted nor checked.
        if (!entry.is_object()) continue;
        ++total;
        // The key has the same format as the skip and known-failure maps: the pattern dump, a
        // space, then the inputs dump.
        const std::string key =
            entry["pattern"].dump() + " " + entry.value("inputs", json::array()).dump();
        if (kSkippedForRegexEngine.count(key) != 0) {
            ++skipped;
            continue;
        }
        std::string diff;
        try {
            diff = check_entry(entry);
        } catch (const std::exception& e) {
            diff = std::string("harness could not read the entry: ") + e.what();
        }
        if (diff.empty()) {
            ++passed;
        } else if (kKnownFailures.count(key) == 0) {
            ADD_FAILURE() << key << ": " << diff;
        }
    }
    std::printf("urlpatterntestdata: %d of %d cases pass, %d skipped\n", passed, total, skipped);
    // A missing data file loads as an empty array, so this keeps the test from passing with
    // nothing checked.
    EXPECT_GT(total, 0);
}

}  // namespace
