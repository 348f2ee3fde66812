/*
 * Parses minisign public keys and signatures and checks data against them with libsodium Ed25519.
 * `check_signature` reads the signature text, matches its key id with the key and decides between
 * the legacy and prehashed forms. The data, or its BLAKE2b digest, is then verified against the
 * signature bytes. `finish` then checks the global signature over those bytes plus the trusted
 * comment. Memory and file-descriptor inputs share that path and differ only in how the data is
 * read.
 */
#include "minisign.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shell::detail {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Both blobs are 2 algorithm bytes, then 8 key-id bytes, then the public key or the signature.
constexpr std::size_t kAlgorithmSize = 2;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kSignatureSize = crypto_sign_BYTES;
constexpr std::size_t kPublicKeyBlobSize = kAlgorithmSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureBlobSize = kAlgorithmSize + kKeyIdSize + kSignatureSize;

// `call_once` keeps concurrent first callers from initialising twice. A failed start is
// remembered, and later calls return false without retrying.
bool init_sodium() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // Room is 3 bytes per 4 characters plus slack, for example 69 bytes for 88 characters. `end`
    // must reach the text's end, so trailing non-base64 text is refused rather than ignored.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Splits on LF and drops a CR before it. A final newline adds no empty last line, because the loop
// stops once the text is empty.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Tells file text from a bare base64 string by the untrusted-comment prefix after leading
// whitespace.
bool is_file_text(std::string_view text) {
    return trim(text).substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix;
}

std::string hex_id(std::span<const std::uint8_t> id) {
    // minisign shows the id as a little-endian number.
    std::string out;
    // Byte order is reversed, so an id beginning 01 02 and ending 0A prints as "0A…0201".
    char digits[3];
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        std::snprintf(digits, sizeof digits, "%02X", *it);
        out += digits;
    }
    return out;
}

Result<MinisignPublicKey> key_from_blob(const std::vector<std::uint8_t>& blob) {
    // Only the literal algorithm bytes 'E','d' are accepted for keys.
    if (blob.size() != kPublicKeyBlobSize || blob[0] != 'E' || blob[1] != 'd') {
        return make_error("the public key is not a minisign Ed25519 key");
    }
    MinisignPublicKey key;
    std::copy_n(blob.begin() + kAlgorithmSize, kKeyIdSize, key.key_id.begin());
    std::copy_n(blob.begin() + kAlgorithmSize + kKeyIdSize, key.key.size(), key.key.begin());
    return key;
}

struct SignatureFile {
    std::vector<std::uint8_t> blob;  // algorithm, key id, signature
    std::string trusted_comment;
    std::vector<std::uint8_t> global_signature;
};

Result<SignatureFile> read_signature_file(std::string_view text) {
    const auto lines = lines_of(trim(text));
    // Needs four lines in order: untrusted comment, signature blob, trusted comment, global
    // signature. Later lines are ignored.
    if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
        lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
        return make_error("the signature is not a minisign signature");
    }
    auto blob = decode_base64(trim(lines[1]));
    auto global = decode_base64(trim(lines[3]));
    if (!blob || blob->size() != kSignatureBlobSize || !global ||
        global->size() != kSignatureSize) {
        return make_error("the signature is not a minisign signature");
    }
    // The trusted comment is kept exactly as it follows the prefix, untrimmed, since `finish`
    // verifies those bytes.
    return SignatureFile{std::move(*blob), std::string(lines[2].substr(kTrustedPrefix.size())),
                         std::move(*global)};
}

Result<SignatureFile> read_signature(std::string_view text) {
    // Accepts either the signature file text or that whole text base64-encoded once.
    if (is_file_text(text)) return read_signature_file(text);
    const auto decoded = decode_base64(trim(text));
    if (!decoded) return make_error("the signature is not a minisign signature");
    return read_signature_file(
        std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
}

// A detached check: `message` may be empty, and the result is true only on libsodium's 0.
bool verifies(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
              const MinisignPublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.key.data()) == 0;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
    if (is_file_text(text)) {
        const auto lines = lines_of(trim(text));
        if (lines.size() < 2) return make_error("the public key file has no key line");
        const auto blob = decode_base64(trim(lines[1]));
        if (!blob) return make_error("the public key is not valid base64");
        return key_from_blob(*blob);
    }
    const auto decoded = decode_base64(trim(text));
    if (!decoded) return make_error("the public key is not valid base64");
    const std::string_view inner(reinterpret_cast<const char*>(decoded->data()), decoded->size());
    // `inner` points into `decoded`, which lives until return. The recursion sees file text and so
    // takes the first branch once, with no further nesting.
    if (is_file_text(inner)) return parse_minisign_public_key(inner);
    return key_from_blob(*decoded);
}

namespace {

using Digest = std::array<std::uint8_t, crypto_generichash_BYTES_MAX>;

// A signature whose key id matches the key, ready to be checked against its data.
struct CheckedSignature {
    SignatureFile file;
    bool prehashed = false;

    std::span<const std::uint8_t> bytes() const {
        // Skips the 10-byte header, leaving only the signature bytes.
        return std::span<const std::uint8_t>(file.blob).subspan(kAlgorithmSize + kKeyIdSize);
    }
};

Result<CheckedSignature> check_signature(std::string_view signature, const MinisignPublicKey& key) {
    if (!init_sodium()) return make_error("the signature library cannot start");
    auto file = read_signature(signature);
    if (!file) return file.error();
    const std::span<const std::uint8_t> blob(file->blob);
    const auto algorithm = blob.first(kAlgorithmSize);
    const auto key_id = blob.subspan(kAlgorithmSize, kKeyIdSize);
    // The key id is compared before the algorithm, so a wrong key is reported with both ids in
    // hex.
    if (!std::equal(key_id.begin(), key_id.end(), key.key_id.begin())) {
        return make_error("the package was signed with key " + hex_id(key_id) + ", not with " +
                          hex_id(key.key_id));
    }
    if (algorithm[0] != 'E' || (algorithm[1] != 'D' && algorithm[1] != 'd')) {
        return make_error("the signature algorithm is not supported");
    }
    // 'D' marks a signature over the data's BLAKE2b digest; 'd' marks one over the raw data.
    return CheckedSignature{std::move(file.value()), algorithm[1] == 'D'};
}

// After the data: the trusted comment is signed too, so it cannot be swapped between releases.
Status finish(const CheckedSignature& checked, bool data_valid, const MinisignPublicKey& key) {
    // A data mismatch is reported first, and the trusted comment is then not checked.
    if (!data_valid) return make_error("the package signature does not match");
    const auto signature_bytes = checked.bytes();
    // The global message is the signature bytes followed directly by the trusted comment's bytes.
    std::vector<std::uint8_t> global_message(signature_bytes.begin(), signature_bytes.end());
    global_message.insert(global_message.end(), checked.file.trusted_comment.begin(),
                          checked.file.trusted_comment.end());
    if (!verifies(checked.file.global_signature, global_message, key)) {
        return make_error("the signature's trusted comment does not match");
    }
    return {};
}

Result<Digest> digest_of_file(int fd) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    // Reads with `pread` in 1 MiB chunks at an explicit offset, so the descriptor's own file
    // position is neither used nor moved. `EINTR` is retried and a zero read ends the file.
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return make_error("cannot read the package to verify it");
        if (n == 0) break;
        crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
    Digest digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

Result<bool> legacy_verifies_file(int fd, std::span<const std::uint8_t> signature,
                                  const MinisignPublicKey& key) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return make_error("cannot read the package to verify it");
    // The legacy form signs the whole file, so the file is mapped whole at its current `fstat`
    // size.
    const auto size = static_cast<std::size_t>(info.st_size);
    // A zero-length mapping would fail, so an empty file is checked against an empty message
    // directly.
    if (size == 0) return verifies(signature, {}, key);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return make_error("cannot read the package to verify it");
    const bool valid = verifies(signature, {static_cast<const std::uint8_t*>(mapped), size}, key);
    ::munmap(mapped, size);
    return valid;
}

}  // namespace

Status verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                       const MinisignPublicKey& key) {
    auto checked = check_signature(signature, key);
    if (!checked) return checked.error();
    // Legacy signatures cover the data itself; prehashed ones cover its unkeyed BLAKE2b digest at
    // maximum length.
    if (!checked->prehashed) return finish(*checked, verifies(checked->bytes(), data, key), key);
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    return finish(*checked, verifies(checked->bytes(), digest, key), key);
}

Status verify_minisign_file(int fd, std::string_view signature, const MinisignPublicKey& key) {
    auto checked = check_signature(signature, key);
    if (!checked) return checked.error();
    // Same split as in memory: legacy maps the file, prehashed streams it into a digest. Read
    // errors surface before any signature result.
    if (!checked->prehashed) {
        auto valid = legacy_verifies_file(fd, checked->bytes(), key);
        if (!valid) return valid.error();
        return finish(*checked, *valid, key);
    }
    auto digest = digest_of_file(fd);
    if (!digest) return digest.error();
    return finish(*checked, verifies(checked->bytes(), *digest, key), key);
}

}  // namespace shell::detail
