// The mail program's objects (its options, its mail store and its send
// window) on a data folder of the benchmark's own, made as the program
// makes them and deleted in the reverse order.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "DocManagerForm.h"
#include "Forms.h"
#include "MainPaths.h"
#include "MainRoadSupport.h"
#include "SendMailForm.h"
#include "UnitDM.h"

namespace bench {

class MailProgram {
public:
    // Program files under root/program, data under root/data, the
    // registry under root/registry.
    explicit MailProgram(const std::string& root) {
        paths_.SetExePath(AnsiString(root + "/program"));
        paths_.SetDataPath(AnsiString(root + "/data"));
        std::filesystem::create_directories(root + "/program");
        std::filesystem::create_directories(root + "/data");
        setenv("CORVANE_REGISTRY_DIR", (root + "/registry").c_str(), 1);
        MainPaths = &paths_;
        if (!road::PrepareFolders()) throw std::runtime_error("cannot prepare the data folder");
        DM = new TDM(nullptr);
        DocManager = new TDocManager(Application);
        SendMail = new TSendMail(Application);
    }
    ~MailProgram() {
        delete SendMail;
        SendMail = nullptr;
        delete DocManager;
        DocManager = nullptr;
        delete DM;
        DM = nullptr;
        MainPaths = nullptr;
    }
    MailProgram(const MailProgram&) = delete;
    MailProgram& operator=(const MailProgram&) = delete;

private:
    TMainPaths paths_;
};

}  // namespace bench
