#include <gtest/gtest.h>

#include <windows.h>

#include "headless/headless.h"
#include "support/game_harness.h"

#include "display/display.h"

using namespace harness;

TEST(App, FramesRunUntilEscThenTheProgramEndsWithZero)
{
    InFreshProcess([] {
        headless::Reset();
        EnterTestPictures();
        headless::Script s;
        s.AtFrame(30).Hold(VK_ESCAPE);
        headless::SetScript(s);

        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_TRUE(headless::MessageBoxes().empty());
        EXPECT_GE(headless::Presents(), 30u);
        EXPECT_EQ(g_pDirectDraw, nullptr);
        EXPECT_EQ(headless::ModeRestores(), 1);
        ASSERT_FALSE(headless::Frames().empty());
        EXPECT_EQ(headless::Frames().back().Pixel(10, 400), kBackground);
    });
}
