# Writes OUTPUT: a C++ source defining `std::span<const std::uint8_t> NAMESPACE::FUNCTION()` over
# the bytes of INPUT. Run with cmake -P so the file is regenerated when INPUT changes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from ${INPUT_NAME}; do not edit.
#include <cstdint>
#include <span>

namespace ${NAMESPACE} {

namespace {
const std::uint8_t kData[] = {
    ${bytes}
};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return {kData, sizeof kData}; }

}  // namespace ${NAMESPACE}
")
