/*
 * Builds the parts shared by the search windows: a top panel with a read-only target field, its
 * Refer button, the sub-folder check box, one labelled edit per text of the shape, and three
 * buttons in a right column. Below that come the hits popup, the status bar and the result list.
 * Each control a caller needs is written back through the pointers in the shape, and handlers come
 * from the events bundle. The remaining methods act on the hit list: they enable, open or delete
 * selected hits, and load or save its columns and sort mode under a key.
 */
#include "SearchFormParts.h"

#include "DialogButtons.h"
#include "IDListView.h"

namespace {

TEdit* newEdit(TComponent* owner, TWinControl* parent, const TSearchBox& box, int left, int top, int width,
               TAnchors anchors) {
    TEdit* edit = NewEdit(owner, parent, box.name, left, top, width);
    edit->Anchors = anchors;
    *box.edit = edit;
    return edit;
}

// A button of the right column: it stays at the right edge.
TButton* newRightButton(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int top,
                        const TNotifyEvent& onClick) {
    // Left 504 plus width 88 puts the right edge at 592. With the right anchor, the button follows
    // that edge as the window is resized.
    TButton* button = NewButton(owner, parent, name, caption, 504, top, 88);
    button->Anchors = TAnchors() << akRight << akTop;
    button->OnClick = onClick;
    return button;
}

}  // namespace

void TSearchParts::BuildSearchParts(TForm* form, const TSearchShape& shape, const TSearchEvents& events) {
    PanelTop = NewAlignedPanel(form, form, "PanelTop", alTop, shape.panelHeight);

    Label1 = NewLabel(form, PanelTop, "Label1", "検索対象", 8, 12);
    TEdit* target = newEdit(form, PanelTop, shape.target.box, 72, 8, 200, TAnchors() << akLeft << akTop);
    // The user cannot type a target; the Refer button next to it gets events.refer.
    target->ReadOnly = true;
    TButton* refer = NewButton(form, PanelTop, shape.target.referName, "参照(&R)", 280, 6, 75);
    refer->OnClick = events.refer;
    *shape.target.refer = refer;
    CBSub = NewCheckBox(form, PanelTop, "CBSub", "下位階層も検索対象に含める(&U)", 364, 10, 230);
    CBSub->Checked = true;

    // Text rows begin at 40 and lie 30 apart, so the third row is at 100. Each edit ends at 492,
    // just left of the buttons at 504, and stretches with the window.
    int top = 40;
    for (const TSearchText& t : shape.texts) {
        *t.label = NewLabel(form, PanelTop, t.labelName, t.caption, 8, top + 3);
        TEdit* edit = newEdit(form, PanelTop, t.box, shape.textLeft, top, 492 - shape.textLeft,
                              TAnchors() << akLeft << akTop << akRight);
        (*t.label)->FocusControl = edit;
        edit->OnChange = events.textChange;
        top += 30;
    }
    // Button tops come from the shape rather than from the text rows.
    ButtonSearchStart =
        newRightButton(form, PanelTop, "ButtonSearchStart", "検索開始(&S)", shape.buttonTops.start, events.start);
    ButtonSearchEnd = newRightButton(form, PanelTop, "ButtonSearchEnd", "検索終了(&E)", shape.buttonTops.end, events.end);
    ButtonClose = newRightButton(form, PanelTop, "ButtonClose", "閉じる(&C)", shape.buttonTops.close, events.close);

    pmResult = new TPopupMenu(form);
    pmResult->Name = "pmResult";
    pmResult->OnPopup = events.popup;
    pmOpen = NewMenuItem(form, pmResult->Items, "pmOpen", "開く(&O)", events.open);
    pmDelete = NewMenuItem(form, pmResult->Items, "pmDelete", "削除(&D)", events.remove);

    StatusBar = NewStatusBar(form, form, "StatusBar");

    LVResult = NewReportList(form, form, "LVResult");
    LVResult->MultiSelect = true;
    if (shape.images) LVResult->SmallImages = shape.images;
    LVResult->PopupMenu = pmResult;
}

void TSearchParts::EnableHitCommands(TIDListView* hits) {
    // A negative index means no hit is selected, which disables both commands.
    const bool selected = hits->GetSelectedIndex() >= 0;
    pmOpen->Enabled = selected;
    pmDelete->Enabled = selected;
}

void TSearchParts::OpenSelectedHit(TIDListView* hits) {
    if (hits->GetSelectedIndex() >= 0) hits->EnterSelectedItem();
}

void TSearchParts::DeleteSelectedHits(TIDListView* hits) {
    if (hits->GetSelectedIndex() >= 0) hits->DeleteSelectedItems(false);
}

void TSearchParts::LoadHitColumns(TIDListView* hits, const char* columns, const char* key, int sortMode,
                                  int sortImage) {
    // Columns are set before their saved widths are loaded. The sort mode is loaded with sortMode
    // as its fallback.
    hits->SetColumns(columns);
    hits->LoadColumnsWidth(key);
    hits->LoadSortMode(key, sortMode);
    hits->SetColumnSortImage(sortImage);
}

void TSearchParts::SaveHitColumns(TIDListView* hits, const char* key) {
    // A null list is accepted here and nothing is saved.
    if (!hits) return;
    hits->SaveColumnsWidth(key);
    hits->SaveSortMode(key);
}
