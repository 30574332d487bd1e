#include "UnitTrayHint.h"

namespace {

TLabel* MakeStatusLabel(TForm* form, const char* name, int top) {
    TLabel* label = NewLabel(form, form, name, "", 24, top);
    label->Transparent = true;
    return label;
}

}  // namespace

TTrayHint::TTrayHint(TComponent* Owner, TBitmap* ABitmap) : TRgnForm(Owner, ABitmap) {
    Name = "TrayHint";
    LabelStatus = MakeStatusLabel(this, "LabelStatus", 72);
    LabelStatus2 = MakeStatusLabel(this, "LabelStatus2", 96);
    // Topmost, where it is and as large as it is.
    FormStyle = fsStayOnTop;
}
