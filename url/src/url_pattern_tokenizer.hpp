#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kurl::detail {

enum class TokenType {
    Open,           // {
    Close,          // }
    Regexp,         // (...), value without the parentheses
    Name,           // :name, value without the colon
    Char,           // any other code point
    EscapedChar,    // \x, value without the backslash
    OtherModifier,  // ? or +
    Asterisk,       // *
    End,
    InvalidChar,  // only under the lenient policy
};

struct Token {
    TokenType type = TokenType::InvalidChar;
    std::size_t index = 0;  // byte offset of the token in the UTF-8 input
    std::string value;
};

// Strict throws PatternError on malformed syntax; lenient turns it into InvalidChar tokens, which
// the constructor-string parser needs to split "https://..." at its separators.
enum class TokenizePolicy { Strict, Lenient };

// `input` must be well-formed UTF-8. The list always ends with an End token.
std::vector<Token> tokenize(std::string_view input, TokenizePolicy policy);

// ECMAScript IdentifierStart (first) or IdentifierPart code points.
bool is_valid_name_code_point(char32_t code_point, bool first);

// Decodes the code point starting at byte `i` of well-formed UTF-8 and sets `length` to its size.
char32_t decode_utf8(std::string_view text, std::size_t i, std::size_t& length);

}  // namespace kurl::detail
