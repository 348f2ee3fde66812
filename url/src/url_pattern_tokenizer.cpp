// Splits a pattern string into tokens. Positions are byte offsets into the UTF-8 input; the
// standard counts code points, which gives the same substrings.
#include "url_pattern_tokenizer.hpp"

#include <unicode/uchar.h>

#include "url_pattern_error.hpp"

namespace kurl::detail {

// For "é" (C3 A9), the lead byte is below E0, so length is 2. The code point is (C3 & 1F) << 6 |
// (A9 & 3F) = 0xE9.
char32_t decode_utf8(std::string_view text, std::size_t i, std::size_t& length) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // U+FFFD with length 1 still lets callers advance by one byte.
    if (i + length > text.size()) {  // only reachable with malformed input
        length = 1;
        return U'\uFFFD';
    }
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
    return cp;
}

// '$' is accepted in any position and '_' is accepted first; ZWNJ and ZWJ are allowed after the
// first position. Everything else is decided by ICU's ID_Start and ID_Continue properties.
bool is_valid_name_code_point(char32_t cp, bool first) {
    if (cp == U'$') return true;
    auto c = static_cast<UChar32>(cp);
    if (first) return cp == U'_' || u_hasBinaryProperty(c, UCHAR_ID_START);
    return cp == 0x200C || cp == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

namespace {

bool is_ascii(char32_t cp) {
    return cp < 0x80;
}

class Tokenizer {
  public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    // Every branch ends in add, directly or through error (unless Strict throws), and add moves
    // index_ past the current position, so the loop always advances.
    std::vector<Token> run() {
        while (index_ < input_.size()) {
            seek_and_get(index_);
            switch (code_point_) {
                case U'*':
                    add_default(TokenType::Asterisk);
                    continue;
                case U'+':
                case U'?':
                    add_default(TokenType::OtherModifier);
                    continue;
                case U'\\':
                    escaped_char();
                    continue;
                case U'{':
                    add_default(TokenType::Open);
                    continue;
                case U'}':
                    add_default(TokenType::Close);
                    continue;
                case U':':
                    name();
                    continue;
                case U'(':
                    regexp();
                    continue;
                default:
                    add_default(TokenType::Char);
            }
        }
        // The End token sits at the input's end with an empty value.
        add_with_length(TokenType::End, index_, index_);
        return std::move(tokens_);
    }

  private:
    // Decodes the code point at next_index_ into code_point_ and moves next_index_ past it,
    // leaving index_ unchanged.
    void get_next() {
        std::size_t length = 0;
        code_point_ = decode_utf8(input_, next_index_, length);
        next_index_ += length;
    }
    void seek_and_get(std::size_t index) {
        next_index_ = index;
        get_next();
    }
    // Whether the code point at `position` is the input's last.
    bool is_last(std::size_t position) const {
        std::size_t length = 0;
        decode_utf8(input_, position, length);
        return position + length == input_.size();
    }

    // The token's index is index_, the start of its syntax (such as the ':' or '('), while its
    // value may start later. Afterwards index_ moves to next_position.
    void add(TokenType type, std::size_t next_position, std::size_t value_position,
             std::size_t value_length) {
        tokens_.push_back(
            Token{type, index_, std::string(input_.substr(value_position, value_length))});
        index_ = next_position;
    }
    void add_with_length(TokenType type, std::size_t next_position, std::size_t value_position) {
        add(type, next_position, value_position, next_position - value_position);
    }
    void add_default(TokenType type) { add_with_length(type, next_index_, index_); }

    // Strict throws with the byte offset of the current token. Lenient records the span as
    // InvalidChar and continues from next_position.
    void error(std::size_t next_position, std::size_t value_position) {
        if (policy_ == TokenizePolicy::Strict)
            fail("invalid pattern syntax at offset " + std::to_string(index_));
        add_with_length(TokenType::InvalidChar, next_position, value_position);
    }

    // A trailing backslash is an error. Otherwise the value is the one following code point, so
    // "\x" becomes EscapedChar "x".
    void escaped_char() {
        if (is_last(index_)) {
            error(next_index_, index_);
            return;
        }
        std::size_t escaped_index = next_index_;
        get_next();
        add_with_length(TokenType::EscapedChar, next_index_, escaped_index);
    }

    // Reads the longest run of name code points after ':', checking the first one with the start
    // rule. ":1" fails because '1' cannot start a name, and the lenient InvalidChar is then just
    // ":".
    void name() {
        std::size_t position = next_index_;
        const std::size_t start = position;
        while (position < input_.size()) {
            seek_and_get(position);
            if (!is_valid_name_code_point(code_point_, position == start)) break;
            position = next_index_;
        }
        if (position <= start) {
            error(start, index_);
            return;
        }
        add_with_length(TokenType::Name, position, start);
    }

    // A parenthesised regular expression; nested groups must be non-capturing ("(?...").
    void regexp() {
        // Depth counts open parentheses. Any non-ASCII code point, or a '?' right after the outer
        // '(', is an error.
        int depth = 1;
        std::size_t position = next_index_;
        const std::size_t start = position;
        while (position < input_.size()) {
            seek_and_get(position);
            if (!is_ascii(code_point_) || (position == start && code_point_ == U'?')) {
                return error(start, index_);
            }
            // An escape consumes the next code point too, so "\)" does not close the expression.
            // That code point must also be ASCII.
            if (code_point_ == U'\\') {
                if (is_last(position)) return error(start, index_);
                get_next();
                if (!is_ascii(code_point_)) return error(start, index_);
                position = next_index_;
                continue;
            }
            if (code_point_ == U')') {
                if (--depth == 0) {
                    position = next_index_;
                    break;
                }
            } else if (code_point_ == U'(') {
                ++depth;
                // Peeks at the code point after a nested '(' to require "?", then restores
                // next_index_ so the '?' is scanned as ordinary text on the next pass.
                if (is_last(position)) return error(start, index_);
                std::size_t temporary = next_index_;
                get_next();
                if (code_point_ != U'?') return error(start, index_);
                next_index_ = temporary;
            }
            position = next_index_;
        }
        if (depth != 0) return error(start, index_);
        // Here position is just past the closing ')'. For "(a+)", start is 1 and position is 4, so
        // the length is 2 and the value is "a+".
        std::size_t length = position - start - 1;
        // "()" is rejected as an empty expression.
        if (length == 0) return error(start, index_);
        add(TokenType::Regexp, position, start, length);
    }

    std::string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

}  // namespace kurl::detail
