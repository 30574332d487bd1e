// TExportMember: the wizard that writes the chosen fields of every member
// of one group to a CSV or tab-separated file: the group, the fields (a
// checked list of the member fields), the file type, the file name, then
// the export itself with its progress.
//
// The file holds one line per member in the group's order, the checked
// fields in field order joined by TCSVExport::BuildLine (quoted where
// needed), no header line, CR LF line ends, Shift_JIS. It is written
// aside and renamed over the target, so a failed write leaves any file
// there as it was; the failure is reported. The save dialog asks before
// an existing file is replaced.
//
// The wizard runs modeless and frees itself when it closes. While the
// export runs it cannot be closed (Cancel is disabled, Esc is ignored).
#pragma once
#include "CheckLst.h"
#include "ComCtrls.h"
#include "StdCtrls.h"
#include "WizardForm.h"

class TCSVExport;
class TSelectGroup;

class TExportMember : public TWizard {
public:
    explicit TExportMember(TComponent* AOwner);
    ~TExportMember() override;
    AnsiString ClassName() const override { return "TExportMember"; }

    void FillFieldList();
    void ButtonRefClick(TObject* Sender);
    void OnStepFirstShown(WizardStep* Step) override;
    WizardStep* GetNextStep(WizardStep* Step) override;
    void RunExport();
    // Writes the file; false when it stopped or the file could not be
    // written (WriteFailed set, after its message).
    bool Export();
    // The values of the checked fields, in field order (List cleared first).
    void SelectFields(TStrings* Values, TStrings* List);

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // ID_SELGROUP (hosts the group chooser)
    TTabSheet* ID_SELGROUP;
    // ID_SELFIELD: each click checks or unchecks a field
    TTabSheet* ID_SELFIELD;
    TCheckListBox* CLBFieldList;
    // ID_FILETYPE (hosts the export options panel)
    TTabSheet* ID_FILETYPE;
    // ID_FILENAME
    TTabSheet* ID_FILENAME;
    TLabel* Label1;
    TLabel* Label2;
    TEdit* EDPath;
    TButton* ButtonRef;
    // ID_EXPORT
    TTabSheet* ID_EXPORT;
    TLabel* LabelStatus;
    TProgressBar* ProgressBar;

    AnsiString GroupID;
    bool Canceled = false;
    bool Exporting = false;
    bool WriteFailed = false;
    // Members written by the last export.
    int ExportedCount = 0;
    TSelectGroup* SelectGroup;
    TCSVExport* CSVExport;
};
