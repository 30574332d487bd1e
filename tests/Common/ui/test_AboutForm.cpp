// The maker's links, the help viewer start and the version dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "AboutForm.h"
#include "Cp932.h"
#include "FileSystem.h"
#include "DialogTestSupport.h"
#include "Forms.h"
#include "ShellApi.h"
#include "SoftInfo.h"
#include "SysUtils.h"
#include "VersionBlock.h"

namespace {

// The four arguments of one shell-open call, as std strings.
struct Opened {
    std::string operation, file, parameters, directory;
};

// Records what the shell would open.
struct ShellRecorder {
    std::vector<Opened> opened;
    // Installs an opener that records each call and reports success. The destructor puts back a
    // default ShellOpener, which the last test relies on to start a real program.
    ShellRecorder() {
        SetShellOpener([this](const AnsiString& op, const AnsiString& file, const AnsiString& params,
                              const AnsiString& dir) {
            opened.push_back({op.std(), file.std(), params.std(), dir.std()});
            return true;
        });
    }
    ~ShellRecorder() { SetShellOpener(ShellOpener()); }
};

}  // namespace

// The help program is Help.EXE in ExeName's folder, and the working directory is that folder with
// a trailing slash. A topic goes in as one quoted parameter after a blank, and an empty topic
// gives no parameters. ExeName is restored before the assertions, so a failing ASSERT cannot leave
// it changed.
TEST(SoftInfo, ShowHelpPassesOneQuotedTopicOrNone) {
    TempDir dir;
    AnsiString savedExe = Application->ExeName;
    Application->ExeName = AnsiString(dir.file("Corvane"));
    ShellRecorder shell;
    TSoftInfo info;
    info.ShowHelp("");
    info.ShowHelp("sc_setto.htm");
    info.ShowHelp("トピック with blanks.htm");
    Application->ExeName = savedExe;

    ASSERT_EQ(shell.opened.size(), 3u);
    for (const Opened& o : shell.opened) {
        EXPECT_EQ(o.operation, "open");
        EXPECT_EQ(o.file, dir.file("Help.EXE"));
        EXPECT_EQ(o.directory, dir.path() + "/");
    }
    EXPECT_EQ(shell.opened[0].parameters, "");
    EXPECT_EQ(shell.opened[1].parameters, " \"sc_setto.htm\"");
    EXPECT_EQ(shell.opened[2].parameters, std::string(" \"トピック with blanks.htm\""));
}

// The report page is HomePage plus "support/bugreport.htm", and the mail address is "mailto:" plus
// SupportAddress.
TEST(SoftInfo, MakersAddresses) {
    ShellRecorder shell;
    TSoftInfo info;
    EXPECT_EQ(info.RegistryBase.std(), "\\Software\\Oxleyforge\\");
    EXPECT_EQ(info.CommonKey.std(), "\\Software\\Oxleyforge\\Common\\");
    info.OpenHomePage();
    info.OpenReportPage();
    info.OpenMailTo();
    ASSERT_EQ(shell.opened.size(), 3u);
    EXPECT_EQ(shell.opened[0].file, info.HomePage.std());
    EXPECT_EQ(shell.opened[1].file, info.HomePage.std() + "support/bugreport.htm");
    EXPECT_EQ(shell.opened[2].file, "mailto:" + info.SupportAddress.std());
}

// Where no program takes the address (no browser, no mail program), the
// user is told which address to open, instead of nothing happening.
TEST(SoftInfo, AnAddressNoProgramTookIsNamedInABox) {
    // An opener that always fails: each of the three Open calls returns false and shows one box
    // naming its address. Clearing the log first makes the count start at zero.
    SetShellOpener([](const AnsiString&, const AnsiString&, const AnsiString&, const AnsiString&) { return false; });
    Dialogs().Clear();
    TSoftInfo info;
    EXPECT_FALSE(info.OpenHomePage());
    EXPECT_FALSE(info.OpenReportPage());
    EXPECT_FALSE(info.OpenMailTo());
    // The opener is restored before the assertions, so a failing check cannot leave it set to
    // fail.
    SetShellOpener(ShellOpener());
    ASSERT_EQ(Dialogs().Shown().size(), 3u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), "ブラウザを起動できませんでした。\n次のアドレスをブラウザで開いてください。\n" +
                                                   info.HomePage.std());
    EXPECT_EQ(Dialogs().Shown()[1].text.std(), "ブラウザを起動できませんでした。\n次のアドレスをブラウザで開いてください。\n" +
                                                   info.HomePage.std() + "support/bugreport.htm");
    EXPECT_EQ(Dialogs().Shown()[2].text.std(),
              "メールソフトを起動できませんでした。\n次のアドレスをメールソフトで開いてください。\nmailto:" +
                  info.SupportAddress.std());
    // Taken: no box.
    ShellRecorder shell;
    // With the recorder in place, an open succeeds and shows no box.
    Dialogs().Clear();
    EXPECT_TRUE(info.OpenHomePage());
    EXPECT_EQ(Dialogs().Shown().size(), 0u);
}

// The block is the marker followed by NUL-ended name and value strings, closed by an empty string.
// It sits after eight other bytes and is followed by "tail". Ver_Info exists beforehand and must
// be gone by the time the form shows.
TEST(About, ShowsTheVersionBlockAndDeletesVerInfo) {
    TempDir dir;
    // A program file: some bytes, then a version block.
    std::string block = winver::BlockMarker();
    for (const char* part : {"ProductName", "Corvane", "FileVersion", "2.10.0 β", "Comments",
                             "Linux 版 (Qt 6)", ""})
        block += std::string(part) + '\0';
    WriteFile(dir.file("Corvane"), std::string("\x7f" "ELF....", 8) + block + "tail");
    WriteFile(dir.file("Ver_Info"), "old");

    ShellRecorder shell;
    TAbout* about = new TAbout(nullptr);
    bool shot = false;
    // Runs while the modal form is up. It checks the labels filled from the block, moves the mouse
    // over the link and then over the form, clicks the link and presses Esc, which ends Execute.
    Dialogs().AnswerModal([&](TForm* form) {
        EXPECT_EQ(form, about);
        EXPECT_EQ(about->Caption.std(), std::string("バージョン情報"));
        EXPECT_EQ(about->LabelSoftName->Caption.std(), "Corvane");
        EXPECT_EQ(about->LabelVersion->Caption.std(), std::string("Ver 2.10.0 β"));
        EXPECT_EQ(about->LabelOS->Caption.std(), std::string("Linux 版 (Qt 6)"));
        EXPECT_FALSE(about->MemoNotice->Lines->Text.IsEmpty());
        EXPECT_FALSE(FileExists(AnsiString(dir.file("Ver_Info"))));
        SaveFormShot(about, "About");
        shot = true;
        // The link: blue under the mouse, black off it, the home page on a click.
        about->LabelHome->OnMouseMove(about->LabelHome, TShiftState(), 1, 1);
        EXPECT_EQ(about->LabelHome->Font->Color, clBlue);
        about->OnMouseMove(about, TShiftState(), 1, 1);
        EXPECT_EQ(about->LabelHome->Font->Color, clBlack);
        about->LabelHome->OnClick(about->LabelHome);
        PressEsc(about);
        return 0;
    });
    // Execute reads the version block from the file it is given.
    about->Execute(AnsiString(dir.file("Corvane")));
    EXPECT_TRUE(shot);
    EXPECT_FALSE(about->Visible);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].file, TSoftInfo().HomePage.std());
    EXPECT_EQ(about->ClientWidth, 360);
    EXPECT_EQ(about->ClientHeight, 405);
    delete about;
}

// With no block in the file, the name label is empty and the version label keeps only its "Ver "
// prefix. Enter closes the form just as Esc does.
TEST(About, EnterClosesAndAMissingBlockLeavesLabelsEmpty) {
    TempDir dir;
    WriteFile(dir.file("plain"), "no block here");
    TAbout about(nullptr);
    Dialogs().AnswerModal([&](TForm*) {
        EXPECT_EQ(about.LabelSoftName->Caption.std(), "");
        EXPECT_EQ(about.LabelVersion->Caption.std(), "Ver ");
        PressEnter(&about);
        return 0;
    });
    about.Execute(AnsiString(dir.file("plain")));
    EXPECT_FALSE(about.Visible);
}

TEST(SoftInfo, TheHelpViewerReallyGetsTheTopicAsOneArgument) {
    TempDir dir;
    // A stand-in help viewer that writes its argument count and arguments.
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$PWD/args.tmp\" && mv \"$PWD/args.tmp\" \"$PWD/args.txt\"\n";
    WriteFile(dir.file("Help.EXE"), script);
    ASSERT_EQ(::chmod(winfs::NativePath(dir.file("Help.EXE")).c_str(), 0755), 0);
    AnsiString savedExe = Application->ExeName;
    Application->ExeName = AnsiString(dir.file("Corvane"));
    // Puts the default opener back, so the help program is really started and no recorder from
    // another test catches the call.
    SetShellOpener(ShellOpener());
    TSoftInfo().ShowHelp("トピック with blanks.htm");
    Application->ExeName = savedExe;

    std::string args;
    // Up to 30 s for the started program to write them: the wait ends as
    // soon as it has, and a busy machine may take its time to start it.
    for (int i = 0; i < 600 && args.empty(); ++i) {
        // A missing file reads as empty text, so the loop keeps waiting.
        args = ReadNative(winfs::NativePath(dir.file("args.txt")));
        if (args.empty()) ::usleep(50000);
    }
    // A count of 1 shows that the topic, blanks included, arrived as a single argument.
    EXPECT_EQ(args, "1\n" + cp932::toUtf8("トピック with blanks.htm") + "\n");
}
