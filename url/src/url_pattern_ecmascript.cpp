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
// - named groups become plain ones and \k<name> a numbered reference (ICU takes only ASCII
//   alphanumeric names);
// - a back-reference to a group that has not taken part matches "" (see RegexGroups);
// - a lazy "*?" or "+?" after a group becomes "{0,}?" or "{1,}?": ICU's plain lazy loop never
//   ends when the group can match "" and the rest fails, its counted loop stops;
// - under case-insensitivity every literal becomes a one-element set: ICU folds literal text
//   fully ("\u00df" matches "ss"), sets by simple folding as ECMAScript does;
// - literals inside classes become \x{...}, since ICU gives "[:", "&", "$" and spaces meaning.
// What this mode of ECMAScript rejects but ICU would accept is rejected here: identity escapes
// such as \m or \H, lone "{", "}", "]" or "-" in a class, unescaped syntax characters in a class,
// quantified assertions, possessive and doubled quantifiers, loose property names.
//
// Left as ICU does it: lookbehind must have a bounded length; a group inside a repeated group
// keeps its value from an earlier iteration; back-references compare with ICU's folding.
// \q{...} alternatives longer than one code point and properties of strings cannot be written.
// A quantified iteration that matches nothing, which ECMAScript rejects, is handled where it
// shows: see ComponentMatcher.
#include "url_pattern_ecmascript.hpp"

#include <algorithm>
#include <cstdio>

#include "ascii.hpp"
#include "url_pattern_error.hpp"
#include "url_pattern_property.hpp"
#include "url_pattern_regex_groups.hpp"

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
constexpr std::string_view kClassSyntax = "(){}/|-";
constexpr std::string_view kClassEscapable = "&-!#%,:;<=>@`~";

bool contains(std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
}

std::string code_point_escape(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(cp));
    return buffer;
}

std::string literal(char c) {
    if (is_ascii_alphanumeric(c)) return std::string(1, c);
    return code_point_escape(static_cast<unsigned char>(c));
}

// What the last term was, which decides whether a quantifier may follow and how it is written.
enum class Last {
    Nothing,     // start of an alternative: nothing to repeat
    Atom,        // a character or a set
    Group,       // a group or back-reference: may match ""
    Assertion,   // ^ $ \b \B and lookarounds, which this mode does not let repeat
    Quantifier,  // a second quantifier would be possessive or doubled
};

// An operand of a class: a character (which may start a range) or a set.
struct ClassOperand {
    std::string icu;
    bool is_character = false;
    char32_t code_point = 0;
};

class Translator {
  public:
    Translator(std::string_view source, bool ignore_case)
        : s_(source), groups_(scan_groups(source)), ignore_case_(ignore_case) {}

    IcuRegexp run() {
        while (i_ < s_.size()) term();
        if (!open_.empty()) fail("unterminated group in regular expression");
        return {std::move(out_), groups_.icu_number};
    }

  private:
    enum class GroupKind { Capture, Plain, Lookaround };
    struct OpenGroup {
        GroupKind kind;
        std::size_t number;      // Capture: the ECMAScript group number
        bool outer_ignore_case;  // restored at the close
    };

    char peek(std::size_t ahead = 0) const {
        return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0';
    }
    bool at(std::string_view text) const { return s_.substr(i_, text.size()) == text; }

    void term() {
        char c = s_[i_];
        switch (c) {
            case '\\':
                atom_escape();
                return;
            case '[':
                out_ += character_class();
                last_ = Last::Atom;
                return;
            case '.':
                out_ += kDot;
                ++i_;
                last_ = Last::Atom;
                return;
            case '^':
                out_ += '^';
                ++i_;
                last_ = Last::Assertion;
                return;
            case '$':
                out_ += "\\z";
                ++i_;
                last_ = Last::Assertion;
                return;
            case '|':
                out_ += '|';
                ++i_;
                last_ = Last::Nothing;
                return;
            case '(':
                group_open();
                return;
            case ')':
                group_close();
                return;
            case '*':
            case '+':
            case '?':
            case '{':
                quantifier();
                return;
            case '}':
            case ']':
                fail(std::string("unescaped \"") + c + "\" in regular expression");
            default:
                emit_literal(literal(c));
                ++i_;
        }
    }

    void emit_literal(const std::string& icu) {
        out_ += ignore_case_ ? "[" + icu + "]" : icu;
        last_ = Last::Atom;
    }

    void quantifier() {
        if (last_ == Last::Nothing || last_ == Last::Assertion || last_ == Last::Quantifier) {
            fail(std::string("nothing to repeat before \"") + s_[i_] + "\" in regular expression");
        }
        const std::size_t start = i_;
        bool unbounded = false;
        const char c = s_[i_];
        if (c == '{') {
            std::size_t j = i_ + 1;
            auto number = [&](unsigned long long& value) {
                std::size_t from = j;
                value = 0;
                for (; j < s_.size() && is_ascii_digit(s_[j]); ++j) {
                    value = std::min(value * 10 + (s_[j] - '0'), 1ull << 40);
                }
                return j > from;
            };
            unsigned long long low = 0, high = 0;
            bool ok = number(low);
            if (ok && j < s_.size() && s_[j] == ',') {
                ++j;
                unbounded = !number(high);
                if (!unbounded && high < low) fail("numbers out of order in {} quantifier");
            }
            if (!ok || j >= s_.size() || s_[j] != '}') {
                fail("incomplete quantifier in regular expression");
            }
            i_ = j + 1;
        } else {
            unbounded = c != '?';
            ++i_;
        }
        const bool lazy = peek() == '?';
        if (lazy && unbounded && last_ == Last::Group && c != '{') {
            out_ += c == '*' ? "{0,}?" : "{1,}?";
        } else {
            out_.append(s_.substr(start, i_ - start));
            if (lazy) out_ += '?';
        }
        if (lazy) ++i_;
        last_ = Last::Quantifier;
    }

    void group_open() {
        const bool outer = ignore_case_;
        last_ = Last::Nothing;
        if (peek(1) != '?') {
            capture_open(outer);
            ++i_;
            return;
        }
        for (std::string_view lookaround : {"(?=", "(?!", "(?<=", "(?<!"}) {
            if (at(lookaround)) {
                open_.push_back({GroupKind::Lookaround, 0, outer});
                out_ += lookaround;
                i_ += lookaround.size();
                return;
            }
        }
        if (at("(?:")) {
            open_.push_back({GroupKind::Plain, 0, outer});
            out_ += "(?:";
            i_ += 3;
            return;
        }
        if (at("(?<")) {
            // The name was checked by scan_groups; ICU gets a plain group.
            i_ = s_.find('>', i_) + 1;
            capture_open(outer);
            return;
        }
        modifier_group_open();
    }

    // A group with a marker is wrapped together with it, for a quantifier to take both.
    void capture_open(bool outer_ignore_case) {
        open_.push_back({GroupKind::Capture, ++captures_, outer_ignore_case});
        out_ += has_marker(captures_) ? "(?:(" : "(";
    }

    bool has_marker(std::size_t group) const { return groups_.icu_marker[group - 1] != 0; }

    // (?flags-flags:...). Only "i" can carry over, as "." and "$" are rewritten above.
    void modifier_group_open() {
        std::size_t j = i_ + 2;
        std::string add, remove;
        std::string* flags = &add;
        for (; j < s_.size() && s_[j] != ':'; ++j) {
            const char f = s_[j];
            if (f == '-' && flags == &add) {
                flags = &remove;
            } else if (f == 'i') {
                if (add.find(f) != std::string::npos || remove.find(f) != std::string::npos) {
                    fail("repeated flag in a regular expression modifier group");
                }
                *flags += f;
            } else {
                fail("unsupported group syntax in regular expression");
            }
        }
        if (j >= s_.size() || (add.empty() && remove.empty())) {
            fail("unsupported group syntax in regular expression");
        }
        open_.push_back({GroupKind::Plain, 0, ignore_case_});
        ignore_case_ = !add.empty();
        out_ += ignore_case_ ? "(?i:" : "(?-i:";
        i_ = j + 1;
    }

    void group_close() {
        if (open_.empty()) fail("unmatched \")\" in regular expression");
        const OpenGroup group = open_.back();
        open_.pop_back();
        out_ += ')';
        ++i_;
        if (group.kind == GroupKind::Capture && has_marker(group.number)) out_ += "())";
        ignore_case_ = group.outer_ignore_case;
        last_ = group.kind == GroupKind::Lookaround ? Last::Assertion : Last::Group;
    }

    void back_reference(std::size_t number) {
        const auto g = std::to_string(groups_.icu_number[number - 1]);
        const auto marker = std::to_string(groups_.icu_marker[number - 1]);
        out_ += "(?:\\" + marker + "\\" + g + "|(?!\\" + marker + "))";
        last_ = Last::Group;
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
        const char p = peek(1);
        std::string icu = icu_property(s_.substr(i_ + 3, end - i_ - 3));
        i_ = end + 1;
        return std::string("\\") + p + "{" + icu + "}";
    }

    // \d \D \w \W \s \S \p{..} \P{..}: a set, in or out of a class. Empty if `i_` is at none.
    std::string class_escape() {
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
                return {};
        }
    }

    void atom_escape() {
        if (i_ + 1 >= s_.size()) fail("regular expression ends in a backslash");
        if (std::string set = class_escape(); !set.empty()) {
            out_ += set;
            last_ = Last::Atom;
            return;
        }
        switch (peek(1)) {
            case 'b':
                i_ += 2;
                out_ += kWordBoundary;
                last_ = Last::Assertion;
                return;
            case 'B':
                i_ += 2;
                out_ += kNotWordBoundary;
                last_ = Last::Assertion;
                return;
            case 'k': {
                if (peek(2) != '<') fail("malformed \\k escape");
                const std::size_t end = s_.find('>', i_);
                const std::string name(s_.substr(i_ + 3, end - i_ - 3));
                i_ = end + 1;
                for (std::size_t g = 0; g < groups_.count(); ++g) {
                    if (groups_.names[g] == name) return back_reference(g + 1);
                }
                fail("reference to an undefined group name \"" + name + "\"");
            }
            default:
                break;
        }
        if (peek(1) >= '1' && peek(1) <= '9') {
            // scan_groups has checked the number against the groups.
            std::size_t number = 0;
            for (++i_; i_ < s_.size() && is_ascii_digit(s_[i_]); ++i_) {
                number = number * 10 + (s_[i_] - '0');
            }
            return back_reference(number);
        }
        emit_literal(code_point_escape(character_escape(false)));
    }

    // A "v" mode class: a union of characters, ranges and nested sets, or operands joined by
    // "&&" or by "--", never both and never mixed with a union without nesting.
    std::string character_class() {
        ++i_;  // [
        bool negated = false;
        if (peek() == '^') {
            negated = true;
            ++i_;
        }
        std::string body;
        bool operators = false;
        if (peek() != ']') {
            ClassOperand first = class_operand();
            if (at("&&") || at("--")) {
                operators = true;
                body = operator_class(std::move(first));
            } else {
                body = union_class(std::move(first));
            }
        }
        if (peek() != ']') fail("unterminated character class");
        ++i_;
        if (body.empty()) return std::string(negated ? kEverything : kNothing);
        // ICU would apply "^" to the first operand of "&&" or "--" alone.
        if (operators) return negated ? "[^[" + body + "]]" : "[" + body + "]";
        return (negated ? "[^" : "[") + body + "]";
    }

    std::string union_class(ClassOperand item) {
        std::string body;
        while (true) {
            if (item.is_character && peek() == '-' && !at("--")) {
                ++i_;
                if (peek() == ']') fail("\"-\" must be escaped in a character class");
                ClassOperand high = class_operand();
                if (!high.is_character) fail("a class range needs a character at each end");
                if (high.code_point < item.code_point) fail("class range out of order");
                body += item.icu + "-" + high.icu;
            } else {
                body += item.icu;
            }
            if (peek() == ']' || i_ >= s_.size()) return body;
            if (at("&&") || at("--")) {
                fail("\"&&\" or \"--\" mixed with other class contents: nest them in []");
            }
            item = class_operand();
        }
    }

    std::string operator_class(ClassOperand first) {
        const std::string op(s_.substr(i_, 2));
        std::string body = as_set(first);
        while (at(op)) {
            i_ += 2;
            if (peek() == op[0]) fail("\"" + op + op[0] + "\" in a character class");
            body += op + as_set(class_operand());
        }
        if (peek() != ']') fail("\"" + op + "\" mixed with other class contents: nest them in []");
        return body;
    }

    static std::string as_set(const ClassOperand& operand) {
        if (operand.is_character || operand.icu[0] != '[') return "[" + operand.icu + "]";
        return operand.icu;
    }

    // \q{a|b}: only alternatives of one code point each, which make a set; ICU's sets here
    // cannot hold longer strings.
    std::string string_disjunction() {
        if (peek(2) != '{') fail("malformed \\q escape");
        i_ += 3;
        std::string set = "[";
        while (true) {
            if (peek() == '|' || peek() == '}' || i_ >= s_.size()) {
                fail("\\q{...} with strings other than single characters is not supported");
            }
            const std::size_t start = i_;
            const ClassOperand operand = class_operand();
            if (!operand.is_character || s_[start] == '[') fail("malformed \\q escape");
            set += operand.icu;
            if (peek() == '}') break;
            if (peek() != '|') {
                fail("\\q{...} with strings other than single characters is not supported");
            }
            ++i_;
        }
        ++i_;
        return set + "]";
    }

    ClassOperand class_operand() {
        if (i_ >= s_.size()) fail("unterminated character class");
        const char c = s_[i_];
        if (c == '[') return {character_class()};
        if (c == '\\') {
            if (i_ + 1 >= s_.size()) fail("regular expression ends in a backslash");
            if (std::string set = class_escape(); !set.empty()) return {std::move(set)};
            if (peek(1) == 'q') return {string_disjunction()};
            const char32_t cp = character_escape(true);
            return {code_point_escape(cp), true, cp};
        }
        if (c == ']') fail("empty operand in a character class");
        if (contains(kClassSyntax, c)) {
            fail(std::string("\"") + c + "\" must be escaped in a character class");
        }
        if (contains(kClassReservedDouble, c) && peek(1) == c) {
            fail(std::string("\"") + c + c + "\" is reserved in a character class");
        }
        ++i_;
        return {literal(c), true, static_cast<unsigned char>(c)};
    }

    std::string_view s_;
    RegexGroups groups_;
    bool ignore_case_;
    std::size_t i_ = 0;
    std::string out_;
    std::vector<OpenGroup> open_;
    std::size_t captures_ = 0;
    Last last_ = Last::Nothing;
};

}  // namespace

IcuRegexp ecmascript_to_icu(std::string_view source, bool ignore_case) {
    return Translator(source, ignore_case).run();
}

}  // namespace kurl::detail
