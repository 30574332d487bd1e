/*
 * Builds and runs the options dialog that edits the fields of the global DM module. The
 * constructor lays out seven button-style pages by hand, wires the events and ends with DoCreate,
 * whose FormCreate adds the data folder panel, when a factory is set, and three sound pickers
 * seeded from DM. FormShow copies DM into the controls each time the dialog opens. OK validates
 * the line length, then Store writes every control back into DM and renames the splash bitmap;
 * Cancel closes without touching DM. DM must exist before the form is created.
 */
#include "UnitEnvi.h"

#include "FileSystem.h"
#include "Forms.h"
#include "MainPaths.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitSetFilePath.h"

// Left null, no data folder panel is made and that page shows only its labels; when set, what it
// returns is deleted in FormDestroy.
TDataFolderPanelFactory CreateDataFolderPanel = nullptr;

namespace {

const char* const kSoundFilter = "wavファイル(*.wav)|*.wav";

// The check boxes of a page, one under the other.
TCheckBox* NewBox(TForm* form, TWinControl* page, const char* name, const char* caption, int row) {
    // Rows are 28 pixels apart from a top of 16, so row 3 sits at 100; the line length edit takes
    // the row-5 position under CBAutoPara.
    return NewCheckBox(form, page, name, caption, 16, 16 + row * 28, 500);
}

TPanel* NewHost(TForm* form, TWinControl* parent, const char* name, int top, int height) {
    TPanel* panel = NewPanel(form, parent, name);
    panel->SetBounds(8, top, 520, height);
    return panel;
}

}  // namespace

TEnvironment::TEnvironment(TComponent* AOwner) : TForm(AOwner) {
    Caption = "オプション";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 560;
    ClientHeight = 344;

    PageControl = new TPageControl(this);
    PageControl->Name = "PageControl";
    PageControl->Style = tsButtons;
    PageControl->SetBounds(8, 8, 544, 292);
    PageControl->Parent = this;

    TabSheetDataDir = NewTabSheet(this, PageControl, "TabSheetDataDir", "データフォルダ");
    LabelDataDir = NewLabel(this, TabSheetDataDir, "LabelDataDir",
                            "データのバックアップの便宜のために、データ保存先フォルダを変更できます。", 16, 16);
    LabelMove1 = NewLabel(this, TabSheetDataDir, "LabelMove1",
                          "[移動]ボタンを押して、データフォルダを移動した場合、", 16, 44);
    LabelMove1->Font->Color = clRed;
    LabelMove2 = NewLabel(this, TabSheetDataDir, "LabelMove2", "Corvaneを一旦終了させる必要があります。", 16, 62);
    LabelMove2->Font->Color = clRed;
    // This panel and the three sound panels are empty hosts that FormCreate fills.
    PanelDataDir = NewHost(this, TabSheetDataDir, "PanelDataDir", 92, 44);

    TabSheetConnect = NewTabSheet(this, PageControl, "TabSheetConnect", "接続");
    CBEndHangup = NewBox(this, TabSheetConnect, "CBEndHangup",
                         "すべてのタスクを実行後に自動的に接続を切断する(&F)", 0);
    CBAutoConnect = NewBox(this, TabSheetConnect, "CBAutoConnect",
                           "送信予定時刻が来たときに自動的に接続する(&A)", 1);

    TabSheetSend = NewTabSheet(this, PageControl, "TabSheetSend", "送信");
    CBSendOnce = NewBox(this, TabSheetSend, "CBSendOnce", "アドレスが重複している場合は、複数通送信しない(&M)", 0);
    CBAutoKana = NewBox(this, TabSheetSend, "CBAutoKana", "半角カナ文字は全角カナ文字に自動変換して送信する(&K)", 1);
    CBSendPastTimeMail = NewBox(this, TabSheetSend, "CBSendPastTimeMail",
                                "送信予定日時を過ぎているメールがあった場合も、自動的に送信する(&A)", 2);
    CBIgnoreCaseTag = NewBox(this, TabSheetSend, "CBIgnoreCaseTag",
                             "タグ文字列は大文字小文字の区別なく変換する(&T)", 3);
    CBAutoPara = NewBox(this, TabSheetSend, "CBAutoPara", "自動的に改行して送信する(&P)", 4);
    EDLineCharCount = NewEdit(this, TabSheetSend, "EDLineCharCount", 36, 16 + 5 * 28, 49);
    LabelLineCharCount = NewLabel(this, TabSheetSend, "LabelLineCharCount",
                                  "文字おきに改行（半角文字でカウント）", 92, 16 + 5 * 28 + 3);

    TabSheetConfirm = NewTabSheet(this, PageControl, "TabSheetConfirm", "確認");
    CBEndQuery = NewBox(this, TabSheetConfirm, "CBEndQuery", "Corvaneの終了時に確認メッセージを表示する(&E)", 0);
    CBAlertBlankMail =
        NewBox(this, TabSheetConfirm, "CBAlertBlankMail",
               "送信先グループのメンバーにメールアドレスが設定されていないときは警告する(&A)", 1);

    TabSheetWindow = NewTabSheet(this, PageControl, "TabSheetWindow", "ウィンドウ");
    CBHideMainWin = NewBox(this, TabSheetWindow, "CBHideMainWin",
                           "メイン画面を最小化したときに、タスクバーからボタンを消す(&H)", 0);
    CBOpenSendPost = NewBox(this, TabSheetWindow, "CBOpenSendPost", "起動時に送信ポストを表示する(&P)", 1);
    CBSplash = NewBox(this, TabSheetWindow, "CBSplash", "起動時にスプラッシュウィンドウを表示する(&S)", 2);

    TabSheetMember = NewTabSheet(this, PageControl, "TabSheetMember", "メンバー");
    CBRubiZen = NewBox(this, TabSheetMember, "CBRubiZen", "姓名のふりがなを全角でふる(&R)", 0);

    TabSheetSound = NewTabSheet(this, PageControl, "TabSheetSound", "サウンド");
    PanelStartSound = NewHost(this, TabSheetSound, "PanelStartSound", 8, 64);
    PanelPauseSound = NewHost(this, TabSheetSound, "PanelPauseSound", 80, 64);
    PanelEndSound = NewHost(this, TabSheetSound, "PanelEndSound", 152, 64);

    PageControl->ActivePage = TabSheetDataDir;

    ButtonOK = NewButton(this, this, "ButtonOK", "OK", 392, 310, 75);

    ButtonCancel = NewButton(this, this, "ButtonCancel", "キャンセル", 476, 310, 75);

    ButtonOK->OnClick = [this](TObject* Sender) { ButtonOKClick(Sender); };
    ButtonCancel->OnClick = [this](TObject* Sender) { ButtonCancelClick(Sender); };
    CBAutoPara->OnClick = [this](TObject* Sender) { CBAutoParaClick(Sender); };
    EDLineCharCount->OnKeyPress = [this](TObject* Sender, char& Key) { EDLineCharCountKeyPress(Sender, Key); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    // DoCreate runs FormCreate, which needs the host panels built above.
    DoCreate();
}

TEnvironment::~TEnvironment() { BeforeDestruction(); }

void TEnvironment::FormCreate(TObject* Sender) {
    (void)Sender;
    AnsiString dataPath = MainPaths ? MainPaths->DataPath : AnsiString();
    if (CreateDataFolderPanel) DataDir = CreateDataFolderPanel(this, dataPath, PanelDataDir);
    StartSound = new TSetFilePath(this, PanelStartSound, DM->StartSoundFlag, "メール送信時に、サウンドを再生する。",
                                  DM->StartSoundPath, kSoundFilter, "wav");
    StartSound->Name = "StartSound";
    PauseSound = new TSetFilePath(this, PanelPauseSound, DM->PauseSoundFlag, "メール停止時に、サウンドを再生する。",
                                  DM->PauseSoundPath, kSoundFilter, "wav");
    PauseSound->Name = "PauseSound";
    EndSound = new TSetFilePath(this, PanelEndSound, DM->EndSoundFlag, "メール送信完了時に、サウンドを再生する。",
                                DM->EndSoundPath, kSoundFilter, "wav");
    EndSound->Name = "EndSound";
}

void TEnvironment::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete DataDir;
    DataDir = nullptr;
    delete EndSound;
    delete PauseSound;
    delete StartSound;
    StartSound = PauseSound = EndSound = nullptr;
}

void TEnvironment::FormShow(TObject* Sender) {
    (void)Sender;
    // IsOK stays false unless OK passes validation and stores the values.
    IsOK = false;
    CBEndHangup->Checked = DM->SendedHangup;
    CBAutoConnect->Checked = DM->AutoConnect;
    // The integer options show as checked for any nonzero value.
    CBSendOnce->Checked = DM->SendOnce != 0;
    CBAutoKana->Checked = DM->AutoKana != 0;
    CBSendPastTimeMail->Checked = DM->SendPastTimeMail;
    CBIgnoreCaseTag->Checked = DM->IgnoreCaseTag != 0;
    CBAutoPara->Checked = DM->AutoPara != 0;
    CBEndQuery->Checked = DM->EndQuery != 0;
    CBHideMainWin->Checked = DM->HideMainWin;
    CBOpenSendPost->Checked = DM->OpenSendPost;
    CBRubiZen->Checked = DM->RubiZen;
    EDLineCharCount->Text = IntToStr(DM->LineCharCount);
    // The splash box reflects whether KXSplash.bmp is present in the system folder, the file
    // SwitchSplash renames.
    CBSplash->Checked = MainPaths && FileExists(MainPaths->SystemPath + "KXSplash.bmp");
    // Called directly so the edit's enabled state matches the loaded AutoPara value on every
    // showing.
    CBAutoParaClick(CBAutoPara);
}

void TEnvironment::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    // With KeyPreview on, Enter anywhere in the dialog runs OK; zeroing Key keeps the focused
    // control from also handling it.
    if (Key == VK_RETURN) {
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}

void TEnvironment::CBAutoParaClick(TObject* Sender) {
    (void)Sender;
    bool on = CBAutoPara->Checked;
    EDLineCharCount->Enabled = on;
    EDLineCharCount->Color = on ? clWhite : clBtnFace;
}

void TEnvironment::EDLineCharCountKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    // Ctrl+A, Ctrl+C, Ctrl+V and the other editing keys keep their work;
    // Backspace is dropped as any character but the digits.
    if (static_cast<unsigned char>(Key) < 0x20 && Key != '\b') return;
    // With a signed char, bytes at or above 0x80 are negative, fall below '0' and are dropped too.
    if (Key < '0' || Key > '9') Key = 0;
}

int TEnvironment::CheckedLineCharCount() {
    // An empty field is taken as 80 and written back, so OK then passes.
    if (EDLineCharCount->Text.IsEmpty()) EDLineCharCount->Text = "80";
    AnsiString text = EDLineCharCount->Text;
    // Folding needs room for one double-byte character per line.
    int count = StrToIntDef(text, 0);
    // The digit scan rejects signs and letters such as -3 or 12a; text 1 passes the scan but fails
    // the minimum of 2, while 007 is taken as 7.
    bool digits = true;
    for (char c : text.std())
        if (c < '0' || c > '9') digits = false;
    if (digits && count >= TDM::MinLineCharCount) return count;
    Application->MessageBox("改行する文字数には、2以上の数を半角数字で入力してください。", "", MB_ICONINFORMATION);
    PageControl->ActivePage = TabSheetSend;
    // The count is checked even when AutoPara is off; the edit is then disabled and gets no focus.
    if (EDLineCharCount->Enabled) EDLineCharCount->SetFocus();
    // 0 marks failure, which no valid count can be.
    return 0;
}

void TEnvironment::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    int lineCharCount = CheckedLineCharCount();
    // On a bad count the dialog stays open with nothing stored.
    if (lineCharCount == 0) return;
    IsOK = true;
    Store(lineCharCount);
    Close();
}

void TEnvironment::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

// Writes to DM's fields only; nothing reaches Envi.set until DM's SaveSettings runs.
void TEnvironment::Store(int lineCharCount) {
    DM->SendedHangup = CBEndHangup->Checked;
    DM->AutoConnect = CBAutoConnect->Checked;
    DM->SendOnce = CBSendOnce->Checked ? 1 : 0;
    DM->AutoKana = CBAutoKana->Checked ? 1 : 0;
    DM->SendPastTimeMail = CBSendPastTimeMail->Checked;
    DM->IgnoreCaseTag = CBIgnoreCaseTag->Checked ? 1 : 0;
    DM->AutoPara = CBAutoPara->Checked ? 1 : 0;
    DM->EndQuery = CBEndQuery->Checked ? 1 : 0;
    DM->HideMainWin = CBHideMainWin->Checked;
    DM->OpenSendPost = CBOpenSendPost->Checked;
    DM->RubiZen = CBRubiZen->Checked;
    DM->LineCharCount = lineCharCount;
    // The splash setting lives in the bitmap's file name, not in DM.
    SwitchSplash(CBSplash->Checked);
    // The sound page is stored with the others.
    DM->StartSoundFlag = StartSound->GetChecked();
    // A bare file name from a picker gets the Sound folder in front, so a.wav becomes the Sound
    // folder plus a.wav.
    DM->StartSoundPath = DM->GetSoundPath(StartSound->GetPath());
    DM->PauseSoundFlag = PauseSound->GetChecked();
    DM->PauseSoundPath = DM->GetSoundPath(PauseSound->GetPath());
    DM->EndSoundFlag = EndSound->GetChecked();
    DM->EndSoundPath = DM->GetSoundPath(EndSound->GetPath());
}

void TEnvironment::SwitchSplash(bool on) {
    // Without MainPaths there is no system folder and nothing is renamed.
    if (!MainPaths) return;
    AnsiString shown = MainPaths->SystemPath + "KXSplash.bmp";
    AnsiString hidden = MainPaths->SystemPath + "_KXSplash.bmp";
    // Never over an existing file of the other name.
    if (on && FileExists(hidden)) winfs::Rename(hidden.std(), shown.std(), false);
    if (!on && FileExists(shown)) winfs::Rename(shown.std(), hidden.std(), false);
}
