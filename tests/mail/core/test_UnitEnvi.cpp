/*
 * Tests the TEnvironment options dialog against a live TDM that is published as the global DM. The
 * fixture writes an Envi.def whose values make the checkboxes start in a known mix of states, then
 * builds the TDM and the dialog. Run queues a hook with WhileModal and then calls ShowModal, so
 * the hook inspects and drives the shown dialog, and each hook ends it with OK, Cancel, Enter or
 * Esc. The options are checked after ShowModal returns. TearDown frees the dialog first and clears
 * SettingPath so that deleting the TDM writes nothing. It then resets every global it set.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

#include "../../Common/ui/DialogTestSupport.h"
#include "FileSystem.h"
#include "MainPaths.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "UnitDM.h"
#include "UnitEnvi.h"
#include "WidgetSupport.h"
#include "UnitSetFilePath.h"

namespace {

class EnviTest : public ::testing::Test {
protected:
    void SetUp() override {
        winfs::MakeFolder(dir.file("prog"));
        // The splash bitmap is looked up in paths.SystemPath, which the tests find under
        // prog/System.
        winfs::MakeFolder(dir.file("prog/System"));
        winfs::MakeFolder(dir.file("data"));
        paths.SetExePath(AnsiString(dir.file("prog")));
        paths.SetDataPath(AnsiString(dir.file("data")));
        MainPaths = &paths;
        WriteFile(dir.file("data/Envi.def"),
                  "SendedHangup=\"1\"\r\nAutoConnect=\"0\"\r\nSendOnce=\"1\"\r\nAutoKana=\"0\"\r\n"
                  "SendPastTimeMail=\"1\"\r\nIgnoreCaseTag=\"0\"\r\nAutoPara=\"0\"\r\nLineCharCount=\"70\"\r\n"
                  "EndQuery=\"1\"\r\nHideMainWin=\"0\"\r\nOpenSendPost=\"1\"\r\nRubiZen=\"1\"\r\n"
                  "StartSoundFlag=\"1\"\r\nStartSoundPath=\"start.wav\"\r\nPauseSoundFlag=\"0\"\r\n"
                  "PauseSoundPath=\"\"\r\nEndSoundFlag=\"0\"\r\nEndSoundPath=\"/snd/end.wav\"\r\n"
                  "DefaultAccountID=\"\"\r\nFontSize=\"10\"\r\n");
        // The TDM must exist and be published before the dialog is built, because construction
        // already fills the sound panels from it, as the first test checks before any showing.
        dm = new TDM(nullptr);
        DM = dm;
        env = std::make_unique<TEnvironment>(Application);
    }
    void TearDown() override {
        // The dialog goes before the TDM it reads from.
        env.reset();
        dm->SettingPath = "";  // no save at the end of a test
        delete dm;
        DM = nullptr;
        MainPaths = nullptr;
        // A test that installs a data-folder factory must not leave it behind for the next dialog.
        CreateDataFolderPanel = nullptr;
    }

    // Shows the dialog modally; the hook runs while it is up.
    int Run(std::function<void()> hook) {
        // The hook is registered first, because ShowModal does not return until the dialog is
        // closed.
        WhileModal(std::move(hook));
        return env->ShowModal();
    }
    // Checks for the named file in the system folder, where the splash state is kept by the
    // bitmap's name.
    bool Splash(const char* name) { return FileExists(paths.SystemPath + name); }

    TempDir dir;
    TMainPaths paths;
    TDM* dm = nullptr;
    std::unique_ptr<TEnvironment> env;
};

// A stand-in for the data-folder form: a panel docked into the host.
struct FakeDataDir {
    static int made;
    static TWinControl* host;
    static AnsiString path;
    // Matches the CreateDataFolderPanel hook. It records the call count, host and path, and
    // returns a form owned by owner whose panel is docked into the host to fill it.
    static TForm* Make(TComponent* owner, const AnsiString& dataPath, TWinControl* hostPanel) {
        ++made;
        host = hostPanel;
        path = dataPath;
        auto* form = new TForm(owner);
        auto* panel = new TPanel(form);
        panel->Name = "PanelMain";
        panel->Caption = "data folder panel";
        panel->Parent = hostPanel;
        panel->Align = alClient;
        return form;
    }
};
// The fields are static so that the plain function pointer installed as the hook can report back.
// The test resets made but not host or path.
int FakeDataDir::made = 0;
TWinControl* FakeDataDir::host = nullptr;
AnsiString FakeDataDir::path;

}  // namespace

TEST_F(EnviTest, TheDialogHasSevenButtonPagesWithTheirTexts) {
    EXPECT_EQ(env->Caption, "オプション");
    EXPECT_EQ(env->Position, poScreenCenter);
    EXPECT_TRUE(env->KeyPreview);
    EXPECT_EQ(env->PageControl->Style, tsButtons);
    const char* pages[] = {"データフォルダ", "接続", "送信", "確認", "ウィンドウ", "メンバー", "サウンド"};
    ASSERT_EQ(env->PageControl->PageCount, 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(env->PageControl->Pages[i]->Caption, pages[i]);
    EXPECT_EQ(env->LabelDataDir->Caption, "データのバックアップの便宜のために、データ保存先フォルダを変更できます。");
    EXPECT_EQ(env->LabelMove1->Caption, "[移動]ボタンを押して、データフォルダを移動した場合、");
    EXPECT_EQ(env->LabelMove2->Caption, "Corvaneを一旦終了させる必要があります。");
    EXPECT_EQ(env->LabelMove1->Font->Color, clRed);
    EXPECT_EQ(env->LabelMove2->Font->Color, clRed);
    EXPECT_EQ(env->LabelLineCharCount->Caption, "文字おきに改行（半角文字でカウント）");
    EXPECT_EQ(env->CBAlertBlankMail->Caption,
              "送信先グループのメンバーにメールアドレスが設定されていないときは警告する(&A)");
    EXPECT_EQ(env->CBSplash->Caption, "起動時にスプラッシュウィンドウを表示する(&S)");
    EXPECT_EQ(env->CBRubiZen->Parent, env->TabSheetMember);
    EXPECT_EQ(env->CBEndHangup->Parent, env->TabSheetConnect);
    // No data-folder panel until start-up provides one.
    EXPECT_EQ(env->DataDir, nullptr);
    // The data-folder page stays empty unless CreateDataFolderPanel is set before construction.
    EXPECT_EQ(env->PanelDataDir->ControlCount, 0);
    // The sound panels, one per sound, from the settings module.
    ASSERT_NE(env->StartSound, nullptr);
    EXPECT_EQ(env->StartSound->CBFlag->Caption, "メール送信時に、サウンドを再生する。");
    EXPECT_EQ(env->PauseSound->CBFlag->Caption, "メール停止時に、サウンドを再生する。");
    EXPECT_EQ(env->EndSound->CBFlag->Caption, "メール送信完了時に、サウンドを再生する。");
    EXPECT_TRUE(env->StartSound->CBFlag->Checked);
    // The start sound's bare "start.wav" is shown completed with the sound folder, while the
    // absolute end path is shown as stored.
    EXPECT_EQ(env->StartSound->EDPath->Text, paths.SoundPath + "start.wav");
    EXPECT_EQ(env->EndSound->EDPath->Text, "/snd/end.wav");
    EXPECT_EQ(env->StartSound->PanelBase->Parent, env->PanelStartSound);
    EXPECT_EQ(env->StartSound->OpenDialog->Filter, "wavファイル(*.wav)|*.wav");
    EXPECT_EQ(env->StartSound->OpenDialog->DefaultExt, "wav");

    // Each page switch is followed by ProcessEvents so that the shot shows the page laid out.
    Run([&] {
        SaveFormShot(env.get(), "Environment");
        env->PageControl->ActivePage = env->TabSheetSend;
        ProcessEvents();
        SaveFormShot(env.get(), "EnvironmentSend");
        env->PageControl->ActivePage = env->TabSheetSound;
        ProcessEvents();
        SaveFormShot(env.get(), "EnvironmentSound");
        env->ButtonCancel->Click();
    });
}

TEST_F(EnviTest, ShowSetsTheBoxesFromTheOptionsAndOkStoresThem) {
    // The bitmap's contents do not matter; only its name decides whether CBSplash starts ticked.
    WriteFile(dir.file("prog/System/KXSplash.bmp"), "BM");
    Run([&] {
        EXPECT_FALSE(env->IsOK);
        EXPECT_TRUE(env->CBEndHangup->Checked);
        EXPECT_FALSE(env->CBAutoConnect->Checked);
        EXPECT_TRUE(env->CBSendOnce->Checked);
        EXPECT_FALSE(env->CBAutoKana->Checked);
        EXPECT_TRUE(env->CBSendPastTimeMail->Checked);
        EXPECT_FALSE(env->CBIgnoreCaseTag->Checked);
        EXPECT_FALSE(env->CBAutoPara->Checked);
        EXPECT_TRUE(env->CBEndQuery->Checked);
        EXPECT_FALSE(env->CBAlertBlankMail->Checked);
        EXPECT_FALSE(env->CBHideMainWin->Checked);
        EXPECT_TRUE(env->CBOpenSendPost->Checked);
        EXPECT_TRUE(env->CBRubiZen->Checked);
        EXPECT_TRUE(env->CBSplash->Checked);
        EXPECT_EQ(env->EDLineCharCount->Text, "70");
        // The line-length box is disabled and greyed while AutoPara is off, and ticking AutoPara
        // enables it and turns it white at once.
        EXPECT_FALSE(env->EDLineCharCount->Enabled);
        EXPECT_EQ(env->EDLineCharCount->Color, clBtnFace);
        env->CBAutoPara->Checked = true;
        EXPECT_TRUE(env->EDLineCharCount->Enabled);
        EXPECT_EQ(env->EDLineCharCount->Color, clWhite);
        env->CBEndHangup->Checked = false;
        env->CBAutoConnect->Checked = true;
        env->CBAutoKana->Checked = true;
        env->CBIgnoreCaseTag->Checked = true;
        env->CBHideMainWin->Checked = true;
        env->CBRubiZen->Checked = false;
        env->CBSplash->Checked = false;
        env->EDLineCharCount->Text = "40";
        env->ButtonOK->Click();
    });
    EXPECT_TRUE(env->IsOK);
    EXPECT_FALSE(dm->SendedHangup);
    EXPECT_TRUE(dm->AutoConnect);
    EXPECT_EQ(dm->AutoKana, 1);
    EXPECT_EQ(dm->IgnoreCaseTag, 1);
    EXPECT_EQ(dm->AutoPara, 1);
    EXPECT_EQ(dm->LineCharCount, 40);
    EXPECT_TRUE(dm->HideMainWin);
    EXPECT_FALSE(dm->RubiZen);
    // SendOnce was not touched in the dialog, so OK stores its unchanged 1.
    EXPECT_EQ(dm->SendOnce, 1);
    // The splash is switched off by renaming its bitmap, and back on.
    EXPECT_FALSE(Splash("KXSplash.bmp"));
    EXPECT_TRUE(Splash("_KXSplash.bmp"));
    Run([&] {
        EXPECT_FALSE(env->CBSplash->Checked);
        env->CBSplash->Checked = true;
        env->ButtonOK->Click();
    });
    EXPECT_TRUE(Splash("KXSplash.bmp"));
    EXPECT_FALSE(Splash("_KXSplash.bmp"));
    EXPECT_EQ(Dialogs().Count(), 0u);
    // Nothing reaches Envi.set before the module saves.
    EXPECT_EQ(ReadFile(dir.file("data/Envi.set")), "");
}

TEST_F(EnviTest, CancelAndEscapeLeaveEveryOptionAsItWas) {
    // Pass 0 closes with Cancel and pass 1 with Esc pressed in a checkbox. Both discard every
    // change, including the sound panel's flag.
    for (int way = 0; way < 2; ++way) {
        Run([&] {
            env->CBEndHangup->Checked = false;
            env->CBRubiZen->Checked = false;
            env->CBAutoPara->Checked = true;
            env->EDLineCharCount->Text = "1";
            env->StartSound->CBFlag->Checked = false;
            if (way == 0) env->ButtonCancel->Click();
            else PressEsc(env->CBRubiZen);
        });
        EXPECT_FALSE(env->IsOK);
        EXPECT_TRUE(dm->SendedHangup);
        EXPECT_TRUE(dm->RubiZen);
        EXPECT_EQ(dm->AutoPara, 0);
        EXPECT_EQ(dm->LineCharCount, 70);
        EXPECT_TRUE(dm->StartSoundFlag);
    }
    // The invalid "1" typed before cancelling raised no message, so the line length is checked
    // only when OK is taken.
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(EnviTest, ALineLengthBelowTwoIsRefusedAndAnEmptyOneStoresEighty) {
    // Zero, one, zero written as two digits, and a number beyond int range are all refused.
    const char* refused[] = {"0", "1", "00", "99999999999"};
    for (const char* text : refused) {
        Dialogs().Clear();
        Run([&] {
            env->PageControl->ActivePage = env->TabSheetConnect;
            env->CBAutoPara->Checked = true;
            env->EDLineCharCount->Text = text;
            env->ButtonOK->Click();
            // Still open, on the page of the box.
            EXPECT_EQ(env->ModalResult, mrNone);
            // The refusal switches from the Connect page to the Send page, where the box is, and
            // keeps the dialog open.
            EXPECT_EQ(env->PageControl->ActivePage, env->TabSheetSend);
            env->ButtonCancel->Click();
        });
        ASSERT_EQ(Dialogs().Count(), 1u) << text;
        EXPECT_EQ(Dialogs().Last().text, "改行する文字数には、2以上の数を半角数字で入力してください。");
        EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
        EXPECT_FALSE(env->IsOK);
        EXPECT_EQ(dm->LineCharCount, 70);
        // Nothing is stored on refusal, not even the AutoPara tick made in the same showing.
        EXPECT_EQ(dm->AutoPara, 0);
    }
    Dialogs().Clear();
    Run([&] {
        env->EDLineCharCount->Text = "";
        // An empty box stores 80 even though AutoPara is still off, so the value is saved whether
        // or not the box is enabled.
        PressEnter(env->CBRubiZen);  // Enter is OK
    });
    EXPECT_TRUE(env->IsOK);
    EXPECT_EQ(dm->LineCharCount, 80);
    Run([&] {
        env->EDLineCharCount->Text = "2";
        env->ButtonOK->Click();
    });
    // 2 is the smallest length accepted.
    EXPECT_EQ(dm->LineCharCount, 2);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(EnviTest, TheLineLengthBoxTakesDigitsOnly) {
    Run([&] {
        env->CBAutoPara->Checked = true;
        env->PageControl->ActivePage = env->TabSheetSend;
        env->EDLineCharCount->SetFocus();
        env->EDLineCharCount->SelectAll();
        PressKey(env->EDLineCharCount, Qt::Key_Delete);
        // Only digits are kept: from "a6-5.x" the box holds "65".
        TypeText(env->EDLineCharCount, "a6-5.x");
        EXPECT_EQ(env->EDLineCharCount->Text, "65");
        // Ctrl+A selects the whole number.
        PressKey(env->EDLineCharCount, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        EXPECT_EQ(static_cast<QLineEdit*>(env->EDLineCharCount->Widget())->selectedText().toStdString(), "65");
        env->ButtonOK->Click();
    });
    EXPECT_EQ(dm->LineCharCount, 65);
}

TEST_F(EnviTest, TheSoundPanelsPickFilesAndOkStoresThem) {
    TSetFilePath* start = env->StartSound;
    TSetFilePath* pause = env->PauseSound;
    EXPECT_TRUE(start->EDPath->Enabled);
    // The pause sound starts off, so its path and its browse button start disabled.
    EXPECT_FALSE(pause->EDPath->Enabled);
    EXPECT_FALSE(pause->ButtonRef->Enabled);
    EXPECT_EQ(pause->ButtonRef->Caption, "参照");
    Run([&] {
        pause->CBFlag->Checked = true;
        EXPECT_TRUE(pause->EDPath->Enabled);
        EXPECT_TRUE(pause->ButtonRef->Enabled);
        // The queued answer is returned by the next file picker, and the chosen path replaces the
        // edit's text.
        Dialogs().AnswerFile("/home/u/ちょっと待って.wav");
        pause->ButtonRef->Click();
        EXPECT_EQ(pause->EDPath->Text, "/home/u/ちょっと待って.wav");
        Dialogs().CancelFile();
        start->ButtonRef->Click();
        // A cancelled picker leaves the start path as it was.
        EXPECT_EQ(start->EDPath->Text, paths.SoundPath + "start.wav");
        start->CBFlag->Checked = false;
        env->EndSound->EDPath->Text = "bell.wav";
        env->ButtonOK->Click();
    });
    ASSERT_EQ(Dialogs().FilePickers().size(), 2u);
    const auto& picker = Dialogs().FilePickers()[0];
    EXPECT_EQ(picker.title, "ファイル名を入力して[開く]ボタンを押してください");
    EXPECT_EQ(picker.filter, "wavファイル(*.wav)|*.wav");
    EXPECT_EQ(picker.defaultExt, "wav");
    // The first picker is the pause sound's, and it opens with that sound's empty path.
    EXPECT_EQ(picker.startName, "");
    EXPECT_TRUE(dm->PauseSoundFlag);
    EXPECT_EQ(dm->PauseSoundPath, "/home/u/ちょっと待って.wav");
    EXPECT_FALSE(dm->StartSoundFlag);
    // A bare name typed into a panel is completed with the sound folder when OK stores it, just as
    // the TDM completes names it loads.
    EXPECT_EQ(dm->EndSoundPath, paths.SoundPath + "bell.wav");
}

TEST_F(EnviTest, TheSoundPanelFillsItsHostAndKeepsThePathClearOfTheButton) {
    TForm host(Application);
    host.ClientWidth = 500;
    host.ClientHeight = 80;
    auto* panel = new TPanel(&host);
    panel->Parent = &host;
    panel->SetBounds(0, 0, 500, 80);
    {
        // Built unticked, so the edit starts disabled. The panel is docked into the host panel,
        // not into the form.
        TSetFilePath path(&host, panel, false, "鳴らす", "a.wav", "wavファイル(*.wav)|*.wav", "wav");
        EXPECT_EQ(path.PanelBase->Parent, panel);
        EXPECT_EQ(path.PanelBase->Align, alClient);
        EXPECT_NEAR(path.PanelBase->Width, 500, 4);  // inside the host's bevel
        // The edit ends exactly 12 pixels left of the button, both at width 500 and after the host
        // shrinks to 360, and the button stays inside the host.
        EXPECT_EQ(path.EDPath->Left + path.EDPath->Width, path.ButtonRef->Left - 12);
        panel->Width = 360;
        EXPECT_EQ(path.EDPath->Left + path.EDPath->Width, path.ButtonRef->Left - 12);
        EXPECT_LE(path.ButtonRef->Left + path.ButtonRef->Width, 360);
        EXPECT_FALSE(path.EDPath->Enabled);
        host.Show();
        SaveFormShot(&host, "SetFilePath");
    }
    // The panel went back with its form.
    EXPECT_EQ(panel->ControlCount, 0);
}

TEST_F(EnviTest, StartUpsDataFolderPanelIsMadeInThePageAndFreedWithTheDialog) {
    env.reset();
    // The factory has to be set before construction, the only time the dialog calls it.
    CreateDataFolderPanel = &FakeDataDir::Make;
    FakeDataDir::made = 0;
    env = std::make_unique<TEnvironment>(Application);
    EXPECT_EQ(FakeDataDir::made, 1);
    EXPECT_EQ(FakeDataDir::host, env->PanelDataDir);
    // The factory receives the dialog's data-folder page as its host and the current data folder
    // as its path, and it is called exactly once.
    EXPECT_EQ(FakeDataDir::path, paths.DataPath);
    ASSERT_NE(env->DataDir, nullptr);
    EXPECT_EQ(env->PanelDataDir->ControlCount, 1);
    Run([&] {
        SaveFormShot(env.get(), "EnvironmentDataDir");
        env->ButtonCancel->Click();
    });
    // The data-folder form is owned by the dialog, so resetting the dialog frees it.
    env.reset();  // deletes the panel's form with it (ASan would catch a leak or a double delete)
}

// The path of a sound that is off looks off from the first showing of the
// page, and on once its box is ticked.
TEST_F(EnviTest, TheSoundPathsOfSoundsThatAreOffLookOff) {
    auto inside = [](TEdit* edit) {
        const QImage image = edit->Widget()->grab().toImage();
        // Samples a pixel 6 pixels in from the right edge at mid-height, inside the edit's field
        // and clear of its text.
        return image.pixelColor(image.width() - 6, image.height() / 2).name().toStdString();
    };
    const std::string face = vclqt::ToQColor(clBtnFace).name().toStdString(), window = vclqt::ToQColor(clWindow).name().toStdString();
    // If the two colours were equal, the checks below could not tell on from off.
    ASSERT_NE(face, window);
    Run([&] {
        env->PageControl->ActivePage = env->TabSheetSound;
        ProcessEvents();
        EXPECT_EQ(inside(env->StartSound->EDPath), window);
        EXPECT_EQ(inside(env->PauseSound->EDPath), face);
        EXPECT_EQ(inside(env->EndSound->EDPath), face);
        // A real click, unlike setting Checked, goes through the user's path to the handler that
        // repaints the edit.
        UserClick(env->PauseSound->CBFlag);
        ProcessEvents();
        EXPECT_EQ(inside(env->PauseSound->EDPath), window);
        SaveFormShot(env.get(), "EnvironmentSoundOnOff");
        env->ButtonCancel->Click();
    });
}
