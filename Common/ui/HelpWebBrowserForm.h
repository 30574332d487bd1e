// THelpWebBrowser: the topics of a help project (UnitLNP.h) in the web
// browser control, with a contents tree, a history of the topics visited
// and its own routing of the links a topic page follows. The form itself
// is never shown: its browser panel (PanelBase) and its contents tree go
// into controls of the host window.
//
// Topics are written as page files into a private folder of the process
// (made with mkdtemp, owner-only) and shown from there; the tree file
// lives there too. All of them are deleted with the form. Pictures of the
// pages come from the project's folder.
//
// Links of a page (resolved against the page first):
// - "#anchor" of the page shown: scrolls (the control's own);
// - "http:", "https:", "mailto:": the desktop's browser or mailer;
// - a file: the topic of that file name, from the project (a link to a
//   name that is not a topic of the project shows a message and nothing
//   else; no local file is ever opened by the shell);
// - "script:" + call: OnExecScript with the call;
// - any other scheme: taken as a topic name, as above.
#pragma once
#include <functional>
#include <memory>

#include "ExtCtrls.h"
#include "FormsUI.h"
#include "TreeViews.h"
#include "WebBrowser.h"

class TURLEdit;
class TLNP;
class TIDTVHelpContents;
class TImageList;
class QPrinter;

typedef std::function<void(bool CanGoBack, bool CanGoForward)> THistoryChangeEvent;
typedef std::function<void(const AnsiString& Script)> TExecScriptEvent;
typedef std::function<void(const AnsiString& Caption)> TTitleChangeEvent;

// The pages are Shift_JIS: a page saved as a file gets the declaration
// (after the opening of its head, else of the document, else first), so
// that a browser opening it reads it as Shift_JIS rather than guessing. A
// page that declares its character set itself is kept as it is.
std::string DeclaringShiftJIS(const std::string& page);

class THelpWebBrowser : public TForm {
public:
    // PanelBase goes into APanelParent (in FormCreate); the tree into
    // ATreeParent when one is given (else it stays, unseen, on this form).
    // An empty project file is the program's folder + "Help/Index.lnd"
    // (its letter case ignored when no file has that name exactly); an
    // empty topic page is "Lantern" + the first free number + ".htm" (a
    // page name given keeps only its file name: the page goes into the
    // private folder). A project file that cannot be read shows a message
    // and leaves the browser without topics; so does one without its
    // "[LNPDocuments]" line (which is not a help project).
    THelpWebBrowser(TComponent* AOwner, TWinControl* APanelParent, TWinControl* ATreeParent, TImageList* ATreeImages,
                    const AnsiString& AProjectFile, const AnsiString& ATopicPage,
                    THistoryChangeEvent AOnHistoryChange, TExecScriptEvent AOnExecScript,
                    TTitleChangeEvent AOnTitleChange);
    ~THelpWebBrowser() override;
    AnsiString ClassName() const override { return "THelpWebBrowser"; }

    void FormCreate(TObject* Sender);
    // Gives PanelBase and the tree back to this form and deletes the
    // temporary files.
    void FormDestroy(TObject* Sender);

    // Shows a topic of the project (an ID it does not know is ignored),
    // selecting its contents node and adding it to the history as asked.
    // An empty ID is the project's start page: the first contents topic.
    void ShowTopic(const AnsiString& ID, bool SelectInTree, bool AddToHistory);
    // One step through the history; nothing at its ends.
    void GoBack();
    void GoForward();
    void AddHistory(const AnsiString& ID);
    void UpdateHistoryState();
    void Navigate(const AnsiString& URL);
    // The contents tree's selection.
    void OnContentsChange(const AnsiString& ID);
    void CppWebBrowserBeforeNavigate2(TObject* Sender, const AnsiString& URL, bool& Cancel);
    void CppWebBrowserNavigateComplete2(TObject* Sender, const AnsiString& URL);

    // The caption of the contents node of the ID; "" when the tree has none.
    AnsiString GetTopicCaption(const AnsiString& ID);

    // The commands of a viewer's File and Search menus, on the page shown
    // (the page as written, its script sources rewritten). Each asks the
    // user through its dialog and reports a failure in a message.
    // Save As: the page's HTML into the file chosen (written aside and
    // renamed in).
    void SaveAs();
    // The page setup of the printer that Print uses next (the desktop's
    // own dialog).
    void PageSetup();
    // The page on the printer chosen in the print dialog.
    void Print();
    // The page's address, title and size in an information box.
    void ShowProperties();
    // Asks for a text and selects its next occurrence in the page (from
    // the start again when the end is reached).
    void FindInPage();

    TPanel* PanelBase;
    TCppWebBrowser* CppWebBrowser;
    TTreeView* TreeView;

    AnsiString HelpFolder;
    TURLEdit* UrlEdit;
    TIDTVHelpContents* ContentsTree;
    AnsiString TreeFile;
    TWinControl* PanelParent;
    TStringList* History;
    bool HandleTreeChange;
    int HistoryIndex;
    THistoryChangeEvent OnHistoryChange;
    TExecScriptEvent OnExecScript;
    TTitleChangeEvent OnTitleChange;
    bool Navigating;
    TLNP* Project;
    AnsiString SoftwareName;
    AnsiString ProjectFile;
    AnsiString TopicPage;
    AnsiString JumpPage;

protected:
    // PanelBase, the control or the tree deleted by a host: let go.
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The tree's own spelling of the ID in Node; false when no node has
    // it (the root topic's node has the empty ID).
    bool treeID(const AnsiString& ID, AnsiString& Node);
    // Routes a link that is not left to the control.
    void route(const AnsiString& URL);
    // The node that ShowTopic selected, whose report is not a click.
    AnsiString selectedByShowTopic_;
    // The printer of Print and PageSetup, made when first needed.
    QPrinter* printer();
    std::unique_ptr<QPrinter> printer_;
    AnsiString findText_;
};
