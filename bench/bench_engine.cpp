// The send engine end to end: one task of 10,000 members (interval 0)
// through the real engine, the store, the member table, the tag expansion,
// the composition and the SMTP session, to Postfix's smtp-sink on
// loopback, next to Postfix's smtp-source (-d -s 1, no pipelining) and
// Python's smtplib sending the same number of mails of the same bytes (the
// engine's own mail to the first member, caught first) to the same sink
// in the same run. Each rate is the best of five rounds in which the
// three take turns, so that a busy spell of the machine costs each of
// them a round rather than the ratio; the ratios are the engine's over
// theirs (1.0 = as fast). Targets: >= 1.0 of smtp-source, >= 1.1 of
// smtplib (the median of three runs). Each also shows the least processor
// time per mail it spent in a round (the engine's includes its windows).
// scripts/bench.sh runs it in the real-time class where it may (chrt), so
// that the other work of a shared machine does not decide the round trips.
//
// Needs /usr/sbin/smtp-sink and /usr/sbin/smtp-source (package postfix,
// which scripts/bench.sh installs without configuring a mail server) and
// Debian's /usr/bin/python3 with python3-aiosmtpd. Usage:
//   bench_engine [members]   (10000 by default)
#include <QApplication>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDir.h"
#include "BenchProgram.h"
#include "DocManagerForm.h"
#include "Forms.h"
#include "MailTaskList.h"
#include "MainPaths.h"
#include "MainRoadSupport.h"
#include "SendMailForm.h"
#include "SmtpPeers.h"
#include "Tallyrec.h"
#include "UnitDM.h"

namespace {

using bench::Child;
using bench::Clock;
using bench::Since;

// Processor seconds (user and system) of this process or of its waited-for
// children so far.
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    return bool(f);
}

const char* kSubject = "【コルヴェーン通信】{姓}{名}様へ今月のご案内";

// The body: about 1,600 bytes of Japanese lines under a personal greeting.
AnsiString Body() {
    static const char* const kLines[] = {
        "いつもお世話になっております。株式会社コルヴェーン営業部の山田です。",
        "メールマガジン第128号をお届けします。今月のテーマは「データベースの整理」です。",
        "詳しくは https://www.example.co.jp/news/2026/12/index.html をご覧ください。",
        "■ 今月のお知らせ：年末年始の営業日は12月28日（月）までとなります。",
        "ご不明な点がございましたら、お気軽にお問い合わせください。Tel: 03-1234-5678",
        "",
    };
    std::string body = "{姓} {名}様\r\n\r\n";
    for (size_t i = 0; body.size() < 1600; ++i) body += std::string(kLines[i % 6]) + "\r\n";
    return AnsiString(body);
}

// The program, with the send of one mail to a group as the benchmark
// times it.
class Program : public bench::MailProgram {
public:
    using MailProgram::MailProgram;
    // Stores the mail to the group for the account and sends it; mails
    // per second over the whole task (its start to the mail in the sent
    // folder), 0 when it did not end.
    double Send(const AnsiString& account, const AnsiString& group, int members) {
        const int sentBefore = DocManager->GetMailCount(DocManager->SentID);
        int record = road::StoreMail(DocManager, account, group, false, kSubject, Body(), nullptr);
        if (record < 0) return 0;
        SendMail->AddTask(record);
        SendMail->StartSending();
        // From the scheduler's tick (70 ms after queueing, a pause of the
        // window's own) on: the task's set-up, every mail and the move to
        // the sent folder count.
        auto start = Clock::now();
        SendMail->TimerTaskTimer(nullptr);
        bool done = road::PumpUntil(
            [&] { return DocManager->GetMailCount(DocManager->SentID) > sentBefore; }, 600000);
        double seconds = Since(start);
        // Let the session end before the next task.
        road::PumpUntil([] { return false; }, 100);
        return done ? members / seconds : 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int kRounds = 5;
    int members = 10000;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] >= '1' && argv[i][0] <= '9') members = std::atoi(argv[i]);
    if (!bench::HavePostfixTools()) {
        std::printf("smtp-sink/smtp-source not found: install postfix (scripts/bench.sh does it)\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    char arg0[] = "bench_engine";
    char* qargv[] = {arg0, nullptr};
    QApplication app(qargc, qargv);
    // The windows run while the session waits, as in the program.
    Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    const std::string dir = road::SourceDir();
    const std::string root = bench::Dir();
    std::string message;
    if (!road::LoadLogLibrary(CORVANE_TALLYREC_DIR, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    Program program(root);

    // The mail as the engine sends it: one member's mail caught by
    // aiosmtpd; smtp-source and smtplib send these bytes.
    std::filesystem::create_directories(root + "/caught");
    Child catcher({"/usr/bin/python3", dir + "/tests/support/smtp_server.py", "--dir", root + "/caught"});
    std::string line = catcher.ReadLine(30000);
    if (line.rfind("PORT ", 0) != 0) {
        std::fprintf(stderr, "aiosmtpd did not start\n");
        return 1;
    }
    road::Account catchAccount;
    catchAccount.smtpPort = std::stoi(line.substr(5));
    catchAccount.auth = false;
    const AnsiString catchID = road::AddAccount(catchAccount);
    if (!road::AddMembers("G_ONE", road::NumberedMembers(1)) || program.Send(catchID, "G_ONE", 1) <= 0) {
        std::fprintf(stderr, "the engine did not send the sample mail\n");
        return 1;
    }
    const std::string sample = ReadAll(root + "/caught/0001.eml");
    if (sample.empty()) {
        std::fprintf(stderr, "no sample mail caught\n");
        return 1;
    }
    const std::string crlfFile = root + "/mail.eml", lfFile = root + "/mail.txt";
    if (!WriteAll(crlfFile, sample) || !WriteAll(lfFile, bench::WithoutCR(sample))) return 1;

    bench::Sink sink;
    if (!sink.Started()) {
        std::fprintf(stderr, "smtp-sink did not start\n");
        return 1;
    }
    road::Account account;
    account.smtpPort = sink.Port();
    account.auth = false;
    const AnsiString accountID = road::AddAccount(account);
    auto t = Clock::now();
    if (!road::AddMembers("G_BENCH", road::NumberedMembers(members))) {
        std::fprintf(stderr, "cannot write the member table\n");
        return 1;
    }
    std::printf("Send engine: one task of %d members, interval 0, to Postfix smtp-sink (loopback); "
                "%zu-byte mails; best of %d rounds (members written in %.1f s)\n",
                members, sample.size(), kRounds, Since(t));
    double engine = 0, source = 0, smtplib = 0;
    // The least processor time per mail that each spent in a round.
    double engineCpu = 1e9, sourceCpu = 1e9, smtplibCpu = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double cpu = CpuSeconds(RUSAGE_SELF);
        engine = std::max(engine, program.Send(accountID, "G_BENCH", members));
        engineCpu = std::min(engineCpu, (CpuSeconds(RUSAGE_SELF) - cpu) / members);
        cpu = CpuSeconds(RUSAGE_CHILDREN);
        source = std::max(source, bench::SmtpSourceRate(sink.Address(), members, lfFile, "info@example.jp",
                                                        "m0001@example.jp"));
        sourceCpu = std::min(sourceCpu, (CpuSeconds(RUSAGE_CHILDREN) - cpu) / members);
        cpu = CpuSeconds(RUSAGE_CHILDREN);
        smtplib = std::max(smtplib, bench::SmtplibRate(sink.Port(), members, crlfFile));
        smtplibCpu = std::min(smtplibCpu, (CpuSeconds(RUSAGE_CHILDREN) - cpu) / members);
    }
    std::printf("  Corvane send engine (whole task)  %8.1f mails/s   %5.1f us processor time per mail\n", engine,
                engineCpu * 1e6);
    std::printf("  Postfix smtp-source -d -s 1       %8.1f mails/s   %5.1f us\n", source, sourceCpu * 1e6);
    std::printf("  Python smtplib                    %8.1f mails/s   %5.1f us\n", smtplib, smtplibCpu * 1e6);
    if (engine > 0 && source > 0 && smtplib > 0) {
        std::printf("  ratio vs smtp-source %5.2f (target 1.00)   ratio vs smtplib %5.2f (target 1.10)\n",
                    engine / source, engine / smtplib);
    } else {
        std::printf("  a sender failed: no ratio\n");
        UnloadTallyrec();
        return 1;
    }
    UnloadTallyrec();
    return 0;
}
