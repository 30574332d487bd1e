// The parts that dialogs build alike: the OK and Cancel pair ("OK(&O)" and
// "キャンセル", side by side as a form resource places them), the strip
// along a dialog's bottom that holds them, and panels aligned in their
// parent.
//
//     PanelBottom = NewBottomPanel(this, this, "PanelBottom", 41);
//     std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, PanelBottom, {254, 346, 9, 84, 23});
#pragma once
#include <utility>

#include "ExtCtrls.h"
#include "StdCtrls.h"

// Where the pair stands: the left edges of OK and Cancel, their top, width
// and height; OK is the Default button unless okDefault is false.
struct TOKCancelPlace {
    int okLeft;
    int cancelLeft;
    int top;
    int width;
    int height = 25;
    bool okDefault = true;
};

// The buttons "ButtonOK" and "ButtonCancel" on parent (no click handlers yet).
std::pair<TButton*, TButton*> NewOKCancel(TComponent* owner, TWinControl* parent, const TOKCancelPlace& place);

// A panel without caption or bevel, height high, aligned to the bottom of parent.
TPanel* NewBottomPanel(TComponent* owner, TWinControl* parent, const AnsiString& name, int height);

// A panel without caption or bevel aligned in parent; size is its height
// (alTop, alBottom) or its width (alLeft, alRight), left as it is when 0.
TPanel* NewAlignedPanel(TComponent* owner, TWinControl* parent, const AnsiString& name, TAlign align, int size = 0);
