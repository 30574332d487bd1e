/*
 * Builds a group chooser that either runs as its own dialog or, when AHostPanel is given, lends
 * PanelMain to the host with OK and Cancel hidden. The constructor lays out the panels, the
 * subgroup box and the buttons, then applies the options. DoCreate then runs FormCreate, which
 * wraps the tree view in a TIDTVSelGroup loaded from the data path's group files and selects the
 * initial group. CheckGroup validates the selection and GetResult copies the ID, name and checkbox
 * into fields. OK needs GetResult to succeed before it sets IsOK and closes.
 */
#include "SelectGroupForm.h"

#include "DialogButtons.h"
#include "Forms.h"
#include "GroupManagerForm.h"
#include "IDTVSelGroup.h"
#include "ImgList.h"
#include "InfoBox.h"
#include "MainPaths.h"
#include "VirtualKeys.h"

TSelectGroup::TSelectGroup(TComponent* AOwner, TWinControl* AHostPanel, bool ARootAllowed, bool AAllowNewGroup,
                           bool AShowSubGroup, bool ASubGroupChecked, const AnsiString& AInitialGroupID,
                           const AnsiString& AGuide)
    : TForm(AOwner), RootAllowed(ARootAllowed), ShowSubGroup(AShowSubGroup), InitialGroupID(AInitialGroupID) {
    Name = "SelectGroup";
    Caption = "グループの選択";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 392;
    ClientHeight = 330;

    GroupImages = TIDTVGroup::NewGroupImages(this);
    GroupImages->Name = "GroupImages";

    PanelTop = NewAlignedPanel(this, this, "PanelTop", alTop, 36);
    LabelGuide = NewLabel(this, PanelTop, "LabelGuide", "メンバーの属するグループを選択してください。", 8, 12);

    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);

    PanelBottom = NewAlignedPanel(this, PanelMain, "PanelBottom", alBottom, 30);
    CBSubGroup = NewCheckBox(this, PanelBottom, "CBSubGroup", "サブグループも含める(&S)", 8, 6, 260);

    PanelRight = NewAlignedPanel(this, PanelMain, "PanelRight", alRight, 92);
    ButtonNew = NewButton(this, PanelRight, "ButtonNew", "新規作成(&N)", 8, 24, 75);
    ButtonNew->OnClick = [this](TObject* s) { ButtonNewClick(s); };
    ButtonOK = NewButton(this, PanelRight, "ButtonOK", "OK(&O)", 8, 200, 75);
    ButtonOK->Default = true;
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel = NewButton(this, PanelRight, "ButtonCancel", "キャンセル", 8, 232, 75);
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

    PanelLeft = NewAlignedPanel(this, PanelMain, "PanelLeft", alClient);
    Label1 = NewLabel(this, PanelLeft, "Label1", "グループツリー(&T)", 8, 6);
    TVGroups = new TTreeView(this);
    TVGroups->Name = "TVGroups";
    TVGroups->SetBounds(8, 24, 280, 230);
    TVGroups->Images = GroupImages;
    TVGroups->Parent = PanelLeft;
    Label1->FocusControl = TVGroups;
    PanelLeft->OnResize = [this](TObject* s) { PanelLeftResize(s); };

    // AGuide replaces the default caption unconditionally, so an empty guide leaves the label
    // blank.
    LabelGuide->Caption = AGuide;
    ButtonNew->Enabled = AAllowNewGroup;
    PanelBottom->Visible = AShowSubGroup;
    // When the box is hidden, Checked stays as NewCheckBox left it, and GetResult still reads it
    // into IncludeSubGroup.
    if (AShowSubGroup) CBSubGroup->Checked = ASubGroupChecked;
    // Only PanelMain moves to the host, and with its buttons hidden the host must call GetResult
    // itself.
    if (AHostPanel) {
        PanelMain->Parent = AHostPanel;
        PanelMain->Align = alClient;
        ButtonOK->Visible = false;
        ButtonCancel->Visible = false;
    }

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
    // Called once directly, so the tree fits PanelLeft's current client area without waiting for a
    // resize event.
    PanelLeftResize(PanelLeft);
}

TSelectGroup::~TSelectGroup() { BeforeDestruction(); }

void TSelectGroup::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "グループの選択";
    const AnsiString data = MainPaths ? MainPaths->DataPath : AnsiString();
    Tree = new TIDTVSelGroup(TVGroups, "グループ", "メンバー", data + "GTree.tv", data + "GParams.dat", true);
    IsOK = false;
    GroupID = "";
    Tree->SelectID(InitialGroupID);
}

void TSelectGroup::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete Tree;
    Tree = nullptr;
}

AnsiString TSelectGroup::CheckGroup() {
    // The empty-tree message takes precedence over the root check.
    if (!Tree->HasGroups()) {
        InfoBox("まだグループが１つも作成されていません。\n[新規作成]ボタンを押して、\nグループを追加してください。");
        return AnsiString();
    }
    const AnsiString id = Tree->GetSelectedID();
    // When RootAllowed is true, the root ID is returned like any other group.
    if (id == Tree->RootID && !RootAllowed) {
        InfoBox("Corvaneというルートが選択されています。\nルートにはメンバーを追加することができません。");
        return AnsiString();
    }
    return id;
}

bool TSelectGroup::GetResult() {
    // On failure GroupID is overwritten with "", so an earlier accepted ID does not survive.
    GroupID = CheckGroup();
    if (GroupID.IsEmpty()) return false;
    GroupName = Tree->GetNodeText(GroupID);
    IncludeSubGroup = CBSubGroup->Checked;
    return true;
}

void TSelectGroup::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // CheckGroup has already shown the reason, so the dialog simply stays open.
    if (!GetResult()) return;
    IsOK = true;
    Close();
}

void TSelectGroup::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TSelectGroup::ButtonNewClick(TObject* Sender) {
    (void)Sender;
    const AnsiString id = Tree->NewGroup();
    // An empty ID means no group was created, and nothing else changes.
    if (id.IsEmpty()) return;
    Tree->SelectID(id);
    // The group manager window, when one exists, reloads its tree so that it also shows the new
    // group.
    if (GroupManager) GroupManager->ReloadGroupTree();
}

void TSelectGroup::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (Key == VK_RETURN) {
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}

void TSelectGroup::PanelLeftResize(TObject* Sender) {
    (void)Sender;
    // With a 4-pixel right and bottom margin, a client width of 300 and Left 8 give a width of 300
    // - 8 - 4 = 288.
    TVGroups->Width = PanelLeft->ClientWidth - TVGroups->Left - 4;
    TVGroups->Height = PanelLeft->ClientHeight - TVGroups->Top - 4;
}
