// The one rule by which the picture sits in a window, on a screen or on a page.
#include "core/graphics/fit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Fit, WholeStepsWhereTheyFitAndTheOwnShapeBelow)
{
    const struct {
        int areaW, areaH, wholeFrom;
        plat::Fit want;
    } cases[] = {
        {640, 480, 1, {640, 480, 1}},
        {1920, 1080, 1, {1280, 960, 2}},    // the height runs out first
        {2560, 1440, 1, {1920, 1440, 3}},
        {1279, 959, 1, {640, 480, 1}},      // a pixel short of two steps
        {320, 240, 1, {320, 240, 0}},       // half: exactly
        {400, 240, 1, {320, 240, 0}},       // the height decides, the width is its share
        {320, 400, 1, {320, 240, 0}},       // the width decides
        {321, 241, 1, {321, 240, 0}},       // the width runs out first, at 240.75
        {400, 241, 1, {321, 241, 0}},       // the height runs out first: all of it shown, 321.33 wide
        {1034, 776, 2, {1034, 775, 0}},     // a laptop's page: filled, not one step
        {1034, 776, 1, {640, 480, 1}},      // ... unless whole steps are asked for
        {1400, 1000, 2, {1280, 960, 2}},    // from two on, whole steps on the page too
        {1, 1000, 1, {1, 1, 0}},            // never less than a pixel
        {0, 480, 1, {0, 0, 0}},             // nothing to show it in
        {640, -1, 1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const plat::Fit got = plat::FitPicture(640, 480, c.areaW, c.areaH, c.wholeFrom);
        EXPECT_EQ(got.width, c.want.width) << c.areaW << " x " << c.areaH;
        EXPECT_EQ(got.height, c.want.height) << c.areaW << " x " << c.areaH;
        EXPECT_EQ(got.scale, c.want.scale) << c.areaW << " x " << c.areaH;
        EXPECT_LE(got.width, std::max(c.areaW, 0));
        EXPECT_LE(got.height, std::max(c.areaH, 0));
    }
}

}  // namespace
