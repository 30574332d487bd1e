// The stores among processes: a reader never sees a field half-written by
// another process, an optimisation killed at any point opens as before or
// after it, and the private files of killed writers go at the next open.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "FileHandle.h"
#include "LockWaits.h"
#include "RegistryStore.h"
#include "StorageTestSupport.h"
#include "UnitIDFile.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"

using namespace storage_test;

namespace {

class StorageProcesses : public ErrorLogFixture {
protected:
    std::string Base() { return dir_.file("Mails"); }
    // Every file of the folder by name, with its bytes.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> r;
        for (auto& n : FolderNames(dir_.path())) r[n] = ReadFile(dir_.file(n));
        return r;
    }
    void Restore(const std::map<std::string, std::string>& files) {
        for (auto& n : FolderNames(dir_.path())) winfs::RemoveFile(dir_.file(n));
        for (auto& f : files) WriteFile(dir_.file(f.first), f.second);
    }
};

// Kills a child and waits for it.
void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A process that runs f and then kills itself, leaving what a kill leaves.
void InKilledChild(const std::function<void()>& f) {
    fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        f();
        ::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

}  // namespace

TEST_F(StorageProcesses, AReaderNeverSeesAFieldHalfWrittenByAnotherProcess) {
    // A field of 6,000 bytes in the second record spans two pages of the
    // file, so an unlocked reader would be able to meet the writer between
    // them.
    const std::string path = dir_.file("big.gml");
    TStringList decl;
    Fill(&decl, {"Name,5", "Body,6000"});
    TQuickDB db(AnsiString(path), &decl);
    TStringList v;
    Fill(&v, {"a", ""});
    ASSERT_EQ(db.AddRecord(&v), 0);
    ASSERT_EQ(db.AddRecord(&v), 1);
    const std::string a(6000, 'A'), b(6000, 'B');
    db.SetFieldData(1, "Body", AnsiString(a));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        TQuickDB writer(AnsiString(path), &decl);
        if (::write(ready[1], "r", 1) != 1) _exit(1);
        for (int i = 0; i < 4000; ++i) writer.SetFieldData(1, "Body", AnsiString(i % 2 ? a : b));
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    long reads = 0, torn = 0;
    std::string example;
    for (;;) {
        const bool writerDone = ::waitpid(pid, nullptr, WNOHANG) == pid;
        const std::string got = db.GetFieldData(1, "Body").std();
        ++reads;
        if (got != a && got != b) {
            ++torn;
            if (example.empty()) example = got.substr(0, 16) + "..." + got.substr(got.size() > 16 ? got.size() - 16 : 0);
        }
        // The record read whole as well.
        TStringList rec;
        db.GetRecord(1, &rec);
        if (rec.Count != 2 || (rec.Strings[1].std() != a && rec.Strings[1].std() != b)) ++torn;
        if (writerDone) break;
    }
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads, e.g. " << example;
    EXPECT_GT(reads, 10);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(StorageProcesses, AnotherProcesssWritesWaitForABatchWhichThenSeesThem) {
    const std::string path = dir_.file("g.gml");
    TStringList decl;
    Fill(&decl, {"Name,5", "Body,6000"});
    TQuickDB db(AnsiString(path), &decl);
    TStringList v;
    for (const char* name : {"a", "b", "c"}) {
        Fill(&v, {name, std::string(6000, name[0]).c_str()});
        db.AddRecord(&v);
    }
    // The child replaces the table (deleting record 0), writes a field in
    // place and appends, and tells each step once it is done.
    int done[2], go[2];
    ASSERT_EQ(::pipe(done), 0);
    ASSERT_EQ(::pipe(go), 0);
    auto next = [&] {
        char c = 0;
        return ::read(go[0], &c, 1) == 1;
    };
    auto startChild = [&] {
        fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            TQuickDB writer(AnsiString(path), &decl);
            if (!next()) _exit(1);
            writer.DeleteRecord(0);
            if (::write(done[1], "d", 1) != 1 || !next()) _exit(1);
            writer.SetFieldData(2, "Body", AnsiString(std::string(6000, 'C')));
            if (::write(done[1], "s", 1) != 1 || !next()) _exit(1);
            TStringList w;
            Fill(&w, {"e", "e"});
            _exit(writer.AddRecord(&w) == 0 && ::write(done[1], "a", 1) == 1 ? 0 : 1);
        }
        return pid;
    };
    auto waitFor = [&](char step) {
        char c = 0;
        return ::read(done[0], &c, 1) == 1 && c == step;
    };
    // Lets the child take its next step and waits until that step waits
    // for the lock: nothing has come from it then.
    auto nothingYet = [&](pid_t child) {
        if (::write(go[1], "g", 1) != 1) return false;
        auto came = [&] {
            pollfd p{done[0], POLLIN, 0};
            return ::poll(&p, 1, 0) != 0;
        };
        return lockwaits::WaitUntilBlocked(child, came) && !came();
    };
    TStringList rec;
    // A reading batch: the child's rewrite waits until it ends.
    pid_t pid;
    {
        TQuickDB::Batch batch(db);
        ASSERT_TRUE(batch.Held());
        pid = startChild();
        EXPECT_TRUE(nothingYet(pid));
        for (int id : {0, 1, 2}) {
            db.GetRecord(id, &rec);
            EXPECT_EQ(rec.Strings[1].std(), std::string(6000, "abc"[id])) << id;
        }
        EXPECT_EQ(db.GetRecordIndex(2), 2);
    }
    ASSERT_TRUE(waitFor('d'));
    // A writing batch: the child's write in place waits as well, and the
    // next batch sees the replaced table.
    {
        TQuickDB::Batch batch(db, true);
        ASSERT_TRUE(batch.Held());
        EXPECT_TRUE(nothingYet(pid));
        EXPECT_EQ(db.GetRecordIndex(0), -1);
        EXPECT_EQ(db.GetRecordIndex(2), 1);
        EXPECT_EQ(db.GetFieldData(2, "Body").std(), std::string(6000, 'c'));
    }
    ASSERT_TRUE(waitFor('s'));
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ASSERT_TRUE(waitFor('a'));
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
        TQuickDB::Batch batch(db);
        EXPECT_EQ(db.GetFieldData(2, "Body").std(), std::string(6000, 'C'));
        db.GetRecord(0, &rec);
        EXPECT_EQ(rec.Strings[0].std(), "e");
    }
    for (int fd : {done[0], done[1], go[0], go[1]}) ::close(fd);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// A reading batch in one process while another replaces the table again
// and again, each time just as the batch was waiting for the file it had
// opened: the batch waits for the table as the path names it, however
// often that changes, and reads one version only.
TEST_F(StorageProcesses, AReadingBatchWaitsForTheTableHoweverOftenAnotherProcessReplacesIt) {
    const std::string path = dir_.file("g.gml");
    TStringList decl;
    Fill(&decl, {"Name,5", "Ver,5"});
    const int kVersions = 20;  // replacements while the batch waits
    {
        // Every version of the table, written beside it beforehand.
        TQuickDB proto(AnsiString(dir_.file("proto.gml")), &decl);
        for (int k = 0; k <= kVersions; ++k) {
            std::string bytes;
            for (int id = 0; id < 3; ++id) {
                TStringList v;
                Fill(&v, {std::string(1, "abc"[id]).c_str(), std::to_string(k).c_str()});
                bytes += proto.EncodeRecord(id, &v);
            }
            WriteFile(k == 0 ? path : dir_.file("v" + std::to_string(k)), bytes);
        }
    }
    // This process holds the table while the reader begins its batch.
    auto held = std::make_unique<winfs::File>();
    ASSERT_TRUE(held->Open(path, winfs::File::ReadWrite));
    ASSERT_TRUE(held->Lock(0, 0, true));

    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        TQuickDB db(AnsiString(path), &decl);
        std::string seen;
        {
            TQuickDB::Batch batch(db);
            seen = batch.Held() ? "held" : "not held";
            TStringList rec;
            for (int id = 0; id < 3; ++id) {
                db.GetRecord(id, &rec);
                seen += " " + (rec.Count == 2 ? rec.Strings[1].std() : std::string("?"));
            }
        }
        _exit(::write(result[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0 : 1);
    }
    ::close(result[1]);
    // Waits (for the reader's request in the system's lock table, not for
    // a time) until the reader waits for the file held now.
    auto readerWaits = [&](const winfs::File& f) {
        winfs::FileStatus st;
        if (!f.Status(st)) return false;
        for (int i = 0; i < 60000; ++i) {
            if (lockwaits::Blocked(pid, st.inode)) return true;
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
            ::usleep(500);
        }
        return false;
    };
    int replaced = 0;
    if (!lockwaits::LockTableReadable()) {
        Kill(pid);
        GTEST_SKIP() << "no lock table to watch here";
    }
    for (int k = 1; k <= kVersions; ++k) {
        ASSERT_TRUE(readerWaits(*held)) << "version " << k - 1;
        // The next version, held before it takes the table's name; the
        // reader then finds the file it waited for replaced.
        auto next = std::make_unique<winfs::File>();
        const std::string v = dir_.file("v" + std::to_string(k));
        ASSERT_TRUE(next->Open(v, winfs::File::ReadWrite));
        ASSERT_TRUE(next->Lock(0, 0, true));
        ASSERT_TRUE(winfs::Rename(v, path, true));
        held = std::move(next);  // the old file is let go of
        ++replaced;
    }
    ASSERT_TRUE(readerWaits(*held));
    held.reset();
    std::string seen;
    char buf[256];
    for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(n));
    ::close(result[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string last = std::to_string(kVersions);
    EXPECT_EQ(seen, "held " + last + " " + last + " " + last);
    EXPECT_EQ(replaced, kVersions);
}

TEST_F(StorageProcesses, PrivateFilesOfKilledWritersGoAtTheNextOpenOfTheirStore) {
    const std::string regDir = dir_.file("registry");
    ASSERT_TRUE(winfs::MakeFolder(regDir));
    ScopedEnv env;
    env.Set("CORVANE_REGISTRY_DIR", regDir);
    const std::string regFile = winfs::SystemPath(winreg::StoreFile(HKEY_CURRENT_USER));

    TStringList decl;
    Fill(&decl, {"Name,5"});
    const std::string table = dir_.file("g.gml");
    { TQuickDB db(AnsiString(table), &decl); }
    { TTextDB texts{AnsiString(Base())}; }
    WriteFile(dir_.file("GlobalID.id"), "17\r\n");
    // A killed writer of each store leaves its private file.
    const std::vector<std::string> targets = {table, Base() + ".tdb", Base() + ".qdb", Base() + ".switch",
                                              dir_.file("GlobalID.id"), regFile};
    InKilledChild([&] {
        for (const auto& t : targets) {
            auto* f = new winfs::ReplacementFile;  // never discarded
            if (!f->Create(t) || !f->Write("half")) _exit(1);
        }
    });
    auto countPrivate = [&](const std::string& folder) {
        int n = 0;
        for (auto& name : FolderNames(folder))
            if (name.find(".tmp") != std::string::npos) ++n;
        return n;
    };
    EXPECT_EQ(countPrivate(dir_.path()), 5);
    EXPECT_EQ(countPrivate(regDir), 1);
    // A private file of this (running) process stays throughout.
    winfs::ReplacementFile live;
    ASSERT_TRUE(live.Create(table));

    { TQuickDB db(AnsiString(table), &decl); }
    EXPECT_EQ(countPrivate(dir_.path()), 5);  // only the table's went
    { TTextDB texts{AnsiString(Base())}; }
    EXPECT_EQ(countPrivate(dir_.path()), 2);
    TIDFile counter(0);
    EXPECT_EQ(counter.CreateNewNumID(AnsiString(dir_.file("GlobalID.id"))), 17);
    EXPECT_EQ(countPrivate(dir_.path()), 1);
    winreg::Hive hive;
    EXPECT_TRUE(winreg::Load(HKEY_CURRENT_USER, hive));
    EXPECT_EQ(countPrivate(regDir), 0);
    const std::vector<std::string> left = FolderNames(dir_.path());
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [&](const std::string& n) { return dir_.file(n) == live.TempPath(); }),
              1);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(StorageProcesses, AnInterruptedSwitchOpensAsBeforeOrAfterTheOptimisation) {
    // The files before and after an optimisation...
    {
        TTextDB db{AnsiString(Base())};
        for (int i = 0; i < 20; ++i) db.SetText(IntToStr(i % 7), "text " + IntToStr(i));
    }
    const auto before = Files();
    {
        TTextDB db{AnsiString(Base())};
        ASSERT_TRUE(db.Optimize(nullptr, nullptr, 1, 0));
    }
    const auto after = Files();
    ASSERT_NE(before.at("Mails.tdb"), after.at("Mails.tdb"));
    ASSERT_NE(before.at("Mails.qdb"), after.at("Mails.qdb"));
    // ...and what a kill leaves at each step of the switch: the new files
    // beside the store (one or both), the mark, one of them renamed in.
    const std::string newData = after.at("Mails.tdb"), newIndex = after.at("Mails.qdb");
    struct Case {
        const char* step;
        std::map<std::string, std::string> files;
        const std::map<std::string, std::string>* expected;
    };
    auto with = [](std::map<std::string, std::string> m, std::map<std::string, std::string> more) {
        for (auto& f : more) m[f.first] = f.second;
        return m;
    };
    const Case cases[] = {
        {"new data beside", with(before, {{"Mails.tdb.new", newData}}), &before},
        {"both beside", with(before, {{"Mails.tdb.new", newData}, {"Mails.qdb.new", newIndex}}), &before},
        {"marked", with(before, {{"Mails.tdb.new", newData}, {"Mails.qdb.new", newIndex}, {"Mails.switch", ""}}),
         &after},
        {"data in", with(before, {{"Mails.tdb", newData}, {"Mails.qdb.new", newIndex}, {"Mails.switch", ""}}),
         &after},
        {"both in", with(after, {{"Mails.switch", ""}}), &after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Restore(c.files);
        TTextDB db{AnsiString(Base())};
        EXPECT_EQ(Files(), *c.expected);
        for (int id = 0; id < 7; ++id)  // the last text of each ID
            EXPECT_EQ(db.GetText(IntToStr(id)).std(), "text " + std::to_string(id + 7 * ((19 - id) / 7)));
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(StorageProcesses, TextStoreKilledAtAnyMomentOfWritingAndOptimisingKeepsEveryText) {
    // The child stores one more text and optimises, over and over; the
    // parent kills it at moments spread over a few rounds and reopens.
    const int kTexts = 300;
    std::map<std::string, std::string> texts;
    {
        TTextDB db{AnsiString(Base())};
        for (int i = 0; i < kTexts; ++i) {
            std::string t = "本文 " + std::to_string(i) + std::string(static_cast<size_t>(500 + i % 300), 'x');
            texts[std::to_string(i)] = t;
            ASSERT_TRUE(db.SetText(AnsiString(std::to_string(i)), AnsiString(t)));
        }
        for (int i = 0; i < kTexts; i += 3) ASSERT_TRUE(db.SetText(AnsiString(std::to_string(i)), AnsiString(texts[std::to_string(i)])));
    }
    auto child = [&]() {
        fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            TTextDB db{AnsiString(Base())};
            for (long round = 0;; ++round) {
                db.SetText("round", AnsiString(std::to_string(round)));
                db.Optimize(nullptr, nullptr, 1, 0);
            }
        }
        return pid;
    };
    // One round's time, roughly.
    auto t0 = std::chrono::steady_clock::now();
    {
        TTextDB db{AnsiString(Base())};
        db.SetText("round", "-1");
        ASSERT_TRUE(db.Optimize(nullptr, nullptr, 1, 0));
    }
    const long roundUs = std::max<long>(
        200, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count()));
    std::mt19937 rng(12345);
    long lastRound = -1;
    for (int k = 0; k < 40; ++k) {
        pid_t pid = child();
        ASSERT_GT(pid, 0);
        ::usleep(static_cast<useconds_t>(rng() % static_cast<unsigned>(3 * roundUs)));
        Kill(pid);
        SCOPED_TRACE("kill " + std::to_string(k));
        Dialogs().Clear();
        TTextDB db{AnsiString(Base())};
        EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"Mails.qdb", "Mails.tdb"}));
        for (auto& t : texts) ASSERT_EQ(db.GetText(AnsiString(t.first)).std(), t.second) << "text " << t.first;
        const std::string round = db.GetText("round").std();
        ASSERT_FALSE(round.empty());
        lastRound = std::stol(round);
        ASSERT_EQ(Dialogs().Count(), 0u);
    }
    RecordProperty("last round", std::to_string(lastRound));
}

namespace {

// Reads one value of type T from a pipe; false at its end.
template <class T>
bool ReadValue(int fd, T& value) {
    char* p = reinterpret_cast<char*>(&value);
    for (size_t got = 0; got < sizeof value;) {
        const ssize_t n = ::read(fd, p + got, sizeof value - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Whether a byte has come on the pipe (without waiting).
bool Came(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// The exit code of a child (-1 when it did not exit).
int ExitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RowName(int k, int i) { return "p" + std::to_string(k) + "-" + std::to_string(i); }
std::string RowBody(int k, int i) {
    return std::string(static_cast<size_t>(50 + (k * 97 + i * 31) % 200), static_cast<char>('a' + k)) + std::to_string(i);
}

}  // namespace

// Two processes append rows to one table at the same time (two users of
// one data folder). Both are started while this process holds the table
// in a writing batch, so each has the table open and waits before its
// first append: both would find the same end and the same free ID. Then
// they go on appending side by side. Every ID a process was given names
// its row, whole; the IDs are unique; and this process, which had read
// the table before, reads each row as soon as its writer reports it.
TEST_F(StorageProcesses, TwoProcessesAppendingToOneTableLoseNoRow) {
    const std::string path = dir_.file("m.gml");
    TStringList decl;
    Fill(&decl, {"Name,20", "Body,300"});
    TQuickDB db(AnsiString(path), &decl);
    TStringList v;
    Fill(&v, {"first", "here"});
    ASSERT_EQ(db.AddRecord(&v), 0);
    TStringList ids;
    db.GetIDList(&ids);  // the IDs as this process knows them
    ASSERT_EQ(ids.Count, 1);

    constexpr int kRows = 400;
    int reports[2][2];
    pid_t pids[2] = {-1, -1};
    {
        TQuickDB::Batch batch(db, true);
        ASSERT_TRUE(batch.Held());
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(::pipe(reports[k]), 0);
            fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                TQuickDB writer(AnsiString(path), &decl);
                for (int i = 0; i < kRows; ++i) {
                    TStringList w;
                    Fill(&w, {RowName(k, i).c_str(), RowBody(k, i).c_str()});
                    const int32_t id = writer.AddRecord(&w);
                    if (::write(reports[k][1], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) _exit(1);
                }
                _exit(0);
            }
            pids[k] = pid;
            ::close(reports[k][1]);
            // At its first append, behind the batch.
            EXPECT_TRUE(lockwaits::WaitUntilBlocked(pid)) << "writer " << k;
        }
    }
    // Each row as its writer reports it, the two writers in turn.
    std::vector<int32_t> given;
    int wrong = 0;
    std::string example;
    for (int i = 0; i < kRows; ++i) {
        for (int k = 0; k < 2; ++k) {
            int32_t id = -1;
            ASSERT_TRUE(ReadValue(reports[k][0], id)) << "writer " << k << " row " << i;
            EXPECT_GE(id, 0) << "writer " << k << " row " << i;
            given.push_back(id);
            TStringList rec;
            db.GetRecord(id, &rec);
            if (rec.Count != 2 || rec.Strings[0].std() != RowName(k, i) || rec.Strings[1].std() != RowBody(k, i)) {
                if (wrong++ == 0)
                    example = "ID " + std::to_string(id) + " of " + RowName(k, i) + " reads " +
                              (rec.Count ? rec.Strings[0].std() : std::string("nothing"));
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        ::close(reports[k][0]);
        EXPECT_EQ(ExitCode(pids[k]), 0);
    }
    EXPECT_EQ(wrong, 0) << "rows not read as written right after, e.g. " << example;
    std::vector<int32_t> sorted = given;
    sorted.push_back(0);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an ID given twice";

    // Afterwards, in one reading batch: every row, whole, where its ID is.
    EXPECT_EQ(db.GetRecordCount(), 1 + 2 * kRows);
    EXPECT_EQ(db.CountRepeatedIDs(), 0);
    int lost = 0;
    {
        TQuickDB::Batch batch(db);
        ASSERT_TRUE(batch.Held());
        for (int i = 0; i < kRows; ++i) {
            for (int k = 0; k < 2; ++k) {
                TStringList rec;
                db.GetRecord(given[static_cast<size_t>(2 * i + k)], &rec);
                if (rec.Count != 2 || rec.Strings[0].std() != RowName(k, i) || rec.Strings[1].std() != RowBody(k, i))
                    ++lost;
            }
        }
    }
    EXPECT_EQ(lost, 0) << "of " << 2 * kRows << " rows";
    // This process's next row goes after theirs.
    Fill(&v, {"last", "here"});
    const int last = db.AddRecord(&v);
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), last), 0);
    EXPECT_EQ(db.GetRecordIndex(last), 1 + 2 * kRows);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

namespace {

std::string TextId(int k, int i) { return "m" + std::to_string(k) + "-" + std::to_string(i); }
// The text stored under an ID the n-th time (n 0 or 1).
std::string TextOf(int k, int i, int n) {
    return "本文 " + TextId(k, i) + (n ? " 改" : "") +
           std::string(static_cast<size_t>(100 + (k * 131 + i * 17 + n * 7) % 900), static_cast<char>('a' + k));
}

}  // namespace

// Two processes store texts in one store at the same time. The first
// stops (in the store's test hook) with the place of its first entry
// fixed, and the second then stores a text: it must wait for the first,
// for both would otherwise write at the same place and one text would be
// lost. Then both store many texts side by side, replacing some. Every
// text each was told is stored reads back whole.
TEST_F(StorageProcesses, TwoProcessesStoringTextsInOneStoreLoseNone) {
    { TTextDB create{AnsiString(Base())}; }
    constexpr int kTexts = 300;
    int atHook[2], go[2], first[2];
    for (int* p : {atHook, go, first}) ASSERT_EQ(::pipe(p), 0);
    // Writer k stores kTexts texts, and each third one the one before it
    // again; writer 0 first meets the other at its hook.
    auto writer = [&](int k) {
        fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (k == 0) {
                TTextDB::SetAppendHook([&, once = false]() mutable {
                    if (once) return;
                    once = true;
                    char c = 0;
                    if (::write(atHook[1], "h", 1) != 1 || ::read(go[0], &c, 1) != 1) _exit(3);
                });
            }
            TTextDB db{AnsiString(Base())};
            int failed = 0;
            for (int i = 0; i < kTexts; ++i) {
                if (!db.SetText(AnsiString(TextId(k, i)), AnsiString(TextOf(k, i, 0)))) ++failed;
                if (i == 0 && k == 1 && ::write(first[1], "f", 1) != 1) _exit(3);
                if (i % 3 == 2 && !db.SetText(AnsiString(TextId(k, i - 1)), AnsiString(TextOf(k, i - 1, 1)))) ++failed;
            }
            _exit(failed == 0 && Dialogs().Count() == 0 ? 0 : 1);
        }
        return pid;
    };
    const pid_t a = writer(0);
    char c = 0;
    ASSERT_EQ(::read(atHook[0], &c, 1), 1);
    const pid_t b = writer(1);
    // The second waits for the first (or, with nothing to keep it out,
    // stores its text at once).
    EXPECT_TRUE(lockwaits::WaitUntilBlocked(b, [&] { return Came(first[0]); }))
        << "the second process stored a text while the first held its place";
    EXPECT_FALSE(Came(first[0]));
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    EXPECT_EQ(ExitCode(a), 0);
    EXPECT_EQ(ExitCode(b), 0);
    for (int* p : {atHook, go, first}) {
        ::close(p[0]);
        ::close(p[1]);
    }

    TTextDB db{AnsiString(Base())};
    int lost = 0;
    std::string example;
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < kTexts; ++i) {
            const int n = (i % 3 == 1 && i + 1 < kTexts) ? 1 : 0;
            const std::string got = db.GetText(AnsiString(TextId(k, i))).std();
            if (got != TextOf(k, i, n) && lost++ == 0) example = TextId(k, i) + " reads \"" + got.substr(0, 20) + "\"";
        }
    }
    EXPECT_EQ(lost, 0) << "of " << 2 * kTexts << " texts, e.g. " << example;
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// A text another process stores while this one optimises the store waits
// for the optimisation and goes into the new files (before, it went into
// the old ones, which the optimisation then replaced).
TEST_F(StorageProcesses, ATextStoredWhileAnotherProcessOptimisesIsKept) {
    {
        TTextDB db{AnsiString(Base())};
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(db.SetText(AnsiString(TextId(0, i)), AnsiString(TextOf(0, i, 0))));
        ASSERT_TRUE(db.SetText(AnsiString(TextId(0, 3)), AnsiString(TextOf(0, 3, 1))));  // dead space
    }
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        TTextDB db{AnsiString(Base())};
        char c = 0;
        if (::read(go[0], &c, 1) != 1) _exit(3);
        const bool ok = db.SetText(AnsiString(TextId(1, 0)), AnsiString(TextOf(1, 0, 0)));
        _exit(ok && ::write(done[1], "d", 1) == 1 && Dialogs().Count() == 0 ? 0 : 1);
    }
    TTextDB db{AnsiString(Base())};
    bool waited = false, asked = false;
    // At the optimisation's first step of progress the other process
    // stores its text.
    ASSERT_TRUE(db.Optimize(nullptr,
                            [&](int) {
                                if (asked) return;
                                asked = true;
                                if (::write(go[1], "g", 1) != 1) return;
                                waited = lockwaits::WaitUntilBlocked(pid, [&] { return Came(done[0]); });
                            },
                            1, 0));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(waited) << "the other process stored its text during the optimisation";
    EXPECT_EQ(ExitCode(pid), 0);
    for (int* p : {go, done}) {
        ::close(p[0]);
        ::close(p[1]);
    }
    EXPECT_EQ(db.GetText(AnsiString(TextId(1, 0))).std(), TextOf(1, 0, 0));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(db.GetText(AnsiString(TextId(0, i))).std(), TextOf(0, i, i == 3 ? 1 : 0)) << i;
    EXPECT_EQ(Dialogs().Count(), 0u);
}

namespace {

// A table of two records (IDs 0 and 1), whose Name fields are the text
// given, written to path as bytes.
void WriteVersion(TQuickDB& proto, const std::string& path, const std::string& name) {
    std::string bytes;
    for (int id = 0; id < 2; ++id) {
        TStringList v;
        Fill(&v, {(name + std::to_string(id)).c_str(), "body"});
        bytes += proto.EncodeRecord(id, &v);
    }
    WriteFile(path, bytes);
}

// Another process's rewrite as this process stages it, around a step of a
// child process: the child runs prepare() (false: exit status 2), then
// this process holds the table exclusively (as a rewrite holds it while
// it copies the table aside), lets the child run step() and waits until
// the child is blocked on the table; then next takes the table's name
// and the old file is let go of. The child's exit status (step()'s
// result), or -1 when the child never came to wait.
int RunAcrossASwitch(const std::string& path, const std::string& next, const std::function<bool()>& prepare,
                     const std::function<int()>& step) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
    fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char c = 0;
        if (!prepare()) _exit(2);
        if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) _exit(1);
        _exit(step());
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    auto held = std::make_unique<winfs::File>();
    winfs::FileStatus st;
    bool reaped = false;
    bool waited = ::read(ready[0], &c, 1) == 1 && held->Open(path, winfs::File::ReadWrite) &&
                  held->Lock(0, 0, true) && held->Status(st) && ::write(go[1], "g", 1) == 1;
    while (waited && !lockwaits::Blocked(pid, st.inode)) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            waited = false;
            reaped = true;
        }
        ::usleep(500);
    }
    waited = waited && winfs::Rename(next, path, true);
    held.reset();
    ::close(ready[0]);
    ::close(go[1]);
    if (!waited) {
        if (!reaped) Kill(pid);
        return -1;
    }
    return ExitCode(pid);
}

}  // namespace

// A read by ID in one process that waits for its lock while another
// process holds the table for a rewrite and then switches the new table
// in: it reads the new table, never the file the name no longer names,
// whether it had the table's IDs already (a read that takes the file it
// used last) or reads them then.
TEST_F(StorageProcesses, AReadByIdThatWaitedForARewriteReadsTheTableSwitchedIn) {
    if (!lockwaits::LockTableReadable()) GTEST_SKIP() << "no lock table to watch here";
    const std::string path = dir_.file("g.gml"), next = dir_.file("next.gml");
    TStringList decl;
    Fill(&decl, {"Name,8", "Body,10"});
    TQuickDB proto(AnsiString(dir_.file("proto.gml")), &decl);
    for (bool warm : {true, false}) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(warm ? "IDs known" : "IDs read then") + (whole ? ", GetRecord" : ", GetFieldData"));
            WriteVersion(proto, path, "old");
            WriteVersion(proto, next, "new");
            int result[2];
            ASSERT_EQ(::pipe(result), 0);
            std::unique_ptr<TQuickDB> db;
            auto prepare = [&] {
                db = std::make_unique<TQuickDB>(AnsiString(path), &decl);
                return !warm || db->GetFieldData(1, "Name").std() == "old1";
            };
            auto step = [&] {
                std::string got;
                if (whole) {
                    TStringList rec;
                    db->GetRecord(1, &rec);
                    got = rec.Count == 2 ? rec.Strings[0].std() : "?";
                } else {
                    got = db->GetFieldData(1, "Name").std();
                }
                return ::write(result[1], got.data(), got.size()) == static_cast<ssize_t>(got.size()) ? 0 : 1;
            };
            EXPECT_EQ(RunAcrossASwitch(path, next, prepare, step), 0);
            ::close(result[1]);
            std::string got;
            char buf[64];
            for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
            ::close(result[0]);
            EXPECT_EQ(got, "new1");
        }
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// A field written in place by one process that waits for the field's
// lock while another process holds the table for a rewrite and then
// switches the new table in: the write goes into the new table (it would
// otherwise be lost with the old file), and a write by position refuses
// when the record there is not the one its lookup found.
TEST_F(StorageProcesses, AFieldWrittenWhileAnotherProcessSwitchesARewriteInIsInTheNewTable) {
    if (!lockwaits::LockTableReadable()) GTEST_SKIP() << "no lock table to watch here";
    const std::string path = dir_.file("g.gml"), next = dir_.file("next.gml");
    TStringList decl;
    Fill(&decl, {"Name,8", "Body,10"});
    TQuickDB proto(AnsiString(dir_.file("proto.gml")), &decl);
    struct Case {
        int position;  // -1: by ID
        int inNext;    // the ID the new table holds at position 1
        bool written;  // what SetFieldDataAt tells
    } cases[] = {{-1, 1, true}, {1, 1, true}, {1, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE("position " + std::to_string(k.position) + ", new table's ID there " + std::to_string(k.inNext));
        WriteVersion(proto, path, "old");
        {
            // The new table: the same records, in the order of the case.
            std::string bytes;
            for (int id : {1 - k.inNext, k.inNext}) {
                TStringList v;
                Fill(&v, {("new" + std::to_string(id)).c_str(), "body"});
                bytes += proto.EncodeRecord(id, &v);
            }
            WriteFile(next, bytes);
        }
        std::unique_ptr<TQuickDB> writer;
        auto prepare = [&] {
            writer = std::make_unique<TQuickDB>(AnsiString(path), &decl);
            return writer->GetRecordIndex(1) == 1;  // the table's IDs known
        };
        auto step = [&] { return writer->SetFieldDataAt(k.position, 1, "Body", "written") == k.written ? 0 : 3; };
        EXPECT_EQ(RunAcrossASwitch(path, next, prepare, step), 0);
        TQuickDB db(AnsiString(path), &decl);
        EXPECT_EQ(db.GetFieldData(1, "Name").std(), "new1");
        EXPECT_EQ(db.GetFieldData(1, "Body").std(), k.written ? "written" : "body");
        EXPECT_EQ(db.GetFieldData(0, "Body").std(), "body");
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}
