#include "UnitTrayHint.h"

namespace {

TLabel* MakeStatusLabel(TForm* form, const char* name, int top) {
    auto* label = new TLabel(form);
    label->Name = name;
    label->Left = 24;
    label->Top = top;
    label->Transparent = true;
    label->Parent = form;
    label->Caption = "";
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
