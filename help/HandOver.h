// THandOver: one help viewer per user. The first start holds the named
// mutex "LN_Running" (a lock in the user's private lock folder, kept
// until the process ends) and listens on a local socket beside it. A
// later start finds the mutex held, hands over one line (its program
// path) on that socket and ends; the first start notes that a hand-over
// came (Exists) until its main window takes it (Delete). Only the user
// can reach the folder, so only the user's own starts are heard.
#pragma once
#include <memory>

#include "Classes.h"

class QLocalServer;
namespace winfs {
class NamedMutex;
}

class THandOver : public TObject {
public:
    enum TRole {
        hrFirst,   // this start holds the mutex and listens
        hrLater,   // another start holds it: hand over and end
        hrFailed,  // no mutex to be had (Error says why)
    };

    // Takes the mutex of the name; the first start starts listening.
    explicit THandOver(const AnsiString& Name);
    ~THandOver() override;
    AnsiString ClassName() const override { return "THandOver"; }

    // A later start: sends the line to the first start, waiting up to
    // TimeoutMs for it to listen. False with Error when it could not.
    bool Send(const AnsiString& Line, int TimeoutMs = 5000);
    // The first start: a hand-over has come and has not been taken.
    bool Exists() const { return pending_; }
    // Takes the hand-over.
    void Delete() { pending_ = false; }
    // The line of the last hand-over.
    AnsiString GetLastLine() const { return lastLine_; }

    TRole Role;
    AnsiString Error;

private:
    void accept();
    std::unique_ptr<winfs::NamedMutex> mutex_;
    QLocalServer* server_ = nullptr;
    std::string socketPath_;
    bool pending_ = false;
    AnsiString lastLine_;
};

// The hand-over of the running program (set by its entry function).
extern THandOver* HandOver;
