// Setup as a process of its own, driven through its wizards by lines on
// its standard input: the tests run several at once on one product to see
// which of them may change it.
//
//   setup_driver EXE [ARGUMENT...]
//
// Setup starts as Setup.exe would from EXE (its folder holds the
// distribution, or the uninstall's copy) with the arguments given; boxes
// are answered with their default button (a confirmation of a close with
// Yes) and recorded. After the start and after each command it prints
// "page " and the wizard's page ("ended" once Setup has ended), one
// "box " line per box shown meanwhile (its text, line ends as "|"), and
// "ok". Commands: "next" presses the wizard's Next button (the install's
// [インストール], the uninstall's [実行]) and waits for the engine it
// starts; "close" closes (the installed program not started) the wizard and ends Setup; "pid" prints the
// process id.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "DialogHost.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "InstallWizardForm.h"
#include "QtDialogHost.h"
#include "SetupMainForm.h"
#include "Thread.h"
#include "UninstallWizardForm.h"
#include "WizardForm.h"
#include "WizardStepList.h"
#include "sysio.h"

namespace {

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120000) return false;
        CheckSynchronize(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: setup_driver EXE [ARGUMENT...]\n");
        return 2;
    }
    QApplication app(argc, argv);
    InstallQtPlatform();
    ScriptedDialogHost host;
    SetDialogHost(&host);
    Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    Application->ExeName = AnsiString(argv[1]);
    std::vector<std::string> args(argv + 1, argv + argc);
    _SetCommandLineArgs(args);

    setup::TMain* main = new setup::TMain(nullptr);
    auto wizard = [&]() -> TWizard* {
        if (!main) return nullptr;
        if (main->InstallWizard) return main->InstallWizard;
        return main->UninstallWizard;
    };
    auto running = [&] {
        if (!main) return false;
        if (main->InstallWizard) return main->InstallWizard->Running || main->InstallWizard->TimerInstallExecute->Enabled;
        return main->UninstallWizard && main->UninstallWizard->Running;
    };
    size_t told = 0;
    auto report = [&] {
        const bool ended = !main || main->Ended;
        TWizard* w = wizard();
        std::cout << "page " << (ended || !w || !w->CurrentStep ? std::string("ended") : std::string(w->CurrentStep->Id))
                  << "\n";
        for (; told < host.Shown().size(); ++told) {
            std::string text = host.Shown()[told].text.std();
            std::string line;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                line += text[i] == '\n' ? '|' : text[i];
            }
            std::cout << "box " << line << "\n";
        }
        std::cout << "ok" << std::endl;
    };

    main->TimerDelay->Fire();
    waitFor([&] { return main->Ended || (wizard() && wizard()->Visible); });
    if (main->InstallWizard) main->InstallWizard->EnginePause = [](int) {};
    report();

    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "pid") {
            std::cout << "pid " << ::getpid() << "\nok" << std::endl;
            continue;
        }
        if (command == "next" && wizard() && !main->Ended) {
            wizard()->ButtonNext->Click();
            if (main->InstallWizard && main->InstallWizard->TimerInstallExecute->Enabled)
                main->InstallWizard->TimerInstallExecute->Fire();
            waitFor([&] { return !running(); });
        } else if (command == "close") {
            host.Answer(IDYES);
            // The installed program is not started.
            if (main->InstallWizard) main->InstallWizard->cbExecute->Checked = false;
            if (wizard() && !main->Ended) wizard()->Close();
            waitFor([&] { return main->Ended; });
            report();
            delete main;
            main = nullptr;
            break;
        }
        report();
    }
    delete main;
    SetDialogHost(nullptr);
    return 0;
}
