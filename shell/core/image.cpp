// PNG decoding to 8-bit RGBA.
#include "shell/image.hpp"

#include <spng.h>

#include <memory>
#include <string>

namespace shell {

Result<RgbaImage> decode_image(std::span<const std::uint8_t> png) {
    // The context is freed by the deleter on every return path.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) return make_error("out of memory");
    auto fail = [](int rc) { return make_error(std::string("PNG: ") + spng_strerror(rc)); };
    // Bounds against decompression bombs: a tray or window icon is small.
    spng_set_image_limits(ctx.get(), 8192, 8192);
    // Allows at most 16 MiB for any one chunk and 64 MiB of chunk data kept in memory.
    spng_set_chunk_limits(ctx.get(), 16u << 20, 64u << 20);
    if (int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size())) return fail(rc);
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return fail(rc);
    std::size_t size = 0;
    // For RGBA8 this is width × height × 4; a 16×16 icon needs 1024 bytes.
    if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return fail(rc);
    RgbaImage image;
    image.pixels.resize(size);
    image.width = ihdr.width;
    image.height = ihdr.height;
    // SPNG_DECODE_TRNS applies a tRNS chunk, so palette or grey images with a transparent colour
    // get real alpha.
    if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8,
                                   SPNG_DECODE_TRNS)) {
        return fail(rc);
    }
    return image;
}

}  // namespace shell
