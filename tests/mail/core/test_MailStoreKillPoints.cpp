// Crash safety of the mail store's moves and deletions, and of the saves
// of the small files beside it: each operation runs in a child process
// killed before its first, second, ... file-changing call (the kill points
// of tests/Common). After every kill the data folder is opened again as
// the program opens it at start-up, and must show each mail in exactly the
// folder it was in before or after, with its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/KillPoints.h"
#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "DeadList.h"
#include "DocManagerForm.h"
#include "FileSystem.h"
#include "MainPaths.h"
#include "SetFile.h"
#include "Setting.h"
#include "SysUtils.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"

namespace {

// (F_NEW: a user's folder whose table the first move into it makes.)
const char* const kFolders[] = {"S_SENDPOST", "S_SENDED", "S_TRASH", "F_NEW"};

// The program's folders on the data folder dir (one holder per process).
void UseDataFolder(const std::string& dir) {
    static TMainPaths paths;
    paths.SetDataPath(AnsiString(dir));
    MainPaths = &paths;
}

// The store as the program makes it at start-up (which finishes what the
// journal holds).
std::unique_ptr<TDocManager> OpenStore(const std::string& dir) {
    UseDataFolder(dir);
    return std::make_unique<TDocManager>(nullptr);
}

void AddRow(TDocManager& store, const char* folder, const char* id, const char* subject) {
    store.AppendRecord(folder, id, "2026/12/14 10:00:00", "A1", "山田", "G1", false, "会員", "", subject, subject, 1);
}

// Send post: G1 (record 0), G2 (1); sent: G0 (0), G3 (1); trash: G3 (0),
// G4 (1). G3 is in two folders, as a move killed half-way by an earlier
// version left it: its text is the sent folder's as well.
void StoreSetup(const std::string& dir) {
    WriteFile(dir + "/Tags.def", ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/default/Tags.def"));
    auto store = OpenStore(dir);
    for (const char* id : {"G0", "G1", "G2", "G3", "G4"})
        ASSERT_TRUE(store->MailTexts->SetText(id, AnsiString("Subject: ") + id + "\r\n\r\n本文 " + id + "\r\n"));
    AddRow(*store, "S_SENDPOST", "G1", "一通目");
    AddRow(*store, "S_SENDPOST", "G2", "二通目");
    AddRow(*store, "S_SENDED", "G0", "送信済み");
    AddRow(*store, "S_SENDED", "G3", "二重");
    AddRow(*store, "S_TRASH", "G3", "二重");
    AddRow(*store, "S_TRASH", "G4", "ごみ");
}

// Every row of each folder, then every text of the store by its ID.
std::string StoreState(const std::string& dir) {
    auto store = OpenStore(dir);
    std::string s;
    for (const char* folder : kFolders) {
        s += std::string(folder) + ":";
        TStringList ids, row;
        store->GetMailIDList(folder, &ids);
        for (int i = 0; i < ids.Count; ++i) {
            store->ReadRecord(folder, ids.Strings[i].ToInt(), &row);
            s += ids.Strings[i].std() + "=" + row.Strings[0].std() + "," + row.Strings[9].std() + ";";
        }
        s += " ";
    }
    TStringList decl, texts;
    Fill(&decl, {"ID,50", "StartPos,10", "Size,10"});
    TQuickDB index(store->MailsBasePath + ".qdb", &decl);
    index.GetFieldList("ID", &texts);
    s += "texts:";
    for (int i = 0; i < texts.Count; ++i)
        s += texts.Strings[i].std() + "=" + Hex(store->GetMailText(texts.Strings[i]).std()) + ";";
    return s;
}

// The names in a folder other than "." and "..", sorted.
std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names, r;
    winfs::ListFolder(dir, names);
    for (auto& n : names)
        if (n != "." && n != "..") r.push_back(n);
    std::sort(r.begin(), r.end());
    return r;
}

TStringList* Records(std::initializer_list<const char*> ids) {
    static TStringList list;
    list.Clear();
    for (const char* id : ids) list.Add(id);
    return &list;
}

const killpoints::StoreCase kCases[] = {
    // The send engine's move of a sent mail.
    {"MoveToTheSentFolder", StoreSetup,
     [](const std::string& dir) {
         auto store = OpenStore(dir);
         store->MailSent(0, true);
         return store->GetMailCount("S_SENDED") == 3 ? 0 : 1;
     },
     StoreState, true},
    // Deleting two selected mails outside the trash.
    {"MoveToTheTrash", StoreSetup,
     [](const std::string& dir) {
         auto store = OpenStore(dir);
         return store->MoveMails(Records({"0", "1"}), "S_SENDPOST", "S_TRASH") ? 0 : 1;
     },
     StoreState, true},
    // A move into a folder that has no table yet: the table is made before
    // the journal names it.
    {"MoveToANewFolder", StoreSetup,
     [](const std::string& dir) {
         auto store = OpenStore(dir);
         return store->MoveMails(Records({"1"}), "S_SENDPOST", "F_NEW") ? 0 : 1;
     },
     StoreState, true},
    // Deleting every mail of the trash: G3's text stays for the sent
    // folder's row, G4's goes.
    {"EmptyTheTrash", StoreSetup,
     [](const std::string& dir) {
         auto store = OpenStore(dir);
         return store->DeleteMails("S_TRASH", Records({"0", "1"})) ? 0 : 1;
     },
     StoreState, true},
};

class MailStoreKillPointTest : public ::testing::TestWithParam<killpoints::StoreCase> {
protected:
    void TearDown() override {
        MainPaths = saved_;
        Dialogs().Clear();
    }
    TempDir dir_;

private:
    TMainPaths* saved_ = MainPaths;
};

}  // namespace

TEST_P(MailStoreKillPointTest, EveryKillLeavesEachMailInTheOldOrTheNewFolderWithItsText) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    killpoints::Sweep r = killpoints::SweepKills(GetParam(), dir_.path());
    ASSERT_EQ(r.error, "");
    for (const std::string& f : r.faults) ADD_FAILURE() << f;
    EXPECT_EQ(r.kills, r.calls);
    RecordProperty("KillPoints", r.kills);
}

INSTANTIATE_TEST_SUITE_P(Moves, MailStoreKillPointTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<killpoints::StoreCase>& info) {
                             return std::string(info.param.name);
                         });

// The four saves whose private files a kill before the rename left behind:
// the next save of the same file removes them (those of processes that
// still run stay).
TEST(DeadTemporaries, TheNextSaveOfAFileRemovesWhatAKilledSaveLeftBesideIt) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    struct Case {
        const char* file;
        std::function<void(const std::string& dir)> save;
    };
    const Case cases[] = {
        {"AccountList.dat",
         [](const std::string& dir) {
             TAccountSetFile accounts;
             AccountParams p;
             p.Name = "main";
             p.FromAddress = "info@example.jp";
             accounts.AddAccount(p);
             accounts.SaveToFile(AnsiString(dir + "/AccountList.dat"));
         }},
        {"S.set",
         [](const std::string& dir) {
             TSetting setting(AnsiString(dir + "/S.def"), AnsiString(dir + "/S.set"));
             setting.WriteString("Host", "mail.example.jp");
             setting.Save();
         }},
        {"Sections.dat",
         [](const std::string& dir) {
             TSetFile file;
             file.AddSection("Main")->List->SetValue("Host", "mail.example.jp");
             file.SaveToFile(AnsiString(dir + "/Sections.dat"));
         }},
        {"DMList.lst",
         [](const std::string& dir) {
             UseDataFolder(dir + "/");
             TStringList list;
             list.Add("dead@example.jp");
             AnsiString error;
             if (!SaveDeadList(&list, error)) throw Exception(error);
         }},
    };
    TMainPaths* savedPaths = MainPaths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        WriteFile(dir.file("S.def"), "Host=\"\"\r\n");
        auto save = [&c, &dir] {
            c.save(dir.path());
            return 0;
        };
        // A save killed before each of its calls in turn, until one runs
        // through: each kill after the private file was made leaves it, and
        // the next save takes it away, so there is never more than one.
        auto privateFiles = [&dir] {
            size_t n = 0;
            for (const std::string& name : FolderNames(dir.path()))
                if (name.find(".tmp") != std::string::npos) ++n;
            return n;
        };
        size_t most = 0;
        for (int n = 1; n < 50; ++n) {
            killpoints::Outcome o = killpoints::Run(save, n);
            ASSERT_EQ(o.error, "");
            if (o.completed) break;
            most = std::max(most, privateFiles());
        }
        EXPECT_EQ(most, 1u) << "a kill leaves a private file, and only its own";
        EXPECT_EQ(privateFiles(), 0u) << "the save that ran through took the last one";
        // One of a process that runs (process 1 always does) stays.
        const std::string running = std::string(c.file) + ".tmp1-Ab3xYz";
        WriteFile(dir.file(running), "of a running process");
        killpoints::Outcome o = killpoints::Run(save, 0);
        ASSERT_TRUE(o.completed) << o.error;
        EXPECT_EQ(o.exitCode, 0);
        std::vector<std::string> names = FolderNames(dir.path());
        std::vector<std::string> expected = {c.file, running, "S.def"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    MainPaths = savedPaths;
}
