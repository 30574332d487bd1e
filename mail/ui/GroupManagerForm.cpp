/*
 * The window that manages member groups: a group tree on the left and a paged member list on the
 * right. The constructor builds the menus, tool bar, tree and list, then calls DoCreate.
 * FormCreate makes the helper objects that work on those controls and registers the window as
 * GroupManager and as the group directory. FormDestroy undoes the registration and frees the
 * helpers. Questions about groups are answered through GroupTree. Page changes reported by
 * MemberList arrive in PageChanged, which enables the group and member commands and writes the
 * page line.
 */
#include "GroupManagerForm.h"

#include <algorithm>

#include <memory>

#include "DialogButtons.h"
#include "ExchangePanelForm.h"
#include "ExportMemberForm.h"
#include "IDTVGroupMain.h"
#include "ImgList.h"
#include "ImportMemberForm.h"
#include "InfoBox.h"
#include "MainHelp.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "SearchMemberForm.h"
#include "SelectGroupForm.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitIDMail.h"
#include "UnitLVMMemMain.h"
#include "UnitMM.h"
#include "VirtualKeys.h"

// Set in FormCreate and cleared in FormDestroy, but only while it still points to this window.
TGroupManager* GroupManager = nullptr;

namespace {

TSpeedButton* newToolButton(TComponent* owner, TWinControl* parent, const AnsiString& name,
                            const AnsiString& caption, const AnsiString& hint, int left) {
    // Every tool button sits at top 2 and is 64 by 30. The lefts 4, 70 and 136 leave 2 pixels
    // between them.
    return NewToolButton(owner, parent, name, caption, hint, left, 2, 64, 30);
}

}  // namespace

TGroupManager::TGroupManager(TComponent* AOwner) : TForm(AOwner) {
    Name = "GroupManager";
    Caption = "グループ・マネージャ";
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 640;
    ClientHeight = 440;

    GroupImages = TIDTVGroup::NewGroupImages(this);
    GroupImages->Name = "GroupImages";

    // The menus.
    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    File1 = NewMenuItem(this, MainMenu1->Items, "File1", "メンバー(&M)");
    mNewMember = NewMenuItem(this, File1, "mNewMember", "新規作成(&N)", [this](TObject* s) { mNewMemberClick(s); });
    mNewMember->ShortCut = ShortCut('N', TShiftState() << ssCtrl);
    mOpenMember = NewMenuItem(this, File1, "mOpenMember", "開く(&O)", [this](TObject* s) { mOpenMemberClick(s); });
    // The list's delete command, as in the list's own menu.
    mDeleteMember = NewMenuItem(this, File1, "mDeleteMember", "削除(&D)", [this](TObject* s) { pmDeleteMemberClick(s); });
    NewMenuItem(this, File1, "N2", "-");
    mImport = NewMenuItem(this, File1, "mImport", "インポート(&I)", [this](TObject* s) { mImportClick(s); });
    mImport->ShortCut = ShortCut('I', TShiftState() << ssCtrl);
    mExport = NewMenuItem(this, File1, "mExport", "エクスポート(&E)", [this](TObject* s) { mExportClick(s); });
    mExport->ShortCut = ShortCut('X', TShiftState() << ssCtrl);
    NewMenuItem(this, File1, "N3", "-");
    Close1 = NewMenuItem(this, File1, "Close1", "閉じる(&C)", [this](TObject* s) { Close1Click(s); });
    N1 = NewMenuItem(this, MainMenu1->Items, "N1", "グループ(&G)");
    mNewGroup = NewMenuItem(this, N1, "mNewGroup", "新規作成(&N)", [this](TObject* s) { mNewGroupClick(s); });
    mRenameGroup = NewMenuItem(this, N1, "mRenameGroup", "名前の変更(&R)", [this](TObject* s) { RenameGroupClick(s); });
    mDeleteGroup = NewMenuItem(this, N1, "mDeleteGroup", "削除(&D)", [this](TObject* s) { DeleteGroupClick(s); });
    NewMenuItem(this, N1, "N4", "-");
    mGroupProperty =
        NewMenuItem(this, N1, "mGroupProperty", "プロパティ(&P)", [this](TObject* s) { GroupPropertyClick(s); });
    N10 = NewMenuItem(this, MainMenu1->Items, "N10", "ページ(&P)");
    N11 = NewMenuItem(this, N10, "N11", "前へ(&P)", [this](TObject* s) { aPrevExecute(s); });
    N11->Hint = "前のページへ移動します。";
    N12 = NewMenuItem(this, N10, "N12", "次へ(&N)", [this](TObject* s) { aNextExecute(s); });
    N12->Hint = "次のページへ移動します。";
    N13 = NewMenuItem(this, N10, "N13", "ページ番号指定(&G)", [this](TObject* s) { N13Click(s); });
    // The page-number command stays hidden; its handler does nothing.
    N13->Visible = false;
    Find2 = NewMenuItem(this, MainMenu1->Items, "Find2", "検索(&S)");
    F1 = NewMenuItem(this, Find2, "F1", "メンバーの検索(&F)", [this](TObject* s) { TBSearchClick(s); });
    F1->ShortCut = ShortCut('F', TShiftState() << ssCtrl);
    Help1 = NewMenuItem(this, MainMenu1->Items, "Help1", "ヘルプ(&H)");
    Contents1 = NewMenuItem(this, Help1, "Contents1", "目次(&C)", [this](TObject* s) { TBHelpClick(s); });
    Contents1->ShortCut = ShortCut(VK_F1, TShiftState());
    Menu = MainMenu1;

    PMGroups = new TPopupMenu(this);
    PMGroups->Name = "PMGroups";
    S1 = NewMenuItem(this, PMGroups->Items, "S1", "検索(&S)", [this](TObject* s) { TBSearchClick(s); });
    NewMenuItem(this, PMGroups->Items, "N5", "-");
    pmNewGroup = NewMenuItem(this, PMGroups->Items, "pmNewGroup", "グループの新規作成(&G)",
                         [this](TObject* s) { pmNewGroupClick(s); });
    pmNewMember = NewMenuItem(this, PMGroups->Items, "pmNewMember", "メンバーの新規作成(&M)",
                          [this](TObject* s) { NewMemberClick(s); });
    NewMenuItem(this, PMGroups->Items, "N6", "-");
    pmRenameGroup = NewMenuItem(this, PMGroups->Items, "pmRenameGroup", "名前の変更(&R)",
                            [this](TObject* s) { RenameGroupClick(s); });
    pmDeleteGroup =
        NewMenuItem(this, PMGroups->Items, "pmDeleteGroup", "削除(&D)", [this](TObject* s) { DeleteGroupClick(s); });
    NewMenuItem(this, PMGroups->Items, "N7", "-");
    pmGroupProperty = NewMenuItem(this, PMGroups->Items, "pmGroupProperty", "プロパティ(&P)",
                              [this](TObject* s) { GroupPropertyClick(s); });

    PMMembers = new TPopupMenu(this);
    PMMembers->Name = "PMMembers";
    pmNewMember2 = NewMenuItem(this, PMMembers->Items, "pmNewMember2", "メンバーの新規作成(&N)",
                           [this](TObject* s) { pmNewMember2Click(s); });
    NewMenuItem(this, PMMembers->Items, "N8", "-");
    pmEditMember =
        NewMenuItem(this, PMMembers->Items, "pmEditMember", "開く(&O)", [this](TObject* s) { pmEditMemberClick(s); });
    pmDeleteMember = NewMenuItem(this, PMMembers->Items, "pmDeleteMember", "削除(&D)",
                             [this](TObject* s) { pmDeleteMemberClick(s); });

    pmNew = new TPopupMenu(this);
    pmNew->Name = "pmNew";
    dmNewGroup = NewMenuItem(this, pmNew->Items, "dmNewGroup", "グループの新規作成(&G)",
                         [this](TObject* s) { dmNewGroupClick(s); });
    dmNewMember = NewMenuItem(this, pmNew->Items, "dmNewMember", "メンバーの新規作成(&M)",
                          [this](TObject* s) { dmNewMemberClick(s); });

    // The tool bar.
    ToolBar = NewAlignedPanel(this, this, "ToolBar", alTop, 34);
    TBNew = newToolButton(this, ToolBar, "TBNew", "新規作成",
                          "[新規作成] グループまたはメンバーの新規作成をします。", 4);
    TBNew->OnClick = [this](TObject* s) { TBNewClick(s); };
    TBSearch = newToolButton(this, ToolBar, "TBSearch", "検索", "[検索] メンバーを検索します。", 70);
    TBSearch->OnClick = [this](TObject* s) { TBSearchClick(s); };
    TBHelp = newToolButton(this, ToolBar, "TBHelp", "ヘルプ", "ヘルプを表示します。", 136);
    TBHelp->OnClick = [this](TObject* s) { TBHelpClick(s); };

    StatusBar = NewStatusBar(this, this, "StatusBar");

    // The group tree.
    PanelLeft = NewAlignedPanel(this, this, "PanelLeft", alLeft, 200);
    Label1 = NewLabel(this, PanelLeft, "Label1", "グループ(&G)", 8, 6);
    TVGroups = new TTreeView(this);
    TVGroups->Name = "TVGroups";
    TVGroups->SetBounds(4, 24, 192, 360);
    TVGroups->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    TVGroups->Images = GroupImages;
    TVGroups->PopupMenu = PMGroups;
    TVGroups->Parent = PanelLeft;
    // The label's accelerator moves focus to the tree, and Label2 does the same for the list.
    Label1->FocusControl = TVGroups;

    // The member panel: the list and its page line.
    PanelRight = NewAlignedPanel(this, this, "PanelRight", alClient);
    PanelMembers = NewAlignedPanel(this, PanelRight, "PanelMembers", alClient);
    PanelPageNavi = NewAlignedPanel(this, PanelMembers, "PanelPageNavi", alBottom, 32);
    LabelPageInfo = NewLabel(this, PanelPageNavi, "LabelPageInfo", "", 8, 9);
    // The page line ends where the buttons begin (placePageButtons), so a
    // narrow window cuts its end instead of showing it between the buttons.
    LabelPageInfo->AutoSize = false;
    ButtonPrev = NewButton(this, PanelPageNavi, "ButtonPrev", "前へ(&P)", 270, 4, 75);
    ButtonPrev->Hint = "前のページへ移動します。";
    ButtonPrev->OnClick = [this](TObject* s) { aPrevExecute(s); };
    ButtonNext = NewButton(this, PanelPageNavi, "ButtonNext", "次へ(&N)", 350, 4, 75);
    ButtonNext->Hint = "次のページへ移動します。";
    ButtonNext->OnClick = [this](TObject* s) { aNextExecute(s); };
    // The two buttons keep to the right-hand end of the line at any width.
    PanelPageNavi->OnResize = [this](TObject*) { placePageButtons(); };
    TPanel* membersTop = NewPanel(this, PanelMembers, "PanelMembersTop");
    membersTop->Height = 22;
    membersTop->Align = alTop;
    Label2 = NewLabel(this, membersTop, "Label2", "メンバー(&M)", 8, 6);
    LVMembers = NewReportList(this, PanelMembers, "LVMembers");
    LVMembers->MultiSelect = true;
    LVMembers->DragMode = dmAutomatic;
    // Without DM, the list has no small images.
    if (DM) LVMembers->SmallImages = DM->ILMembers;
    LVMembers->PopupMenu = PMMembers;
    Label2->FocusControl = LVMembers;

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // Called last, so FormCreate can rely on LVMembers, TVGroups and both panels already existing.
    DoCreate();
}

TGroupManager::~TGroupManager() { BeforeDestruction(); }

void TGroupManager::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "グループ・マネージャ";
    // MemberList and StartPage must exist before GroupTree, which receives both of them.
    MemberManager = new TMemberManager(LVMembers);
    MemberList = new TLVMMemMain(LVMembers, "メンバー");
    MemberList->SetColumns(ColumnSpec);
    MemberList->LoadColumnsWidth("KXMembers");
    MemberList->LoadSortMode("KXMembers", 0);
    MemberList->SetColumnSortImage(1);
    // MemberList reports each page change here. This drives the enabled state of the commands and
    // the page line.
    MemberList->SetPageEvent([this](int Total, int PageSize, int PageCount, int PageIndex, bool Prev, bool Next) {
        PageChanged(Total, PageSize, PageCount, PageIndex, Prev, Next);
    });
    StartPage = new TExchangePanel(this, "topgroup.htm", PanelMembers, PanelRight);
    // Without MainPaths the data path is empty, so both tree files are named without a folder.
    const AnsiString data = MainPaths ? MainPaths->DataPath : AnsiString();
    GroupTree = new TIDTVGroupMain(TVGroups, "グループ", "メンバー", data + "GTree.tv", data + "GParams.dat", true,
                                   MemberList, StartPage);
    // Registered only after GroupTree exists, because the group questions below go through it.
    GroupManager = this;
    SetGroupDirectory(this);
}

void TGroupManager::FormDestroy(TObject* Sender) {
    (void)Sender;
    // Cleared only when still registered to this window, so a registration by another window stays
    // in place.
    if (GroupDirectory() == this) SetGroupDirectory(nullptr);
    if (GroupManager == this) GroupManager = nullptr;
    if (MemberList) {
        // Column widths and sort mode are saved while MemberList still exists.
        MemberList->SaveColumnsWidth("KXMembers");
        MemberList->SaveSortMode("KXMembers");
    }
    delete MemberManager;
    MemberManager = nullptr;
    // GroupTree holds MemberList and StartPage, so it is freed before both of them.
    delete GroupTree;
    GroupTree = nullptr;
    delete MemberList;
    MemberList = nullptr;
    delete StartPage;
    StartPage = nullptr;
}

void TGroupManager::FormShow(TObject* Sender) {
    (void)Sender;
    // The tree is reloaded on every show, and then the root is selected regardless of the restored
    // selection.
    ReloadGroupTree();
    // The root and the start page, whatever was selected before.
    GroupTree->ChangeID(GroupTree->RootID);
}

void TGroupManager::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
}

void TGroupManager::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

// ---- The questions about groups ----

AnsiString TGroupManager::GetGroupName(const AnsiString& Recipients) {
    // A recipient that is not a group id comes back unchanged. A group id that is no longer in the
    // tree gives an empty name.
    if (!GroupTree->IsGroupID(Recipients)) return Recipients;
    return GroupTree->IDExists(Recipients) ? GroupTree->GetNodeText(Recipients) : AnsiString();
}

bool TGroupManager::GroupExists(const AnsiString& Recipients) {
    // Recipients that are not group ids always count as existing.
    if (!GroupTree->IsGroupID(Recipients)) return true;
    return GroupTree->IDExists(Recipients);
}

AnsiString TGroupManager::GetGroupAccount(const AnsiString& GroupID, const AnsiString& Name) {
    return GroupTree->GetGroupValue(GroupID, Name);
}

void TGroupManager::GetSubGroupIDs(const AnsiString& GroupID, TStrings* GroupIDs) {
    GroupIDs->Clear();
    // An id not in the tree still yields a one-item list holding that id.
    if (!GroupTree->IDExists(GroupID)) {
        GroupIDs->Add(GroupID);
        return;
    }
    GroupTree->GetSubTreeIDs(GroupTree->GetIDNode(GroupID), GroupIDs);
}

void TGroupManager::GetTargetGroupIDs(const AnsiString& GroupID, bool SubGroup, TStrings* GroupIDs) {
    // Without SubGroup the list holds only GroupID itself.
    if (SubGroup) {
        GetSubGroupIDs(GroupID, GroupIDs);
        return;
    }
    GroupIDs->Clear();
    GroupIDs->Add(GroupID);
}

AnsiString TGroupManager::GetSelectedGroupID() { return GroupTree->GetSelectedID(); }

void TGroupManager::ReloadGroupTree() {
    const AnsiString selected = GroupTree->GetSelectedID();
    GroupTree->DispTree(true);
    // The old selection is restored only if it survived the redraw; otherwise the tree keeps the
    // selection that DispTree left.
    if (!selected.IsEmpty() && GroupTree->IDExists(selected)) {
        GroupTree->Ready = false;
        GroupTree->SelectID(selected);
        GroupTree->Ready = true;
    }
}

void TGroupManager::EndEditMember(const AnsiString& GroupID, int MemberID) {
    // The editing mark is removed only when the list currently shows that group. The search dialog
    // is told only while it is open.
    if (MemberList && MemberList->GroupID == GroupID)
        MemberList->RemoveEditingID(TLVMMembers::MakeItemID(GroupID, MemberID));
    if (SearchMember) SearchMember->UpdateMemberItem(GroupID, MemberID);
}

// GroupID is both the starting choice and the result; it is changed only when the dialog ends with
// OK.
bool TGroupManager::SelectGroup(const AnsiString& Prompt, AnsiString& GroupID, bool AllowCreate) {
    TSelectGroup* dialog = new TSelectGroup(this, nullptr, false, AllowCreate, false, false, GroupID, Prompt);
    bool chosen = false;
    try {
        dialog->ShowModal();
        if (dialog->IsOK) {
            GroupID = dialog->GroupID;
            chosen = true;
        }
    } catch (...) {
        // The dialog is freed on both paths, and the exception is passed on.
        delete dialog;
        throw;
    }
    delete dialog;
    return chosen;
}

void TGroupManager::placePageButtons() {
    // The buttons are kept 8 from the right edge, but never pushed left past Prev's width plus 8.
    // With ClientWidth 440 and width 75: Next at 357, Prev at 277, label width 265. With
    // ClientWidth 100: Next at 83, Prev at 3, label width 0.
    ButtonNext->Left = std::max(PanelPageNavi->ClientWidth - ButtonNext->Width - 8, ButtonPrev->Width + 8);
    ButtonPrev->Left = ButtonNext->Left - ButtonPrev->Width - 5;
    LabelPageInfo->Width = std::max(0, ButtonPrev->Left - LabelPageInfo->Left - 4);
}

void TGroupManager::PageChanged(int Total, int PageSize, int PageCount, int PageIndex, bool PrevAllowed,
                                bool NextAllowed) {
    const AnsiString selected = GroupTree ? GroupTree->GetSelectedID() : AnsiString();
    // The root cannot be renamed, deleted or given properties. A null GroupTree counts as not the
    // root.
    const bool root = GroupTree && selected == GroupTree->RootID;
    mRenameGroup->Enabled = !root;
    pmRenameGroup->Enabled = !root;
    mDeleteGroup->Enabled = !root;
    pmDeleteGroup->Enabled = !root;
    mGroupProperty->Enabled = !root;
    pmGroupProperty->Enabled = !root;

    const int rows = LVMembers->Items->Count;
    // The member commands need at least one row on the page, not necessarily a selection.
    const bool any = rows > 0;
    pmEditMember->Enabled = any;
    pmDeleteMember->Enabled = any;
    mOpenMember->Enabled = any;
    mDeleteMember->Enabled = any;

    if (root) StatusBar->SimpleText = "グループ・マネージャ";
    else StatusBar->SimpleText = GetGroupName(selected) + " : " + IntToStr(Total) + "人のメンバー";

    setPrevEnabled(PrevAllowed);
    setNextEnabled(NextAllowed);

    // With PageSize 50, PageIndex 2 and 17 rows, this shows "3 / n ページ (101件目 - 117件目)". A
    // PageCount of 0 is shown as 1.
    const int first = PageSize * PageIndex + 1;
    const int last = first + rows - 1;
    // An empty group is page 1 of 1, and says so (no "1件目 - 0件目").
    const AnsiString shown =
        rows > 0 ? IntToStr(first) + "件目 - " + IntToStr(last) + "件目" : AnsiString("メンバーがいません");
    LabelPageInfo->Caption =
        IntToStr(PageIndex + 1) + " / " + IntToStr(PageCount > 0 ? PageCount : 1) + " ページ (" + shown + ")";
}

void TGroupManager::setPrevEnabled(bool Enabled) {
    N11->Enabled = Enabled;
    ButtonPrev->Enabled = Enabled;
}

void TGroupManager::setNextEnabled(bool Enabled) {
    N12->Enabled = Enabled;
    ButtonNext->Enabled = Enabled;
}

// ---- Commands ----

void TGroupManager::TBNewClick(TObject* Sender) {
    (void)Sender;
    // The new menu opens just below the button's left corner.
    const TPoint at = TBNew->ClientToScreen(TPoint(0, TBNew->Height));
    pmNew->Popup(at.x, at.y);
}

void TGroupManager::TBSearchClick(TObject* Sender) {
    (void)Sender;
    const AnsiString group = GetSelectedGroupID();
    // Modal, over this window; told of every member edited while it is open.
    std::unique_ptr<TSearchMember> search(new TSearchMember(this, group, GetGroupName(group)));
    SearchMember = search.get();
    try {
        search->ShowModal();
    } catch (...) {
        SearchMember = nullptr;
        throw;
    }
    SearchMember = nullptr;
}

void TGroupManager::TBHelpClick(TObject* Sender) {
    (void)Sender;
    ShowMainHelp("sc_groupmanager.htm");
}

void TGroupManager::newMember() {
    AnsiString groupID = GetSelectedGroupID();
    const int memberID = MemberManager->CreateMemberProcedure(groupID);
    // A result of -1 means no member was created, and the list is left as it is.
    if (memberID != -1) GroupTree->ShowMembers(groupID, memberID);
}

void TGroupManager::mNewMemberClick(TObject* Sender) {
    (void)Sender;
    newMember();
}

void TGroupManager::NewMemberClick(TObject* Sender) {
    (void)Sender;
    newMember();
}

void TGroupManager::pmNewMember2Click(TObject* Sender) {
    (void)Sender;
    newMember();
}

void TGroupManager::dmNewMemberClick(TObject* Sender) {
    (void)Sender;
    newMember();
}

void TGroupManager::mOpenMemberClick(TObject* Sender) {
    (void)Sender;
    MemberList->EnterSelectedItem();
}

void TGroupManager::pmEditMemberClick(TObject* Sender) {
    (void)Sender;
    MemberList->EnterSelectedItem();
}

void TGroupManager::pmDeleteMemberClick(TObject* Sender) {
    (void)Sender;
    MemberList->DeleteSelectedItems(false);
}

void TGroupManager::mImportClick(TObject* Sender) {
    (void)Sender;
    TStringList fields;
    TMemberFields::GetParamStrList(&fields);
    // The close callback frees the wizard with Release, not delete, so the wizard's own events can
    // finish first.
    TImportMember* wizard = new TImportMember(this);
    // Modal, in front of the manager: the manager waits for the import.
    wizard->Modal = true;
    // When the wizard closes, the group is shown again (with what came
    // in) and the wizard goes once its own events are done.
    wizard->SetOnClose([this, wizard] {
        if (GroupTree) GroupTree->ShowMembers(GetSelectedGroupID(), -1);
        wizard->Release();
    });
    wizard->Execute("メンバーのインポート", &fields);
}

void TGroupManager::mExportClick(TObject* Sender) {
    (void)Sender;
    // With no groups at all, the export wizard is not opened.
    if (!GroupTree->HasGroups()) {
        InfoBox("エクスポート対象となるグループがまだ作成されていないため、\nエクスポートを実行できません。");
        return;
    }
    // The export wizard frees itself when it closes.
    TExportMember* wizard = new TExportMember(this);
    // Modal, in front of the manager, as the import.
    wizard->Modal = true;
    wizard->Start();
}

void TGroupManager::Close1Click(TObject* Sender) {
    (void)Sender;
    Close();
}

void TGroupManager::newGroup() {
    const AnsiString id = GroupTree->NewGroup();
    if (!id.IsEmpty()) GroupTree->ShowMembers(id, -1);
}

void TGroupManager::mNewGroupClick(TObject* Sender) {
    (void)Sender;
    newGroup();
}

void TGroupManager::pmNewGroupClick(TObject* Sender) {
    (void)Sender;
    newGroup();
}

void TGroupManager::dmNewGroupClick(TObject* Sender) {
    (void)Sender;
    newGroup();
}

void TGroupManager::RenameGroupClick(TObject* Sender) {
    (void)Sender;
    GroupTree->RenameSelectedNode();
}

void TGroupManager::DeleteGroupClick(TObject* Sender) {
    (void)Sender;
    // After a successful delete, the root is shown, since the deleted group was the selection.
    if (GroupTree->DeleteSelectedNode()) GroupTree->ChangeID(GroupTree->RootID);
}

void TGroupManager::GroupPropertyClick(TObject* Sender) {
    (void)Sender;
    GroupTree->GroupProperties(GroupTree->GetSelectedNode());
}

void TGroupManager::N13Click(TObject* Sender) { (void)Sender; }

void TGroupManager::aPrevExecute(TObject* Sender) {
    (void)Sender;
    // The button and the menu item both call this; N11 holds the state that setPrevEnabled gave
    // them both, so a disabled command does nothing.
    if (!N11->Enabled) return;
    MemberList->PrevPage();
    // After the page moves, the selected group's page is shown again, with no member picked (-1).
    MemberList->ShowPage(GetSelectedGroupID(), -1);
}

void TGroupManager::aNextExecute(TObject* Sender) {
    (void)Sender;
    // The same guard applies for Next, through N12.
    if (!N12->Enabled) return;
    MemberList->NextPage();
    MemberList->ShowPage(GetSelectedGroupID(), -1);
}
