// Semantic Versioning 2.0.0: text form and precedence.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.hpp"

namespace shell {

namespace {

bool is_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = s.find('.', start);
        // A npos count takes the rest of the text. "1.2" gives {"1","2"}, "a..b" gives an empty
        // middle part, and "" gives one empty part, which the callers refuse.
        parts.push_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
    // Digit-only text is required, so "+1" or "" fails here rather than in from_chars.
    if (!is_digits(part)) return make_error("invalid " + std::string(what) + " version number");
    // "0" alone is accepted; "01" is refused.
    if (part.size() > 1 && part[0] == '0') {
        return make_error("leading zero in the " + std::string(what) + " version number");
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Values past the uint64 range make from_chars report out of range; the end check covers any
    // text it did not consume.
    if (ec != std::errc() || end != part.data() + part.size()) {
        return make_error("the " + std::string(what) + " version number is too large");
    }
    return value;
}

Status check_identifiers(std::string_view text, bool numeric_without_leading_zero,
                         std::string_view what) {
    for (auto id : split_dots(text)) {
        if (id.empty()) return make_error("empty " + std::string(what) + " identifier");
        if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
            return make_error("invalid character in the " + std::string(what) + " identifier '" +
                              std::string(id) + "'");
        }
        // Leading zeros are refused only in numeric pre-release identifiers; build identifiers
        // such as "001" pass.
        if (numeric_without_leading_zero && is_digits(id) && id.size() > 1 && id[0] == '0') {
            return make_error("leading zero in the " + std::string(what) + " identifier '" +
                              std::string(id) + "'");
        }
    }
    return {};
}

int compare_numbers(std::uint64_t a, std::uint64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Numeric identifiers carry no leading zeros, so a longer one is the larger.
int compare_identifier(std::string_view a, std::string_view b) {
    const bool an = is_digits(a), bn = is_digits(b);
    if (an && bn) {
        // With no leading zeros, a longer digit string is the larger one, so "10" beats "9" on
        // length alone; this also works past the uint64 range.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
    }
    // Numeric identifiers rank below alphanumeric ones: "1" < "alpha".
    if (an != bn) return an ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
    // The quoted text is used only in error messages.
    const std::string quoted = "'" + std::string(text) + "'";
    std::string_view rest = text;
    Version v;
    // The build part is cut off first because it may contain dashes: "1.0.0-rc.1+b-7" gives build
    // "b-7", then pre-release "rc.1".
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        v.build = std::string(rest.substr(plus + 1));
        if (auto ok = check_identifiers(v.build, false, "build"); !ok) {
            return make_error("invalid version " + quoted + ": " + ok.error().message);
        }
        rest = rest.substr(0, plus);
    }
    // The first dash starts the pre-release, and later dashes stay in it: "1.0.0-x-y" gives "x-y".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(rest.substr(dash + 1));
        if (auto ok = check_identifiers(v.pre, true, "pre-release"); !ok) {
            return make_error("invalid version " + quoted + ": " + ok.error().message);
        }
        rest = rest.substr(0, dash);
    }
    const auto core = split_dots(rest);
    if (core.size() != 3) {
        return make_error("invalid version " + quoted + ": expected major.minor.patch");
    }
    static constexpr std::string_view kNames[] = {"major", "minor", "patch"};
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        auto n = parse_number(core[i], kNames[i]);
        if (!n) return make_error("invalid version " + quoted + ": " + n.error().message);
        *fields[i] = *n;
    }
    return v;
}

std::string format_version(const Version& v) {
    std::string s =
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    if (!v.pre.empty()) s += "-" + v.pre;
    if (!v.build.empty()) s += "+" + v.build;
    return s;
}

// Build metadata is never compared, so 1.0.0+a and 1.0.0+b rank equal.
int compare_versions(const Version& a, const Version& b) {
    if (int c = compare_numbers(a.major, b.major)) return c;
    if (int c = compare_numbers(a.minor, b.minor)) return c;
    if (int c = compare_numbers(a.patch, b.patch)) return c;
    // A release ranks above its pre-releases.
    if (a.pre.empty() || b.pre.empty()) {
        // A release outranks its pre-release: 1.0.0 > 1.0.0-rc.1.
        return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
    }
    const auto ai = split_dots(a.pre), bi = split_dots(b.pre);
    for (std::size_t i = 0; i < std::min(ai.size(), bi.size()); ++i) {
        if (int c = compare_identifier(ai[i], bi[i])) return c;
    }
    // When all shared identifiers are equal, the longer list ranks higher: "alpha" < "alpha.1".
    return compare_numbers(ai.size(), bi.size());
}

}  // namespace shell
