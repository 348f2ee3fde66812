#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "url/result.hpp"

namespace kurl {

// A shell-style wildcard pattern, matched against the whole text and case-sensitively:
//   *       any run of characters, "/" included, or none
//   ?       exactly one character
//   [abc]   one character of a set; ranges such as "a-z"; "[!...]" or "[^...]" for any other
//           character; a "]" first in the set, or a "-" first or last, stands for itself
//   \c      the character c itself, inside a set too
// Characters are code points of UTF-8 text (a malformed byte counts as one character).
class GlobPattern {
  public:
    bool matches(std::string_view text) const;

  private:
    friend Result<GlobPattern> parse_glob_pattern(std::string_view pattern);

    enum class Kind { Literal, AnyOne, Set, Star };
    struct Token {
        Kind kind = Kind::Literal;
        char32_t literal = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive
    };
    bool token_matches(const Token& token, char32_t c) const;

    std::vector<Token> tokens_;
};

// Fails for an unterminated "[" set and for a pattern ending in a lone "\".
Result<GlobPattern> parse_glob_pattern(std::string_view pattern);

}  // namespace kurl
