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
// process id; "path FOLDER" puts the folder into the install's folder
// field. The event loop runs while it waits for a command, and SIGTERM
// and SIGINT are taken as Setup takes them: when Setup ends on one it
// prints its report unasked and exits.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <poll.h>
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

// The next line of the standard input, the event loop running meanwhile;
// false at its end, or when stop() becomes true first.
bool readLine(std::string& line, const std::function<bool()>& stop) {
    static std::string pending;
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        if (stop()) return false;
        CheckSynchronize(0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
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
    setup::Main = main;
    setup::EndOnTerminateSignal();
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
    bool toldEnded = false;
    auto report = [&] {
        const bool ended = !main || main->Ended;
        toldEnded = ended;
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
    while (readLine(command, [&] { return main->Ended; })) {
        if (command == "pid") {
            std::cout << "pid " << ::getpid() << "\nok" << std::endl;
            continue;
        }
        if (command.compare(0, 5, "path ") == 0 && main->InstallWizard) {
            main->InstallWizard->edPath->Text = AnsiString(command.substr(5).c_str());
        } else if (command == "next" && wizard() && !main->Ended) {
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
    // Ended by a signal: what it did is told unasked.
    if (main && main->Ended && !toldEnded) {
        waitFor([&] { return !running(); });
        report();
    }
    setup::Main = nullptr;
    delete main;
    SetDialogHost(nullptr);
    return 0;
}
