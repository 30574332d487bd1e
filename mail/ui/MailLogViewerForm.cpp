/*
 * Builds the log window in code and gives it two roles. On the TMailLog side, OpenStore, StoreLine
 * and ReadLog keep and fetch lines; on the form side, a TRichEditEx shows one log. The constructor
 * lays out the panel and menus, hooks the handlers and calls DoCreate. DoCreate runs FormCreate,
 * which opens the store and makes the text view inside PanelRichEditBase; FormDestroy frees the
 * view and then closes the store. ShowLog fills the view and runs the window modally, and the menu
 * handlers save, print or close what it shows.
 */
#include "MailLogViewerForm.h"

#include <memory>

#include "FileDialogsModule.h"
#include "Forms.h"
#include "MainWindowLink.h"
#include "QtMemoCaret.h"
#include "RichEditExForm.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitPrintout.h"
#include "VirtualKeys.h"

TMailLogViewer::TMailLogViewer(TComponent* Owner) : TForm(Owner) {
    Name = "MailLogViewer";
    ClientWidth = 560;
    ClientHeight = 380;
    Position = poScreenCenter;
    KeyPreview = true;

    PanelRichEditBase = NewPanel(this, this, "PanelRichEditBase");
    PanelRichEditBase->BevelOuter = bvRaised;
    PanelRichEditBase->Align = alClient;

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    File1 = NewMenuItem(this, MainMenu1->Items, "File1", "ファイル(&F)");
    SaveAs1 = NewMenuItem(this, File1, "SaveAs1", "名前をつけて保存(&A)...");
    N2 = NewMenuItem(this, File1, "N2", "-");
    Print1 = NewMenuItem(this, File1, "Print1", "印刷(&P)...");
    N1 = NewMenuItem(this, File1, "N1", "-");
    Close1 = NewMenuItem(this, File1, "Close1", "閉じる(&C)");
    Edit1 = NewMenuItem(this, MainMenu1->Items, "Edit1", "編集(&E)");
    Help1 = NewMenuItem(this, MainMenu1->Items, "Help1", "ヘルプ(&H)");
    Contents1 = NewMenuItem(this, Help1, "Contents1", "目次(&C)");
    Contents1->ShortCut = ::ShortCut(VK_F1, TShiftState());
    Menu = MainMenu1;

    SaveAs1->OnClick = [this](TObject* Sender) { SaveAs1Click(Sender); };
    Print1->OnClick = [this](TObject* Sender) { Print1Click(Sender); };
    Close1->OnClick = [this](TObject* Sender) { Close1Click(Sender); };
    Contents1->OnClick = [this](TObject* Sender) { Contents1Click(Sender); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    DoCreate();
}

TMailLogViewer::~TMailLogViewer() { BeforeDestruction(); }

void TMailLogViewer::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "ログ・ビュアー";
    // Without the library (the program does not start then) the viewer
    // still echoes lines and reports every log as unreadable.
    OpenStore();
    // The view is handed the Edit1 menu. RichEditEx must exist before ShowLog or any menu handler
    // runs, since they use it directly.
    RichEditEx = new TRichEditEx(this, PanelRichEditBase, Edit1, true);
    // With no data module the font falls back to size 10.
    RichEditEx->SetFontSize(DM ? DM->FontSize : 10);
}

void TMailLogViewer::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete RichEditEx;
    RichEditEx = nullptr;
    CloseStore();
}

void TMailLogViewer::FormShow(TObject* Sender) {
    (void)Sender;
    // The keys go to the text: the arrows, the page keys, Ctrl+A and Ctrl+C.
    if (RichEditEx && RichEditEx->RichEdit->CanFocus()) RichEditEx->RichEdit->SetFocus();
}

void TMailLogViewer::AddLog(const AnsiString& Line, TRichEdit* Memo) {
    // StoreLine decides whether the line is kept. A dropped line is not echoed either, so the memo
    // shows only what the store took.
    if (!StoreLine(Line)) return;
    if (Memo) {
        Memo->Lines->Add(Line);
        MemoCaretToEnd(Memo);
    }
}

bool TMailLogViewer::ShowLog(const AnsiString& GlobalID) {
    AnsiString text;
    if (!ReadLog(GlobalID, text)) {
        Application->MessageBox("ログの取得に失敗しました", "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    RichEditEx->SetText(text);
    // Clearing the flag right after SetText makes the freshly loaded log count as unchanged.
    RichEditEx->ClearModified();
    ShowModal();
    return true;
}

void TMailLogViewer::SaveAs1Click(TObject* Sender) {
    (void)Sender;
    // The program's shared file dialogs are used when they exist; otherwise a temporary one is
    // made and freed by the unique_ptr when the handler returns.
    std::unique_ptr<TFileDialogs> own;
    TFileDialogs* dialogs = FileDialogs;
    if (!dialogs) {
        own.reset(new TFileDialogs(nullptr));
        dialogs = own.get();
    }
    const AnsiString fileName = dialogs->SaveFile("保存するファイル名を入力して[保存]ボタンを押してください",
                                                  "LOGファイル(*.log)|*.log", "log", "");
    // Nothing is saved when no file name comes back from the dialog.
    if (fileName.IsEmpty()) return;
    TStringList lines;
    // Assigning to Text splits the view's text into lines before they are written out.
    lines.Text = RichEditEx->GetText();
    lines.SaveToFile(fileName);
}

void TMailLogViewer::Print1Click(TObject* Sender) {
    (void)Sender;
    TPrintout printout(this);
    printout.PrintLines("Corvane ログの印刷", RichEditEx->GetText(), 100, 300);
    // The focus goes back to the text after printing, but only while the window is shown.
    if (Visible && RichEditEx->RichEdit->CanFocus()) RichEditEx->RichEdit->SetFocus();
}

void TMailLogViewer::Close1Click(TObject* Sender) {
    (void)Sender;
    Close();
}

void TMailLogViewer::Contents1Click(TObject* Sender) {
    (void)Sender;
    MainWindowLink()->ShowHelp("sc_logviewer.htm");
}

void TMailLogViewer::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}
