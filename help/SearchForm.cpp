/*
 * Builds the search window in code and drives one search job at a time. Starting (menu item,
 * button, or Enter in the word box) goes through StartSearch, which clears the list, drops any
 * pending job and creates a TSearchTopics on the main window's project. The job reports through
 * OnStatus, OnHit and OnSearchDone, which fill the status bar and the result list and re-enable
 * the actions. Searcher points at the pending job and is cleared on every path where the job ends
 * or is dropped. Entering a result row docks the window beside the main window and shows the topic
 * there.
 */
#include "SearchForm.h"

#include "HelpMainForm.h"
#include "IDLVSearchResult.h"
#include "SearchTopics.h"
#include "SysUtils.h"
#include "HelpWebBrowserForm.h"
#include "VirtualKeys.h"

using help::Main;

// Set to the first TSearch constructed and cleared by that window's destructor; later instances
// leave it alone.
TSearch* Search = nullptr;

namespace {

}  // namespace

TSearch::TSearch(TComponent* AOwner) : TForm(AOwner) {
    Name = "Search";
    Caption = "検索";
    Width = 367;
    Height = 405;
    Position = poMainFormCenter;
    KeyPreview = true;

    // Each action is linked to a menu item and a button, so enabling or disabling the action
    // covers both.
    aStart = new THelpAction(this);
    aStart->Name = "aStart";
    aStart->Caption = "検索開始(&S)";
    aStart->Hint = "すべてのページを対象に検索を開始します";
    aStart->OnExecute = [this](TObject* Sender) { aStartExecute(Sender); };
    aStop = new THelpAction(this);
    aStop->Name = "aStop";
    aStop->Caption = "検索中止(&P)";
    aStop->Hint = "検索を中止します";
    aStop->OnExecute = [this](TObject* Sender) { aStopExecute(Sender); };

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    mFile = NewMenuItem(this, MainMenu1->Items, "mFile", "ファイル(&F)");
    mClose = NewMenuItem(this, mFile, "mClose", "閉じる(&C)");
    mClose->OnClick = [this](TObject* Sender) { mCloseClick(Sender); };
    mSearch = NewMenuItem(this, MainMenu1->Items, "mSearch", "検索(&E)");
    mStart = NewMenuItem(this, mSearch, "mStart", "");
    aStart->Link(mStart);
    mStop = NewMenuItem(this, mSearch, "mStop", "");
    aStop->Link(mStop);
    Menu = MainMenu1;

    PanelCenter = NewPanel(this, this, "PanelCenter");
    PanelCenter->Color = clWhite;
    PanelCenter->Height = 73;
    PanelCenter->Align = alTop;

    Label1 = NewLabel(this, PanelCenter, "Label1", "検索語句(&N)", 8, 8);
    edSearchWord = NewEdit(this, PanelCenter, "edSearchWord", 8, 24, 225);
    edSearchWord->OnChange = [this](TObject* Sender) { edSearchWordChange(Sender); };
    edSearchWord->OnKeyPress = [this](TObject* Sender, char& Key) { edSearchWordKeyPress(Sender, Key); };
    Label1->FocusControl = edSearchWord;
    Button1 = NewButton(this, PanelCenter, "Button1", "", 243, 8, 110);
    aStart->Link(Button1);
    Button2 = NewButton(this, PanelCenter, "Button2", "", 243, 38, 110);
    aStop->Link(Button2);
    cbIgnoreCase = NewCheckBox(this, PanelCenter, "cbIgnoreCase", "大文字と小文字を区別しない(&I)", 8, 50, 225);

    StatusBar = NewStatusBar(this, this, "StatusBar");

    // The list control is made here; FormCreate wraps it in the ID list viewer.
    lvResult = NewReportList(this, this, "lvResult", false);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    if (!Search) Search = this;
    DoCreate();
}

TSearch::~TSearch() {
    BeforeDestruction();
    // Cleared only if it is this window, so destroying a second instance leaves the first one
    // registered.
    if (Search == this) Search = nullptr;
}

void TSearch::FormCreate(TObject* Sender) {
    (void)Sender;
    edSearchWord->Text = "";
    // Starts disabled for the empty word; edSearchWordChange enables it as soon as text is typed.
    aStart->Enabled = false;
    // The viewer owns the rows by topic ID; entering one routes the ID to OnResultChosen. Deleted
    // in FormDestroy.
    ResultList = new TIDLVSearchResult(
        lvResult, [this](const AnsiString& ID) { OnResultChosen(ID); }, "検索結果");
    // Column name and width pairs separated by "|": topic 200 wide, snippet 300 wide.
    ResultList->SetColumns("トピック,200|検索文字列,300");
}

void TSearch::FormShow(TObject* Sender) {
    (void)Sender;
    // No job runs when the window appears, so Stop has nothing to act on.
    aStop->Enabled = false;
}

void TSearch::FormDestroy(TObject* Sender) {
    (void)Sender;
    // A job that has not run yet must not call back into a window that is
    // gone.
    if (Searcher) {
        Searcher->Terminate();
        Searcher = nullptr;
    }
    delete ResultList;
    ResultList = nullptr;
}

void TSearch::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TSearch::mCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TSearch::edSearchWordChange(TObject* Sender) {
    (void)Sender;
    aStart->Enabled = !AnsiString(edSearchWord->Text).IsEmpty();
}

void TSearch::edSearchWordKeyPress(TObject* Sender, char& Key) {
    if (Key == '\r') {
        // Key set to 0 so the edit does not also handle the Enter.
        Key = 0;
        aStartExecute(Sender);
    }
}

void TSearch::aStartExecute(TObject* Sender) {
    (void)Sender;
    StartSearch(edSearchWord->Text, cbIgnoreCase->Checked);
}

void TSearch::aStopExecute(TObject* Sender) {
    (void)Sender;
    if (Searcher) {
        // The job has not run: told to terminate, it ends without a word
        // and frees itself.
        Searcher->Terminate();
        Searcher = nullptr;
    }
    // Called even with no job pending, so Start and Stop are always reset.
    OnSearchDone();
}

void TSearch::StartSearch(const AnsiString& Word, bool IgnoreCase) {
    aStart->Enabled = false;
    aStop->Enabled = true;
    lvResult->Items->Clear();
    // A job still pending is told to terminate, so it reports nothing into the new list.
    if (Searcher) {
        Searcher->Terminate();
        Searcher = nullptr;
    }
    // With no main window an empty project name goes to the job as it is; the constructor's
    // failure is handled below.
    const AnsiString project = Main ? AnsiString(Main->Browser->ProjectFile) : AnsiString();
    try {
        // false: the thread starts at once. The constructor reads the project first and throws if
        // it cannot, so a failed job never starts and needs no Terminate.
        Searcher = new TSearchTopics(
            false, [this] { OnSearchDone(); }, [this](const AnsiString& Text) { OnStatus(Text); },
            [this](const AnsiString& ID, const AnsiString& Snippet) { OnHit(ID, Snippet); }, IgnoreCase, Word,
            project);
    } catch (const Exception& e) {
        Searcher = nullptr;
        // The status bar is blanked and OnSearchDone restores the actions, as after a finished
        // search.
        StatusBar->SimpleText = "";
        Application->MessageBox((AnsiString("ヘルプファイルを読み込めないため、検索できません。\n") + project +
                                 "\n" + e.Message)
                                    .c_str(),
                                "", MB_ICONINFORMATION);
        OnSearchDone();
    }
}

void TSearch::OnStatus(const AnsiString& Text) { StatusBar->SimpleText = Text; }

void TSearch::OnHit(const AnsiString& TopicID, const AnsiString& Snippet) {
    TStringList subItems;
    subItems.Add(Snippet);
    // Without a main window the row gets an empty caption.
    const AnsiString caption = Main ? Main->Browser->GetTopicCaption(TopicID) : AnsiString();
    ResultList->AddItem(TopicID, caption, &subItems);
}

void TSearch::OnSearchDone() {
    aStart->Enabled = true;
    aStop->Enabled = false;
    if (Visible && lvResult->CanFocus()) lvResult->SetFocus();
    // The job calls this last and then ends, so the pointer must not be used again.
    Searcher = nullptr;
}

void TSearch::OnResultChosen(const AnsiString& TopicID) {
    // Without a main window there is nowhere to show the topic, so nothing happens, not even
    // docking.
    if (!Main) return;
    DockBesideMain();
    Main->BringToFront();
    Main->Browser->ShowTopic(TopicID, true, true);
}

void TSearch::DockBesideMain() { DockBesideMain(Screen->Width); }

void TSearch::DockBesideMain(int ScreenWidth) {
    const int width = 367;
    // Example: at width 1280 the main window gets 1280 - 367 = 913 and this window goes to Left
    // 913; at 800 this window goes to Left 433 and the main window keeps its width, so the two can
    // overlap.
    SetBounds(Left, Main->Top, width, Main->Height);
    Main->Left = 0;
    if (ScreenWidth < 1024) {
        Left = ScreenWidth - width;
    } else {
        Main->Width = ScreenWidth - width;
        Left = Main->Left + Main->Width;
    }
}
