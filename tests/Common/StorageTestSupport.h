// Helpers of the record-table, text-store and counter-file tests: folder
// listings, an error log of the test's own, a file-size limit standing for
// a full disk, and a folder the test cannot write to.
#pragma once
#include <algorithm>
#include <csignal>
#include <grp.h>
#include <memory>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "TestSupport.h"
#include "UnitExcepInfo.h"
#include "vcl.h"

namespace storage_test {

// The names in a folder other than "." and "..", sorted.
inline std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names, r;
    winfs::ListFolder(dir, names);
    for (auto& n : names)
        if (n != "." && n != "..") r.push_back(n);
    std::sort(r.begin(), r.end());
    return r;
}

// The program's error log, in a folder of the test, for the test's time.
class ErrorLogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ExceptionInfo;
        log_ = std::make_unique<TExceptionInfo>(AnsiString(logDir_.file("Error.log")));
        ExceptionInfo = log_.get();
    }
    void TearDown() override { ExceptionInfo = saved_; }
    std::string LogText() {
        std::string s;
        winfs::ReadWholeFile(logDir_.file("Error.log"), s);
        return s;
    }
    TempDir dir_;

private:
    TempDir logDir_;
    TExceptionInfo* saved_ = nullptr;
    std::unique_ptr<TExceptionInfo> log_;
};

// While alive, no file of this process can grow past `bytes` (writes
// beyond fail with EFBIG instead of raising SIGXFSZ): a full disk that
// needs no privilege.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    struct rlimit saved_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Runs f where `folder` cannot be written to: for an ordinary user with
// the folder's write bits taken away; for root (whom permission bits do not
// stop) in a child process that has become the unprivileged user "nobody"
// (the folder's parent made searchable for it). f's result, 0..255, comes
// back; 255 when the child could not run.
inline int RunWithFolderReadOnly(const std::string& folder, const std::function<int()>& f) {
    struct stat st;
    if (!winfs::Stat(folder, st)) return 255;
    ::chmod(winfs::NativePath(folder).c_str(), 0555);
    int result = 255;
    if (::geteuid() != 0) {
        result = f();
    } else {
        std::string parent = folder.substr(0, folder.rfind('/'));
        struct stat pst;
        bool haveParent = !parent.empty() && winfs::Stat(parent, pst);
        if (haveParent) ::chmod(winfs::NativePath(parent).c_str(), 0755);
        fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(255);
            _exit(f() & 0xFF);
        }
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result = WEXITSTATUS(status);
        if (haveParent) ::chmod(winfs::NativePath(parent).c_str(), pst.st_mode & 07777);
    }
    ::chmod(winfs::NativePath(folder).c_str(), st.st_mode & 07777);
    return result;
}

}  // namespace storage_test
