/*
 * Builds the version dialog in code: a white base panel holding a lowered panel of labels, with a
 * close button beneath it. The constructor places every control at its designed position, wires
 * the events, then calls DoCreate, which runs FormCreate. FormCreate fills the icon and the name,
 * version and comment labels from the version block, then calls FitTexts to space the lines and
 * grow the panels and the dialog to the real text sizes. The mail and web labels turn blue under
 * the mouse and go back to black when it moves onto the panel.
 */
#include "MiniAboutForm.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <algorithm>

#include "FileSystem.h"
#include "Forms.h"
#include "SoftInfo.h"
#include "SpecialFolders.h"
#include "VersionInfo.h"
#include "VirtualKeys.h"

// Read only in FormCreate; when it is empty, Application->ExeName is used, then the executable
// path.
AnsiString TMiniAbout::ProgramFile;

TMiniAbout::TMiniAbout(TComponent* AOwner) : TForm(AOwner) {
    Name = "MiniAbout";
    Caption = "バージョン情報";
    BorderStyle = bsDialog;
    ClientWidth = 329;
    ClientHeight = 168;
    Color = clWhite;
    // KeyPreview lets FormKeyDown see Enter and Esc before the focused control does.
    KeyPreview = true;
    Position = poScreenCenter;

    PanelAboutBase = NewPanel(this, this, "PanelAboutBase");
    PanelAboutBase->Color = clWhite;
    PanelAboutBase->SetBounds(0, 0, 329, 128);

    PanelAbout = NewPanel(this, PanelAboutBase, "PanelAbout");
    PanelAbout->BevelOuter = bvLowered;
    PanelAbout->BevelWidth = 4;
    PanelAbout->Color = clWhite;
    PanelAbout->SetBounds(8, 8, 313, 116);
    // Moving over the panel but off the links resets both links to black; the labels' own handlers
    // turn them blue, so the colour follows the mouse.
    PanelAbout->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        PanelAboutMouseMove(Sender, Shift, X, Y);
    };

    // A label stands in for an image: FormCreate puts the icon's pixmap into its widget, and
    // AutoSize off keeps it at 32 by 32.
    ImageIcon = NewLabel(this, PanelAbout, "ImageIcon", "", 14, 14);
    ImageIcon->AutoSize = false;
    ImageIcon->SetBounds(14, 14, 32, 32);
    LabelSoftName = NewLabel(this, PanelAbout, "LabelSoftName", "", 58, 10);
    LabelSoftName->Font->Style = TFontStyles() << fsBold;
    LabelVersion = NewLabel(this, PanelAbout, "LabelVersion", "Version", 58, 28);
    LabelVersionNum = NewLabel(this, PanelAbout, "LabelVersionNum", "", 110, 28);
    LabelOS = NewLabel(this, PanelAbout, "LabelOS", "", 58, 44);
    LabelMaker = NewLabel(this, PanelAbout, "LabelMaker", "Oxleyforge", 14, 62);
    LabelEMail = NewLabel(this, PanelAbout, "LabelEMail", "", 14, 78);
    LabelEMail->Cursor = crHandPoint;
    LabelURL = NewLabel(this, PanelAbout, "LabelURL", "", 14, 94);
    LabelURL->Cursor = crHandPoint;
    {
        // The same TSoftInfo values are opened again by the click handlers, so the captions show
        // what a click opens.
        TSoftInfo info;
        LabelEMail->Caption = info.SupportAddress;
        LabelURL->Caption = info.HomePage;
    }
    LabelEMail->OnClick = [this](TObject* Sender) { LabelEMailClick(Sender); };
    LabelURL->OnClick = [this](TObject* Sender) { LabelURLClick(Sender); };
    LabelEMail->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        LabelEMailMouseMove(Sender, Shift, X, Y);
    };
    LabelURL->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        LabelURLMouseMove(Sender, Shift, X, Y);
    };

    ButtonClose = NewButton(this, this, "ButtonClose", "閉じる(&C)", 127, 136, 75);
    ButtonClose->Default = true;
    ButtonClose->OnClick = [this](TObject* Sender) { ButtonCloseClick(Sender); };

    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    // DoCreate fires OnCreate, so FormCreate runs only here, after every control exists; it must
    // stay after the OnCreate assignment above.
    DoCreate();
}

void TMiniAbout::FormCreate(TObject* Sender) {
    (void)Sender;
    // The program's icon is the application's window icon; without one
    // the platform's information icon stands in.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    // qobject_cast yields null when the widget is not a QLabel, and then no picture is set.
    if (QLabel* label = qobject_cast<QLabel*>(ImageIcon->Widget())) label->setPixmap(icon.pixmap(32, 32));

    // Example: with ProgramFile empty and ExeName set, the version block of ExeName is read; only
    // when both are empty is the executable path asked for.
    AnsiString program = ProgramFile;
    if (program.IsEmpty()) program = Application->ExeName;
    if (program.IsEmpty()) program = AnsiString(winfs::ExecutablePath());
    TVersionInfo info;
    LabelSoftName->Caption = info.GetValue(program, "ProductName");
    LabelOS->Caption = info.GetValue(program, "Comments");
    LabelVersionNum->Caption = info.GetValue(program, "FileVersion");
    // FitTexts measures the labels as filled, so it must come after the captions are set.
    FitTexts();
}

void TMiniAbout::FitTexts() {
    // Each line of text below the one above it (Japanese text in the
    // system's font is taller than the lines were spaced for), the panel
    // around all of them and the dialog around the panel: never smaller
    // than its designed size, never cutting a text.
    const int gap = 2;
    // Example: a bold name label 18 high at top 10 moves the version line to max(28, 10 + 18 + 2)
    // = 30 instead of its designed 28.
    LabelVersion->Top = std::max(28, LabelSoftName->Top + LabelSoftName->Height + gap);
    LabelVersionNum->Top = LabelVersion->Top;
    // The number stands 8 to the right of the "Version" word, never left of its designed 110.
    LabelVersionNum->Left = std::max(110, LabelVersion->Left + LabelVersion->Width + 8);
    LabelOS->Top = std::max(44, LabelVersion->Top + LabelVersion->Height + gap);
    // The maker line clears both the OS line and the icon; the icon alone needs 14 + 32 + 2 = 48,
    // below the designed 62.
    LabelMaker->Top = std::max({62, LabelOS->Top + LabelOS->Height + gap, ImageIcon->Top + ImageIcon->Height + gap});
    LabelEMail->Top = std::max(78, LabelMaker->Top + LabelMaker->Height + gap);
    LabelURL->Top = std::max(94, LabelEMail->Top + LabelEMail->Height + gap);
    // Rightmost text edge; LabelVersion is left out because LabelVersionNum always stands to its
    // right.
    int right = 0;
    for (TControl* c : {static_cast<TControl*>(LabelSoftName), static_cast<TControl*>(LabelVersionNum),
                        static_cast<TControl*>(LabelOS), static_cast<TControl*>(LabelMaker),
                        static_cast<TControl*>(LabelEMail), static_cast<TControl*>(LabelURL)})
        right = std::max(right, c->Left + c->Width);
    // The bevel (4) and the texts' left margin on the right too.
    PanelAbout->Width = std::max(313, right + 14);
    // 8 below the last line, the URL, for the bevel and margin.
    PanelAbout->Height = std::max(116, LabelURL->Top + LabelURL->Height + 8);
    // The base panel is 16 wider than the inner panel (8 each side, from its Left of 8) and 4
    // taller than its bottom edge.
    PanelAboutBase->SetBounds(0, 0, PanelAbout->Width + 16, PanelAbout->Top + PanelAbout->Height + 4);
    ClientWidth = std::max<int>(329, PanelAboutBase->Width);
    ButtonClose->Top = std::max(136, PanelAboutBase->Height + 8);
    // Centred under the panel; at the designed width 329 a 75-wide button gets (329 - 75) / 2 =
    // 127, its designed Left.
    ButtonClose->Left = (ClientWidth - ButtonClose->Width) / 2;
    // 7 below the button, never less than the designed 168.
    ClientHeight = std::max(168, ButtonClose->Top + ButtonClose->Height + 7);
}

void TMiniAbout::LabelURLClick(TObject* Sender) {
    (void)Sender;
    TSoftInfo info;
    info.OpenHomePage();
}

void TMiniAbout::LabelEMailClick(TObject* Sender) {
    (void)Sender;
    TSoftInfo info;
    info.OpenMailTo();
}

void TMiniAbout::LabelURLMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    (void)Sender, (void)Shift, (void)X, (void)Y;
    // Blue while the mouse is over the link; PanelAboutMouseMove undoes it.
    LabelURL->Font->Color = clBlue;
}

void TMiniAbout::LabelEMailMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    (void)Sender, (void)Shift, (void)X, (void)Y;
    LabelEMail->Font->Color = clBlue;
}

void TMiniAbout::PanelAboutMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    (void)Sender, (void)Shift, (void)X, (void)Y;
    LabelURL->Font->Color = clBlack;
    LabelEMail->Font->Color = clBlack;
}

void TMiniAbout::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
        // Key set to 0 so the key goes no further once the dialog is closing.
        Key = 0;
        Close();
    }
}

void TMiniAbout::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}
