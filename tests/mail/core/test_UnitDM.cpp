/*
 * Tests how TDM loads and saves its options. Construction reads built-in values, then Envi.def,
 * then the user's Envi.set from the data folder named by the global MainPaths. SaveSettings writes
 * Envi.set, and destroying a TDM saves too. Each test points MainPaths at fresh prog and data
 * folders in a temporary directory before it makes a TDM, and clears it afterwards. Dialogs() lets
 * a test count and read the messages raised, so every unexpected report fails a test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "MainPaths.h"
#include "SettingData.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UnitDM.h"

namespace {

// Every key, as the shipped defaults hold them but with values of our own.
const char* const kDefaults =
    "DefaultAccountID=\"20200101000000\"\r\nStartSoundPath=\"start.wav\"\r\nPauseSoundPath=\"/abs/pause.wav\"\r\n"
    "EndSoundPath=\"\"\r\nAutoConnect=\"1\"\r\nSendedHangup=\"0\"\r\nSendPastTimeMail=\"1\"\r\n"
    "StartSoundFlag=\"1\"\r\nPauseSoundFlag=\"0\"\r\nEndSoundFlag=\"0\"\r\nSendOnce=\"1\"\r\nAutoKana=\"0\"\r\n"
    "AutoPara=\"1\"\r\nLineCharCount=\"64\"\r\nIgnoreCaseTag=\"0\"\r\nEndQuery=\"1\"\r\nHideMainWin=\"0\"\r\n"
    "OpenSendPost=\"1\"\r\nRubiZen=\"0\"\r\nFontSize=\"12\"\r\n";

class DMTest : public ::testing::Test {
protected:
    // The folders exist and MainPaths is set before any test makes a TDM, because the constructor
    // takes both file paths from the data folder.
    void SetUp() override {
        winfs::MakeFolder(dir.file("prog"));
        winfs::MakeFolder(dir.file("data"));
        paths.SetExePath(AnsiString(dir.file("prog")));
        paths.SetDataPath(AnsiString(dir.file("data")));
        MainPaths = &paths;
    }
    // Clearing the global keeps a later test from reaching this fixture's paths after they are
    // destroyed.
    void TearDown() override { MainPaths = nullptr; }

    std::string Data(const char* name) const { return dir.file("data") + "/" + name; }
    // A TDM made here saves when its unique_ptr goes, unless its SettingPath is empty.
    std::unique_ptr<TDM> Make() { return std::make_unique<TDM>(nullptr); }

    TempDir dir;
    TMainPaths paths;
};

}  // namespace

TEST_F(DMTest, LoadingReadsEveryKeyAndWritesNothing) {
    WriteFile(Data("Envi.def"), kDefaults);
    // These four user values override the defaults: HideMainWin "5" reads as true, and SendOnce
    // "0" replaces the defaults' "1".
    const std::string user = "LineCharCount=\"60\"\r\nHideMainWin=\"5\"\r\nEndSoundPath=\"end.wav\"\r\nSendOnce=\"0\"\r\n";
    WriteFile(Data("Envi.set"), user);
    auto dm = Make();
    EXPECT_EQ(dm->DefaultSettingPath, AnsiString(Data("Envi.def")));
    EXPECT_EQ(dm->SettingPath, AnsiString(Data("Envi.set")));
    EXPECT_EQ(dm->DefaultAccountID, "20200101000000");
    // A sound name with no folder gets the sound folder in front. The absolute pause path stays as
    // it is. The user's "end.wav" replaces the empty default and is completed in the same way.
    EXPECT_EQ(dm->StartSoundPath, paths.SoundPath + "start.wav");
    EXPECT_EQ(dm->PauseSoundPath, "/abs/pause.wav");
    EXPECT_EQ(dm->EndSoundPath, paths.SoundPath + "end.wav");
    EXPECT_TRUE(dm->AutoConnect);
    EXPECT_FALSE(dm->SendedHangup);
    EXPECT_TRUE(dm->SendPastTimeMail);
    EXPECT_TRUE(dm->StartSoundFlag);
    EXPECT_FALSE(dm->PauseSoundFlag);
    EXPECT_EQ(dm->SendOnce, 0);
    EXPECT_EQ(dm->AutoKana, 0);
    EXPECT_EQ(dm->AutoPara, 1);
    EXPECT_EQ(dm->LineCharCount, 60);
    EXPECT_EQ(dm->IgnoreCaseTag, 0);
    EXPECT_TRUE(dm->HideMainWin);
    EXPECT_TRUE(dm->OpenSendPost);
    EXPECT_FALSE(dm->RubiZen);
    EXPECT_EQ(dm->FontSize, 12);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // The bytes of Envi.set are unchanged, so loading never rewrites the user's file, not even to
    // complete it.
    EXPECT_EQ(ReadFile(Data("Envi.set")), user);
    // Loading again writes nothing either.
    EXPECT_TRUE(dm->LoadSettings());
    EXPECT_EQ(ReadFile(Data("Envi.set")), user);
}

TEST_F(DMTest, SavingWritesEveryKeyInOrderWithTheSoundPathsCompleted) {
    WriteFile(Data("Envi.def"), kDefaults);
    // Keys already in Envi.set keep their places, and the unknown key survives. The keys it lacks
    // are appended in kDefaults order. Nonzero values are written back as "1" (HideMainWin 5,
    // SendOnce 7, IgnoreCaseTag 3).
    WriteFile(Data("Envi.set"), "HideMainWin=\"5\"\r\nSendOnce=\"7\"\r\nUnknown=\"kept\"\r\n");
    {
        auto dm = Make();
        dm->FontSize = 14;
        dm->IgnoreCaseTag = 3;
    }  // the end of the run saves
    // The saved StartSoundPath holds the completed path (sound folder plus "start.wav"), not the
    // bare name from the defaults.
    const std::string sound = paths.SoundPath.std();
    EXPECT_EQ(ReadFile(Data("Envi.set")),
              "HideMainWin=\"1\"\r\nSendOnce=\"1\"\r\nUnknown=\"kept\"\r\nDefaultAccountID=\"20200101000000\"\r\n"
              "StartSoundPath=\"" + sound + "start.wav\"\r\nPauseSoundPath=\"/abs/pause.wav\"\r\nEndSoundPath=\"\"\r\n"
              "AutoConnect=\"1\"\r\nSendedHangup=\"0\"\r\nSendPastTimeMail=\"1\"\r\nStartSoundFlag=\"1\"\r\n"
              "PauseSoundFlag=\"0\"\r\nEndSoundFlag=\"0\"\r\nAutoKana=\"0\"\r\nAutoPara=\"1\"\r\n"
              "LineCharCount=\"64\"\r\nIgnoreCaseTag=\"1\"\r\nEndQuery=\"1\"\r\nOpenSendPost=\"1\"\r\n"
              "RubiZen=\"0\"\r\nFontSize=\"14\"\r\n");
    // The next run reads back what was saved.
    auto dm = Make();
    EXPECT_EQ(dm->FontSize, 14);
    EXPECT_EQ(dm->StartSoundPath, paths.SoundPath + "start.wav");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DMTest, AFirstStartTakesEveryOptionFromTheDefaults) {
    WriteFile(Data("Envi.def"), kDefaults);
    auto dm = Make();
    EXPECT_EQ(dm->LineCharCount, 64);
    EXPECT_EQ(dm->FontSize, 12);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // Nothing of the defaults went to the user's file.
    std::string data;
    // Both an absent Envi.set and an empty one pass.
    if (winfs::ReadWholeFile(Data("Envi.set"), data)) {
        EXPECT_EQ(data, "");
    }
}

TEST_F(DMTest, ALineLengthBelowTwoReadsAsTwo) {
    WriteFile(Data("Envi.def"), kDefaults);
    struct Case {
        const char* stored;
        int read;
    } cases[] = {{"0", 2}, {"1", 2}, {"-40", 2}, {"2", 2}, {"3", 3}, {"76", 76}};
    for (const Case& c : cases) {
        WriteFile(Data("Envi.set"), std::string("LineCharCount=\"") + c.stored + "\"\r\n");
        auto dm = Make();
        EXPECT_EQ(dm->LineCharCount, c.read) << c.stored;
        EXPECT_TRUE(dm->SaveSettings());
        auto again = Make();
        EXPECT_EQ(again->LineCharCount, c.read) << c.stored;
    }
}

TEST_F(DMTest, AValuesFileThatCannotBeReadIsReportedAndLeftAlone) {
    WriteFile(Data("Envi.def"), kDefaults);
    // A folder in the file's place: there, but not readable as a file.
    ASSERT_TRUE(winfs::MakeFolder(Data("Envi.set")));
    WriteFile(Data("Envi.set") + "/inside", "x");
    {
        auto dm = Make();
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_EQ(Dialogs().Last().text,
                  AnsiString("設定ファイルを読み込めません。\r\n") + AnsiString(Data("Envi.set")) +
                      "\r\n既定の設定で起動します。このファイルは書き換えません。");
        EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
        // The options still come from Envi.def, and the refused save raises no second dialog,
        // neither here nor at destruction.
        EXPECT_EQ(dm->LineCharCount, 64);  // from the defaults
        dm->FontSize = 16;
        EXPECT_FALSE(dm->SaveSettings());
    }
    EXPECT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(ReadFile(Data("Envi.set") + "/inside"), "x");
    std::vector<std::string> names;
    ASSERT_TRUE(winfs::ListFolder(dir.file("data"), names));
    // The listing counts "." and "..", so no temporary or backup file was left next to the two
    // settings files.
    EXPECT_EQ(names.size(), 4u);  // ".", "..", Envi.def, Envi.set
}

TEST_F(DMTest, WithoutTheDefaultsFileTheUsersValuesAndBuiltInValuesServe) {
    WriteFile(Data("Envi.set"), "LineCharCount=\"50\"\r\nRubiZen=\"0\"\r\n");
    auto dm = Make();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text,
              AnsiString("既定の設定ファイルを読み込めません。\r\n") + AnsiString(Data("Envi.def")));
    EXPECT_EQ(dm->LineCharCount, 50);
    EXPECT_FALSE(dm->RubiZen);
    // With no Envi.def, the keys the user's file lacks take the built-in values, for example
    // FontSize 10 and SendOnce 1.
    EXPECT_EQ(dm->FontSize, 10);
    EXPECT_EQ(dm->SendOnce, 1);
    // The save completes the user's file with every key.
    EXPECT_TRUE(dm->SaveSettings());
    // An independent reader confirms that the save wrote the built-in FontSize as well as the
    // user's LineCharCount.
    TSettingData reread(AnsiString(Data("Envi.def")), AnsiString(Data("Envi.set")), false);
    EXPECT_EQ(reread.ReadInteger("LineCharCount"), 50);
    EXPECT_EQ(reread.ReadInteger("FontSize"), 10);
}

TEST_F(DMTest, AKeyNeitherFileHoldsIsReportedAndKeepsItsBuiltInValue) {
    std::string defaults = kDefaults;
    // erase from the position of "FontSize" cuts it and everything after it. FontSize is the last
    // key in kDefaults, so only that key goes missing.
    defaults.erase(defaults.find("FontSize"));
    WriteFile(Data("Envi.def"), defaults);
    WriteFile(Data("Envi.set"), "AutoKana=\"yes\"\r\n");
    auto dm = Make();
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "設定ファイルの AutoKana の値が数値ではありません。既定の値を使います。");
    EXPECT_EQ(Dialogs().Shown()[1].text, "TSetting::ReadInteger 変数名：FontSize 変数が存在しません");
    // The non-numeric user value falls back to the built-in 1, not to the "0" that Envi.def holds.
    // The key missing everywhere is reported second, after the bad value.
    EXPECT_EQ(dm->AutoKana, 1);
    EXPECT_EQ(dm->FontSize, 10);
    EXPECT_EQ(dm->LineCharCount, 64);
}

TEST_F(DMTest, ASaveThatFailsIsReported) {
    WriteFile(Data("Envi.def"), kDefaults);
    auto dm = Make();
    paths.SetDataPath(AnsiString(dir.file("gone")));
    dm->SettingPath = AnsiString(dir.file("gone/Envi.set"));
    EXPECT_FALSE(dm->SaveSettings());
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, AnsiString("設定ファイルを保存できません。\r\n") + dm->SettingPath);
    // An empty SettingPath makes the save at destruction do nothing, which keeps this test to its
    // one dialog.
    dm->SettingPath = "";  // nothing more at the end of the run
}

TEST_F(DMTest, SoundPathsWithoutAFolderAreFilesOfTheSoundFolder) {
    TDM* dm = nullptr;
    WriteFile(Data("Envi.def"), kDefaults);
    auto owned = Make();
    dm = owned.get();
    struct Case {
        const char* path;
        std::string result;
    } cases[] = {
        {"ding.wav", paths.SoundPath.std() + "ding.wav"},
        {"/usr/share/sounds/ding.wav", "/usr/share/sounds/ding.wav"},
        {"sub/ding.wav", "sub/ding.wav"},
        {"", ""},
    };
    // Only a bare file name is joined to the sound folder. An absolute path and a relative path
    // with a folder are returned as given, and an empty one stays empty rather than becoming the
    // folder.
    for (const Case& c : cases) EXPECT_EQ(dm->GetSoundPath(c.path).std(), c.result) << c.path;
}

TEST_F(DMTest, TheShippedDefaultsHoldEveryKey) {
    std::string shipped = ReadNative(std::string(CORVANE_SOURCE_DIR) + "/data/default/Envi.def");
    ASSERT_FALSE(shipped.empty());
    // The first LF must come one character after the first CRLF, so the shipped file uses CRLF
    // line ends. A file with no LF at all fails, because npos + 1 wraps to 0.
    EXPECT_EQ(shipped.find('\n'), shipped.find("\r\n") + 1);
    WriteFile(Data("Envi.def"), shipped);
    auto dm = Make();
    // No dialog means the shipped file holds every key the loader asks for.
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(dm->LineCharCount, 72);
    EXPECT_EQ(dm->StartSoundPath, "");
    EXPECT_TRUE(dm->RubiZen);
}

TEST_F(DMTest, WithoutADataFolderNothingIsWrittenIntoTheCurrentFolder) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.file("prog").c_str()), 0);
    // With no data folder, both paths stay empty instead of falling back to the current folder.
    // That folder is prog here, so a stray write would show.
    MainPaths = nullptr;
    {
        auto dm = Make();
        EXPECT_TRUE(dm->SettingPath.IsEmpty());
        EXPECT_FALSE(dm->SaveSettings());
    }
    EXPECT_FALSE(FileExists(AnsiString(dir.file("prog") + "/Envi.set")));
    EXPECT_FALSE(FileExists(AnsiString(dir.file("prog") + "/Envi.def")));
    ASSERT_EQ(chdir(old), 0);
}
