// Crash safety of every store: each operation runs in a child process that
// is killed before its first, second, ... file-changing system call, until
// one run completes untouched. After every kill the store is opened again
// here and must hold exactly its state before the operation or after it:
// nothing lost, nothing torn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <QApplication>

#include "ComCtrls.h"
#include "FileDescriptors.h"
#include "KillPoints.h"
#include "Registry.h"
#include "SetFile.h"
#include "Setting.h"
#include "StorageTestSupport.h"
#include "Thread.h"
#include "UnitIDFile.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"
#include "UnitTextDBAdjustF.h"

using namespace storage_test;
using killpoints::StoreCase;
using killpoints::Sweep;
using killpoints::SweepKills;

namespace {

// A file's bytes in hexadecimal; "missing" when it cannot be read.
std::string Contents(const std::string& path) {
    std::string data;
    return winfs::ReadWholeFile(path, data) ? Hex(data) : "missing";
}

std::string ModeAndBytes(const std::string& path) {
    struct stat st {};
    if (!winfs::Stat(path, st)) return "missing";
    std::string data;
    if (!winfs::ReadWholeFile(path, data)) return "unreadable";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
    return mode + Hex(data);
}

// ---- record table ----

const char* const kTableFields[] = {"Name,5", "Mail,8"};

std::unique_ptr<TQuickDB> OpenTable(const std::string& dir) {
    TStringList decl;
    for (const char* f : kTableFields) decl.Add(f);
    return std::make_unique<TQuickDB>(AnsiString(dir + "/Member.qdb"), &decl);
}

int AddMember(TQuickDB& db, const char* name, const char* mail) {
    TStringList v;
    v.Add(name);
    v.Add(mail);
    return db.AddRecord(&v);
}

void TableSetup(const std::string& dir) {
    auto db = OpenTable(dir);
    AddMember(*db, "a", "a@x.jp");
    AddMember(*db, "b", "b@x.jp");
    AddMember(*db, "c", "c@x.jp");
}

// Every record as the table reads it, and the file's bytes.
std::string TableState(const std::string& dir) {
    auto db = OpenTable(dir);
    TStringList ids, values;
    db->GetIDList(&ids);
    std::string s;
    for (int i = 0; i < ids.Count; ++i) {
        db->GetRecord(ids.Strings[i].ToInt(), &values);
        s += ids.Strings[i].std() + ":" + values.CommaText.std() + ";";
    }
    return s + " file " + Contents(dir + "/Member.qdb");
}

// A table of the layout before terminators ("Name,5", "Mail,8" without
// them: 17-byte records).
const std::string& OldLayout() {
    static const std::string bytes = Bytes("00000000 6100000000 6140782E6A700000"
                                           "01000000 6200000000 6240782E6A700000");
    return bytes;
}

std::string UpdateState(const std::string& dir) {
    OpenTable(dir);
    const std::string table = Contents(dir + "/Member.qdb");
    if (table == Hex(OldLayout())) return "old layout";
    // Converted: the old file must be kept in the backup folder.
    return "backup " + Contents(dir + "/VER104/Member.qdb") + " records " + TableState(dir);
}

// ---- text store ----

std::unique_ptr<TTextDB> OpenTexts(const std::string& dir) {
    return std::make_unique<TTextDB>(AnsiString(dir + "/Mail"));
}

// "1" stored twice (a dead entry to optimise away), "2" once.
void TextSetup(const std::string& dir) {
    auto db = OpenTexts(dir);
    db->SetText("1", "one");
    db->SetText("2", "two");
    db->SetText("1", "本文");
}

// The index's IDs in file order with the text each reads.
std::string TextState(const std::string& dir) {
    auto db = OpenTexts(dir);
    TStringList decl, ids;
    Fill(&decl, {"ID,50", "StartPos,10", "Size,10"});
    TQuickDB index(AnsiString(dir + "/Mail.qdb"), &decl);
    index.GetFieldList("ID", &ids);
    std::string s;
    for (int i = 0; i < ids.Count; ++i) s += ids.Strings[i].std() + "=" + Hex(db->GetText(ids.Strings[i]).std()) + ";";
    return s;
}

// Optimising changes no text: the files must be both the old or both the
// new ones (an old index over a new data file reads wrong texts).
std::string OptimizedState(const std::string& dir) {
    std::string s = TextState(dir);
    return s + " index " + Contents(dir + "/Mail.qdb") + " data " + Contents(dir + "/Mail.tdb");
}

// The optimiser as its window runs it: its own thread hands the work to
// the main thread, which the window's loop serves. The widgets need the
// application, made here before the child is started.
void OptimizerSetup(const std::string& dir) {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "test_common";
        static char* argv[] = {arg0, nullptr};
        new QApplication(argc, argv);
    }
    TextSetup(dir);
}

int RunOptimizer(const std::string& dir) {
    TStringList paths;
    paths.Add(AnsiString(dir + "/Mail"));
    TAdjustTextDBForm form(nullptr, &paths);
    Dialogs().AnswerModal([&form](TForm*) {
        while (form.IsOptimizing()) CheckSynchronize(20);
        return 0;
    });
    form.ShowModal();
    return Dialogs().Count() > 0 && Dialogs().Last().text.std() == "最適化処理が完了しました。" ? 0 : 1;
}

// ---- registry ----

void RegistryUse(const std::string& dir) { ::setenv("CORVANE_REGISTRY_DIR", winfs::NativePath(dir).c_str(), 1); }

void RegistrySetup(const std::string& dir) {
    RegistryUse(dir);
    TRegistry reg;
    reg.OpenKey("\\Software\\Corvane\\Mail", true);
    reg.WriteString("Host", "old.example.jp");
    reg.WriteInteger("Port", 25);
}

std::string RegistryState(const std::string& dir) {
    RegistryUse(dir);
    TRegistry reg;
    std::string s = "no key";
    try {
        if (reg.OpenKeyReadOnly("\\Software\\Corvane\\Mail"))
            s = reg.ReadString("Host").std() + " " + std::to_string(reg.ReadInteger("Port"));
    } catch (const Exception& e) {
        s = "unreadable: " + e.Message.std();
    }
    return s + " file " + Contents(dir + "/HKEY_CURRENT_USER.txt");
}

// ---- settings and sectioned files ----

void SettingSetup(const std::string& dir) {
    WriteFile(dir + "/Envi.def", "Port=\"25\"\r\n");
    WriteFile(dir + "/Envi.set", "Host=\"old.example.jp\"\r\nPassword=\"secret\"\r\n");
    ::chmod(winfs::NativePath(dir + "/Envi.set").c_str(), 0600);
}

void SetFileSetup(const std::string& dir) {
    WriteFile(dir + "/AccountList.dat", "[Main]\r\nHost=old.example.jp\r\n");
    ::chmod(winfs::NativePath(dir + "/AccountList.dat").c_str(), 0600);
}

std::string SetFileState(const std::string& dir) {
    TSetFile file;
    try {
        file.LoadFromFile(AnsiString(dir + "/AccountList.dat"));
    } catch (const Exception&) {
        return "unreadable";
    }
    TStringList names;
    file.GetSectionNames(&names);
    return names.CommaText.std() + " " + ModeAndBytes(dir + "/AccountList.dat");
}

const StoreCase kCases[] = {
    {"TableAdd", TableSetup,
     [](const std::string& dir) { return AddMember(*OpenTable(dir), "d", "d@x.jp") == 3 ? 0 : 1; }, TableState,
     true},
    // Within a writing batch: the table open and locked throughout, a read
    // before the add.
    {"TableAddInBatch", TableSetup,
     [](const std::string& dir) {
         auto db = OpenTable(dir);
         TQuickDB::Batch batch(*db, true);
         TStringList v;
         db->GetRecord(1, &v);
         return batch.Held() && v.Strings[0] == "b" && AddMember(*db, "d", "d@x.jp") == 3 ? 0 : 1;
     },
     TableState, true},
    {"TableDelete", TableSetup, [](const std::string& dir) { return OpenTable(dir)->DeleteRecord(1) ? 0 : 1; },
     TableState, true},
    {"TableFieldWrite", TableSetup,
     [](const std::string& dir) {
         OpenTable(dir)->SetFieldData(1, "Mail", "bb@y.jp");
         return 0;
     },
     TableState, true},
    {"TableUpdateDB", [](const std::string& dir) { WriteFile(dir + "/Member.qdb", OldLayout()); },
     [](const std::string& dir) {
         const size_t boxes = Dialogs().Count();
         OpenTable(dir)->UpdateDB();
         return Dialogs().Count() == boxes ? 0 : 1;
     },
     UpdateState, true},
    {"TextSetReplace", TextSetup, [](const std::string& dir) { return OpenTexts(dir)->SetText("2", "二") ? 0 : 1; },
     TextState, true},
    {"TextSetNew", TextSetup, [](const std::string& dir) { return OpenTexts(dir)->SetText("3", "three") ? 0 : 1; },
     TextState, true},
    {"TextDelete", TextSetup, [](const std::string& dir) { return OpenTexts(dir)->DeleteText("1") ? 0 : 1; },
     TextState, true},
    // As the optimiser runs it on each store of its list.
    {"TextOptimize", TextSetup,
     [](const std::string& dir) { return OpenTexts(dir)->Optimize(static_cast<TProgressBar*>(nullptr), 1, 0) ? 0 : 1; },
     OptimizedState, true},
    {"TextOptimizer", OptimizerSetup, RunOptimizer, OptimizedState, true},
    {"Counter", [](const std::string& dir) { WriteFile(dir + "/MailID.dat", "41\r\nkept\r\n"); },
     [](const std::string& dir) { return TIDFile(0).CreateNewNumID(AnsiString(dir + "/MailID.dat")) == 41 ? 0 : 1; },
     [](const std::string& dir) { return ModeAndBytes(dir + "/MailID.dat"); }, false},
    {"SettingSave", SettingSetup,
     [](const std::string& dir) {
         TSetting setting(AnsiString(dir + "/Envi.def"), AnsiString(dir + "/Envi.set"));
         setting.WriteString("Host", "new.example.jp");
         setting.ReadInteger("Port");  // the default joins the values
         setting.Save();
         return 0;
     },
     [](const std::string& dir) { return ModeAndBytes(dir + "/Envi.set"); }, false},
    {"SetFileSave", SetFileSetup,
     [](const std::string& dir) {
         TSetFile file;
         file.LoadFromFile(AnsiString(dir + "/AccountList.dat"));
         file.GetSection("Main")->List->SetValue("Host", "new.example.jp");
         file.AddSection("Sub")->List->SetValue("Port", "587");
         file.SaveToFile(AnsiString(dir + "/AccountList.dat"));
         return 0;
     },
     SetFileState, false},
    {"RegistryWrite", RegistrySetup,
     [](const std::string& dir) {
         RegistryUse(dir);
         TRegistry reg;
         if (!reg.OpenKey("\\Software\\Corvane\\Mail", false)) return 1;
         reg.WriteString("Host", "new.example.jp");
         return 0;
     },
     RegistryState, true},
};

class KillPointTest : public ErrorLogFixture, public ::testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override {
        ErrorLogFixture::SetUp();
        env_.Keep("CORVANE_REGISTRY_DIR");
    }
    void TearDown() override {
        env_.Restore();
        ErrorLogFixture::TearDown();
    }

private:
    ScopedEnv env_;
};

}  // namespace

TEST_P(KillPointTest, EveryKillLeavesTheOldOrTheNewState) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    Sweep r = SweepKills(GetParam(), dir_.path());
    ASSERT_EQ(r.error, "");
    for (const std::string& f : r.faults) ADD_FAILURE() << f;
    EXPECT_EQ(r.kills, r.calls);
    RecordProperty("KillPoints", r.kills);
}

INSTANTIATE_TEST_SUITE_P(Stores, KillPointTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

TEST(KillPoints, AFileWrittenInPlaceIsCaughtTorn) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    TempDir dir;
    // Truncated, then written: killed in between, the file is empty.
    const StoreCase inPlace = {
        "InPlace", [](const std::string& d) { WriteFile(d + "/f", "old"); },
        [](const std::string& d) { return winfs::WriteWholeFile(d + "/f", "new") ? 0 : 1; },
        [](const std::string& d) { return Contents(d + "/f"); }, false};
    Sweep r = SweepKills(inPlace, dir.path());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.calls, 2);
    ASSERT_EQ(r.faults.size(), 1u);
    EXPECT_EQ(r.faults[0].substr(0, 28), "killed before call 2 (write ");
}

TEST(KillPoints, CountsOnlyCallsThatChangeFiles) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    TempDir dir;
    // As the system names the open file (links resolved).
    char* real = ::realpath(winfs::NativePath(dir.path()).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string path = std::string(real) + "/f";
    std::free(real);
    // open for writing, write, fsync, rename: four; reads and a write to a
    // pipe are none.
    auto op = [&path] {
        int p[2];
        if (::pipe(p) != 0) return 1;
        if (::write(p[1], "x", 1) != 1) return 1;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::write(fd, "abc", 3) != 3 || ::fsync(fd) != 0) return 1;
        ::close(fd);
        fd = ::open(path.c_str(), O_RDONLY);
        char buf[4];
        if (fd < 0 || ::read(fd, buf, sizeof buf) != 3) return 1;
        ::close(fd);
        return ::rename(path.c_str(), (path + "2").c_str()) == 0 ? 0 : 1;
    };
    killpoints::Outcome full = killpoints::Run(op, 0);
    ASSERT_TRUE(full.completed) << full.error;
    EXPECT_EQ(full.exitCode, 0);
    EXPECT_EQ(full.calls, 4);
    // Killed before the write: the file exists, empty; the call never ran.
    killpoints::Outcome o = killpoints::Run(op, 2);
    EXPECT_FALSE(o.completed);
    EXPECT_EQ(o.killedAt, "write " + path);
    EXPECT_EQ(ReadNative(path), "");
    o = killpoints::Run(op, 4);
    EXPECT_EQ(o.killedAt.substr(0, 6), "rename");
    EXPECT_EQ(ReadNative(path), "abc");
}

// The text store's write order, as the system sees it: a new entry is
// written and flushed to disk before the index is changed to point at it
// (a power cut between them must not leave an index record whose entry
// never reached the disk).
TEST(KillPoints, ATextReachesTheDiskBeforeTheIndexPointsAtIt) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    TempDir dir;
    char* real = ::realpath(winfs::NativePath(dir.path()).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string folder = real;
    std::free(real);
    const struct {
        const char* name;
        std::function<int(const std::string&)> op;
    } ops[] = {
        {"new", [](const std::string& d) { return OpenTexts(d)->SetText("3", "three") ? 0 : 1; }},
        {"replace", [](const std::string& d) { return OpenTexts(d)->SetText("2", "二") ? 0 : 1; }},
    };
    for (const auto& o : ops) {
        SCOPED_TRACE(o.name);
        // The calls in order: the nth is named by the run killed before it.
        std::vector<std::string> calls;
        for (int n = 1;; ++n) {
            const std::string d = folder + "/" + o.name + std::to_string(n);
            ASSERT_TRUE(winfs::MakeFolder(d));
            TextSetup(d);
            killpoints::Outcome out = killpoints::Run([&] { return o.op(d); }, n);
            ASSERT_EQ(out.error, "");
            if (out.completed) break;
            std::string call = out.killedAt;
            const size_t at = call.find(d);
            if (at != std::string::npos) call.replace(at, d.size(), "D");
            calls.push_back(call);
        }
        // The first call whose text holds both parts.
        auto first = [&](const std::string& call, const std::string& file) {
            for (size_t i = 0; i < calls.size(); ++i)
                if (calls[i].find(call) != std::string::npos && calls[i].find(file) != std::string::npos)
                    return static_cast<long>(i);
            return -1L;
        };
        std::string all;
        for (const auto& c : calls) all += c + "; ";
        const long written = first("write", "D/Mail.tdb"), synced = first("sync", "D/Mail.tdb"),
                   indexed = first("", "D/Mail.qdb");
        EXPECT_GE(written, 0) << all;
        EXPECT_GT(synced, written) << all;
        EXPECT_GT(indexed, synced) << all;
    }
}
