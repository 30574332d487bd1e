// The group manager on a data folder that starts from the shipped default
// data: groups made, renamed and deleted through its menus, members paged
// with the page buttons and moved by dropping them on another group, and
// the questions about groups the rest of the program asks it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>

#include "MenuKeys.h"
#include "ExchangePanelForm.h"
#include "GroupManagerForm.h"
#include "GroupTestSupport.h"
#include "IDTVGroupMain.h"
#include "QtDialogHost.h"
#include "SearchMemberForm.h"
#include "SelectGroupForm.h"
#include "TreeTestSupport.h"
#include "UnitLVMMemMain.h"
#include "UnitLVMMemSearch.h"
#include "UnitPersonalInfo.h"

namespace {

const char* const kGroup1 = "N_20261214100000";
const char* const kGroup2 = "N_20261214100001";

class GroupManagerTest : public ::testing::Test {
protected:
    GroupManagerTest() {
        manager = new TGroupManager(nullptr);
        manager->Show();
        ProcessEvents();
        // (The start page's help project is not in the test's program
        // folder: its message is not the manager's.)
        Dialogs().Clear();
    }
    ~GroupManagerTest() override { delete manager; }

    // A group made through the Group menu under the selected group.
    void newGroup(const char16_t* name) {
        AnswerGroupEditor(U(name));
        manager->mNewGroup->Click();
    }
    // Shows a group as a click in the tree does, and waits for its page.
    void show(const char* id) {
        manager->GroupTree->SelectID(id);
        ASSERT_TRUE(WaitFor([&] { return manager->MemberList->GroupID == id; }));
        ProcessEvents();
    }
    std::string status() const { return manager->StatusBar->SimpleText.std(); }
    std::string pageInfo() const { return manager->LabelPageInfo->Caption.std(); }

    TestDM dm;
    GroupData data;
    TGroupManager* manager = nullptr;
};

}  // namespace

TEST_F(GroupManagerTest, ItOpensOnTheRootWithTheStartPageAndAnswersForGroups) {
    EXPECT_EQ(GroupManager, manager);
    EXPECT_EQ(GroupDirectory(), manager);
    EXPECT_EQ(manager->Caption, "グループ・マネージャ");
    EXPECT_EQ(manager->GetSelectedGroupID(), "S_KX");
    EXPECT_TRUE(manager->StartPage->Exchanged);
    EXPECT_EQ(status(), "グループ・マネージャ");
    for (TMenuItem* item : {manager->mRenameGroup, manager->pmRenameGroup, manager->mDeleteGroup,
                            manager->pmDeleteGroup, manager->mGroupProperty, manager->pmGroupProperty})
        EXPECT_FALSE(item->Enabled) << item->Name.std();
    SaveFormShot(manager, "GroupManagerRoot");

    // Export without any group says so and starts nothing.
    manager->mExport->Click();
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"エクスポート対象となるグループがまだ作成されていないため、\n"
                                                      "エクスポートを実行できません。"}));
    EXPECT_TRUE(Dialogs().ModalForms().empty());
}

TEST_F(GroupManagerTest, GroupsAreMadeRenamedAndDeletedThroughTheMenus) {
    newGroup(u"営業部");
    ASSERT_TRUE(WaitFor([&] { return manager->MemberList->GroupID == kGroup1; }));
    ASSERT_TRUE(WaitFor([&] { return !manager->StartPage->Exchanged; }));
    // An empty group: page 1 of 1, which says it holds no member.
    EXPECT_EQ(status(), "営業部 : 0人のメンバー");
    EXPECT_EQ(pageInfo(), "1 / 1 ページ (メンバーがいません)");
    SaveFormShot(manager, "GroupManagerEmpty");
    EXPECT_TRUE(manager->mRenameGroup->Enabled);
    EXPECT_FALSE(manager->mOpenMember->Enabled);
    EXPECT_FALSE(manager->mDeleteMember->Enabled);

    newGroup(u"東京");
    ASSERT_TRUE(WaitFor([&] { return manager->MemberList->GroupID == kGroup2; }));
    AnswerInput(U(u"東京支店"));
    manager->mRenameGroup->Click();
    EXPECT_EQ(manager->GetGroupName(kGroup2), "東京支店");
    EXPECT_NE(data.read("GTree.tv").find("2,東京支店,1,2,0,N_20261214100001\r\n"), std::string::npos);

    data.addMember(kGroup1, "山田", "yamada@example.jp");
    data.addMember(kGroup2, "田中", "tanaka@example.jp");
    show(kGroup1);
    Dialogs().Clear();
    Dialogs().Answer(IDYES);
    manager->mDeleteGroup->Click();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Outline(manager->TVGroups->Items->GetFirstNode()), "Corvane");
    EXPECT_EQ(data.read("GTree.tv"), "0,Corvane,0,0,1,S_KX\r\n");
    EXPECT_FALSE(data.exists(std::string(kGroup1) + ".gml"));
    EXPECT_FALSE(data.exists(std::string(kGroup2) + ".gml"));
    ASSERT_TRUE(WaitFor([&] { return manager->StartPage->Exchanged; }));
    EXPECT_EQ(manager->GetSelectedGroupID(), "S_KX");
    EXPECT_EQ(status(), "グループ・マネージャ");
}

TEST_F(GroupManagerTest, TwoHundredFiftyMembersArePagedByTheButtons) {
    newGroup(u"営業部");
    for (int i = 0; i < 250; ++i) data.addMember(kGroup1, "会員", "member@example.jp");
    show(kGroup1);
    ASSERT_TRUE(WaitFor([&] { return pageInfo() == "1 / 3 ページ (1件目 - 100件目)"; })) << pageInfo();
    EXPECT_EQ(status(), "営業部 : 250人のメンバー");
    EXPECT_FALSE(manager->ButtonPrev->Enabled);
    EXPECT_TRUE(manager->ButtonNext->Enabled);
    EXPECT_TRUE(manager->mOpenMember->Enabled);
    SaveFormShot(manager, "GroupManager");
    ClickControl(manager->ButtonNext);
    EXPECT_EQ(pageInfo(), "2 / 3 ページ (101件目 - 200件目)");
    EXPECT_TRUE(manager->ButtonPrev->Enabled);
    manager->N12->Click();
    EXPECT_EQ(pageInfo(), "3 / 3 ページ (201件目 - 250件目)");
    EXPECT_FALSE(manager->ButtonNext->Enabled);
    EXPECT_FALSE(manager->N12->Enabled);
    EXPECT_EQ(manager->LVMembers->Items->Count, 50);
    ClickControl(manager->ButtonPrev);
    EXPECT_EQ(pageInfo(), "2 / 3 ページ (101件目 - 200件目)");
}

TEST_F(GroupManagerTest, MembersDroppedOnAGroupMoveThereButNotOntoTheRootOrTheirOwnGroup) {
    newGroup(u"営業部");
    manager->GroupTree->SelectID("S_KX");
    newGroup(u"総務部");
    data.addMember(kGroup1, "山田", "yamada@example.jp");
    data.addMember(kGroup1, "田中", "tanaka@example.jp");
    data.addMember(kGroup1, "佐藤", "sato@example.jp");
    show(kGroup1);
    ASSERT_EQ(manager->LVMembers->Items->Count, 3);
    TTreeView* tree = manager->TVGroups;
    TTreeNode* root = tree->Items->GetFirstNode();
    TTreeNode* own = FindNode(tree, "営業部");
    TTreeNode* other = FindNode(tree, "総務部");
    EXPECT_FALSE(manager->GroupTree->IsDragOverAccept(manager->LVMembers, root));
    EXPECT_TRUE(manager->GroupTree->IsDragOverAccept(manager->LVMembers, other));

    // Two rows selected, dropped on their own group: nothing moves.
    for (int i = 0; i < 3; ++i) {
        TListItem* item = manager->LVMembers->Items->Item[i];
        item->Selected = item->Caption != "田中";
    }
    manager->GroupTree->TreeViewDragDropEx(manager->LVMembers, own);
    TMemberManager members;
    EXPECT_EQ(members.GetMemberCount(kGroup1), 3);
    TStringList ids;
    members.GetMemberIDList(kGroup1, &ids);
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{"0", "1", "2"}));

    // Dropped on the other group: they move there, the list shows the rest.
    manager->GroupTree->TreeViewDragDropEx(manager->LVMembers, other);
    EXPECT_EQ(members.GetMemberCount(kGroup1), 1);
    EXPECT_EQ(members.GetMemberCount("N_20261214100001"), 2);
    EXPECT_EQ(manager->LVMembers->Items->Count, 1);
    EXPECT_EQ(manager->LVMembers->Items->Item[0]->Caption, "田中");
    EXPECT_EQ(status(), "営業部 : 1人のメンバー");
}

TEST_F(GroupManagerTest, TheGroupQuestionsComeFromTheTree) {
    data.addAccounts();
    AnswerGroupEditor(U(u"営業部"), 2);
    manager->mNewGroup->Click();
    newGroup(u"東京");
    TGroupDirectory* directory = GroupDirectory();
    EXPECT_EQ(directory->GetGroupName(kGroup1), "営業部");
    EXPECT_EQ(directory->GetGroupName("N_19990101000000"), "");
    EXPECT_EQ(directory->GetGroupName("a@example.jp,b@example.jp"), "a@example.jp,b@example.jp");
    EXPECT_TRUE(directory->GroupExists(kGroup2));
    EXPECT_FALSE(directory->GroupExists("N_19990101000000"));
    EXPECT_TRUE(directory->GroupExists("a@example.jp"));
    EXPECT_EQ(manager->GetGroupAccount(kGroup1, "AccountID"), data.account2.c_str());
    EXPECT_EQ(manager->GetGroupAccount("a@example.jp", "AccountID"), "");
    TStringList ids;
    ids.Add("stale");
    directory->GetTargetGroupIDs("S_KX", true, &ids);
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{"S_KX", kGroup1, kGroup2}));
    directory->GetTargetGroupIDs(kGroup1, false, &ids);
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{kGroup1}));

    // The chooser, asked through the directory, makes a group that the
    // manager's tree then shows.
    AnsiString chosen = kGroup1;
    Dialogs().AnswerModal([](TForm* f) {
        auto* dlg = static_cast<TSelectGroup*>(f);
        EXPECT_EQ(dlg->LabelGuide->Caption, "移動先のグループ");
        AnswerGroupEditor(U(u"大阪"));
        ClickControl(dlg->ButtonNew);
        ClickControl(dlg->ButtonOK);
        return int(mrNone);
    });
    EXPECT_TRUE(directory->SelectGroup("移動先のグループ", chosen, true));
    EXPECT_EQ(chosen, "N_20261214100002");
    EXPECT_EQ(Outline(manager->TVGroups->Items->GetFirstNode()), "Corvane(営業部(大阪 東京))");
}

// The member search opens modally over the manager (its owner); while it
// is open, every member edit that ends is passed on to it, and its hit
// row shows the member as stored. Closed, it is gone.
TEST_F(GroupManagerTest, TheMemberSearchIsModalOverTheManagerAndToldOfEdits) {
    newGroup(u"営業部");
    const int yamada = data.addMember(kGroup1, "山田", "yamada@example.jp");
    data.addMember(kGroup1, "田中", "tanaka@example.jp");
    show(kGroup1);
    Dialogs().Clear();
    TSearchMember* seen = nullptr;
    bool destroyed = false;
    std::vector<std::string> hits, afterEdit;
    bool markedWhileEditing = false, markedAfterEnd = true;
    const AnsiString row = TLVMMembers::MakeItemID(kGroup1, yamada);
    Dialogs().AnswerModal([&](TForm* f) {
        seen = dynamic_cast<TSearchMember*>(f);
        if (!seen) return int(mrCancel);
        seen->OnDestroy = [&destroyed](TObject*) { destroyed = true; };
        EXPECT_EQ(seen->GetOwner(), static_cast<TComponent*>(manager));
        EXPECT_EQ(manager->SearchMember, seen);
        EXPECT_EQ(seen->EDGroup->Text, "営業部");
        seen->EDName->Text = "山田";
        ClickControl(seen->ButtonSearchStart);
        hits = ListColumn(seen->LVResult, -1);
        // The hit opened in the member editor, renamed there.
        Dialogs().AnswerModal([&](TForm* editor) {
            markedWhileEditing = seen->ResultList->IsEditingID(row);
            auto* info = static_cast<TPersonalInfo*>(editor);
            info->EDSei->Text = "山田";
            info->EDDispName->Text = "山田 一郎";
            // The edit ends: the manager tells the search window first.
            manager->EndEditMember(kGroup1, yamada);
            markedAfterEnd = seen->ResultList->IsEditingID(row);
            info->ButtonOKClick(info->ButtonOK);
            return 0;
        });
        seen->LVResult->SetFocus();
        seen->ResultList->SelectIndex(0);
        seen->pmResultPopup(seen->pmResult);
        seen->pmOpen->Click();  // 開く(&O) of the hit list's popup
        afterEdit = ListColumn(seen->LVResult, -1);
        PressKey(seen->EDName, Qt::Key_Escape);
        return int(mrNone);
    });
    manager->F1->Click();  // Ctrl+F's menu item
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(Dialogs().ModalForms().size(), 2u);
    EXPECT_EQ(Dialogs().ModalForms()[0].form, static_cast<TForm*>(seen));
    EXPECT_EQ(hits, std::vector<std::string>{"山田"});
    EXPECT_TRUE(markedWhileEditing);
    EXPECT_FALSE(markedAfterEnd);
    EXPECT_EQ(afterEdit, std::vector<std::string>{"山田 一郎"});
    EXPECT_EQ(manager->SearchMember, nullptr);
    EXPECT_TRUE(destroyed);
    // Edits ending later reach no window.
    manager->EndEditMember(kGroup1, yamada);
}

// The same path in the real modal loops: the member editor's loop runs
// inside the search window's, which runs inside the command; each ends
// with its own button, and the hit row shows the edit.
TEST_F(GroupManagerTest, TheMemberSearchAndTheMemberEditorRunTheirRealModalLoops) {
    newGroup(u"営業部");
    data.addMember(kGroup1, "山田", "yamada@example.jp");
    show(kGroup1);
    QtDialogHost host;
    SetDialogHost(&host);
    std::vector<std::string> hits, afterEdit;
    bool editorShown = false;
    QTimer::singleShot(0, [&] {
        TSearchMember* search = manager->SearchMember;
        if (!search) return;
        search->EDName->Text = "山田";
        static_cast<QPushButton*>(search->ButtonSearchStart->Widget())->click();
        hits = ListColumn(search->LVResult, -1);
        QTimer::singleShot(0, [&] {
            // The member editor on the screen.
            TPersonalInfo* editor = nullptr;
            for (int i = 0; i < Screen->FormCount; ++i)
                if (auto* f = dynamic_cast<TPersonalInfo*>(Screen->GetForm(i)))
                    if (f->Visible) editor = f;
            editorShown = editor != nullptr;
            if (!editor) return;
            editor->EDSei->Text = "山田";
            editor->EDDispName->Text = "山田 一郎";
            static_cast<QPushButton*>(editor->ButtonOK->Widget())->click();
        });
        search->ResultList->SelectIndex(0);
        search->pmResultPopup(search->pmResult);
        search->pmOpen->Click();
        afterEdit = ListColumn(search->LVResult, -1);
        static_cast<QPushButton*>(search->ButtonClose->Widget())->click();
    });
    manager->F1->Click();
    SetDialogHost(&Dialogs());
    EXPECT_EQ(hits, std::vector<std::string>{"山田"});
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(afterEdit, std::vector<std::string>{"山田 一郎"});
    EXPECT_EQ(manager->SearchMember, nullptr);
}

TEST_F(GroupManagerTest, EscapeClosesTheWindow) {
    ASSERT_TRUE(manager->Visible);
    PressKey(manager->TVGroups, Qt::Key_Escape);
    EXPECT_FALSE(manager->Visible);
}

// Narrowed, the window keeps both page buttons whole at the right-hand end
// of their line, and a click on each still turns the page.
TEST_F(GroupManagerTest, ThePageButtonsStayWholeAtTheRightAsTheWindowNarrows) {
    newGroup(u"営業部");
    for (int i = 0; i < 250; ++i) data.addMember(kGroup1, "会員", "member@example.jp");
    show(kGroup1);
    ASSERT_TRUE(WaitFor([&] { return pageInfo() == "1 / 3 ページ (1件目 - 100件目)"; })) << pageInfo();
    for (int width : {800, 580, 420}) {
        manager->Width = width;
        ProcessEvents();
        const int line = manager->PanelPageNavi->ClientWidth;
        EXPECT_EQ(manager->ButtonNext->Left + manager->ButtonNext->Width, line - 8) << width;
        EXPECT_EQ(manager->ButtonPrev->Left + manager->ButtonPrev->Width + 5, manager->ButtonNext->Left) << width;
        EXPECT_GE(manager->ButtonPrev->Left, 0) << width;
        // The page line never runs on under the buttons.
        EXPECT_LE(manager->LabelPageInfo->Left + manager->LabelPageInfo->Width, manager->ButtonPrev->Left) << width;
        if (width == 420) SaveFormShot(manager, "GroupManagerNarrow");
    }
    UserClick(manager->ButtonNext);
    EXPECT_EQ(pageInfo(), "2 / 3 ページ (101件目 - 200件目)");
    UserClick(manager->ButtonPrev);
    EXPECT_EQ(pageInfo(), "1 / 3 ページ (1件目 - 100件目)");
}

// Each item of the manager's menus and popups has a letter of its own
// (the group popup's プロパティ and 名前の変更 no longer share R) and does
// what it says.
TEST_F(GroupManagerTest, EveryMenuItemHasALetterOfItsOwnAndDoesSomething) {
    EXPECT_EQ(MenuFaultsOf(manager), std::vector<std::string>{});
}
