// The group trees and the group chooser on a data folder that starts from
// the shipped default data: groups made, renamed, given properties,
// moved and deleted through the tree's keys, the mouse and the group
// editor, and the chooser answering as its flags say.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>

#include "AccountManagerForm.h"
#include "GroupTestSupport.h"
#include "IDTVGroup.h"
#include "IDTVSelGroup.h"
#include "QtDialogHost.h"
#include "SelectGroupForm.h"
#include "TreeTestSupport.h"

namespace {

// The ids the tests expect the first, second and third new group to get, in the order they are
// made; makeThreeGroups asserts each NewGroup result against the next one.
const char* const kGroup1 = "N_20261214100000";
const char* const kGroup2 = "N_20261214100001";
const char* const kGroup3 = "N_20261214100002";

// The section lines of a data file, in order: "[S_KX] [N_...]".
std::string Sections(const std::string& bytes) {
    std::string s;
    size_t at = 0;
    // Each pass takes the text from a '[' up to the next ']' inclusive and resumes the search at
    // that ']'. So "[S_KX]\r\nA=1\r\n[N_1]\r\n" gives "[S_KX] [N_1]". Any '[' counts, not only one
    // that opens a line.
    while ((at = bytes.find('[', at)) != std::string::npos) {
        const size_t end = bytes.find(']', at);
        // The space goes only between sections, so the result has no leading or trailing blank.
        if (!s.empty()) s += " ";
        s += bytes.substr(at, end + 1 - at);
        at = end;
    }
    return s;
}

// A bare form holds the group tree on the left and a second tree named LVMembers on the right as a
// drag source. The group-tree object is made only by open(), so each test chooses when the data
// files are first read.
class GroupTreeTest : public ::testing::Test {
protected:
    GroupTreeTest() : form(new TForm(nullptr)) {
        form->ClientWidth = 400;
        form->ClientHeight = 300;
        // Both trees are owned by the form and go when it is deleted.
        tree = new TTreeView(form);
        tree->Name = "TVGroups";
        tree->Parent = form;
        tree->SetBounds(0, 0, 200, 300);
        // A drag source of the tests' own, named as the member list is.
        source = new TTreeView(form);
        source->Name = "LVMembers";
        source->Parent = form;
        source->SetBounds(200, 0, 200, 300);
        form->Show();
    }
    // The group-tree object is released first, while the tree it was given still exists; deleting
    // the form then deletes both trees.
    ~GroupTreeTest() override {
        groups.reset();
        delete form;
    }
    // Builds a group tree over tree, reading GTree.tv and GParams.dat from the test's data folder.
    // Called again, it replaces the previous object, which is how a test re-reads what was
    // written.
    TIDTVGroup* open() {
        groups = std::make_unique<TIDTVSelGroup>(tree, "グループ", "メンバー", AnsiString(data.file("GTree.tv")),
                                                 AnsiString(data.file("GParams.dat")), true);
        return groups.get();
    }
    // Root(営業部(東京) 総務部): three groups made through the group editor.
    void makeThreeGroups() {
        open();
        // The queued answer fills the next group editor. NewGroup puts the new group under the
        // selected node, and a just-made group is selected, so 東京 lands under 営業部.
        AnswerGroupEditor(U(u"営業部"));
        ASSERT_EQ(groups->NewGroup(), kGroup1);
        AnswerGroupEditor(U(u"東京"));
        ASSERT_EQ(groups->NewGroup(), kGroup2);
        // The root is selected again so that 総務部 goes to the top level, beside 営業部.
        groups->SelectID("S_KX");
        AnswerGroupEditor(U(u"総務部"));
        ASSERT_EQ(groups->NewGroup(), kGroup3);
        // Messages from the setup are dropped, so tests count only their own.
        Dialogs().Clear();
    }
    // Gives a node's name followed by its children in parentheses, separated by spaces, e.g.
    // "Corvane(営業部(東京) 総務部)".
    std::string outline() const { return Outline(tree->Items->GetFirstNode()); }

    GroupData data;
    TForm* form;
    TTreeView* tree;
    TTreeView* source;
    std::unique_ptr<TIDTVGroup> groups;
};

}  // namespace

TEST_F(GroupTreeTest, TheDefaultDataFolderShowsTheRootAlone) {
    open();
    // The shipped data holds the root node alone, which HasGroups does not count as a group.
    EXPECT_EQ(outline(), "Corvane");
    EXPECT_FALSE(groups->HasGroups());
    EXPECT_EQ(groups->GetNodeID(tree->Items->GetFirstNode()), "S_KX");
    EXPECT_EQ(tree->ChangeDelay, 300);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(GroupTreeTest, ANewGroupIsStoredWithoutCommasAndWithItsAccount) {
    data.addAccounts();
    open();
    Dialogs().AnswerModal([](TForm* f) {
        auto* dlg = static_cast<TEditGroup*>(f);
        EXPECT_EQ(dlg->Caption, "グループの新規作成");
        EXPECT_EQ(dlg->EDGroupName->Text, "");
        EXPECT_EQ(LinesOf(dlg->CBAccount->Items), (std::vector<std::string>{"関連づけない", "本社", "支店"}));
        EXPECT_EQ(dlg->CBAccount->ItemIndex, 0);
        // The comma typed here is absent from the stored name: the tree file below holds 営業部, and
        // that file's fields are separated by commas.
        TypeText(dlg->EDGroupName, U(u"営業,部"));
        // Index 0 is 関連づけない, so index 2 is 支店, whose id the GParams.dat check below expects as
        // data.account2.
        dlg->CBAccount->ItemIndex = 2;
        PressEnter(dlg->EDGroupName);
        return int(mrNone);
    });
    EXPECT_EQ(groups->NewGroup(), kGroup1);
    // A subgroup of the group just made (it is selected), with no account.
    AnswerGroupEditor(U(u"東京"));
    EXPECT_EQ(groups->NewGroup(), kGroup2);

    EXPECT_EQ(outline(), "Corvane(営業部(東京))");
    EXPECT_EQ(groups->GetSelectedID(), kGroup2);
    EXPECT_TRUE(groups->HasGroups());
    // In each tree line the first field is the depth (0 for the root, 2 for 東京 under 営業部) and the
    // last is the group id.
    EXPECT_EQ(data.read("GTree.tv"),
              "0,Corvane,0,0,1,S_KX\r\n"
              "1,営業部,1,2,0,N_20261214100000\r\n"
              "2,東京,1,2,0,N_20261214100001\r\n");
    // One section per group, in the order the groups were made, after the root's.
    EXPECT_EQ(Sections(data.read("GParams.dat")), "[S_KX] [N_20261214100000] [N_20261214100001]");
    // The account id is written quoted, on the line right after the group's section header.
    EXPECT_NE(data.read("GParams.dat").find("[N_20261214100000]\r\nAccountID=\"" + data.account2 + "\"\r\n"),
              std::string::npos);
    EXPECT_EQ(groups->GetGroupValue(kGroup1, "AccountID"), data.account2.c_str());
    EXPECT_EQ(groups->GetGroupValue(kGroup2, "AccountID"), "");
    // An address, which is no group id, yields an empty value rather than an error.
    EXPECT_EQ(groups->GetGroupValue("a@example.jp", "AccountID"), "");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(GroupTreeTest, ACancelledNewGroupWritesNothing) {
    open();
    Dialogs().AnswerModal([](TForm* f) {
        auto* dlg = static_cast<TEditGroup*>(f);
        TypeText(dlg->EDGroupName, U(u"営業部"));
        PressEsc(dlg->EDGroupName);
        return int(mrNone);
    });
    // A cancelled editor makes NewGroup return an empty id and adds no node.
    EXPECT_EQ(groups->NewGroup(), "");
    EXPECT_EQ(outline(), "Corvane");
    // Both files equal the shipped defaults byte for byte.
    EXPECT_EQ(data.read("GTree.tv"), ReadFile(kDefaultData + "GTree.tv"));
    EXPECT_EQ(data.read("GParams.dat"), ReadFile(kDefaultData + "GParams.dat"));
}

TEST(GroupEditor, ANameOfCommasOrBlanksIsRefusedAndTheDialogStays) {
    GroupData data;
    // Each input leaves nothing once its commas and blanks are set aside: empty, commas only,
    // ASCII blanks, full-width blanks, and blanks around a comma.
    for (const char16_t* typed : {u"", u",", u",,,", u"   ", u"　 　", u" , "}) {
        SCOPED_TRACE(U(typed).toStdString());
        // Cleared per case, so the single message counted below belongs to this input.
        Dialogs().Clear();
        // false opens the editor in its new-group mode; true, in the next test, gives the edit
        // caption.
        TEditGroup dlg(Application, false, "", "");
        bool stayed = false;
        Dialogs().AnswerModal([&](TForm*) {
            TypeText(dlg.EDGroupName, U(typed));
            ClickControl(dlg.ButtonOK);
            // Read right after OK: the refused dialog must still be visible. Esc then ends its
            // loop so ShowModal returns.
            stayed = dlg.Visible;
            PressEsc(dlg.EDGroupName);
            return int(mrNone);
        });
        dlg.ShowModal();
        EXPECT_TRUE(stayed);
        EXPECT_FALSE(dlg.IsOK);
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_EQ(Dialogs().Last().text, "グループ名が入力されていません");
        EXPECT_EQ(Dialogs().Last().caption, "グループ名を入力してください");
        EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    }
}

TEST(GroupEditor, EditModeShowsTheGroupAndItsAccountAndSavesAShot) {
    GroupData data;
    data.addAccounts();
    struct Case {
        std::string account;
        int expected;
    } cases[] = {{data.account1, 1}, {data.account2, 2}, {"", 0}, {"19990101000000", 0}};
    for (const Case& c : cases) {
        TEditGroup dlg(Application, true, "営業部", AnsiString(c.account));
        Dialogs().AnswerModal([&](TForm*) {
            EXPECT_EQ(dlg.Caption, "グループの編集");
            EXPECT_EQ(dlg.EDGroupName->Text, "営業部");
            EXPECT_EQ(dlg.CBAccount->ItemIndex, c.expected) << c.account;
            if (c.expected == 1) SaveFormShot(&dlg, "EditGroup");
            PressEnter(dlg.EDGroupName);
            return int(mrNone);
        });
        dlg.ShowModal();
        EXPECT_TRUE(dlg.IsOK);
        EXPECT_EQ(dlg.GroupName, "営業部");
        EXPECT_EQ(dlg.AccountID.std(), c.expected == 0 ? "" : c.account);
    }
}

// 編集(&E) opens the program's account manager; the accounts it leaves
// are offered at once, with the group's own account selected again.
TEST(GroupEditor, EditOpensTheAccountManagerAndOffersItsAccountsAfterwards) {
    GroupData data;
    data.addAccounts();
    // The global account manager is replaced for this test and restored after ShowModal, so later
    // code sees the original.
    TAccountManager* saved = AccountManager;
    auto manager = std::make_unique<TAccountManager>(nullptr);
    AccountManager = manager.get();
    TEditGroup dlg(Application, true, "営業部", AnsiString(data.account2));
    std::vector<std::string> before, after;
    AnsiString added;
    auto items = [&dlg] {
        std::vector<std::string> names;
        for (int i = 0; i < dlg.CBAccount->Items->Count; ++i) names.push_back(dlg.CBAccount->Items->Strings[i].std());
        names.push_back("selected " + std::to_string(dlg.CBAccount->ItemIndex));
        return names;
    };
    Dialogs().Clear();
    // The queued answers serve the modal forms in the order they open: this one the group editor,
    // the next the account manager opened from inside it.
    Dialogs().AnswerModal([&](TForm*) {
        before = items();
        EXPECT_TRUE(dlg.ButtonEdit->Enabled);
        // A different choice is made before 編集 is clicked. Afterwards index 2, the group's own
        // account, is selected again, not this one.
        dlg.CBAccount->ItemIndex = 1;  // a choice not yet taken
        ClickControl(dlg.ButtonEdit);
        after = items();
        PressEsc(dlg.EDGroupName);
        return int(mrNone);
    });
    Dialogs().AnswerModal([&](TForm* f) {
        // In the account manager: an account is added.
        EXPECT_EQ(f, AccountManager);
        AccountParams a;
        a.Name = "大阪";
        a.FromAddress = "osaka@example.jp";
        added = AccountManager->Accounts->AddAccount(a);
        AccountManager->SaveAccounts();
        // Returns mrOk; whatever it returns, the editor refills its accounts.
        return int(mrOk);
    });
    dlg.ShowModal();
    AccountManager = saved;
    ASSERT_EQ(Dialogs().ModalForms().size(), 2u);
    EXPECT_EQ(Dialogs().ModalForms()[1].form, manager.get());
    EXPECT_EQ(before, (std::vector<std::string>{"関連づけない", "本社", "支店", "selected 2"}));
    EXPECT_EQ(after, (std::vector<std::string>{"関連づけない", "本社", "支店", "大阪", "selected 2"}));
    // AccountIDs has one entry per combo item, so the added account's id sits at index 3, where 大阪
    // sits in the list.
    ASSERT_EQ(dlg.AccountIDs->Count, 4);
    EXPECT_EQ(dlg.AccountIDs->Strings[3], added);
}

// The same path in the real modal loops: the account manager's loop runs
// inside the group editor's, its close button ends it, and the editor
// goes on with the accounts refilled.
TEST(GroupEditor, TheAccountManagersRealModalLoopRunsInsideTheEditorsAndReturns) {
    GroupData data;
    data.addAccounts();
    TAccountManager* saved = AccountManager;
    auto manager = std::make_unique<TAccountManager>(nullptr);
    AccountManager = manager.get();
    // With the Qt host, ShowModal runs real event loops instead of calling queued answers; the
    // test host is put back after ShowModal.
    QtDialogHost host;
    SetDialogHost(&host);
    TEditGroup dlg(Application, true, "営業部", AnsiString(data.account1));
    bool managerShown = false;
    std::vector<std::string> after;
    // Fires once the editor's loop is running. The inner timer, queued before 編集 is clicked, fires
    // inside the account manager's loop, because the click does not return until that loop ends.
    QTimer::singleShot(0, [&] {
        // Inside the account manager's loop: an account is added, then the
        // manager is closed with its button.
        QTimer::singleShot(0, [&] {
            managerShown = AccountManager->Visible;
            AccountParams a;
            a.Name = "大阪";
            a.FromAddress = "osaka@example.jp";
            AccountManager->Accounts->AddAccount(a);
            AccountManager->SaveAccounts();
            static_cast<QPushButton*>(AccountManager->ButtonClose->Widget())->click();
        });
        static_cast<QPushButton*>(dlg.ButtonEdit->Widget())->click();
        // Read only after the manager has closed, so the list already holds the added account.
        for (int i = 0; i < dlg.CBAccount->Items->Count; ++i) after.push_back(dlg.CBAccount->Items->Strings[i].std());
        after.push_back("selected " + std::to_string(dlg.CBAccount->ItemIndex));
        static_cast<QPushButton*>(dlg.ButtonOK->Widget())->click();
    });
    dlg.ShowModal();
    SetDialogHost(&Dialogs());
    AccountManager = saved;
    EXPECT_TRUE(managerShown);
    EXPECT_FALSE(manager->Visible);
    // selected 1 because account1 is the group's own account here.
    EXPECT_EQ(after, (std::vector<std::string>{"関連づけない", "本社", "支店", "大阪", "selected 1"}));
    EXPECT_TRUE(dlg.IsOK);
    EXPECT_EQ(dlg.AccountID.std(), data.account1);
}

TEST_F(GroupTreeTest, PropertiesRenameAGroupAndChangeItsAccount) {
    data.addAccounts();
    makeThreeGroups();
    // The root has none.
    groups->GroupProperties(tree->Items->GetFirstNode());
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "これはプロパティを持ちません。");
    EXPECT_TRUE(Dialogs().ModalForms().empty());

    // Answers with name "営業,本部" and account index 1 (本社). The stored name loses its comma, and the
    // group gets account1.
    AnswerGroupEditor(U(u"営業,本部"), 1);
    groups->GroupProperties(FindNode(tree, "営業部"));
    EXPECT_EQ(outline(), "Corvane(営業本部(東京) 総務部)");
    EXPECT_EQ(groups->GetSelectedID(), kGroup1);
    EXPECT_NE(data.read("GTree.tv").find("1,営業本部,1,2,1,N_20261214100000\r\n"), std::string::npos);
    EXPECT_EQ(groups->GetGroupValue(kGroup1, "AccountID"), data.account1.c_str());
    // What was written is what a new tree reads.
    groups.reset();
    open();
    EXPECT_EQ(outline(), "Corvane(営業本部(東京) 総務部)");
}

TEST_F(GroupTreeTest, F2RenamesTheSelectedGroupButNotTheRoot) {
    makeThreeGroups();
    groups->SelectID(kGroup3);
    // The queued text answers the input box that F2 opens for the selected group.
    AnswerInput(U(u"経理部"));
    PressKey(tree, Qt::Key_F2);
    EXPECT_EQ(outline(), "Corvane(営業部(東京) 経理部)");
    EXPECT_NE(data.read("GTree.tv").find("1,経理部,1,2,0,N_20261214100002\r\n"), std::string::npos);

    // The name of another group is refused.
    AnswerInput(U(u"東京"));
    PressKey(tree, Qt::Key_F2);
    EXPECT_EQ(ShownTexts().back(), "すでに同名のグループが存在します。同名のグループを作成することはできません。");
    EXPECT_EQ(outline(), "Corvane(営業部(東京) 経理部)");

    Dialogs().Clear();
    groups->SelectID("S_KX");
    // On the root, F2 shows only a refusal message and opens no input form.
    PressKey(tree, Qt::Key_F2);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"このグループは、名称変更できません。"}));
    EXPECT_TRUE(Dialogs().ModalForms().empty());
    EXPECT_EQ(outline(), "Corvane(営業部(東京) 経理部)");
}

TEST_F(GroupTreeTest, DeletingAGroupDeletesItsTablesAndThoseBelowItAndNoOther) {
    makeThreeGroups();
    data.addMember(kGroup1, "山田", "yamada@example.jp");
    data.addMember(kGroup2, "田中", "tanaka@example.jp");
    data.addMember(kGroup3, "佐藤", "sato@example.jp");
    // 総務部's table is kept so the test can show it is untouched byte for byte.
    const std::string other = data.read(std::string(kGroup3) + ".gml");
    // A table whose name only begins like a deleted group's.
    WriteFile(data.file(std::string(kGroup1) + "0.gml"), "x");

    groups->SelectID(kGroup1);
    bool tablesThereWhenAsked = false;
    // Checked at the moment the question shows: both tables must still exist, so removal happens
    // only after the answer.
    Dialogs().OnShow = [&](const ShownMessageBox&) {
        tablesThereWhenAsked = data.exists(std::string(kGroup1) + ".gml") && data.exists(std::string(kGroup2) + ".gml");
    };
    Dialogs().Answer(IDYES);
    PressKey(tree, Qt::Key_Delete);
    // Unset so that no later message changes the flag.
    Dialogs().OnShow = nullptr;

    EXPECT_TRUE(tablesThereWhenAsked);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"選択されたグループとそれ以下にあるグループを削除します。\n"
                                                      "グループの削除と同時にグループ内のメンバーも削除されます。\n"
                                                      "宜しいですか？"}));
    EXPECT_EQ(outline(), "Corvane(総務部)");
    EXPECT_EQ(data.read("GTree.tv"), "0,Corvane,0,0,1,S_KX\r\n1,総務部,1,2,0,N_20261214100002\r\n");
    EXPECT_EQ(Sections(data.read("GParams.dat")), "[S_KX] [N_20261214100002]");
    EXPECT_FALSE(data.exists(std::string(kGroup1) + ".gml"));
    EXPECT_FALSE(data.exists(std::string(kGroup2) + ".gml"));
    EXPECT_EQ(data.read(std::string(kGroup3) + ".gml"), other);
    // A table whose name merely begins with the deleted id is not removed.
    EXPECT_TRUE(data.exists(std::string(kGroup1) + "0.gml"));
}

TEST_F(GroupTreeTest, ADeletionAnsweredNoAndTheRootKeepEverything) {
    makeThreeGroups();
    data.addMember(kGroup1, "山田", "yamada@example.jp");
    const std::string treeBefore = data.read("GTree.tv");
    const std::string paramsBefore = data.read("GParams.dat");
    groups->SelectID(kGroup1);
    // IDNO answers the question for 営業部; the root's Delete below shows a refusal without asking.
    Dialogs().Answer(IDNO);
    PressKey(tree, Qt::Key_Delete);
    groups->SelectID("S_KX");
    PressKey(tree, Qt::Key_Delete);
    EXPECT_EQ(ShownTexts().back(), "このグループは削除できません。");
    EXPECT_EQ(outline(), "Corvane(営業部(東京) 総務部)");
    EXPECT_EQ(data.read("GTree.tv"), treeBefore);
    EXPECT_EQ(data.read("GParams.dat"), paramsBefore);
    EXPECT_TRUE(data.exists(std::string(kGroup1) + ".gml"));
}

TEST_F(GroupTreeTest, MembersStayWhenTheTreeFileCannotBeWrittenWithoutTheirGroup) {
    makeThreeGroups();
    data.addMember(kGroup1, "山田", "yamada@example.jp");
    data.addMember(kGroup2, "田中", "tanaka@example.jp");
    // The tree file's place is taken by a folder: it cannot be replaced.
    ASSERT_TRUE(winfs::RemoveFile(data.file("GTree.tv")));
    ASSERT_TRUE(winfs::MakeFolder(data.file("GTree.tv")));
    groups->SelectID(kGroup1);
    Dialogs().Answer(IDYES);
    PressKey(tree, Qt::Key_Delete);
    EXPECT_EQ(ShownTexts().back(), "TIDTreeView::SaveTreeStruct\n" + data.file("GTree.tv") + "の保存に失敗");
    EXPECT_TRUE(data.exists(std::string(kGroup1) + ".gml"));
    EXPECT_TRUE(data.exists(std::string(kGroup2) + ".gml"));
}

TEST_F(GroupTreeTest, AGroupDraggedOntoAnotherBecomesItsChildButTheRootStays) {
    makeThreeGroups();
    // DragNode drops the first node onto the second, making it the last child there. 総務部 ends at
    // depth 3 under 東京.
    DragNode(FindNode(tree, "総務部"), FindNode(tree, "東京"));
    EXPECT_EQ(outline(), "Corvane(営業部(東京(総務部)))");
    EXPECT_EQ(data.read("GTree.tv"),
              "0,Corvane,0,0,1,S_KX\r\n"
              "1,営業部,1,2,1,N_20261214100000\r\n"
              "2,東京,1,2,0,N_20261214100001\r\n"
              "3,総務部,1,2,0,N_20261214100002\r\n");
    TStringList ids;
    // The subtree ids come parent first, then descendants in tree order.
    groups->GetSubTreeIDs(FindNode(tree, "営業部"), &ids);
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{kGroup1, kGroup2, kGroup3}));

    const std::string before = data.read("GTree.tv");
    // Dragging the root changes neither the outline nor the file.
    DragNode(FindNode(tree, "Corvane"), FindNode(tree, "東京"));
    EXPECT_EQ(outline(), "Corvane(営業部(東京(総務部)))");
    EXPECT_EQ(data.read("GTree.tv"), before);
}

TEST_F(GroupTreeTest, AMemberDragOverTheChooserTreeLeavesTheBaseAnswer) {
    makeThreeGroups();
    // A group selected: the base accepts over any node; the root
    // selected: it refuses. Dropping moves nothing.
    groups->SelectID(kGroup1);
    EXPECT_TRUE(groups->IsDragOverAccept(source, FindNode(tree, "総務部")));
    groups->SelectID("S_KX");
    EXPECT_FALSE(groups->IsDragOverAccept(source, FindNode(tree, "総務部")));
    const std::string before = data.read("GTree.tv");
    groups->TreeViewDragDropEx(source, FindNode(tree, "総務部"));
    EXPECT_EQ(data.read("GTree.tv"), before);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// ---- The group chooser ----

namespace {

class ChooserTest : public ::testing::Test {
protected:
    GroupData data;
};

}  // namespace

TEST_F(ChooserTest, WithoutAnyGroupOKIsRefused) {
    // The bools, as these tests use them: root allowed, 新規作成 enabled, subgroup box shown, subgroup
    // box checked. Then come the initial group id and the guide text. The second argument is a
    // host panel, or nullptr for a dialog.
    TSelectGroup dlg(Application, nullptr, false, true, false, false, "", "メンバーの属するグループを選択してください。");
    bool stayed = false;
    Dialogs().AnswerModal([&](TForm*) {
        SaveFormShot(&dlg, "SelectGroupEmpty");
        ClickControl(dlg.ButtonOK);
        // OK with no group is refused with a message, and the dialog stays open until Cancel.
        stayed = dlg.Visible;
        ClickControl(dlg.ButtonCancel);
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dlg.IsOK);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"まだグループが１つも作成されていません。\n[新規作成]ボタンを押して、\n"
                                                      "グループを追加してください。"}));
}

TEST_F(ChooserTest, TheRootIsRefusedUnlessAllowed) {
    MakeGroups(data);
    for (bool rootAllowed : {false, true}) {
        Dialogs().Clear();
        TSelectGroup dlg(Application, nullptr, rootAllowed, false, false, false, "", "");
        Dialogs().AnswerModal([&](TForm*) {
            // With no initial group given, the root is selected.
            EXPECT_EQ(dlg.Tree->GetSelectedID(), "S_KX");
            PressEnter(dlg.TVGroups);
            // Only a refused Enter leaves the dialog open; Esc then ends its loop.
            if (dlg.Visible) PressEsc(dlg.TVGroups);
            return int(mrNone);
        });
        dlg.ShowModal();
        EXPECT_EQ(dlg.IsOK, rootAllowed);
        if (rootAllowed) {
            EXPECT_EQ(dlg.GroupID, "S_KX");
            EXPECT_EQ(dlg.GroupName, "Corvane");
            EXPECT_EQ(Dialogs().Count(), 0u);
        } else {
            EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Corvaneというルートが選択されています。\n"
                                                              "ルートにはメンバーを追加することができません。"}));
        }
    }
}

TEST_F(ChooserTest, TheInitialGroupAndTheSubgroupBoxMakeTheResult) {
    MakeGroups(data);
    TSelectGroup dlg(Application, nullptr, false, false, true, true, kGroup1, "送信先のグループを選択してください。");
    Dialogs().AnswerModal([&](TForm*) {
        EXPECT_EQ(dlg.Caption, "グループの選択");
        EXPECT_EQ(dlg.LabelGuide->Caption, "送信先のグループを選択してください。");
        EXPECT_FALSE(dlg.ButtonNew->Enabled);
        EXPECT_TRUE(dlg.PanelBottom->Visible);
        EXPECT_TRUE(dlg.CBSubGroup->Checked);
        EXPECT_EQ(dlg.Tree->GetSelectedID(), kGroup1);
        SaveFormShot(&dlg, "SelectGroup");
        // The user moves down to 総務部 (営業部 is collapsed), clears the
        // box and presses Enter.
        dlg.TVGroups->SetFocus();
        // 営業部 is collapsed, so Down skips 東京 and reaches 総務部.
        PressKey(dlg.TVGroups, Qt::Key_Down);
        // Clicking unchecks the box, so IncludeSubGroup comes out false.
        ClickControl(dlg.CBSubGroup);
        PressEnter(dlg.TVGroups);
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_TRUE(dlg.IsOK);
    EXPECT_EQ(dlg.GroupID, kGroup3);
    EXPECT_EQ(dlg.GroupName, "総務部");
    EXPECT_FALSE(dlg.IncludeSubGroup);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(ChooserTest, EscapeCancelsAndTheSubgroupBoxIsHiddenUnlessAsked) {
    MakeGroups(data);
    // With the subgroup box not asked for, PanelBottom is hidden even though the check flag is
    // true.
    TSelectGroup dlg(Application, nullptr, true, true, false, true, kGroup3, "");
    Dialogs().AnswerModal([&](TForm*) {
        EXPECT_FALSE(dlg.PanelBottom->Visible);
        EXPECT_TRUE(dlg.ButtonNew->Enabled);
        PressEsc(dlg.TVGroups);
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_FALSE(dlg.IsOK);
    // A cancelled chooser leaves GroupID empty, not the initial group.
    EXPECT_EQ(dlg.GroupID, "");
}

TEST_F(ChooserTest, ANewGroupMadeInTheChooserIsSelected) {
    MakeGroups(data);
    TSelectGroup dlg(Application, nullptr, false, true, false, false, kGroup3, "");
    Dialogs().AnswerModal([&](TForm*) {
        AnswerGroupEditor(U(u"大阪"));
        ClickControl(dlg.ButtonNew);
        ClickControl(dlg.ButtonOK);
        return int(mrNone);
    });
    dlg.ShowModal();
    EXPECT_TRUE(dlg.IsOK);
    // Made after the three groups from MakeGroups, the new group takes the next id and is
    // selected.
    EXPECT_EQ(dlg.GroupID, "N_20261214100003");
    EXPECT_EQ(dlg.GroupName, "大阪");
    EXPECT_NE(data.read("GTree.tv").find("2,大阪,1,2,0,N_20261214100003\r\n"), std::string::npos);
}

TEST_F(ChooserTest, LentToAHostItsPanelTakesTheHostsPlaceWithoutOKAndCancel) {
    MakeGroups(data);
    TForm host(nullptr);
    host.ClientWidth = 420;
    host.ClientHeight = 300;
    TPanel* panel = new TPanel(&host);
    panel->Parent = &host;
    panel->Align = alClient;
    host.Show();
    // Given a panel, the chooser moves its main panel into it and hides OK and Cancel. GetResult
    // then reads the current selection.
    auto* chooser = new TSelectGroup(&host, panel, false, false, true, false, kGroup2, "グループを選択してください。");
    EXPECT_EQ(chooser->PanelMain->Parent, panel);
    EXPECT_FALSE(chooser->ButtonOK->Visible);
    EXPECT_FALSE(chooser->ButtonCancel->Visible);
    SaveFormShot(&host, "SelectGroupHosted");
    EXPECT_TRUE(chooser->GetResult());
    EXPECT_EQ(chooser->GroupID, kGroup2);
    EXPECT_EQ(chooser->GroupName, "東京");
    chooser->Tree->SelectID("S_KX");
    // The root is not allowed here, so GetResult fails and clears GroupID.
    EXPECT_FALSE(chooser->GetResult());
    EXPECT_EQ(chooser->GroupID, "");
    delete chooser;
}
