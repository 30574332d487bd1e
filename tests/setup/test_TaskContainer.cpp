// The task container "Setup.itk" and the uninstall record "Setup.utk":
// their layouts (hand-made fixtures, the writer scripts/setupdata.py),
// extracting and packing the attached files, and the round trip from an
// install's container to the record an uninstall reads.
#include <gtest/gtest.h>

#include <cstring>

#include "AttachmentFileList.h"
#include "CopyFileTaskList.h"
#include "CreateFolderTaskList.h"
#include "CreateShortcutTaskList.h"
#include "FileSystem.h"
#include "InstallTask.h"
#include "LicenseData.h"
#include "SetupDataSupport.h"
#include "SoftInfoValueList.h"
#include "SysUtils.h"
#include "TWDirectory.h"
#include "TWUninstallFileList.h"
#include "TaskOptions.h"
#include "TestSupport.h"
#include "UninstallTask.h"
#include "WizardStepList.h"

namespace {

// The container of itk.hex, as the writer's description.
const char* fixtureContainerJson = R"({
  "lists": [{"file": "atLicense.tmp", "kind": "text", "lines": ["OK"]}],
  "containers": [{"file": "Setup.itk", "kind": "itk", "header": "0102030405060708",
    "install_options": {"default_folder": "<PROGRAMFILES_DIR>Corvane", "close_programs": true,
                        "offer_start": true, "program": "<INSTALL_DIR>Corvane", "parameters": "-s"},
    "uninstall_options": {"kept": "AA%sBB", "run_uninstall_program": true,
                          "uninstall_program": "<INSTALL_DIR>undo", "parameters": "-q", "close_programs": true},
    "attachments": ["atLicense.tmp"]}]})";

// The hex text is "AA", 1024 zeros and "BB": 514 bytes, 0xAA then 512 zero bytes then 0xBB. That
// is why the tests read Kept[0] as 0xAA and Kept[513] as 0xBB.
std::string keptHex() { return "AA" + std::string(512 * 2, '0') + "BB"; }

// The JSON must contain the placeholder AA%sBB. If it does not, find returns npos and
// std::string::replace throws out_of_range.
std::string withKept(const char* json) {
    std::string s = json;
    s.replace(s.find("AA%sBB"), 6, keptHex());
    return s;
}

bool exists(const std::string& path) { return FileExists(path.c_str()); }

class TaskContainerTest : public ::testing::Test {
protected:
    // InstallOptions and UninstallOptions are global blocks that a load fills in. Zeroing them per
    // test stops values left by an earlier test from passing the checks.
    TaskContainerTest() {
        InstallOptions = {};
        UninstallOptions = {};
    }
    TempDir setup_;  // Setup's folder
    // Handed to TInstallTask by pointer. Its install folder stays unset unless a test calls
    // SetInstallDir, as the round trip does.
    TTWDirectory tw_;
};

}  // namespace

// RunSetupData runs the writer on a JSON description into a folder and returns its exit status.
// Both container kinds must match their hand-made hex fixtures byte for byte.
TEST_F(TaskContainerTest, WriterMatchesTheHandMadeFixtures) {
    ASSERT_EQ(0, RunSetupData(withKept(fixtureContainerJson), setup_.path()));
    EXPECT_EQ(Hex(SetupFixture("itk.hex")), Hex(ReadFile(setup_.file("Setup.itk"))));

    TempDir out;
    std::string utk = R"({"lists": [{"file": "atUninstFileList.tmp", "kind": "uninstall", "records": ["/opt/app/"]}],
      "containers": [{"file": "Setup.utk", "kind": "utk",
        "uninstall_options": {"kept": "AA%sBB", "run_uninstall_program": true,
                              "uninstall_program": "/opt/app/undo", "parameters": "-q", "close_programs": true},
        "attachments": ["atUninstFileList.tmp"]}]})";
    ASSERT_EQ(0, RunSetupData(withKept(utk.c_str()), out.path()));
    EXPECT_EQ(Hex(SetupFixture("utk.hex")), Hex(ReadFile(out.file("Setup.utk"))));
}

// Names with a separator, a parent reference, an absolute path, or no name at all make the writer
// exit with status 2 and leave no container behind.
TEST_F(TaskContainerTest, WriterRefusesAttachmentsThatAreNoPlainNames) {
    for (const char* name : {"../x", "/tmp/x", "a/b", "..", ""}) {
        std::string json = std::string(R"({"containers": [{"file": "Setup.itk", "kind": "itk", "attachments": [{"name": ")") +
                           name + R"(", "source": "/dev/null"}]}]})";
        std::string errors;
        EXPECT_EQ(2, RunSetupData(json, setup_.path(), &errors)) << name;
        EXPECT_FALSE(exists(setup_.file("Setup.itk"))) << name;
    }
}

// Loading the fixture's container: both option blocks, the licence text
// extracted and loaded, the container gone.
TEST_F(TaskContainerTest, InstallTaskReadsTheContainer) {
    // LoadFromFile reads Setup.itk from the folder given to the constructor and extracts the
    // attachments beside it, so the fixture is placed in Setup's folder.
    WriteFile(setup_.file("Setup.itk"), SetupFixture("itk.hex"));
    TInstallTask task(setup_.path().c_str(), &tw_);
    TLicenseData licence;
    task.LicenseData = &licence;
    ASSERT_TRUE(task.LoadFromFile());
    EXPECT_EQ(0u, Dialogs().Count());
    // The first 8 bytes of the container are kept unchanged as the task's header.
    EXPECT_EQ("01 02 03 04 05 06 07 08", Hex(std::string(task.Header, 8)));
    EXPECT_STREQ("<PROGRAMFILES_DIR>Corvane", InstallOptions.DefaultFolder);
    EXPECT_EQ(1, InstallOptions.ClosePrograms);
    EXPECT_EQ(1, InstallOptions.OfferStart);
    EXPECT_STREQ("<INSTALL_DIR>Corvane", InstallOptions.Program);
    EXPECT_STREQ("-s", InstallOptions.Parameters);
    // The kept block is copied whole, so its markers land at bytes 0 and 513.
    EXPECT_EQ('\xAA', UninstallOptions.Kept[0]);
    EXPECT_EQ('\xBB', UninstallOptions.Kept[513]);
    EXPECT_EQ(1, UninstallOptions.RunUninstallProgram);
    EXPECT_STREQ("<INSTALL_DIR>undo", UninstallOptions.UninstallProgram);
    EXPECT_STREQ("-q", UninstallOptions.Parameters);
    EXPECT_EQ(1, UninstallOptions.ClosePrograms);
    // The loaded text and the extracted file match, CRLF included, so the licence text is taken as
    // written in the attachment.
    EXPECT_EQ("OK\r\n", licence.Text);
    EXPECT_EQ("OK\r\n", ReadFile(setup_.file("atLicense.tmp")));
    // A successful load deletes the container. The extracted files stay until DeleteTempFiles.
    EXPECT_FALSE(exists(setup_.file("Setup.itk")));
    // The task's own lists had no attachment: empty.
    EXPECT_EQ(0, task.CopyFileTaskList->GetCount());
    task.DeleteTempFiles();
    EXPECT_FALSE(exists(setup_.file("atLicense.tmp")));
}

// Every list kind attached to one container reaches its owner. The value, licence and step lists
// arrive through pointers the caller sets before loading; the folder, copy and shortcut lists
// arrive in the task's own members.
TEST_F(TaskContainerTest, InstallTaskLoadsEveryList) {
    const char* json = u8R"({
      "lists": [
        {"file": "atSoftInfo.tmp", "kind": "softinfo", "records": [{"id": 7, "name": "ProductName", "value": "コルベイン"}]},
        {"file": "atCreateFolderTasks.tmp", "kind": "folders", "records": [{"id": 100, "folder": "<INSTALL_DIR>"}]},
        {"file": "atCopyFileTasks.tmp", "kind": "copy", "records": [{"folder_id": 100, "source": "a", "destination": "a"},
                                                                    {"folder_id": 100, "source": "b", "destination": "b"}]},
        {"file": "atShorcutTasks.tmp", "kind": "shortcuts", "records": [{"folder": "<DESKTOP_DIR>", "name": "C.desktop"}]},
        {"file": "atWizStepList.tmp", "kind": "steps", "records": [{"id": "PID_WELCOME", "title": "ようこそ", "next": "次へ(&N) >"}]},
        {"file": "atLicense.tmp", "kind": "text", "text": "第1条"},
        {"file": "atUninstExitProcessList.tmp", "kind": "close", "records": [{"caption": "Corvane"}]}],
      "containers": [{"file": "Setup.itk", "kind": "itk",
        "attachments": ["atSoftInfo.tmp", "atCreateFolderTasks.tmp", "atCopyFileTasks.tmp", "atShorcutTasks.tmp",
                        "atWizStepList.tmp", "atLicense.tmp", "atUninstExitProcessList.tmp"]}]})";
    // The container is written in a separate folder and only Setup.itk is copied over. Any .tmp
    // file later found in Setup's folder must therefore come from extraction.
    TempDir authoring;
    ASSERT_EQ(0, RunSetupData(json, authoring.path()));
    WriteFile(setup_.file("Setup.itk"), ReadFile(authoring.file("Setup.itk")));
    TInstallTask task(setup_.path().c_str(), &tw_);
    TSoftInfoValueList values;
    TLicenseData licence;
    TWizardStepList steps;
    task.SoftInfoValueList = &values;
    task.LicenseData = &licence;
    task.WizardStepList = &steps;
    ASSERT_TRUE(task.LoadFromFile());
    EXPECT_EQ("コルベイン", values.GetValue(7));
    EXPECT_EQ(1, values.GetCount());
    EXPECT_EQ("第1条\r\n", licence.Text);
    EXPECT_EQ(1, task.CreateFolderTaskList->GetCount());
    EXPECT_EQ(2, task.CopyFileTaskList->GetCount());
    EXPECT_STREQ("b", task.CopyFileTaskList->GetItem(1)->Source);
    // Id 0 is the desktop's id in the macro table, so this checks the one <DESKTOP_DIR> shortcut.
    EXPECT_TRUE(task.CreateShortcutTaskList->HasShortcutsIn(0));
    ASSERT_EQ(1, steps.GetCount());
    EXPECT_STREQ("ようこそ", steps.FindStep("PID_WELCOME")->Title);
    // The close list is extracted even though the test hands the task no list for it.
    // DeleteTempFiles removes it with the other six.
    EXPECT_TRUE(exists(setup_.file("atUninstExitProcessList.tmp")));
    task.DeleteTempFiles();
    for (const char* name : {"atSoftInfo.tmp", "atCreateFolderTasks.tmp", "atCopyFileTasks.tmp", "atShorcutTasks.tmp",
                             "atWizStepList.tmp", "atLicense.tmp", "atUninstExitProcessList.tmp"})
        EXPECT_FALSE(exists(setup_.file(name))) << name;
}

// Each failure shows information dialogs and keeps the container. Dialogs().Clear() between phases
// keeps the counts per phase.
TEST_F(TaskContainerTest, InstallTaskFailures) {
    TInstallTask task(setup_.path().c_str(), &tw_);
    EXPECT_FALSE(task.LoadFromFile());
    ASSERT_EQ(1u, Dialogs().Count());
    EXPECT_EQ("TInstallTask::LoadFromFile　タスクファイルが存在しません" "Setup.itk", Dialogs().Last().text);
    EXPECT_EQ("", Dialogs().Last().caption);
    EXPECT_EQ(MB_ICONINFORMATION, Dialogs().Last().flags);

    // Too short to hold its option blocks: told, and the container stays.
    Dialogs().Clear();
    // 1805 bytes is one byte short of the header and option blocks; the 1806-byte case at the end
    // of this test loads, so 1806 is the smallest container accepted.
    WriteFile(setup_.file("Setup.itk"), SetupFixture("itk.hex").substr(0, 1805));
    EXPECT_FALSE(task.LoadFromFile());
    ASSERT_EQ(1u, Dialogs().Count());
    EXPECT_EQ("TInstallTask::LoadFromFile ファイルの読み込みに失敗", Dialogs().Last().text);
    EXPECT_TRUE(exists(setup_.file("Setup.itk")));

    // An attached file that cannot be written (a folder holds its name):
    // told, nothing extracted is left, and the container stays.
    Dialogs().Clear();
    ASSERT_EQ(0, RunSetupData(R"({"lists": [{"file": "atSoftInfo.tmp", "kind": "softinfo", "records": [{"id": 7}]},
                                            {"file": "atLicense.tmp", "kind": "text", "text": "x"}],
      "containers": [{"file": "Setup.itk", "kind": "itk", "attachments": ["atSoftInfo.tmp", "atLicense.tmp"]}]})",
                              setup_.path()));
    // The writer leaves its list files in the output folder, so they are removed. A folder then
    // takes the licence file's name so that writing it fails.
    winfs::RemoveFile(setup_.file("atSoftInfo.tmp"));
    winfs::RemoveFile(setup_.file("atLicense.tmp"));
    ASSERT_TRUE(winfs::MakeFolder(setup_.file("atLicense.tmp")));
    EXPECT_FALSE(task.LoadFromFile());
    ASSERT_EQ(2u, Dialogs().Count());
    EXPECT_EQ("TAttachmentFileList::LoadFromStream ファイルの書き込みに失敗: atLicense.tmp", Dialogs().Shown()[0].text);
    EXPECT_EQ("TInstallTask::LoadFromFile ファイルの読み込みに失敗", Dialogs().Last().text);
    // The soft-info file, extracted before the licence failed, is removed again, so a failed load
    // leaves no partial extraction.
    EXPECT_FALSE(exists(setup_.file("atSoftInfo.tmp")));
    EXPECT_TRUE(exists(setup_.file("Setup.itk")));
    winfs::RemoveFolder(setup_.file("atLicense.tmp"));

    // Options but no attachments at all: loads.
    Dialogs().Clear();
    // The container ends right after its header and option blocks, and an empty attachment area
    // loads with no dialog.
    WriteFile(setup_.file("Setup.itk"), SetupFixture("itk.hex").substr(0, 1806));
    EXPECT_TRUE(task.LoadFromFile());
    EXPECT_EQ(0u, Dialogs().Count());
}

// Any plain name is written, known or not; a name that would land outside
// the folder is refused and told, and the records after it still load; a
// record cut short writes nothing.
TEST_F(TaskContainerTest, AttachmentNamesAreFileNamesInTheFolder) {
    TempDir root;
    std::string folder = root.file("setup");
    winfs::MakeFolder(folder);
    // A record is a 32-byte name field, then a 4-byte size at byte 32, then the data after the
    // 36-byte header. Only the size's low byte is set here, enough for these short payloads.
    auto record = [](const std::string& name, const std::string& data) {
        std::string r(36, '\0');
        // Longer names are cut to 32 bytes, and a 32-byte name fills the field with no NUL, as the
        // last case checks.
        std::memcpy(&r[0], name.data(), std::min<size_t>(name.size(), 32));
        r[32] = static_cast<char>(data.size());
        return r + data;
    };
    struct Case {
        std::string name;
        bool written;
    } cases[] = {
        {"atUnknown.tmp", true},
        {"..data", true},
        {"\x83\x5C.tmp", true},  // "ソ": its trail byte is no separator
        {"../escaped", false},
        {"..", false},
        {".", false},
        {"", false},
        {"/tmp/absolute", false},
        {"sub/inner", false},
        {"a\\b", false},
        {std::string(32, 'n'), true},  // no terminator: the field's 32 bytes
    };
    // Each case sits between a 6-byte prefix, skipped by start offset 6, and a second record. A
    // refused name must still let the following record load.
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.name));
        Dialogs().Clear();
        TAttachmentFileList list(folder.c_str());
        std::string stream = "prefix" + record(c.name, "DATA") + record("after.tmp", "next");
        // LoadFromStream returns true even when a name is refused; the refusal shows only as a
        // dialog naming the file.
        EXPECT_TRUE(list.LoadFromStream(stream, 6));
        EXPECT_EQ("next", ReadFile(folder + "/after.tmp"));
        if (c.written) {
            EXPECT_EQ("DATA", ReadFile(folder + "/" + c.name));
            EXPECT_EQ(0u, Dialogs().Count());
        } else {
            ASSERT_EQ(1u, Dialogs().Count());
            EXPECT_EQ(std::string("TAttachmentFileList::LoadFromStream 不正なファイル名のため読み込みません: ") + c.name,
                      Dialogs().Last().text.std());
            // A refused name must leave nothing outside the folder, whether through a parent
            // reference or an absolute path.
            EXPECT_FALSE(exists(root.file("escaped")));
            EXPECT_FALSE(exists("/tmp/absolute"));
        }
        // The folder is emptied after each case, so a file left by one case cannot satisfy the
        // next.
        std::vector<std::string> names;
        ASSERT_TRUE(winfs::ListFolder(folder, names));
        for (const std::string& n : names)
            if (n != "." && n != "..") winfs::RemoveFile(folder + "/" + n);
    }
    // Cut short: the header's size runs past the end.
    TAttachmentFileList list(folder.c_str());
    // The second record keeps 40 of its 36 + 8 = 44 bytes, so its size runs past the stream's end.
    // whole.tmp is written, cut.tmp is not, and the call still returns true.
    std::string stream = record("whole.tmp", "1234") + record("cut.tmp", "12345678").substr(0, 40);
    EXPECT_TRUE(list.LoadFromStream(stream, 0));
    EXPECT_TRUE(exists(folder + "/whole.tmp"));
    EXPECT_FALSE(exists(folder + "/cut.tmp"));
}

// GetIDFileName maps ids 0 to 31 to fixed names, some of them empty, without a dialog. Ids -1 and
// 32 also return empty but raise one internal-error dialog each, hence the count of two.
TEST_F(TaskContainerTest, IdentifierNames) {
    TAttachmentFileList list(setup_.path().c_str());
    struct Case {
        int id;
        const char* name;
    } cases[] = {{0, "atSoftInfo.tmp"},
                 {11, "atWizStepList.tmp"},
                 {12, ""},
                 {23, "atShorcutTasks.tmp"},
                 {24, ""},
                 {25, "atInsallExitProcessList.tmp"},
                 {28, "atUninstActionList.tmp"},
                 {31, ""}};
    for (const Case& c : cases) EXPECT_EQ(c.name, list.GetIDFileName(c.id)) << c.id;
    EXPECT_EQ(0u, Dialogs().Count());
    for (int id : {-1, 32}) {
        EXPECT_EQ("", list.GetIDFileName(id));
        EXPECT_EQ("TAttachmentFileList::GetIDFileName 内部エラー　不正なインデックス", Dialogs().Last().text);
        EXPECT_EQ(MB_ICONINFORMATION, Dialogs().Last().flags);
    }
    EXPECT_EQ(2u, Dialogs().Count());
}

// The record is read from its own path and extracted into Setup's folder. A stale file for an
// expected attachment is gone afterwards, although this record does not carry it.
TEST_F(TaskContainerTest, UninstallTaskReadsTheRecord) {
    TempDir info;
    WriteFile(info.file("Setup.utk"), SetupFixture("utk.hex"));
    // A stale temporary file of one of the six identifiers goes first.
    WriteFile(setup_.file("atAssoExt.tmp"), "stale");
    TUninstallTask task(setup_.path().c_str());
    TSoftInfoValueList values;
    task.SoftInfoValueList = &values;
    ASSERT_TRUE(task.LoadFromFile(info.file("Setup.utk").c_str()));
    EXPECT_EQ(0u, Dialogs().Count());
    EXPECT_FALSE(exists(setup_.file("atAssoExt.tmp")));
    EXPECT_EQ('\xAA', UninstallOptions.Kept[0]);
    EXPECT_EQ('\xBB', UninstallOptions.Kept[513]);
    EXPECT_EQ(1, UninstallOptions.RunUninstallProgram);
    EXPECT_STREQ("/opt/app/undo", UninstallOptions.UninstallProgram);
    EXPECT_STREQ("-q", UninstallOptions.Parameters);
    EXPECT_EQ(1, UninstallOptions.ClosePrograms);
    // The fixture's single path entry is a folder, kept with its trailing slash.
    ASSERT_EQ(1, task.UninstallFileList->GetCount());
    EXPECT_STREQ("/opt/app/", task.UninstallFileList->GetItem(0)->Path);
    // No version values in the record: an empty list.
    EXPECT_EQ(0, values.GetCount());

    // A missing record fails with the same message text as the install task's load.
    EXPECT_FALSE(task.LoadFromFile(info.file("missing.utk").c_str()));
    EXPECT_EQ("TInstallTask::LoadFromFile ファイルの読み込みに失敗", Dialogs().Last().text);
}

// An install's container through to the record and back: the options
// pass through (the uninstall program expanded), the six files travel,
// empty ones are left out.
TEST_F(TaskContainerTest, RecordRoundTrip) {
    // Of the six attached files, the record later carries the version, association, shortcut and
    // close lists plus its own path list. The empty action list and the registry text are not
    // carried.
    const char* json = R"({
      "lists": [
        {"file": "atSoftInfo.tmp", "kind": "softinfo", "records": [{"id": 7, "value": "Corvane"}]},
        {"file": "atAssoExt.tmp", "kind": "associations", "records": [{"extension": "cvm", "type": "C.M"}]},
        {"file": "atShorcutTasks.tmp", "kind": "shortcuts", "records": [{"folder": "<DESKTOP_DIR>", "name": "C.desktop"}]},
        {"file": "atUninstExitProcessList.tmp", "kind": "close", "records": [{"caption": "Corvane"}]},
        {"file": "atUninstActionList.tmp", "kind": "text", "text": ""},
        {"file": "atWriteRegi.tmp", "kind": "text", "lines": ["[HKEY_CURRENT_USER\\Software\\C]"]}],
      "containers": [{"file": "Setup.itk", "kind": "itk",
        "uninstall_options": {"kept": "AA%sBB", "run_uninstall_program": true, "uninstall_program": "<INSTALL_DIR>undo"},
        "attachments": ["atSoftInfo.tmp", "atAssoExt.tmp", "atShorcutTasks.tmp", "atUninstExitProcessList.tmp",
                        "atUninstActionList.tmp", "atWriteRegi.tmp"]}]})";
    TempDir authoring;
    ASSERT_EQ(0, RunSetupData(withKept(json), authoring.path()));
    WriteFile(setup_.file("Setup.itk"), ReadFile(authoring.file("Setup.itk")));
    TInstallTask install(setup_.path().c_str(), &tw_);
    ASSERT_TRUE(install.LoadFromFile());

    // The install: the uninstall program expanded in place, the paths
    // recorded, the record written.
    tw_.SetInstallDir("/opt/corvane");
    // The expanded program is written back into the global options, and SaveToFile stores it, so
    // the uninstall side reads /opt/corvane/undo.
    ASSERT_TRUE(tw_.ExpandPathInPlace(UninstallOptions.UninstallProgram));
    TUninstallTask record(setup_.path().c_str());
    // Append hands out storage for one path entry that strcpy fills. Entries keep their order, so
    // the folder becomes item 1.
    strcpy(record.UninstallFileList->Append(), "/opt/corvane/a.txt");
    strcpy(record.UninstallFileList->Append(), "/opt/corvane/");
    TempDir info;
    // SaveToFile writes the path list into Setup's folder and packs it together with the install's
    // extracted files, so it must run before DeleteTempFiles removes them.
    ASSERT_TRUE(record.SaveToFile(info.file("Setup.utk").c_str()));
    install.DeleteTempFiles();
    EXPECT_FALSE(exists(setup_.file("atSoftInfo.tmp")));
    EXPECT_FALSE(exists(setup_.file("atUninstFileList.tmp")));

    std::string utk = ReadFile(info.file("Setup.utk"));
    // The record's header is its own 8 bytes, not the container's: 55 54 and six zeros.
    EXPECT_EQ("55 54 00 00 00 00 00 00", Hex(utk.substr(0, 8)));
    // The six files in the record's order, the empty action list left out.
    std::vector<std::string> names;
    // Records start after the 1036-byte header and options. Each step reads a 32-byte name and a
    // 4-byte size and advances by 36 + size; a first record of size s at 1036 puts the next at
    // 1072 + s. The loop stops when fewer than 36 bytes remain.
    for (size_t at = 1036; at + 36 <= utk.size();) {
        // c_str() cuts the name at the first NUL inside its 32-byte field.
        names.push_back(utk.substr(at, 32).c_str());
        std::int32_t size;
        std::memcpy(&size, utk.data() + at + 32, 4);
        at += 36 + size;
    }
    EXPECT_EQ((std::vector<std::string>{"atSoftInfo.tmp", "atAssoExt.tmp", "atUninstFileList.tmp",
                                        "atShorcutTasks.tmp", "atUninstExitProcessList.tmp"}),
              names);

    // The uninstall, in another Setup folder.
    InstallOptions = {};
    UninstallOptions = {};
    TempDir temp;
    // A different Setup folder shows the record carries all it needs, independent of the install's
    // folder.
    TUninstallTask uninstall(temp.path().c_str());
    TSoftInfoValueList values;
    uninstall.SoftInfoValueList = &values;
    ASSERT_TRUE(uninstall.LoadFromFile(info.file("Setup.utk").c_str()));
    EXPECT_EQ("Corvane", values.GetValue(7));
    ASSERT_EQ(2, uninstall.UninstallFileList->GetCount());
    EXPECT_STREQ("/opt/corvane/", uninstall.UninstallFileList->GetItem(1)->Path);
    EXPECT_EQ('\xAA', UninstallOptions.Kept[0]);
    EXPECT_EQ('\xBB', UninstallOptions.Kept[513]);
    EXPECT_STREQ("/opt/corvane/undo", UninstallOptions.UninstallProgram);
    EXPECT_EQ(ReadFile(authoring.file("atUninstExitProcessList.tmp")), ReadFile(temp.file("atUninstExitProcessList.tmp")));
    // Neither file was packed into the record, so neither is extracted on the uninstall side.
    EXPECT_FALSE(exists(temp.file("atUninstActionList.tmp")));
    EXPECT_FALSE(exists(temp.file("atWriteRegi.tmp")));
    uninstall.DeleteTempFiles();
    for (const char* name : {"atSoftInfo.tmp", "atAssoExt.tmp", "atUninstFileList.tmp", "atShorcutTasks.tmp",
                             "atUninstExitProcessList.tmp"})
        EXPECT_FALSE(exists(temp.file(name))) << name;
    EXPECT_EQ(0u, Dialogs().Count());
}

// Two saves fail with one dialog each. The third replaces an unrelated old file completely.
TEST_F(TaskContainerTest, RecordThatCannotBeWritten) {
    TempDir info;
    WriteFile(info.file("Setup.utk"), "old record");
    TUninstallTask record(setup_.path().c_str());
    // Setup's folder is gone: the path list cannot be written; the old
    // record stays.
    TUninstallTask elsewhere(info.file("gone").c_str());
    EXPECT_FALSE(elsewhere.SaveToFile(info.file("Setup.utk").c_str()));
    EXPECT_EQ("TUninstallTask::SaveToFile ファイルのOpenに失敗", Dialogs().Last().text);
    // Checking the content shows that this failure neither truncated nor rewrote the earlier
    // record.
    EXPECT_EQ("old record", ReadFile(info.file("Setup.utk")));
    // The record's folder is missing.
    EXPECT_FALSE(record.SaveToFile(info.file("gone/Setup.utk").c_str()));
    // The missing record folder adds the second dialog. The successful save that follows leaves
    // 1036 bytes, the header and uninstall options with no attachment, so nothing of the 10-byte
    // old file remains.
    EXPECT_EQ(2u, Dialogs().Count());
    // A record replaces an old one whole.
    ASSERT_TRUE(record.SaveToFile(info.file("Setup.utk").c_str()));
    // (an empty path list is no attachment: the header and options only)
    EXPECT_EQ(1036u, ReadFile(info.file("Setup.utk")).size());
}
