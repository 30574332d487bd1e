// send_driver: the mail program's send path without its windows, for the
// kill test and the engine benchmark. It opens a data folder, loads the
// log library, creates the settings, the mail store and the send engine
// as the program does at start, resumes every unfinished task without
// asking, queues the given mail of the send post when no task holds it,
// and sends until the send post is empty.
//
//   send_driver DATA_FOLDER PROGRAM_FOLDER LIBRARY_FOLDER [--queue RECORD]
//               [--timeout SECONDS] [--as-program 1]
//
// With --as-program 1 it ends as the program does: SIGTERM and SIGINT end
// it (the send under way stopping at its next mail boundary), and the
// window system's events run while a session waits, as in the program.
// With --sigterm-after N as well it raises SIGTERM itself once the send
// window has been told the success of the N-th recipient (after the
// window let the events run for that line).
//
// LIBRARY_FOLDER holds Tallyrec.dll. Exit status 0 when the send post is
// empty at the end, 1 when mails are left (a paused task, the time-out),
// 2 on a wrong start. Boxes the engine shows are written to standard
// error and answered with their default button.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DocManagerForm.h"
#include "Forms.h"
#include "MailTaskList.h"
#include "MainPaths.h"
#include "MainRoadSupport.h"
#include "MemberTestSupport.h"
#include "SendMailForm.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "TerminateSignal.h"
#include "UnitDM.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: send_driver DATA_FOLDER PROGRAM_FOLDER LIBRARY_FOLDER [--queue RECORD] "
                             "[--timeout SECONDS]\n");
        return 2;
    }
    int queue = -1;
    int timeoutSeconds = 600;
    bool asProgram = false;
    int sigtermAfter = 0;
    for (int i = 4; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--queue") queue = std::atoi(argv[i + 1]);
        else if (option == "--timeout") timeoutSeconds = std::atoi(argv[i + 1]);
        else if (option == "--as-program") asProgram = std::atoi(argv[i + 1]) != 0;
        else if (option == "--sigterm-after") sigtermAfter = std::atoi(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (asProgram) {
        Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
        EndOnTerminateSignal();
    }

    TMainPaths paths;
    paths.SetExePath(AnsiString(argv[2]));
    paths.SetDataPath(AnsiString(argv[1]));
    MainPaths = &paths;
    std::string message;
    if (!road::LoadLogLibrary(argv[3], message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    }
    // Groups answer as the plain directory does: a group alone.
    TreeDirectory groups;
    bool empty = false;
    {
        road::ProgramObjects program;
        if (sigtermAfter > 0) {
            TSendEngine* engine = SendMail->Engine();
            auto shown = engine->OnLogLine;
            const std::string mark = "Success:(" + std::to_string(sigtermAfter) + ")";
            engine->OnLogLine = [shown, mark](const AnsiString& line, bool show) {
                if (shown) shown(line, show);
                if (line.std().rfind(mark, 0) == 0) ::raise(SIGTERM);
            };
        }
        SendMail->RestoreUnfinishedTasks(false);
        if (queue >= 0 && !SendMail->TaskList->Contains(queue) &&
            DocManager->GetMailField(DocManager->SendPostID, queue, "GlobalID") != "")
            SendMail->AddTask(queue);
        SendMail->StartSending();
        // Until the send post is empty, or the program is told to end
        // (the loop's end comes once the send's dialogue has returned).
        road::PumpUntil(
            [] { return Application->Terminated || DocManager->GetMailCount(DocManager->SendPostID) == 0; },
            timeoutSeconds * 1000);
        empty = DocManager->GetMailCount(DocManager->SendPostID) == 0;
        // The engine's last lines (the session's end) before everything goes.
        road::PumpUntil([] { return false; }, 200);
    }
    UnloadTallyrec();
    MainPaths = nullptr;
    return empty ? 0 : 1;
}
