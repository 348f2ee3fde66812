// Signature checks against fixtures made with minisign (see tests/fixtures/updater).
#include <gtest/gtest.h>

#include "minisign.hpp"
#include "updater_test_support.hpp"

namespace shell {
namespace {

using testing::base64_decode;
using testing::base64_encode;
using testing::line_of;
using testing::read_fixture;

// Views the string's bytes without copying, so the span is valid only while the string lives.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Records a test failure with the parser's message when parsing fails, then returns a
// default-constructed key so the caller can still compare its fields.
detail::MinisignPublicKey key(const std::string& text) {
    auto parsed = detail::parse_minisign_public_key(text);
    EXPECT_TRUE(parsed) << parsed.error().message;
    return parsed ? parsed.value() : detail::MinisignPublicKey{};
}

TEST(Minisign, AcceptsTheThreeFormsOfThePublicKey) {
    const std::string file = read_fixture("test.pub");
    const auto from_file = key(file);
    // The three accepted forms are the whole file base64-encoded, only its second line, and the
    // file padded with whitespace; each must give the same key id and key bytes.
    for (const std::string& form : {base64_encode(file), line_of(file, 1), "  " + file + "\n"}) {
        const auto other = key(form);
        EXPECT_EQ(other.key_id, from_file.key_id) << form;
        EXPECT_EQ(other.key, from_file.key) << form;
    }
    // Empty text, a word that is no key, a lone comment line, valid base64 of the wrong content
    // and a signature line must all be refused.
    for (const std::string& bad : std::vector<std::string>{
             "", "dev-placeholder", "untrusted comment: x\n", base64_encode("hello"),
             // A signature is no key.
             line_of(read_fixture("package.bin.minisig"), 1)}) {
        EXPECT_FALSE(detail::parse_minisign_public_key(bad)) << bad;
    }
}

TEST(Minisign, VerifiesPrehashedAndLegacySignaturesInBothTextForms) {
    const std::string package = read_fixture("package.bin");
    const auto pub = key(read_fixture("test.pub"));
    // Each fixture is checked both as the raw signature text and as that whole text
    // base64-encoded.
    for (const char* name : {"package.bin.minisig", "package.bin.legacy.minisig"}) {
        const std::string sig = read_fixture(name);
        EXPECT_TRUE(detail::verify_minisign(bytes_of(package), sig, pub)) << name;
        EXPECT_TRUE(detail::verify_minisign(bytes_of(package), base64_encode(sig), pub)) << name;
    }
    // The prehashed form is the default of minisign; the fixture must really exercise it.
    EXPECT_EQ(base64_decode(line_of(read_fixture("package.bin.minisig"), 1)).substr(0, 2), "ED");
    EXPECT_EQ(base64_decode(line_of(read_fixture("package.bin.legacy.minisig"), 1)).substr(0, 2),
              "Ed");
}

TEST(Minisign, RejectsTamperedDataWrongKeysAndForgedComments) {
    const std::string package = read_fixture("package.bin");
    const std::string sig = read_fixture("package.bin.minisig");
    const std::string legacy = read_fixture("package.bin.legacy.minisig");
    const std::string pub_file = read_fixture("test.pub");
    const auto pub = key(pub_file);

    std::string tampered = package;
    // Flipping the lowest bit of one middle byte changes the data by a single bit, which both
    // signature kinds must catch.
    tampered[tampered.size() / 2] ^= 0x01;
    EXPECT_FALSE(detail::verify_minisign(bytes_of(tampered), sig, pub));
    EXPECT_FALSE(detail::verify_minisign(bytes_of(tampered), legacy, pub));
    // Appending a single newline must also fail, so the data is not trimmed before checking.
    EXPECT_FALSE(detail::verify_minisign(bytes_of(package + "\n"), sig, pub));

    auto other_key =
        detail::verify_minisign(bytes_of(package), sig, key(read_fixture("other.pub")));
    ASSERT_FALSE(other_key);
    // A key-id mismatch is reported with its own message, distinct from a failed signature.
    EXPECT_NE(other_key.error().message.find("signed with key"), std::string::npos);

    // Another key's bytes under this key's id: only the signature check itself can catch it.
    const std::string blob = base64_decode(line_of(pub_file, 1));
    const std::string other_blob = base64_decode(line_of(read_fixture("other.pub"), 1));
    // The first 10 decoded bytes come from this key and the rest from the other, so the parsed key
    // reports this key's id while holding foreign key bytes.
    const auto impostor = key(base64_encode(blob.substr(0, 10) + other_blob.substr(10)));
    EXPECT_FALSE(detail::verify_minisign(bytes_of(package), sig, impostor));

    // The trusted comment is covered by the second signature.
    std::string forged = sig;
    // 18 is the length of the searched text, so the position lands right after its colon and
    // space, at the start of the comment itself.
    const auto at = forged.find("\ntrusted comment: ") + 18;
    forged.insert(at, "x");
    EXPECT_FALSE(detail::verify_minisign(bytes_of(package), forged, pub));

    // A legacy signature relabelled as prehashed (and the reverse) does not verify.
    std::string relabelled = base64_decode(line_of(sig, 1));
    // Lowering the second byte turns the prehashed label into the legacy one used by the other
    // fixture, leaving the signature bytes untouched.
    relabelled[1] = 'd';
    // Rebuilds the four lines with only the signature line replaced.
    const std::string swapped = line_of(sig, 0) + "\n" + base64_encode(relabelled) + "\n" +
                                line_of(sig, 2) + "\n" + line_of(sig, 3) + "\n";
    EXPECT_FALSE(detail::verify_minisign(bytes_of(package), swapped, pub));

    std::string unknown = base64_decode(line_of(sig, 1));
    // An unknown first label byte must be refused rather than read as either known form.
    unknown[0] = 'X';
    EXPECT_FALSE(detail::verify_minisign(bytes_of(package),
                                         line_of(sig, 0) + "\n" + base64_encode(unknown) + "\n" +
                                             line_of(sig, 2) + "\n" + line_of(sig, 3),
                                         pub));

    // Empty text, a word, a signature cut to 60 characters and base64 of a lone comment line all
    // lack the needed lines and must be refused.
    for (const std::string& bad : {std::string(), std::string("garbage"), sig.substr(0, 60),
                                   base64_encode("untrusted comment: x\n")}) {
        EXPECT_FALSE(detail::verify_minisign(bytes_of(package), bad, pub)) << bad;
    }
}

}  // namespace
}  // namespace shell
