// TSearchParts: the shape the mail and the member search windows share,
// laid out once here. Along the top the panel "PanelTop": the search
// target ("検索対象", a read-only box and its "参照(&R)" button, and
// "下位階層も検索対象に含める(&U)", checked), the search texts as
// labelled boxes one below the other, and at the right "検索開始(&S)",
// "検索終了(&E)" and "閉じる(&C)"; below it the hit list "LVResult" (report
// style, whole rows, several selected at once) with its pop-up menu
// "pmResult" ("開く(&O)", "削除(&D)"), over the status bar "StatusBar".
//
// A search window derives from TSearchParts beside TForm, so the controls
// are its members by these names, and builds them in its constructor:
//
//     TSearchShape shape;
//     shape.panelHeight = 168;
//     shape.target = {{&EDFolder, "EDFolder"}, &ButtonRefFolder, "ButtonRefFolder"};
//     ...
//     BuildSearchParts(this, shape, SearchEventsOf(this, &TSearchMail::ButtonRefFolderClick));
#pragma once
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ListViews.h"
#include "Menus.h"
#include "StdCtrls.h"

class TIDListView;
class TImageList;

// A box the builder makes, with the name it gets, and the form's member
// that keeps it.
struct TSearchBox {
    TEdit** edit;
    const char* name;
};

// The read-only box that names the search target, and its button.
struct TSearchTarget {
    TSearchBox box;
    TButton** refer;
    const char* referName;
};

// One search text: its label, a row of the panel, and its box.
struct TSearchText {
    TLabel** label;
    const char* labelName;
    const char* caption;
    TSearchBox box;
};

// What differs between the search windows.
struct TSearchShape {
    int panelHeight = 0;
    TSearchTarget target{};
    // The search texts, from 40 down, 30 apart; their boxes start at
    // textLeft and end at 492.
    std::vector<TSearchText> texts;
    int textLeft = 0;
    // The tops of "検索開始(&S)", "検索終了(&E)" and "閉じる(&C)".
    struct {
        int start, end, close;
    } buttonTops{};
    // The hit list's small images (none when nullptr).
    TImageList* images = nullptr;
};

// The handlers the controls call.
struct TSearchEvents {
    TNotifyEvent refer;       // the target's button
    TNotifyEvent textChange;  // any search text
    TNotifyEvent start;
    TNotifyEvent end;
    TNotifyEvent close;
    TNotifyEvent popup;  // the hit list's pop-up menu and its items
    TNotifyEvent open;
    TNotifyEvent remove;
};

class TSearchParts {
public:
    TPanel* PanelTop = nullptr;
    TLabel* Label1 = nullptr;
    TCheckBox* CBSub = nullptr;
    TButton* ButtonSearchStart = nullptr;
    TButton* ButtonSearchEnd = nullptr;
    TButton* ButtonClose = nullptr;
    TListView* LVResult = nullptr;
    TPopupMenu* pmResult = nullptr;
    TMenuItem* pmOpen = nullptr;
    TMenuItem* pmDelete = nullptr;
    TStatusBar* StatusBar = nullptr;

protected:
    // Makes the controls on form (whose parts these are), in tab order.
    void BuildSearchParts(TForm* form, const TSearchShape& shape, const TSearchEvents& events);
    // The pop-up menu: its items enabled while a hit is selected; the
    // selected hit opened, the selected hits deleted (as the main lists do).
    void EnableHitCommands(TIDListView* hits);
    static void OpenSelectedHit(TIDListView* hits);
    static void DeleteSelectedHits(TIDListView* hits);
    // The hit list's columns ("caption,width|..."), their widths and the
    // sort order as last saved under key (sortMode when none was), the sort
    // mark on column sortImage; saved again when the window goes (nothing
    // when hits is nullptr).
    static void LoadHitColumns(TIDListView* hits, const char* columns, const char* key, int sortMode,
                               int sortImage);
    static void SaveHitColumns(TIDListView* hits, const char* key);
};

// The events of a search window: its handlers ButtonSearchStartClick,
// ButtonSearchEndClick, ButtonCloseClick, EditChange, pmResultPopup,
// pmOpenClick and pmDeleteClick, and refer for the target's button.
template <class Form>
TSearchEvents SearchEventsOf(Form* form, void (Form::*refer)(TObject*)) {
    TSearchEvents e;
    e.refer = [form, refer](TObject* s) { (form->*refer)(s); };
    e.textChange = [form](TObject* s) { form->EditChange(s); };
    e.start = [form](TObject* s) { form->ButtonSearchStartClick(s); };
    e.end = [form](TObject* s) { form->ButtonSearchEndClick(s); };
    e.close = [form](TObject* s) { form->ButtonCloseClick(s); };
    e.popup = [form](TObject* s) { form->pmResultPopup(s); };
    e.open = [form](TObject* s) { form->pmOpenClick(s); };
    e.remove = [form](TObject* s) { form->pmDeleteClick(s); };
    return e;
}
