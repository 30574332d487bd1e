// send_driver: the mail program's send path without its windows, for the
// kill test and the engine benchmark. It opens a data folder, loads the
// log library, creates the settings, the mail store and the send engine
// as the program does at start, resumes every unfinished task without
// asking, queues the given mails of the send post (in that order) that no
// task holds, and sends until the send post is empty.
//
//   send_driver DATA_FOLDER PROGRAM_FOLDER LIBRARY_FOLDER [--queue RECORD[,RECORD...]]
//               [--timeout SECONDS] [--as-program 1]
//               [--full-when-held SERVER_FOLDER --room BYTES [--copies 1]] [--wait-kill FOLDER]
//               [--pad-log-when-held SERVER_FOLDER --log-room BYTES]
//
// With --as-program 1 it ends as the program does: SIGTERM and SIGINT end
// it (the send under way stopping at its next mail boundary), and the
// window system's events run while a session waits, as in the program.
// With --sigterm-after N as well it raises SIGTERM itself once the send
// window has been told the success of the N-th recipient (after the
// window let the events run for that line).
//
// With --full-when-held, once the server (road_smtp.py) holds its reply
// to a mail (the file "holding" in SERVER_FOLDER), no file of the driver
// can grow past the task's journal and BYTES more (a full disk), and the
// server is let go (the file "release"); with --copies 1 as well, the
// journal's folder then takes no write at all, not even over bytes a file
// holds (a full disk that copies on write). With --pad-log-when-held, once
// the server holds its reply, the log store's last page is left with
// BYTES of room (road::PadLogPage) and the file "padded" is made in
// SERVER_FOLDER (the test fills the disk and lets the server go). With
// --wait-kill the driver makes
// the empty file "stopped" in FOLDER once no session runs and no task
// waits or sends (an empty file: no full disk stops it), and then waits to
// be killed (until the time-out).
//
// LIBRARY_FOLDER holds Tallyrec.dll. Exit status 0 when the send post is
// empty at the end, 1 when mails are left (a paused task, the time-out),
// 2 on a wrong start. Boxes the engine shows are written to standard
// error and answered with their default button.
#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "DocManagerForm.h"
#include "FileSystem.h"
#include "Forms.h"
#include "MailTaskList.h"
#include "MainPaths.h"
#include "MainRoadSupport.h"
#include "MemberTestSupport.h"
#include "SendMailForm.h"
#include "SendProgress.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "TerminateSignal.h"
#include "UnitDM.h"
#include "../../Common/WriteFaultSupport.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: send_driver DATA_FOLDER PROGRAM_FOLDER LIBRARY_FOLDER [--queue RECORD] "
                             "[--timeout SECONDS]\n");
        return 2;
    }
    std::vector<int> queue;
    int timeoutSeconds = 600;
    bool asProgram = false;
    int sigtermAfter = 0;
    std::string waitKill;
    std::string serverFolder;
    long long room = 0;
    std::string padFolder;
    long long logRoom = 0;
    bool copies = false;
    for (int i = 4; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--queue") {
            std::string list = argv[i + 1];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                queue.push_back(std::atoi(list.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        }
        else if (option == "--timeout") timeoutSeconds = std::atoi(argv[i + 1]);
        else if (option == "--as-program") asProgram = std::atoi(argv[i + 1]) != 0;
        else if (option == "--sigterm-after") sigtermAfter = std::atoi(argv[i + 1]);
        else if (option == "--full-when-held") serverFolder = argv[i + 1];
        else if (option == "--room") room = std::atoll(argv[i + 1]);
        else if (option == "--wait-kill") waitKill = argv[i + 1];
        else if (option == "--pad-log-when-held") padFolder = argv[i + 1];
        else if (option == "--log-room") logRoom = std::atoll(argv[i + 1]);
        else if (option == "--copies") copies = std::atoi(argv[i + 1]) != 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (asProgram || !serverFolder.empty() || !padFolder.empty()) {
        // The windows (and the watch below) run while a session waits.
        Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    }
    if (asProgram) EndOnTerminateSignal();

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
        for (int record : queue)
            if (record >= 0 && !SendMail->TaskList->Contains(record) &&
                DocManager->GetMailField(DocManager->SendPostID, record, "GlobalID") != "")
                SendMail->AddTask(record);
        SendMail->StartSending();
        QTimer watch;
        bool full = false, stopped = false, padded = false;
        std::unique_ptr<write_fault::WriteFaults> faults;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            struct stat st {};
            if (!serverFolder.empty() && !full && ::stat((serverFolder + "/holding").c_str(), &st) == 0) {
                full = true;
                std::vector<TSendProgress::Entry> kept = TSendProgress().List();
                struct stat journal {};
                const std::string path = winfs::NativePath(
                    (TSendProgress::Folder() + (kept.empty() ? AnsiString() : kept[0].GlobalID) + ".pos").std());
                ::stat(path.c_str(), &journal);
                std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit {};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = static_cast<rlim_t>(journal.st_size + room);
                ::setrlimit(RLIMIT_FSIZE, &limit);
                if (copies) faults = std::make_unique<write_fault::WriteFaults>("/SendTasks/");
                std::ofstream(serverFolder + "/release").flush();
            }
            if (!padFolder.empty() && !padded && ::stat((padFolder + "/holding").c_str(), &st) == 0) {
                padded = true;
                if (!road::PadLogPage(logRoom)) std::fprintf(stderr, "the log could not be padded\n");
                std::ofstream(padFolder + "/padded").flush();
            }
            if (waitKill.empty()) return;
            bool going = SendMail->IsSessionRunning();
            for (int i = 0; i < SendMail->TaskList->Count(); ++i)
                if (SendMail->TaskList->Entry(i).State == 0 || SendMail->TaskList->Entry(i).State == 1) going = true;
            if (!stopped && !going) {
                stopped = true;
                std::ofstream(waitKill + "/stopped").flush();
            }
        });
        watch.start(5);
        // Until the send post is empty, or the program is told to end
        // (the loop's end comes once the send's dialogue has returned).
        const bool ended = road::PumpUntil(
            [&] {
                return Application->Terminated ||
                       (waitKill.empty() && DocManager->GetMailCount(DocManager->SendPostID) == 0);
            },
            timeoutSeconds * 1000);
        empty = DocManager->GetMailCount(DocManager->SendPostID) == 0;
        // The engine's last lines (the session's end) before everything
        // goes: until the last session has ended and been deleted (not
        // after the time-out, where no orderly end is to come).
        if (ended) road::PumpUntil([] { return !SendMail->IsSessionRunning(); }, timeoutSeconds * 1000);
    }
    UnloadTallyrec();
    MainPaths = nullptr;
    return empty ? 0 : 1;
}
