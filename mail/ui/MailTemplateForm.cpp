/*
 * Lays out the template manager window in code and ties it to a TLVMTemplate that owns the list of
 * templates. The constructor builds the menus, a popup, the tool buttons, the list and a read-only
 * plain-text viewer. DoCreate then runs FormCreate, which creates the TLVMTemplate over
 * LVTemplates and the index and body files. It also gives it callbacks that fill the viewer and
 * the status bar. FormShow reloads the list and shows the selected body. Once FormDestroy begins,
 * Closing silences those callbacks.
 */
#include "MailTemplateForm.h"

#include "Buttons.h"
#include "DialogButtons.h"
#include "Forms.h"
#include "ImgList.h"
#include "MainWindowLink.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitLVMTemplate.h"
#include "VirtualKeys.h"

namespace {

// Makes a 96 by 26 button at the given left edge, 2 pixels from the top, uses the caption as its
// hint too, and moves the handler into its OnClick.
TSpeedButton* newToolButton(TComponent* owner, TWinControl* parent, const AnsiString& name,
                            const AnsiString& caption, int left, TNotifyEvent onClick) {
    TSpeedButton* button = NewToolButton(owner, parent, name, caption, caption, left, 2, 96, 26);
    button->OnClick = std::move(onClick);
    return button;
}

}  // namespace

TMailTemplate::TMailTemplate(TComponent* AOwner, const AnsiString& AIndexPath, const AnsiString& ABodyPath)
    : TForm(AOwner), IndexPath(AIndexPath), BodyPath(ABodyPath) {
    Name = "MailTemplate";
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 700;
    ClientHeight = 400;

    // The commands (the action list): each menu entry and button of one
    // command calls the same handler.
    const TNotifyEvent aNew = [this](TObject* s) { aNewExecute(s); };
    const TNotifyEvent aOpen = [this](TObject* s) { aOpenExecute(s); };
    const TNotifyEvent aRename = [this](TObject* s) { aRenameExecute(s); };
    const TNotifyEvent aDelete = [this](TObject* s) { aDeleteExecute(s); };

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    File1 = NewMenuItem(this, MainMenu1->Items, "File1", "ファイル(&F)");
    MNew = NewMenuItem(this, File1, "MNew", "新規作成(&N)", aNew);
    // Ctrl+N is set on both the main menu item and the popup item, so the key works whichever menu
    // is active.
    MNew->ShortCut = ::ShortCut('N', TShiftState() << ssCtrl);
    NewMenuItem(this, File1, "N1", "-");
    MPrint = NewMenuItem(this, File1, "MPrint", "印刷(&P)...");
    MPrintSetup = NewMenuItem(this, File1, "MPrintSetup", "ページ設定(&R)...");
    // Templates are not printed: the two items stay in their place, greyed.
    MPrint->Enabled = false;
    MPrintSetup->Enabled = false;
    NewMenuItem(this, File1, "N2", "-");
    MClose = NewMenuItem(this, File1, "MClose", "閉じる(&C)", [this](TObject* s) { MCloseClick(s); });
    Help1 = NewMenuItem(this, MainMenu1->Items, "Help1", "ヘルプ(&H)");
    Contents1 = NewMenuItem(this, Help1, "Contents1", "目次(&C)", [this](TObject* s) { Contents1Click(s); });
    Contents1->ShortCut = ::ShortCut(VK_F1, TShiftState());
    Menu = MainMenu1;

    PMTemplates = new TPopupMenu(this);
    PMTemplates->Name = "PMTemplates";
    PMNew = NewMenuItem(this, PMTemplates->Items, "PMNew", "新規作成(&N)", aNew);
    PMNew->ShortCut = ::ShortCut('N', TShiftState() << ssCtrl);
    NewMenuItem(this, PMTemplates->Items, "N3", "-");
    Open1 = NewMenuItem(this, PMTemplates->Items, "Open1", "開く(&O)", aOpen);
    Open1->ShortCut = ::ShortCut('O', TShiftState() << ssCtrl);
    NewMenuItem(this, PMTemplates->Items, "N4", "-");
    PMRename = NewMenuItem(this, PMTemplates->Items, "PMRename", "名前の変更(&R)", aRename);
    NewMenuItem(this, PMTemplates->Items, "N5", "-");
    Delete1 = NewMenuItem(this, PMTemplates->Items, "Delete1", "削除(&D)", aDelete);
    Delete1->ShortCut = ::ShortCut('D', TShiftState() << ssCtrl);

    // The toolbar is a panel 30 pixels tall docked at the top, and the 26-pixel buttons sit 2
    // pixels down inside it.
    ToolBar1 = NewAlignedPanel(this, this, "ToolBar1", alTop, 30);
    TBNew = newToolButton(this, ToolBar1, "TBNew", "新規作成(&N)", 2, aNew);
    // TBDelete starts at 100: the first button's left edge of 2, plus its width of 96, plus a
    // 2-pixel gap.
    TBDelete = newToolButton(this, ToolBar1, "TBDelete", "削除(&D)", 100, aDelete);

    StatusBar = NewStatusBar(this, this, "StatusBar");

    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);
    // Room for the 300-pixel column, the list's frame and its scroll bar.
    PanelMainLeft = NewAlignedPanel(this, PanelMain, "PanelMainLeft", alLeft, 322);
    // Not read-only: a template is renamed in place.
    LVTemplates = NewReportList(this, PanelMainLeft, "LVTemplates", false);
    LVTemplates->HideSelection = false;
    LVTemplates->PopupMenu = PMTemplates;
    TListColumn* column = LVTemplates->Columns->Add();
    column->Caption = "テンプレート";
    column->Width = 300;
    Splitter1 = new TSplitter(this);
    Splitter1->Name = "Splitter1";
    // The splitter's left edge matches PanelMainLeft's width of 322, so it docks just right of the
    // list and resizes that panel when dragged.
    Splitter1->Left = 322;
    Splitter1->Width = 3;
    Splitter1->Align = alLeft;
    Splitter1->Parent = PanelMain;
    PanelMainRight = NewAlignedPanel(this, PanelMain, "PanelMainRight", alClient);
    reViewer = new TRichEdit(this);
    reViewer->Name = "reViewer";
    reViewer->Align = alClient;
    reViewer->ReadOnly = true;
    // Plain text with no word wrap shows a body exactly as stored, with long lines scrolling
    // sideways instead of wrapping.
    reViewer->PlainText = true;
    reViewer->ScrollBars = ssBoth;
    reViewer->WordWrap = false;
    reViewer->Parent = PanelMainRight;

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
}

TMailTemplate::~TMailTemplate() { BeforeDestruction(); }

void TMailTemplate::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "テンプレート・マネージャ";
    // The two lambdas are the viewer's way back into this form: ShowBody receives the selected
    // template's text and ShowCount the number of templates listed.
    Viewer = new TLVMTemplate(
        LVTemplates, "テンプレート", IndexPath, BodyPath, [this](const AnsiString& t) { ShowBody(t); },
        [this](int n) { ShowCount(n); });
    Closing = false;
}

void TMailTemplate::FormDestroy(TObject* Sender) {
    (void)Sender;
    // Closing is set before the viewer is deleted, so callbacks it makes while tearing down leave
    // the status bar and the viewer alone.
    Closing = true;
    // The list goes with the window; its open editors close with it.
    delete Viewer;
    Viewer = nullptr;
}

void TMailTemplate::FormShow(TObject* Sender) {
    (void)Sender;
    // The viewer's font follows the program-wide size each time the window is shown, falling back
    // to 10 with no data module.
    reViewer->Font->Size = DM ? DM->FontSize : 10;
    // The list is reloaded before the body is fetched, so the body shown matches the current
    // selection.
    Viewer->Refresh("");
    ShowBody(GetSelectedBody());
}

void TMailTemplate::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TMailTemplate::ShowCount(int Count) {
    // Once FormDestroy has set Closing, callbacks from the viewer change nothing on the form.
    if (Closing) return;
    StatusBar->SimpleText = IntToStr(Count) + "個のテンプレート";
}

void TMailTemplate::ShowBody(const AnsiString& Text) {
    if (Closing) return;
    reViewer->Lines->Text = Text;
}

AnsiString TMailTemplate::GetSelectedBody() {
    // With no viewer or no selection the body is empty, and GetBody is never called with an empty
    // ID.
    const AnsiString id = Viewer ? Viewer->GetSelectedID() : AnsiString();
    return id.IsEmpty() ? AnsiString() : Viewer->GetBody(id);
}

void TMailTemplate::aNewExecute(TObject* Sender) {
    (void)Sender;
    Viewer->NewTemplate("");
}

void TMailTemplate::aOpenExecute(TObject* Sender) {
    (void)Sender;
    Viewer->EnterSelectedItem();
}

void TMailTemplate::aRenameExecute(TObject* Sender) {
    (void)Sender;
    Viewer->RenameSelectedItem();
}

void TMailTemplate::aDeleteExecute(TObject* Sender) {
    (void)Sender;
    // The true argument is passed here, while the main window's mail list passes false to its own
    // DeleteSelectedItems.
    Viewer->DeleteSelectedItems(true);
}

void TMailTemplate::Contents1Click(TObject* Sender) {
    (void)Sender;
    MainWindowLink()->ShowHelp("sc_tempmanager.htm");
}

void TMailTemplate::MCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}
