// TMailTemplate: the template manager, a modal window that lists the
// templates beside a viewer of the selected one and creates, opens,
// renames and deletes them. The picker (TSelTemplate) borrows its list and
// viewer.
#pragma once
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ListViews.h"
#include "Menus.h"
#include "StdCtrls.h"

class TLVMTemplate;

// Viewer exists only between FormCreate and FormDestroy, and the command handlers call it
// directly, so the commands work only within that span.
class TMailTemplate : public TForm {
public:
    TMailTemplate(TComponent* AOwner, const AnsiString& AIndexPath, const AnsiString& ABodyPath);
    ~TMailTemplate() override;
    AnsiString ClassName() const override { return "TMailTemplate"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    // Callback for the viewer's template count; it writes the count to the status bar unless
    // Closing is set.
    void ShowCount(int Count);
    void ShowBody(const AnsiString& Text);
    // Body of the selected template, or an empty string when nothing is selected or Viewer is
    // gone.
    AnsiString GetSelectedBody();

    void aNewExecute(TObject* Sender);
    void aOpenExecute(TObject* Sender);
    void aRenameExecute(TObject* Sender);
    void aDeleteExecute(TObject* Sender);
    void Contents1Click(TObject* Sender);
    void MCloseClick(TObject* Sender);

    TStatusBar* StatusBar;
    TPanel* ToolBar1;
    TSpeedButton* TBNew;
    TSpeedButton* TBDelete;
    TPanel* PanelMain;
    TPanel* PanelMainLeft;
    TListView* LVTemplates;
    TSplitter* Splitter1;
    TPanel* PanelMainRight;
    TRichEdit* reViewer;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* MNew;
    TMenuItem* MPrint;
    TMenuItem* MPrintSetup;
    TMenuItem* MClose;
    TMenuItem* Help1;
    TMenuItem* Contents1;
    TPopupMenu* PMTemplates;
    TMenuItem* PMNew;
    TMenuItem* Open1;
    TMenuItem* PMRename;
    TMenuItem* Delete1;

    // Paths of the template index and body files, fixed by the constructor and handed to the
    // viewer in FormCreate.
    AnsiString IndexPath;
    AnsiString BodyPath;
    // Set at the start of FormDestroy; ShowCount and ShowBody do nothing while it is set.
    bool Closing = false;
    // Owned by the form: created in FormCreate and deleted in FormDestroy.
    TLVMTemplate* Viewer = nullptr;
};
