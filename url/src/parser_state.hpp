/*
 * Declares the shared state of the URL parser's state machine and its step functions. A driver
 * reads at(pointer), calls the function for the current State, and then advances pointer by one. A
 * step that decrements pointer therefore makes the next state see the same character again, and
 * one that increments it skips the following character. Each step builds the UrlRecord in url, may
 * keep pending text in buffer, and returns Failure to stop the parse.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace kurl::detail {

enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

enum class Step { Continue, Failure };

// This is below every value at() can return for a byte, since bytes are cast to unsigned char
// first, so it never collides with real input.
constexpr int kEof = -1;

// Every state compares only ASCII, so the machine walks UTF-8 bytes: a multi-byte code point is
// passed through (or percent-encoded) byte by byte, which gives the same result.
struct Parser {
    std::string_view input;  // trimmed, tab/newline-free, well-formed UTF-8
    const UrlRecord* base = nullptr;
    // Can be -1 after a restart, so that the driver's increment lands on index 0.
    std::ptrdiff_t pointer = 0;
    State state = State::SchemeStart;
    UrlRecord url;
    // Derived from url.scheme by set_scheme. Assign the scheme only through set_scheme so the two
    // stay in step.
    bool special = false;
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;

    // Bytes come back as 0 to 255, and any index outside the input, including negative ones, comes
    // back as kEof.
    int at(std::ptrdiff_t i) const {
        return i >= 0 && i < std::ptrdiff_t(input.size()) ? static_cast<unsigned char>(input[i])
                                                          : kEof;
    }
    // The input after the current code point.
    std::string_view remaining() const {
        // With pointer at -1 this is the whole input; at or past the last byte it is empty.
        auto next = static_cast<std::size_t>(pointer + 1);
        return next < input.size() ? input.substr(next) : std::string_view();
    }
    // The input from the current code point on.
    std::string_view rest() const { return input.substr(static_cast<std::size_t>(pointer)); }

    void set_scheme(std::string scheme) {
        url.scheme = std::move(scheme);
        special = is_special_scheme(url.scheme);
    }
    void start_query() {
        // emplace replaces any query copied from the base with an empty string before the Query
        // state appends to it.
        url.query.emplace();
        state = State::Query;
    }
    void start_fragment() {
        url.fragment.emplace();
        state = State::Fragment;
    }
};

bool is_windows_drive_letter(std::string_view s);
bool is_normalized_windows_drive_letter(std::string_view s);
bool starts_with_windows_drive_letter(std::string_view s);
void shorten_path(UrlRecord& url);

Step scheme_start_state(Parser& p, int c);
Step scheme_state(Parser& p, int c);
Step no_scheme_state(Parser& p, int c);
Step special_relative_or_authority_state(Parser& p, int c);
Step path_or_authority_state(Parser& p, int c);
Step relative_state(Parser& p, int c);
Step relative_slash_state(Parser& p, int c);
Step special_authority_slashes_state(Parser& p, int c);
Step special_authority_ignore_slashes_state(Parser& p, int c);
Step authority_state(Parser& p, int c);
Step host_state(Parser& p, int c);
Step port_state(Parser& p, int c);
Step file_state(Parser& p, int c);
Step file_slash_state(Parser& p, int c);
Step file_host_state(Parser& p, int c);
Step path_start_state(Parser& p, int c);
Step path_state(Parser& p, int c);
Step opaque_path_state(Parser& p, int c);
Step query_state(Parser& p, int c);
Step fragment_state(Parser& p, int c);

}  // namespace kurl::detail
