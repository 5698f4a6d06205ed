// The title and the start-up box's caption reach Windows in UTF-16, so that no code page other than
// 932 can garble them; should the conversion fail, the ANSI calls still give the one box.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

using namespace harness;

TEST(Title, TheWindowAndTheStartUpBoxTakeTheTitleInUtf16)
{
    const struct { const char* name; bool conversionFails; } kCases[] = {
        {"converted", false},
        {"no conversion", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&] {
            harness::FreshStart();
            EnterTestPictures();
            if (c.conversionFails) plat::ArmFault({"MultiByteToWideChar", "", 0, 0, -1});
            plat::ArmFault({"SetDisplayMode", "", E_FAIL, 0, -1});
            plat::RecordCalls(true);

            EXPECT_EQ(RunWinMain(), 0);
            EXPECT_EQ(headless::WindowTitle(), kTitleUtf8);
            ASSERT_EQ(headless::MessageBoxes().size(), 1u);
            EXPECT_EQ(headless::MessageBoxes()[0].text, "SetDisplayMode FAILED");
            EXPECT_EQ(headless::MessageBoxes()[0].caption, kTitleUtf8);
            EXPECT_EQ(plat::WasCalled("MessageBoxW"), !c.conversionFails);
            EXPECT_EQ(plat::WasCalled("MessageBoxA"), c.conversionFails);
            // The title, the box's text and its caption.
            EXPECT_EQ(plat::CallCount("MultiByteToWideChar"), c.conversionFails ? 2 : 3);
        });
    }
}
