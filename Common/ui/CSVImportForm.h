// TCSVImport: the CSV import wizard. The user picks a CSV file, assigns
// its columns (named by the file's first record) to the target fields the
// concrete importer names, chooses the target on a page the importer
// fills, says whether the first record is data, and watches the import
// row by row.
//
// A concrete importer derives from it, adds the four steps
// "ID_FILENAME", "ID_SETFIELD", "ID_SELTARGET" and "ID_STARTRECORD" in
// this order, and overrides SelectTargetProcedure and ImportRecord; its
// creator calls Execute with the target field names. The import page is
// shown outside the step list.
//
// The import runs on the main thread (TCSVEditEx) and keeps the window
// alive between records. Closing the window while it runs asks first;
// the import then stops after the record in hand, and the owner's close
// callback runs only once the reader has let go of the wizard.
#pragma once
#include <chrono>

#include "ComCtrls.h"
#include "ImgList.h"
#include "ListViews.h"
#include "StdCtrls.h"
#include "WizardForm.h"

class TCSVEdit;
class TCSVEditEx;
class TLVFieldList;
class TStrEdit;

class TCSVImport : public TWizard {
public:
    explicit TCSVImport(TComponent* AOwner);
    ~TCSVImport() override;
    AnsiString ClassName() const override { return "TCSVImport"; }

    // Sets the caption, takes the target field names and starts the wizard.
    bool Execute(const AnsiString& ACaption, TStrings* ATargetFields);

    // Next on "ID_SELTARGET": false keeps the wizard on that page.
    virtual bool SelectTargetProcedure();
    // Stores one record: one entry per target field, in the order of
    // TargetFields ("" for a field no column is assigned to). False when
    // the record could not be stored: its row is marked as failed.
    virtual bool ImportRecord(TStrings* Values);

    void OnStepFirstShown(WizardStep* Step) override;
    WizardStep* GetNextStep(WizardStep* Step) override;

    void ButtonRefClick(TObject* Sender);
    void ButtonAssignClick(TObject* Sender);
    void ButtonUnAssignClick(TObject* Sender);
    void ChooseField(int Current);
    // The selected row's target (-1: none), shown in its second column.
    void SetAssignment(int Target);
    void PanelAssignBottomResize(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // While the reader runs, the owner's callback waits for its end.
    void FormClose(TObject* Sender, TCloseAction& Action);
    void TimerImportTimer(TObject* Sender);
    // The code chosen on the file page: the preview follows it.
    void CBCharCodeChange(TObject* Sender);

    // The entries of CBCharCode.
    enum { ccShiftJIS = 0, ccUTF8 = 1 };
    // Reads the chosen file and shows on the file page the code it is read
    // in (the likelier one where it reads both ways), whether it could be
    // read in the other, and its first lines.
    void ShowFileCode();

    bool CheckFile(const AnsiString& Path);
    bool ReadFieldNames();
    bool SetColumns(TStrings* Fields);
    void StartImport();
    void RunImport();
    void OnCSVRecord(int RecordIndex, TStrings* Fields);
    void OnCSVEnd();
    // The values record of a CSV record (Values cleared first).
    void BuildValues(TStrings* Fields, TStrings* Values);

    // ID_FILENAME
    TTabSheet* ID_FILENAME;
    TLabel* Label2;
    TEdit* EDPath;
    TButton* ButtonRef;
    // The character code the chosen file is read in, what else it could
    // be read as, and its first lines read so.
    TLabel* LabelCharCode;
    TComboBox* CBCharCode;
    TLabel* LabelCharCodeNote;
    TLabel* LabelPreview;
    TMemo* MemoPreview;
    // ID_SETFIELD
    TTabSheet* ID_SETFIELD;
    TPanel* PanelAssignTop;
    TLabel* Label1;
    TListView* LVFields;
    TPanel* PanelAssignBottom;
    TButton* ButtonAssign;
    TButton* ButtonUnAssign;
    // ID_SELTARGET (filled by the importer)
    TTabSheet* ID_SELTARGET;
    // ID_STARTRECORD
    TTabSheet* ID_STARTRECORD;
    TLabel* Label3;
    TRadioButton* RBDataYes;
    TRadioButton* RBDataNo;
    TLabel* Label4;
    // ID_IMPORT
    TTabSheet* ID_IMPORT;
    TListView* LVProg;
    TStatusBar* StatusBar;

    TImageList* ILProg;
    TTimer* TimerImport;

    TLVFieldList* FieldList;
    TCSVEdit* HeaderReader;
    TCSVEditEx* Reader = nullptr;
    TStrEdit* Joiner;
    TStringList* TargetFields;
    bool Importing = false;
    bool CancelRequested = false;
    AnsiString FileName;
    int ColumnCount = 0;
    // Records stored and records refused by ImportRecord in the last import.
    int ImportedCount = 0;
    int FailedCount = 0;

private:
    // The file's lines, each ended by CR LF, as one text; false (with the
    // message of a missing file) when it cannot be read.
    bool loadText(const AnsiString& Path, AnsiString& Text);
    // The file's bytes in Shift_JIS, read in the code chosen on the file
    // page for this file, or else in the likelier one; false, with the
    // message, when it cannot be read so.
    bool toInternalCode(const AnsiString& Path, std::string& Data);
    // The file CBCharCode was set for ("" none).
    AnsiString codeFile_;
    WizardStep importStep_;
    WizardStep doneStep_;
    bool closePending_ = false;
    std::chrono::steady_clock::time_point lastPump_{};
};
