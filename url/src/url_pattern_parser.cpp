// Turns a component's pattern string into a part list.
#include <optional>
#include <utility>

#include "url_pattern_error.hpp"
#include "url_pattern_parts.hpp"
#include "url_pattern_regex.hpp"
#include "url_pattern_tokenizer.hpp"

namespace kurl::detail {

// Empty delimiter and prefix and case-sensitive, since the PatternOptions members default that
// way.
PatternOptions default_pattern_options() {
    return {};
}

// No prefix, so in "*.example" the "." stays fixed text instead of joining the group.
PatternOptions hostname_pattern_options() {
    return {".", "", false};
}

// "/" is both delimiter and prefix, so in "/:id" the "/" becomes the group's prefix.
PatternOptions pathname_pattern_options() {
    return {"/", "/", false};
}

namespace {

// Reads the token list once, left to right. Fixed text collects in pending_fixed_ and becomes a
// single FixedText part only when a group or the end flushes it, so neighbouring characters merge
// into one part and are encoded together. options_ and encode_ are references, which holds because
// the parser lives only inside parse_pattern_string.
class PatternParser {
  public:
    PatternParser(std::string_view input, const PatternOptions& options,
                  const EncodingCallback& encode)
        : tokens_(tokenize(input, TokenizePolicy::Strict)),
          options_(options),
          encode_(encode),
          segment_wildcard_(segment_wildcard_regexp(options)) {}

    PartList run() {
        // Each pass consumes a group, a fixed character, a braced group, or else requires End; any
        // other token throws, so the loop cannot stall.
        while (index_ < tokens_.size()) {
            // <prefix char><name><regexp><modifier>, any of them absent
            const Token* char_token = try_consume(TokenType::Char);
            const Token* name_token = try_consume(TokenType::Name);
            const Token* regexp_token = try_consume_regexp_or_wildcard(name_token);
            if (name_token || regexp_token) {
                std::string prefix = char_token ? char_token->value : std::string();
                // A character before a group becomes its prefix only if it is the configured
                // prefix. In a pathname, "-:id" moves "-" into the pending text instead, and the
                // flush that follows emits it with the text before it.
                if (!prefix.empty() && prefix != options_.prefix) {
                    pending_fixed_ += prefix;
                    prefix.clear();
                }
                flush_pending_fixed();
                // Because a name takes no "*" as its expression, ":id*" reads the "*" here as the
                // ZeroOrMore modifier.
                const Token* modifier = try_consume_modifier();
                add_part(std::move(prefix), name_token, regexp_token, "", modifier);
                continue;
            }
            // A Char consumed above but not followed by a group is plain text.
            const Token* fixed = char_token ? char_token : try_consume(TokenType::EscapedChar);
            if (fixed) {
                pending_fixed_ += fixed->value;
                continue;
            }
            // {<prefix><name><regexp><suffix>}<modifier>
            if (try_consume(TokenType::Open)) {
                std::string prefix = consume_text();
                name_token = try_consume(TokenType::Name);
                regexp_token = try_consume_regexp_or_wildcard(name_token);
                std::string suffix = consume_text();
                consume_required(TokenType::Close);
                const Token* modifier = try_consume_modifier();
                add_part(std::move(prefix), name_token, regexp_token, std::move(suffix), modifier);
                continue;
            }
            // Flushing before End keeps trailing text; anything but End here throws, naming the
            // token and its offset.
            flush_pending_fixed();
            consume_required(TokenType::End);
        }
        return std::move(parts_);
    }

  private:
    const Token* try_consume(TokenType type) {
        const Token& next = tokens_[index_];
        if (next.type != type) return nullptr;
        ++index_;
        return &next;
    }
    const Token* try_consume_modifier() {
        const Token* token = try_consume(TokenType::OtherModifier);
        return token ? token : try_consume(TokenType::Asterisk);
    }
    // "*" is a full wildcard only when no name precedes it; after a name it is left for
    // try_consume_modifier.
    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::Regexp);
        if (!name_token && !token) token = try_consume(TokenType::Asterisk);
        return token;
    }
    void consume_required(TokenType type) {
        if (!try_consume(type)) {
            fail("unexpected \"" + tokens_[index_].value + "\" in pattern at offset " +
                 std::to_string(tokens_[index_].index));
        }
    }
    // Gathers the literal text inside braces, stopping at the first token that is neither Char nor
    // EscapedChar.
    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::Char);
            if (!token) token = try_consume(TokenType::EscapedChar);
            if (!token) break;
            result += token->value;
        }
        return result;
    }

    // encode_ sees each merged run as a whole and may throw PatternError.
    void flush_pending_fixed() {
        if (pending_fixed_.empty()) return;
        Part part;
        part.value = encode_(pending_fixed_);
        pending_fixed_.clear();
        parts_.push_back(std::move(part));
    }

    void add_part(std::string prefix, const Token* name_token, const Token* regexp_token,
                  std::string suffix, const Token* modifier_token) {
        PartModifier modifier = PartModifier::None;
        if (modifier_token) {
            if (modifier_token->value == "?") modifier = PartModifier::Optional;
            if (modifier_token->value == "*") modifier = PartModifier::ZeroOrMore;
            if (modifier_token->value == "+") modifier = PartModifier::OneOrMore;
        }
        // With no group and no modifier, braces only group text, so "a{b}c" becomes the single
        // fixed part "abc".
        if (!name_token && !regexp_token && modifier == PartModifier::None) {
            // "{foo}" is plain text; let it merge with the text around it.
            pending_fixed_ += prefix;
            return;
        }
        flush_pending_fixed();
        if (!name_token && !regexp_token) {
            // "{foo}?": text with a modifier cannot merge, so it is a part of its own.
            if (prefix.empty()) return;
            Part part;
            part.value = encode_(prefix);
            part.modifier = modifier;
            parts_.push_back(std::move(part));
            return;
        }

        // A bare name takes the segment wildcard; a bare "*" takes the full wildcard expression.
        std::string regexp_value;
        if (!regexp_token) {
            regexp_value = segment_wildcard_;
        } else if (regexp_token->type == TokenType::Asterisk) {
            regexp_value = kFullWildcardRegexp;
        } else {
            regexp_value = regexp_token->value;
        }
        // Going through the expression makes "(.*)" the same part as "*", and "([^/]+?)" the same
        // as a bare name.
        Part part;
        part.type = PartType::Regexp;
        // Comparing the final text also turns a written "(.*)" into FullWildcard and an explicit
        // segment wildcard into SegmentWildcard, so their value is left empty.
        if (regexp_value == segment_wildcard_) {
            part.type = PartType::SegmentWildcard;
            regexp_value.clear();
        } else if (regexp_value == kFullWildcardRegexp) {
            part.type = PartType::FullWildcard;
            regexp_value.clear();
        }
        if (name_token) {
            part.name = name_token->value;
        } else {
            // Only unnamed groups advance the counter: "(a)/:x/(b)" gives names "0", "x", "1".
            part.name = std::to_string(next_numeric_name_++);
        }
        // Checked against every part so far, so a later group repeating an earlier name throws.
        for (const Part& existing : parts_) {
            if (existing.name == part.name) fail("duplicate group name \"" + part.name + "\"");
        }
        part.value = std::move(regexp_value);
        part.modifier = modifier;
        // Prefix and suffix are encoded like fixed text, so encode_ can reject them too.
        part.prefix = encode_(prefix);
        part.suffix = encode_(suffix);
        parts_.push_back(std::move(part));
    }

    std::vector<Token> tokens_;
    const PatternOptions& options_;
    const EncodingCallback& encode_;
    // Computed once from the options, then used both as the default for a bare name and to
    // recognise it in add_part.
    std::string segment_wildcard_;
    PartList parts_;
    std::string pending_fixed_;
    std::size_t index_ = 0;
    int next_numeric_name_ = 0;
};

}  // namespace

PartList parse_pattern_string(std::string_view input, const PatternOptions& options,
                              const EncodingCallback& encode) {
    return PatternParser(input, options, encode).run();
}

}  // namespace kurl::detail
