#pragma once
// Verification of minisign signatures (Ed25519; prehashed "ED" and legacy "Ed").
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/result.hpp"

namespace shell::detail {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// The .pub file text, the base64 of that text, or just its base64 key line.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// `signature`: the .minisig file text or the base64 of it. Checks the key id, the signature over
// the data and the one over the trusted comment.
Status verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                       const MinisignPublicKey& key);
// The same for the contents of an open file, read in pieces: a prehashed signature never needs
// the whole file in memory (a legacy one maps it).
Status verify_minisign_file(int fd, std::string_view signature, const MinisignPublicKey& key);

}  // namespace shell::detail
