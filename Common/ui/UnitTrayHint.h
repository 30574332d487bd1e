// TTrayHint: the send status window over the tray icon, shaped by its
// bitmap, with the two status lines the send engine writes.
#pragma once
#include "StdCtrls.h"
#include "UnitRgnForm.h"

class TTrayHint : public TRgnForm {
public:
    TTrayHint(TComponent* Owner, TBitmap* ABitmap);
    AnsiString ClassName() const override { return "TTrayHint"; }

    TLabel* LabelStatus;
    TLabel* LabelStatus2;
};
