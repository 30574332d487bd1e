#include "GzlArchive.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Cp932.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "GZipLibrary.h"
#include "SpecialFolders.h"

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kEntryHeaderSize = 72;
constexpr size_t kNameSize = 64;

int32_t int32At(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<int32_t>(v);
}

// Reads exactly len bytes; false at an end before them.
bool readExactly(int fd, char* buf, size_t len) {
    size_t got = 0;
    while (got < len) {
        ssize_t n = ::read(fd, buf + got, len - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           cp932::isValid(name);
}

// A private folder for the scratch file, removed with it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string base = winfs::NativePath(winfs::TempFolder());
        if (base.empty()) return;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        std::string tmpl = base + "/gzl-XXXXXX";
        if (::mkdtemp(&tmpl[0])) folder_ = winfs::SystemPath(tmpl);
    }
    ~ScratchFolder() {
        if (folder_.empty()) return;
        winfs::RemoveFile(File());
        winfs::RemoveFolder(folder_);
    }
    bool Ok() const { return !folder_.empty(); }
    std::string File() const { return folder_ + "/entry.gz"; }

private:
    std::string folder_;
};

}  // namespace

TGzlStatus UnpackGzlArchive(const TGZipLibrary& gzip, const std::string& archive, const std::string& folder,
                            const TGzlEvents& events, std::string* entryName) {
    int fd = winfs::Open(archive, O_RDONLY);
    if (fd < 0) return TGzlStatus::CannotOpen;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    char header[kHeaderSize];
    if (!readExactly(fd, header, sizeof header) || header[0] != 'Z' || header[1] != 'L') return TGzlStatus::BadFormat;
    ScratchFolder scratch;
    if (!scratch.Ok()) return TGzlStatus::NoTempFolder;
    if (events.Started) events.Started(int32At(header + 4));

    std::string destination = folder;
    if (!destination.empty() && destination.back() != '/') destination += '/';
    std::string data;
    for (;;) {
        char entry[kEntryHeaderSize];
        if (!readExactly(fd, entry, sizeof entry)) return TGzlStatus::Done;
        const size_t nameLength = ::strnlen(entry, kNameSize);
        const std::string name(entry, nameLength);
        if (entryName) *entryName = name;
        if (events.Entry && !events.Entry(name)) return TGzlStatus::Stopped;
        if (nameLength == kNameSize || !isPlainName(name)) return TGzlStatus::BadName;
        const int32_t time = int32At(entry + 64);
        const int32_t size = int32At(entry + 68);
        // A size beyond the end of the file is short data, found before
        // anything is read or allocated for it.
        struct stat st;
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (size < 0 || at < 0 || ::fstat(fd, &st) != 0 || st.st_size - at < size) return TGzlStatus::ShortData;
        const std::string path = destination + name;
        auto unpack = [&]() {
            data.resize(static_cast<size_t>(size));
            if (!readExactly(fd, &data[0], data.size())) return TGzlStatus::ShortData;
            if (!winfs::WriteWholeFile(scratch.File(), data) || !gzip.Decompress(scratch.File(), path))
                return TGzlStatus::UnpackFailed;
            return TGzlStatus::Done;
        };
        TGzlStatus unpacked;
        if (events.Busy) {
            std::future<TGzlStatus> work = std::async(std::launch::async, unpack);
            while (work.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) events.Busy();
            unpacked = work.get();
        } else {
            unpacked = unpack();
        }
        if (unpacked != TGzlStatus::Done) return unpacked;
        winfs::SetModificationTime(path, static_cast<std::time_t>(time));
        if (events.Unpacked) events.Unpacked(path);
    }
}

const char* GzlStatusMessage(TGzlStatus status) {
    switch (status) {
    case TGzlStatus::Done:
    case TGzlStatus::Stopped: return "";
    case TGzlStatus::CannotOpen: return "データファイルを開けません";
    case TGzlStatus::BadFormat: return "ファイル形式が不正です";
    case TGzlStatus::NoTempFolder: return "一時パスの取得に失敗";
    case TGzlStatus::ShortData: return "TGZipDecompressFiles::DecompressFiles ファイルの取得に失敗";
    case TGzlStatus::BadName: return "ファイル名が不正なため解凍を中止しました";
    case TGzlStatus::UnpackFailed: return "ファイルの解凍に失敗しました";
    }
    return "";
}
