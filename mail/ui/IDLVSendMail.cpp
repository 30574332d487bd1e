/*
 * Finds send-task rows by their identifier, which is the task number as text, and stores each
 * task's state as the row's image index. SelectTask focuses and selects a task's row and scrolls
 * the selection into view. GetSelectedTask turns the selected identifier back into a number,
 * giving -1 when nothing is selected or the identifier is not numeric.
 */
#include "IDLVSendMail.h"

#include "SysUtils.h"

TIDLVSendMail::TIDLVSendMail(TListView* LV, const AnsiString& ItemName) : TIDListViewer(LV, ItemName) {}

TListItem* TIDLVSendMail::FindTask(int Task) {
    if (!ListView) return nullptr;
    const AnsiString id = IntToStr(Task);
    // The search runs from the last row backward, so if identifiers repeat, the lowest matching
    // row is the one returned.
    for (int i = ListView->Items->Count - 1; i >= 0; --i) {
        TListItem* item = ListView->Items->Item[i];
        if (GetItemID(item) == id) return item;
    }
    return nullptr;
}

void TIDLVSendMail::SetTaskState(int Task, int State) {
    if (TListItem* item = FindTask(Task)) item->ImageIndex = State;
}

void TIDLVSendMail::SetAllTaskStates(int State, int Keep) {
    if (!ListView) return;
    for (int i = 0; i < ListView->Items->Count; ++i) {
        TListItem* item = ListView->Items->Item[i];
        // With State 0 and Keep 2, rows showing 2 keep it and every other row becomes 0.
        if (item->ImageIndex != Keep) item->ImageIndex = State;
    }
}

int TIDLVSendMail::GetSelectedTask() {
    const AnsiString id = GetSelectedID();
    if (id.IsEmpty()) return -1;
    return StrToIntDef(id, -1);
}

void TIDLVSendMail::SelectTask(int Task) {
    TListItem* item = FindTask(Task);
    if (!item) return;
    item->Focused = true;
    item->Selected = true;
    if (TListItem* selected = ListView->Selected) selected->MakeVisible(true);
}

void TIDLVSendMail::ChangeID(const AnsiString& ID) {
    (void)ID;
    GetSelectedTask();
}
