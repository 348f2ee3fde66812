#include "template_image.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(TemplateImage, KeepsOnlyTheShapeInTheGivenColour) {
    // Black opaque, a coloured half-transparent pixel, and a fully transparent one with colour.
    const std::vector<std::uint8_t> source = {
        0,   0,  0,  255,  //
        200, 10, 30, 128,  //
        90,  90, 90, 0,    //
    };
    const Rgba8 colour{46, 52, 54, 255};
    const std::vector<std::uint8_t> expected = {
        46, 52, 54, 255,  //
        46, 52, 54, 128,  //
        46, 52, 54, 0,    //
    };
    EXPECT_EQ(tint_template(source, colour), expected);
}

TEST(TemplateImage, ATranslucentColourScalesTheShapesAlpha) {
    const std::vector<std::uint8_t> source = {0, 0, 0, 255, 0, 0, 0, 100, 0, 0, 0, 1};
    const auto out = tint_template(source, Rgba8{255, 255, 255, 128});
    ASSERT_EQ(out.size(), source.size());
    EXPECT_EQ(out[3], 128);  // full shape takes the colour's alpha
    EXPECT_EQ(out[7], 50);   // 100 * 128 / 255, rounded
    EXPECT_EQ(out[11], 1);   // faint edges are not lost to truncation
}

TEST(TemplateImage, DropsATrailingPartialPixel) {
    const std::vector<std::uint8_t> source = {0, 0, 0, 255, 1, 2};
    EXPECT_EQ(tint_template(source, Rgba8{}).size(), 4u);
    EXPECT_TRUE(tint_template({}, Rgba8{}).empty());
}

}  // namespace
}  // namespace shell::gtk
