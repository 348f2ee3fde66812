/*
 * Percent-encodes and decodes bytes using eight ASCII encode sets that are built once at compile
 * time, each a copy of a smaller set plus extra characters. Bytes 0x80 and above count as members
 * of every set, so multi-byte UTF-8 is always encoded byte by byte. Decoding turns only
 * well-formed "%XX" triples back into bytes.
 */
#include "url/percent_encoding.hpp"

#include <array>

#include "ascii.hpp"

namespace kurl {
namespace {

// Must cover every EncodeSet value that is used as a row index below.
constexpr int kSetCount = 8;
using Table = std::array<std::array<bool, 128>, kSetCount>;

constexpr void add(std::array<bool, 128>& row, std::string_view chars) {
    for (char c : chars) row[static_cast<unsigned char>(c)] = true;
}

// Order matters because each set copies the one built before it. For example, Path is Query plus
// "?^`{}", so the '#' from Query is in Path too.
constexpr Table build_tables() {
    Table t{};
    auto& c0 = t[int(EncodeSet::C0Control)];
    for (int i = 0; i < 0x20; ++i) c0[i] = true;
    c0[0x7F] = true;

    auto& fragment = t[int(EncodeSet::Fragment)];
    fragment = c0;
    add(fragment, " \"<>`");

    auto& query = t[int(EncodeSet::Query)];
    query = c0;
    add(query, " \"#<>");

    auto& special_query = t[int(EncodeSet::SpecialQuery)];
    special_query = query;
    add(special_query, "'");

    auto& path = t[int(EncodeSet::Path)];
    path = query;
    add(path, "?^`{}");

    auto& userinfo = t[int(EncodeSet::Userinfo)];
    userinfo = path;
    add(userinfo, "/:;=@[\\]|");

    auto& component = t[int(EncodeSet::Component)];
    component = userinfo;
    add(component, "$%&+,");

    auto& form = t[int(EncodeSet::FormUrlencoded)];
    form = component;
    add(form, "!'()~");
    return t;
}

constexpr Table kTables = build_tables();
constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    // The rows cover ASCII only. The byte >= 0x80 test comes first, so the table is never indexed
    // past 127.
    return byte >= 0x80 || kTables[int(set)][byte];
}

void percent_encode_append(std::string& out, std::string_view input, EncodeSet set,
                           bool space_as_plus) {
    for (char ch : input) {
        auto byte = static_cast<unsigned char>(ch);
        // This is checked before the set, so a space becomes '+' even in sets that would otherwise
        // encode it as "%20".
        if (space_as_plus && byte == ' ') {
            out += '+';
        } else if (in_encode_set(byte, set)) {
            out += '%';
            // Example: 0xE9 gives '%', then 'E' from 0xE9 >> 4, then '9' from 0xE9 & 0xF.
            out += kHexUpper[byte >> 4];
            out += kHexUpper[byte & 0xF];
        } else {
            out += ch;
        }
    }
}

std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus) {
    std::string out;
    out.reserve(input.size());
    percent_encode_append(out, input, set, space_as_plus);
    return out;
}

std::string percent_decode(std::string_view input) {
    using detail::hex_value;
    using detail::is_ascii_hex_digit;
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded: "%41" gives 'A', while "%4", "%zz" or
        // a trailing '%' are copied unchanged. The output may not be valid UTF-8.
        if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
            is_ascii_hex_digit(input[i + 2])) {
            out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
            i += 2;
        } else {
            out += input[i];
        }
    }
    return out;
}

}  // namespace kurl
