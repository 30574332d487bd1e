/*
 * Tests for TUpDown. The first test checks that setting Position is clamped to Min and Max, and
 * that raising Min or lowering Max drags the other bound and the position along, with no OnClick
 * fired. The second test checks that the arrow keys first ask OnChanging, which sees the old
 * position and can refuse, and that only an allowed step moves the position and then fires
 * OnClick.
 */
#include <gtest/gtest.h>

#include <QSpinBox>

#include "FormsUI.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "UpDown.h"

TEST(TUpDown, PositionStaysWithinMinAndMaxAndFiresNothing) {
    TForm form(nullptr);
    auto* ud = new TUpDown(&form);
    ud->Parent = &form;
    EXPECT_EQ(ud->ClassName(), "TUpDown");
    EXPECT_EQ(ud->Min, 0);
    EXPECT_EQ(ud->Max, 100);
    EXPECT_EQ(ud->Position, 0);
    int clicks = 0;
    ud->OnClick = [&](TObject*) { ++clicks; };
    ud->Position = 40;
    EXPECT_EQ(ud->Position, 40);
    // Values past Max clamp to it: 500 becomes 100.
    ud->Position = 500;
    EXPECT_EQ(ud->Position, 100);
    ud->Min = -5;
    // The clamp uses the current Min: after Min = -5, -300 becomes -5.
    ud->Position = -300;
    EXPECT_EQ(ud->Position, -5);
    ud->Max = -10;  // below the position and Min: both follow
    EXPECT_EQ(ud->Min, -10);
    EXPECT_EQ(ud->Position, -10);
    // Setting Position, Min or Max directly never counts as a click.
    EXPECT_EQ(clicks, 0);
}

TEST(TUpDown, TheArrowsAskOnChangingThenMoveAndClick) {
    TForm form(nullptr);
    auto* ud = new TUpDown(&form);
    ud->Parent = &form;
    ud->Increment = 5;
    ud->Position = 10;
    form.Show();
    ud->SetFocus();
    std::vector<std::string> log;
    bool allow = true;
    ud->OnChanging = [&](TObject*, bool& a) {
        log.push_back("changing " + std::to_string(ud->Position));
        a = allow;
    };
    ud->OnClick = [&](TObject*) { log.push_back("click " + std::to_string(ud->Position)); };
    // With Increment 5, Up goes from 10 to 15. OnChanging logs the old value 10 and OnClick logs
    // the new value 15.
    PressKey(ud, Qt::Key_Up);
    EXPECT_EQ(ud->Position, 15);
    allow = false;
    // The refused step still calls OnChanging, logged at 15, but no click follows and the position
    // stays put.
    PressKey(ud, Qt::Key_Down);
    EXPECT_EQ(ud->Position, 15);
    // The underlying spin box is left unmoved as well, not only the Position property.
    EXPECT_EQ(static_cast<QSpinBox*>(ud->Widget())->value(), 15);
    EXPECT_EQ(log, (std::vector<std::string>{"changing 10", "click 15", "changing 15"}));
}
