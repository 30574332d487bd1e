// The scheduler's 200 ms tick with 1,000 mails scheduled in the send post
// (none due yet), next to one stat(2) of the send post's table measured in
// the same run: the least a tick that looks whether the table changed can
// cost. Also the first tick after a change of the send post (a send time
// set anew), which reads the table's rows again. Target: a tick under 1 ms.
//
// Usage: bench_scheduler [mails]   (1000 by default)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "BenchClock.h"
#include "BenchDir.h"
#include "BenchProgram.h"
#include "DocManagerForm.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "MailTaskList.h"
#include "MainPaths.h"
#include "MainRoadSupport.h"
#include "SendMailForm.h"
#include "SysDateTime.h"
#include "TimeEdit.h"
#include "UnitDM.h"

namespace {

using bench::Best;
using bench::Clock;
using bench::Since;

// The least time per call of f over five rounds of n calls.
template <class F>
double PerCall(int n, F f) {
    return Best(5, [&] {
               for (int i = 0; i < n; ++i) f(i);
           }) /
           n;
}

}  // namespace

int main(int argc, char** argv) {
    int mails = 1000;
    if (argc > 1 && argv[1][0] >= '1' && argv[1][0] <= '9') mails = std::atoi(argv[1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    char arg0[] = "bench_scheduler";
    char* qargv[] = {arg0, nullptr};
    QApplication app(qargc, qargv);
    bench::MailProgram program(bench::Dir());
    DM->SendPastTimeMail = true;
    DocManager->ScheduleReady = 1;

    // Scheduled from tomorrow on, one a minute.
    const TDateTime first = Now() + 1.0;
    TTimeEdit format;
    int last = -1;
    for (int i = 0; i < mails; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "20261215000000%04d", i);
        last = DocManager->AppendRecord(DocManager->SendPostID, id, "2026/12/15 00:00:00", "A0001", "山田",
                                        "G_BENCH", false, "会員", format.DateTimeToString(first + i / 1440.0),
                                        "件名", "件名", 1);
        if (last < 0) {
            std::fprintf(stderr, "cannot store the mails\n");
            return 1;
        }
    }
    const std::string table = DocManager->GetFolderFileName(DocManager->SendPostID).std();
    DocManager->TimerCheckTimer(nullptr);  // reads the rows once

    winfs::FileStatus st;
    const std::string native = winfs::NativePath(table);
    const double floor = PerCall(20000, [&](int) { winfs::NativeStatusOf(native, st); });
    const double tick = PerCall(20000, [&](int) { DocManager->TimerCheckTimer(nullptr); });
    // A send time set anew before each tick: the tick reads the rows again.
    double changed = 1e9;
    for (int i = 0; i < 20; ++i) {
        DocManager->SetMailField(DocManager->SendPostID, last, "SendTime",
                                 format.DateTimeToString(first + (mails + i) / 1440.0));
        auto t = Clock::now();
        DocManager->TimerCheckTimer(nullptr);
        changed = std::min(changed, Since(t));
    }
    // The ticks did their work: every mail still scheduled, none queued
    // before its time.
    const int stored = DocManager->GetMailCount(DocManager->SendPostID);
    if (stored != mails || SendMail->TaskList->Count() != 0) {
        std::fprintf(stderr, "BENCHMARK FAILED: %d of %d mails in the send post, %d queued though none is due\n",
                     stored, mails, SendMail->TaskList->Count());
        return 1;
    }

    std::printf("Scheduler tick, %d scheduled mails in the send post (none due), best of 5 rounds\n", mails);
    std::printf("  stat of the send post's table (floor)  %10.2f us\n", floor * 1e6);
    std::printf("  tick                                   %10.2f us   ratio %6.2f (target: under 1 ms)\n",
                tick * 1e6, tick / floor);
    std::printf("  tick after a change of the send post   %10.2f us   ratio %6.2f\n", changed * 1e6,
                changed / floor);
    return 0;
}
