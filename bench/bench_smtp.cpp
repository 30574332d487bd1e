// Two comparisons, each over one SMTP session with no pause between mails:
//
// 1. 2,000 small ready-made mails to aiosmtpd, next to Python's smtplib
//    sending the same mails to the same server.
// 2. Personal Japanese mails of about 2 KB and 20 KB, each built inside the
//    session by bench/MailComposition.h (kana made full width, display
//    name, date, subject word, SetTextBody, GetBody). That is the MIME
//    work of a personal mail, not the send engine's own path: the engine's
//    tag expansion, FormatBody and BuildBody are not run here (bench_engine
//    times the engine itself). The mails go to
//    Postfix's smtp-sink, next to Postfix's smtp-source and Python's smtplib
//    sending a mail of the same bytes the same number of times to the same
//    sink. Each rate is the best of three rounds; the ratios are ours over
//    theirs (1.0 = as fast). The sink counts the mails it received: a
//    round whose count is not the number sent fails the benchmark.
//
// Each sender's processor time per mail is printed beside its rate (ours:
// this process over the session; smtplib: its session, without the
// interpreter's start; smtp-source: the whole program). Run in the normal
// scheduling class, as users run the program.
//
// Needs Debian's /usr/bin/python3 with python3-aiosmtpd, and for the second
// part /usr/sbin/smtp-sink and /usr/sbin/smtp-source (package postfix, which
// scripts/bench.sh installs without configuring a mail server). Usage:
//   bench_smtp [count]   (2000 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MailComposition.h"
#include "SMTP.h"
#include "SmtpPeers.h"

namespace {

using bench::Child;
using bench::Clock;
using bench::CpuSeconds;
using bench::Since;

struct Mail {
    std::string to;
    std::vector<std::string> header, body;
};

// The same mails as smtplib_send.py.
Mail MakeMail(int i) {
    std::string n = std::to_string(i);
    return {"rcpt" + n + "@example.com",
            {"From: sender@example.com", "To: rcpt" + n + "@example.com", "Subject: Benchmark mail " + n,
             "Message-ID: <" + n + "@bench.corvane>"},
            {"Hello " + n + ",", "this is a small benchmark mail.", ".a line that begins with a dot", "Bye."}};
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

class BenchSMTP : public TSMTP {
public:
    int sent = 0, failed = 0, errors = 0;
    void OnSendSuccess(char*) override { ++sent; }
    void OnSendFailure(char*, int, char*) override { ++failed; }
    void OnError(AnsiString message) override {
        ++errors;
        std::fprintf(stderr, "error: %s\n", message.c_str());
    }
};

// Sends count mails of composition over one session to the port; mails
// per second (0 when not all of them were accepted) and processor time.
bench::Run SendComposed(int port, bench::Composition& composition, int count) {
    BenchSMTP* session = new BenchSMTP;
    int next = 0;
    session->SetServer("127.0.0.1", static_cast<WORD>(port), nullptr,
                       [&](char* sender, char* recipient, TStringList* header, TStringList* body) {
                           if (next >= count) return false;
                           composition.Fill(next++, sender, recipient, header, body);
                           return true;
                       });
    session->Wait = 0;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    session->SMTPProcedure();
    double seconds = Since(start);
    bench::Run run;
    run.cpuUs = (CpuSeconds(RUSAGE_SELF) - cpu) / count * 1e6;
    int sent = session->sent;
    delete session;
    run.rate = sent == count ? count / seconds : 0;
    return run;
}

// Sends count copies of one ready-made mail (header and body lines) over
// one session: the session's own cost, without the composition.
bench::Run SendReady(int port, const TStringList& header, const TStringList& body, int count) {
    BenchSMTP* session = new BenchSMTP;
    int next = 0;
    session->SetServer("127.0.0.1", static_cast<WORD>(port), nullptr,
                       [&](char* sender, char* recipient, TStringList* h, TStringList* b) {
                           if (next >= count) return false;
                           std::snprintf(sender, 256, "sender@example.com");
                           std::snprintf(recipient, 256, "rcpt%d@example.com", next++);
                           h->Assign(&header);
                           b->Assign(&body);
                           return true;
                       });
    session->Wait = 0;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    session->SMTPProcedure();
    double seconds = Since(start);
    bench::Run run;
    run.cpuUs = (CpuSeconds(RUSAGE_SELF) - cpu) / count * 1e6;
    int sent = session->sent;
    delete session;
    run.rate = sent == count ? count / seconds : 0;
    return run;
}

// The mail of recipient 0 as it goes out: header lines, empty line, body.
std::string SampleMail(bench::Composition& composition) {
    char sender[256], recipient[256];
    TStringList header, body;
    composition.Fill(0, sender, recipient, &header, &body);
    return header.Text.std() + "\r\n" + body.Text.std();
}

// Part 2: composed mails against smtp-source and smtplib, both sizes.
int CompareWithPostfix(int count) {
    if (!bench::HavePostfixTools()) {
        std::printf("\nsmtp-sink/smtp-source not found: install postfix (scripts/bench.sh does it)\n");
        return 1;
    }
    char tmpl[] = "/tmp/corvane-bench-smtp-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string tmp = tmpl;
    bench::Sink sink(tmp);
    if (!sink.Started()) {
        std::fprintf(stderr, "smtp-sink did not start\n");
        return 1;
    }
    const int port = sink.Port();
    int result = 0;
    std::printf("\nSMTP: %d personal Japanese mails built inside the session, to Postfix smtp-sink (loopback), "
                "no pause; best of 3 rounds\n", count);
    for (size_t bodyBytes : {size_t(1600), size_t(16000)}) {
        bench::Composition composition(bodyBytes);
        const std::string sample = SampleMail(composition);
        const std::string crlfFile = tmp + "/mail.eml", lfFile = tmp + "/mail.txt";
        if (!WriteFile(crlfFile, sample) || !WriteFile(lfFile, bench::WithoutCR(sample))) return 1;
        TStringList readyHeader, readyBody;
        {
            char sender[256], recipient[256];
            composition.Fill(0, sender, recipient, &readyHeader, &readyBody);
        }
        bench::BestRun ours, ready, source, smtplib;
        for (int round = 0; round < 3 && result == 0; ++round) {
            struct {
                const char* name;
                bench::BestRun& best;
                std::function<bench::Run()> send;
            } senders[] = {
                {"TSMTP, built per mail", ours, [&] { return SendComposed(port, composition, count); }},
                {"TSMTP, one ready mail", ready, [&] { return SendReady(port, readyHeader, readyBody, count); }},
                {"smtp-source", source,
                 [&] {
                     return bench::SmtpSource(sink.Address(), count, lfFile, "sender@example.com", "rcpt@example.com");
                 }},
                {"smtplib", smtplib, [&] { return bench::Smtplib(port, count, crlfFile); }},
            };
            for (auto& s : senders) {
                const bench::Sink::Counts before = sink.Now();
                const bench::Run run = s.send();
                const long received = sink.MailsSince(before);
                if (run.rate <= 0 || received != count) {
                    std::fprintf(stderr, "FAILED: %s sent %d mails, the sink received %ld\n", s.name, count,
                                 received);
                    result = 1;
                    break;
                }
                s.best.Add(run);
            }
        }
        if (result != 0) break;
        std::printf("  %zu-byte mails (%zu-byte Shift_JIS body before conversion)\n", sample.size(), bodyBytes);
        std::printf("    Corvane TSMTP, built per mail  %8.1f mails/s   %6.1f us processor time per mail\n",
                    ours.rate, ours.cpuUs);
        std::printf("    Corvane TSMTP, one ready mail  %8.1f mails/s   %6.1f us\n", ready.rate, ready.cpuUs);
        std::printf("    Postfix smtp-source            %8.1f mails/s   %6.1f us\n", source.rate, source.cpuUs);
        std::printf("    Python smtplib                 %8.1f mails/s   %6.1f us\n", smtplib.rate, smtplib.cpuUs);
        std::printf("    ratio vs smtp-source %5.2f   ratio vs smtplib %5.2f\n", ours.rate / source.rate,
                    ours.rate / smtplib.rate);
    }
    unlink((tmp + "/mail.eml").c_str());
    unlink((tmp + "/mail.txt").c_str());
    rmdir(tmp.c_str());
    return result;
}

// Part 1: ready-made small mails against smtplib, both to aiosmtpd.
int CompareWithSmtplib(const std::string& dir, int count) {
    Child server({bench::Python(), dir + "/tests/support/smtp_server.py", "--dir", "/nonexistent", "--no-record"});
    std::string line = server.ReadLine(30000);
    if (line.rfind("PORT ", 0) != 0) {
        std::fprintf(stderr, "aiosmtpd did not start\n");
        return 1;
    }
    int port = std::stoi(line.substr(5));

    std::vector<Mail> mails;
    for (int i = 0; i < count; ++i) mails.push_back(MakeMail(i));
    BenchSMTP* session = new BenchSMTP;
    size_t next = 0;
    session->SetServer("127.0.0.1", static_cast<WORD>(port), nullptr,
                       [&](char* sender, char* recipient, TStringList* header, TStringList* body) {
                           if (next >= mails.size()) return false;
                           const Mail& m = mails[next++];
                           std::snprintf(sender, 256, "sender@example.com");
                           std::snprintf(recipient, 256, "%s", m.to.c_str());
                           for (const std::string& h : m.header) header->Add(AnsiString(h));
                           for (const std::string& b : m.body) body->Add(AnsiString(b));
                           return true;
                       });
    session->Wait = 0;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    session->SMTPProcedure();
    double ours = Since(start);
    const double oursCpuUs = (CpuSeconds(RUSAGE_SELF) - cpu) / count * 1e6;
    int sent = session->sent, failed = session->failed;
    delete session;

    const bench::Run theirs = bench::Smtplib(port, count, "");

    std::printf("SMTP: %d small mails over one session to aiosmtpd (loopback), no pause; %s\n", count,
                bench::PythonVersion().c_str());
    std::printf("  Corvane TSMTP   %8.1f mails/s   %6.1f us processor time per mail  (%d accepted, %d failed)\n",
                sent / ours, oursCpuUs, sent, failed);
    if (theirs.rate > 0)
        std::printf("  Python smtplib  %8.1f mails/s   %6.1f us\n", theirs.rate, theirs.cpuUs);
    else
        std::printf("  Python smtplib  failed\n");
    return sent == count && theirs.rate > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A number among the arguments is the count; options of the other
    // benchmarks (--benchmark_filter=...) are ignored.
    int count = 2000;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] >= '1' && argv[i][0] <= '9') count = std::atoi(argv[i]);
    const std::string dir = bench::SourceDir();
    int result = CompareWithSmtplib(dir, count);
    if (CompareWithPostfix(count) != 0) result = 1;
    return result;
}
