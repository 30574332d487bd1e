// TSelectGroup: the group chooser, a modal dialog, or a panel lent to a
// host window (a wizard page, the recipients dialog), which then reads the
// result itself with GetResult. The chooser may allow the root, may let
// the user create a group, and may offer "サブグループも含める".
//
//     TSelectGroup* dlg = new TSelectGroup(this, nullptr, false, true, false, false, id, guide);
//     dlg->ShowModal();
//     if (dlg->IsOK) use(dlg->GroupID, dlg->GroupName, dlg->IncludeSubGroup);
//     delete dlg;
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"
#include "TreeViews.h"

class TIDTVSelGroup;
class TImageList;

class TSelectGroup : public TForm {
public:
    TSelectGroup(TComponent* AOwner, TWinControl* AHostPanel, bool ARootAllowed, bool AAllowNewGroup,
                 bool AShowSubGroup, bool ASubGroupChecked, const AnsiString& AInitialGroupID,
                 const AnsiString& AGuide);
    ~TSelectGroup() override;
    AnsiString ClassName() const override { return "TSelectGroup"; }

    // The selected group, or "" after a message: no group at all, or the
    // root where the root is not allowed.
    AnsiString CheckGroup();
    // Takes the chosen group, its name and the include-subgroups box;
    // false when no group may be taken.
    bool GetResult();

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void ButtonNewClick(TObject* Sender);
    void PanelLeftResize(TObject* Sender);

    TPanel* PanelTop;
    TLabel* LabelGuide;
    TPanel* PanelMain;
    TPanel* PanelLeft;
    TLabel* Label1;
    TTreeView* TVGroups;
    TPanel* PanelRight;
    TButton* ButtonNew;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    TPanel* PanelBottom;
    TCheckBox* CBSubGroup;
    TImageList* GroupImages;

    bool RootAllowed;
    bool ShowSubGroup;
    AnsiString InitialGroupID;
    TIDTVSelGroup* Tree = nullptr;
    bool IsOK = false;
    bool IncludeSubGroup = false;
    AnsiString GroupID;
    AnsiString GroupName;
};
