// The setup data lists: their record layouts (pinned by hand-made
// fixtures, written by scripts/setupdata.py and read by the lists), the
// common list shape, and the operations beyond loading: shortcuts as
// desktop entries, actions, file types, closing programs by caption.
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "AssociateExtensionList.h"
#include "CopyFileTaskList.h"
#include "CreateFolderTaskList.h"
#include "CreateShortcutTaskList.h"
#include "Cp932.h"
#include "ExitProcessList.h"
#include "FileShell.h"
#include "FileSystem.h"
#include "FormsUI.h"
#include "LicenseData.h"
#include "QtTopWindows.h"
#include "SetupDataSupport.h"
#include "ShellApi.h"
#include "ShellExecList.h"
#include "ShellLink.h"
#include "SoftInfoValueList.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "TWDirectory.h"
#include "TWUninstallFileList.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "WindowEx.h"
#include "WizardStepList.h"

namespace {

// The description of one list for the writer.
std::string ListJson(const char* file, const char* kind, const char* records) {
    // Builds the writer's input for a single list. The file name and kind are spliced in without
    // escaping, so they must hold no quote or backslash. The records text goes in verbatim, so it
    // must already be a JSON array.
    return std::string("{\"lists\": [{\"file\": \"") + file + "\", \"kind\": \"" + kind + "\", \"records\": " +
           records + "}]}";
}

}  // namespace

// The writer puts every field where the layout table says: its output is
// the hand-made fixture byte for byte.
TEST(SetupListLayout, WriterMatchesTheHandMadeFixtures) {
    // One writer case: the hand-made fixture to compare against, the file name the writer is told
    // to produce, the kind that picks the record layout, and the records as JSON.
    struct Case {
        const char* fixture;
        const char* file;
        const char* kind;
        const char* records;
    } cases[] = {
        {"folders.hex", "atCreateFolderTasks.tmp", "folders",
         R"([{"id": 100, "folder": "<INSTALL_DIR>"}, {"id": 2, "folder": "<PROGRAMS_DIR>Corvane"}])"},
        {"copy.hex", "atCopyFileTasks.tmp", "copy",
         R"([{"folder_id": 100, "source": "a.txt", "destination": "b.txt", "overwrite": 1},
             {"folder_id": 16909060, "source": "x", "destination": "y", "overwrite": -1}])"},
        {"shortcut.hex", "atShorcutTasks.tmp", "shortcuts",
         u8R"([{"folder": "<PROGRAMS_DIR>Corvane", "name": "Corvane.desktop", "target": "<INSTALL_DIR>Corvane",
              "arguments": "-a \"b c\"", "working_folder": "<INSTALL_DIR>", "description": "メール"}])"},
        {"action.hex", "atActionList.tmp", "actions",
         R"([{"file": "<INSTALL_DIR>readme.txt", "parameters": "-x", "working_folder": "<INSTALL_DIR>"}])"},
        {"association.hex", "atAssoExt.tmp", "associations",
         R"([{"extension": ".cvm", "type": "Corvane.Mail", "description": "Corvane mail",
              "command": "<INSTALL_DIR>Corvane", "icon": "<INSTALL_DIR>Corvane", "icon_index": 2}])"},
        {"close.hex", "atInsallExitProcessList.tmp", "close",
         R"([{"caption": "Corvane", "exact": true, "message": 0}, {"caption": "Help", "exact": false, "message": 1}])"},
        {"uninstall.hex", "atUninstFileList.tmp", "uninstall", R"(["/opt/app/a.txt", {"path": "/opt/app/"}])"},
        {"steps.hex", "atWizStepList.tmp", "steps",
         u8R"j([{"id": "PID_WELCOME", "title": "ようこそ", "next": "次へ(&N) >"},
                {"id": "PID_LICENSE", "guide": "G", "back": "< 戻る(&B)", "visited": true}])j"},
        {"softinfo.hex", "atSoftInfo.tmp", "softinfo",
         u8R"([{"id": 7, "name": "ProductName", "label": "製品名", "value": "Corvane"}])"},
    };
    // Each case gets its own TempDir, so no output of an earlier case can be mistaken for this
    // one's. The bytes are compared as hex, so a failure shows where the layouts part.
    for (const Case& c : cases) {
        TempDir out;
        std::string errors;
        // Exit code 0 is the writer's success; the errors text is printed only to explain a
        // failure.
        ASSERT_EQ(0, RunSetupData(ListJson(c.file, c.kind, c.records), out.path(), &errors)) << c.fixture << errors;
        EXPECT_EQ(Hex(SetupFixture(c.fixture)), Hex(ReadFile(out.file(c.file)))) << c.fixture;
    }
}

// Each input here must be refused as a whole. The writer must exit with 2, report something, and
// leave no output file, not even a partial one. The cases are a name that fills its field with no
// room for the terminator, a value its field cannot hold, an unknown field, text outside Shift_JIS
// and an unknown kind.
TEST(SetupListLayout, WriterRefusesWhatDoesNotFit) {
    struct Case {
        const char* kind;
        const char* records;
    } cases[] = {
        // 64 bytes of name do not leave room for the terminator.
        {"copy", R"([{"source": "0123456789012345678901234567890123456789012345678901234567890123"}])"},
        {"copy", R"([{"overwrite": 40000}])"},
        {"copy", R"([{"no_such_field": 1}])"},
        {"folders", R"([{"folder": "\u00e9"}])"},  // not in Shift_JIS
        {"no_such_kind", "[]"},
    };
    for (const Case& c : cases) {
        TempDir out;
        std::string errors;
        // One fixed file name serves every case, since a refused list is never written.
        EXPECT_EQ(2, RunSetupData(ListJson("list.tmp", c.kind, c.records), out.path(), &errors)) << c.records;
        EXPECT_FALSE(errors.empty());
        EXPECT_FALSE(FileExists(out.file("list.tmp").c_str())) << c.records;
    }
}

// Each reader takes the fields from the fixture's bytes.
TEST(SetupListRead, FoldersAndFilesToCopy) {
    TempDir dir;
    WriteFile(dir.file("folders"), SetupFixture("folders.hex"));
    TCreateFolderTaskList folders;
    ASSERT_TRUE(folders.LoadFromFile(dir.file("folders").c_str()));
    // The fixture holds two records, so exactly two are read.
    ASSERT_EQ(2, folders.GetCount());
    EXPECT_EQ(100, folders.GetItem(0)->FolderID);
    EXPECT_STREQ("<INSTALL_DIR>", folders.GetItem(0)->Folder);
    EXPECT_EQ(2, folders.GetItem(1)->FolderID);
    EXPECT_STREQ("<PROGRAMS_DIR>Corvane", folders.GetItem(1)->Folder);
    // An index past the end and a negative one both give nullptr rather than a record.
    EXPECT_EQ(nullptr, folders.GetItem(2));
    EXPECT_EQ(nullptr, folders.GetItem(-1));

    // The bytes the reader ignores (132 to 139) and the link slot may hold
    // anything.
    std::string copy = SetupFixture("copy.hex");
    // Copy records are 148 bytes, so bytes 132 to 147 lie inside the first record. Filling 132 to
    // 139 and 144 to 147 with junk must not change any field read below, which shows the reader
    // skips them.
    for (int i = 132; i < 140; ++i) copy[i] = '\x5A';
    for (int i = 144; i < 148; ++i) copy[i] = '\xEE';
    WriteFile(dir.file("copy"), copy);
    TCopyFileTaskList files;
    ASSERT_TRUE(files.LoadFromFile(dir.file("copy").c_str()));
    ASSERT_EQ(2, files.GetCount());
    const TCopyFileTask* a = files.GetItem(0);
    EXPECT_EQ(100, a->FolderID);
    EXPECT_STREQ("a.txt", a->Source);
    EXPECT_STREQ("b.txt", a->Destination);
    // The overwrite value 1 from the JSON comes back as the ReplaceIfNotOlder constant.
    EXPECT_EQ(TCopyFileTask::ReplaceIfNotOlder, a->Overwrite);
    const TCopyFileTask* b = files.GetItem(1);
    // The id 16909060 written by the JSON is 0x01020304. Its four bytes all differ, so a
    // byte-order mismatch between writer and reader would show here.
    EXPECT_EQ(0x01020304, b->FolderID);
    EXPECT_STREQ("x", b->Source);
    EXPECT_STREQ("y", b->Destination);
    // A value outside the named constants is kept as it is, not mapped or clamped.
    EXPECT_EQ(-1, b->Overwrite);
}

TEST(SetupListRead, ShortcutsActionsAndFileTypes) {
    TempDir dir;
    WriteFile(dir.file("shortcuts"), SetupFixture("shortcut.hex"));
    // No directory object is passed, since loading needs none. The later shortcut test passes one,
    // because creating the entries expands folder macros.
    TCreateShortcutTaskList shortcuts(nullptr);
    ASSERT_TRUE(shortcuts.LoadFromFile(dir.file("shortcuts").c_str()));
    ASSERT_EQ(1, shortcuts.GetCount());
    const TCreateShortcutTask* s = shortcuts.GetItem(0);
    EXPECT_STREQ("<PROGRAMS_DIR>Corvane", s->Folder);
    EXPECT_STREQ("Corvane.desktop", s->FileName);
    EXPECT_STREQ("<INSTALL_DIR>Corvane", s->Target);
    EXPECT_STREQ("-a \"b c\"", s->Arguments);
    EXPECT_STREQ("<INSTALL_DIR>", s->WorkFolder);
    // The description is stored as encoded bytes, not the UTF-8 the writer was given, so it is
    // compared in hex.
    EXPECT_EQ("83 81 81 5B 83 8B", Hex(s->Description));

    std::string action = SetupFixture("action.hex");
    // Action records are 792 bytes. The first 16 and the last 8 bytes are overwritten to show the
    // reader takes nothing from them.
    for (int i = 0; i < 16; ++i) action[i] = 'Z';  // ignored by the reader
    for (int i = 784; i < 792; ++i) action[i] = 'Z';
    WriteFile(dir.file("actions"), action);
    TShellExecList actions;
    ASSERT_TRUE(actions.LoadFromFile(dir.file("actions").c_str()));
    ASSERT_EQ(1, actions.GetCount());
    EXPECT_STREQ("<INSTALL_DIR>readme.txt", actions.GetItem(0)->File);
    EXPECT_STREQ("-x", actions.GetItem(0)->Parameters);
    EXPECT_STREQ("<INSTALL_DIR>", actions.GetItem(0)->Directory);

    WriteFile(dir.file("types"), SetupFixture("association.hex"));
    TAssociateExtensionList types;
    ASSERT_TRUE(types.LoadFromFile(dir.file("types").c_str()));
    ASSERT_EQ(1, types.GetCount());
    const TAssociateExtension* t = types.GetItem(0);
    EXPECT_STREQ(".cvm", t->Extension);
    EXPECT_STREQ("Corvane.Mail", t->TypeName);
    EXPECT_STREQ("Corvane mail", t->Description);
    EXPECT_STREQ("<INSTALL_DIR>Corvane", t->Command);
    EXPECT_STREQ("<INSTALL_DIR>Corvane", t->IconFile);
    // The icon index is a plain integer field, read back as 2.
    EXPECT_EQ(2, t->IconIndex);
}

TEST(SetupListRead, CloseListPathsAndVersionValues) {
    TempDir dir;
    WriteFile(dir.file("close"), SetupFixture("close.hex"));
    // The folder given here is where a list file named without a folder is looked for (see the
    // close-list test below).
    TExitProcessList close(dir.path().c_str());
    ASSERT_TRUE(close.LoadFromFile(dir.file("close").c_str()));
    ASSERT_EQ(2, close.GetCount());
    EXPECT_STREQ("Corvane", close.GetItem(0)->Caption);
    // "exact": true is read back as Match 1 and false as 0; the message number is stored as
    // written.
    EXPECT_EQ(1, close.GetItem(0)->Match);
    EXPECT_EQ(0, close.GetItem(0)->Message);
    EXPECT_STREQ("Help", close.GetItem(1)->Caption);
    EXPECT_EQ(0, close.GetItem(1)->Match);
    EXPECT_EQ(1, close.GetItem(1)->Message);

    WriteFile(dir.file("paths"), SetupFixture("uninstall.hex"));
    TTWUninstallFileList paths;
    ASSERT_TRUE(paths.LoadFromFile(dir.file("paths").c_str()));
    ASSERT_EQ(2, paths.GetCount());
    // The writer takes a path both as a bare string and as an object with "path", and both land in
    // the same layout.
    EXPECT_STREQ("/opt/app/a.txt", paths.GetItem(0)->Path);
    EXPECT_STREQ("/opt/app/", paths.GetItem(1)->Path);

    WriteFile(dir.file("values"), SetupFixture("softinfo.hex"));
    TSoftInfoValueList values;
    ASSERT_TRUE(values.LoadFromFile(dir.file("values").c_str()));
    ASSERT_EQ(1, values.GetCount());
    // FindKey looks a record up by its id, not by its position.
    const TSoftInfoValue* v = values.FindKey(7);
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ("ProductName", v->Name);
    EXPECT_EQ("90 BB 95 69 96 BC", Hex(v->Label));
    // A field left out of the JSON reads back as an empty string.
    EXPECT_STREQ("", v->Hint);
    EXPECT_EQ("Corvane", values.GetValue(7));
    // An id the file lacks: no record, an empty value.
    EXPECT_EQ(nullptr, values.FindKey(1));
    // A missing id gives no record, and GetValue then returns an empty string rather than failing.
    EXPECT_EQ("", values.GetValue(1));
}

// The wizard's page list reads the pages the writer wrote.
TEST(SetupListRead, WizardPages) {
    TempDir dir;
    WriteFile(dir.file("steps"), SetupFixture("steps.hex"));
    TWizardStepList steps;
    ASSERT_TRUE(steps.LoadFromFile(dir.file("steps").c_str()));
    ASSERT_EQ(2, steps.GetCount());
    // Pages are found by their id text.
    const WizardStep* welcome = steps.FindStep("PID_WELCOME");
    ASSERT_NE(nullptr, welcome);
    EXPECT_STREQ("ようこそ", welcome->Title);
    // The welcome page had no "back" in the JSON, so its caption is empty. Likewise an absent
    // "visited" reads as 0 and true reads as 1.
    EXPECT_STREQ("", welcome->BackCaption);
    EXPECT_STREQ("次へ(&N) >", welcome->NextCaption);
    EXPECT_EQ(0, welcome->Visited);
    const WizardStep* licence = steps.FindStep("PID_LICENSE");
    ASSERT_NE(nullptr, licence);
    EXPECT_STREQ("G", licence->Guide);
    EXPECT_STREQ("< 戻る(&B)", licence->BackCaption);
    EXPECT_EQ(1, licence->Visited);
}

// The path list written by the install is the layout the uninstall reads.
TEST(SetupListRead, PathListWritesItsLayout) {
    TempDir dir;
    TTWUninstallFileList paths;
    // Append adds a record and returns its path field to be filled in place; strcpy writes
    // straight into the record.
    strcpy(paths.Append(), "/opt/app/a.txt");
    strcpy(paths.Append(), "/opt/app/");
    ASSERT_TRUE(paths.SaveToFile(dir.file("paths").c_str()));
    // Saving must give byte for byte what the writer produced, so the install's writer and the
    // uninstall's reader agree.
    EXPECT_EQ(Hex(SetupFixture("uninstall.hex")), Hex(ReadFile(dir.file("paths"))));
    // Replaced whole, not appended to.
    TTWUninstallFileList one;
    strcpy(one.Append(), "/x");
    ASSERT_TRUE(one.SaveToFile(dir.file("paths").c_str()));
    // The file held two 260-byte records (520 bytes). Appending one more would make it 780; it
    // holds exactly one record of 260 bytes.
    EXPECT_EQ(260u, ReadFile(dir.file("paths")).size());
    // A file that cannot be written is a failure.
    EXPECT_FALSE(one.SaveToFile(dir.file("no/such/folder/paths").c_str()));
}

TEST(SetupListRead, VersionValuesStartWithTheNineDefaults) {
    TSoftInfoValueList values;
    // A list that has loaded nothing already holds nine default records.
    ASSERT_EQ(9, values.GetCount());
    const char* names[] = {"Comments",     "CompanyName",      "FileDescription", "FileVersion",   "InternalName",
                           "LegalCopyright", "OriginalFilename", "ProductName",     "ProductVersion"};
    // The defaults are in id order, so the id doubles as the position in GetItem.
    for (int id = 0; id < 9; ++id) {
        const TSoftInfoValue* v = values.GetItem(id);
        EXPECT_EQ(id, v->ID);
        EXPECT_STREQ(names[id], v->Name);
        EXPECT_STREQ("", v->Value);
    }
    EXPECT_STREQ("製品名", values.FindKey(7)->Label);
    EXPECT_STREQ("ソフトウェアの配布元の会社名を入力してください。:Sample Company ", values.FindKey(1)->Hint);
    // Not every default has a hint: id 2 has none.
    EXPECT_STREQ("", values.FindKey(2)->Hint);
    // A missing file leaves no defaults behind.
    EXPECT_FALSE(values.LoadFromFile("/no/such/file"));
    // A failed load clears the list, defaults included, so the count drops from 9 to 0.
    EXPECT_EQ(0, values.GetCount());
}

// The common shape, list by list: a tail shorter than a record is
// ignored; a second load appends (folders, copies) or starts from empty;
// a missing file is false, and leaves the list as it was (close list),
// empty (lists cleared first) or untouched (folders, copies).
TEST(SetupListShape, WholeRecordsReloadAndMissingFiles) {
    // A list's record size, whether a second load appends, and what a missing file leaves behind.
    // Construction, loading and counting are wrapped in functions over TObject so one loop can
    // drive every list type.
    struct Case {
        const char* name;
        int recordSize;
        bool appends;
        enum { Untouched, Emptied } onMissing;
        std::function<std::unique_ptr<TObject>()> make;
        std::function<bool(TObject*, const AnsiString&)> load;
        std::function<int(TObject*)> count;
    };
    // Turns the factory lambda into the std::function type the Case field holds.
    auto make = [](auto factory) { return std::function<std::unique_ptr<TObject>()>(factory); };
// The macro stringizes the type name for the trace, and forwards any constructor arguments through
// __VA_ARGS__. The factory captures by reference, so the arguments are evaluated only when make()
// is called.
#define LIST_CASE(T, size, appends, missing, ...)                                                    \
    Case {                                                                                           \
        #T, size, appends, Case::missing, make([&] { return std::unique_ptr<TObject>(new T(__VA_ARGS__)); }), \
            [](TObject* o, const AnsiString& p) { return static_cast<T*>(o)->LoadFromFile(p); },       \
            [](TObject* o) { return static_cast<T*>(o)->GetCount(); }                                 \
    }
    // Declared before the cases because the close list's factory reads it by reference each time
    // it is called.
    TempDir dir;
    Case cases[] = {
        LIST_CASE(TCreateFolderTaskList, 268, true, Untouched),
        LIST_CASE(TCopyFileTaskList, 148, true, Untouched),
        LIST_CASE(TCreateShortcutTaskList, 1540, false, Emptied, nullptr),
        LIST_CASE(TShellExecList, 792, false, Emptied),
        LIST_CASE(TAssociateExtensionList, 680, false, Emptied),
        LIST_CASE(TExitProcessList, 264, false, Untouched, dir.path().c_str()),
        LIST_CASE(TTWUninstallFileList, 260, false, Emptied),
        LIST_CASE(TSoftInfoValueList, 1032, false, Emptied),
    };
#undef LIST_CASE
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two whole records and a tail of all but one byte of a third.
        std::string data(c.recordSize * 3 - 1, '\0');
        // The first byte of each whole record is made non-zero, so the records are not entirely
        // blank.
        data[0] = data[c.recordSize] = '1';
        std::string path = dir.file("list.tmp");
        WriteFile(path, data);
        std::unique_ptr<TObject> list = c.make();
        ASSERT_TRUE(c.load(list.get(), path.c_str()));
        EXPECT_EQ(2, c.count(list.get()));
        // Loading the same file again tells appending lists (4 records) from lists that start over
        // (2 records).
        ASSERT_TRUE(c.load(list.get(), path.c_str()));
        EXPECT_EQ(c.appends ? 4 : 2, c.count(list.get()));
        EXPECT_FALSE(c.load(list.get(), dir.file("missing.tmp").c_str()));
        // Emptied lists drop to 0. Untouched ones keep their count: 4 for folders and copies, 2
        // for the close list.
        EXPECT_EQ(c.onMissing == Case::Emptied ? 0 : c.appends ? 4 : 2, c.count(list.get()));
        // An empty file is an empty list.
        WriteFile(path, "");
        // A fresh list, because a used one would still hold its records. The version values list
        // starts with nine defaults, so a count of 0 also shows that an empty file clears them.
        std::unique_ptr<TObject> fresh = c.make();
        EXPECT_TRUE(c.load(fresh.get(), path.c_str()));
        EXPECT_EQ(0, c.count(fresh.get()));
    }
}

// A text that fills its field without a terminator is cut before the
// field's last byte, on a whole character.
TEST(SetupListShape, TextWithoutTerminatorIsCutOnAWholeCharacter) {
    TempDir dir;
    // One path record (260 bytes) whose text field is 256 bytes with no terminator anywhere in it.
    std::string record(TUninstallFile::Size, '\0');
    // "ab" and 127 times "あ": the field's 256 bytes, the last character
    // in bytes 254 and 255.
    record[0] = 'a';
    record[1] = 'b';
    // Bytes 2 to 255 are filled with 127 two-byte pairs, so the last pair sits in bytes 254 and
    // 255.
    for (int i = 2; i < 256; i += 2) record[i] = '\x82', record[i + 1] = '\xA0';
    WriteFile(dir.file("paths"), record);
    TTWUninstallFileList paths;
    ASSERT_TRUE(paths.LoadFromFile(dir.file("paths").c_str()));
    ASSERT_EQ(1, paths.GetCount());
    std::string path = paths.GetItem(0)->Path;
    // Cutting before the field's last byte would leave 255 bytes and split the last pair. The
    // reader drops the whole pair instead, keeping 254 bytes: 2 + 126 × 2.
    EXPECT_EQ(254u, path.size());  // "ab" and 126 whole characters
    EXPECT_TRUE(cp932::isValid(path));
}

TEST(SetupListOps, LicenceText) {
    TempDir dir;
    TLicenseData licence;
    // A missing licence file is reported as false.
    EXPECT_FALSE(licence.LoadFromFile(dir.file("none").c_str()));
    WriteFile(dir.file("lic"), "第1条\nline 2\r\nend");
    ASSERT_TRUE(licence.LoadFromFile(dir.file("lic").c_str()));
    // Both "\n" and "\r\n" line ends come out as "\r\n", and a final "\r\n" is added after the
    // last line.
    EXPECT_EQ("第1条\r\nline 2\r\nend\r\n", licence.Text);
    // Neither load, not even the failed one, showed a dialog.
    EXPECT_EQ(0u, Dialogs().Count());
}

TEST(SetupListOps, ActionsOpenTheirFile) {
    struct Opened {
        AnsiString op, file, params, dir;
    };
    std::vector<Opened> opened;
    // The shell opener is replaced so the test can record the call instead of starting a program.
    SetShellOpener([&](const AnsiString& op, const AnsiString& file, const AnsiString& params, const AnsiString& dir) {
        opened.push_back({op, file, params, dir});
        return true;
    });
    TempDir dir;
    WriteFile(dir.file("actions"), SetupFixture("action.hex"));
    TShellExecList actions;
    ASSERT_TRUE(actions.LoadFromFile(dir.file("actions").c_str()));
    actions.RunAction(actions.GetItem(0));
    // Restored before the assertions. A failing ASSERT returns early, and the lambda would
    // otherwise stay installed with a reference to the dead vector.
    SetShellOpener(nullptr);
    ASSERT_EQ(1u, opened.size());
    // RunAction opens with the "open" verb and passes the fields as stored. The macros are not
    // expanded at this point.
    EXPECT_EQ("open", opened[0].op);
    EXPECT_EQ("<INSTALL_DIR>readme.txt", opened[0].file);
    EXPECT_EQ("-x", opened[0].params);
    EXPECT_EQ("<INSTALL_DIR>", opened[0].dir);
}

TEST(SetupListOps, FileTypesAreRegisteredAndRemoved) {
    TempDir dir;
    ScopedEnv env;
    // The registry is redirected into the temporary folder, so registering the type changes
    // nothing outside the test.
    env.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir.path()) + "/registry");
    WriteFile(dir.file("types"), SetupFixture("association.hex"));
    {
        TAssociateExtensionList types;
        ASSERT_TRUE(types.LoadFromFile(dir.file("types").c_str()));
        EXPECT_TRUE(types.Associate(types.GetItem(0)));
        TFileShell shell;
        // The shell looks the type up by the extension without its dot.
        EXPECT_EQ("Corvane.Mail", shell.GetFileTypeName("cvm"));
        EXPECT_TRUE(types.Unassociate(types.GetItem(0)));
        // After Unassociate the lookup finds no type name.
        EXPECT_EQ("", shell.GetFileTypeName("cvm"));
    }
}

// Shortcuts land as desktop entries in the folder the macro stands for,
// only for targets that exist.
TEST(SetupListOps, ShortcutsBecomeDesktopEntries) {
    TempDir dir;
    // The special folders point into the temporary folder. The programs folder is created here;
    // the desktop folder is never created.
    winfs::SetSpecialFolder(CSIDL_PROGRAMS, dir.file("programs"));
    winfs::SetSpecialFolder(CSIDL_DESKTOPDIRECTORY, dir.file("desktop"));
    winfs::SetSpecialFolder(CSIDL_DESKTOP, dir.file("desktop"));
    winfs::MakeFolder(dir.file("programs"));
    TTWDirectory tw;
    tw.SetInstallDir(dir.file("app").c_str());
    winfs::MakeFolder(dir.file("app"));
    WriteFile(dir.file("app/Corvane"), "program");
    std::string desc = ListJson("atShorcutTasks.tmp", "shortcuts", u8R"([
        {"folder": "<PROGRAMS_DIR>Corvane", "name": "Corvane.desktop", "target": "<INSTALL_DIR>Corvane",
         "arguments": "-a \"b c\"", "working_folder": "<INSTALL_DIR>", "description": "メール"},
        {"folder": "<PROGRAMS_DIR>Corvane", "name": "Missing.desktop", "target": "<INSTALL_DIR>Missing"},
        {"folder": "<DESKTOP_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>Corvane"}])");
    // Three shortcuts: one with every field, one whose target does not exist, and one on the
    // desktop.
    ASSERT_EQ(0, RunSetupData(desc, dir.path()));
    TCreateShortcutTaskList shortcuts(&tw);
    ASSERT_TRUE(shortcuts.LoadFromFile(dir.file("atShorcutTasks.tmp").c_str()));
    EXPECT_TRUE(shortcuts.HasShortcutsIn(CSIDL_PROGRAMS));
    // The <DESKTOP_DIR> macro counts as a shortcut for CSIDL_DESKTOP.
    EXPECT_TRUE(shortcuts.HasShortcutsIn(CSIDL_DESKTOP));
    EXPECT_FALSE(shortcuts.HasShortcutsIn(CSIDL_STARTUP));
    // The macro is found anywhere in the folder text, not only at its start.
    EXPECT_TRUE(shortcuts.HasFolderMacro("x<PROGRAMS_DIR>", CSIDL_PROGRAMS));
    // The match is case-sensitive, so the lower-case macro is not recognised.
    EXPECT_FALSE(shortcuts.HasFolderMacro("<programs_dir>", CSIDL_PROGRAMS));

    // Only the programs folder is acted on. Its "Corvane" subfolder did not exist before, so
    // CreateShortcutsIn makes it.
    shortcuts.CreateShortcutsIn(CSIDL_PROGRAMS);
    std::string app = winfs::NativePath(dir.file("app"));
    // Name is the entry's file name without ".desktop", and Comment is the stored description
    // turned back into UTF-8. Exec and Path carry the expanded install folder.
    EXPECT_EQ(std::string(u8"[Desktop Entry]\nType=Application\nName=Corvane\nComment=メール\nExec=") + app +
                  "/Corvane -a \"b c\"\nPath=" + app + "/\n",
              ReadFile(dir.file("programs/Corvane/Corvane.desktop")));
    // The missing target made nothing; the desktop's shortcut waits for its folder.
    EXPECT_FALSE(FileExists(dir.file("programs/Corvane/Missing.desktop").c_str()));
    EXPECT_FALSE(FileExists(dir.file("desktop/Corvane.desktop").c_str()));
    // The skipped target showed no dialog.
    EXPECT_EQ(0u, Dialogs().Count());
    winfs::ResetFolders();
}

// The launch line of an entry: quoted where the desktop would split or
// expand, "%" doubled, the parameter text split as the original splits it.
TEST(SetupListOps, DesktopEntryLaunchLines) {
    // Each case gives a target and the stored parameter text, and the Exec line expected for them.
    struct Case {
        const char* target;
        const char* arguments;
        const char* exec;
    } cases[] = {
        {"/opt/app/run", "", "Exec=/opt/app/run"},
        {"/opt/my app/run", "a  b", "Exec=\"/opt/my app/run\" a b"},
        {"/opt/app/run", "\"two words\" 100%", "Exec=/opt/app/run \"two words\" 100%%"},
        {"/opt/app/run", "$HOME a\\b \"q\"\"\"", "Exec=/opt/app/run \"\\\\$HOME\" \"a\\\\\\\\b\" q"},
    };
    for (const Case& c : cases) {
        // Only the target and arguments vary. The test looks for the Exec line as a whole line of
        // the text.
        std::string text = winfs::DesktopEntryText("n", c.target, c.arguments, "", "");
        EXPECT_NE(std::string::npos, text.find(std::string("\n") + c.exec + "\n")) << text;
    }
}

namespace {

// A desktop of windows for the close list: captions in order, and every
// message posted.
class FakeWindows : public WindowSystem {
public:
    // The fake lists windows in the order they were added. Caption finds a window by its handle,
    // and PostMessage only records the message and reports success.
    struct Window {
        HWND handle;
        std::string caption;
    };
    std::vector<Window> windows;
    std::vector<std::pair<HWND, UINT>> posted;
    std::vector<HWND> TopLevelWindows() override {
        std::vector<HWND> list;
        for (const Window& w : windows) list.push_back(w.handle);
        return list;
    }
    AnsiString Caption(HWND window) override {
        for (const Window& w : windows)
            if (w.handle == window) return w.caption.c_str();
        // An unknown handle has an empty caption.
        return "";
    }
    bool PostMessage(HWND window, UINT message, std::uintptr_t, std::intptr_t) override {
        posted.push_back({window, message});
        return true;
    }
};

// Distinct fake handles made from small integers. The fake only compares them and never
// dereferences them.
HWND H(int n) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(n)); }

}  // namespace

TEST(SetupListOps, CloseListPostsToMatchingWindowsButSetupsOwn) {
    FakeWindows desk;
    std::unique_ptr<TForm> own(new TForm(nullptr));
    own->Caption = "Corvane Setup";
    // Setup's own form appears among the fake windows under its real handle, so sparing it has to
    // be decided by the code under test.
    desk.windows = {{H(1), "Corvane - Inbox"}, {own->Handle, "Corvane Setup"}, {H(2), "Corvane"}, {H(3), "Help viewer"}};
    SetWindowSystem(&desk);
    TempDir dir;
    struct Case {
        const char* records;
        std::vector<std::pair<HWND, UINT>> posted;
    } cases[] = {
        {R"([{"caption": "Corvane", "exact": true}])", {{H(2), WM_CLOSE}}},
        {R"([{"caption": "Corvane", "exact": false, "message": 1}])", {{H(1), WM_QUIT}, {H(2), WM_QUIT}}},
        // An empty caption names no program (it is in every caption).
        {R"([{"caption": "", "exact": false}, {"caption": "", "exact": true}])", {}},
        {R"([{"caption": "help", "exact": false}])", {}},
        // A message outside the table posts nothing.
        {R"([{"caption": "Help viewer", "exact": true, "message": 2}])", {}},
        {R"([{"caption": "Help", "message": 1}, {"caption": "Inbox"}])", {{H(3), WM_QUIT}, {H(1), WM_CLOSE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        desk.posted.clear();
        ASSERT_EQ(0, RunSetupData(ListJson("atInsallExitProcessList.tmp", "close", c.records), dir.path()));
        // Named without a folder: taken in Setup's folder.
        TExitProcessList list(dir.path().c_str());
        // The file is named without a folder, so it is found through the folder the list was
        // given.
        ASSERT_TRUE(list.LoadFromFile("atInsallExitProcessList.tmp"));
        std::vector<int> waits;
        // Sleep is replaced to record the wait instead of sleeping.
        list.Sleep = [&](int ms) { waits.push_back(ms); };
        list.CloseAll();
        EXPECT_EQ(c.posted, desk.posted);
        // Every non-empty list waits once for 3000 ms, even when no window matched.
        EXPECT_EQ(std::vector<int>{3000}, waits);
    }
    // An empty list closes nothing and does not wait.
    TExitProcessList empty(dir.path().c_str());
    std::vector<int> waits;
    empty.Sleep = [&](int ms) { waits.push_back(ms); };
    // A list that never loaded anything has no records.
    empty.CloseAll();
    EXPECT_TRUE(waits.empty());
    SetWindowSystem(nullptr);
}

TEST(SetupListOps, WindowsAreFoundByTheirFirstThousandBytes) {
    FakeWindows desk;
    // A caption of 1004 bytes whose last four bytes are "TAIL".
    std::string longCaption = std::string(1000, 'a') + "TAIL";
    desk.windows = {{H(1), longCaption}, {H(2), "xaax"}};
    SetWindowSystem(&desk);
    auto found = [](const char* text, bool exact) {
        std::vector<HWND> hits;
        TWindowEx().ForEachWindow(text, exact, [&](HWND w) { hits.push_back(w); });
        return hits;
    };
    // An exact match on the first 1000 bytes succeeds, so only those bytes of a caption are
    // compared.
    EXPECT_EQ(std::vector<HWND>{H(1)}, found(std::string(1000, 'a').c_str(), true));
    EXPECT_TRUE(found("TAIL", false).empty());
    // A partial match reports every window that matches, in list order.
    EXPECT_EQ((std::vector<HWND>{H(1), H(2)}), found("aa", false));
    EXPECT_TRUE(found("aa", true).empty());
    SetWindowSystem(nullptr);
}

// The platform's own window system: this program's visible windows, closed
// by the close message.
TEST(SetupListOps, OwnWindowsAreListedAndClosed) {
    // A real Qt window, found through the platform's window system rather than the fake.
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(u8"ヘルプ - Corvane"));
    window.show();
    ProcessEvents();
    bool listed = false;
    TWindowEx().ForEachWindow("ヘルプ", false, [&](HWND w) {
        // Set on each call, so if more than one window matched, the last one decides the result.
        listed = w == static_cast<HWND>(&window);
        CurrentWindowSystem().PostMessage(w, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(listed);
    ProcessEvents();
    // The close message, once events are processed, hides the window.
    EXPECT_FALSE(window.isVisible());
}

// Through the platform's window system: Setup's own forms stay open while
// the other windows that match are closed.
TEST(SetupListOps, CloseListSparesSetupsOwnForms) {
    std::unique_ptr<TForm> own(new TForm(nullptr));
    own->Caption = "Corvane Setup";
    own->Show();
    QWidget other;
    // This window's title contains the record's caption, so it matches partially just as Setup's
    // own form does.
    other.setWindowTitle("Corvane Setup helper");
    other.show();
    ProcessEvents();
    TempDir dir;
    ASSERT_EQ(0, RunSetupData(ListJson("atUninstExitProcessList.tmp", "close", R"([{"caption": "Corvane Setup"}])"),
                              dir.path()));
    TExitProcessList list(dir.path().c_str());
    ASSERT_TRUE(list.LoadFromFile("atUninstExitProcessList.tmp"));
    // A no-op Sleep keeps the 3000 ms wait out of the test.
    list.Sleep = [](int) {};
    list.CloseAll();
    ProcessEvents();
    // Setup's own form stays visible, while the other matching window is closed.
    EXPECT_TRUE(own->Widget()->isVisible());
    EXPECT_FALSE(other.isVisible());
}

