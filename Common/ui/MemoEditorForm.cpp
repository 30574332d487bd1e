#include "MemoEditorForm.h"

TMemoEditor::TMemoEditor(TComponent* AOwner) : TCommonDlg(AOwner) {
    Position = poScreenCenter;

    PanelMain = new TPanel(this);
    PanelMain->Name = "PanelMain";
    PanelMain->Caption = "";
    PanelMain->SetBounds(0, 0, 455, 282);
    PanelMain->Color = static_cast<TColor>(RGB(238, 255, 255));
    PanelMain->Parent = this;

    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->Left = 12;
    Label1->Top = 12;
    Label1->Caption = "メールアドレスを入力してから、[OK]ボタンを押してください。(複数行入力可)";
    Label1->Parent = PanelMain;

    reMemo = new TRichEdit(this);
    reMemo->Name = "reMemo";
    reMemo->Text = "";
    reMemo->SetBounds(12, 32, 431, 238);
    reMemo->ScrollBars = ssVertical;
    reMemo->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    reMemo->Parent = PanelMain;

    InitDialog();
    EnterKeyOK = false;
    DoCreate();
}

bool TMemoEditor::Execute(TStrings* Lines) {
    Caption = "メールアドレスの追加";
    if (ButtonOK) ButtonOK->Default = false;
    Lines->Clear();
    ShowModal();
    if (IsOK)
        for (int i = 0; i < reMemo->Lines->Count; ++i) Lines->Add(reMemo->Lines->Strings[i]);
    return IsOK;
}

bool TMemoEditor::OKClick() { return true; }

void TMemoEditor::ShowData() {}
