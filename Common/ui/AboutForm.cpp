/*
 * Builds a fixed-layout, stay-on-top dialog whose controls are all created in the constructor;
 * Execute then draws the icon, fills the labels and memo from the program file, and shows the
 * dialog modally. The OK button, Enter or Esc close it. The home page label works as a link: it
 * turns blue when the mouse is over it, turns black again when the mouse moves over the form, and
 * opens the home page when clicked. Filling the labels also deletes a "Ver_Info" file in the
 * program's folder.
 */
#include "AboutForm.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "FileCtrl.h"
#include "Forms.h"
#include "SoftInfo.h"
#include "SysUtils.h"
#include "VersionInfo.h"
#include "VirtualKeys.h"

namespace {

// Put into MemoNotice by FillLabels; CR LF separates the lines, and the last two sentences share
// one line.
const char* const noticeText =
    "Corvane は Oxleyforge の商標です。\r\n"
    "記載されている会社名、製品名は各社の商標または登録商標です。\r\n"
    "本ソフトウェアの著作権は Oxleyforge が保有しています。"
    "無断で複製、改変、再配布することを禁じます。";

}  // namespace

TAbout::TAbout(TComponent* AOwner) : TForm(AOwner) {
    Name = "About";
    BorderStyle = bsDialog;
    FormStyle = fsStayOnTop;
    ClientWidth = 360;
    ClientHeight = 405;
    Color = clWhite;
    // Lets FormKeyDown see Enter and Esc before the focused control does.
    KeyPreview = true;
    Position = poScreenCenter;

    // A label stands in for the image. DrawIcon sets a pixmap on its underlying QLabel, and
    // AutoSize is off so that the 32x32 bounds hold.
    Image1 = NewLabel(this, this, "Image1", "", 16, 16);
    Image1->AutoSize = false;
    Image1->SetBounds(16, 16, 32, 32);
    LabelSoftName = NewLabel(this, this, "LabelSoftName", "", 64, 16);
    LabelSoftName->Font->Size = 12;
    LabelSoftName->Font->Style = TFontStyles() << fsBold;
    LabelVersion = NewLabel(this, this, "LabelVersion", "", 64, 44);
    LabelOS = NewLabel(this, this, "LabelOS", "", 64, 66);
    // A fixed width with word wrap keeps a long "Comments" value inside a 280x40 box.
    LabelOS->AutoSize = false;
    LabelOS->WordWrap = true;
    LabelOS->SetBounds(64, 66, 280, 40);

    LabelNotice = NewLabel(this, this, "LabelNotice", "商標と著作権について", 16, 118);
    MemoNotice = new TMemo(this);
    MemoNotice->Name = "MemoNotice";
    MemoNotice->SetBounds(16, 138, 328, 150);
    MemoNotice->ReadOnly = true;
    MemoNotice->ScrollBars = ssVertical;
    MemoNotice->Parent = this;

    LabelHBKHome = NewLabel(this, this, "LabelHBKHome", "Harbeck ホームページ", 16, 304);
    LabelURL = NewLabel(this, this, "LabelURL", "URL：", 16, 326);
    LabelHome = NewLabel(this, this, "LabelHome", "", 56, 326);
    // The colour reset depends on the form receiving a mouse move once the pointer leaves the
    // label.
    LabelHome->Cursor = crHandPoint;
    LabelHome->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        LabelHomeMouseMove(Sender, Shift, X, Y);
    };
    LabelHome->OnClick = [this](TObject* Sender) { LabelHomeClick(Sender); };
    {
        TSoftInfo info;
        LabelHome->Caption = info.HomePage;
    }

    ButtonOK = NewButton(this, this, "ButtonOK", "OK", 142, 366, 75);
    ButtonOK->Default = true;
    ButtonOK->OnClick = [this](TObject* Sender) { ButtonOKClick(Sender); };

    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) { FormMouseMove(Sender, Shift, X, Y); };
    DoCreate();
}

// The icon and labels are filled first because ShowModal blocks until the dialog closes.
void TAbout::Execute(const AnsiString& ProgramFile) {
    DrawIcon();
    FillLabels(ProgramFile);
    Caption = "バージョン情報";
    ShowModal();
}

void TAbout::DrawIcon() {
    // The program's icon is the application's window icon here; a program
    // without one shows the platform's information icon.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    // If the control's widget is not a QLabel, the cast yields null and no icon is drawn.
    if (QLabel* label = qobject_cast<QLabel*>(Image1->Widget())) label->setPixmap(icon.pixmap(32, 32));
}

void TAbout::FillLabels(const AnsiString& ProgramFile) {
    TVersionInfo info;
    LabelSoftName->Caption = info.GetValue(ProgramFile, "ProductName");
    LabelOS->Caption = info.GetValue(ProgramFile, "Comments");
    LabelVersion->Caption = AnsiString("Ver ") + info.GetValue(ProgramFile, "FileVersion");
    MemoNotice->Lines->Text = noticeText;
    // ExtractFilePath keeps the trailing separator, so the name is appended directly. The file is
    // deleted only when it exists.
    AnsiString verInfo = ExtractFilePath(ProgramFile) + "Ver_Info";
    if (FileExists(verInfo)) DeleteFile(verInfo);
}

void TAbout::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TAbout::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
        // Setting the key to 0 swallows it, so the focused control does not act on it as well.
        Key = 0;
        Close();
    }
}

void TAbout::LabelHomeMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    (void)Sender;
    (void)Shift;
    (void)X;
    (void)Y;
    LabelHome->Font->Color = clBlue;
}

void TAbout::FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    (void)Sender;
    (void)Shift;
    (void)X;
    (void)Y;
    LabelHome->Font->Color = clBlack;
}

void TAbout::LabelHomeClick(TObject* Sender) {
    (void)Sender;
    TSoftInfo info;
    info.OpenHomePage();
}
