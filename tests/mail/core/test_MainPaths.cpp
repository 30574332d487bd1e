/*
 * Checks that TMainPaths adds the missing slash to the program folder and derives System, Temp and
 * Sound from it, while keeping the data folder as given.
 */
#include <gtest/gtest.h>

#include "MainPaths.h"

TEST(MainPaths, FoldersHangUnderTheProgramFolder) {
    TMainPaths p;
    p.SetExePath("/opt/kx");
    p.SetDataPath("/home/u/data/");
    EXPECT_EQ(p.ExePath.std(), "/opt/kx/");
    EXPECT_EQ(p.SystemPath.std(), "/opt/kx/System/");
    EXPECT_EQ(p.TempPath.std(), "/opt/kx/System/Temp/");
    EXPECT_EQ(p.SoundPath.std(), "/opt/kx/Sound/");
    EXPECT_EQ(p.DataPath.std(), "/home/u/data/");
}
