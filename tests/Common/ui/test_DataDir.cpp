// The data folder: its registry value, the start-up check with the folder
// chooser, and the move of the data to another folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "DataDir.h"
#include "DialogTestSupport.h"
#include "FileCtrl.h"
#include "FileDescriptors.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "KillPoints.h"
#include "Registry.h"
#include "SysUtils.h"

namespace {

const char* const kKey = "\\Software\\Oxleyforge\\Corvane\\System";
const char* const kFiles = "FTree.tv,FParams.dat,GTree.tv,GParams.dat";
const char* const kWrong = "指定されているデータフォルダが間違っています。正しいデータフォルダを指定してください。";

class TestDataDir : public TDataDir {
public:
    TestDataDir(const AnsiString& text, const AnsiString& key = kKey) : TDataDir(nullptr, text), key_(key) {
        DoCreate();
    }
    AnsiString GetRegistryKey() override { return key_; }
    void DataPathChanged(const AnsiString& dir) override { changed.push_back(dir.std()); }
    std::vector<std::string> changed;

private:
    AnsiString key_;
};

class DataDirTest : public ::testing::Test {
protected:
    DataDirTest() { env_.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir.path()) + "/registry"); }
    // The stored value, or "<missing>".
    std::string Stored(const char* key = kKey) {
        TRegistry reg;
        if (!reg.OpenKey(key, false) || !reg.ValueExists("DataPath")) return "<missing>";
        return reg.ReadString("DataPath").std();
    }
    void Store(const std::string& value) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("DataPath", AnsiString(value));
    }
    // The entries of a folder but "." and "..".
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names, entries;
    EXPECT_TRUE(winfs::ListFolder(folder, names));
    for (const std::string& n : names)
        if (n != "." && n != "..") entries.push_back(n);
    return entries;
}

// A folder holding the listed files (all but the ones left out).
    std::string DataFolder(const std::string& name, std::vector<std::string> leaveOut = {}) {
        std::string folder = dir.file(name) + "/";
        ForceDirectories(AnsiString(folder));
        for (const char* f : {"FTree.tv", "FParams.dat", "GTree.tv", "GParams.dat"})
            if (std::find(leaveOut.begin(), leaveOut.end(), f) == leaveOut.end())
                WriteFile(folder + f, std::string("data of ") + f);
        return folder;
    }
    TempDir dir;

private:
    ScopedEnv env_;
};

}  // namespace

TEST_F(DataDirTest, GetDataPathStoresAMissingValueButNeverAnEmptyOne) {
    TestDataDir form("");
    EXPECT_EQ(form.RegistryKey.std(), kKey);
    EXPECT_EQ(form.GetDataPath("/opt/corvane/Data").std(), "/opt/corvane/Data/");
    EXPECT_EQ(Stored(), "/opt/corvane/Data") << "the default is stored as given";

    Store("/home/u/data");
    EXPECT_EQ(form.GetDataPath("/opt/corvane/Data/").std(), "/home/u/data/");
    EXPECT_EQ(Stored(), "/home/u/data") << "not corrected by a read";

    Store("");
    EXPECT_EQ(form.GetDataPath("/opt/corvane/Data/").std(), "/opt/corvane/Data/");
    EXPECT_EQ(Stored(), "") << "an empty value is not overwritten";

    form.SetDataPath("/srv/data");
    EXPECT_EQ(Stored(), "/srv/data/");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DataDirTest, AnEmptyKeyIsReportedAndTheRootIsUsed) {
    TestDataDir form("", "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), std::string("TDataDir 内部エラー：データパスが設定されていません"));
    EXPECT_EQ(Dialogs().Last().flags, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    form.SetDataPath("/x");
    EXPECT_EQ(Stored("\\"), "/x/");
}

TEST_F(DataDirTest, HasDataFilesReadsTheListAsCommaText) {
    std::string folder = DataFolder("d", {"GTree.tv"});
    TestDataDir form("");
    EXPECT_FALSE(form.HasDataFiles(AnsiString(folder), kFiles));
    EXPECT_TRUE(form.HasDataFiles(AnsiString(folder), "FTree.tv, FParams.dat"));
    EXPECT_TRUE(form.HasDataFiles(AnsiString(folder), ""));
}

TEST_F(DataDirTest, StartUpCheck) {
    std::string good = DataFolder("good");
    std::string lacking = DataFolder("lacking", {"GTree.tv"});
    struct Case {
        const char* name;
        std::string stored;
        std::vector<std::string> chosen;  // "" cancels
        bool result;
        std::vector<std::string> texts;
        std::string storedAfter;
    } cases[] = {
        {"good folder", good, {}, true, {}, good},
        {"lacking GTree.tv, then the good one", lacking, {lacking, good}, true, {kWrong, kWrong}, good + ""},
        {"missing folder, given up", dir.file("none") + "/", {""}, false,
         {std::string("データフォルダが見つかりません: ") + dir.file("none") + "/\nデータフォルダを指定してください。"},
         dir.file("none") + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        Store(c.stored);
        for (const std::string& f : c.chosen) {
            if (f.empty()) Dialogs().CancelFolder();
            else Dialogs().AnswerFolder(AnsiString(f));
        }
        TestDataDir form("");
        EXPECT_EQ(form.CheckDataPath(AnsiString(dir.file("default")), kFiles), c.result);
        EXPECT_EQ(ShownTexts(), c.texts);
        EXPECT_EQ(Dialogs().FolderPickers().size(), c.chosen.size());
        for (const auto& picker : Dialogs().FolderPickers()) {
            EXPECT_EQ(picker.title.std(), std::string("データフォルダの選択"));
            EXPECT_EQ(picker.startFolder.std(), "");
        }
        EXPECT_EQ(Stored(), c.storedAfter);
    }
}

TEST_F(DataDirTest, MoveCopiesTheWholeTreeAndLeavesTheSourceAlone) {
    std::string src = DataFolder("old");
    WriteFile(src + "Mails", std::string(200000, 'm') + "end");
    ForceDirectories(AnsiString(src + "VER104"));
    // The send engine's snapshots and journals, and a folder below them.
    ForceDirectories(AnsiString(src + "SendTasks/done"));
    WriteFile(src + "SendTasks/202612141000000001.snap", "members");
    WriteFile(src + "SendTasks/202612141000000001.jnl", "12\r\n");
    WriteFile(src + "SendTasks/done/old.snap", "old");
    ASSERT_EQ(::chmod(winfs::NativePath(src + "SendTasks").c_str(), 0700), 0);
    std::string dst = dir.file("new");
    ForceDirectories(AnsiString(dst));

    TestDataDir form{AnsiString(src)};
    form.ButtonMove->Enabled = true;
    Dialogs().AnswerFolder(AnsiString(dst));
    form.ButtonMove->Click();

    EXPECT_EQ(form.EDDataPath->Text.std(), dst + "/");
    EXPECT_EQ(Stored(), dst + "/");
    EXPECT_EQ(form.changed, std::vector<std::string>{dst + "/"});
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), dst + "/" + std::string("\nへのデータフォルダの移動が完了しました。"));
    EXPECT_EQ(Dialogs().Last().caption.std(), std::string("移動完了"));
    EXPECT_EQ(Dialogs().FolderPickers()[0].title.std(), std::string("フォルダの選択"));
    for (const char* f : {"FTree.tv", "FParams.dat", "GTree.tv", "GParams.dat", "Mails",
                          "SendTasks/202612141000000001.snap", "SendTasks/202612141000000001.jnl",
                          "SendTasks/done/old.snap"})
        EXPECT_EQ(ReadFile(dst + "/" + f), ReadFile(src + f)) << f;
    std::vector<std::string> top = Entries(dst);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"FParams.dat", "FTree.tv", "GParams.dat", "GTree.tv", "Mails",
                                             "SendTasks", "VER104"}))
        << "every entry under its own name, no private copies left";
    EXPECT_TRUE(Entries(dst + "/VER104").empty());
    EXPECT_EQ(Entries(dst + "/SendTasks").size(), 3u);
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(dst + "/SendTasks", st));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder keeps its permission bits";
    EXPECT_TRUE(FileExists(AnsiString(src + "SendTasks/done/old.snap"))) << "the source stays";
    EXPECT_EQ(Entries(src).size(), 7u);
    EXPECT_TRUE(form.ButtonMove->Enabled);
}

TEST_F(DataDirTest, AFileASubfolderCannotCopyTakesBackTheWholeTree) {
    std::string src = DataFolder("old");
    ForceDirectories(AnsiString(src + "SendTasks"));
    WriteFile(src + "SendTasks/a.snap", "members");
    // A link to nothing cannot be copied.
    ASSERT_EQ(::symlink("/nonexistent/target", winfs::NativePath(src + "SendTasks/z.jnl").c_str()), 0);
    std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    WriteFile(dst + "notes.txt", "unrelated");
    Store(src);

    TestDataDir form{AnsiString(src)};
    EXPECT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), form.ButtonMove).std(), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.std().find("SendTasks/z.jnl"), std::string::npos) << Dialogs().Last().text.std();
    EXPECT_EQ(Entries(dst), std::vector<std::string>{"notes.txt"}) << "no part of the data left";
    EXPECT_EQ(Stored(), src);
    EXPECT_EQ(ReadFile(src + "SendTasks/a.snap"), "members");
    EXPECT_TRUE(form.changed.empty());
}

TEST_F(DataDirTest, ADestinationInsideTheDataFolderIsRefused) {
    std::string src = DataFolder("old");
    std::string dst = src + "backup";
    ForceDirectories(AnsiString(dst));
    Store(src);
    TestDataDir form{AnsiString(src)};
    EXPECT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), "");
    EXPECT_EQ(ShownTexts(),
              std::vector<std::string>{"移動先のフォルダがデータフォルダの中にあるため、移動を実行しません。"});
    EXPECT_TRUE(Entries(dst).empty());
    EXPECT_EQ(Stored(), src);
}

TEST_F(DataDirTest, MoveRefusesAFolderHoldingDataFiles) {
    std::string src = DataFolder("old");
    std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    WriteFile(dst + "GTree.tv", "someone else's tree");
    WriteFile(dst + "notes.txt", "unrelated");
    Store(src);

    TestDataDir form{AnsiString(src)};
    Dialogs().AnswerFolder(AnsiString(dst));
    form.ButtonMove->Click();

    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(),
              std::string("移動先のフォルダには既にデータファイルがあるため、移動を実行しません。\nGTree.tv"));
    EXPECT_EQ(ReadFile(dst + "GTree.tv"), "someone else's tree");
    EXPECT_FALSE(FileExists(AnsiString(dst + "FTree.tv"))) << "nothing copied";
    EXPECT_EQ(Stored(), src);
    EXPECT_EQ(form.EDDataPath->Text.std(), src);
    EXPECT_TRUE(form.changed.empty());
}

TEST_F(DataDirTest, AFailedCopyTakesBackEveryCopyAndKeepsTheDataPath) {
    std::string src = DataFolder("old");
    // A link to nothing is listed as a file but cannot be copied; it comes
    // after the four files, which are copied first.
    ASSERT_EQ(::symlink("/nonexistent/target", winfs::NativePath(src + "Mails").c_str()), 0);
    std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    Store(src);

    TestDataDir form{AnsiString(src)};
    EXPECT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), form.ButtonMove).std(), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.std().find("Mails"), std::string::npos);
    EXPECT_TRUE(Entries(dst).empty()) << "no partial data folder left";
    EXPECT_EQ(Stored(), src);
    EXPECT_TRUE(form.ButtonMove->Enabled);
}

TEST_F(DataDirTest, MoveToTheSameFolderIsRefused) {
    std::string src = DataFolder("old");
    TestDataDir form{AnsiString(src)};
    AnsiString noSlash(src.substr(0, src.size() - 1));
    EXPECT_EQ(form.MoveDataFolder(noSlash, AnsiString(src), nullptr).std(), "");
    EXPECT_EQ(form.MoveDataFolder(AnsiString(src + "/"), noSlash, nullptr).std(), "");
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>(2, "移動元と移動先が同じため、移動を実行しません。")));
}

namespace {

// Every file and folder below a folder, with the bytes of each file, one
// line each, in name order.
std::string TreeOf(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> names;
    if (!winfs::ListFolder(folder, names)) return "<no folder>";
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) {
        if (n == "." || n == "..") continue;
        winfs::FileStatus st;
        if (!winfs::LinkStatusOf(folder + "/" + n, st)) continue;
        if (st.isFolder) {
            out += prefix + n + "/\n" + TreeOf(folder + "/" + n, prefix + n + "/");
        } else {
            std::string data;
            winfs::ReadWholeFile(folder + "/" + n, data);
            out += prefix + n + " = " + data + "\n";
        }
    }
    return out;
}

bool MoveRecorded() {
    TRegistry reg;
    return reg.OpenKey(kKey, false) && reg.ValueExists("DataPathMoving");
}

}  // namespace

// The move killed before each of its file-changing calls in turn (the
// registry's writes included), each time on fresh folders: the next
// start's clean-up leaves either the old data folder with the destination
// as it was, or the new one complete, never a part of the data nor a
// private copy; and a second move then goes through.
TEST_F(DataDirTest, AMoveKilledAtAnyPointIsTakenBackAtTheNextStartAndCanBeTriedAgain) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    struct Folders {
        std::string src, dst;
    };
    auto prepare = [&](const std::string& name) {
        Folders f{DataFolder(name + "/old"), dir.file(name + "/new")};
        ForceDirectories(AnsiString(f.src + "SendTasks"));
        WriteFile(f.src + "SendTasks/1.snap", "members");
        ForceDirectories(AnsiString(f.dst));
        WriteFile(f.dst + "/notes.txt", "the user's own");
        // The registry as a start leaves it: the old folder, no move.
        Store(f.src);
        TRegistry reg;
        if (reg.OpenKey(kKey, false)) reg.DeleteValue("DataPathMoving");
        return f;
    };
    // The move as the user makes it: the button, the chooser, the record.
    auto move = [](TestDataDir* form, const std::string& dst) {
        return [form, dst] {
            Dialogs().AnswerFolder(AnsiString(dst));
            form->ButtonMove->Click();
            return form->changed.size() == 1 ? 0 : 1;
        };
    };

    const Folders whole = prepare("whole");
    const std::string source = TreeOf(whole.src);
    const std::string before = TreeOf(whole.dst);
    std::string after;
    int calls = 0;
    {
        TestDataDir form{AnsiString(whole.src)};
        killpoints::Outcome o = killpoints::Run(move(&form, whole.dst), 0);
        ASSERT_TRUE(o.completed && o.exitCode == 0) << o.error;
        calls = o.calls;
        after = TreeOf(whole.dst);
        EXPECT_EQ(after, source + "notes.txt = the user's own\n") << "the data and the user's file, nothing else";
        EXPECT_FALSE(MoveRecorded());
    }

    int keptOld = 0, tookNew = 0, killedRenaming = 0, renaming = 0;
    for (int n = 1; n <= calls; ++n) {
        const Folders f = prepare("kill" + std::to_string(n));
        ASSERT_EQ(TreeOf(f.src), source);
        TestDataDir form{AnsiString(f.src)};
        killpoints::Outcome o = killpoints::Run(move(&form, f.dst), n);
        ASSERT_TRUE(o.error.empty()) << o.error;
        if (o.completed) {
            // Fewer calls than the first run: the rest needs no kill.
            EXPECT_EQ(o.exitCode, 0);
            break;
        }
        const std::string where = "killed before call " + std::to_string(n) + " (" + o.killedAt + ")";
        // Killed as the entries take their own names in the destination:
        // some are there already.
        if (o.killedAt.rfind("rename", 0) == 0 && o.killedAt.find("/copies/") != std::string::npos) {
            int there = 0;
            for (const std::string& name : Entries(f.src)) there += FileExists(AnsiString(f.dst + "/" + name)) ||
                                                                     DirectoryExists(AnsiString(f.dst + "/" + name));
            if (there > 0 && ++killedRenaming == 1) renaming = n;
        }

        // The next start.
        Dialogs().Clear();
        TestDataDir start{AnsiString("")};
        EXPECT_TRUE(start.RemoveUnfinishedMove()) << where;
        EXPECT_FALSE(MoveRecorded()) << where;
        EXPECT_EQ(TreeOf(f.src), source) << where;
        const std::string dstNow = TreeOf(f.dst);
        if (Stored() == f.dst + "/") {
            ++tookNew;
            EXPECT_EQ(dstNow, after) << where;
            continue;
        }
        ++keptOld;
        EXPECT_EQ(Stored(), f.src) << where;
        EXPECT_EQ(dstNow, before) << where;
        // And the move tried again.
        TestDataDir again{AnsiString(f.src)};
        EXPECT_EQ(move(&again, f.dst)(), 0) << where << "\n" << Dialogs().Last().text.std();
        EXPECT_EQ(Stored(), f.dst + "/") << where;
        EXPECT_EQ(TreeOf(f.dst), after) << where;
        EXPECT_FALSE(MoveRecorded()) << where;
        Dialogs().Clear();
    }
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(tookNew, 0) << "a kill after the new folder was recorded";
    EXPECT_GT(killedRenaming, 0) << "a kill among the renames into the destination";

    // The start's clean-up of such a move killed in its turn, before each
    // of its own calls: the start after it still finishes the work.
    ASSERT_GT(renaming, 0);
    // The move killed there, then the clean-up: in a child, killed before
    // call m of its own (0: untouched); its calls.
    auto killedCleanUp = [&](const std::string& name, int m) {
        const Folders f = prepare(name);
        TestDataDir form{AnsiString(f.src)};
        EXPECT_FALSE(killpoints::Run(move(&form, f.dst), renaming).completed);
        Dialogs().Clear();
        TestDataDir start{AnsiString("")};
        killpoints::Outcome o = killpoints::Run([&start] { return start.RemoveUnfinishedMove() ? 0 : 1; }, m);
        EXPECT_TRUE(o.error.empty()) << o.error;
        return std::make_pair(f, o);
    };
    const int cleanUpCalls = killedCleanUp("clean", 0).second.calls;
    ASSERT_GT(cleanUpCalls, 0);
    for (int m = 1; m <= cleanUpCalls; ++m) {
        const auto [f, o] = killedCleanUp("clean" + std::to_string(m), m);
        if (o.completed) break;
        const std::string where = "clean-up killed before call " + std::to_string(m) + " (" + o.killedAt + ")";
        TestDataDir next{AnsiString("")};
        EXPECT_TRUE(next.RemoveUnfinishedMove()) << where;
        EXPECT_FALSE(MoveRecorded()) << where;
        EXPECT_EQ(Stored(), f.src) << where;
        EXPECT_EQ(TreeOf(f.dst), before) << where;
        EXPECT_EQ(TreeOf(f.src), source) << where;
    }
}

// A move whose result was never recorded as the data folder (the program
// ended first) is undone, and one that was recorded is kept.
TEST_F(DataDirTest, AMoveNotRecordedAsTheDataFolderIsUndoneAndARecordedOneKept) {
    std::string src = DataFolder("old");
    std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    WriteFile(dst + "notes.txt", "the user's own");
    Store(src);
    TestDataDir form{AnsiString(src)};
    ASSERT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), dst);
    EXPECT_TRUE(MoveRecorded());
    EXPECT_TRUE(form.RemoveUnfinishedMove());
    EXPECT_EQ(Entries(dst), std::vector<std::string>{"notes.txt"});
    EXPECT_FALSE(MoveRecorded());

    ASSERT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), dst);
    form.SetDataPath(AnsiString(dst));
    EXPECT_FALSE(MoveRecorded()) << "recording the folder ends the move";
    EXPECT_TRUE(form.RemoveUnfinishedMove());
    std::vector<std::string> top = Entries(dst);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"FParams.dat", "FTree.tv", "GParams.dat", "GTree.tv", "notes.txt"}));
}

// The start-up clean-up with a damaged list of the move's entries: a name
// that is no entry of the destination (a path up or down, ".", "..", a
// control byte) is never acted on, whether the move is taken back or was
// finished; the list's plain name still is. What lies outside the
// destination, and the user's own files in it, stay as they were.
TEST_F(DataDirTest, ADamagedListOfAMoveNeverReachesOutsideTheDestination) {
    const std::string control = std::string("notes") + '\x01' + ".txt";
    const std::vector<std::string> damaged = {"../data", "../keep.txt", "/abs", "a/b", "..", ".", "", control,
                                              "../entries"};
    int n = 0;
    for (const std::string& name : damaged) {
        for (bool finished : {false, true}) {
            const std::string where = "\"" + name + "\"" + (finished ? " after a finished move" : " of a move taken back");
            const std::string id = "case" + std::to_string(n++);
            const std::string base = dir.file(id);
            const std::string data = DataFolder(id + "/data");
            WriteFile(base + "/keep.txt", "beside the destination");
            const std::string dst = base + "/new/";
            ForceDirectories(AnsiString(dst + "a"));
            for (const std::string& own : {std::string("a/b"), std::string("abs"), control})
                WriteFile(dst + own, "the user's own " + own);
            const std::string users = TreeOf(dst);
            // The move: one entry out under its name, the rest of the list
            // damaged.
            WriteFile(dst + "Moved.dat", "moved");
            const std::string moved = TreeOf(dst);
            ForceDirectories(AnsiString(dst + ".datadir-move/copies"));
            WriteFile(dst + ".datadir-move/entries", std::string("Moved.dat") + '\0' + name + '\0');
            Store(finished ? dst : data);
            {
                TRegistry reg;
                ASSERT_TRUE(reg.OpenKey(kKey, true));
                reg.WriteString("DataPathMoving", AnsiString(dst));
            }
            const std::string outside = TreeOf(data);

            TestDataDir start{AnsiString("")};
            EXPECT_TRUE(start.RemoveUnfinishedMove()) << where;
            EXPECT_FALSE(MoveRecorded()) << where;
            EXPECT_EQ(TreeOf(data), outside) << where;
            EXPECT_EQ(ReadFile(base + "/keep.txt"), "beside the destination") << where;
            std::vector<std::string> top = Entries(base);
            std::sort(top.begin(), top.end());
            EXPECT_EQ(top, (std::vector<std::string>{"data", "keep.txt", "new"})) << where;
            EXPECT_EQ(TreeOf(dst), finished ? moved : users) << where;
        }
    }
}

// An entry whose name no list of a move could take back (a control byte)
// keeps the data folder where it is, with nothing made in the destination.
TEST_F(DataDirTest, AnEntryNamedWithAControlByteIsNotMoved) {
    std::string src = DataFolder("old");
    const std::string odd = std::string("odd") + '\x07' + "name";
    WriteFile(src + odd, "x");
    std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    Store(src);
    TestDataDir form{AnsiString(src)};
    EXPECT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), "");
    EXPECT_EQ(ShownTexts(),
              std::vector<std::string>{"データフォルダに移動できない名前のファイルがあるため、移動を実行しません。\n" + odd});
    EXPECT_TRUE(Entries(dst).empty());
    EXPECT_FALSE(MoveRecorded());
    EXPECT_EQ(Stored(), src);
}

TEST_F(DataDirTest, PanelDocksIntoAHostAndComesBack) {
    TForm host(nullptr);
    host.ClientWidth = 560;
    host.ClientHeight = 120;
    TPanel* page = new TPanel(&host);
    page->SetBounds(10, 40, 540, 40);
    page->Parent = &host;
    {
        TestDataDir form(AnsiString("/home/u/Corvane/Data/"));
        form.SetPanelParent(page);
        EXPECT_EQ(form.PanelMain->Parent, page);
        EXPECT_EQ(form.PanelMain->Align, alClient);
        EXPECT_EQ(form.EDDataPath->Left + form.EDDataPath->Width, form.PanelLeft->Width - 4);
        EXPECT_TRUE(form.EDDataPath->ReadOnly);
        host.Show();
        ProcessEvents();
        SaveFormShot(&host, "DataDirPanel");
    }
    EXPECT_EQ(page->ControlCount, 0);
}

namespace {

// A data folder of a program that holds its folder with a lock file.
class LockingDataDir : public TestDataDir {
public:
    using TestDataDir::TestDataDir;
    AnsiString GetLockFileName() override { return "Prog.lock"; }
};

}  // namespace

// A move takes the destination's lock before it copies and keeps it: the
// lock file stays with its folder (never copied, never counted as data in
// the destination), and a destination another program holds is refused
// before anything is made there.
TEST_F(DataDirTest, AMoveHoldsItsDestinationAndLeavesTheLockFileWithItsFolder) {
    std::string src = DataFolder("old");
    std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    Store(src);
    LockingDataDir form{AnsiString(src)};
    AnsiString reason;
    ASSERT_EQ(form.ClaimFolder(AnsiString(src), reason), TDataDir::fcHeld);
    // A lock file an earlier program left in the destination.
    WriteFile(dst + "Prog.lock", "");

    // Another program holds the destination: refused, nothing made.
    {
        winfs::ExclusiveFileLock other;
        ASSERT_EQ(other.Take(dst + "Prog.lock"), winfs::ExclusiveFileLock::Taken);
        EXPECT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), "");
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_EQ(Dialogs().Last().text.std(),
                  std::string("移動先のフォルダは別のプログラムが使用中のため、移動を実行しません。\n") + dst);
        EXPECT_EQ(Entries(dst), std::vector<std::string>{"Prog.lock"});
        EXPECT_FALSE(MoveRecorded());
    }
    Dialogs().Clear();

    ASSERT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), dst);
    form.SetDataPath(AnsiString(dst));
    std::vector<std::string> top = Entries(dst);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"FParams.dat", "FTree.tv", "GParams.dat", "GTree.tv", "Prog.lock"}));
    // This process holds both folders now.
    for (const std::string& folder : {src, dst}) {
        winfs::ExclusiveFileLock other;
        EXPECT_EQ(other.Take(folder + "Prog.lock"), winfs::ExclusiveFileLock::InUse) << folder;
    }
    EXPECT_EQ(form.ClaimFolder(AnsiString(dst), reason), TDataDir::fcHeld);
    form.ReleaseFolder(AnsiString(src), false);
    form.ReleaseFolder(AnsiString(dst), false);
    winfs::ExclusiveFileLock after;
    EXPECT_EQ(after.Take(dst + "Prog.lock"), winfs::ExclusiveFileLock::Taken);
}

// A move taken back (it failed, or the start after a kill finds it) lets
// its destination go and leaves it as it was, lock file and all; a
// destination that another program started on is left alone.
TEST_F(DataDirTest, AMoveTakenBackLetsItsDestinationGoUnlessAnotherProgramHoldsIt) {
    std::string src = DataFolder("old");
    std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    WriteFile(dst + "notes.txt", "the user's own");
    Store(src);
    LockingDataDir form{AnsiString(src)};
    ASSERT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), dst);
    EXPECT_TRUE(MoveRecorded());
    EXPECT_TRUE(form.RemoveUnfinishedMove());
    EXPECT_EQ(Entries(dst), std::vector<std::string>{"notes.txt"});
    EXPECT_FALSE(MoveRecorded());
    {
        winfs::ExclusiveFileLock other;
        EXPECT_EQ(other.Take(dst + "Prog.lock"), winfs::ExclusiveFileLock::Taken);
        ASSERT_TRUE(winfs::RemoveFile(dst + "Prog.lock"));
    }

    // Moved, not recorded, and another program started on the copies
    // before the clean-up: they stay, and so does the record.
    ASSERT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), dst);
    form.ReleaseFolder(AnsiString(dst), false);
    winfs::ExclusiveFileLock other;
    ASSERT_EQ(other.Take(dst + "Prog.lock"), winfs::ExclusiveFileLock::Taken);
    EXPECT_FALSE(form.RemoveUnfinishedMove());
    std::vector<std::string> top = Entries(dst);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{".datadir-move", "FParams.dat", "FTree.tv", "GParams.dat", "GTree.tv",
                                             "Prog.lock", "notes.txt"}));
    EXPECT_TRUE(MoveRecorded());
    // Once it has ended, the clean-up goes on.
    other.Release();
    EXPECT_TRUE(form.RemoveUnfinishedMove());
    EXPECT_EQ(Entries(dst), std::vector<std::string>{"notes.txt"});
}

namespace {

// A data folder of a program that holds its folder with a lock file and
// marks the old copy of moved data.
class MarkingDataDir : public LockingDataDir {
public:
    using LockingDataDir::LockingDataDir;
    AnsiString GetMovedFileName() override { return "Prog.moved"; }
};

// The marker alone (the kills below are about it, not the locks).
class MarkOnlyDataDir : public TestDataDir {
public:
    using TestDataDir::TestDataDir;
    AnsiString GetMovedFileName() override { return "Prog.moved"; }
};

// The entries of a folder but "." and "..", in name order.
std::vector<std::string> SortedEntries(const std::string& folder) {
    std::vector<std::string> names, top;
    EXPECT_TRUE(winfs::ListFolder(folder, names));
    for (const std::string& n : names)
        if (n != "." && n != "..") top.push_back(n);
    std::sort(top.begin(), top.end());
    return top;
}

}  // namespace

// The old folder gets the marker naming the new one once the move is
// whole, and keeps its data; the marker is no data (never copied or
// counted). A move back into the old folder (emptied of its data) clears
// its marker and marks the folder it left.
TEST_F(DataDirTest, AMoveMarksTheOldFolderAndAMoveBackClearsItsMarker) {
    const std::string src = DataFolder("old");
    const std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    Store(src);
    MarkingDataDir form{AnsiString(src)};
    AnsiString reason, to;
    ASSERT_EQ(form.ClaimFolder(AnsiString(src), reason), TDataDir::fcHeld);
    EXPECT_FALSE(form.IsMovedAway(AnsiString(src), to));

    ASSERT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), dst);
    form.SetDataPath(AnsiString(dst));
    EXPECT_EQ(ReadFile(src + "Prog.moved"), dst + "\r\n");
    EXPECT_TRUE(form.IsMovedAway(AnsiString(src), to));
    EXPECT_EQ(to.std(), dst);
    EXPECT_FALSE(form.IsMovedAway(AnsiString(dst), to));
    EXPECT_EQ(SortedEntries(src), (std::vector<std::string>{"FParams.dat", "FTree.tv", "GParams.dat", "GTree.tv",
                                                            "Prog.lock", "Prog.moved"}));
    EXPECT_EQ(ReadFile(src + "GTree.tv"), "data of GTree.tv");
    EXPECT_EQ(SortedEntries(dst),
              (std::vector<std::string>{"FParams.dat", "FTree.tv", "GParams.dat", "GTree.tv", "Prog.lock"}));
    Dialogs().Clear();

    // Back into the old folder: refused while it holds the old data (the
    // marker and the lock file are not named), done once it is emptied.
    MarkingDataDir back{AnsiString(dst)};
    EXPECT_EQ(back.MoveDataFolder(AnsiString(dst), AnsiString(src), nullptr).std(), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    const std::string refused = Dialogs().Last().text.std();
    EXPECT_EQ(refused.rfind("移動先のフォルダには既にデータファイルがあるため、移動を実行しません。\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("GTree.tv"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("Prog."), std::string::npos) << refused;
    for (const char* f : {"FTree.tv", "FParams.dat", "GTree.tv", "GParams.dat"}) ASSERT_TRUE(winfs::RemoveFile(src + f));
    WriteFile(dst + "GTree.tv", "the tree as it is now");
    Dialogs().Clear();
    ASSERT_EQ(back.MoveDataFolder(AnsiString(dst), AnsiString(src), nullptr).std(), src);
    back.SetDataPath(AnsiString(src));
    EXPECT_FALSE(back.IsMovedAway(AnsiString(src), to));
    EXPECT_EQ(ReadFile(src + "GTree.tv"), "the tree as it is now");
    EXPECT_TRUE(back.IsMovedAway(AnsiString(dst), to));
    EXPECT_EQ(to.std(), src);
    form.ReleaseFolder(AnsiString(src), false);
    form.ReleaseFolder(AnsiString(dst), false);
}

// A move taken back (the start after a kill, or a failure) takes its
// marker out of the data folder, under that folder's lock: while another
// program holds the folder nothing is taken back. A marker that cannot be
// put in place fails the move, which is taken back whole.
TEST_F(DataDirTest, AMoveTakenBackTakesItsMarkerOutOfTheDataFolder) {
    const std::string src = DataFolder("old");
    const std::string dst = dir.file("new") + "/";
    ForceDirectories(AnsiString(dst));
    WriteFile(dst + "notes.txt", "the user's own");
    Store(src);
    MarkingDataDir form{AnsiString(src)};
    ASSERT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), dst);
    form.ReleaseFolder(AnsiString(dst), false);
    ASSERT_EQ(ReadFile(src + "Prog.moved"), dst + "\r\n");

    // The old folder is another program's (it started there and was told).
    {
        winfs::ExclusiveFileLock other;
        ASSERT_EQ(other.Take(src + "Prog.lock"), winfs::ExclusiveFileLock::Taken);
        EXPECT_FALSE(form.RemoveUnfinishedMove());
        EXPECT_EQ(ReadFile(src + "Prog.moved"), dst + "\r\n");
        EXPECT_TRUE(FileExists(AnsiString(dst + "GTree.tv")));
        EXPECT_TRUE(MoveRecorded());
    }
    // The next start: the old folder as it was, the new one too.
    MarkingDataDir start{AnsiString("")};
    EXPECT_TRUE(start.RemoveUnfinishedMove());
    EXPECT_FALSE(MoveRecorded());
    EXPECT_EQ(SortedEntries(src), (std::vector<std::string>{"FParams.dat", "FTree.tv", "GParams.dat", "GTree.tv",
                                                            "Prog.lock"}));
    EXPECT_EQ(SortedEntries(dst), std::vector<std::string>{"notes.txt"});
    // The old folder was let go again.
    {
        winfs::ExclusiveFileLock other;
        EXPECT_EQ(other.Take(src + "Prog.lock"), winfs::ExclusiveFileLock::Taken);
    }

    // A folder in the marker's place: the move fails and leaves nothing.
    ASSERT_TRUE(winfs::MakeFolder(src + "Prog.moved"));
    Dialogs().Clear();
    EXPECT_EQ(form.MoveDataFolder(AnsiString(src), AnsiString(dst), nullptr).std(), "");
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{
                                "データフォルダを移動できませんでした。コピーできなかったファイル: Prog.moved\n"
                                "移動先にコピーしたファイルは削除しました。データフォルダは変更されていません。"});
    EXPECT_EQ(Entries(dst), std::vector<std::string>{"notes.txt"});
    EXPECT_FALSE(MoveRecorded());
    EXPECT_EQ(Stored(), src);
    form.ReleaseFolder(AnsiString(src), false);
}

// The marked move killed before each of its file-changing calls in turn:
// after the next start's clean-up the old folder is marked exactly when
// the new folder, whole, is the data folder, and otherwise holds what it
// held (no marker, no private file of one); the new folder is whole or as
// it was.
TEST_F(DataDirTest, AMarkedMoveKilledAtAnyPointMarksTheOldFolderOnlyWhenTheNewOneIsTheDataFolder) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    struct Folders {
        std::string src, dst;
    };
    auto prepare = [&](const std::string& name) {
        Folders f{DataFolder(name + "/old"), dir.file(name + "/new")};
        ForceDirectories(AnsiString(f.dst));
        WriteFile(f.dst + "/notes.txt", "the user's own");
        Store(f.src);
        TRegistry reg;
        if (reg.OpenKey(kKey, false)) reg.DeleteValue("DataPathMoving");
        return f;
    };
    auto move = [](TestDataDir* form, const std::string& dst) {
        return [form, dst] {
            Dialogs().AnswerFolder(AnsiString(dst));
            form->ButtonMove->Click();
            return form->changed.size() == 1 ? 0 : 1;
        };
    };
    const Folders whole = prepare("whole");
    const std::string source = TreeOf(whole.src);
    const std::string before = TreeOf(whole.dst);
    std::string after;
    int calls = 0;
    {
        MarkOnlyDataDir form{AnsiString(whole.src)};
        killpoints::Outcome o = killpoints::Run(move(&form, whole.dst), 0);
        ASSERT_TRUE(o.completed && o.exitCode == 0) << o.error;
        calls = o.calls;
        after = TreeOf(whole.dst);
    }
    // The old folder's tree without its marker naming the new folder.
    auto marked = [&](const Folders& f) {
        std::string tree = TreeOf(f.src);
        const std::string mark = "Prog.moved = " + f.dst + "/\r\n\n";
        const size_t at = tree.find(mark);
        if (at == std::string::npos) return std::string("<unmarked>\n") + tree;
        return tree.erase(at, mark.size());
    };
    ASSERT_EQ(marked(whole), source);

    int keptOld = 0, tookNew = 0, killedMarking = 0;
    for (int n = 1; n <= calls; ++n) {
        const Folders f = prepare("kill" + std::to_string(n));
        MarkOnlyDataDir form{AnsiString(f.src)};
        killpoints::Outcome o = killpoints::Run(move(&form, f.dst), n);
        ASSERT_TRUE(o.error.empty()) << o.error;
        if (o.completed) break;
        const std::string where = "killed before call " + std::to_string(n) + " (" + o.killedAt + ")";
        if (o.killedAt.find("Prog.moved") != std::string::npos) ++killedMarking;

        Dialogs().Clear();
        MarkOnlyDataDir start{AnsiString("")};
        EXPECT_TRUE(start.RemoveUnfinishedMove()) << where;
        EXPECT_FALSE(MoveRecorded()) << where;
        if (Stored() == f.dst + "/") {
            ++tookNew;
            EXPECT_EQ(TreeOf(f.dst), after) << where;
            EXPECT_EQ(marked(f), source) << where;
        } else {
            ++keptOld;
            EXPECT_EQ(Stored(), f.src) << where;
            EXPECT_EQ(TreeOf(f.src), source) << where;
            EXPECT_EQ(TreeOf(f.dst), before) << where;
        }
    }
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(tookNew, 0);
    EXPECT_GT(killedMarking, 0) << "a kill while the marker was written";
}
