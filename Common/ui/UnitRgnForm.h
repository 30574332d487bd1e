// TRgnForm: a borderless window that stays on top and takes the shape and
// the picture of a bitmap (its top-left colour being transparent). Enter
// or Esc closes it. The tray hint and the splash window derive from it.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "Graphics.h"

class TRgnForm : public TForm {
public:
    // A bitmap of width 0 is reported (and the window is made all the
    // same). The window keeps a copy of the bitmap and takes its size.
    TRgnForm(TComponent* Owner, TBitmap* ABitmap);
    ~TRgnForm() override;
    AnsiString ClassName() const override { return "TRgnForm"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Borderless and topmost where it is, shaped by the bitmap.
    void FormShow(TObject* Sender);
    // The bitmap at 0,0: the window's background shows it, so the window
    // system repaints it whenever needed.
    void FormPaint(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    // Not used.
    TTimer* Timer;
    // The window's copy of the bitmap.
    TBitmap* Bitmap = nullptr;
};
