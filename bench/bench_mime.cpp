// Speed of multipart editing and of the personal mail composition, each
// set against a plain pass over the same bytes done in the same run (the
// floor: one memchr over the mail, as cheap as reading it can be); a text
// body of 2 MB against one of 2 KB; and a personal mail with an attachment
// against Python's email package (bench/email_compose.py, run by Debian's
// /usr/bin/python3, bench/BenchPython.h). Each result is checked before
// any figure is printed (every part kept, a mail composed, Python's run
// ended well); otherwise the program says what failed and ends with a
// failure status. Counters:
//   op_s, floor_s     seconds of one operation and of one plain pass
//   ratio             op_s / floor_s
//   mail_bytes        size of the mail worked on
//   ns_per_byte_2KB, ns_per_byte_2MB, large_over_small   SetTextBody per
//                     byte of body, and the large one over the small one
//   python_s, python_over_ours   seconds of Python's mail, and it over ours
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include <cstdio>
#include <sched.h>
#include <unistd.h>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "BenchPython.h"
#include "MailComposition.h"
#include "MailEdit.h"

namespace {

using bench::Clock;
using bench::Since;

const char kBoundary[] = "==============_PART_BenchBoundary01";

// A stored multipart mail as CreateMultipartBody lays it out: a Japanese
// text part and parts base64-encoded attachments of partBytes bytes of
// base64 each (lines of 76 characters).
AnsiString MultipartMail(int parts, size_t partBytes) {
    TMailEdit edit;
    const std::string b = kBoundary;
    std::string mail =
        "Date: Sat, 05 Dec 2026 07:22:02 +0900\r\nFrom: sender@example.com\r\nTo: \r\n"
        "Subject: =?iso-2022-jp?B?GyRCMGxGYRsoQg==?=\r\nX-Mailer: Corvane\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
    mail += "\r\n--" + b + "\r\n" + edit.CreateTextPart(bench::JapaneseBody(2000)).std();
    std::string line;
    for (int i = 0; i < 76; ++i) line += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    line += "\r\n";
    for (int p = 0; p < parts; ++p) {
        const std::string name = "file" + std::to_string(p) + ".bin";
        mail += "\r\n--" + b + "\r\n";
        mail += "Content-Type: application/octet-stream;\r\n\tname=\"" + name + "\"\r\n";
        mail += "Content-Disposition: attachment;\r\n\tfilename=\"" + name + "\"\r\n";
        mail += "Content-Transfer-Encoding: base64\r\n\r\n";
        for (size_t n = 0; n < partBytes; n += line.size()) mail += line;
    }
    mail += "\r\n--" + b + "--\r\n";
    return AnsiString(std::move(mail));
}

// How many boundary lines the mail holds.
int Boundaries(const AnsiString& mail) {
    const std::string line = std::string("\r\n--") + kBoundary;
    int n = 0;
    for (size_t at = 0; (at = mail.std().find(line, at)) != std::string::npos; at += line.size()) ++n;
    return n;
}

// Seconds of one plain pass over text: the best of several memchr walks.
double Floor(const AnsiString& text) {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const char* bytes = text.data();
        benchmark::DoNotOptimize(bytes);
        auto t = Clock::now();
        const void* hit = std::memchr(bytes, '\x7F', text.std().size());
        benchmark::DoNotOptimize(hit);
        best = std::min(best, Since(t));
    }
    return best;
}

void Report(benchmark::State& state, double op, double floor, size_t bytes) {
    state.counters["op_s"] = op;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = op / floor;
    state.counters["mail_bytes"] = static_cast<double>(bytes);
}

void SetTextBodyOf(benchmark::State& state, const AnsiString& mail) {
    TMailEdit edit;
    const AnsiString body = bench::JapaneseBody(2000);
    const double floor = Floor(mail);
    double best = 1e9;
    for (auto _ : state) {
        auto t = Clock::now();
        AnsiString edited = edit.SetTextBody(mail, body);
        const double op = Since(t);
        state.SetIterationTime(op);
        best = std::min(best, op);
        // Every part kept: as many boundaries, and the attachments' bytes.
        bench::Check(Boundaries(edited) == Boundaries(mail) && edited.std().size() + 4000 > mail.std().size(),
                     "SetTextBody lost parts of the mail");
    }
    Report(state, best, floor, mail.std().size());
}

// 20 attachments of 240 KB: a mail of about 4.8 MB.
void BM_SetTextBody_20Attachments(benchmark::State& state) {
    static const AnsiString mail = MultipartMail(20, 240000);
    SetTextBodyOf(state, mail);
}

// 2,000 parts of 1 KB.
void BM_SetTextBody_2000Parts(benchmark::State& state) {
    static const AnsiString mail = MultipartMail(2000, 1000);
    SetTextBodyOf(state, mail);
}

// The personal mail of one recipient, without the network: its floor is a
// pass over the body handed to the session.
void ComposeOf(benchmark::State& state, size_t bodyBytes) {
    bench::Composition composition(bodyBytes);
    char sender[256], recipient[256];
    TStringList header, body;
    composition.Fill(0, sender, recipient, &header, &body);
    const double floor = Floor(body.Text);
    const size_t bytes = header.Text.std().size() + body.Text.std().size();
    double best = 1e9;
    int i = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        header.Clear();
        body.Clear();
        composition.Fill(++i, sender, recipient, &header, &body);
        const double op = Since(t);
        state.SetIterationTime(op);
        best = std::min(best, op);
        bench::Check(header.Text.Pos("Subject: ") > 0 && body.Text.std().size() >= bodyBytes,
                     "no personal mail was composed");
    }
    Report(state, best, floor, bytes);
}

// SetTextBody of a large text body against a small one: nanoseconds per
// byte of body at 2 KB and at 2 MB (into the same stored mail), and how
// many times a byte of the large one costs a byte of the small one.
void BM_SetTextBody_LargeBody(benchmark::State& state) {
    TMailEdit edit;
    const AnsiString mail = MultipartMail(1, 8000);
    const AnsiString small = bench::JapaneseBody(2000), large = bench::JapaneseBody(2000000);
    auto nsPerByte = [&](const AnsiString& body, int rounds) {
        double best = 1e9;
        for (int i = 0; i < rounds; ++i) {
            auto t = Clock::now();
            AnsiString edited = edit.SetTextBody(mail, body);
            best = std::min(best, Since(t));
            bench::Check(edited.std().size() > body.std().size() && Boundaries(edited) == Boundaries(mail),
                         "SetTextBody did not put the body in");
        }
        return best * 1e9 / static_cast<double>(body.std().size());
    };
    double smallNs = 0, largeNs = 0;
    for (auto _ : state) {
        smallNs = nsPerByte(small, 200);
        largeNs = nsPerByte(large, 5);
        state.SetIterationTime(largeNs * 1e-9 * static_cast<double>(large.std().size()));
    }
    state.counters["ns_per_byte_2KB"] = smallNs;
    state.counters["ns_per_byte_2MB"] = largeNs;
    state.counters["large_over_small"] = largeNs / smallNs;
}

// One 2 KB personal mail with a 6,000-byte attachment, built as
// MailComposition.h builds it, against Python's email package building
// the same mail (bench/email_compose.py) in the same run. Both are timed
// the same way, as the mean of a round of 500 mails, and take turns: each
// iteration is one round of ours, then one run of Python's (the best of
// its three rounds), both on the processor the benchmark started on (a
// virtual machine's processors are not alike: one shared with a busy
// neighbour runs at half speed), so that a slow spell falls on both.
// python_over_ours (the best round of each) is how many of our mails are
// built in the time of one of Python's.
void BM_Compose_2KB_Attachment_VsPython(benchmark::State& state) {
    const size_t kAttachment = 6000;
    const int kMails = 500;
    bench::Composition composition(1600, kAttachment);
    char sender[256], recipient[256];
    TStringList header, body;
    // The peer's files: the same body and attachment bytes.
    char dir[] = "/tmp/corvane-bench-mime-XXXXXX";
    bench::Check(mkdtemp(dir) != nullptr, "no temporary folder");
    const std::string d = dir, text = d + "/body.txt", file = d + "/file.bin";
    const std::string bodyBytes = composition.FullWidthTemplate().std();
    const std::string fileBytes = bench::AttachmentData(kAttachment);
    for (const auto& [path, bytes] : {std::pair{text, bodyBytes}, std::pair{file, fileBytes}}) {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    const std::string command = std::string(bench::Python()) + " " + CORVANE_BENCH_SOURCE_DIR + "/email_compose.py " +
                                std::to_string(kMails) + " " + text + " " + file;
    cpu_set_t before, one;
    const bool pinned = sched_getaffinity(0, sizeof before, &before) == 0 && sched_getcpu() >= 0;
    if (pinned) {
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    double ours = 1e9, python = 1e9;
    int i = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (int n = 0; n < kMails; ++n) {
            header.Clear();
            body.Clear();
            composition.Fill(++i, sender, recipient, &header, &body);
        }
        const double op = Since(t) / kMails;
        state.SetIterationTime(op);
        ours = std::min(ours, op);
        double seconds = 0;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char line[128] = {0};
            if (std::fgets(line, sizeof line, p)) std::sscanf(line, "SECONDS_PER_MAIL %lf", &seconds);
            ::pclose(p);
        }
        bench::Check(seconds > 0, "Python's composition failed (" + command + ")");
        bench::Check(header.Text.Pos("Subject: ") > 0 && !body.Text.IsEmpty(), "no personal mail was composed");
        python = std::min(python, seconds);
    }
    if (pinned) sched_setaffinity(0, sizeof before, &before);
    std::remove(text.c_str());
    std::remove(file.c_str());
    ::rmdir(dir);
    state.counters["op_s"] = ours;
    state.counters["python_s"] = python;
    state.counters["python_over_ours"] = python / ours;
    state.counters["mail_bytes"] = static_cast<double>(header.Text.std().size() + body.Text.std().size());
}

void BM_Compose_Japanese_2KB(benchmark::State& state) { ComposeOf(state, 1600); }
void BM_Compose_Japanese_20KB(benchmark::State& state) { ComposeOf(state, 16000); }

}  // namespace

BENCHMARK(BM_SetTextBody_20Attachments)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetTextBody_2000Parts)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetTextBody_LargeBody)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_2KB_Attachment_VsPython)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compose_Japanese_2KB)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compose_Japanese_20KB)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    bench::AddPythonContext();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
