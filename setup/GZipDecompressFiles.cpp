#include "GZipDecompressFiles.h"

#include <cstring>

#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GZipLibrary.h"
#include "GzlArchive.h"
#include "ProgressWinFrom.h"
#include "SysUtils.h"
#include "WinDefs.h"

std::function<void(const std::string&, long long)> TGZipDecompressFiles::PieceHook;

TGZipDecompressFiles::TGZipDecompressFiles() : TThread(true) { FreeOnTerminate = true; }

TGZipDecompressFiles::~TGZipDecompressFiles() {
    Terminate();
    delete progress_;
}

void TGZipDecompressFiles::SetFiles(const AnsiString& ArchivePath, const AnsiString& DestFolder,
                                    const AnsiString& LibraryFolder) {
    archivePath_ = ArchivePath;
    destFolder_ = DestFolder;
    libraryFolder_ = LibraryFolder.IsEmpty() ? DestFolder : LibraryFolder;
}

void TGZipDecompressFiles::SetEvents(TFileDecompressedEvent OnFileDecompressed, TNotifyEvent OnDone,
                                     TNotifyEvent OnCanceled, TNotifyEvent OnFailed) {
    onFileDecompressed_ = std::move(OnFileDecompressed);
    onDone_ = std::move(OnDone);
    onCanceled_ = std::move(OnCanceled);
    onFailed_ = std::move(OnFailed);
}

namespace {

// The archive keeps no file modes: an unpacked file that is a program or
// library of this system (an ELF image) is made executable, so that the
// installed copies can be started.
// Looking costs the file its access time, which is put back: an unpacked
// file carries the entry's time as its access and write time.
void MakeProgramsExecutable(const std::string& path) {
    winfs::File file;
    winfs::FileStatus before;
    if (!file.Open(path, winfs::File::ReadOnly) || !file.Status(before)) return;
    char magic[4] = {};
    const bool elf = file.ReadAt(magic, 4, 0) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
    file.SetTimesNs(before.accessedNs, before.modifiedNs);
    file.Close();
    if (elf) winfs::SetPermissions(path, 0755);
}

}  // namespace

void TGZipDecompressFiles::Execute() {
    Synchronize([this] { DecompressFiles(); });
}

void TGZipDecompressFiles::Fail(const AnsiString& Message) {
    Application->MessageBox(Message.c_str(), "", MB_ICONINFORMATION);
    if (onFailed_) onFailed_(this);
}

void TGZipDecompressFiles::DecompressFiles() {
    TGZipLibrary gzip;
    if (!gzip.Load(libraryFolder_.c_str())) {
        Fail(AnsiString(gzip.Error().c_str()));
        return;
    }

    TGzlEvents events;
    events.Started = [this](int32_t count) {
        progress_ = new TProgressWin(nullptr);
        progress_->Start("ファイルを解凍しています", count, this);
        progress_->Show();
        Application->ProcessMessages();
    };
    std::string current;
    if (PieceHook) {
        const auto hook = PieceHook;
        events.Piece = [hook, &current](long long written) { hook(current, written); };
    }
    events.Entry = [this, &current](const std::string& name) {
        if (Terminated) return false;
        current = name;
        // The name fits the status line: entry names are at most 63 bytes.
        if (progress_) progress_->SetStatus(AnsiString(name.c_str()) + "を解凍中");
        return true;
    };
    // The window stays alive (painted, its picture turning, Cancel
    // heard) while a large entry is unpacked; Cancel stops the entry.
    events.Busy = [this] {
        Application->ProcessMessages();
        return !Terminated;
    };
    int unpacked = 0;
    events.Unpacked = [this, &unpacked](const std::string& path) {
        ++unpacked;
        MakeProgramsExecutable(path);
        if (onFileDecompressed_) onFileDecompressed_(AnsiString(path.c_str()));
        if (progress_) progress_->StepIt();
        Application->ProcessMessages();
    };

    std::string entryName;
    const TGzlStatus status =
        UnpackGzlArchive(gzip, archivePath_.c_str(), IncludeTrailingPathDelimiter(destFolder_).c_str(), events,
                         &entryName);

    // The window goes before anything else is said: the run is over.
    delete progress_;
    progress_ = nullptr;

    switch (status) {
    case TGzlStatus::Done:
        // A Cancel heard as the last entry ended still cancels.
        if (Terminated) {
            if (onCanceled_) onCanceled_(this);
        } else if (unpacked == 0) {
            // A distribution always holds the task container: an archive
            // with nothing in it (a count of 0) is a damaged one.
            Fail(GzlStatusMessage(TGzlStatus::BadFormat));
        } else if (onDone_) {
            onDone_(this);
        }
        break;
    case TGzlStatus::Stopped:
        if (onCanceled_) onCanceled_(this);
        break;
    case TGzlStatus::BadName:
    case TGzlStatus::UnpackFailed:
    case TGzlStatus::ShortData:
    case TGzlStatus::TooLarge:
    case TGzlStatus::NoSpace:
        // The entry's name, where one is at fault (an archive cut short
        // after a whole entry names none).
        Fail(entryName.empty() ? AnsiString(GzlStatusMessage(status))
                               : AnsiString(GzlStatusMessage(status)) + "\r\n" + AnsiString(entryName.c_str()));
        break;
    default:
        Fail(GzlStatusMessage(status));
        break;
    }
}
