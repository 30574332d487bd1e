#include "DialogButtons.h"

std::pair<TButton*, TButton*> NewOKCancel(TComponent* owner, TWinControl* parent, const TOKCancelPlace& place) {
    TButton* ok = NewButton(owner, parent, "ButtonOK", "OK(&O)", place.okLeft, place.top, place.width, place.height);
    ok->Default = place.okDefault;
    TButton* cancel =
        NewButton(owner, parent, "ButtonCancel", "キャンセル", place.cancelLeft, place.top, place.width, place.height);
    return {ok, cancel};
}

TPanel* NewBottomPanel(TComponent* owner, TWinControl* parent, const AnsiString& name, int height) {
    TPanel* panel = NewPanel(owner, parent, name);
    panel->Height = height;
    panel->Align = alBottom;
    return panel;
}
