/*
 * Builds the shared dialog parts declared in DialogButtons.h. NewOKCancel puts both buttons on one
 * top line with the same size. NewBottomPanel is NewAlignedPanel fixed to alBottom.
 */
#include "DialogButtons.h"

std::pair<TButton*, TButton*> NewOKCancel(TComponent* owner, TWinControl* parent, const TOKCancelPlace& place) {
    TButton* ok = NewButton(owner, parent, "ButtonOK", "OK(&O)", place.okLeft, place.top, place.width, place.height);
    ok->Default = place.okDefault;
    TButton* cancel =
        NewButton(owner, parent, "ButtonCancel", "キャンセル", place.cancelLeft, place.top, place.width, place.height);
    return {ok, cancel};
}

TPanel* NewBottomPanel(TComponent* owner, TWinControl* parent, const AnsiString& name, int height) {
    return NewAlignedPanel(owner, parent, name, alBottom, height);
}

TPanel* NewAlignedPanel(TComponent* owner, TWinControl* parent, const AnsiString& name, TAlign align, int size) {
    TPanel* panel = NewPanel(owner, parent, name);
    // A size of 0 or less keeps the panel's own size. For alClient or alNone the size is never
    // used.
    if (size > 0 && (align == alTop || align == alBottom)) panel->Height = size;
    if (size > 0 && (align == alLeft || align == alRight)) panel->Width = size;
    panel->Align = align;
    return panel;
}
