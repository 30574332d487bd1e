// TMemoEditor: the multi-line dialog in which several mail addresses are
// typed or pasted at once. Enter makes new lines here (it does not
// accept); OK takes every line as it is.
#pragma once
#include "ComCtrls.h"
#include "CommonDlgForm.h"

class TMemoEditor : public TCommonDlg {
public:
    explicit TMemoEditor(TComponent* AOwner);
    AnsiString ClassName() const override { return "TMemoEditor"; }

    // Caption "メールアドレスの追加"; clears Lines, shows the dialog and,
    // when it is accepted, appends every line of reMemo (empty ones too).
    // The result is IsOK.
    bool Execute(TStrings* Lines);

    // No check: true.
    bool OKClick() override;
    // Nothing to fill.
    void ShowData() override;

    TPanel* PanelMain;
    TLabel* Label1;
    TRichEdit* reMemo;
};
