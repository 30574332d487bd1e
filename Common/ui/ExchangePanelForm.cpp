/*
 * Fills the exchange panel with a help browser. The constructor builds PanelHelp with a navigation
 * strip holding back and forward speed buttons. DoCreate then fires FormCreate, which creates a
 * THelpWebBrowser inside PanelHelp on the default help project and shows Topic. The browser's
 * history callback enables and disables the two buttons, and their clicks call GoBack and
 * GoForward. FormDestroy deletes the browser before TakePanelBack.
 */
#include "ExchangePanelForm.h"

#include <QApplication>
#include <QStyle>

#include "DialogButtons.h"
#include "HelpWebBrowserForm.h"

namespace {

// Makes a flat, captionless speed button with a hint. Its glyph is a 24-by-24 arrow from the
// application's current Qt style.
TSpeedButton* NavigationButton(TForm* form, TPanel* parent, const char* name, const char* hint,
                               QStyle::StandardPixmap arrow) {
    auto* button = new TSpeedButton(form);
    button->Name = name;
    button->Caption = "";
    button->Hint = hint;
    button->ShowHint = true;
    button->Flat = true;
    TBitmap glyph;
    glyph.SetPixmap(QApplication::style()->standardIcon(arrow).pixmap(24, 24));
    button->Glyph = &glyph;
    button->Parent = parent;
    return button;
}

}  // namespace

TExchangePanel::TExchangePanel(TComponent* AOwner, const AnsiString& ATopic, TControl* AHostControl,
                               TWinControl* AHostParent)
    : TCustomExchangePanel(AOwner, AHostControl, AHostParent, "ExchangePanel"), Browser(nullptr) {
    PanelHelp = NewPanel(this, this, "PanelHelp");
    PanelHelp->Color = clWhite;
    PanelHelp->SetBounds(0, 30, 320, 210);
    PanelNavi = NewAlignedPanel(this, PanelHelp, "PanelNavi", alTop, 38);
    PanelNavi->Color = static_cast<TColor>(16774399);
    SBBack = NavigationButton(this, PanelNavi, "SBBack", "前のトピックへ", QStyle::SP_ArrowBack);
    SBBack->SetBounds(0, 0, 38, 38);
    SBBack->OnClick = [this](TObject* Sender) { SBBackClick(Sender); };
    SBFoward = NavigationButton(this, PanelNavi, "SBFoward", "次のトピックへ", QStyle::SP_ArrowForward);
    // Places the button at the right end of the 320-wide panel (x 282). The anchors keep it on the
    // right edge when the panel is resized.
    SBFoward->SetBounds(320 - 38, 0, 38, 38);
    SBFoward->Anchors = TAnchors() << akRight << akBottom;
    SBFoward->OnClick = [this](TObject* Sender) { SBFowardClick(Sender); };

    FindPanel();
    // Topic is stored before DoCreate because FormCreate reads it.
    Topic = ATopic;
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    DoCreate();
}

TExchangePanel::~TExchangePanel() { BeforeDestruction(); }

void TExchangePanel::FormCreate(TObject* Sender) {
    (void)Sender;
    // A null tree parent keeps the contents tree on the browser's own form. The empty project file
    // selects Index.lnd in the program's Help folder. The title and script callbacks do nothing.
    Browser = new THelpWebBrowser(
        this, PanelHelp, nullptr, nullptr, "", "",
        [this](bool CanGoBack, bool CanGoForward) {
            SBBack->Enabled = CanGoBack;
            SBFoward->Enabled = CanGoForward;
        },
        [](const AnsiString&) {}, [](const AnsiString&) {});
    // Shows the start topic and adds it to the browser's history, without selecting it in the
    // tree.
    Browser->ShowTopic(Topic, false, true);
}

void TExchangePanel::FormDestroy(TObject* Sender) {
    (void)Sender;
    // Deleting the browser runs its FormDestroy. That takes its panel back out of PanelHelp and
    // deletes its temporary pages.
    delete Browser;
    Browser = nullptr;
    TakePanelBack();
}

void TExchangePanel::SBBackClick(TObject* Sender) {
    (void)Sender;
    // Browser is null before FormCreate and after FormDestroy. A click in that time does nothing.
    if (Browser) Browser->GoBack();
}

void TExchangePanel::SBFowardClick(TObject* Sender) {
    (void)Sender;
    if (Browser) Browser->GoForward();
}
