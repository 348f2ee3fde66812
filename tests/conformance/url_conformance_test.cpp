// Runs the web-platform-tests URL data against the parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "url/origin.hpp"
#include "url/url.hpp"
#include "wpt_data.hpp"

namespace {

using nlohmann::json;

// Inputs we knowingly get wrong, each with the reason. Keep this short; empty is the goal.
const std::set<std::string> kKnownGaps = {};

json load(const std::string& name) {
    return kestro::testing::load_wpt_json(name);
}

// Returns an empty string when the case passes, else what differed.
std::string check_case(const json& test) {
    const std::string input = test.at("input");
    std::optional<kurl::Url> url;
    if (test.at("base").is_null()) {
        url = kurl::parse_url(input);
    } else {
        url = kurl::parse_url(input, std::string_view(test.at("base").get<std::string>()));
    }
    if (test.value("failure", false)) {
        return url ? "parsed as " + url->href() + " but must fail" : "";
    }
    if (!url) return "failed to parse";

    std::ostringstream diff;
    auto expect = [&](const char* key, const std::string& actual) {
        if (test.contains(key) && test.at(key).get<std::string>() != actual) {
            diff << key << ": got \"" << actual << "\" want \"" << test.at(key).get<std::string>()
                 << "\"; ";
        }
    };
    expect("href", url->href());
    expect("origin", kurl::serialize_origin(kurl::url_origin(*url)));
    expect("protocol", url->protocol());
    expect("username", url->username());
    expect("password", url->password());
    expect("host", url->host());
    expect("hostname", url->hostname());
    expect("port", url->port());
    expect("pathname", url->pathname());
    expect("search", url->search());
    expect("hash", url->hash());
    return diff.str();
}

TEST(UrlTestData, AllCasesMatch) {
    const json data = load("urltestdata.json");
    int total = 0;
    int passed = 0;
    for (const auto& test : data) {
        if (!test.is_object()) continue;  // comment strings
        ++total;
        std::string diff = check_case(test);
        if (diff.empty()) {
            ++passed;
            continue;
        }
        const std::string input = test.at("input");
        if (kKnownGaps.count(input) == 0) {
            ADD_FAILURE() << "input \"" << input << "\" base " << test.at("base").dump() << ": "
                          << diff;
        }
    }
    std::printf("urltestdata: %d of %d cases pass\n", passed, total);
    EXPECT_GT(total, 0);
}

// Debian's ICU 72 implements UTS #46 for Unicode 15.0. The data follows later versions, which map
// or ignore these previously disallowed code points (15.1, 16.0) or assign them (17.0). Cases
// containing them are known gaps until ICU is upgraded; anything else must pass.
struct CodePointRange {
    char32_t first;
    char32_t last;
};
constexpr CodePointRange kIdnaNewerThanIcu[] = {
    {0x04C0, 0x04C0},    // CYRILLIC LETTER PALOCHKA: now mapped to lowercase
    {0x10A0, 0x10CD},    // Georgian capitals: now mapped to lowercase
    {0x115F, 0x1160},    // Hangul fillers: now ignored
    {0x17B4, 0x17B5},    // Khmer inherent vowels: now ignored
    {0x180E, 0x180E},    // MONGOLIAN VOWEL SEPARATOR: now ignored
    {0x1E9E, 0x1E9E},    // CAPITAL SHARP S: now maps to U+00DF, not "ss"
    {0x206A, 0x206F},    // deprecated format characters: now ignored
    {0x2132, 0x2132},    // TURNED CAPITAL F: now mapped
    {0x2183, 0x2183},    // ROMAN NUMERAL REVERSED ONE HUNDRED: now mapped
    {0x3164, 0x3164},    // HANGUL FILLER: now ignored
    {0xFFA0, 0xFFA0},    // HALFWIDTH HANGUL FILLER: now ignored
    {0x1D173, 0x1D17A},  // musical formatting characters: now ignored
    {0x2F868, 0x2F868},  // CJK compatibility ideographs: now mapped
    {0x2F874, 0x2F874}, {0x2F91F, 0x2F91F}, {0x2F95F, 0x2F95F},
    {0x2F9BF, 0x2F9BF}, {0x323B0, 0x3347F},  // CJK Extension J, new in Unicode 17
};

bool needs_newer_idna_data(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        for (auto range : kIdnaNewerThanIcu) {
            if (cp >= range.first && cp <= range.last) return true;
        }
        i += length;
    }
    return false;
}

// The host parser's domain-to-ASCII, driven through a full URL as the WPT harness does.
void run_host_cases(const char* file, const char* label) {
    const json data = load(file);
    int total = 0;
    int passed = 0;
    int known_gaps = 0;
    for (const auto& test : data) {
        if (!test.is_object()) continue;
        const std::string input = test.at("input");
        if (input.empty()) continue;  // an empty host cannot be written into a URL string
        ++total;
        auto url = kurl::parse_url("https://" + input + "/x");
        std::string problem;
        if (test.at("output").is_null()) {
            if (url) problem = "must fail, got " + url->href();
        } else {
            const std::string want = test.at("output");
            if (!url) {
                problem = "want host \"" + want + "\", got failure";
            } else if (url->host() != want || url->pathname() != "/x") {
                problem = "want host \"" + want + "\", got " + url->href();
            }
        }
        if (problem.empty()) {
            ++passed;
        } else if (needs_newer_idna_data(input)) {
            ++known_gaps;
        } else {
            ADD_FAILURE() << label << " \"" << input << "\": " << problem;
        }
    }
    std::printf("%s: %d of %d cases pass (%d known gaps: ICU's Unicode version)\n", label, passed,
                total, known_gaps);
    EXPECT_GT(total, 0);
}

TEST(ToAsciiData, AllCasesMatch) {
    run_host_cases("toascii.json", "toascii");
}

TEST(IdnaTestV2Data, AllCasesMatch) {
    run_host_cases("IdnaTestV2.json", "IdnaTestV2");
}

}  // namespace
