/*
 * Scans an ECMAScript regular expression once, numbering capture groups in the order of their
 * opening parentheses and collecting numbered and named back-references, while skipping escaped
 * characters and anything inside a character class. Each reference is then checked against the
 * groups found. Finally ICU numbers are handed out by replaying the recorded open and close events
 * in source order: a group takes the next number when it opens, and a referenced group takes one
 * more for its marker when it closes. For example, "(a)(b)\1" gives group 1 the ICU number 1 and
 * marker 2, and group 2 the number 3. Errors go through fail.
 */
#include "url_pattern_regex_groups.hpp"

#include <algorithm>

#include "ascii.hpp"
#include "url_pattern_error.hpp"
#include "url_pattern_tokenizer.hpp"

namespace kurl::detail {
namespace {

// The expression is ASCII (the tokenizer sees to it), so ASCII identifiers are all there is.
bool is_group_name(std::string_view name) {
    // An empty name, as in "(?<>x)", is rejected here.
    if (name.empty()) return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (!is_valid_name_code_point(static_cast<unsigned char>(name[k]), k == 0)) return false;
    }
    return true;
}

// Takes everything up to the first '>' as the name, without checking its characters. It sets `end`
// to that '>' so the caller resumes after it.
std::string read_name(std::string_view s, std::size_t from, std::size_t& end) {
    end = s.find('>', from);
    if (end == std::string_view::npos) fail("malformed group name in regular expression");
    return std::string(s.substr(from, end - from));
}

}  // namespace

RegexGroups scan_groups(std::string_view s) {
    RegexGroups groups;
    std::vector<int> events;  // +g opens group g, -g closes it
    std::vector<int> open;    // group per open parenthesis, 0 for a non-capturing one
    std::vector<std::size_t> number_refs;
    std::vector<std::string> name_refs;
    // Any '[' inside a class deepens it, and a ']' only closes one when a class is open, so a
    // stray ']' outside a class is plain text.
    int class_depth = 0;
    for (std::size_t j = 0; j < s.size(); ++j) {
        const char c = s[j];
        if (c == '\\') {
            const char next = j + 1 < s.size() ? s[j + 1] : '\0';
            // Consecutive digits form one number. It is capped at 2^20 so that a long run of
            // digits cannot overflow, and the range check below still rejects it.
            if (class_depth == 0 && next >= '1' && next <= '9') {
                std::size_t number = 0;
                for (++j; j < s.size() && is_ascii_digit(s[j]); ++j) {
                    number = std::min<std::size_t>(number * 10 + (s[j] - '0'), 1u << 20);
                }
                // Step back onto the last digit, because the loop's ++j moves to the first
                // non-digit.
                --j;
                number_refs.push_back(number);
            } else if (class_depth == 0 && next == 'k' && j + 2 < s.size() && s[j + 2] == '<') {
                std::size_t end;
                name_refs.push_back(read_name(s, j + 3, end));
                j = end;
            } else {
                // Any other escape skips the escaped character, so "\(" opens nothing and "\]"
                // closes no class.
                ++j;
            }
        } else if (c == '[') {
            ++class_depth;
        } else if (c == ']' && class_depth > 0) {
            --class_depth;
        } else if (class_depth > 0) {
            // Parentheses inside a class are literal.
            continue;
        } else if (c == '(') {
            // "(" captures, and "(?<" starts a named group unless "=" or "!" follows it (a
            // lookbehind). Every other "(?" is pushed as 0, so its ')' still pops the right entry.
            const bool plain = s.substr(j, 2) != "(?";
            const bool named =
                s.substr(j, 3) == "(?<" && j + 3 < s.size() && s[j + 3] != '=' && s[j + 3] != '!';
            if (!plain && !named) {
                open.push_back(0);
                continue;
            }
            std::string name;
            if (named) {
                std::size_t end;
                name = read_name(s, j + 3, end);
                if (!is_group_name(name)) fail("invalid group name \"" + name + "\"");
                if (std::find(groups.names.begin(), groups.names.end(), name) !=
                    groups.names.end()) {
                    fail("duplicate group name \"" + name + "\" in regular expression");
                }
            }
            groups.names.push_back(std::move(name));
            const int g = static_cast<int>(groups.names.size());
            open.push_back(g);
            events.push_back(g);
        } else if (c == ')' && !open.empty()) {
            if (open.back() != 0) events.push_back(-open.back());
            open.pop_back();
        }
    }

    std::vector<bool> referenced(groups.count(), false);
    for (std::size_t number : number_refs) {
        // Digits start at 1-9, so the number is at least 1 and number - 1 stays in range.
        if (number > groups.count()) {
            fail("back-reference \\" + std::to_string(number) +
                 " to a group the regular expression does not have");
        }
        referenced[number - 1] = true;
    }
    for (const std::string& name : name_refs) {
        auto it = std::find(groups.names.begin(), groups.names.end(), name);
        // Unnamed groups are stored as "", so an empty reference name must be rejected explicitly
        // rather than matched to one of them.
        if (name.empty() || it == groups.names.end()) {
            fail("reference to an undefined group name \"" + name + "\"");
        }
        referenced[it - groups.names.begin()] = true;
    }

    groups.icu_number.assign(groups.count(), 0);
    groups.icu_marker.assign(groups.count(), 0);
    int32_t icu = 0;
    // A marker is numbered at the close, after any groups nested inside its group. In "((a))\1",
    // group 1 gets 1, group 2 gets 2 and marker 1 gets 3.
    for (int event : events) {
        if (event > 0) {
            groups.icu_number[event - 1] = ++icu;
        } else if (referenced[-event - 1]) {
            groups.icu_marker[-event - 1] = ++icu;
        }
    }
    return groups;
}

}  // namespace kurl::detail
