// Named mutexes of the original system, as the programs use them: a guard
// that lets one instance of a program run per user. A named mutex is a
// lock (flock) on the file "<name>.lock" in the user's private runtime
// folder; the kernel lets go of it when the process ends, however it ends.
// The owner removes the file as it lets go (and the runtime folder, when
// that leaves it empty); a file a killed owner left is simply taken by
// the next.
#pragma once
#include <string>

namespace winfs {

// The user's private folder for locks and sockets (on-disk path, no
// trailing "/"): "corvane" in $XDG_RUNTIME_DIR when that is set, else
// "/tmp/corvane-<uid>". The folder is created with mode 0700; one that is
// a link, is not the user's own or is open to others is refused. "" with
// errno when there is no such folder to be had.
std::string RuntimeFolder();

class NamedMutex {
public:
    // Opens the lock of the name and tries to take it, without waiting.
    explicit NamedMutex(const std::string& name);
    // Lets go of the lock.
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // This process holds the lock.
    bool Owned() const { return fd_ >= 0; }
    // Another process held the lock (the mutex "already existed").
    bool AlreadyExisted() const { return existed_; }
    // Why the lock could be neither taken nor found held ("" otherwise).
    const std::string& Error() const { return error_; }
    // The runtime folder the lock lives in ("" when there is none).
    const std::string& Folder() const { return folder_; }
    // While on, the programs this process starts hold the lock with it
    // (they inherit it), and it lasts until the last holder has ended.
    // Once handed on, letting go here leaves the lock file to them; the
    // next taker takes it when none of them is left. False when not owned
    // or the change failed.
    bool HandOn(bool on);
    // In a program started with a lock handed on: lets go of the lock of
    // the name as this process inherited it, and removes the lock file
    // when nobody holds it then.
    static void LetGoInherited(const std::string& name);

private:
    int fd_ = -1;
    bool existed_ = false;
    bool handedOn_ = false;
    std::string folder_;
    std::string path_;
    std::string error_;
};

}  // namespace winfs
