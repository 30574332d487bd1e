// The send engine end to end: one task of 10,000 members (interval 0)
// through the real engine, the store, the member table, the tag expansion,
// the composition and the SMTP session, to Postfix's smtp-sink, next to
// Postfix's smtp-source (-d -s 1, no pipelining) and Python's smtplib
// sending the same number of mails of the same bytes (the engine's own
// mail to the first member, caught first) to the same sink in the same
// run. On loopback and through a relay that holds every byte for 1 ms
// each way (a distant server; a task of 1,000 members there), each to a
// sink that offers PIPELINING (the engine then sends the envelope and DATA
// in one write: two round trips a mail where the peers, which do not
// pipeline, wait four) and to one that does not (smtp-sink -p: the engine
// waits four round trips too, and the comparison is of the senders'
// own work). Each
// rate is the best of five rounds in which the three take turns, so that a
// busy spell of the machine costs each of them a round rather than the
// ratio; each processor time per mail is the least of a round (the
// engine's includes its windows, which run while the session waits). The
// sink counts the mails it received: a round whose count is not the
// task's fails the benchmark. Targets, against the sink that offers
// PIPELINING: >= 1.1 of smtplib's rate, and processor time per mail
// within 1.5x of smtp-source's (the median of three runs); against the
// one that does not (the engine then dialogues as the peers do): >= 1.0
// of smtplib's rate on loopback, and processor time per mail within 1.5x
// of smtp-source's at 1 ms each way. Run in the normal scheduling class,
// as users run the program.
//
// Needs /usr/sbin/smtp-sink and /usr/sbin/smtp-source (package postfix,
// which scripts/bench.sh installs without configuring a mail server) and
// Debian's /usr/bin/python3 with python3-aiosmtpd. Usage:
//   bench_engine [members [distant members]] [--only=N[,N...]]
// (10000 and 1000 members by default; --only runs the lines numbered N,
// 1 to 4 in the order they print, and all four without it).
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
using bench::CpuSeconds;
using bench::Since;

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
    // folder; 0 when it did not end) and the processor time per mail.
    bench::Run Send(const AnsiString& account, const AnsiString& group, int members) {
        bench::Run run;
        const int sentBefore = DocManager->GetMailCount(DocManager->SentID);
        int record = road::StoreMail(DocManager, account, group, false, kSubject, Body(), nullptr);
        if (record < 0) return run;
        SendMail->AddTask(record);
        SendMail->StartSending();
        // From the scheduler's tick (70 ms after queueing, a pause of the
        // window's own) on: the task's set-up, every mail and the move to
        // the sent folder count.
        const double cpu = CpuSeconds(RUSAGE_SELF);
        auto start = Clock::now();
        SendMail->TimerTaskTimer(nullptr);
        bool done = road::PumpUntil(
            [&] { return DocManager->GetMailCount(DocManager->SentID) > sentBefore; }, 1200000);
        double seconds = Since(start);
        run.cpuUs = (CpuSeconds(RUSAGE_SELF) - cpu) / members * 1e6;
        // Let the session end before the next task.
        road::PumpUntil([] { return false; }, 100);
        run.rate = done ? members / seconds : 0;
        return run;
    }
};

// The three senders' best rounds over one line to the sink.
struct Line {
    bench::BestRun engine, source, smtplib;
};

// Five rounds of the three senders taking turns, each sending count mails
// through port (the sink's, or the relay's before it); every round's mails
// counted at the sink.
bool Compare(Program& program, const bench::Sink& sink, const AnsiString& account, const AnsiString& group,
             int count, int port, const std::string& crlfFile, const std::string& lfFile, Line& line) {
    const int kRounds = 5;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    for (int round = 0; round < kRounds; ++round) {
        struct {
            const char* name;
            bench::BestRun& best;
            std::function<bench::Run()> send;
        } senders[] = {
            {"the send engine", line.engine, [&] { return program.Send(account, group, count); }},
            {"smtp-source", line.source,
             [&] { return bench::SmtpSource(address, count, lfFile, "info@example.jp", "m0001@example.jp"); }},
            {"smtplib", line.smtplib, [&] { return bench::Smtplib(port, count, crlfFile); }},
        };
        for (auto& s : senders) {
            const bench::Sink::Counts before = sink.Now();
            const bench::Run run = s.send();
            const long received = sink.MailsSince(before);
            if (run.rate <= 0 || received != count) {
                std::fprintf(stderr, "FAILED: %s sent %d mails, the sink received %ld (round %d)\n", s.name, count,
                             received, round + 1);
                return false;
            }
            s.best.Add(run);
        }
    }
    return true;
}

// rateTarget and cpuTarget: the line's targets (0: none).
void Print(const char* where, int count, const Line& l, double rateTarget, double cpuTarget) {
    char rate[32] = "", cpu[32] = "";
    if (rateTarget > 0) std::snprintf(rate, sizeof(rate), " (target %.2f)", rateTarget);
    if (cpuTarget > 0) std::snprintf(cpu, sizeof(cpu), " (target %.2f at most)", cpuTarget);
    std::printf("  %s, %d mails\n", where, count);
    std::printf("    Corvane send engine (whole task)  %8.1f mails/s   %6.1f us processor time per mail\n",
                l.engine.rate, l.engine.cpuUs);
    std::printf("    Postfix smtp-source -d -s 1       %8.1f mails/s   %6.1f us\n", l.source.rate, l.source.cpuUs);
    std::printf("    Python smtplib                    %8.1f mails/s   %6.1f us\n", l.smtplib.rate, l.smtplib.cpuUs);
    std::printf("    rate: %5.2fx smtplib%s, %5.2fx smtp-source;   processor time per mail: %5.2fx smtp-source%s\n",
                l.engine.rate / l.smtplib.rate, rate, l.engine.rate / l.source.rate, l.engine.cpuUs / l.source.cpuUs,
                cpu);
}

}  // namespace

int main(int argc, char** argv) {
    const int kDelayUs = 1000;
    std::vector<int> counts;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--only=", 0) == 0) only = "," + arg.substr(7) + ",";
        else if (arg[0] >= '1' && arg[0] <= '9') counts.push_back(std::atoi(argv[i]));
    }
    const int members = counts.size() > 0 ? counts[0] : 10000;
    const int distantMembers = counts.size() > 1 ? counts[1] : 1000;
    if (!bench::HavePostfixTools()) {
        std::printf("smtp-sink/smtp-source not found: install postfix (scripts/bench.sh does it)\n");
        return 1;
    }
    const std::string dir = road::SourceDir();
    const std::string root = bench::Dir();
    // The sink and the relay before the first thread (they fork).
    bench::Sink sink(root), plainSink(root, false);
    bench::DelayRelay relay(sink.Port(), kDelayUs), plainRelay(plainSink.Port(), kDelayUs);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    char arg0[] = "bench_engine";
    char* qargv[] = {arg0, nullptr};
    QApplication app(qargc, qargv);
    // The windows run while the session waits, as in the program.
    Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    std::string message;
    if (!road::LoadLogLibrary(CORVANE_TALLYREC_DIR, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    Program program(root);

    // The mail as the engine sends it: one member's mail caught by
    // aiosmtpd; smtp-source and smtplib send these bytes.
    std::filesystem::create_directories(root + "/caught");
    Child catcher({bench::Python(), dir + "/tests/support/smtp_server.py", "--dir", root + "/caught"});
    std::string line = catcher.ReadLine(30000);
    if (line.rfind("PORT ", 0) != 0) {
        std::fprintf(stderr, "aiosmtpd did not start\n");
        return 1;
    }
    road::Account catchAccount;
    catchAccount.smtpPort = std::stoi(line.substr(5));
    catchAccount.auth = false;
    const AnsiString catchID = road::AddAccount(catchAccount);
    if (!road::AddMembers("G_ONE", road::NumberedMembers(1)) || program.Send(catchID, "G_ONE", 1).rate <= 0) {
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

    if (!sink.Started() || !plainSink.Started()) {
        std::fprintf(stderr, "smtp-sink did not start\n");
        return 1;
    }
    const auto account = [](int port) {
        road::Account a;
        a.smtpPort = port;
        a.auth = false;
        return road::AddAccount(a);
    };
    const AnsiString nearID = account(sink.Port()), farID = account(relay.Port());
    const AnsiString nearPlainID = account(plainSink.Port()), farPlainID = account(plainRelay.Port());
    auto t = Clock::now();
    if (!road::AddMembers("G_BENCH", road::NumberedMembers(members)) ||
        !road::AddMembers("G_FAR", road::NumberedMembers(distantMembers))) {
        std::fprintf(stderr, "cannot write the member table\n");
        return 1;
    }
    std::printf("Send engine: one task per round, interval 0, to Postfix smtp-sink; %zu-byte mails; "
                "best of 5 rounds; %s (members written in %.1f s)\n",
                sample.size(), bench::PythonVersion().c_str(), Since(t));
    struct {
        const char* where;
        const bench::Sink& sink;
        AnsiString account;
        const char* group;
        int count;
        int port;
    } lines[] = {
        {"loopback, the server offering PIPELINING", sink, nearID, "G_BENCH", members, sink.Port()},
        {"loopback, the server without PIPELINING", plainSink, nearPlainID, "G_BENCH", members, plainSink.Port()},
        {"through a relay delaying 1 ms each way, the server offering PIPELINING", sink, farID, "G_FAR",
         distantMembers, relay.Port()},
        {"through a relay delaying 1 ms each way, the server without PIPELINING", plainSink, farPlainID, "G_FAR",
         distantMembers, plainRelay.Port()},
    };
    int number = 0;
    for (auto& l : lines) {
        ++number;
        if (!only.empty() && only.find("," + std::to_string(number) + ",") == std::string::npos) continue;
        Line line;
        if (!Compare(program, l.sink, l.account, l.group, l.count, l.port, crlfFile, lfFile, line)) {
            UnloadTallyrec();
            return 1;
        }
        const bool pipelining = &l.sink == &sink, distant = l.port != l.sink.Port();
        Print(l.where, l.count, line, pipelining ? 1.1 : distant ? 0 : 1.0, pipelining || distant ? 1.5 : 0);
        std::fflush(stdout);
    }
    UnloadTallyrec();
    return 0;
}
