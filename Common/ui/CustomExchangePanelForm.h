// TCustomExchangePanel: a hidden form that lends its panel to another
// window. The host names one of its controls (the host control) and the
// windowed control holding it (the host parent); Exchange takes the host
// control out of the host parent and puts the form's panel there, filling
// it; Restore brings the host control back and hides the panel.
//
// The panel is the last direct child of the form whose class is exactly
// TPanel. A derived form builds its components with the protected
// constructor, then calls FindPanel and DoCreate.
//
// When the form goes it gives the host control back and takes its panel
// home; a host control, host parent or panel deleted first is let go.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TCustomExchangePanel : public TForm {
public:
    TCustomExchangePanel(TComponent* AOwner, TControl* AHostControl, TWinControl* AHostParent);
    ~TCustomExchangePanel() override;
    AnsiString ClassName() const override { return "TCustomExchangePanel"; }

    // Finds the panel to lend; without one a message is shown and Panel
    // stays empty.
    void FindPanel();
    // Lends the panel in place of the host control.
    void Exchange();
    // Puts the host control back and hides the panel.
    void Restore();

    void FormCreate(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // Restore, then the panel comes back to this form.
    virtual void FormDestroy(TObject* Sender);

    TLabel* Label1;
    TWinControl* HostParent;
    TControl* HostControl;
    TPanel* Panel;
    bool Exchanged;

protected:
    // Stores the host and builds Label1, the form named FormName (made
    // unique among the owner's components); FindPanel and DoCreate are the
    // derived form's.
    TCustomExchangePanel(TComponent* AOwner, TControl* AHostControl, TWinControl* AHostParent,
                         const AnsiString& FormName);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Takes the panel back from the host parent.
    void TakePanelBack();
};
