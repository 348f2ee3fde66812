#include "url/glob.hpp"

#include <optional>
#include <string>

namespace kurl {
namespace {

// Decodes one code point; a malformed byte reads as U+FFFD of length 1, so any text can be matched.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 1) return s[i++];
    char32_t cp = length ? lead & (0x7F >> length) : 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) length = 0;
        if (length) cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (length == 0) {
        ++i;
        return U'\uFFFD';
    }
    i += length;
    return cp;
}

}  // namespace

Result<GlobPattern> parse_glob_pattern(std::string_view pattern) {
    using Token = GlobPattern::Token;
    using Kind = GlobPattern::Kind;
    GlobPattern glob;
    std::size_t i = 0;
    auto escaped = [&]() -> std::optional<char32_t> {
        if (i >= pattern.size()) return std::nullopt;
        return next_code_point(pattern, i);
    };
    while (i < pattern.size()) {
        const std::size_t start = i;
        const char32_t c = next_code_point(pattern, i);
        Token token;
        if (c == U'*') {
            if (!glob.tokens_.empty() && glob.tokens_.back().kind == Kind::Star) continue;
            token.kind = Kind::Star;
        } else if (c == U'?') {
            token.kind = Kind::AnyOne;
        } else if (c == U'\\') {
            auto literal = escaped();
            if (!literal) return Result<GlobPattern>::failure("glob pattern ends in a lone \"\\\"");
            token.literal = *literal;
        } else if (c == U'[') {
            token.kind = Kind::Set;
            if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
                token.negated = true;
                ++i;
            }
            bool closed = false;
            bool first = true;
            while (i < pattern.size()) {
                char32_t low = next_code_point(pattern, i);
                if (low == U']' && !first) {
                    closed = true;
                    break;
                }
                first = false;
                if (low == U'\\') {
                    auto literal = escaped();
                    if (!literal) break;
                    low = *literal;
                }
                char32_t high = low;
                // "a-z", but a "-" before the closing "]" is literal.
                if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
                    ++i;
                    high = next_code_point(pattern, i);
                    if (high == U'\\') {
                        auto literal = escaped();
                        if (!literal) break;
                        high = *literal;
                    }
                }
                token.ranges.emplace_back(low, high);
            }
            if (!closed) {
                return Result<GlobPattern>::failure("unterminated \"[\" at offset " +
                                                    std::to_string(start) + " of glob pattern");
            }
        } else {
            token.literal = c;
        }
        glob.tokens_.push_back(std::move(token));
    }
    return glob;
}

bool GlobPattern::token_matches(const Token& token, char32_t c) const {
    switch (token.kind) {
        case Kind::Literal:
            return token.literal == c;
        case Kind::AnyOne:
            return true;
        case Kind::Set: {
            bool in = false;
            for (auto [low, high] : token.ranges) in = in || (c >= low && c <= high);
            return in != token.negated;
        }
        case Kind::Star:
            break;
    }
    return false;
}

// Greedy matching that backtracks only to the latest "*": linear for patterns with one star, at
// worst the product of the lengths, never exponential.
bool GlobPattern::matches(std::string_view text) const {
    const std::size_t n = tokens_.size();
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = n;  // none yet
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < n && tokens_[p].kind == Kind::Star) {
            star = p++;
            star_text = t;
            continue;
        }
        std::size_t next = t;
        const char32_t c = next_code_point(text, next);
        if (p < n && token_matches(tokens_[p], c)) {
            ++p;
            t = next;
            continue;
        }
        if (star == n) return false;
        // Let the last "*" take one more character and retry from there.
        p = star + 1;
        next_code_point(text, star_text);
        t = star_text;
    }
    while (p < n && tokens_[p].kind == Kind::Star) ++p;
    return p == n;
}

}  // namespace kurl
