/*
 * Tests TIDTreeView, which shows a folder tree read from a tree file of six-field lines and keeps
 * values per node in a sectioned data file, through FolderTree, a subclass that logs every hook
 * call it receives. The fixture places the folder tree and a second tree view, used as a foreign
 * drag source, on a shown form and writes both files into a temporary folder; open() writes the
 * files, builds the controller and calls DispTree. Tests then drive it with key presses, drags, a
 * manual timer and direct calls, and compare the outline, the exact bytes of both files and the
 * message boxes captured by Dialogs(). SetNowSource fixes the clock wherever NewNode makes
 * identifiers, and the fixture resets it afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "FileSystem.h"
#include "Forms.h"
#include "FormsUI.h"
#include "IDTreeView.h"
#include "IDTreeViewer.h"
#include "InputStrQueryForm.h"
#include "SysDateTime.h"
#include "TreeTestSupport.h"

namespace {

// Joins the entries with commas and no trailing separator; an empty list gives an empty string.
std::string Join(TStrings* list) {
    std::string s;
    for (int i = 0; i < list->Count; ++i) s += (i ? "," : "") + list->Strings[i].std();
    return s;
}

// A folder tree that records the hooks it is given.
class FolderTree : public TIDTreeView {
public:
    using TIDTreeView::TIDTreeView;
    // Each hook call as text, in call order.
    std::vector<std::string> calls;
    // Set to false to refuse a drop that the controller would otherwise accept.
    bool acceptDrag = true;
    void DeletedNodes(TStrings* IDs) override { calls.push_back("deleted " + Join(IDs)); }
    void TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) override {
        calls.push_back("over " + SourceName.std() + " " + ID.std() + (Accept ? " yes" : " no"));
        // Logs the acceptance the controller proposed as yes or no, then narrows it with
        // acceptDrag; a refusal is never turned into acceptance.
        Accept = Accept && acceptDrag;
    }
    void MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) override {
        calls.push_back("source " + SourceName.std() + " " + SelectedID.std() + " " + TargetID.std());
    }
    void ChangeID(const AnsiString& ID) override { calls.push_back("change " + ID.std()); }
};

// Root(A(A1 A2) Sys): a system root, a folder with two subfolders, a
// system folder.
const char* const kTree =
    "0,Root,0,0,1,S_ROOT\r\n"
    "1,A,1,2,1,N_20080115093012\r\n"
    "2,A1,1,2,0,N_20080115093013\r\n"
    "2,A2,1,2,0,N_20080115093014\r\n"
    "1,Sys,3,4,0,S_INBOX\r\n";
// A stale section of a folder that is no longer in the tree.
const char* const kData =
    "[S_ROOT]\r\n\r\n[N_20080115093012]\r\nAccountID=\"acc1\"\r\n\r\n[N_20080115093013]\r\n\r\n"
    "[N_20080115093014]\r\n\r\n[S_INBOX]\r\n\r\n[N_20080115093015]\r\n";

class IDTreeViewTest : public ::testing::Test {
protected:
    // Both views sit on a shown form so key presses and drags reach them; the second view's Name,
    // MailList, is the source name the drag hooks report.
    IDTreeViewTest() : form(new TForm(nullptr)) {
        form->ClientWidth = 400;
        form->ClientHeight = 400;
        tree = new TTreeView(form);
        tree->Name = "FolderTree";
        tree->Parent = form;
        tree->SetBounds(0, 0, 200, 400);
        list = new TTreeView(form);
        list->Name = "MailList";
        list->Parent = form;
        list->SetBounds(200, 0, 200, 400);
        form->Show();
        treeFile = dir.file("FTree.tv");
        dataFile = dir.file("FParams.dat");
    }
    // The controller goes before the form that owns its view, and the clock hook is reset so it
    // does not carry over into later tests.
    ~IDTreeViewTest() override {
        folders.reset();
        SetNowSource(nullptr);
        delete form;
    }
    void write(const std::string& path, const std::string& bytes) { ASSERT_TRUE(winfs::WriteWholeFile(path, bytes)); }
    std::string read(const std::string& path) {
        std::string s;
        winfs::ReadWholeFile(path, s);
        return s;
    }
    // Each tree line holds level, caption, image index, selected image index, expanded flag and
    // identifier; sort orders siblings on display.
    FolderTree* open(const char* tree_ = kTree, const char* data = kData, bool sort = false) {
        write(treeFile, tree_);
        write(dataFile, data);
        folders = std::make_unique<FolderTree>(tree, "フォルダ", "メール", treeFile, dataFile, sort);
        folders->DispTree(true);
        return folders.get();
    }
    std::string outline() const { return Outline(tree->Items->GetFirstNode()); }
    TTreeNode* node(const char* text) const { return FindNode(tree, text); }
    // Queues an answer for the next modal input form: it types the text and presses Enter.
    void answerInput(const char* text) {
        Dialogs().AnswerModal([text](TForm* f) {
            auto* dlg = static_cast<TInputStrQuery*>(f);
            dlg->Edit->Text = text;
            PressEnter(dlg->Edit);
            return int(mrNone);
        });
    }

    TempDir dir;
    std::string treeFile, dataFile;
    TForm* form;
    TTreeView* tree;
    TTreeView* list;
    std::unique_ptr<FolderTree> folders;
};

}  // namespace

TEST_F(IDTreeViewTest, TheTreeFileRoundTripsByteForByte) {
    // Captions in Shift_JIS (one with a 0x5C trail byte), one beginning
    // with a tab and one with a blank: each stays at its level as written.
    const std::string bytes = Bytes(
        "30 2C 83 74 83 48 83 8B 83 5F 2C 30 2C 30 2C 31 2C 53 5F 52 4F 4F 54 0D 0A "           // 0,フォルダ,0,0,1,S_ROOT
        "31 2C 8E F3 90 4D 94 A0 2C 31 2C 32 2C 30 2C 53 5F 49 4E 42 4F 58 0D 0A "              // 1,受信箱,1,2,0,S_INBOX
        "31 2C 83 5C 83 74 83 67 2C 33 2C 34 2C 31 2C 4E 5F 32 30 30 38 30 31 31 35 30 39 33 30 31 32 0D 0A "  // 1,ソフト,3,4,1,N_...12
        "32 2C 09 83 5E 83 75 2C 31 2C 32 2C 30 2C 4E 5F 32 30 30 38 30 31 31 35 30 39 33 30 31 33 0D 0A "     // 2,<tab>タブ,...
        "32 2C 20 8B F3 94 92 2C 31 2C 32 2C 30 2C 4E 5F 32 30 30 38 30 31 31 35 30 39 33 30 31 34 0D 0A "     // 2, 空白,...
        "31 2C 5A 2C 31 2C 32 2C 30 2C 4E 5F 32 30 30 38 30 31 31 35 30 39 33 30 31 35 0D 0A");               // 1,Z,...
    write(treeFile, bytes);
    write(dataFile, "");
    folders = std::make_unique<FolderTree>(tree, "フォルダ", "メール", treeFile, dataFile, false);
    folders->DispTree(true);
    // Each parent is followed by its children in parentheses, separated by blanks; the leading tab
    // and blank stay part of their captions and do not change the level.
    EXPECT_EQ(outline(), "フォルダ(受信箱 ソフト(\tタブ  空白) Z)");
    // Item indexes follow display order: index 2 is the third line, whose fields give images 3 and
    // 4 and an expanded flag of 1.
    TTreeNode* soft = tree->Items->Item[2];
    EXPECT_EQ(soft->ImageIndex, 3);
    EXPECT_EQ(soft->SelectedIndex, 4);
    EXPECT_TRUE(soft->Expanded);
    EXPECT_FALSE(tree->Items->Item[1]->Expanded);
    EXPECT_EQ(tree->Items->Item[3]->Level, 2);
    EXPECT_EQ(tree->Items->Item[4]->Level, 2);
    TStringList ids;
    folders->GetAllIDs(&ids);
    // Identifiers come in tree file order, even though the data file is empty.
    EXPECT_EQ(Join(&ids), "S_ROOT,S_INBOX,N_20080115093012,N_20080115093013,N_20080115093014,N_20080115093015");
    folders->UpdateTreeList(nullptr, "");
    folders->SaveTreeStruct();
    // After UpdateTreeList and SaveTreeStruct the file equals the input byte for byte.
    EXPECT_EQ(read(treeFile), bytes);
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_FALSE(tree->ShowRoot);
    // Without the expanded states every node is collapsed.
    folders->DispTree(false);
    for (int i = 0; i < tree->Items->Count; ++i) EXPECT_FALSE(tree->Items->Item[i]->Expanded) << i;
}

TEST_F(IDTreeViewTest, ARecordWithoutSixFieldsStopsTheDisplayThere) {
    // The third record has only five fields and no identifier.
    open("0,Root,0,0,1,S_ROOT\r\n1,A,1,2,0,N_1\r\n1,B,1,2,0\r\n1,C,1,2,0,N_3\r\n");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TIDTreeView::DispTree　フィールドの個数が不正(5)");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    // B and C still appear, but only A has its identifier; asking for C's fails with a message.
    EXPECT_EQ(outline(), "Root(A B C)");
    EXPECT_EQ(folders->GetNodeID(node("A")), "N_1");
    Dialogs().Clear();
    EXPECT_EQ(folders->GetNodeID(node("C")), "");
    EXPECT_EQ(Dialogs().Last().text, "TIDTreeView::GetNodeID NodeIDの取得に失敗");
    // Selection changes are passed on again.
    ManualTimerHost clock;
    EXPECT_TRUE(folders->Ready);
    tree->Selected = node("A");
    clock.Advance(50);
    // After the error the controller is Ready, and advancing the manual timer by 50 delivers
    // ChangeID for the newly selected node.
    EXPECT_EQ(folders->calls, std::vector<std::string>{"change N_1"});
}

TEST_F(IDTreeViewTest, SortingPutsTheSystemNodesFirst) {
    open("0,Root,0,0,1,S_ROOT\r\n1,b,1,2,0,N_1\r\n1,z,1,2,0,S_Z\r\n1,a,1,2,0,N_2\r\n", "", true);
    // Nodes with S_ identifiers come first, so z leads; the others follow by caption.
    EXPECT_EQ(outline(), "Root(z a b)");
    // A new node takes its place; the file keeps the unsorted order until
    // the next change of shape.
    SetNowSource([] { return TDateTime(EncodeDate(2008, 1, 15) + EncodeTime(9, 30, 12, 0)); });
    tree->Selected = node("Root");
    answerInput("c");
    // With the clock fixed, the new identifier is N_ followed by the clock's digits down to the
    // second.
    EXPECT_EQ(folders->NewNode(), "N_20080115093012");
    EXPECT_EQ(outline(), "Root(z a b c)");
    answerInput("B2");
    folders->NewNode();
    // B2 lands between b and c, so siblings are not compared in plain byte order.
    EXPECT_EQ(outline(), "Root(z a b B2 c)");
    // New lines carry an expanded flag of 1, and B2 got the following second because the fixed one
    // was already taken.
    EXPECT_EQ(read(treeFile),
              "0,Root,0,0,1,S_ROOT\r\n1,z,1,2,0,S_Z\r\n1,a,1,2,0,N_2\r\n1,b,1,2,0,N_1\r\n1,c,1,2,1,N_20080115093012\r\n"
              "1,B2,1,2,1,N_20080115093013\r\n");
}

TEST_F(IDTreeViewTest, CaptionChecks) {
    open();
    struct Case {
        const char* text;
        bool allowed;
        std::vector<std::string> messages;  // text|caption
    };
    // Messages are written as text|caption: empty and blank-only captions, including one with a
    // full-width space, warn with a caption; a comma is refused; captions already in the tree, the
    // root's included, are duplicates. "a" passes although "A" exists, so the duplicate check
    // respects letter case.
    const Case cases[] = {
        {"New", true, {}},
        {"", false, {"スペースのみの文字のノードは作成できません。|警告"}},
        {"a,b", false, {"名前にコンマを含めることはできません|"}},
        {"　 ", false, {"スペースのみの文字のノードは作成できません。|警告"}},
        {"A2", false, {"すでに同名のフォルダが存在します。同名のフォルダを作成することはできません。|"}},
        {"Root", false, {"すでに同名のフォルダが存在します。同名のフォルダを作成することはできません。|"}},
        {"a", true, {}},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        EXPECT_EQ(folders->IsAllowNodeText(c.text), c.allowed) << c.text;
        std::vector<std::string> shown;
        for (const ShownMessageBox& b : Dialogs().Shown()) shown.push_back(b.text.std() + "|" + b.caption.std());
        EXPECT_EQ(shown, c.messages) << c.text;
    }
}

TEST_F(IDTreeViewTest, RenamingWritesTheTreeFileAndRefusesDuplicates) {
    open();
    tree->Selected = node("A1");
    // Its own caption and another node's caption are both taken.
    for (const char* name : {"A1", "Sys"}) {
        Dialogs().Clear();
        answerInput(name);
        EXPECT_FALSE(folders->RenameSelectedNode());
        EXPECT_EQ(Dialogs().Last().text, "すでに同名のフォルダが存在します。同名のフォルダを作成することはできません。");
    }
    // Refused renames leave the tree file as it was.
    EXPECT_EQ(read(treeFile), kTree);
    answerInput("受信");
    EXPECT_TRUE(folders->RenameSelectedNode());
    // Only the renamed line changes; its level, images, flag and identifier stay.
    EXPECT_EQ(read(treeFile), "0,Root,0,0,1,S_ROOT\r\n1,A,1,2,1,N_20080115093012\r\n2,受信,1,2,0,N_20080115093013\r\n"
                              "2,A2,1,2,0,N_20080115093014\r\n1,Sys,3,4,0,S_INBOX\r\n");
    // For callers that skip the checks, commas become blanks.
    AnsiString text = "a,b,c";
    // RenamingNode replaces every comma in the passed text with a blank, and the caller sees the
    // changed text.
    EXPECT_TRUE(folders->RenamingNode(node("A2"), text));
    EXPECT_EQ(text, "a b c");
    // A system node keeps its caption: no dialog.
    Dialogs().Clear();
    tree->Selected = node("Sys");
    // A system node is refused with a message before any input form opens.
    EXPECT_FALSE(folders->RenameSelectedNode());
    EXPECT_EQ(Dialogs().Last().text, "このフォルダは、名称変更できません。");
    EXPECT_TRUE(Dialogs().ModalForms().empty());
}

TEST_F(IDTreeViewTest, ANodeRenamedInPlaceIsRefusedOrWrittenAtOnce) {
    open();
    tree->SetFocus();
    tree->Selected = node("A2");
    PressKey(tree, Qt::Key_F2);
    ASSERT_TRUE(tree->IsEditing());
    TypeText(tree, "x,y");
    // On Return the comma caption is refused: the node keeps A2 and the file is unchanged.
    PressKey(tree, Qt::Key_Return);
    EXPECT_EQ(Dialogs().Last().text, "名前にコンマを含めることはできません");
    EXPECT_EQ(tree->Items->Item[3]->Text, "A2");
    EXPECT_EQ(read(treeFile), kTree);
    PressKey(tree, Qt::Key_F2);
    TypeText(tree, "xy");
    PressKey(tree, Qt::Key_Return);
    EXPECT_EQ(tree->Items->Item[3]->Text, "xy");
    // An accepted in-place edit is saved to the file at once.
    EXPECT_NE(read(treeFile).find("2,xy,1,2,0,N_20080115093014\r\n"), std::string::npos);
    // A system node opens no edit box.
    Dialogs().Clear();
    tree->Selected = node("Sys");
    PressKey(tree, Qt::Key_F2);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(Dialogs().Last().text, "このフォルダは、名称変更できません。");
}

TEST_F(IDTreeViewTest, NodesCreatedInOneSecondGetDifferentIdentifiers) {
    open();
    // 09:30:12 to :14 are taken by nodes and :15 by a stale data section.
    TDateTime now = EncodeDate(2008, 1, 15) + EncodeTime(9, 30, 12, 500);
    // The half second is dropped, and each new node takes the first later second that no node or
    // section uses: 16, then 17.
    SetNowSource([&] { return now; });
    tree->Selected = node("A1");
    answerInput("X");
    EXPECT_EQ(folders->NewNode(), "N_20080115093016");
    answerInput("Y");
    EXPECT_EQ(folders->NewNode(), "N_20080115093017");
    // A free second is taken as it is.
    now = EncodeDate(2009, 12, 31) + EncodeTime(23, 59, 59, 0);
    answerInput("Z");
    // A time that nothing uses is taken unchanged.
    EXPECT_EQ(folders->NewNode(), "N_20091231235959");
    // New nodes go under the selected node, A1, as its last children.
    EXPECT_EQ(outline(), "Root(A(A1(X Y Z) A2) Sys)");
    EXPECT_EQ(read(treeFile), "0,Root,0,0,1,S_ROOT\r\n1,A,1,2,1,N_20080115093012\r\n2,A1,1,2,0,N_20080115093013\r\n"
                              "3,X,1,2,1,N_20080115093016\r\n3,Y,1,2,1,N_20080115093017\r\n3,Z,1,2,1,N_20091231235959\r\n"
                              "2,A2,1,2,0,N_20080115093014\r\n1,Sys,3,4,0,S_INBOX\r\n");
    // Each new node appends an empty section after the data file's existing text.
    EXPECT_EQ(read(dataFile), std::string(kData) + "\r\n[N_20080115093016]\r\n\r\n[N_20080115093017]\r\n\r\n[N_20091231235959]\r\n");
    // Cancelled: no identifier, nothing written.
    Dialogs().AnswerModal(mrCancel);
    EXPECT_EQ(folders->NewNode(), "");
}

TEST_F(IDTreeViewTest, DeletingAFolderDropsItsSubtreeAndTheirSections) {
    open();
    tree->SetFocus();
    tree->Selected = node("A");
    Dialogs().Answer(IDYES);
    // Delete asks for confirmation first; the queued yes lets it go ahead.
    PressKey(tree, Qt::Key_Delete);
    EXPECT_EQ(Dialogs().Last().text,
              "選択されたフォルダとそれ以下にあるフォルダを削除します。\nフォルダの削除と同時にフォルダ内のメールも削除されます。\n宜しいですか？");
    // DeletedNodes receives the whole subtree's identifiers, parent first.
    EXPECT_EQ(folders->calls.front(), "deleted N_20080115093012,N_20080115093013,N_20080115093014");
    EXPECT_EQ(outline(), "Root(Sys)");
    EXPECT_EQ(read(treeFile), "0,Root,0,0,1,S_ROOT\r\n1,Sys,3,4,0,S_INBOX\r\n");
    // Their sections leave the data file too, while the stale section ending in 15, which no node
    // uses, is kept.
    EXPECT_EQ(read(dataFile), "[S_ROOT]\r\n\r\n[S_INBOX]\r\n\r\n[N_20080115093015]\r\n");
    // The selection went to the next sibling.
    EXPECT_EQ(folders->GetSelectedID(), "S_INBOX");
    // A system node stays.
    Dialogs().Clear();
    tree->Selected = node("Sys");
    // A system node is refused with one message and no confirmation question.
    EXPECT_FALSE(folders->DeleteSelectedNode());
    EXPECT_EQ(Dialogs().Last().text, "このフォルダは削除できません。");
    EXPECT_EQ(Dialogs().Count(), 1u);
}

TEST_F(IDTreeViewTest, SystemNodesStayButOthersMoveUnderThem) {
    open();
    // Dragging a system node is refused and the file stays as it was.
    DragNode(node("Sys"), node("A"));
    EXPECT_EQ(Dialogs().Last().text, "このフォルダは移動できません");
    EXPECT_EQ(read(treeFile), kTree);
    // A2 becomes the last child of Sys; in the file its line moves after Sys and stays at level 2.
    DragNode(node("A2"), node("Sys"));
    EXPECT_EQ(outline(), "Root(A(A1) Sys(A2))");
    EXPECT_EQ(read(treeFile), "0,Root,0,0,1,S_ROOT\r\n1,A,1,2,1,N_20080115093012\r\n2,A1,1,2,0,N_20080115093013\r\n"
                              "1,Sys,3,4,0,S_INBOX\r\n2,A2,1,2,0,N_20080115093014\r\n");
    // A node cannot be moved under one of its own children.
    DragNode(node("A"), node("A1"));
    EXPECT_EQ(Dialogs().Last().text, "移動元が移動先の親にあたるため、\n移動できません");
}

TEST_F(IDTreeViewTest, ADragFromAnotherControlNamesItsSource) {
    open();
    TTreeNode* mail = list->Items->Add(nullptr, "mail");
    list->DragMode = dmAutomatic;
    tree->Selected = node("A1");
    // A drag from the other view: the over hook names that view and the target's identifier with
    // yes, and the drop passes MoveSource the source name, the selected node's identifier and the
    // target's.
    DragNode(mail, node("A2"));
    EXPECT_EQ(folders->calls, (std::vector<std::string>{"over MailList N_20080115093014 yes",
                                                        "source MailList N_20080115093013 N_20080115093014"}));
    // With a system node selected the acceptance starts refused.
    folders->calls.clear();
    tree->Selected = node("Sys");
    DragNode(mail, node("A2"));
    EXPECT_EQ(folders->calls, std::vector<std::string>{"over MailList N_20080115093014 no"});
}

TEST_F(IDTreeViewTest, ValuesPerNode) {
    open();
    // Values are read from the node's section; in the file they are stored in double quotes.
    EXPECT_EQ(folders->GetIDValue("N_20080115093012", "AccountID"), "acc1");
    folders->SetIDValue("N_20080115093013", "AccountID", "acc2");
    folders->SetIDValue("N_20080115093012", "AccountID", "acc3");
    // A value for an identifier with no section appends a new section at the end.
    folders->SetIDValue("N_NEW", "Name", "値");
    EXPECT_EQ(read(dataFile), "[S_ROOT]\r\n\r\n[N_20080115093012]\r\nAccountID=\"acc3\"\r\n\r\n[N_20080115093013]\r\n"
                              "AccountID=\"acc2\"\r\n\r\n[N_20080115093014]\r\n\r\n[S_INBOX]\r\n\r\n[N_20080115093015]\r\n"
                              "\r\n[N_NEW]\r\nName=\"値\"\r\n");
    EXPECT_EQ(folders->GetIDValue("N_NEW", "Name"), "値");
    // An empty section follows the settings text's rule.
    Dialogs().Clear();
    EXPECT_EQ(folders->GetIDValue("S_INBOX", "AccountID"), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "Error:GetValue:渡された文字列リストは空です\n(AccountIDの取得に関して)");
    // This message carries an error caption, unlike the lookup messages below.
    EXPECT_EQ(Dialogs().Last().caption, "エラー");
}

TEST_F(IDTreeViewTest, SearchesByIdentifier) {
    open();
    // An empty identifier selects the root.
    folders->SelectID("");
    EXPECT_EQ(tree->Selected, node("Root"));
    folders->SelectID("N_20080115093014");
    EXPECT_EQ(folders->GetSelectedID(), "N_20080115093014");
    // An unknown identifier leaves the selection unchanged.
    folders->SelectID("N_GONE");
    EXPECT_EQ(folders->GetSelectedNode(), node("A2"));
    EXPECT_EQ(folders->GetNodeText("S_INBOX"), "Sys");
    EXPECT_TRUE(folders->IDExists("S_ROOT"));
    // Identifiers are matched with regard to letter case.
    EXPECT_FALSE(folders->IDExists("s_root"));
    EXPECT_TRUE(folders->IsSystemNode(node("Sys")));
    EXPECT_FALSE(folders->IsSystemNode(node("A")));
    TStringList ids;
    // The subtree list starts with the node itself, then its children.
    folders->GetSubTreeIDs(node("A"), &ids);
    EXPECT_EQ(Join(&ids), "N_20080115093012,N_20080115093013,N_20080115093014");
    EXPECT_EQ(Dialogs().Count(), 0u);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Each failing lookup returns an empty value or nullptr and shows exactly one message with an
    // empty caption; GetNodeText's message includes the total node count, here 5.
    const Case cases[] = {
        {[&] { EXPECT_EQ(folders->GetNodeText("N_GONE"), ""); }, "TIDTreeView::GetNodeText N_GONEのテキスト取得に失敗(総ノード数5)"},
        {[&] { EXPECT_EQ(folders->GetIDNode("N_GONE"), nullptr); }, "TIDTreeView::GetIDNode 内部警告　NodeIDの取得に失敗"},
        {[&] { EXPECT_EQ(folders->GetNodeID(nullptr), ""); }, "TIDTreeView::GetNodeID NodeIDの取得に失敗"},
        {[&] {
             tree->Items->Clear();
             EXPECT_EQ(folders->GetIDNode("S_ROOT"), nullptr);
         },
         "TIDTreeView::GetIDNode このTreeViewはアイテムを持っていません"},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        c.call();
        ASSERT_EQ(Dialogs().Count(), 1u) << c.message;
        EXPECT_EQ(Dialogs().Last().text, c.message);
        EXPECT_EQ(Dialogs().Last().caption, "");
    }
}

TEST_F(IDTreeViewTest, FileFailuresAreReportedAndTheListsKept) {
    open();
    std::string missing = dir.file("none/FTree.tv");
    // Both names point into a missing folder, so every load and save fails, each with its own
    // message naming its file.
    folders->TreeFileName = AnsiString(missing);
    folders->DataFileName = AnsiString(dir.file("none/FParams.dat"));
    folders->LoadTreeStruct();
    folders->LoadTreeParams();
    folders->SaveTreeStruct();
    folders->SaveTreeParams();
    std::vector<std::string> shown = ShownTexts();
    EXPECT_EQ(shown, (std::vector<std::string>{"TIDTreeView::LoadTreeStruct\n" + missing + "の読み込みに失敗",
                                               "TIDTreeView::LoadTreeParams\n" + dir.file("none/FParams.dat") + "の読み込みに失敗",
                                               "TIDTreeView::SaveTreeStruct\n" + missing + "の保存に失敗",
                                               "TIDTreeView::SaveTreeParams\n" + dir.file("none/FParams.dat") + "の保存に失敗"}));
    // The lists in memory keep what was loaded before the failures.
    EXPECT_EQ(folders->TreeList->Text, kTree);
    EXPECT_EQ(folders->DataList->Text, kData);
    // No file names: nothing read, nothing written, nothing said.
    Dialogs().Clear();
    // With empty file names DispTree shows nothing, and the loads and saves are skipped without
    // any message.
    FolderTree bare(list, "グループ", "", "", "", false);
    bare.DispTree(true);
    bare.LoadTreeParams();
    bare.SaveTreeStruct();
    bare.SaveTreeParams();
    EXPECT_EQ(list->Items->Count, 0);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(IDTreeViewTest, AViewerIsReadOnlyAndStill) {
    write(treeFile, kTree);
    write(dataFile, kData);
    struct Contents : TIDTreeViewer {
        using TIDTreeViewer::TIDTreeViewer;
        std::vector<std::string> ids;
        // Only ChangeID is hooked, to show that selection changes still arrive at a viewer.
        void ChangeID(const AnsiString& ID) override { ids.push_back(ID.std()); }
    } viewer(tree, "トピック", "", treeFile, dataFile, false);
    viewer.DispTree(true);
    // The viewer makes the view read-only with manual dragging; F2 and a confirmed Delete then
    // change nothing and show no dialog.
    EXPECT_TRUE(tree->ReadOnly);
    EXPECT_EQ(tree->DragMode, dmManual);
    tree->SetFocus();
    tree->Selected = node("A1");
    PressKey(tree, Qt::Key_F2);
    Dialogs().Answer(IDYES);
    PressKey(tree, Qt::Key_Delete);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(outline(), "Root(A(A1 A2) Sys)");
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(read(treeFile), kTree);
    ManualTimerHost clock;
    tree->Selected = node("Sys");
    clock.Advance(50);
    // A selection change still reaches ChangeID once the timer has advanced.
    EXPECT_EQ(viewer.ids, std::vector<std::string>{"S_INBOX"});
}
