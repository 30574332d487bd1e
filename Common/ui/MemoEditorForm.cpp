/*
 * Builds a modal dialog around a multi-line rich edit for typing mail addresses, and copies its
 * lines out when the dialog is accepted.
 */
#include "MemoEditorForm.h"

TMemoEditor::TMemoEditor(TComponent* AOwner) : TCommonDlg(AOwner) {
    Position = poScreenCenter;

    PanelMain = NewPanel(this, this, "PanelMain");
    PanelMain->BevelOuter = bvRaised;
    PanelMain->SetBounds(0, 0, 455, 282);
    PanelMain->Color = static_cast<TColor>(RGB(238, 255, 255));

    Label1 = NewLabel(this, PanelMain, "Label1",
                      "メールアドレスを入力してから、[OK]ボタンを押してください。(複数行入力可)", 12, 12);

    reMemo = new TRichEdit(this);
    reMemo->Name = "reMemo";
    reMemo->Text = "";
    reMemo->SetBounds(12, 32, 431, 238);
    reMemo->ScrollBars = ssVertical;
    reMemo->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    reMemo->Parent = PanelMain;

    InitDialog();
    // With EnterKeyOK false, Enter stays in reMemo as a line break instead of accepting.
    EnterKeyOK = false;
    DoCreate();
}

bool TMemoEditor::Execute(TStrings* Lines) {
    Caption = "メールアドレスの追加";
    // OK also loses default status, so Enter never presses it.
    if (ButtonOK) ButtonOK->Default = false;
    // Cleared before showing, so a cancelled dialog leaves Lines empty.
    Lines->Clear();
    ShowModal();
    if (IsOK)
        for (int i = 0; i < reMemo->Lines->Count; ++i) Lines->Add(reMemo->Lines->Strings[i]);
    return IsOK;
}

bool TMemoEditor::OKClick() { return true; }

void TMemoEditor::ShowData() {}
