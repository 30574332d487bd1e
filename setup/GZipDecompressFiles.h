// TGZipDecompressFiles: unpacks Setup's data archive into a folder behind
// the progress window. A thread only in form: Execute hands the unpacking
// to the main thread and waits. The window events run while each file is
// unpacked (its data is read and unpacked on a helper thread meanwhile),
// so the window stays painted through a large file and Cancel is seen; a
// Cancel stops the file being unpacked within a moment (the window says
// it is stopping until then). Created suspended; frees itself when it
// ends.
//
// Exactly one of the notifications ends every run: done (every file
// unpacked, no Cancel), canceled (Cancel at any time before the end) or
// failed (the archive could not be opened, is no archive, is cut short, a
// file in it could not be unpacked or would not fit; the reason and what
// to do were shown in a box first).
#pragma once
#include <functional>
#include <string>

#include "AnsiString.h"
#include "Thread.h"

class TProgressWin;

typedef std::function<void(const AnsiString& Path)> TFileDecompressedEvent;

class TGZipDecompressFiles : public TThread {
public:
    TGZipDecompressFiles();
    ~TGZipDecompressFiles() override;
    AnsiString ClassName() const override { return "TGZipDecompressFiles"; }

    // The archive and the folder it is unpacked into; gzip.dll is loaded
    // from LibraryFolder (Setup's folder; the destination folder when
    // empty). Paths are Shift_JIS.
    void SetFiles(const AnsiString& ArchivePath, const AnsiString& DestFolder,
                  const AnsiString& LibraryFolder = AnsiString());
    void SetEvents(TFileDecompressedEvent OnFileDecompressed, TNotifyEvent OnDone, TNotifyEvent OnCanceled,
                   TNotifyEvent OnFailed);

    // The unpacking itself (main thread).
    void DecompressFiles();
    // The progress window while the unpacking runs (NULL before and after).
    TProgressWin* ProgressWindow() const { return progress_; }

    // Called on the unpacking's helper thread after each piece of an
    // entry is written (the entry's name, the bytes written so far): a
    // watcher's (a test's) hold on the unpacking. Empty by default.
    static std::function<void(const std::string& Entry, long long Written)> PieceHook;

protected:
    void Execute() override;

private:
    void Fail(const AnsiString& Message);

    AnsiString archivePath_;
    AnsiString destFolder_;
    AnsiString libraryFolder_;
    TFileDecompressedEvent onFileDecompressed_;
    TNotifyEvent onDone_;
    TNotifyEvent onCanceled_;
    TNotifyEvent onFailed_;
    TProgressWin* progress_ = nullptr;
};
