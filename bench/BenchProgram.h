// The mail program's objects (road::ProgramObjects) on a data folder of
// the benchmark's own.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "MainPaths.h"
#include "MainRoadSupport.h"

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
        objects_ = std::make_unique<road::ProgramObjects>();
    }
    ~MailProgram() {
        objects_.reset();
        MainPaths = nullptr;
    }
    MailProgram(const MailProgram&) = delete;
    MailProgram& operator=(const MailProgram&) = delete;

private:
    TMainPaths paths_;
    std::unique_ptr<road::ProgramObjects> objects_;
};

}  // namespace bench
