/*
 * Starts the help viewer. It reads arguments 0 and 1 and stops when there is no argument 1 and the
 * default project file is missing. A start that finds another viewer running sends its argument 0
 * to it and ends. Only the start that holds the "LN_Running" mutex creates the main and search
 * windows and runs the message loop, while the global HandOver points at the local hand-over
 * object.
 */
#include "HelpMain.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "Forms.h"
#include "HandOver.h"
#include "HelpMainForm.h"
#include "SearchForm.h"
#include "SysUtils.h"

int RunHelp() {
    TCommandLine* commandLine = new TCommandLine;
    const AnsiString arg0 = commandLine->GetArg(0);
    const AnsiString arg1 = commandLine->GetArg(1);
    delete commandLine;

    const AnsiString programFolder = ExtractFilePath(Application->ExeName);
    const AnsiString defaultProject = help::TMain::DefaultProject(programFolder);
    if (arg1.IsEmpty() && !FileExists(defaultProject)) {
        Application->MessageBox("実行時引数がないか、ファイルが見つかりません", "", MB_ICONINFORMATION);
        return 0;
    }

    // The object lives until RunHelp returns, so the mutex and the listening socket last as long
    // as the windows do.
    THandOver handOver("LN_Running");
    if (handOver.Role == THandOver::hrLater) {
        // Another viewer runs: it comes to the front, this start ends.
        if (handOver.Send(arg0)) return 0;
        Application->MessageBox(
            (AnsiString("起動中のヘルプに切り替えられませんでした。\n") + handOver.Error).c_str(), "",
            MB_ICONINFORMATION);
        return 1;
    }
    if (handOver.Role == THandOver::hrFailed) {
        Application->MessageBox(
            (AnsiString("ヘルプの二重起動を確かめられないため、起動できません。\n") + handOver.Error).c_str(), "",
            MB_ICONINFORMATION);
        return 1;
    }

    // The global points at a local and is reset to null before the local is destroyed, so no later
    // read reaches a destroyed object.
    HandOver = &handOver;
    int result = 0;
    try {
        Application->Initialize();
        Application->Title = "Lantern";
        // The main window is created before the search window.
        Application->CreateForm(help::Main);
        Application->CreateForm(Search);
        Application->Run();
    } catch (const std::exception& e) {
        Application->MessageBox(e.what(), Application->Title.c_str(), MB_ICONERROR);
        result = 1;
    }
    HandOver = nullptr;
    return result;
}
