// TSendMail: the send window and the engine behind it. It keeps the table
// of send tasks (one per mail of the send post), runs them one after
// another, one SMTP session per task, composes each recipient's personal
// mail on the session's request, and lets the user pause, resume and
// restart from a chosen recipient.
//
// Main thread only. Created once at start-up, reached through SendMail.
#pragma once
#include "Classes.h"
#include "FormsUI.h"

class TMailTaskList;

class TSendMail : public TForm {
public:
    explicit TSendMail(TComponent* AOwner);
    ~TSendMail() override;
    AnsiString ClassName() const override { return "TSendMail"; }

    // Queues the mail of record Record of the send post as a waiting task.
    // False (after a message) when the task table is full.
    bool AddTask(int Record);
    // Shows the window and lets the task timer start the waiting tasks.
    void StartSending();
    // At start-up: finds the tasks that an earlier run left unfinished
    // (their mail still in the send post), asks once whether to resume
    // them (with Ask), and queues them at their kept position.
    void RestoreUnfinishedTasks(bool Ask);

    TMailTaskList* TaskList = nullptr;
};

// The program's one send engine.
extern TSendMail* SendMail;
