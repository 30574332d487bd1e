// TCSVExport: the file-type panel of an export (comma or tab separated),
// lent to the page of a wizard, and the joining of an output line.
//
// BuildLine quotes as RFC 4180 does: a field holding the separator, a
// double quote, a CR or an LF is written between double quotes with its
// quotes doubled, so that the import reads the same values back.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TCSVExport : public TForm {
public:
    // PanelCSVExport moves into Parent, client-aligned.
    TCSVExport(TComponent* AOwner, TWinControl* Parent);
    AnsiString ClassName() const override { return "TCSVExport"; }

    void FormCreate(TObject* Sender);
    bool IsFileTypeSelected();
    // At least one entry of the list box is selected; of a check-list
    // box, checked.
    bool HasSelectedItem(TListBox* ListBox);
    // The fields joined with "," (first type) or a tab (second type), in
    // order, without a line break.
    AnsiString BuildLine(TStrings* Fields);
    // The separator of the chosen type ("," when none is chosen).
    char Separator();

    TPanel* PanelCSVExport;
    TLabel* Label2;
    TComboBox* CBFileType;
};
