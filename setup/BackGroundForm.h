// TBackGround: the full-screen background behind the install wizard: a
// gradient from white to blue with the product name in large white
// letters. Closing it frees it.
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"

class TBackGround : public TForm {
public:
    // ProductName: version value 7 of the product.
    TBackGround(TComponent* AOwner, const AnsiString& ProductName);
    AnsiString ClassName() const override { return "TBackGround"; }

    // Takes the size of the screen and draws the picture.
    void FormShow(TObject* Sender);
    // The picture at the given size (drawn by FormShow at the screen's).
    void Paint(int Width, int Height);

    // The picture, filling the form.
    TPanel* Image;
    AnsiString ProductName;
};
