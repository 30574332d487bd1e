/*
 * Builds the export options as a panel holding a file-type combo box. When a parent is given, the
 * panel moves into that window and fills it. FormCreate offers comma- or tab-separated output with
 * nothing chosen. Separator follows the choice, and BuildLine joins fields with it, quoting each
 * field that needs it.
 */
#include "CSVExportForm.h"

#include <string>

#include "CheckLst.h"

TCSVExport::TCSVExport(TComponent* AOwner, TWinControl* Parent) : TForm(AOwner) {
    Caption = "CSVExport";
    Font->Name = "ＭＳ Ｐゴシック";
    Font->Height = -12;
    Font->Charset = SHIFTJIS_CHARSET;
    ClientWidth = 400;
    ClientHeight = 120;

    PanelCSVExport = NewPanel(this, this, "PanelCSVExport");
    PanelCSVExport->SetBounds(0, 0, 400, 120);
    PanelCSVExport->Color = clWhite;

    Label2 = NewLabel(this, PanelCSVExport, "Label2", "ファイル形式(&T)", 24, 24);

    CBFileType = new TComboBox(this);
    CBFileType->Name = "CBFileType";
    CBFileType->Style = csDropDownList;
    CBFileType->SetBounds(24, 44, 233, 20);
    CBFileType->Parent = PanelCSVExport;
    Label2->FocusControl = CBFileType;

    // Assigned before DoCreate so that FormCreate fills the combo.
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    DoCreate();

    if (Parent) {
        PanelCSVExport->Parent = Parent;
        PanelCSVExport->Align = alClient;
    }
}

void TCSVExport::FormCreate(TObject* Sender) {
    (void)Sender;
    CBFileType->Items->Clear();
    CBFileType->Items->Add("CSV形式(コンマ区切り)");
    CBFileType->Items->Add("CSV形式(タブ区切り)");
    // With nothing chosen, IsFileTypeSelected is false until the user picks an entry.
    CBFileType->ItemIndex = -1;
}

bool TCSVExport::IsFileTypeSelected() { return CBFileType->ItemIndex >= 0; }

bool TCSVExport::HasSelectedItem(TListBox* ListBox) {
    if (!ListBox) return false;
    // A check list box is tested by its checks; any other list box by its selection.
    TCheckListBox* checks = dynamic_cast<TCheckListBox*>(ListBox);
    for (int i = 0; i < ListBox->Items->Count; ++i)
        if (checks ? checks->GetChecked(i) : ListBox->GetSelected(i)) return true;
    return false;
}

// Entry 1 gives a tab; anything else, including no choice (-1), gives ",".
char TCSVExport::Separator() { return CBFileType->ItemIndex == 1 ? '\t' : ','; }

AnsiString TCSVExport::BuildLine(TStrings* Fields) {
    const char sep = Separator();
    std::string line;
    const int count = Fields ? Fields->Count : 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += sep;
        const AnsiString text = Fields->Strings[i];
        const std::string& field = text.std();
        // A field holding the separator, a quote, CR or LF is quoted with its quotes doubled. For
        // example, with ",", say "hi" becomes "say ""hi""".
        if (field.find_first_of(std::string(1, sep) + "\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (char c : field) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return AnsiString(line);
}
