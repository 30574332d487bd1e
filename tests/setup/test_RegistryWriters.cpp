/*
 * Tests three setup classes against a private registry store. TFileShell registers file types
 * under HKEY_CLASSES_ROOT, TUninstallRegistry writes uninstall entries, and
 * InstallationInformation keeps product records under SOFTWARE\<maker>\Install in
 * HKEY_LOCAL_MACHINE. Each test gets its own store folder through CORVANE_REGISTRY_DIR, acts
 * through the class under test, then reads back with fresh TRegistry objects. Dialogs() records
 * the message boxes the code shows, so the tests count them and check text, caption and flags.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "FileShell.h"
#include "FileSystem.h"
#include "InstallationInformation.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UninstallRegistry.h"

namespace {

// Parent key of all uninstall entries. Its subkey list shows which entries exist.
const char* const kUninstall = "\\software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A registry store of its own in a temporary folder for each test.
class RegistryWritersTest : public ::testing::Test {
protected:
    // Each test starts with a store in its own temporary folder.
    RegistryWritersTest() { UseStore(winfs::NativePath(dir_.path()) + "/registry"); }
    void UseStore(const std::string& native) { env_.Set("CORVANE_REGISTRY_DIR", native); }
    // A store that cannot be made: its folder would lie below a file.
    void BreakStore() {
        WriteFile(dir_.file("plain"), "x");
        // Redirects to a path below a plain file, so no store folder can be created there.
        UseStore(winfs::NativePath(dir_.path()) + "/plain/registry");
    }
    TempDir dir_;
    ScopedEnv env_;
};

// A value as a fresh registry object reads it; "<none>" when the key or the
// value is missing.
std::string ValueAt(HKEY root, const AnsiString& key, const char* name) {
    TRegistry r;
    r.RootKey = root;
    if (!r.OpenKeyReadOnly(key) || !r.ValueExists(name)) return "<none>";
    return r.ReadString(name).std();
}

bool KeyAt(HKEY root, const AnsiString& key) {
    TRegistry r;
    r.RootKey = root;
    return r.KeyExists(key);
}

// Gives an empty list both when the key is missing and when it has no subkeys.
std::vector<std::string> SubkeysAt(HKEY root, const AnsiString& key) {
    TRegistry r;
    r.RootKey = root;
    TStringList names;
    if (r.OpenKeyReadOnly(key)) r.GetKeyNames(&names);
    return LinesOf(&names);
}

}  // namespace

// The extension key's default value names the type, and the type key's default holds the
// description. DefaultIcon holds "icon,index", and the open command is the quoted program followed
// by "%1". "cvm" is stored as ".cvm", and GetFileTypeName accepts the extension with or without
// its dot.
TEST_F(RegistryWritersTest, RegisterFileTypeWritesTheExtensionAndTheTypeKeys) {
    TFileShell shell;
    ASSERT_TRUE(shell.RegisterFileType("cvm", "Corvane.Mail", "Corvane メール", "/opt/My Apps/Corvane",
                                       "/opt/My Apps/Corvane", 2));
    EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\.cvm", ""), "Corvane.Mail");
    EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\Corvane.Mail", ""), "Corvane メール");
    EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\Corvane.Mail\\DefaultIcon", ""), "/opt/My Apps/Corvane,2");
    EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\Corvane.Mail\\shell\\open\\command", ""),
              "\"/opt/My Apps/Corvane\" \"%1\"");
    EXPECT_EQ(shell.GetFileTypeName(".cvm"), "Corvane.Mail");
    EXPECT_EQ(shell.GetFileTypeName("cvm"), "Corvane.Mail");
}

// A bare command is quoted and gets "\"%1\"" appended, and a quoted one only gets the argument. A
// command already holding %1 is stored as given. "App.ICO" and "/a/icons.ico.bak" are stored
// without an index, while "app.exe" and "/a/lib.so" get ",index" even for 0.
TEST_F(RegistryWritersTest, CommandsAndIconsTakeTheirStoredForms) {
    struct Case {
        const char* command;
        const char* icon;
        int index;
        const char* storedCommand;
        const char* storedIcon;
    } cases[] = {
        {"app.exe", "app.exe", 2, "\"app.exe\" \"%1\"", "app.exe,2"},
        {"\"/a b/app\"", "App.ICO", 5, "\"/a b/app\" \"%1\"", "App.ICO"},
        {"/a/app -o \"%1\"", "/a/icons.ico.bak", 0, "/a/app -o \"%1\"", "/a/icons.ico.bak"},
        {"/a/app %1", "/a/lib.so", 0, "/a/app %1", "/a/lib.so,0"},
    };
    TFileShell shell;
    // Each case registers the same type again, so every pass overwrites the previous pass's
    // values.
    for (const Case& c : cases) {
        ASSERT_TRUE(shell.RegisterFileType(".x", "X.Type", "x", c.command, c.icon, c.index)) << c.command;
        EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\X.Type\\shell\\open\\command", ""), c.storedCommand);
        EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\X.Type\\DefaultIcon", ""), c.storedIcon);
    }
}

// An empty extension fails with one information dialog. An empty or backslash-only type name fails
// without a dialog: the count only reaches 2 through GetFileTypeName("") below. Nothing lands on
// the root itself.
TEST_F(RegistryWritersTest, AFileTypeWithoutExtensionOrTypeNameWritesNothing) {
    TFileShell shell;
    EXPECT_FALSE(shell.RegisterFileType("", "X.Type", "x", "/a/app", "/a/app", 0));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "内部エラー:拡張子が設定されていません");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_FALSE(shell.RegisterFileType(".x", "", "x", "/a/app", "/a/app", 0));
    EXPECT_FALSE(shell.RegisterFileType(".x", "\\", "x", "/a/app", "/a/app", 0));
    EXPECT_EQ(SubkeysAt(HKEY_CLASSES_ROOT, "\\"), std::vector<std::string>{});
    EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\", ""), "<none>");

    EXPECT_EQ(shell.GetFileTypeName(""), "");
    EXPECT_EQ(Dialogs().Count(), 2u);
    // Looking up an unknown extension leaves no key behind.
    EXPECT_EQ(shell.GetFileTypeName(".none"), "");
    EXPECT_FALSE(KeyAt(HKEY_CLASSES_ROOT, "\\.none"));
}

// Keys are removed only while the extension's default value still names our type. A type taken
// over by another program, or an extension that lost its default, makes the call return false and
// leaves both keys.
TEST_F(RegistryWritersTest, UnregisterFileTypeRemovesOnlyWhatStillPointsAtOurType) {
    TFileShell shell;
    ASSERT_TRUE(shell.RegisterFileType(".cvm", "Corvane.Mail", "d", "/a/app", "/a/app", 0));
    ASSERT_TRUE(shell.RegisterFileType(".cvt", "Corvane.Text", "d", "/a/app", "/a/app", 0));
    ASSERT_TRUE(shell.RegisterFileType(".cvx", "Corvane.X", "d", "/a/app", "/a/app", 0));
    // Another program takes .cvt over; .cvx loses its default value.
    ASSERT_TRUE(shell.RegisterFileType(".cvt", "Other.Text", "d", "/b/other", "/b/other", 0));
    {
        TRegistry r;
        r.RootKey = HKEY_CLASSES_ROOT;
        ASSERT_TRUE(r.OpenKey("\\.cvx", false));
        ASSERT_TRUE(r.DeleteValue(""));
    }

    EXPECT_TRUE(shell.UnregisterFileType(".cvm", "Corvane.Mail"));
    EXPECT_FALSE(KeyAt(HKEY_CLASSES_ROOT, "\\.cvm"));
    EXPECT_FALSE(KeyAt(HKEY_CLASSES_ROOT, "\\Corvane.Mail"));

    // "cvt" without its dot is still matched against ".cvt".
    EXPECT_FALSE(shell.UnregisterFileType("cvt", "Corvane.Text"));
    EXPECT_EQ(ValueAt(HKEY_CLASSES_ROOT, "\\.cvt", ""), "Other.Text");
    EXPECT_TRUE(KeyAt(HKEY_CLASSES_ROOT, "\\Other.Text\\shell\\open\\command"));

    EXPECT_FALSE(shell.UnregisterFileType(".cvx", "Corvane.X"));
    EXPECT_TRUE(KeyAt(HKEY_CLASSES_ROOT, "\\.cvx"));
    EXPECT_TRUE(KeyAt(HKEY_CLASSES_ROOT, "\\Corvane.X"));

    EXPECT_FALSE(shell.UnregisterFileType(".never", "Corvane.Never"));
    EXPECT_FALSE(KeyAt(HKEY_CLASSES_ROOT, "\\.never"));
    EXPECT_EQ(Dialogs().Count(), 0u);

    // With an empty extension, the call shows one dialog, returns true, and the Corvane.Text key
    // stays.
    EXPECT_TRUE(shell.UnregisterFileType("", "Corvane.Text"));
    EXPECT_EQ(Dialogs().Count(), 1u);
    EXPECT_TRUE(KeyAt(HKEY_CLASSES_ROOT, "\\Corvane.Text"));
}

// The entry key takes the product name under kUninstall. UninstallString is the quoted setup path,
// a space, then the arguments. The "Other" entry shows that siblings stay untouched, and a second
// delete finds nothing and returns false.
TEST_F(RegistryWritersTest, TheUninstallEntryStartsTheInstalledSetupWithItsRecord) {
    const AnsiString info = "/home/u/.local/share/corvane/program-files/Tarrow/Installation Information/Corvane/";
    const AnsiString args = "-u\"" + info + "Setup.utk\"";
    TUninstallRegistry other;
    ASSERT_TRUE(other.WriteEntry("Other", "Other", "/b/Setup.exe", "-u\"/b/Setup.utk\""));
    TUninstallRegistry reg;
    ASSERT_TRUE(reg.WriteEntry("Corvane", "Corvane 製品", info + "Setup.exe", args));
    const AnsiString key = AnsiString(kUninstall) + "\\Corvane";
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, key, "DisplayName"), "Corvane 製品");
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, key, "UninstallString"),
              "\"" + info.std() + "Setup.exe\" -u\"" + info.std() + "Setup.utk\"");

    EXPECT_TRUE(reg.DeleteEntry("Corvane"));
    EXPECT_EQ(SubkeysAt(HKEY_LOCAL_MACHINE, kUninstall), std::vector<std::string>{"Other"});
    EXPECT_FALSE(reg.DeleteEntry("Corvane"));
}

TEST_F(RegistryWritersTest, AnEmptyProductNameNeitherWritesNorDeletes) {
    TUninstallRegistry reg;
    ASSERT_TRUE(reg.WriteEntry("Other", "Other", "/b/Setup.exe", ""));
    // Empty and backslash-only names are refused for both writing and deleting. Nothing is written
    // onto the uninstall key itself.
    for (const char* name : {"", "\\", "\\\\"}) {
        EXPECT_FALSE(reg.WriteEntry(name, "x", "/a/Setup.exe", "")) << name;
        EXPECT_FALSE(reg.DeleteEntry(name)) << name;
    }
    EXPECT_EQ(SubkeysAt(HKEY_LOCAL_MACHINE, kUninstall), std::vector<std::string>{"Other"});
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, kUninstall, "DisplayName"), "<none>");

    // A name whose double-byte characters end in the byte of "\" is one
    // name all the same.
    ASSERT_TRUE(reg.WriteEntry("ソフト表", "ソフト表", "/a/Setup.exe", ""));
    EXPECT_EQ(SubkeysAt(HKEY_LOCAL_MACHINE, kUninstall), (std::vector<std::string>{"Other", "ソフト表"}));
    EXPECT_TRUE(reg.DeleteEntry("ソフト表"));
    EXPECT_EQ(SubkeysAt(HKEY_LOCAL_MACHINE, kUninstall), std::vector<std::string>{"Other"});
}

// Every writer reports the broken store as false. Only one dialog is recorded in total,
// InstallationInformation's, so the uninstall and file-type failures show none.
TEST_F(RegistryWritersTest, AnUnwritableStoreIsReportedAsAFailure) {
    BreakStore();
    TUninstallRegistry reg;
    EXPECT_FALSE(reg.WriteEntry("Corvane", "Corvane", "/a/Setup.exe", ""));
    TFileShell shell;
    EXPECT_FALSE(shell.RegisterFileType(".cvm", "Corvane.Mail", "d", "/a/app", "/a/app", 0));
    InstallationInformation info("Corvane", "Tarrow");
    EXPECT_FALSE(info.IsOpen());
    EXPECT_FALSE(info.Write("1.0", "/a/Corvane"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "Can't open ProductKey.");
}

TEST_F(RegistryWritersTest, InstallationInformationRecordsTheProductUnderItsMaker) {
    {
        InstallationInformation info("Corvane", "Tarrow");
        EXPECT_TRUE(info.IsOpen());
        EXPECT_TRUE(info.Write("2.1", "/opt/Tarrow/Corvane/Corvane"));
    }
    // The product key's default value holds the install path, and "Version" holds the version
    // text.
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Tarrow\\Install\\Corvane", ""), "/opt/Tarrow/Corvane/Corvane");
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Tarrow\\Install\\Corvane", "Version"), "2.1");
    EXPECT_EQ(Dialogs().Count(), 0u);

    // With no product name, the record is not opened and Write fails, showing an exclamation
    // dialog on top with the caption "error". Nothing is written on the Install key, and its only
    // subkey stays "Corvane".
    InstallationInformation none("", "Tarrow");
    EXPECT_FALSE(none.IsOpen());
    EXPECT_FALSE(none.Write("9", "/x"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "Can't open ProductKey.");
    EXPECT_EQ(Dialogs().Last().caption, "error");
    EXPECT_EQ(Dialogs().Last().flags, static_cast<UINT>(MB_ICONEXCLAMATION | MB_TOPMOST));
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Tarrow\\Install", ""), "<none>");
    EXPECT_EQ(SubkeysAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Tarrow\\Install"), std::vector<std::string>{"Corvane"});
}

// The uninstall takes back what the install wrote: the product's key, and
// the maker's keys only once nothing else is in them.
TEST_F(RegistryWritersTest, InstallationInformationDeleteTakesTheKeyAndTheMakersEmptyKeys) {
    // Checks under HKEY_LOCAL_MACHINE without opening, so no key is created.
    auto keyExists = [](const char* key) {
        TRegistry r;
        r.RootKey = HKEY_LOCAL_MACHINE;
        return r.KeyExists(key);
    };
    // Another product of the maker: only this product's key goes.
    ASSERT_TRUE(InstallationInformation("Corvane", "Tarrow").Write("1", "/a/Corvane"));
    ASSERT_TRUE(InstallationInformation("Other", "Tarrow").Write("1", "/a/Other"));
    EXPECT_TRUE(InstallationInformation::Delete("Corvane", "Tarrow"));
    EXPECT_EQ(SubkeysAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Tarrow\\Install"), std::vector<std::string>{"Other"});
    // A value of the maker's own keeps the maker's key.
    {
        TRegistry r;
        r.RootKey = HKEY_LOCAL_MACHINE;
        ASSERT_TRUE(r.OpenKey("\\SOFTWARE\\Tarrow", false));
        r.WriteString("Owner", "someone");
        r.CloseKey();
    }
    // Install goes once empty, yet the maker key stays because it still holds "Owner".
    EXPECT_TRUE(InstallationInformation::Delete("Other", "Tarrow"));
    EXPECT_FALSE(keyExists("\\SOFTWARE\\Tarrow\\Install"));
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Tarrow", "Owner"), "someone");
    // The last product of a maker with nothing else: every key it made goes.
    ASSERT_TRUE(InstallationInformation("Corvane", "Oxleyforge").Write("1", "/a/Corvane"));
    EXPECT_TRUE(InstallationInformation::Delete("Corvane", "Oxleyforge"));
    EXPECT_FALSE(keyExists("\\SOFTWARE\\Oxleyforge"));
    // The maker key goes when nothing else is left in it, but SOFTWARE above it stays.
    EXPECT_TRUE(keyExists("\\SOFTWARE"));
    // Nothing there, or no product name: nothing to delete.
    EXPECT_FALSE(InstallationInformation::Delete("Corvane", "Oxleyforge"));
    EXPECT_FALSE(InstallationInformation::Delete("", "Tarrow"));
    EXPECT_TRUE(keyExists("\\SOFTWARE\\Tarrow"));
    EXPECT_EQ(Dialogs().Count(), 0u);
}
