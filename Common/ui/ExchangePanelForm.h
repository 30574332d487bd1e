// TExchangePanel: the exchange panel of the mail program's start pages:
// the lent panel holds a help browser (HelpWebBrowserForm.h) on the
// default help project, showing one start topic, with back and forward
// buttons above it.
#pragma once
#include "Buttons.h"
#include "CustomExchangePanelForm.h"

class THelpWebBrowser;

class TExchangePanel : public TCustomExchangePanel {
public:
    TExchangePanel(TComponent* AOwner, const AnsiString& ATopic, TControl* AHostControl, TWinControl* AHostParent);
    ~TExchangePanel() override;
    AnsiString ClassName() const override { return "TExchangePanel"; }

    // Creates the browser in PanelHelp and shows Topic.
    void FormCreate(TObject* Sender);
    // Deletes the browser; a panel still lent is given back first.
    void FormDestroy(TObject* Sender) override;
    void SBBackClick(TObject* Sender);
    void SBFowardClick(TObject* Sender);

    TPanel* PanelHelp;
    TPanel* PanelNavi;
    TSpeedButton* SBBack;
    TSpeedButton* SBFoward;
    AnsiString Topic;
    THelpWebBrowser* Browser;
};
