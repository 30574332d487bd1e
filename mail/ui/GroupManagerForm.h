// TGroupManager: the group manager, the window in which the user keeps the
// recipients: the group tree on the left, the paged member list of the
// selected group on the right (the start page in its place while the root
// is selected). It is a global form (GroupManager), created at start-up
// and shown modally; beside its window it answers the program's
// questions about groups from its group tree, and installs itself as the
// group directory of the member units while it lives.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "GroupDirectory.h"
#include "ListViews.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TreeViews.h"

class TExchangePanel;
class TIDTVGroupMain;
class TImageList;
class TLVMMemMain;
class TMemberManager;
class TSearchMember;

class TGroupManager : public TForm, public TGroupDirectory {
public:
    explicit TGroupManager(TComponent* AOwner);
    ~TGroupManager() override;
    AnsiString ClassName() const override { return "TGroupManager"; }

    // ---- The questions about groups (all from the group tree) ----
    // A group's caption ("" for a group the tree does not hold); an
    // address list is its own name.
    AnsiString GetGroupName(const AnsiString& Recipients) override;
    // Whether the tree holds the group; an address list always exists.
    bool GroupExists(const AnsiString& Recipients) override;
    // A value of the group's data section ("AccountID"); "" for an
    // address list.
    AnsiString GetGroupAccount(const AnsiString& GroupID, const AnsiString& Name);
    // The group and every group below it, in tree order (the list is
    // cleared first).
    void GetSubGroupIDs(const AnsiString& GroupID, TStrings* GroupIDs);
    // With SubGroup GetSubGroupIDs, else the group alone.
    void GetTargetGroupIDs(const AnsiString& GroupID, bool SubGroup, TStrings* GroupIDs) override;
    AnsiString GetSelectedGroupID();
    // The tree built again from its files.
    void ReloadGroupTree();
    // A member's editor has closed: its editing mark in the list ends.
    void EndEditMember(const AnsiString& GroupID, int MemberID) override;
    // The group chooser without the root and the include-subgroups box.
    bool SelectGroup(const AnsiString& Prompt, AnsiString& GroupID, bool AllowCreate) override;
    // The member list's page event: commands, status text, page buttons
    // and the page line.
    void PageChanged(int Total, int PageSize, int PageCount, int PageIndex, bool PrevAllowed, bool NextAllowed);

    // ---- Handlers ----
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TBNewClick(TObject* Sender);
    void TBSearchClick(TObject* Sender);
    void TBHelpClick(TObject* Sender);
    void mNewMemberClick(TObject* Sender);
    void NewMemberClick(TObject* Sender);
    void pmNewMember2Click(TObject* Sender);
    void dmNewMemberClick(TObject* Sender);
    void mOpenMemberClick(TObject* Sender);
    void pmEditMemberClick(TObject* Sender);
    void pmDeleteMemberClick(TObject* Sender);
    void mImportClick(TObject* Sender);
    void mExportClick(TObject* Sender);
    void Close1Click(TObject* Sender);
    void mNewGroupClick(TObject* Sender);
    void pmNewGroupClick(TObject* Sender);
    void dmNewGroupClick(TObject* Sender);
    void RenameGroupClick(TObject* Sender);
    void DeleteGroupClick(TObject* Sender);
    void GroupPropertyClick(TObject* Sender);
    void N13Click(TObject* Sender);
    void aPrevExecute(TObject* Sender);
    void aNextExecute(TObject* Sender);

    // ---- Components ----
    TPanel* ToolBar;
    TSpeedButton* TBNew;
    TSpeedButton* TBSearch;
    TSpeedButton* TBHelp;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* mNewMember;
    TMenuItem* mOpenMember;
    TMenuItem* mDeleteMember;
    TMenuItem* mImport;
    TMenuItem* mExport;
    TMenuItem* Close1;
    TMenuItem* N1;
    TMenuItem* mNewGroup;
    TMenuItem* mRenameGroup;
    TMenuItem* mDeleteGroup;
    TMenuItem* mGroupProperty;
    TMenuItem* N10;
    TMenuItem* N11;
    TMenuItem* N12;
    TMenuItem* N13;
    TMenuItem* Find2;
    TMenuItem* F1;
    TMenuItem* Help1;
    TMenuItem* Contents1;
    TPopupMenu* PMGroups;
    TMenuItem* S1;
    TMenuItem* pmNewGroup;
    TMenuItem* pmNewMember;
    TMenuItem* pmRenameGroup;
    TMenuItem* pmDeleteGroup;
    TMenuItem* pmGroupProperty;
    TPopupMenu* PMMembers;
    TMenuItem* pmNewMember2;
    TMenuItem* pmEditMember;
    TMenuItem* pmDeleteMember;
    TPopupMenu* pmNew;
    TMenuItem* dmNewGroup;
    TMenuItem* dmNewMember;
    TPanel* PanelLeft;
    TLabel* Label1;
    TTreeView* TVGroups;
    TPanel* PanelRight;
    TPanel* PanelMembers;
    TLabel* Label2;
    TListView* LVMembers;
    TPanel* PanelPageNavi;
    TLabel* LabelPageInfo;
    TButton* ButtonPrev;
    TButton* ButtonNext;
    TStatusBar* StatusBar;
    TImageList* GroupImages;

    // ---- Fields ----
    TIDTVGroupMain* GroupTree = nullptr;
    TMemberManager* MemberManager = nullptr;
    TLVMMemMain* MemberList = nullptr;
    // The member search window while it is open, else nullptr.
    TSearchMember* SearchMember = nullptr;
    TExchangePanel* StartPage = nullptr;
    const AnsiString ColumnSpec = "名前,150|メールアドレス,200";

private:
    // The page buttons at the right-hand end of their line.
    void placePageButtons();
    // The two page actions: their menu item and button together.
    void setPrevEnabled(bool Enabled);
    void setNextEnabled(bool Enabled);
    void newMember();
    void newGroup();
};

// The program's group manager (nullptr until it is created).
extern TGroupManager* GroupManager;
