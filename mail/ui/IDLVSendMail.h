// TIDLVSendMail: the send window's task list. One row per send task; the
// row's identifier is the task number in decimal and its image index the
// task's state (an index into the send window's task images).
#pragma once
#include "IDListViewer.h"

class TIDLVSendMail : public TIDListViewer {
public:
    // The task states, as image indexes.
    enum { tsWaiting = 0, tsSending = 1, tsDone = 2, tsPaused = 3, tsStopped = 4 };

    TIDLVSendMail(TListView* LV, const AnsiString& ItemName);
    AnsiString ClassName() const override { return "TIDLVSendMail"; }

    // The row of the task (searched from the last row), or nullptr.
    TListItem* FindTask(int Task);
    // The task's row shows the state; nothing without a row.
    void SetTaskState(int Task, int State);
    // Every row whose state is not Keep gets State.
    void SetAllTaskStates(int State, int Keep);
    // The selected row's task, or -1 when no row with an identifier is
    // selected.
    int GetSelectedTask();
    // Focuses and selects the task's row and scrolls it into view.
    void SelectTask(int Task);
    // Reads the selected task; nothing else.
    void ChangeID(const AnsiString& ID) override;
};
