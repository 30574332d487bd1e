/*
 * Owns the task list for the form's lifetime and queues each record through it, passing 0 and an
 * empty string as its other arguments.
 */
#include "SendMailForm.h"

#include "MailTaskList.h"

TSendMail* SendMail = nullptr;

TSendMail::TSendMail(TComponent* AOwner) : TForm(AOwner) { TaskList = new TMailTaskList(); }

TSendMail::~TSendMail() { delete TaskList; }

bool TSendMail::AddTask(int Record) { return TaskList->Add(Record, 0, AnsiString()); }

void TSendMail::StartSending() {}

void TSendMail::RestoreUnfinishedTasks(bool) {}
