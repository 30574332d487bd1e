#include "NamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "FileSystem.h"
#include "SpecialFolders.h"

namespace winfs {

namespace {

// The machine's name as one folder name: its first label (the socket
// paths beside the locks stay short).
std::string hostFolderName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    std::string host(name, ::strcspn(name, "."));
    for (char& c : host)
        if (c == '/') c = '_';
    return host.empty() ? std::string("localhost") : host;
}

// What to do about a folder that is there but unfit, and about one that
// cannot be made.
#define RemoveOrMakePrivate                                                                                    \
    "このフォルダを取り除くか、自分だけが使えるフォルダ（所有者が自分で、ほかのユーザーに権限のないもの）にして" \
    "から、もう一度実行してください。"
#define ChooseAnother                                                                                      \
    "ホームフォルダに書き込めるか確かめるか、環境変数XDG_STATE_HOMEに自分だけが書き込めるフォルダを指定して" \
    "から、もう一度実行してください。"

std::string shown(const std::string& native) { return "「" + SystemPath(native) + "」"; }

// A lock file that cannot be opened or locked (a home over NFS without
// its lock manager refuses every lock).
std::string lockFileError(const std::string& path, int err) {
    const std::string why = std::strerror(err);
    return "ロックファイル" + shown(path) + "を使えません（" + why +
           "）。\r\nロックの使えない場所（ロックなしでマウントしたNFSなど）のときは、環境変数XDG_STATE_HOMEに"
           "このコンピューターのローカルなフォルダを指定してから、もう一度実行してください。";
}

// A folder of the lock folder's path, made when missing: a real folder
// (no link), the user's own, closed to others' writing (closed to them
// altogether for the last). "" when it is fit, else what is wrong;
// *vanished when it or the folder above it went meanwhile (an owner
// letting go removes the lock folder's empty folders).
std::string fitFolder(const std::string& path, bool last, bool* vanished) {
    *vanished = false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        const std::string why = std::strerror(errno);
        *vanished = errno == ENOENT;
        return "ロック用のフォルダ" + shown(path) + "を作成できません（" + why + "）。\r\n" ChooseAnother;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const std::string why = std::strerror(errno);
        *vanished = errno == ENOENT;
        return "ロック用のフォルダ" + shown(path) + "を調べられません（" + why + "）。\r\n" ChooseAnother;
    }
    const char* fault = nullptr;
    if (S_ISLNK(st.st_mode)) fault = "がシンボリックリンクです。";
    else if (!S_ISDIR(st.st_mode)) fault = "がフォルダではありません。";
    else if (st.st_uid != ::geteuid()) fault = "がほかのユーザーのものです。";
    else if ((st.st_mode & (last ? 077 : 022)) != 0) fault = "がほかのユーザーにも開かれています。";
    if (!fault) return std::string();
    return "ロック用のフォルダ" + shown(path) + fault + "\r\n" RemoveOrMakePrivate;
}

// mkdir -p of the folders above the lock folder's own, owner-only for
// those it makes.
void makeParents(const std::string& native) {
    for (size_t i = 1; i < native.size(); ++i)
        if (native[i] == '/') ::mkdir(native.substr(0, i).c_str(), 0700);
    ::mkdir(native.c_str(), 0700);
}

}  // namespace

std::string LockFolderName() {
    const std::string base = XdgBaseFolder("XDG_STATE_HOME", ".local/state");
    return base.empty() ? std::string() : base + "/corvane/locks/" + hostFolderName();
}

std::string LockFolder(std::string* why) {
    const std::string base = XdgBaseFolder("XDG_STATE_HOME", ".local/state");
    if (base.empty()) {
        if (why) *why = "ロック用のフォルダを置くホームフォルダがわかりません。\r\n" ChooseAnother;
        return std::string();
    }
    const std::string names[] = {"corvane", "locks", hostFolderName()};
    std::string fault;
    for (int attempt = 0; attempt < 100; ++attempt) {
        makeParents(base);
        std::string folder = base;
        bool vanished = false;
        for (const std::string& name : names) {
            folder += "/" + name;
            fault = fitFolder(folder, &name == &names[2], &vanished);
            if (!fault.empty()) break;
        }
        if (fault.empty()) return folder;
        if (!vanished) break;
    }
    if (why) *why = fault;
    return std::string();
}

NamedMutex::NamedMutex(const std::string& name) {
    // The owner removes the lock file (and the folders, when that leaves
    // them empty) as it lets go: a file opened just before that is no
    // longer the lock of the name, and a folder may be gone between its
    // making and the open. Each is tried again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        folder_ = LockFolder(&error_);
        if (folder_.empty()) return;
        path_ = folder_ + "/" + name + ".lock";
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            error_ = lockFileError(path_, errno);
            return;
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) existed_ = true;
            else error_ = lockFileError(path_, err);
            return;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
    error_ = lockFileError(path_, EAGAIN);
}

bool NamedMutex::HandOn(bool on) {
    if (fd_ < 0 || ::fcntl(fd_, F_SETFD, on ? 0 : FD_CLOEXEC) != 0) return false;
    if (on) handedOn_ = true;
    return true;
}

void NamedMutex::LetGoInherited(const std::string& name) {
    const std::string folder = LockFolder();
    if (folder.empty()) return;
    struct stat named {};
    if (::stat((folder + "/" + name + ".lock").c_str(), &named) != 0) return;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    std::vector<int> held;
    while (const dirent* e = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        struct stat st {};
        if (end == e->d_name || *end != '\0' || fd < 3 || fd == ::dirfd(fds)) continue;
        if (::fstat(static_cast<int>(fd), &st) == 0 && st.st_ino == named.st_ino && st.st_dev == named.st_dev)
            held.push_back(static_cast<int>(fd));
    }
    ::closedir(fds);
    for (int fd : held) ::close(fd);
    // Taken and let go at once: the file goes, unless another holds it.
    NamedMutex again(name);
}

NamedMutex::~NamedMutex() {
    if (fd_ < 0) return;
    if (handedOn_) {
        // A program started meanwhile may hold it still: its file stays.
        ::close(fd_);
        return;
    }
    // Removed while still held: nothing of the lock is left behind, nor
    // of the lock folder and its "corvane/locks" when that leaves them
    // empty (the state folder itself stays).
    ::unlink(path_.c_str());
    ::close(fd_);
    std::string folder = folder_;
    for (int level = 0; level < 3 && ::rmdir(folder.c_str()) == 0; ++level) folder.erase(folder.rfind('/'));
}

}  // namespace winfs
