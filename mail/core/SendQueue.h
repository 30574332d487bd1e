// The mails queued to the send engine that wait for their turn, kept in
// the data folder's "SendTasks" folder beside the progress of the tasks
// that began (TSendProgress), one file per mail named by its GlobalID:
//
//   <GlobalID>.que  "CORVANE QUEUED 1" / "GlobalID=..." / "Record=n" /
//                   "Order=n" / "END" (each line ended by CR LF), written
//                   aside and renamed in.
//
// A mail's file is made when its task is queued and goes once the task has
// begun (its progress is kept then), was stopped, or its mail is no longer
// the one queued. A file an earlier run left is a mail the user sent, or
// whose time came, that the run ended before beginning: the next start
// offers it with the unfinished sends. Order is the order of queueing.
#pragma once
#include <vector>

#include "Classes.h"

class TSendQueue {
public:
    struct Entry {
        AnsiString GlobalID;
        int Record = -1;
        long long Order = 0;
    };

    // Records the mail as queued (again: it goes to the end of the order).
    // False when the file could not be written.
    static bool Add(const AnsiString& GlobalID, int Record);
    // The mail no longer waits.
    static void Remove(const AnsiString& GlobalID);
    static bool Contains(const AnsiString& GlobalID);
    // Every mail recorded as waiting, in the order they were queued; a
    // file that is not whole is no entry.
    static std::vector<Entry> List();
};
