/*
 * Builds the shaped, topmost window. The constructor copies the bitmap, sizes the client area to
 * it and sets it as the window's picture. Showing the form applies the bitmap's region as the
 * window's shape, and FormDestroy frees the copy.
 */
#include "UnitRgnForm.h"

#include "InfoBox.h"
#include "UnitRgn.h"
#include "VirtualKeys.h"

TRgnForm::TRgnForm(TComponent* Owner, TBitmap* ABitmap) : TForm(Owner) {
    Name = "RgnForm";
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    Color = clWhite;
    // Key preview lets FormKeyDown see Enter and Esc even when a child control has the focus.
    KeyPreview = true;
    Timer = new TTimer(this);
    Timer->Name = "Timer";
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

    // A null bitmap is only reported; the form then keeps an empty TBitmap, so the client size
    // becomes 0 by 0.
    if (!ABitmap || ABitmap->Width == 0) InfoBox("渡されたBitmapが不正です。");
    Bitmap = new TBitmap;
    if (ABitmap) Bitmap->Assign(ABitmap);
    ClientWidth = Bitmap->Width;
    ClientHeight = Bitmap->Height;
    // The picture is set once, here, before the window is shown; nothing wires FormPaint to a
    // paint event.
    FormPaint(this);
    DoCreate();
}

TRgnForm::~TRgnForm() { BeforeDestruction(); }

void TRgnForm::FormCreate(TObject* Sender) {
    (void)Sender;
    Timer->Enabled = false;
}

void TRgnForm::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete Bitmap;
    Bitmap = nullptr;
}

void TRgnForm::FormShow(TObject* Sender) {
    (void)Sender;
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    TRegionEdit regionEdit;
    // SetWindowShape hands the region to the window, so nothing here frees it.
    regionEdit.SetWindowShape(Handle, Bitmap);
}

void TRgnForm::FormPaint(TObject* Sender) {
    (void)Sender;
    if (Bitmap && !Bitmap->Empty) SetWindowPicture(Handle, Bitmap->Pixmap());
}

void TRgnForm::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    if (Key == VK_RETURN || Key == VK_ESCAPE) Close();
}
