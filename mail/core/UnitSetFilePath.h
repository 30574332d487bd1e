// TSetFilePath: a form used only as a panel: a check box that switches a
// file on or off, the file's path and a "参照" button that picks it. Its
// base panel moves into a host panel and fills it; it goes back onto the
// form when the form is deleted. The options dialog has one per sound.
#pragma once
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TSetFilePath : public TForm {
public:
    TSetFilePath(TComponent* AOwner, TWinControl* HostPanel, bool Checked, const AnsiString& FlagCaption,
                 const AnsiString& Path, const AnsiString& Filter, const AnsiString& DefaultExt);
    ~TSetFilePath() override;
    AnsiString ClassName() const override { return "TSetFilePath"; }

    // The edit and the button are enabled only while the box is ticked.
    void CBFlagClick(TObject* Sender);
    // Picks a file; a name chosen goes into EDPath.
    void ButtonRefClick(TObject* Sender);
    // EDPath ends 12 pixels left of the button.
    void PanelBaseResize(TObject* Sender);
    void FormDestroy(TObject* Sender);

    bool GetChecked() const { return CBFlag->Checked; }
    AnsiString GetPath() const { return EDPath->Text; }

    TPanel* PanelBase;
    TCheckBox* CBFlag;
    TEdit* EDPath;
    TButton* ButtonRef;
    TOpenDialog* OpenDialog;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
};
