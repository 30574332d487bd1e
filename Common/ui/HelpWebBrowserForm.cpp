/*
 * Runs a help browser form on a help project (TLNP). The project writes each topic as an HTML page
 * into a private temporary folder, a TCppWebBrowser shows it, and a TIDTVHelpContents tree lists
 * the topics. The constructor builds the controls and picks the file names. FormCreate, fired by
 * DoCreate, moves the browser panel into the given parent, loads the project, writes the contents
 * file and builds the tree. ShowTopic, route and OnContentsChange keep the tree, the page and a
 * history of topic IDs in step. HandleTreeChange and selectedByShowTopic_ stop ShowTopic's own
 * tree selection from being shown a second time. FormDestroy takes the controls back and deletes
 * the temporary files.
 */
#include "HelpWebBrowserForm.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QPageSetupDialog>
#include <QPrinter>
#include <QTextBrowser>
#include <QTextDocument>

#include "DialogHost.h"
#include "FileCtrl.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "IDTVHelpContents.h"
#include "ImgList.h"
#include "InfoBox.h"
#include "InputStrQueryForm.h"
#include "QtText.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "URLEdit.h"
#include "UnitLNP.h"

namespace {

// The private folder of this process's help pages (Shift_JIS, with a
// trailing "/"): made owner-only with mkdtemp when first needed, and again
// when a browser that was the last one removed it.
AnsiString PageFolder() {
    // This static keeps the folder path across calls and across browsers.
    static std::string folder;
    winfs::FileStatus st;
    // A cached folder is reused only while it still exists as a folder. One removed by FormDestroy
    // is made afresh.
    if (!folder.empty() && winfs::StatusOf(folder, st) && st.isFolder) return AnsiString(folder + "/");
    const std::string made = winfs::MakePrivateFolder(winfs::TempFolder() + "/help-");
    // When no private folder can be made, pages go straight into the temp folder.
    if (made.empty()) return AnsiString(winfs::TempFolder() + "/");
    folder = made;
    return AnsiString(folder + "/");
}

// A form's name, made unique among its owner's components (a window may
// hold two of these forms, as the class library names a second instance).
void NameForm(TForm* form, const AnsiString& name) {
    TComponent* owner = form->Owner;
    AnsiString unique = name;
    // For example, if "HelpWebBrowser" is taken, the loop tries "HelpWebBrowser_1", then "_2",
    // until the owner has no such component. Without an owner the name is used as given.
    for (int n = 1; owner && owner->FindComponent(unique); ++n) unique = name + "_" + IntToStr(n);
    form->Name = unique;
}

// The file of that name in the folder, its letter case ignored when no
// file has it exactly (the program's help folder may hold "index.lnd").
AnsiString FileIgnoringCase(const AnsiString& folder, const AnsiString& name) {
    const AnsiString exact = folder + name;
    if (FileExists(exact)) return exact;
    std::vector<std::string> names;
    // After an exact miss, scans the folder listing without regard to case. The first entry that
    // matches and exists as a file wins.
    if (winfs::ListFolder(folder.std(), names)) {
        for (const std::string& entry : names)
            if (AnsiString(entry).AnsiCompareIC(name) == 0 && FileExists(folder + entry)) return folder + entry;
    }
    // With no match, the exact path is returned. A later open then reports the expected name.
    return exact;
}

bool HasScheme(const AnsiString& url, const char* scheme) {
    const std::string& s = url.std();
    const size_t n = std::char_traits<char>::length(scheme);
    return s.size() > n && s.compare(0, n, scheme) == 0 && s[n] == ':';
}

}  // namespace

THelpWebBrowser::THelpWebBrowser(TComponent* AOwner, TWinControl* APanelParent, TWinControl* ATreeParent,
                                 TImageList* ATreeImages, const AnsiString& AProjectFile,
                                 const AnsiString& ATopicPage, THistoryChangeEvent AOnHistoryChange,
                                 TExecScriptEvent AOnExecScript, TTitleChangeEvent AOnTitleChange)
    : TForm(AOwner),
      UrlEdit(nullptr),
      ContentsTree(nullptr),
      PanelParent(APanelParent),
      History(nullptr),
      HandleTreeChange(true),
      HistoryIndex(0),
      OnHistoryChange(std::move(AOnHistoryChange)),
      OnExecScript(std::move(AOnExecScript)),
      OnTitleChange(std::move(AOnTitleChange)),
      Navigating(false),
      Project(nullptr) {
    NameForm(this, "HelpWebBrowser");
    ClientWidth = 400;
    ClientHeight = 300;

    PanelBase = NewPanel(this, this, "PanelBase");
    PanelBase->SetBounds(0, 0, 250, 300);
    // Both navigation events of the control are routed to this form's handlers below.
    CppWebBrowser = new TCppWebBrowser(this);
    CppWebBrowser->Name = "CppWebBrowser";
    CppWebBrowser->Parent = PanelBase;
    CppWebBrowser->Align = alClient;
    CppWebBrowser->OnBeforeNavigate2 = [this](TObject* Sender, const AnsiString& URL, bool& Cancel) {
        CppWebBrowserBeforeNavigate2(Sender, URL, Cancel);
    };
    CppWebBrowser->OnNavigateComplete2 = [this](TObject* Sender, const AnsiString& URL) {
        CppWebBrowserNavigateComplete2(Sender, URL);
    };
    TreeView = new TTreeView(this);
    TreeView->Name = "TreeView";
    TreeView->SetBounds(250, 0, 150, 300);
    TreeView->ReadOnly = true;
    // The tree stays on this form unless a tree parent is given below.
    TreeView->Parent = this;

    HelpFolder = ExtractFilePath(Application->ExeName) + "Help/";
    const AnsiString pages = PageFolder();
    TreeFile = pages + "TempTree.dat";
    JumpPage = pages + "Jump.htm";
    // An empty AProjectFile selects Index.lnd in the program's Help folder, in any letter case.
    ProjectFile = AProjectFile.IsEmpty() ? FileIgnoringCase(HelpFolder, "Index.lnd") : AProjectFile;
    if (!ATopicPage.IsEmpty()) {
        // Only the file name of ATopicPage is kept; the page is always written into the private
        // folder.
        TopicPage = pages + ExtractFileName(ATopicPage);
    } else {
        // Takes the first unused Lantern name. For example, with Lantern0.htm and Lantern1.htm
        // present, the loop stops at Lantern2.htm.
        for (int n = 0;; ++n) {
            TopicPage = pages + "Lantern" + IntToStr(n) + ".htm";
            if (!FileExists(TopicPage)) break;
        }
    }
    // The page exists from now on, so that the next browser takes the
    // next number.
    winfs::WriteWholeFile(TopicPage.std(), "");
    // With a tree parent, the tree moves there, fills it and uses the given images. Otherwise it
    // keeps its fixed bounds on this form.
    if (ATreeParent) {
        TreeView->Parent = ATreeParent;
        TreeView->Align = alClient;
        TreeView->Images = ATreeImages;
    }

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    DoCreate();
}

THelpWebBrowser::~THelpWebBrowser() { BeforeDestruction(); }

// Clears the pointer of an owned control when that control is removed. The null tests in
// FormDestroy, treeID, Navigate and the page commands then see a control freed before this form.
void THelpWebBrowser::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == PanelBase) PanelBase = nullptr;
    if (AComponent == CppWebBrowser) CppWebBrowser = nullptr;
    if (AComponent == TreeView) TreeView = nullptr;
}

void THelpWebBrowser::FormCreate(TObject* Sender) {
    (void)Sender;
    // The panel that holds the page moves into the host's parent. FormDestroy moves it back.
    PanelBase->Parent = PanelParent;
    PanelBase->Align = alClient;
    CppWebBrowser->Align = alClient;
    HandleTreeChange = true;
    try {
        // A project without its [LNPDocuments] section is only reported and still used.
        Project = new TLNP(ProjectFile);
        // A help project always has its document area.
        if (Project->Lines->IndexOf("[LNPDocuments]") < 0)
            InfoBox("ヘルプファイルの形式が正しくありません\n" + ProjectFile);
    } catch (const EFOpenError&) {
        InfoBox("ヘルプファイルを読み込めません\n" + ProjectFile);
        // A project that cannot be opened is reported and replaced by an empty TLNP, so the code
        // below has a Project to use.
        Project = new TLNP("");
    }
    CppWebBrowser->ResourceFolder = ExtractFilePath(ProjectFile);
    try {
        // TIDTVHelpContents reads the contents from a file name, hence this copy. A failed write
        // is only reported.
        Project->Contents->SaveToFile(TreeFile);
    } catch (const EFCreateError&) {
        InfoBox("目次を作成できません\n" + TreeFile);
    }
    ContentsTree = new TIDTVHelpContents(TreeView, "トピック", TreeFile, "", false,
                                         [this](const AnsiString& ID) { OnContentsChange(ID); });
    ContentsTree->DispTree(true);
    SoftwareName = Project->SoftwareName;
    UrlEdit = new TURLEdit;
    History = new TStringList;
    // History starts empty at index 0. UpdateHistoryState then reports both directions disabled.
    HistoryIndex = 0;
    UpdateHistoryState();
}

void THelpWebBrowser::FormDestroy(TObject* Sender) {
    (void)Sender;
    // Controls lent to other parents return to this form, their owner, before it goes. The panel
    // is hidden first.
    if (PanelBase && PanelBase->Parent != this) {
        PanelBase->Visible = false;
        PanelBase->Parent = this;
    }
    if (TreeView && TreeView->Parent != this) TreeView->Parent = this;
    delete ContentsTree;
    ContentsTree = nullptr;
    delete Project;
    Project = nullptr;
    delete UrlEdit;
    UrlEdit = nullptr;
    delete History;
    History = nullptr;
    // Deletes only this browser's own files. Another browser's Lantern page in the same folder
    // stays.
    for (const AnsiString& file : {TopicPage, JumpPage, TreeFile})
        if (FileExists(file)) DeleteFile(file);
    // The folder goes with the last browser that used it.
    const AnsiString folder = ExtractFileDir(TopicPage);
    // The name test keeps the shared temp folder, which is used when PageFolder could not make
    // one, from being removed.
    if (ExtractFileName(folder).Pos("help-") == 1) winfs::RemoveFolder(folder.std());
}

// Finds the tree's own spelling of ID, ignoring case, and returns it in Node; for example, "Intro"
// finds "intro". Returns false when the tree or its control is gone, or when no ID matches.
bool THelpWebBrowser::treeID(const AnsiString& ID, AnsiString& Node) {
    if (!ContentsTree || !TreeView) return false;
    TStringList ids;
    ContentsTree->GetAllIDs(&ids);
    for (int i = 0; i < ids.Count; ++i)
        if (AnsiString(ids.Strings[i]).AnsiCompareIC(ID) == 0) {
            Node = ids.Strings[i];
            return true;
        }
    return false;
}

void THelpWebBrowser::ShowTopic(const AnsiString& TopicID, bool SelectInTree, bool AddToHistory) {
    // Navigating lets the control's own load of TopicPage pass CppWebBrowserBeforeNavigate2
    // instead of being routed.
    Navigating = true;
    AnsiString ID = TopicID;
    // An empty ID means the first topic of the contents.
    if (ID.IsEmpty() && Project && Project->Contents->Count > 0) ID = Project->GetTopicID(0);
    // An unknown ID, or no project, leaves the page, tree and history unchanged.
    if (!Project || !Project->IsTopicID(ID)) {
        Navigating = false;
        return;
    }
    if (SelectInTree) {
        // Only a selection that moves comes back from the tree; that one
        // report is not a click.
        // The root topic's node has the empty ID.
        AnsiString node;
        // Selecting the node that is already selected reports nothing back. The flag would then
        // stay off and swallow the next real click, hence the comparison.
        if (treeID(ID, node) && ContentsTree->GetIDNode(node) != TreeView->GetSelected()) {
            HandleTreeChange = false;
            selectedByShowTopic_ = node;
            ContentsTree->SelectID(node);
        }
    }
    // The title comes from whichever node is selected. With SelectInTree false, that is the node
    // the user just clicked.
    if (TTreeNode* selected = TreeView ? TreeView->GetSelected() : nullptr) {
        try {
            // Exceptions from the title callback are swallowed so the page is still shown.
            if (OnTitleChange) OnTitleChange(selected->Text);
        } catch (...) {
        }
    }
    if (AddToHistory) AddHistory(ID);
    // The project writes the topic's HTML into TopicPage. If that fails, the page already shown
    // stays.
    if (!Project->MakeTopicPage(ID, TopicPage)) {
        Navigating = false;
        return;
    }
    Navigate(UrlEdit->PathToURL(TopicPage));
    // The control shows a local page at once; a page it could not show
    // must not leave every later link to it.
    Navigating = false;
}

void THelpWebBrowser::GoBack() {
    // Index 0 has nothing before it. An index past the list is ignored.
    if (!History || HistoryIndex <= 0 || HistoryIndex >= History->Count) return;
    --HistoryIndex;
    // Moves without adding to history, and reselects the topic in the tree. For example, [A,B,C]
    // at index 2 shows B at index 1.
    ShowTopic(History->Strings[HistoryIndex], true, false);
    UpdateHistoryState();
}

void THelpWebBrowser::GoForward() {
    // At the last entry (index Count-1), nothing lies ahead.
    if (!History || HistoryIndex + 1 >= History->Count) return;
    ++HistoryIndex;
    ShowTopic(History->Strings[HistoryIndex], true, false);
    UpdateHistoryState();
}

void THelpWebBrowser::AddHistory(const AnsiString& ID) {
    while (History->Count > HistoryIndex + 1) History->Delete(History->Count - 1);
    History->Add(ID);
    HistoryIndex = History->Count - 1;
    UpdateHistoryState();
}

void THelpWebBrowser::UpdateHistoryState() {
    bool canGoBack = false;
    bool canGoForward = false;
    if (History && History->Count > 0) {
        // With one entry, both directions are false. With [A,B] at index 0, back is off and
        // forward is on.
        canGoBack = HistoryIndex != 0;
        canGoForward = HistoryIndex != History->Count - 1;
    }
    if (OnHistoryChange) OnHistoryChange(canGoBack, canGoForward);
}

void THelpWebBrowser::Navigate(const AnsiString& URL) {
    if (CppWebBrowser) CppWebBrowser->Navigate2(URL);
}

void THelpWebBrowser::OnContentsChange(const AnsiString& ID) {
    // The first report after ShowTopic selected a node arrives here. The flag is switched back on
    // whatever ID comes with it.
    if (!HandleTreeChange) {
        HandleTreeChange = true;
        const AnsiString own = selectedByShowTopic_;
        selectedByShowTopic_ = AnsiString();
        // The report of ShowTopic's own selection (the root's too, whose
        // ID is empty); a click that came in the meantime reports its own
        // node and is shown.
        if (ID == own) return;
    }
    // A selection cleared reports no topic.
    if (ID.IsEmpty()) return;
    // A click adds its topic to history without reselecting the node it came from.
    ShowTopic(ID, false, true);
}

void THelpWebBrowser::CppWebBrowserBeforeNavigate2(TObject* Sender, const AnsiString& URL, bool& Cancel) {
    (void)Sender;
    // Pos is 1-based, and 0 means there is no '#'.
    const int hash = URL.Pos("#");
    if (hash > 0) {
        // An anchor of the page shown stays with the control; one of any
        // other page is that page's topic.
        const AnsiString document = URL.SubString(1, hash - 1);
        // "#top", or the current page's URL with an anchor, scrolls in place. For example,
        // "other.htm#x" is cancelled and routed as "other.htm".
        if (document.IsEmpty() || document == UrlEdit->PathToURL(TopicPage)) return;
        Cancel = true;
        route(document);
        return;
    }
    // Web and mail links are left to the control.
    if (HasScheme(URL, "http") || HasScheme(URL, "https") || HasScheme(URL, "mailto")) return;
    // During ShowTopic, the control is loading TopicPage itself.
    if (Navigating) return;
    Cancel = true;
    route(URL);
}

void THelpWebBrowser::route(const AnsiString& URL) {
    const AnsiString scheme = UrlEdit->GetScheme(URL);
    AnsiString id;
    // For a file URL, the file name is the topic ID.
    if (scheme == "file") {
        id = UrlEdit->GetFileName(URL);
    } else if (scheme.Length() == 1) {
        id = URL.SubString(URL.LastDelimiter("\\:") + 1, URL.Length());
    } else if (scheme == "script") {
        if (OnExecScript) {
            // Every "script:" is removed, and the rest is handed to OnExecScript.
            OnExecScript(StringReplace(URL, "script:", "", rfReplaceAll));
        } else {
            InfoBox("THelpWebBrowser::CppWebBrowser1BeforeNavigate2 \nExecScriptaが割り当てられていません。");
        }
        return;
    } else if (scheme.IsEmpty()) {
        // A bare name is a page of the project, never a file for the shell.
        id = URL.SubString(URL.LastDelimiter("/\\") + 1, URL.Length());
    } else {
        // Any other scheme is taken whole as the ID.
        id = URL;
    }
    if (!Project || !Project->IsTopicID(id)) {
        InfoBox("リンク先はこのヘルプのトピックではないため、表示できません\n" + URL);
        return;
    }
    // A routed link selects its topic in the tree and adds it to history.
    ShowTopic(id, true, true);
}

void THelpWebBrowser::CppWebBrowserNavigateComplete2(TObject* Sender, const AnsiString& URL) {
    (void)Sender;
    (void)URL;
    // Clears Navigating for a load that finishes after ShowTopic has returned.
    Navigating = false;
}

// Returns the text of the tree node for ID, matched without regard to case. Empty when there is no
// tree or no such ID.
AnsiString THelpWebBrowser::GetTopicCaption(const AnsiString& ID) {
    if (!ContentsTree) return AnsiString();
    AnsiString node;
    if (!treeID(ID, node)) return AnsiString();
    return ContentsTree->GetIDNode(node)->Text;
}

QPrinter* THelpWebBrowser::printer() {
    // The printer is made on first use and kept, so settings from PageSetup carry over to Print.
    if (!printer_) printer_.reset(new QPrinter(QPrinter::HighResolution));
    return printer_.get();
}

// Returns the page unchanged when any <meta …> tag mentions charset, ignoring case. Otherwise it
// inserts a meta tag declaring Shift_JIS.
std::string DeclaringShiftJIS(const std::string& page) {
    std::string lower(page);
    // The lower-case copy keeps the same length and indices as page, so positions found in it
    // apply to page.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Each search resumes 5 characters on, the length of "<meta".
    for (std::size_t meta = lower.find("<meta"); meta != std::string::npos; meta = lower.find("<meta", meta + 5)) {
        const std::size_t end = lower.find('>', meta);
        if (end == std::string::npos) break;
        if (lower.substr(meta, end - meta).find("charset") != std::string::npos) return page;
    }
    const std::string declaration = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";
    // After the opening of the head, else of the document, else first.
    for (const char* tag : {"<head", "<html"}) {
        const std::size_t at = lower.find(tag);
        if (at == std::string::npos) continue;
        // The tag name must end here. "<header" is skipped, while "<head>" and "<head lang=…>" are
        // taken; at the end of the text, the name counts as ended.
        const char next = at + std::strlen(tag) < lower.size() ? lower[at + std::strlen(tag)] : '>';
        if (next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n') continue;
        const std::size_t close = lower.find('>', at);
        // An unclosed tag stops the search, and the declaration goes first.
        if (close == std::string::npos) break;
        // For example, "<html><head><title>" becomes "<html><head>", then "\r\n" and the meta tag,
        // then "<title>".
        return page.substr(0, close + 1) + "\r\n" + declaration + page.substr(close + 1);
    }
    return declaration + "\r\n" + page;
}

void THelpWebBrowser::SaveAs() {
    // Nothing has been shown yet, so there is nothing to save.
    if (!CppWebBrowser || CppWebBrowser->GetLocationURL().IsEmpty()) return;
    // The dialog proposes TopicPage's file name, for example "Lantern0.htm".
    AnsiString fileName = ExtractFileName(TopicPage);
    if (!CurrentDialogHost().SaveFile("名前をつけて保存", "HTML ファイル (*.htm;*.html)|*.htm;*.html|すべてのファイル (*.*)|*.*",
                                      "htm", "", true, fileName))
        return;
    // Writes the control's current HTML source, not TopicPage, with the charset declaration added.
    if (!winfs::ReplaceFileContents(fileName.std(), DeclaringShiftJIS(CppWebBrowser->DocumentSource().std())))
        InfoBox("ファイルを保存できません\n" + fileName);
}

void THelpWebBrowser::PageSetup() {
    // The dialog edits the shared printer, parented to the browser's widget when there is one.
    QPageSetupDialog dialog(printer(), CppWebBrowser ? CppWebBrowser->Widget() : nullptr);
    dialog.exec();
}

void THelpWebBrowser::Print() {
    if (!CppWebBrowser || CppWebBrowser->GetLocationURL().IsEmpty()) return;
    QPrinter* target = printer();
    PrintDialogChoice choice;
    // The dialog fills choice. Cancelling ends here.
    if (!CurrentDialogHost().PrintDialog(target, choice)) return;
    // A file name from the dialog turns this job into a PDF at that path.
    if (!choice.FileName.IsEmpty()) {
        target->setOutputFormat(QPrinter::PdfFormat);
        target->setOutputFileName(QString::fromStdString(winfs::NativePath(choice.FileName.std())));
    }
    target->setCopyCount(choice.Copies);
    target->setCollateCopies(choice.Collate);
    // A page range is set only when the user chose one.
    if (choice.PageNums) target->setFromTo(choice.FromPage, choice.ToPage);
    target->setDocName(ToQString(SoftwareName));
    // Prints the view's whole document with the settings made above.
    CppWebBrowser->View()->document()->print(target);
    if (!choice.FileName.IsEmpty()) {
        // The next job goes to the printer again.
        target->setOutputFileName(QString());
        target->setOutputFormat(QPrinter::NativeFormat);
    }
}

void THelpWebBrowser::ShowProperties() {
    if (!CppWebBrowser || CppWebBrowser->GetLocationURL().IsEmpty()) return;
    // The size shown is the length of the page source as an AnsiString, counted in bytes.
    const AnsiString title = FromQString(CppWebBrowser->View()->documentTitle());
    InfoBox("タイトル: " + title + "\nアドレス: " + CppWebBrowser->GetLocationURL() +
                "\nサイズ: " + IntToStr(CppWebBrowser->DocumentSource().Length()) + " バイト",
            "プロパティ");
}

void THelpWebBrowser::FindInPage() {
    if (!CppWebBrowser) return;
    auto* dialog = new TInputStrQuery(this);
    // The last search text is offered again. It is stored only when the dialog is accepted.
    AnsiString text = findText_;
    const bool accepted = dialog->Execute("ページ内検索", "検索する文字列を入力してください", text, true, false);
    delete dialog;
    if (!accepted) return;
    findText_ = text;
    // A failed search reports the text. findText_ keeps it for the next search.
    if (!CppWebBrowser->FindText(text)) InfoBox("\"" + text + "\" は見つかりませんでした");
}
