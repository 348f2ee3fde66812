/*
 * Translates the body of an ECMAScript \p{...} escape into ICU's property syntax, accepting only
 * what ECMAScript accepts. A lone name is tried first as a General_Category value, which gets a
 * "gc=" in front, and then as a listed binary property, which is returned unchanged; properties of
 * strings are refused. A "name=value" body is accepted only for General_Category, Script and
 * Script_Extensions, under their long or short names. Each value must match one of ICU's aliases
 * exactly. Everything else throws PatternError.
 */
#include "url_pattern_property.hpp"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>

#include "url_pattern_error.hpp"

namespace kurl::detail {
namespace {

// The binary properties ECMAScript names, with their aliases.
constexpr std::string_view kBinaryProperties[] = {
    "ASCII",
    "ASCII_Hex_Digit",
    "AHex",
    "Alphabetic",
    "Alpha",
    "Any",
    "Assigned",
    "Bidi_Control",
    "Bidi_C",
    "Bidi_Mirrored",
    "Bidi_M",
    "Case_Ignorable",
    "CI",
    "Cased",
    "Changes_When_Casefolded",
    "CWCF",
    "Changes_When_Casemapped",
    "CWCM",
    "Changes_When_Lowercased",
    "CWL",
    "Changes_When_NFKC_Casefolded",
    "CWKCF",
    "Changes_When_Titlecased",
    "CWT",
    "Changes_When_Uppercased",
    "CWU",
    "Dash",
    "Default_Ignorable_Code_Point",
    "DI",
    "Deprecated",
    "Dep",
    "Diacritic",
    "Dia",
    "Emoji",
    "Emoji_Component",
    "EComp",
    "Emoji_Modifier",
    "EMod",
    "Emoji_Modifier_Base",
    "EBase",
    "Emoji_Presentation",
    "EPres",
    "Extended_Pictographic",
    "ExtPict",
    "Extender",
    "Ext",
    "Grapheme_Base",
    "Gr_Base",
    "Grapheme_Extend",
    "Gr_Ext",
    "Hex_Digit",
    "Hex",
    "IDS_Binary_Operator",
    "IDSB",
    "IDS_Trinary_Operator",
    "IDST",
    "ID_Continue",
    "IDC",
    "ID_Start",
    "IDS",
    "Ideographic",
    "Ideo",
    "Join_Control",
    "Join_C",
    "Logical_Order_Exception",
    "LOE",
    "Lowercase",
    "Lower",
    "Math",
    "Noncharacter_Code_Point",
    "NChar",
    "Pattern_Syntax",
    "Pat_Syn",
    "Pattern_White_Space",
    "Pat_WS",
    "Quotation_Mark",
    "QMark",
    "Radical",
    "Regional_Indicator",
    "RI",
    "Sentence_Terminal",
    "STerm",
    "Soft_Dotted",
    "SD",
    "Terminal_Punctuation",
    "Term",
    "Unified_Ideograph",
    "UIdeo",
    "Uppercase",
    "Upper",
    "Variation_Selector",
    "VS",
    "White_Space",
    "space",
    "XID_Continue",
    "XIDC",
    "XID_Start",
    "XIDS",
};

// Properties of strings: valid in this mode, but ICU's sets here hold single code points only.
constexpr std::string_view kStringProperties[] = {
    "Basic_Emoji",
    "Emoji_Keycap_Sequence",
    "RGI_Emoji_Modifier_Sequence",
    "RGI_Emoji_Flag_Sequence",
    "RGI_Emoji_Tag_Sequence",
    "RGI_Emoji_ZWJ_Sequence",
    "RGI_Emoji",
};

// A linear search, exact and case-sensitive: "Alpha" is found, "alpha" is not.
template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// ICU matches value names loosely; ECMAScript wants one of the aliases exactly.
bool is_exact_value_name(UProperty property, const std::string& name) {
    // ICU's lookup is loose, so "lowercase_letter" finds a value, but the exact comparison against
    // each of its aliases ("Ll", "Lowercase_Letter") then rejects it.
    const int32_t value = u_getPropertyValueEnum(property, name.c_str());
    if (value == UCHAR_INVALID_CODE) return false;
    for (int choice = 0;; ++choice) {
        const char* alias =
            u_getPropertyValueName(property, value, static_cast<UPropertyNameChoice>(choice));
        // A value can lack a short alias, so a null result at choice 0 does not end the search;
        // only a null past the long name does.
        if (alias == nullptr && choice > U_LONG_PROPERTY_NAME) return false;
        if (alias != nullptr && name == alias) return true;
    }
}

bool is_general_category(const std::string& name) {
    return is_exact_value_name(UCHAR_GENERAL_CATEGORY_MASK, name);
}

// ICU also knows ISO 15924 codes that are no Unicode script value ("Latf", "Jpan"); those have
// no code points. Katakana_Or_Hiragana is a Unicode value that has none either.
bool is_script(const std::string& name) {
    if (!is_exact_value_name(UCHAR_SCRIPT, name)) return false;
    // These two aliases name the same value, which has no code points yet is still a valid Unicode
    // script.
    if (name == "Hrkt" || name == "Katakana_Or_Hiragana") return true;
    UErrorCode status = U_ZERO_ERROR;
    // An empty set means an ISO code with no characters, which is refused.
    icu::UnicodeSet set;
    set.applyIntPropertyValue(UCHAR_SCRIPT, u_getPropertyValueEnum(UCHAR_SCRIPT, name.c_str()),
                              status);
    return U_SUCCESS(status) && !set.isEmpty();
}

[[noreturn]] void unknown(std::string_view body) {
    fail("unknown Unicode property \\p{" + std::string(body) + "} in regular expression");
}

}  // namespace

std::string icu_property(std::string_view body) {
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        const std::string name(body);
        // General categories are tried first, so "L" becomes "gc=L" and is never looked up as a
        // binary property.
        if (is_general_category(name)) return "gc=" + name;
        if (listed(kBinaryProperties, name)) return name;
        if (listed(kStringProperties, name)) {
            fail("property of strings \\p{" + name +
                 "} is not supported by the regular expression engine");
        }
        unknown(body);
    }
    // Names are compared exactly; the value is passed on as written, so "Script_Extensions=Greek"
    // gives "scx=Greek".
    const std::string_view property = body.substr(0, equals);
    const std::string value(body.substr(equals + 1));
    if (property == "General_Category" || property == "gc") {
        if (is_general_category(value)) return "gc=" + value;
    } else if (property == "Script" || property == "sc") {
        if (is_script(value)) return "sc=" + value;
    } else if (property == "Script_Extensions" || property == "scx") {
        if (is_script(value)) return "scx=" + value;
    }
    // An unknown property, or a value it rejects, falls through to this throw, which quotes the
    // whole body.
    unknown(body);
}

}  // namespace kurl::detail
