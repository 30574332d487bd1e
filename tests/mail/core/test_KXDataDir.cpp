// The mail program's data folder class and the options dialog's data-folder
// page built on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "../../Common/ui/DialogTestSupport.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "KXDataDir.h"
#include "MainPaths.h"
#include "Registry.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitEnvi.h"

namespace {

class KXDataDirTest : public ::testing::Test {
protected:
    // The registry is redirected into the temporary folder through the environment, and the global
    // MainPaths points at local prog and data folders. TearDown clears that global and the panel
    // hook a test may set.
    void SetUp() override {
        env_.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir.path()) + "/registry");
        winfs::MakeFolder(dir.file("prog"));
        winfs::MakeFolder(dir.file("data"));
        paths.SetExePath(AnsiString(dir.file("prog")));
        paths.SetDataPath(AnsiString(dir.file("data")));
        MainPaths = &paths;
    }
    void TearDown() override {
        MainPaths = nullptr;
        CreateDataFolderPanel = nullptr;
    }
    TempDir dir;
    TMainPaths paths;

private:
    ScopedEnv env_;
};

}  // namespace

TEST_F(KXDataDirTest, KeyAndMoveCloseTheProgram) {
    // The source path ends in a slash, and the four files written here are the data to be moved.
    std::string src = dir.file("data") + "/";
    for (const char* f : {"FTree.tv", "FParams.dat", "GTree.tv", "GParams.dat"}) WriteFile(src + f, f);
    std::string dst = dir.file("moved");
    winfs::MakeFolder(dst);

    TForm* mainForm = new TForm(nullptr);
    TForm* savedMain = Application->MainForm;
    // MainForm is swapped for a form whose close can be watched and refused, and it is restored
    // afterwards.
    Application->MainForm = mainForm;
    // The main window is asked to close (kept open here, so that the test
    // process is not told to end).
    bool closing = false;
    mainForm->OnClose = [&](TObject*, TCloseAction& action) {
        closing = true;
        action = caNone;
    };
    {
        TKXDataDir form(nullptr, AnsiString(src));
        EXPECT_EQ(form.RegistryKey.std(), "\\Software\\Oxleyforge\\Corvane\\System");
        EXPECT_EQ(Dialogs().Count(), 0u);
        // This queues the folder chooser's answer before the move button is clicked.
        Dialogs().AnswerFolder(AnsiString(dst));
        form.ButtonMove->Click();
    }
    Application->MainForm = savedMain;
    // Two boxes follow: the completion message naming the destination, then the notice that the
    // program will close.
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{dst + "/" + std::string("\nへのデータフォルダの移動が完了しました。"),
                                                      "データフォルダを変更したため、Corvaneを一度終了させます。"}));
    // The destination is recorded with a trailing slash, both in the paths and in the registry's
    // DataPath value.
    EXPECT_EQ(paths.DataPath.std(), dst + "/");
    EXPECT_TRUE(closing) << "the main window closes";
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Oxleyforge\\Corvane\\System", false));
    EXPECT_EQ(reg.ReadString("DataPath").std(), dst + "/");
    delete mainForm;
}

TEST_F(KXDataDirTest, TheOptionsDialogDocksTheRealPanel) {
    // The options file is written first, so that the data module has settings to load.
    WriteFile(dir.file("data/Envi.def"),
              "SendedHangup=\"1\"\r\nAutoConnect=\"0\"\r\nSendOnce=\"1\"\r\nAutoKana=\"0\"\r\n"
              "SendPastTimeMail=\"1\"\r\nIgnoreCaseTag=\"0\"\r\nAutoPara=\"0\"\r\nLineCharCount=\"70\"\r\n"
              "EndQuery=\"1\"\r\nHideMainWin=\"0\"\r\nOpenSendPost=\"1\"\r\nRubiZen=\"1\"\r\n"
              "StartSoundFlag=\"0\"\r\nStartSoundPath=\"\"\r\nPauseSoundFlag=\"0\"\r\n"
              "PauseSoundPath=\"\"\r\nEndSoundFlag=\"0\"\r\nEndSoundPath=\"\"\r\n"
              "DefaultAccountID=\"\"\r\nFontSize=\"10\"\r\n");
    TDM* dm = new TDM(nullptr);
    DM = dm;
    // With this hook set, TEnvironment builds the real data-folder panel; the cast below checks
    // that it did.
    CreateDataFolderPanel = &CreateKXDataDirPanel;
    {
        auto env = std::make_unique<TEnvironment>(Application);
        TKXDataDir* panel = dynamic_cast<TKXDataDir*>(env->DataDir);
        ASSERT_NE(panel, nullptr);
        // The panel's main part is docked into the dialog's data-folder area and shows the current
        // data path.
        EXPECT_EQ(panel->PanelMain->Parent, env->PanelDataDir);
        EXPECT_EQ(panel->EDDataPath->Text.std(), dir.file("data") + "/");
        // The lambda runs while the dialog is modal. It saves a picture of the dialog, then clicks
        // Cancel so that ShowModal returns.
        WhileModal([&] {
            SaveFormShot(env.get(), "EnvironmentDataDirPanel");
            env->ButtonCancel->Click();
        });
        env->ShowModal();
    }
    dm->SettingPath = "";
    delete dm;
    DM = nullptr;
}

// The start's look at the old copy of moved data, after it holds the
// folder: no marker, the start goes on; a marker naming the new folder, the
// user follows the data (はい: the new folder recorded) or not (いいえ: the
// start ends); a marker that names nothing ends the start. The folder is
// let go whenever the start does not go on with it.
TEST_F(KXDataDirTest, TheStartOnTheOldCopyOfMovedDataFollowsTheDataOrEnds) {
    const std::string old = dir.file("data") + "/";
    const std::string moved = dir.file("moved") + "/";
    // Every box starts with this text; the cases then add either the destination and a yes/no
    // question, or an unreadable-marker note.
    const std::string told = "このデータフォルダのデータは別のフォルダに移動されているため、このフォルダでは起動できません。\n移動元: " + old +
                             "\n移動先: ";
    struct Case {
        const char* marker;  // nullptr: none
        int answer;          // 0: no question
        TKXDataDir::TMovedAnswer result;
        std::string box;
        std::string dataPath;
    } cases[] = {
        {nullptr, 0, TKXDataDir::maStay, "", old},
        {"@\r\n", IDNO, TKXDataDir::maEnd,
         told + moved + "\n\n移動先のフォルダをデータフォルダにして起動しますか？\n（「いいえ」を選ぶとCorvaneを終了します）", old},
        {"@\r\n", IDYES, TKXDataDir::maFollow,
         told + moved + "\n\n移動先のフォルダをデータフォルダにして起動しますか？\n（「いいえ」を選ぶとCorvaneを終了します）", moved},
        {"", 0, TKXDataDir::maEnd, told + "（不明: " + old + "KXData.moved を読み込めません）", old},
    };
    for (const Case& c : cases) {
        ::unlink(winfs::NativePath(old + "KXData.moved").c_str());
        if (c.marker) WriteFile(old + "KXData.moved", std::string(c.marker) == "@\r\n" ? moved + "\r\n" : c.marker);
        Dialogs().Clear();
        if (c.answer) Dialogs().Answer(c.answer);
        TKXDataDir start(nullptr, "");
        start.SetDataPath(AnsiString(old));
        // The start takes the folder's lock before FollowMovedData runs, as a real start would.
        ASSERT_TRUE(start.HoldDataFolder(AnsiString(old)));
        EXPECT_EQ(start.FollowMovedData(AnsiString(old)), c.result) << c.box;
        EXPECT_EQ(ShownTexts(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        EXPECT_EQ(start.GetDataPath("").std(), c.dataPath);
        // A second lock attempt shows who holds the folder: it is InUse while the start stays, and
        // Taken once the start has let the folder go.
        winfs::ExclusiveFileLock other;
        EXPECT_EQ(other.Take(old + "KXData.lock"), c.result == TKXDataDir::maStay
                                                       ? winfs::ExclusiveFileLock::InUse
                                                       : winfs::ExclusiveFileLock::Taken)
            << c.box;
        other.Release();
        start.ReleaseFolder(AnsiString(old), false);
    }
}
