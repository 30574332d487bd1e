// TSearch: the help viewer's full-text search window. It searches every
// contents topic of the main window's help project for a word, lists the
// topics that hold it with a piece of text around the first hit, and
// shows a chosen topic in the main window, the two windows side by side.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "HelpAction.h"
#include "ListViews.h"
#include "Menus.h"
#include "StdCtrls.h"

class TIDLVSearchResult;
class TSearchTopics;

class TSearch : public TForm {
public:
    explicit TSearch(TComponent* AOwner);
    ~TSearch() override;
    AnsiString ClassName() const override { return "TSearch"; }

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Esc closes the window.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void mCloseClick(TObject* Sender);
    // aStart is enabled exactly when the word is not empty.
    void edSearchWordChange(TObject* Sender);
    // Enter starts a search at once (whatever the state of aStart).
    void edSearchWordKeyPress(TObject* Sender, char& Key);
    void aStartExecute(TObject* Sender);
    // Drops the job that has not run yet, then OnSearchDone.
    void aStopExecute(TObject* Sender);
    // Starts a job on the main window's help project; a project that
    // cannot be read is reported and no job starts.
    void StartSearch(const AnsiString& Word, bool IgnoreCase);
    void OnStatus(const AnsiString& Text);
    void OnHit(const AnsiString& TopicID, const AnsiString& Snippet);
    void OnSearchDone();
    // A result row was entered: the windows side by side, the main window
    // in front, the topic shown (tree selection, history entry).
    void OnResultChosen(const AnsiString& TopicID);
    // The search window 367 wide beside the main window, as high as it and
    // level with its top; the main window at the left screen edge. On a
    // screen less than 1024 wide the search window goes to the right edge;
    // on a wider one the main window takes the rest of the width.
    void DockBesideMain();
    void DockBesideMain(int ScreenWidth);

    TPanel* PanelCenter;
    TLabel* Label1;
    TEdit* edSearchWord;
    TButton* Button1;
    TButton* Button2;
    TCheckBox* cbIgnoreCase;
    TStatusBar* StatusBar;
    TListView* lvResult;
    TMainMenu* MainMenu1;
    TMenuItem* mFile;
    TMenuItem* mClose;
    TMenuItem* mSearch;
    TMenuItem* mStart;
    TMenuItem* mStop;
    THelpAction* aStart;
    THelpAction* aStop;

    TSearchTopics* Searcher = nullptr;
    TIDLVSearchResult* ResultList = nullptr;
};

// The search window of the running program.
extern TSearch* Search;
