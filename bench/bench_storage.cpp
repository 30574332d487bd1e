// Speed of the record table and the text store at the sizes users reach,
// each set against a plain sequential write, read or copy of the same
// bytes done in the same run (the floor). Counters:
//   op_s, floor_s     seconds of the operation and of its floor
//   ratio             op_s / floor_s
//   us_per_record     microseconds of the operation per record (or mail)
// The _Batched variants do the same work in batches of 1,000 records
// (TQuickDB::Batch), as the bulk paths do.
// The single-step add and read by ID run three rounds, taking turns with
// their floor (the add also with the add as it was before it locked the
// whole file, QDBSetAppendLock(false)), each figure the best of its
// rounds; the add also prints
//   unlocked_s, unlocked_ratio   that earlier add, and it / the floor
//   over_unlocked                op_s / unlocked_s (1 or less: no dearer)
//   cpu_ratio, cpu_unlocked_ratio, cpu_over_unlocked
//                                the same ratios of processor time (user
//                                and system), which waits for a processor
//                                on a loaded machine do not blur
// and both print
//   bare_s, cpu_bare_ratio, cpu_over_bare
//                                the system calls that a sound single step
//                                makes (BareAdds, BareReads) made bare on
//                                the same bytes: their time, their
//                                processor time / the floor's, and the
//                                step's processor time / theirs
// Each checks its work before it prints: every record's ID and first
// field where the add put them, the two adds' tables equal byte for byte,
// the read's every record's first field.
// Environment: CORVANE_BENCH_DIR (folder for the files; default $TMPDIR or
// /tmp), CORVANE_BENCH_DELETE_TABLE (records in the table of the delete
// benchmark; default 10000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchCheck.h"
#include "BenchClock.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"
#include "BenchDir.h"
#include "vcl.h"

namespace {

constexpr int kMembers = 100000;
constexpr int kRecordSize = 3098;
constexpr int kDeletes = 1000;
constexpr int kMails = 20000;
constexpr int kMailBytes = 4096;

using bench::Clock;
using bench::Since;

// Processor time of this process (user and system), seconds: on a loaded
// machine it tells the work apart from the waits for a processor. Each
// timed step below leaves its own in g_cpu.
double CpuNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
double g_cpu = 0;

// ---- files ----

using bench::Dir;

std::string PathOf(const std::string& name) { return Dir() + "/" + name; }

void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0) {
            std::perror("write");
            std::exit(1);
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

size_t ReadSome(int fd, char* p, size_t n) {
    size_t total = 0;
    while (total < n) {
        ssize_t r = ::read(fd, p + total, n - total);
        if (r <= 0) break;
        total += static_cast<size_t>(r);
    }
    return total;
}

// ---- the member table: 45 fields, 3,098-byte records ----

void MemberFields(TStringList& decl) {
    decl.Clear();
    int total = 0;
    for (int i = 0; i < 45; ++i) {
        int width = i < 44 ? 68 : 3098 - 4 - 45 - 44 * 68;
        total += width + 1;
        char line[32];
        std::snprintf(line, sizeof line, "CID_F%02d,%d", i, width);
        decl.Add(line);
    }
    if (4 + total != kRecordSize) std::abort();
}

void MemberValues(TStringList& values, int n) {
    values.Clear();
    for (int i = 0; i < 45; ++i) {
        char v[64];
        std::snprintf(v, sizeof v, "member %06d field %02d value", n, i);
        values.Add(v);
    }
}

// The name the fill gives record i's first field.
AnsiString MemberName(int i) { return AnsiString("member ") + IntToStr(i); }

std::unique_ptr<TQuickDB> OpenMembers(const std::string& name) {
    TStringList decl;
    MemberFields(decl);
    return std::make_unique<TQuickDB>(AnsiString(PathOf(name)), &decl);
}

// Fills a fresh table with n records through AddRecord; its seconds.
double FillTable(const std::string& name, int n) {
    ::unlink(PathOf(name).c_str());
    auto db = OpenMembers(name);
    TStringList values;
    MemberValues(values, 0);
    const double cpu = CpuNow();
    auto t = Clock::now();
    for (int i = 0; i < n; ++i) {
        values.Strings[0] = MemberName(i);
        if (db->AddRecord(&values) != i) std::abort();
    }
    g_cpu = CpuNow() - cpu;
    return Since(t);
}

// The same fill in writing batches of kBatch records, as an import does.
constexpr int kBatch = 1000;
double FillTableInBatches(const std::string& name, int n) {
    ::unlink(PathOf(name).c_str());
    auto db = OpenMembers(name);
    TStringList values;
    MemberValues(values, 0);
    auto t = Clock::now();
    for (int i = 0; i < n;) {
        TQuickDB::Batch batch(*db, true);
        if (!batch.Held()) std::abort();
        for (int end = std::min(n, i + kBatch); i < end; ++i) {
            values.Strings[0] = AnsiString("member ") + IntToStr(i);
            if (db->AddRecord(&values) != i) std::abort();
        }
    }
    return Since(t);
}

void EnsureMembers() {
    struct stat st;
    if (::stat(PathOf("members.gml").c_str(), &st) == 0 && st.st_size == off_t(kMembers) * kRecordSize) return;
    FillTable("members.gml", kMembers);
}

// Floor: the same bytes written record by record into an open file.
double FloorWrite(const std::string& name, int n, size_t recordBytes) {
    std::string rec(recordBytes, 'x');
    const double cpu = CpuNow();
    auto t = Clock::now();
    int fd = ::open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < n; ++i) WriteAll(fd, rec.data(), rec.size());
    ::close(fd);
    double s = Since(t);
    g_cpu = CpuNow() - cpu;
    ::unlink(PathOf(name).c_str());
    return s;
}

// Floor: a file read piece by piece from an open descriptor.
double FloorRead(const std::string& name, size_t pieceBytes) {
    std::string buf(pieceBytes, '\0');
    const double cpu = CpuNow();
    auto t = Clock::now();
    int fd = ::open(PathOf(name).c_str(), O_RDONLY);
    while (ReadSome(fd, &buf[0], buf.size()) == buf.size()) {
    }
    ::close(fd);
    g_cpu = CpuNow() - cpu;
    return Since(t);
}

// The system calls that a sound single step makes, made bare on the same
// file with nothing around them: the step's cost in the system alone,
// below which the step cannot go. An add: the whole file locked, the
// path's status (the file the name names, its size), the record written
// at the end, the file's status (the size and times the write left), the
// lock let go of. A read by ID: the record's bytes locked (shared), the
// path's status (the file neither replaced nor changed), the record read,
// the lock let go of. Each leaves its processor time in g_cpu.
bool LockRange(int fd, short type, off_t at, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = len;
    return ::fcntl(fd, F_SETLKW, &fl) == 0;
}

double BareAdds(const std::string& name, int n, size_t recordBytes) {
    const std::string path = PathOf(name);
    std::string rec(recordBytes, 'x');
    ::unlink(path.c_str());
    const double cpu = CpuNow();
    auto t = Clock::now();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < n; ++i) {
        struct stat named, now;
        bool ok = LockRange(fd, F_WRLCK, 0, 0) && ::stat(path.c_str(), &named) == 0 &&
                  ::pwrite(fd, rec.data(), rec.size(), named.st_size) == static_cast<ssize_t>(rec.size()) &&
                  ::fstat(fd, &now) == 0 && LockRange(fd, F_UNLCK, 0, 0);
        bench::Check(ok, "the bare add failed");
    }
    ::close(fd);
    double s = Since(t);
    g_cpu = CpuNow() - cpu;
    struct stat st;
    bench::Check(::stat(path.c_str(), &st) == 0 && st.st_size == off_t(n) * off_t(recordBytes),
                 "the bare adds wrote short");
    ::unlink(path.c_str());
    return s;
}

double BareReads(const std::string& name, int n, size_t recordBytes) {
    const std::string path = PathOf(name);
    std::string buf(recordBytes, '\0');
    const double cpu = CpuNow();
    auto t = Clock::now();
    int fd = ::open(path.c_str(), O_RDWR);
    for (int i = 0; i < n; ++i) {
        const off_t at = off_t(i) * off_t(recordBytes), len = off_t(recordBytes);
        struct stat named;
        bool ok = LockRange(fd, F_RDLCK, at, len) && ::stat(path.c_str(), &named) == 0 &&
                  ::pread(fd, &buf[0], buf.size(), at) == static_cast<ssize_t>(buf.size()) &&
                  LockRange(fd, F_UNLCK, at, len);
        bench::Check(ok, "the bare read failed");
    }
    ::close(fd);
    g_cpu = CpuNow() - cpu;
    return Since(t);
}

// Floor of a safe rewrite: the first `bytes` of a file copied to a new
// file, flushed to disk and renamed over a target.
double FloorSafeCopy(const std::string& from, off_t bytes, const std::string& target) {
    std::string buf(1 << 20, '\0');
    auto t = Clock::now();
    int in = ::open(PathOf(from).c_str(), O_RDONLY);
    int out = ::open(PathOf(target + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    off_t left = bytes;
    while (left > 0) {
        size_t n = ReadSome(in, &buf[0], static_cast<size_t>(std::min<off_t>(left, off_t(buf.size()))));
        if (n == 0) break;
        WriteAll(out, buf.data(), n);
        left -= off_t(n);
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
    ::rename(PathOf(target + ".new").c_str(), PathOf(target).c_str());
    return Since(t);
}

// Rounds of the single-step add and read, taking turns with their peers.
constexpr int kRounds = 3;

// Checks a table that FillTable made: n records, record i with ID i and
// its first field MemberName(i).
void CheckFilled(const std::string& name, int n) {
    std::string buf(size_t(1000) * kRecordSize, '\0');
    int fd = ::open(PathOf(name).c_str(), O_RDONLY);
    bench::Check(fd >= 0, "cannot read " + PathOf(name));
    int seen = 0;
    for (size_t got; (got = ReadSome(fd, &buf[0], buf.size())) > 0;) {
        bench::Check(got % kRecordSize == 0, name + " ends in part of a record");
        for (size_t at = 0; at < got; at += kRecordSize, ++seen) {
            int32_t id;
            std::memcpy(&id, buf.data() + at, 4);
            const AnsiString expected = MemberName(seen);
            bench::Check(id == seen && std::strncmp(buf.data() + at + 4, expected.c_str(), 69) == 0,
                         name + ": record " + std::to_string(seen) + " is not the one added");
        }
    }
    ::close(fd);
    bench::Check(seen == n, name + " holds " + std::to_string(seen) + " records, not " + std::to_string(n));
}

// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
    int fa = ::open(PathOf(a).c_str(), O_RDONLY), fb = ::open(PathOf(b).c_str(), O_RDONLY);
    bool same = fa >= 0 && fb >= 0;
    std::string x(1 << 20, '\0'), y(1 << 20, '\0');
    while (same) {
        size_t n = ReadSome(fa, &x[0], x.size()), m = ReadSome(fb, &y[0], y.size());
        same = n == m && std::memcmp(x.data(), y.data(), n) == 0;
        if (n == 0) break;
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

void Report(benchmark::State& state, double op, double floor, int records) {
    state.SetIterationTime(op);
    state.counters["op_s"] = op;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = op / floor;
    state.counters["us_per_record"] = op * 1e6 / records;
}

// ---- record table ----

void BM_AddRecord_100k(benchmark::State& state) {
    for (auto _ : state) {
        double op = 1e9, unlocked = 1e9, floor = 1e9, opCpu = 1e9, unlockedCpu = 1e9, floorCpu = 1e9, bare = 1e9,
               bareCpu = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            // The two adds take turns at going first.
            for (int k = 0; k < 2; ++k) {
                if ((k + round) % 2 == 0) {
                    op = std::min(op, FillTable("members.gml", kMembers));
                    opCpu = std::min(opCpu, g_cpu);
                    CheckFilled("members.gml", kMembers);
                } else {
                    QDBSetAppendLock(false);
                    unlocked = std::min(unlocked, FillTable("unlocked.gml", kMembers));
                    unlockedCpu = std::min(unlockedCpu, g_cpu);
                    QDBSetAppendLock(true);
                    CheckFilled("unlocked.gml", kMembers);
                }
            }
            bench::Check(SameBytes("members.gml", "unlocked.gml"), "the two adds wrote different tables");
            floor = std::min(floor, FloorWrite("floor.dat", kMembers, kRecordSize));
            floorCpu = std::min(floorCpu, g_cpu);
            bare = std::min(bare, BareAdds("bare.dat", kMembers, kRecordSize));
            bareCpu = std::min(bareCpu, g_cpu);
        }
        ::unlink(PathOf("unlocked.gml").c_str());
        Report(state, op, floor, kMembers);
        state.counters["unlocked_s"] = unlocked;
        state.counters["unlocked_ratio"] = unlocked / floor;
        state.counters["over_unlocked"] = op / unlocked;
        state.counters["cpu_ratio"] = opCpu / floorCpu;
        state.counters["cpu_unlocked_ratio"] = unlockedCpu / floorCpu;
        state.counters["cpu_over_unlocked"] = opCpu / unlockedCpu;
        state.counters["bare_s"] = bare;
        state.counters["cpu_bare_ratio"] = bareCpu / floorCpu;
        state.counters["cpu_over_bare"] = opCpu / bareCpu;
    }
}

void BM_GetRecord_All_100k(benchmark::State& state) {
    EnsureMembers();
    std::vector<AnsiString> names;
    for (int i = 0; i < kMembers; ++i) names.push_back(MemberName(i));
    for (auto _ : state) {
        double op = 1e9, floor = 1e9, opCpu = 1e9, floorCpu = 1e9, bare = 1e9, bareCpu = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            auto db = OpenMembers("members.gml");
            TStringList values;
            int wrong = 0;
            const double cpu = CpuNow();
            auto t = Clock::now();
            for (int id = 0; id < kMembers; ++id) {
                db->GetRecord(id, &values);
                if (values.Count != 45 || values.LineAt(0) != names[size_t(id)]) ++wrong;
            }
            op = std::min(op, Since(t));
            opCpu = std::min(opCpu, CpuNow() - cpu);
            bench::Check(wrong == 0, std::to_string(wrong) + " records read wrong");
            floor = std::min(floor, FloorRead("members.gml", kRecordSize));
            floorCpu = std::min(floorCpu, g_cpu);
            bare = std::min(bare, BareReads("members.gml", kMembers, kRecordSize));
            bareCpu = std::min(bareCpu, g_cpu);
        }
        Report(state, op, floor, kMembers);
        state.counters["cpu_ratio"] = opCpu / floorCpu;
        state.counters["bare_s"] = bare;
        state.counters["cpu_bare_ratio"] = bareCpu / floorCpu;
        state.counters["cpu_over_bare"] = opCpu / bareCpu;
    }
}

// In batches of kBatch records (TQuickDB::Batch): the file checked and
// locked once per batch.
void BM_AddRecord_100k_Batched(benchmark::State& state) {
    for (auto _ : state) {
        double op = FillTableInBatches("members.gml", kMembers);
        double floor = FloorWrite("floor.dat", kMembers, kRecordSize);
        Report(state, op, floor, kMembers);
    }
}

void BM_GetRecord_All_100k_Batched(benchmark::State& state) {
    EnsureMembers();
    for (auto _ : state) {
        auto db = OpenMembers("members.gml");
        TStringList values;
        auto t = Clock::now();
        for (int id = 0; id < kMembers;) {
            TQuickDB::Batch batch(*db);
            if (!batch.Held()) std::abort();
            for (int end = std::min(kMembers, id + kBatch); id < end; ++id) db->GetRecord(id, &values);
        }
        double op = Since(t);
        if (values.Count != 45) std::abort();
        double floor = FloorRead("members.gml", kRecordSize);
        Report(state, op, floor, kMembers);
    }
}

void BM_GetFieldList_100k(benchmark::State& state) {
    EnsureMembers();
    for (auto _ : state) {
        auto db = OpenMembers("members.gml");
        TStringList values;
        auto t = Clock::now();
        db->GetFieldList("CID_F07", &values);
        double op = Since(t);
        if (values.Count != kMembers) std::abort();
        double floor = FloorRead("members.gml", 1 << 20);
        Report(state, op, floor, kMembers);
    }
}

void BM_DeleteRecord_1000(benchmark::State& state) {
    const char* env = std::getenv("CORVANE_BENCH_DELETE_TABLE");
    const int n = env && std::atoi(env) > kDeletes ? std::atoi(env) : 10000;
    for (auto _ : state) {
        FillTable("delete.gml", n);
        auto db = OpenMembers("delete.gml");
        auto t = Clock::now();
        for (int k = 0; k < kDeletes; ++k)
            if (!db->DeleteRecord(k * (n / kDeletes))) std::abort();
        double op = Since(t);
        // The floor: one safe copy of the table as it is at each delete.
        ::rename(PathOf("delete.gml").c_str(), PathOf("delete.src").c_str());
        FillTable("delete.gml", n);
        ::rename(PathOf("delete.gml").c_str(), PathOf("delete.src").c_str());
        double floor = 0;
        for (int k = 0; k < kDeletes; ++k)
            floor += FloorSafeCopy("delete.src", off_t(n - k - 1) * kRecordSize, "delete.copy");
        Report(state, op, floor, kDeletes);
        state.counters["table_records"] = n;
        ::unlink(PathOf("delete.src").c_str());
        ::unlink(PathOf("delete.copy").c_str());
        ::unlink(PathOf("delete.gml").c_str());
    }
}

// ---- text store ----

std::string MailId(int i) {
    char id[32];
    std::snprintf(id, sizeof id, "20240101120000%04d", i);
    return id;
}

std::string MailText(int i) {
    std::string text = "From: member" + std::to_string(i) + "@example.com\r\nSubject: mail\r\n\r\n";
    while (text.size() < kMailBytes) text += "これは本文の一行です。line of body text\r\n";
    text.resize(kMailBytes);
    return text;
}

double WriteMails() {
    ::unlink(PathOf("Mails.qdb").c_str());
    ::unlink(PathOf("Mails.tdb").c_str());
    TTextDB db{AnsiString(PathOf("Mails"))};
    std::vector<std::string> texts(kMails);
    for (int i = 0; i < kMails; ++i) texts[size_t(i)] = MailText(i);
    auto t = Clock::now();
    for (int i = 0; i < kMails; ++i)
        if (!db.SetText(AnsiString(MailId(i)), AnsiString(texts[size_t(i)]))) std::abort();
    return Since(t);
}

void EnsureMails() {
    TStringList decl;
    struct stat st;
    if (::stat(PathOf("Mails.qdb").c_str(), &st) == 0 && st.st_size == off_t(kMails) * 77) return;
    WriteMails();
}

const size_t kEntryBytes = 7 + 18 + 1 + kMailBytes + 1;  // "<TDBID:" ID ">" text NUL

void BM_TextStore_Write_20000(benchmark::State& state) {
    for (auto _ : state) {
        double op = WriteMails();
        // The floor: the entries and the index records, one write each,
        // each entry flushed to disk before its index record is written
        // (as the store must, so that no record points at a lost entry).
        std::string entry(kEntryBytes, 'x'), rec(77, 'x');
        auto t = Clock::now();
        int data = ::open(PathOf("floor.tdb").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int index = ::open(PathOf("floor.qdb").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int i = 0; i < kMails; ++i) {
            WriteAll(data, entry.data(), entry.size());
            if (::fsync(data) != 0) std::abort();
            WriteAll(index, rec.data(), rec.size());
        }
        ::close(data);
        ::close(index);
        double floor = Since(t);
        ::unlink(PathOf("floor.tdb").c_str());
        ::unlink(PathOf("floor.qdb").c_str());
        Report(state, op, floor, kMails);
    }
}

void BM_TextStore_Read_20000(benchmark::State& state) {
    EnsureMails();
    for (auto _ : state) {
        TTextDB db{AnsiString(PathOf("Mails"))};
        std::vector<AnsiString> ids;
        for (int i = 0; i < kMails; ++i) ids.push_back(AnsiString(MailId(i)));
        size_t bytes = 0;
        auto t = Clock::now();
        for (int i = 0; i < kMails; ++i) bytes += size_t(db.GetText(ids[size_t(i)]).Length());
        double op = Since(t);
        if (bytes != size_t(kMails) * kMailBytes) std::abort();
        // The floor: the same entries and index records, one read each.
        std::string entry(kEntryBytes, '\0'), rec(77, '\0');
        t = Clock::now();
        int data = ::open(PathOf("Mails.tdb").c_str(), O_RDONLY);
        int index = ::open(PathOf("Mails.qdb").c_str(), O_RDONLY);
        for (int i = 0; i < kMails; ++i) {
            ReadSome(data, &entry[0], entry.size());
            ReadSome(index, &rec[0], rec.size());
        }
        ::close(data);
        ::close(index);
        double floor = Since(t);
        Report(state, op, floor, kMails);
    }
}

void BM_TextStore_Optimize_20000(benchmark::State& state) {
    EnsureMails();
    for (auto _ : state) {
        TTextDB db{AnsiString(PathOf("Mails"))};
        auto t = Clock::now();
        if (!db.Optimize(nullptr, nullptr, 1, 0)) std::abort();
        double op = Since(t);
        struct stat data, index;
        ::stat(PathOf("Mails.tdb").c_str(), &data);
        ::stat(PathOf("Mails.qdb").c_str(), &index);
        // The floor: both files copied safely (written, flushed, renamed).
        double floor = FloorSafeCopy("Mails.tdb", data.st_size, "floor.tdb") +
                       FloorSafeCopy("Mails.qdb", index.st_size, "floor.qdb");
        ::unlink(PathOf("floor.tdb").c_str());
        ::unlink(PathOf("floor.qdb").c_str());
        Report(state, op, floor, kMails);
    }
}

}  // namespace

BENCHMARK(BM_AddRecord_100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRecord_All_100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRecord_100k_Batched)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRecord_All_100k_Batched)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFieldList_100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteRecord_1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextStore_Write_20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextStore_Read_20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextStore_Optimize_20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
