// The mail program's start-up units in-process: the hand-over file and
// line, the user's data folder of a first run, and the start's early ends
// (a missing library, a data folder the user gives up on).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "../../Common/ui/DialogTestSupport.h"
#include "AppTestSupport.h"
#include "FileSystem.h"
#include "DocManagerForm.h"
#include "Forms.h"
#include "KXDataDir.h"
#include "KXInstance.h"
#include "ProcessArgs.h"
#include "KXStartup.h"
#include "KXUserData.h"
#include "MainForm.h"
#include "MainPaths.h"
#include "Registry.h"
#include "RgnSplashForm.h"
#include "SysUtils.h"
#include "UiSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const kKey = "\\Software\\Oxleyforge\\Corvane\\System";

// The registry value "DataPath", or "<none>".
std::string StoredDataPath() {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKeyReadOnly(kKey)) return "<none>";
    std::string value = reg.ValueExists("DataPath") ? reg.ReadString("DataPath").std() : "<none>";
    reg.CloseKey();
    return value;
}

void StoreDataPath(const std::string& value) {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("DataPath", AnsiString(value));
    reg.CloseKey();
}

std::vector<std::string> Names(const std::string& nativeDir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(nativeDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A test with its own registry, home and data home.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir.file("registry")));
        env.Set("HOME", winfs::NativePath(dir.file("home")));
        env.Set("XDG_DATA_HOME", winfs::NativePath(dir.file("xdg")));
        savedExe = Application->ExeName;
    }
    void TearDown() override { Application->ExeName = savedExe; }
    TempDir dir;
    ScopedEnv env;
    AnsiString savedExe;
};

TEST(HandOverLine, JoinsTheArgumentsWithArgumentOneMadeAbsolute) {
    struct Case {
        std::vector<std::string> args;
        std::string cwd;
        std::string line;
    };
    const Case cases[] = {
        {{"/opt/kx/Corvane"}, "/home/u", "/opt/kx/Corvane"},
        {{"./Corvane", "mail.kxs"}, "/home/u/mails", "./Corvane /home/u/mails/mail.kxs"},
        {{"Corvane", "../a.kxs"}, "/home/u/", "Corvane /home/u/../a.kxs"},
        {{"Corvane", "/tmp/a.kxs"}, "/home/u", "Corvane /tmp/a.kxs"},
        // A blank makes the quotes; only argument 1 is a path to the
        // running program.
        {{"Corvane", "my mail.kxs", "x.kxs"}, "/home/u", "Corvane \"/home/u/my mail.kxs\" x.kxs"},
        {{"Corvane", ""}, "/home/u", "Corvane \"\""},
        {{"Corvane", "a.kxs"}, "", "Corvane a.kxs"},
        // A quote is written twice inside the quotes, so it arrives.
        {{"Corvane", "/home/u/a\"b\".kxs"}, "/", "Corvane \"/home/u/a\"\"b\"\".kxs\""},
        // Shift_JIS inside: the on-disk UTF-8 name becomes Shift_JIS.
        {{"Corvane", u8"お知らせ.kxs"}, "/home/u", std::string("Corvane /home/u/") + "お知らせ.kxs"},
    };
    for (const Case& c : cases) EXPECT_EQ(HandOverLine(c.args, c.cwd), c.line) << c.line;
}

// Whatever a path holds, the hand-over line made of it splits back into
// it; a plain path is written as it is.
TEST(HandOverLine, EveryPathComesBackUnchanged) {
    struct Case {
        std::string arg;      // UTF-8, as the system passes it
        std::string written;  // Shift_JIS, as the line holds it
    } cases[] = {
        {"/home/u/a.kxs", "/home/u/a.kxs"},
        {"/home/u/a\"b\".kxs", "\"/home/u/a\"\"b\"\".kxs\""},
        {"/\"", "\"/\"\"\""},
        {"/\"\"", "\"/\"\"\"\"\""},
        {"/x/\" a \"", "\"/x/\"\" a \"\"\""},
        {"/ lead and trail ", "\"/ lead and trail \""},
        {"/x/tab\there", "\"/x/tab\there\""},
        {"/x/line\nbreak\r", "\"/x/line\nbreak\r\""},
        {"/x/back\\slash\\\"", "\"/x/back\\slash\\\"\"\""},
        {"/x/\x7F", "\"/x/\x7F\""},
        {u8"/x/ソ\"表.kxs", "\"/x/ソ\"\"表.kxs\""},  // 0x5C second bytes before the quote
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        const std::string line = HandOverLine({"/opt/corvane/Corvane", c.arg, "last"}, "/home/u");
        EXPECT_EQ(line, "/opt/corvane/Corvane " + c.written + " last") << c.arg;
        EXPECT_EQ(winproc::SplitQuotedCommandLine(line),
                  (std::vector<std::string>{"/opt/corvane/Corvane", winfs::SystemPath(c.arg), "last"}))
            << c.arg;
    }
    // Lines of the plain kind split as before.
    EXPECT_EQ(winproc::SplitQuotedCommandLine("prog  \"/My Files/a.kxs\" x\"y z\"w \"\""),
              (std::vector<std::string>{"prog", "/My Files/a.kxs", "xy zw", ""}));
}

TEST_F(StartupTest, TheHandOverFileIsRenamedInWholeAndReplacesAnEarlierOne) {
    const std::string folder = dir.file("prog");
    ASSERT_TRUE(winfs::MakeFolder(folder));
    const std::string path = folder + "/KX.cl";
    ASSERT_TRUE(WriteCommandLineFile(AnsiString(path), "Corvane /home/u/first.kxs"));
    EXPECT_EQ(ReadFile(path), "Corvane /home/u/first.kxs\r\n");
    // A later start before the running program picked the first one up.
    ASSERT_TRUE(WriteCommandLineFile(AnsiString(path), "Corvane /home/u/second.kxs"));
    EXPECT_EQ(ReadFile(path), "Corvane /home/u/second.kxs\r\n");
    // Nothing of the writing is left beside it.
    EXPECT_EQ(Names(winfs::NativePath(folder)), (std::vector<std::string>{"KX.cl"}));
}

TEST_F(StartupTest, AHandOverFileThatCannotBeWrittenFailsAndLeavesNothing) {
    // The program folder is gone.
    EXPECT_FALSE(WriteCommandLineFile(AnsiString(dir.file("missing/KX.cl")), "Corvane"));
    // A folder in the way of the file.
    ASSERT_TRUE(winfs::MakeFolder(dir.file("prog")));
    ASSERT_TRUE(winfs::MakeFolder(dir.file("prog/KX.cl")));
    EXPECT_FALSE(WriteCommandLineFile(AnsiString(dir.file("prog/KX.cl")), "Corvane"));
    EXPECT_EQ(Names(winfs::NativePath(dir.file("prog"))), (std::vector<std::string>{"KX.cl"}));
}

TEST_F(StartupTest, TheUserDataFolderFollowsTheDataHomeElseTheHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;
    };
    const Case cases[] = {
        {"/x/data", "/h", "/x/data/Corvane/Data/"},
        {"/x/data/", "/h", "/x/data/Corvane/Data/"},
        // A relative data home does not count.
        {"rel/data", "/h", "/h/.local/share/Corvane/Data/"},
        {"", "/h", "/h/.local/share/Corvane/Data/"},
        {nullptr, "/h", "/h/.local/share/Corvane/Data/"},
    };
    for (const Case& c : cases) {
        ScopedEnv local;
        local.Set("XDG_DATA_HOME", c.xdg);
        local.Set("HOME", c.home);
        EXPECT_EQ(UserDataFolder().std(), c.folder) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(StartupTest, TheShippedDataIsCopiedWithoutReplacingTheUsersFiles) {
    const std::string shipped = dir.file("prog/Data");
    ASSERT_TRUE(winfs::MakeFolder(dir.file("prog")));
    ASSERT_TRUE(winfs::MakeFolder(shipped));
    ASSERT_TRUE(winfs::MakeFolder(shipped + "/Sub"));
    WriteFile(shipped + "/GTree.tv", "shipped tree");
    WriteFile(shipped + "/Envi.def", "shipped def");
    WriteFile(shipped + "/Sub/x.dat", "sub");
    const std::string user = dir.file("xdg/Corvane/Data");
    ASSERT_TRUE(winfs::MakeFolder(dir.file("xdg")));
    ASSERT_TRUE(winfs::MakeFolder(dir.file("xdg/Corvane")));
    ASSERT_TRUE(winfs::MakeFolder(user));
    WriteFile(user + "/GTree.tv", "the user's tree");

    AnsiString error;
    ASSERT_TRUE(CopyShippedData(AnsiString(shipped + "/"), AnsiString(user + "/"), error)) << error.c_str();
    EXPECT_EQ(ReadFile(user + "/GTree.tv"), "the user's tree");
    EXPECT_EQ(ReadFile(user + "/Envi.def"), "shipped def");
    EXPECT_EQ(ReadFile(user + "/Sub/x.dat"), "sub");
    EXPECT_EQ(Names(winfs::NativePath(user)), (std::vector<std::string>{"Envi.def", "GTree.tv", "Sub"}));
    EXPECT_EQ(ReadFile(shipped + "/GTree.tv"), "shipped tree");

    // Folders it makes are the user's alone.
    ASSERT_TRUE(CopyShippedData(AnsiString(shipped), AnsiString(dir.file("new/a/Data")), error));
    struct stat st {};
    ASSERT_EQ(::stat(winfs::NativePath(dir.file("new/a/Data")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFile(dir.file("new/a/Data/GTree.tv")), "shipped tree");

    // A file where a folder must go.
    WriteFile(dir.file("plain"), "x");
    EXPECT_FALSE(CopyShippedData(AnsiString(shipped), AnsiString(dir.file("plain/Data")), error));
    EXPECT_NE(error.std().find(dir.file("plain")), std::string::npos) << error.c_str();
}

TEST_F(StartupTest, AFirstRunTakesACopyOfTheShippedDataFolder) {
    const std::string prog = CopyProgramFolder(dir, false);
    const auto shippedBefore = FolderContents(prog + "/Data");
    ASSERT_FALSE(shippedBefore.empty());
    const std::string user = dir.file("xdg/Corvane/Data/");

    TKXDataDir dataDir(nullptr, "");
    EXPECT_EQ(PrepareDefaultDataFolder(&dataDir, AnsiString(winfs::SystemPath(prog) + "/")).std(), user);
    EXPECT_EQ(StoredDataPath(), user);
    EXPECT_EQ(FolderContents(winfs::NativePath(user)), shippedBefore);
    EXPECT_TRUE(dataDir.CheckDataPath(AnsiString(user), KXRequiredDataFiles));
    EXPECT_EQ(Dialogs().Count(), 0u);

    // The next start finds the folder named and copies nothing.
    WriteFile(user + "TIndex.dat", "the user's templates");
    ::unlink(winfs::NativePath(user + "TBody.dat").c_str());
    EXPECT_EQ(PrepareDefaultDataFolder(&dataDir, AnsiString(winfs::SystemPath(prog) + "/")).std(), user);
    EXPECT_EQ(ReadFile(user + "TIndex.dat"), "the user's templates");
    EXPECT_FALSE(FileExists(AnsiString(user + "TBody.dat")));
    EXPECT_EQ(FolderContents(prog + "/Data"), shippedBefore);
}

TEST_F(StartupTest, AFolderNamedInTheRegistryIsKeptAndAnEmptyNameCountsAsNone) {
    const std::string prog = CopyProgramFolder(dir, false);
    const std::string user = dir.file("xdg/Corvane/Data/");
    TKXDataDir dataDir(nullptr, "");

    StoreDataPath("/somewhere/else/");
    PrepareDefaultDataFolder(&dataDir, AnsiString(winfs::SystemPath(prog) + "/"));
    EXPECT_EQ(StoredDataPath(), "/somewhere/else/");
    EXPECT_FALSE(fs::exists(winfs::NativePath(user)));

    StoreDataPath("");
    PrepareDefaultDataFolder(&dataDir, AnsiString(winfs::SystemPath(prog) + "/"));
    EXPECT_EQ(StoredDataPath(), user);
    EXPECT_TRUE(FileExists(AnsiString(user + "GTree.tv")));
}

TEST_F(StartupTest, ACopyThatFailsIsToldAndTriedAgainAtTheNextStart) {
    const std::string prog = CopyProgramFolder(dir, false);
    // The data home is a file: no folder can be made in it.
    WriteFile(dir.file("xdg"), "in the way");
    TKXDataDir dataDir(nullptr, "");
    PrepareDefaultDataFolder(&dataDir, AnsiString(winfs::SystemPath(prog) + "/"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std().rfind("既定のデータフォルダを用意できませんでした。\n", 0), 0u)
        << Dialogs().Last().text.c_str();
    EXPECT_EQ(StoredDataPath(), "");

    ASSERT_TRUE(winfs::RemoveFile(dir.file("xdg")));
    const std::string user = dir.file("xdg/Corvane/Data/");
    PrepareDefaultDataFolder(&dataDir, AnsiString(winfs::SystemPath(prog) + "/"));
    EXPECT_EQ(StoredDataPath(), user);
    EXPECT_TRUE(FileExists(AnsiString(user + "FParams.dat")));
}

TEST_F(StartupTest, WithoutTheLogLibraryTheProgramRefusesBeforeTouchingData) {
    const std::string prog = CopyProgramFolder(dir, false, /*withTallyrec=*/false);
    Application->ExeName = AnsiString(winfs::SystemPath(prog) + "/Corvane");
    EXPECT_EQ(RunKX(), 0);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std().rfind("ログ管理ライブラリを読み込めないため、プログラムを開始できません。\r\n", 0), 0u)
        << Dialogs().Last().text.c_str();
    EXPECT_EQ(Dialogs().Last().flags & MB_ICONSTOP, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(Main, nullptr);
    EXPECT_EQ(StoredDataPath(), "<none>");
    EXPECT_FALSE(fs::exists(winfs::NativePath(dir.file("xdg"))));
}

TEST_F(StartupTest, GivingUpOnADataFolderWithoutGTreeEndsBeforeAnyWindow) {
    const std::string prog = CopyProgramFolder(dir, false);
    const std::string data = dir.file("data");
    ASSERT_TRUE(winfs::MakeFolder(data));
    for (const char* f : {"FTree.tv", "FParams.dat", "GParams.dat"}) WriteFile(data + "/" + f, "");
    StoreDataPath(data + "/");
    Application->ExeName = AnsiString(winfs::SystemPath(prog) + "/Corvane");
    Dialogs().CancelFolder();
    EXPECT_EQ(RunKX(), 0);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{
                                "指定されているデータフォルダが間違っています。正しいデータフォルダを指定してください。"}));
    EXPECT_EQ(Dialogs().FolderPickers().size(), 1u);
    EXPECT_EQ(Main, nullptr);
    EXPECT_EQ(Application->ComponentCount, 0);
    EXPECT_EQ(StoredDataPath(), data + "/");
}

// A data-folder move that never got recorded (the program was killed
// first) leaves its copies in the destination: the start removes them
// before it looks at the data folder.
TEST_F(StartupTest, TheStartRemovesWhatAKilledDataFolderMoveLeft) {
    const std::string prog = CopyProgramFolder(dir, false);
    const std::string data = dir.file("data");
    ASSERT_TRUE(winfs::MakeFolder(data));
    for (const char* f : {"FTree.tv", "FParams.dat", "GParams.dat"}) WriteFile(data + "/" + f, "");
    const std::string dst = dir.file("moved");
    ASSERT_TRUE(winfs::MakeFolder(dst));
    WriteFile(dst + "/notes.txt", "the user's own");
    StoreDataPath(data + "/");
    {
        TKXDataDir dataDir(nullptr, AnsiString(data + "/"));
        ASSERT_EQ(dataDir.MoveDataFolder(AnsiString(data + "/"), AnsiString(dst), nullptr).std(), dst + "/");
    }
    ASSERT_TRUE(fs::exists(winfs::NativePath(dst + "/FTree.tv")));
    Dialogs().Clear();

    Application->ExeName = AnsiString(winfs::SystemPath(prog) + "/Corvane");
    Dialogs().CancelFolder();
    EXPECT_EQ(RunKX(), 0);
    EXPECT_EQ(Names(winfs::NativePath(dst)), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(StoredDataPath(), data + "/");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    EXPECT_FALSE(reg.ValueExists("DataPathMoving"));
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(Splash, TheShippedBitmapShapesTheSplashWindow) {
    TBitmap bitmap;
    bitmap.LoadFromFile(AnsiString(std::string(CORVANE_SOURCE_DIR) + "/data/System/KXSplash.bmp"));
    TRgnSplash splash(nullptr, &bitmap);
    PaintCounter counter(splash.Widget());
    splash.ShowSplash(1);
    // Painted before ShowSplash returns (the forms are made right after,
    // with no event loop running), in the middle of the screen.
    EXPECT_GT(counter.paints, 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(splash.Left, screen.x() + (screen.width() - 420) / 2);
    EXPECT_EQ(splash.Top, screen.y() + (screen.height() - 260) / 2);
    EXPECT_EQ(splash.Widget()->geometry().topLeft(), QPoint(splash.Left, splash.Top));
    ProcessEvents();
    EXPECT_TRUE(splash.Visible);
    EXPECT_EQ(splash.Width, 420);
    EXPECT_EQ(splash.Height, 260);
    SaveFormShot(&splash, "Splash");
    // The corner is the transparent colour, the middle is not.
    const QImage image = bitmap.Pixmap().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 255));
    EXPECT_NE(image.pixelColor(210, 130), QColor(255, 0, 255));
    TBitmap hint;
    hint.LoadFromFile(AnsiString(std::string(CORVANE_SOURCE_DIR) + "/data/System/KXTrayHint.bmp"));
    EXPECT_EQ(hint.Width, 240);
    EXPECT_EQ(hint.Height, 130);
}

}  // namespace

namespace {

// The application owns the mail store; whatever the store made goes with
// it, in any order the owner frees its components.
TEST_F(StartupTest, TheMailStoreGoesWithItsOwnerAndTakesItsTagEditorAlong) {
    const std::string prog = CopyProgramFolder(dir, false);
    TMainPaths paths;
    paths.SetExePath(AnsiString(winfs::SystemPath(prog)));
    paths.SetDataPath(AnsiString(winfs::SystemPath(prog) + "/Data"));
    MainPaths = &paths;
    {
        TComponent owner(nullptr);
        TDocManager* store = new TDocManager(&owner);
        ASSERT_NE(store->TagEditor, nullptr);
        EXPECT_EQ(owner.ComponentCount, 1);
        owner.DestroyComponents();
        EXPECT_EQ(owner.ComponentCount, 0);
    }
    MainPaths = nullptr;
}

}  // namespace
