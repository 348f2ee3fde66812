#include <gtest/gtest.h>

#include "url/percent_encoding.hpp"

namespace {

using kurl::EncodeSet;

// The parser only uses some of the sets; these are for callers building URLs from parts.
TEST(PercentEncode, WiderSetsEncodeMore) {
    const std::string input = "a b/c?d=e&f+g'h~i\xC3\xA9";
    EXPECT_EQ(kurl::percent_encode(input, EncodeSet::Path), "a%20b/c%3Fd=e&f+g'h~i%C3%A9");
    EXPECT_EQ(kurl::percent_encode(input, EncodeSet::Userinfo), "a%20b%2Fc%3Fd%3De&f+g'h~i%C3%A9");
    EXPECT_EQ(kurl::percent_encode(input, EncodeSet::Component),
              "a%20b%2Fc%3Fd%3De%26f%2Bg'h~i%C3%A9");
    EXPECT_EQ(kurl::percent_encode(input, EncodeSet::FormUrlencoded, true),
              "a+b%2Fc%3Fd%3De%26f%2Bg%27h%7Ei%C3%A9");
}

TEST(PercentEncode, QuerySetsDifferOnlyInApostrophe) {
    EXPECT_EQ(kurl::percent_encode("'#", EncodeSet::Query), "'%23");
    EXPECT_EQ(kurl::percent_encode("'#", EncodeSet::SpecialQuery), "%27%23");
}

TEST(PercentDecode, LeavesMalformedEscapesAlone) {
    EXPECT_EQ(kurl::percent_decode("%41%4a%zz%4%"), "AJ%zz%4%");
    EXPECT_EQ(kurl::percent_decode("%C3%A9%FF"), "\xC3\xA9\xFF");
    EXPECT_EQ(kurl::percent_decode(kurl::percent_encode("\x01 %\x7F", EncodeSet::Component)),
              "\x01 %\x7F");
}

}  // namespace
