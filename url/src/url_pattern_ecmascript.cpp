// Rewrites the ECMAScript regular expressions of URL patterns ("v" flag) in ICU's dialect.
//
// ICU reads most of the syntax alike. What it reads differently is rewritten:
// - \d \w \s \b and their negations become ECMAScript's sets (ASCII digits and word characters,
//   its own white space list) instead of ICU's Unicode ones;
// - "." becomes [^\n\r\x{2028}\x{2029}], as ICU's also stops at \v, \f and U+0085;
// - "$" becomes \z, as ICU's also matches before a final line terminator;
// - \v, \0, \uXXXX, \u{X} and escaped surrogate pairs become \x{...} (ICU's \v is a class, \0 an
//   octal prefix);
// - [] and [^] become sets of nothing and of everything (ICU rejects both);
// - group names become n1, n2, ... (ICU takes only ASCII alphanumeric ones), \k<name> with them;
// - literals inside classes become \x{...}, since ICU gives "[:", "&", "$" and spaces meaning.
// What this mode of ECMAScript rejects but ICU would accept is rejected here: identity escapes
// such as \m or \H, lone "{", "}" or "]", unescaped syntax characters in a class.
//
// Left as ICU does it: lookbehind must have a bounded length; a back-reference to a group that
// did not take part fails rather than matching ""; a group inside a repeated group keeps its value
// from an earlier iteration. \q{...} string alternatives cannot be written at all. A quantified
// iteration that matches nothing, which ECMAScript rejects, is handled where it shows: see
// ComponentMatcher.
#include "url_pattern_ecmascript.hpp"

#include <algorithm>
#include <cstdio>

#include "ascii.hpp"
#include "url_pattern_error.hpp"
#include "url_pattern_tokenizer.hpp"

namespace kurl::detail {
namespace {

constexpr std::string_view kDot = "[^\\n\\r\\x{2028}\\x{2029}]";
constexpr std::string_view kDigit = "[0-9]";
constexpr std::string_view kNotDigit = "[^0-9]";
constexpr std::string_view kWord = "[A-Za-z0-9_]";
constexpr std::string_view kNotWord = "[^A-Za-z0-9_]";
constexpr std::string_view kSpace =
    "[\\t\\n\\x{b}\\f\\r\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}"
    "\\x{205f}\\x{3000}\\x{feff}]";
constexpr std::string_view kNotSpace =
    "[^\\t\\n\\x{b}\\f\\r\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}"
    "\\x{205f}\\x{3000}\\x{feff}]";
constexpr std::string_view kWordBoundary =
    "(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
constexpr std::string_view kNotWordBoundary =
    "(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";
constexpr std::string_view kEverything = "[\\x{0}-\\x{10ffff}]";
constexpr std::string_view kNothing = "[^\\x{0}-\\x{10ffff}]";

constexpr std::string_view kSyntaxCharacters = "^$\\.*+?()[]{}|/";
// Characters that may not appear doubled, or must be escaped, in a "v" mode class.
constexpr std::string_view kClassReservedDouble = "&!#$%*+,.:;<=>?@^`~";
constexpr std::string_view kClassSyntax = "(){}/|";
constexpr std::string_view kClassEscapable = "&-!#%,:;<=>@`~";

bool contains(std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
}

std::string code_point_escape(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(cp));
    return buffer;
}

// The expression is ASCII (the tokenizer sees to it), so ASCII identifiers are all there is.
bool is_group_name(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (!is_valid_name_code_point(static_cast<unsigned char>(name[k]), k == 0)) return false;
    }
    return true;
}

std::string literal(char c) {
    if (is_ascii_alphanumeric(c)) return std::string(1, c);
    return code_point_escape(static_cast<unsigned char>(c));
}

class Translator {
  public:
    explicit Translator(std::string_view source) : s_(source) {}

    std::string run() {
        collect_group_names();
        while (i_ < s_.size()) term();
        return std::move(out_);
    }

  private:
    char peek(std::size_t ahead = 0) const {
        return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0';
    }
    bool at(std::string_view text) const { return s_.substr(i_, text.size()) == text; }

    void term() {
        char c = s_[i_];
        switch (c) {
            case '\\':
                out_ += escape(false);
                return;
            case '[':
                out_ += character_class();
                return;
            case '.':
                out_ += kDot;
                ++i_;
                return;
            case '$':
                out_ += "\\z";
                ++i_;
                return;
            case '(':
                group_open();
                return;
            case '{':
                quantifier();
                return;
            case '}':
            case ']':
                fail(std::string("unescaped \"") + c + "\" in regular expression");
            default:
                out_ += c;
                ++i_;
        }
    }

    void quantifier() {
        std::size_t j = i_ + 1;
        auto digits = [&] {
            std::size_t start = j;
            while (j < s_.size() && is_ascii_digit(s_[j])) ++j;
            return j > start;
        };
        bool ok = digits();
        if (ok && j < s_.size() && s_[j] == ',') {
            ++j;
            digits();
        }
        if (!ok || j >= s_.size() || s_[j] != '}')
            fail("incomplete quantifier in regular expression");
        out_.append(s_.substr(i_, j + 1 - i_));
        i_ = j + 1;
    }

    void group_open() {
        if (peek(1) != '?') {
            out_ += '(';
            ++i_;
            return;
        }
        for (std::string_view plain : {"(?:", "(?=", "(?!", "(?<=", "(?<!"}) {
            if (at(plain)) {
                out_ += plain;
                i_ += plain.size();
                return;
            }
        }
        if (at("(?<")) {
            i_ += 3;
            out_ += "(?<" + icu_group_name(read_group_name()) + ">";
            return;
        }
        // Modifier groups; only "i" can carry over, as "." and "$" are rewritten above.
        std::size_t j = i_ + 2;
        while (j < s_.size() && (s_[j] == 'i' || s_[j] == '-')) ++j;
        if (j > i_ + 2 && j < s_.size() && s_[j] == ':') {
            out_.append(s_.substr(i_, j + 1 - i_));
            i_ = j + 1;
            return;
        }
        fail("unsupported group syntax in regular expression");
    }

    std::string read_group_name() {
        std::size_t end = s_.find('>', i_);
        if (end == std::string_view::npos || end == i_) fail("malformed group name");
        std::string name(s_.substr(i_, end - i_));
        i_ = end + 1;
        return name;
    }

    std::string icu_group_name(const std::string& name) const {
        auto it = std::find(names_.begin(), names_.end(), name);
        if (it == names_.end()) fail("reference to an undefined group name \"" + name + "\"");
        return "n" + std::to_string(it - names_.begin() + 1);
    }

    // Escapes that stand for one code point; advances past them.
    char32_t character_escape(bool in_class) {
        char c = peek(1);
        auto hex_digits = [&](std::size_t from, std::size_t count) -> long {
            if (from + count > s_.size()) return -1;
            long value = 0;
            for (std::size_t k = from; k < from + count; ++k) {
                if (!is_ascii_hex_digit(s_[k])) return -1;
                value = value * 16 + hex_value(s_[k]);
            }
            return value;
        };
        switch (c) {
            case 'f':
                i_ += 2;
                return U'\f';
            case 'n':
                i_ += 2;
                return U'\n';
            case 'r':
                i_ += 2;
                return U'\r';
            case 't':
                i_ += 2;
                return U'\t';
            case 'v':
                i_ += 2;
                return U'\v';
            case '0':
                if (is_ascii_digit(peek(2))) fail("octal escapes are not allowed");
                i_ += 2;
                return 0;
            case 'c':
                if (!is_ascii_alpha(peek(2))) fail("malformed \\c escape");
                i_ += 3;
                return static_cast<char32_t>(s_[i_ - 1] % 32);
            case 'x': {
                long value = hex_digits(i_ + 2, 2);
                if (value < 0) fail("malformed \\x escape");
                i_ += 4;
                return static_cast<char32_t>(value);
            }
            case 'u':
                return unicode_escape();
            default:
                break;
        }
        if (contains(kSyntaxCharacters, c) || (in_class && contains(kClassEscapable, c))) {
            i_ += 2;
            return static_cast<unsigned char>(c);
        }
        if (in_class && c == 'b') {
            i_ += 2;
            return U'\b';
        }
        fail(std::string("invalid escape \\") + c + " in regular expression");
    }

    char32_t unicode_escape() {
        auto read4 = [&](std::size_t from) -> long {
            if (from + 4 > s_.size()) return -1;
            long value = 0;
            for (std::size_t k = from; k < from + 4; ++k) {
                if (!is_ascii_hex_digit(s_[k])) return -1;
                value = value * 16 + hex_value(s_[k]);
            }
            return value;
        };
        if (peek(2) == '{') {
            std::size_t j = i_ + 3;
            long value = 0;
            while (j < s_.size() && is_ascii_hex_digit(s_[j]) && value <= 0x10FFFF) {
                value = value * 16 + hex_value(s_[j]);
                ++j;
            }
            if (j == i_ + 3 || j >= s_.size() || s_[j] != '}' || value > 0x10FFFF) {
                fail("malformed \\u{...} escape");
            }
            i_ = j + 1;
            return static_cast<char32_t>(value);
        }
        long high = read4(i_ + 2);
        if (high < 0) fail("malformed \\u escape");
        i_ += 6;
        // A surrogate pair spelt as two escapes is one code point in Unicode mode.
        if (high >= 0xD800 && high <= 0xDBFF && at("\\u")) {
            long low = read4(i_ + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i_ += 6;
                return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
            }
        }
        return static_cast<char32_t>(high);
    }

    std::string property_escape() {
        std::size_t end = s_.find('}', i_);
        if (peek(2) != '{' || end == std::string_view::npos) fail("malformed \\p escape");
        std::string text(s_.substr(i_, end + 1 - i_));
        i_ = end + 1;
        return text;
    }

    std::string escape(bool in_class) {
        if (i_ + 1 >= s_.size()) fail("regular expression ends in a backslash");
        switch (peek(1)) {
            case 'd':
                i_ += 2;
                return std::string(kDigit);
            case 'D':
                i_ += 2;
                return std::string(kNotDigit);
            case 'w':
                i_ += 2;
                return std::string(kWord);
            case 'W':
                i_ += 2;
                return std::string(kNotWord);
            case 's':
                i_ += 2;
                return std::string(kSpace);
            case 'S':
                i_ += 2;
                return std::string(kNotSpace);
            case 'p':
            case 'P':
                return property_escape();
            default:
                break;
        }
        if (in_class) {
            if (peek(1) == 'q') fail("\\q{...} is not supported by the regular expression engine");
            return code_point_escape(character_escape(true));
        }
        switch (peek(1)) {
            case 'b':
                i_ += 2;
                return std::string(kWordBoundary);
            case 'B':
                i_ += 2;
                return std::string(kNotWordBoundary);
            case 'k': {
                if (peek(2) != '<') fail("malformed \\k escape");
                i_ += 3;
                return "\\k<" + icu_group_name(read_group_name()) + ">";
            }
            default:
                break;
        }
        if (peek(1) >= '1' && peek(1) <= '9') {
            std::size_t j = i_ + 1;
            while (j < s_.size() && is_ascii_digit(s_[j])) ++j;
            std::string text(s_.substr(i_, j - i_));
            i_ = j;
            return text;
        }
        return code_point_escape(character_escape(false));
    }

    // A "v" mode class, with nested classes and the && and -- operators, which ICU shares.
    std::string character_class() {
        ++i_;  // [
        bool negated = false;
        if (peek() == '^') {
            negated = true;
            ++i_;
        }
        std::string body;
        while (true) {
            if (i_ >= s_.size()) fail("unterminated character class");
            char c = s_[i_];
            if (c == ']') {
                ++i_;
                break;
            }
            if (c == '[') {
                body += character_class();
            } else if (at("&&&")) {
                fail("\"&&&\" is reserved in a character class");
            } else if (at("&&") || at("--")) {
                body.append(s_.substr(i_, 2));
                i_ += 2;
            } else if (c == '\\') {
                body += escape(true);
            } else if (contains(kClassSyntax, c)) {
                fail(std::string("\"") + c + "\" must be escaped in a character class");
            } else if (c == '-') {
                body += '-';
                ++i_;
            } else if (contains(kClassReservedDouble, c) && peek(1) == c) {
                fail(std::string("\"") + c + c + "\" is reserved in a character class");
            } else {
                body += literal(c);
                ++i_;
            }
        }
        if (body.empty()) return std::string(negated ? kEverything : kNothing);
        return (negated ? "[^" : "[") + body + "]";
    }

    // Names are needed up front: "\k<name>" may come before its group.
    void collect_group_names() {
        int class_depth = 0;
        for (std::size_t j = 0; j < s_.size(); ++j) {
            char c = s_[j];
            if (c == '\\') {
                ++j;
            } else if (c == '[') {
                ++class_depth;
            } else if (c == ']' && class_depth > 0) {
                --class_depth;
            } else if (class_depth == 0 && s_.substr(j, 3) == "(?<" && j + 3 < s_.size() &&
                       s_[j + 3] != '=' && s_[j + 3] != '!') {
                std::size_t end = s_.find('>', j + 3);
                if (end == std::string_view::npos) fail("malformed group name");
                std::string name(s_.substr(j + 3, end - j - 3));
                if (!is_group_name(name)) fail("invalid group name \"" + name + "\"");
                if (std::find(names_.begin(), names_.end(), name) != names_.end()) {
                    fail("duplicate group name \"" + name + "\" in regular expression");
                }
                names_.push_back(std::move(name));
            }
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::string out_;
    std::vector<std::string> names_;
};

}  // namespace

std::string ecmascript_to_icu(std::string_view source) {
    return Translator(source).run();
}

}  // namespace kurl::detail
