// Named mutexes of the original system, as the programs use them: a guard
// that lets one instance of a program run per user. A named mutex is a
// lock (flock) on the file "<name>.lock" in the user's private lock
// folder; the kernel lets go of it when the process ends, however it ends.
// The owner removes the file as it lets go (and the lock folder and its
// "corvane/locks", when that leaves them empty); a file a killed owner
// left is simply taken by the next.
//
// The lock folder lies below the user's home, where no other user can
// make it first: one place for the user on this machine whatever the
// session (a desktop session, su, cron and a remote login all meet
// there, with or without a runtime folder). The folder names the
// machine, so only this machine's processes meet in it: processes of one
// home on two machines neither block each other nor look for each
// other's sockets. The lock is flock's, which belongs to the open file
// (as the data folder's open-file-description record locks do), so a
// program started with the descriptor holds it too; a process's own
// fcntl record lock would not pass on, and any close of the file in the
// process would let it go. On a home over NFS Linux takes flock to the
// server's lock manager as a record lock (or keeps it on this machine
// with local_lock): either way it holds among this machine's processes
// and is let go as the process ends. A server without locking refuses
// it, and the error says to point XDG_STATE_HOME at a local folder.
#pragma once
#include <string>

namespace winfs {

// The user's private folder for locks and sockets (on-disk path, no
// trailing "/"): "corvane/locks/<host>" in the XDG state folder
// ($XDG_STATE_HOME when it is an absolute path, else ~/.local/state),
// <host> the first label of the machine's name. "" without a home.
std::string LockFolderName();
// The lock folder, made when missing (mode 0700, with the folders above
// it that are missing). Each folder of "corvane/locks/<host>" must be a
// real folder (no link) of the user's own that no other user can write,
// the last closed to others altogether. "" when there is no such folder
// to be had, with what is wrong and what to do (Shift_JIS, naming the
// folder) in *why.
std::string LockFolder(std::string* why = nullptr);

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
    // Why the lock could be neither taken nor found held, naming the
    // folder or file at fault and what the user can do (Shift_JIS; ""
    // otherwise).
    const std::string& Error() const { return error_; }
    // The lock folder the lock lives in ("" when there is none).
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
