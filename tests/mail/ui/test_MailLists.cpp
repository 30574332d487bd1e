// The mail lists and the folder tree: rows made from a folder's index
// table, opening a mail in the editor, Delete and Shift+Delete with the
// trash, mails dragged onto folders, deleting and renaming a folder, and
// the folder chooser. Real store in a temporary data folder, real widgets.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "../core/MemberTestSupport.h"
#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "FileSystem.h"
#include "InputStrQueryForm.h"
#include "MailEditorLink.h"
#include "SelectFolderForm.h"
#include "SysUtils.h"
#include "TreeTestSupport.h"
#include "UnitLVMDocMain.h"
#include "UnitLVMDocSearch.h"
#include "UnitTVMFolder.h"

namespace {

// Builds a QString straight from a UTF-16 literal; the folder names typed into the input dialog
// below go through it.
QString U(const char16_t* text) { return QString::fromUtf16(text); }

// The editor the store opens: what it was opened on, and its close
// notification.
class EditorLink : public TMailEditorLink {
public:
    // Installing the link here and removing it in the destructor ties the store's editor link to
    // the fixture's lifetime, so no later test reaches a destroyed object.
    EditorLink() { SetMailEditorLink(this); }
    ~EditorLink() override { SetMailEditorLink(nullptr); }
    // Keeps only folder, record and subject as one string, e.g. "S_IMCOMPLETE,0,下書き", plus the
    // close callback, so a test can count opens and later end the editing mark itself.
    void EditMail(const AnsiString& FolderID, int RecordID, const AnsiString&, const AnsiString&, const AnsiString&,
                  const AnsiString&, bool, const AnsiString&, const AnsiString& Subject, const AnsiString&, bool,
                  TStrings*, TEditCloseEvent OnClose) override {
        opened.push_back(FolderID.std() + "," + IntToStr(RecordID).std() + "," + Subject.std());
        onClose = OnClose;
    }
    std::vector<std::string> opened;
    // Empty until the first EditMail; calling it with an item ID from MakeItemID tells the list
    // that editor closed.
    TEditCloseEvent onClose;
};

class MailListTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    TreeDirectory groups;
    EditorLink editor;
    std::unique_ptr<TDocManager> store;
    // The process-wide DocManager from before this test, put back in TearDown so the global never
    // points at the store this fixture destroys.
    TDocManager* savedStore = nullptr;
    AnsiString account;
    TForm* form = nullptr;
    TListView* LVDocuments = nullptr;
    TTreeView* TVFolder = nullptr;
    TLVMDocMain* list = nullptr;
    TTVMFolder* tree = nullptr;

    // The order matters: the default files and the account are written before the store exists,
    // and DocManager points at the new store before the list and tree are built on it.
    void SetUp() override {
        const std::string defaults = std::string(CORVANE_SOURCE_DIR) + "/data/default/";
        for (const char* name : {"Tags.def", "FTree.tv", "FParams.dat"})
            WriteFile(data.file(name), ReadFile(defaults + name));
        account = WriteMainAccount(data);
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->SystemPath.std(), 0755));
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->TempPath.std(), 0755));
        store = std::make_unique<TDocManager>(Application);
        savedStore = DocManager;
        DocManager = store.get();

        form = new TForm(nullptr);
        form->Caption = "Corvane";
        form->ClientWidth = 700;
        form->ClientHeight = 260;
        TVFolder = new TTreeView(form);
        TVFolder->Name = "TVFolder";
        TVFolder->SetBounds(4, 4, 200, 252);
        TVFolder->Images = TTVMFolder::NewFolderImages(form);
        TVFolder->Parent = form;
        LVDocuments = new TListView(form);
        LVDocuments->Name = "LVDocuments";
        LVDocuments->ViewStyle = vsReport;
        LVDocuments->MultiSelect = true;
        LVDocuments->DragMode = dmAutomatic;
        LVDocuments->SetBounds(208, 4, 488, 252);
        LVDocuments->Parent = form;
        list = new TLVMDocMain(LVDocuments, "メール");
        // Each entry is a caption and a width joined by a comma, with "|" between entries; the
        // first column becomes the row's Caption and the other four its SubItems, which is why
        // subjects() reads SubItems[2].
        list->SetColumns("送信アカウント,100|送信先グループ,100|送信予定日時,70|件名,150|作成日時,70");
        tree = new TTVMFolder(TVFolder, "フォルダ", "メール", AnsiString(data.file("FTree.tv")),
                              AnsiString(data.file("FParams.dat")), true);
        // With this link, a folder selected in the tree is shown in LVDocuments.
        tree->MailList = list;
        form->Show();
        // Lets the first show settle before the dialog log is cleared, so boxes from setup are
        // never counted by a test.
        ProcessEvents();
        Dialogs().Clear();
    }
    // The controllers are deleted before the form, which owns the widgets they hold.
    void TearDown() override {
        delete tree;
        delete list;
        delete form;
        DocManager = savedStore;
    }

    // Returns the record ID from AddMail (the test below treats -1 as failure); the dates, account
    // and body are fixed, so rows differ only in subject, image and sender.
    int add(const AnsiString& folder, const char* subject, int image = 1, const char* from = "山田") {
        TStringList none;
        return store->AddMail(folder, "2026/12/14 10:00:00", account, from, "a@example.jp", false, "宛先",
                              "2026/12/24 09:00:00", subject, "本文", &none, image);
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> r;
        for (int i = 0; i < LVDocuments->Items->Count; ++i) r.push_back(LVDocuments->Items->Item[i]->Caption.std());
        return r;
    }
    std::vector<std::string> subjects() const {
        std::vector<std::string> r;
        for (int i = 0; i < LVDocuments->Items->Count; ++i)
            r.push_back(LVDocuments->Items->Item[i]->SubItems->Strings[2].std());
        return r;
    }
    // Focus comes first so later key presses reach the list; the selection is cleared because the
    // list is multi-select and SelectIndex alone would add to it.
    void selectRow(int index) {
        LVDocuments->SetFocus();
        LVDocuments->ClearSelection();
        list->SelectIndex(index);
        ProcessEvents();
    }
};

// A drag with the mouse from a row of the list onto a node of the tree,
// every event going to the list as the mouse grab has it.
void DragRowToNode(TListView* lv, TListItem* row, TTreeNode* node) {
    // Both ends are in the list's viewport coordinates: the start is the row label's centre, the
    // end is the node's centre mapped through global coordinates.
    auto* view = static_cast<QAbstractItemView*>(lv->Widget());
    QWidget* vp = view->viewport();
    TRect r = row->DisplayRect(drLabel);
    QPoint a = vp->mapFrom(lv->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QPoint b = vp->mapFromGlobal(node->TreeView->Widget()->mapToGlobal(NodeCentre(node)));
    auto send = [vp](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    // A first short move of 12 pixels with the button held starts the drag before the jump onto
    // the node.
    send(QEvent::MouseMove, a + QPoint(12, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

TEST_F(MailListTest, ARowShowsTheIndexFieldsAndItsImageOnlyWhenOneCharacter) {
    struct Case {
        const char* image;
        int shown;
    } cases[] = {{"1", 1}, {"2", 2}, {"", 0}, {"12", 0}, {"x", 0}};
    for (const Case& c : cases) {
        int r = add("S_SENDPOST", "件名");
        ASSERT_NE(r, -1);
        // Overwrites the image that add stored, so each row's index comes only from the case's
        // string.
        store->SetMailField("S_SENDPOST", r, "ImageIndex", c.image);
    }
    // ShowFolder returns the number of rows it made.
    EXPECT_EQ(list->ShowFolder("S_SENDPOST", -1), 5);
    ASSERT_EQ(LVDocuments->Items->Count, 5);
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    for (int i = 0; i < 5; ++i) {
        TListItem* item = LVDocuments->Items->Item[i];
        // Row order follows GetMailIDList's order, and the item ID is "folder,record".
        EXPECT_EQ(list->GetItemID(item), "S_SENDPOST," + ids.Strings[i]);
        EXPECT_EQ(item->ImageIndex, cases[i].shown) << cases[i].image;
        EXPECT_EQ(item->Caption, "山田");
        ASSERT_EQ(item->SubItems->Count, 4);
        EXPECT_EQ(item->SubItems->Strings[0], "宛先");
        EXPECT_EQ(item->SubItems->Strings[1], "2026/12/24 09:00:00");
        EXPECT_EQ(item->SubItems->Strings[2], "件名");
        EXPECT_EQ(item->SubItems->Strings[3], "2026/12/14 10:00:00");
    }
    // With no record asked for, the last row is selected.
    AnsiString folder;
    int record = -1;
    ASSERT_TRUE(list->GetSelectedMail(folder, record));
    EXPECT_EQ(folder, "S_SENDPOST");
    // The fifth ID is the last row's record.
    EXPECT_EQ(IntToStr(record), ids.Strings[4]);
    SaveFormShot(form, "MailList");
}

TEST_F(MailListTest, ShowFolderSelectsTheRecordAskedForAndCountsTheMails) {
    int a = add("S_SENDPOST", "一");
    int b = add("S_SENDPOST", "二");
    add("S_SENDPOST", "三");
    EXPECT_EQ(list->ShowFolder("S_SENDPOST", b), 3);
    EXPECT_EQ(list->GetSelectedID(), TLVMDocuments::MakeItemID("S_SENDPOST", b));
    // Mode 1 rewrites the row of that record only, and nothing for a
    // record the table lacks.
    store->SetMailField("S_SENDPOST", a, "DispSubject", "改");
    list->OpenFolder("S_SENDPOST");
    list->SetMail("S_SENDPOST", a, "", 1);
    // Record 999 is not in the table, so no row is added or changed and the list keeps three rows.
    list->SetMail("S_SENDPOST", 999, "", 1);
    list->CloseFolder();
    EXPECT_EQ(subjects(), (std::vector<std::string>{"改", "二", "三"}));
    // An empty folder gives 0 rows, and then GetSelectedMail reports no selection.
    EXPECT_EQ(list->ShowFolder("S_TRASH", -1), 0);
    EXPECT_EQ(LVDocuments->Items->Count, 0);
    AnsiString folder;
    int record = -1;
    EXPECT_FALSE(list->GetSelectedMail(folder, record));
}

// Plain Delete outside the trash moves the mail without a box; Shift+Delete, or any Delete inside
// the trash, asks first, and only IDYES deletes for good.
TEST_F(MailListTest, DeleteMovesToTheTrashShiftDeleteOrTheTrashAsksFirst) {
    struct Case {
        const char* folder;
        Qt::KeyboardModifiers keys;
        int answer;  // 0: no box expected
        int leftInFolder;
        int inTrash;
    } cases[] = {
        {"S_SENDPOST", Qt::NoModifier, 0, 0, 1},
        {"S_SENDPOST", Qt::ShiftModifier, IDNO, 1, 0},
        {"S_SENDPOST", Qt::ShiftModifier, IDYES, 0, 0},
        {"S_TRASH", Qt::NoModifier, IDNO, 1, 1},
        {"S_TRASH", Qt::NoModifier, IDYES, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.keys ? " shift" : "") + " " + std::to_string(c.answer));
        // Both folders are emptied before each case so the counts below start from zero.
        for (const char* f : {"S_SENDPOST", "S_TRASH"}) {
            TStringList all;
            store->GetMailIDList(f, &all);
            store->DeleteMails(f, &all);
        }
        const int r = add(c.folder, "消す");
        // The GlobalID is read before deleting, because the mail's text is looked up by it
        // afterwards.
        const AnsiString globalID = store->GetMailField(c.folder, r, "GlobalID");
        list->ShowFolder(c.folder, -1);
        selectRow(0);
        Dialogs().Clear();
        // The answer is queued before the key press, since the box is modal and is answered from
        // inside the press.
        if (c.answer) Dialogs().Answer(c.answer);
        PressKey(LVDocuments, Qt::Key_Delete, c.keys);
        if (c.answer) {
            ASSERT_EQ(Dialogs().Shown().size(), 1u);
            EXPECT_EQ(Dialogs().Shown()[0].text, "選択されたメールを完全に削除します。\n宜しいですか？");
            EXPECT_EQ(Dialogs().Shown()[0].caption, "");
            EXPECT_EQ(Dialogs().Shown()[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
        } else {
            EXPECT_TRUE(Dialogs().Shown().empty());
        }
        EXPECT_EQ(store->GetMailCount(c.folder), c.leftInFolder);
        EXPECT_EQ(LVDocuments->Items->Count, c.leftInFolder);
        // For the trash cases the folder and the trash are the same, so the trash holds just what
        // was left in the folder.
        EXPECT_EQ(store->GetMailCount("S_TRASH"), std::string(c.folder) == "S_TRASH" ? c.leftInFolder : c.inTrash);
        // A mail deleted for good loses its text too; a moved one keeps it.
        const bool kept = c.leftInFolder + c.inTrash > 0;
        // E.g. Shift+Delete answered IDYES: 0 left plus 0 in the trash, so kept is false and the
        // text must be empty.
        EXPECT_EQ(store->GetMailText(globalID).IsEmpty(), !kept);
    }
}

TEST_F(MailListTest, EnterOpensTheEditorAndTheRowStaysMarkedUntilItCloses) {
    int r = add("S_IMCOMPLETE", "下書き");
    list->ShowFolder("S_IMCOMPLETE", -1);
    selectRow(0);
    PressEnter(LVDocuments);
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0], "S_IMCOMPLETE," + std::to_string(r) + ",下書き");
    const AnsiString id = TLVMDocuments::MakeItemID("S_IMCOMPLETE", r);
    EXPECT_TRUE(list->IsEditingID(id));
    // While it is open it is neither opened again nor deleted.
    PressEnter(LVDocuments);
    EXPECT_EQ(editor.opened.size(), 1u);
    ASSERT_TRUE(editor.onClose);
    // Closing with the row's item ID clears the mark, after which Enter opens the editor a second
    // time.
    editor.onClose(id);
    EXPECT_FALSE(list->IsEditingID(id));
    PressEnter(LVDocuments);
    EXPECT_EQ(editor.opened.size(), 2u);
}

TEST_F(MailListTest, ANewSelectionIsShownInTheViewer) {
    add("S_SENDPOST", "一");
    int b = add("S_SENDPOST", "二");
    std::vector<std::string> shown;
    // ShowFolder with -1 selects the last row, so after the events are processed the viewer's last
    // call names record b.
    list->OnShowMail = [&](const AnsiString& f, int r) { shown.push_back(f.std() + "," + std::to_string(r)); };
    list->ShowFolder("S_SENDPOST", -1);
    ProcessEvents();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "S_SENDPOST," + std::to_string(b));
}

TEST_F(MailListTest, TheSearchListMovesToTheTrashAndOpensTheEditor) {
    auto* search = new TLVMDocSearch(LVDocuments, "メール");
    int r = add("S_SENDED", "送った");
    search->OpenFolder("S_SENDED");
    // Mode 0 adds the row, and the third argument (the folder name) fills a fifth sub item that
    // the main list does not have.
    search->SetMail("S_SENDED", r, "送信済みメール", 0);
    search->CloseFolder();
    ASSERT_EQ(LVDocuments->Items->Count, 1);
    EXPECT_EQ(LVDocuments->Items->Item[0]->SubItems->Strings[4], "送信済みメール");
    LVDocuments->SetFocus();
    search->SelectIndex(0);
    PressEnter(LVDocuments);
    ASSERT_EQ(editor.opened.size(), 1u);
    // The editor is closed first because a row still being edited is not deleted.
    editor.onClose(TLVMDocuments::MakeItemID("S_SENDED", r));
    // The plain question of every list, then the mail goes to the trash.
    Dialogs().Answer(IDYES);
    PressKey(LVDocuments, Qt::Key_Delete);
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "選択されたメールを削除します。宜しいですか？");
    EXPECT_EQ(store->GetMailCount("S_SENDED"), 0);
    EXPECT_EQ(store->GetMailCount("S_TRASH"), 1);
    EXPECT_EQ(LVDocuments->Items->Count, 0);
    delete search;
}

TEST_F(MailListTest, SelectingAFolderShowsItsMails) {
    add("S_TRASH", "捨てた");
    tree->SelectID("S_TRASH");
    // The list follows the tree's selection after events run, so the test polls the shown folder
    // instead of checking at once.
    EXPECT_TRUE(WaitFor([&] { return list->ShownFolderID == "S_TRASH"; }));
    EXPECT_EQ(subjects(), (std::vector<std::string>{"捨てた"}));
}

TEST_F(MailListTest, MailsDropOnAnyFolderButTheRootAndTheSentFolder) {
    struct Case {
        const char* target;
        const char* folderID;
        bool moves;
    } cases[] = {{"Corvane", "S_KX", false},
                 {"送信済みメール", "S_SENDED", false},
                 {"ゴミ箱", "S_TRASH", true},
                 {"未完成メールボックス", "S_IMCOMPLETE", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderID);
        TStringList all;
        store->GetMailIDList("S_SENDPOST", &all);
        store->DeleteMails("S_SENDPOST", &all);
        add("S_SENDPOST", "一");
        add("S_SENDPOST", "二");
        // The tree's selection makes S_SENDPOST the folder shown, and ShowFolder then fills the
        // list with the two mails added for this case.
        tree->SelectID("S_SENDPOST");
        ASSERT_TRUE(WaitFor([&] { return list->ShownFolderID == "S_SENDPOST"; }));
        list->ShowFolder("S_SENDPOST", -1);
        ASSERT_EQ(LVDocuments->Items->Count, 2);
        // Taken per case because the trash keeps the mails moved into it by earlier cases.
        const int before = store->GetMailCount(c.folderID);
        LVDocuments->SelectAll();
        ProcessEvents();
        bool accepted = true;
        // Starting from true shows the call only clears the flag for a target this list refuses.
        tree->TreeViewDragOverEx("LVDocuments", c.folderID, accepted);
        EXPECT_EQ(accepted, c.moves);
        // The drag starts on the first row, but with all rows selected both mails are moved.
        DragRowToNode(LVDocuments, LVDocuments->Items->Item[0], FindNode(TVFolder, c.target));
        ProcessEvents();
        EXPECT_EQ(store->GetMailCount("S_SENDPOST"), c.moves ? 0 : 2);
        EXPECT_EQ(store->GetMailCount(c.folderID), before + (c.moves ? 2 : 0));
        // The folder shown is displayed again.
        EXPECT_EQ(LVDocuments->Items->Count, c.moves ? 0 : 2);
    }
    // Any other source keeps the base's answer.
    bool accepted = true;
    tree->TreeViewDragOverEx("LVMembers", "S_KX", accepted);
    EXPECT_TRUE(accepted);
}

TEST_F(MailListTest, ADeletedFolderLosesItsTableAndTheRootIsShown) {
    tree->SelectID("S_KX");
    // The callback fills the name dialog and presses Enter; returning mrNone leaves closing to the
    // dialog's own Enter handling.
    Dialogs().AnswerModal([](TForm* f) {
        auto* dlg = static_cast<TInputStrQuery*>(f);
        dlg->Edit->Text = "";
        TypeText(dlg->Edit, U(u"仕事"));
        PressEnter(dlg->Edit);
        return int(mrNone);
    });
    const AnsiString id = tree->NewNode();
    ASSERT_FALSE(id.IsEmpty());
    // The first mail of a new folder's table gets record 0.
    ASSERT_EQ(add(id, "仕事のメール"), 0);
    // The table file exists once the folder holds a mail; deleting the folder must remove it.
    const std::string file = store->GetFolderFileName(id).std();
    ASSERT_TRUE(FileExists(AnsiString(file)));
    tree->SelectID(id);
    ASSERT_TRUE(WaitFor([&] { return list->ShownFolderID == id; }));
    TVFolder->SetFocus();
    Dialogs().Clear();
    Dialogs().Answer(IDYES);
    PressKey(TVFolder, Qt::Key_Delete);
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text,
              "選択されたフォルダとそれ以下にあるフォルダを削除します。\nフォルダの削除と同時にフォルダ内のメールも削除され"
              "ます。\n宜しいですか？");
    EXPECT_FALSE(FileExists(AnsiString(file)));
    EXPECT_FALSE(tree->IDExists(id));
    ProcessEvents();
    // After the deletion, both the list and the tree fall back to the root S_KX.
    EXPECT_EQ(list->ShownFolderID, "S_KX");
    EXPECT_EQ(tree->GetSelectedID(), "S_KX");
    // The system folders keep their tables.
    for (const char* f : {"S_SENDPOST", "S_TRASH"}) {
        add(f, "残る");
        EXPECT_TRUE(FileExists(store->GetFolderFileName(f)));
    }
}

TEST_F(MailListTest, F2RenamesTheSelectedFolder) {
    tree->SelectID("S_KX");
    Dialogs().AnswerModal([](TForm* f) {
        auto* dlg = static_cast<TInputStrQuery*>(f);
        dlg->Edit->Text = "";
        TypeText(dlg->Edit, U(u"仕事"));
        PressEnter(dlg->Edit);
        return int(mrNone);
    });
    const AnsiString id = tree->NewNode();
    ASSERT_FALSE(id.IsEmpty());
    tree->SelectID(id);
    TVFolder->SetFocus();
    // This second queued answer serves the rename dialog that F2 opens, typing the new name.
    Dialogs().AnswerModal([](TForm* f) {
        auto* dlg = static_cast<TInputStrQuery*>(f);
        dlg->Edit->Text = "";
        TypeText(dlg->Edit, U(u"私用"));
        PressEnter(dlg->Edit);
        return int(mrNone);
    });
    PressKey(TVFolder, Qt::Key_F2);
    EXPECT_EQ(tree->GetNodeText(id), "私用");
    const std::string file = ReadFile(data.file("FTree.tv"));
    const size_t line = file.find("\r\n1,私用,1,2,");
    ASSERT_NE(line, std::string::npos) << file;
    EXPECT_EQ(file.substr(file.find("\r\n", line + 2) - id.Length(), id.Length()), id.std());
}

TEST_F(MailListTest, TheFolderChooserGivesTheChosenFolderAndItsName) {
    struct Case {
        const char* initial;
        int key;
        const char* node;  // clicked before the key; nullptr: none
        bool ok;
        const char* id;
        const char* name;
    } cases[] = {{"S_SENDPOST", Qt::Key_Return, nullptr, true, "S_SENDPOST", "送信ポスト"},
                 {"S_SENDPOST", Qt::Key_Return, "ゴミ箱", true, "S_TRASH", "ゴミ箱"},
                 {"S_TRASH", Qt::Key_Escape, nullptr, false, "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // An empty third argument leaves the default guide text.
        auto* dlg = new TSelectMailFolder(Application, c.initial, "");
        EXPECT_EQ(dlg->Caption, "フォルダの選択");
        EXPECT_EQ(dlg->LabelGuide->Caption, "フォルダを選択してください。");
        EXPECT_EQ(dlg->Tree->GetSelectedID(), c.initial);
        Dialogs().AnswerModal([&](TForm*) {
            SaveFormShot(dlg, "SelectMailFolder");
            // Selecting a node before the key changes the answer; with nullptr the initial folder
            // stays selected.
            if (c.node) dlg->TVFolders->Selected = FindNode(dlg->TVFolders, c.node);
            dlg->TVFolders->SetFocus();
            if (c.key == Qt::Key_Return) PressEnter(dlg->TVFolders);
            else PressEsc(dlg->TVFolders);
            return int(mrNone);
        });
        dlg->ShowModal();
        // Enter gives IsOK 1 with the selected folder's ID and name; Escape gives 0 and leaves
        // both empty.
        EXPECT_EQ(dlg->IsOK, c.ok ? 1 : 0);
        EXPECT_EQ(dlg->FolderID, c.id);
        EXPECT_EQ(dlg->FolderName, c.name);
        delete dlg;
    }
    // A guide of the caller's replaces the default one; the new-folder
    // button does nothing.
    auto* dlg = new TSelectMailFolder(Application, "", "移動先のフォルダを選択してください。");
    EXPECT_EQ(dlg->LabelGuide->Caption, "移動先のフォルダを選択してください。");
    const int nodes = dlg->TVFolders->Items->Count;
    // The node count and the empty dialog log show the click added no folder and opened no box.
    dlg->ButtonNew->Click();
    EXPECT_EQ(dlg->TVFolders->Items->Count, nodes);
    EXPECT_TRUE(Dialogs().Shown().empty());
    delete dlg;
}

TEST_F(MailListTest, AnEditorClosingAfterItsListIsGoneTellsNoOneAndAGoneMailOpensNothing) {
    int r = add("S_SENDED", "送った");
    auto* search = new TLVMDocSearch(LVDocuments, "メール");
    search->OpenFolder("S_SENDED");
    search->SetMail("S_SENDED", r, "", 0);
    search->CloseFolder();
    LVDocuments->SetFocus();
    search->SelectIndex(0);
    PressEnter(LVDocuments);
    ASSERT_EQ(editor.opened.size(), 1u);
    // The search list goes while its editor is still open, so the close callback below must find
    // no list to tell.
    delete search;
    editor.onClose(TLVMDocuments::MakeItemID("S_SENDED", r));  // the search window closed first

    // The main list's row of a mail deleted meanwhile: nothing opens and
    // the row is not left marked.
    list->ShowFolder("S_SENDED", -1);
    // The row stays in the list but its record is gone from the store, so Enter has nothing to
    // open.
    store->DeleteMail("S_SENDED", r);
    selectRow(0);
    PressEnter(LVDocuments);
    // No second open, no editing mark left on the row, and no box.
    EXPECT_EQ(editor.opened.size(), 1u);
    EXPECT_FALSE(list->IsEditingID(TLVMDocuments::MakeItemID("S_SENDED", r)));
    EXPECT_TRUE(Dialogs().Shown().empty());
}
