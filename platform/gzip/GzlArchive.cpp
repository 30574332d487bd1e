#include "GzlArchive.h"

#include <cerrno>
#include <chrono>
#include <atomic>
#include <future>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "Cp932.h"
#include "FileDescriptors.h"
#include "FileHandle.h"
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

// The number of the process that made a private name: stem + ".tmp" +
// digits + "-" + the rest; 0 when the name is no such name.
long ownerOf(const std::string& name, const std::string& stem) {
    const std::string head = stem + ".tmp";
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return 0;
    long pid = 0;
    size_t i = head.size();
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (name[i] - '0');
    if (i == head.size() || i >= name.size() || name[i] != '-') return 0;
    return pid;
}

bool processGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A private folder (stem + ".tmp" + pid + "-XXXXXX") in base; "" on failure.
std::string makePrivateFolder(std::string base, const std::string& stem) {
    base = winfs::NativePath(base);
    if (base.empty()) return std::string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string tmpl = base + "/" + winfs::NativePath(stem) + ".tmp" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(&tmpl[0])) return std::string();
    return winfs::SystemPath(tmpl) + "/";
}

// The bytes an ordinary user may still write in the folder.
long long systemFreeSpace(const std::string& folder) {
    struct statvfs st;
    if (::statvfs(winfs::NativePath(folder).c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

// The size an entry's data declares: the length its last gzip member
// gives. The archive's entries are below 4 GB (the writer refuses larger
// files), so the length, kept modulo 4 GB, is the size itself. -1 when
// the data is too short to hold a member.
long long declaredSize(const std::string& data) {
    if (data.size() < 18) return -1;
    return static_cast<long long>(static_cast<uint32_t>(int32At(data.data() + data.size() - 4)));
}

// A private folder for the scratch file, removed with it.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::string base = winfs::TempFolder();
        if (base.empty()) return;
        RemoveDeadUnpackFolders(base, "gzl");
        std::string folder = makePrivateFolder(base, "gzl");
        if (!folder.empty()) folder_ = folder.substr(0, folder.size() - 1);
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
    const int32_t count = int32At(header + 4);
    if (count < 0) return TGzlStatus::BadFormat;
    ScratchFolder scratch;
    if (!scratch.Ok()) return TGzlStatus::NoTempFolder;
    if (events.Started) events.Started(count);

    std::string destination = folder;
    if (!destination.empty() && destination.back() != '/') destination += '/';
    const std::function<long long(const std::string&)> freeSpace =
        events.FreeSpace ? events.FreeSpace : std::function<long long(const std::string&)>(systemFreeSpace);
    std::string data;
    for (int32_t unpackedCount = 0;; ++unpackedCount) {
        char entry[kEntryHeaderSize];
        if (unpackedCount == count) {
            // The header counts every entry: anything after the last of
            // them is an entry the count does not know of.
            char more;
            if (entryName) entryName->clear();
            return readExactly(fd, &more, 1) ? TGzlStatus::TooManyEntries : TGzlStatus::Done;
        }
        if (!readExactly(fd, entry, sizeof entry)) {
            // Fewer entries than the header counts: the archive was cut
            // short at an entry's end.
            if (entryName) entryName->clear();
            return TGzlStatus::ShortData;
        }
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
        // What a killed unpacking of this file left beside it.
        winfs::RemoveStaleTemporaries(path);
        std::atomic<bool> stop{false};
        auto unpack = [&]() {
            data.resize(static_cast<size_t>(size));
            if (!readExactly(fd, &data[0], data.size())) return TGzlStatus::ShortData;
            const long long declared = declaredSize(data);
            const long long free = freeSpace(destination);
            if (declared >= 0 && free >= 0 && declared > free) return TGzlStatus::NoSpace;
            long long limit = declared;
            if (free >= 0 && (limit < 0 || free < limit)) limit = free;
            if (!winfs::WriteWholeFile(scratch.File(), data)) return TGzlStatus::UnpackFailed;
            const auto watch = [&](long long written) {
                if (events.Piece) events.Piece(written);
                return !stop.load();
            };
            switch (gzip.DecompressWatched(scratch.File(), path, limit, watch)) {
            case TGZipLibrary::Unpacked::Done: return TGzlStatus::Done;
            case TGZipLibrary::Unpacked::Stopped: return TGzlStatus::Stopped;
            case TGZipLibrary::Unpacked::TooLarge:
                return declared >= 0 && limit == declared ? TGzlStatus::TooLarge : TGzlStatus::NoSpace;
            case TGZipLibrary::Unpacked::Failed: break;
            }
            return TGzlStatus::UnpackFailed;
        };
        TGzlStatus unpacked;
        if (events.Busy) {
            std::future<TGzlStatus> work = std::async(std::launch::async, unpack);
            while (work.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                if (!events.Busy()) stop.store(true);
            unpacked = work.get();
        } else {
            unpacked = unpack();
        }
        if (unpacked != TGzlStatus::Done) return unpacked;
        winfs::SetModificationTime(path, static_cast<std::time_t>(time));
        if (events.Unpacked) events.Unpacked(path);
        // A stop asked for as the entry ended: nothing further is unpacked.
        if (stop.load()) return TGzlStatus::Stopped;
    }
}

// What the user does about a damaged distribution.
#define Damaged \
    "インストール用のデータファイルが壊れています。配布元から入手し直して、もう一度インストールしてください。"

const char* GzlStatusMessage(TGzlStatus status) {
    switch (status) {
    case TGzlStatus::Done:
    case TGzlStatus::Stopped: return "";
    case TGzlStatus::CannotOpen:
        return "データファイルを開けません。\r\nファイルが読み取れる場所にあるか確かめてから、もう一度インストールしてください。";
    case TGzlStatus::BadFormat:
        return "ファイル形式が不正です\r\n" Damaged;
    case TGzlStatus::NoTempFolder:
        return "一時パスの取得に失敗しました。\r\n一時フォルダに書き込めるか確かめてから、もう一度インストールしてください。";
    case TGzlStatus::ShortData:
        return "データファイルが途中で切れています。\r\n" Damaged;
    case TGzlStatus::TooManyEntries:
        return "データファイルに、記されたファイル数より多くのデータがあります。\r\n" Damaged;
    case TGzlStatus::BadName: return "ファイル名が不正なため解凍を中止しました。\r\n" Damaged;
    case TGzlStatus::UnpackFailed: return "ファイルの解凍に失敗しました。\r\n" Damaged;
    case TGzlStatus::TooLarge:
        return "ファイルがデータファイルに記された大きさを超えるため、解凍を中止しました。\r\n" Damaged;
    case TGzlStatus::NoSpace:
        return "ディスクの空き容量が足りないため、解凍を中止しました。\r\n"
               "空き容量を増やしてから、もう一度インストールしてください。";
    }
    return "";
}

std::string MakeUnpackFolder(const std::string& folder, const std::string& stem) {
    RemoveDeadUnpackFolders(folder, stem);
    return makePrivateFolder(folder, stem);
}

int RemoveDeadUnpackFolders(const std::string& folder, const std::string& stem) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::vector<std::string> names;
    if (!winfs::ListFolder(base.empty() ? std::string(".") : base, names)) return 0;
    int removed = 0;
    for (const std::string& n : names) {
        const long pid = ownerOf(n, stem);
        if (pid == 0 || !processGone(pid)) continue;
        winfs::FileStatus st;
        // Only a folder: a file or link of that name is not one of these.
        if (!winfs::LinkStatusOf(base + n, st) || !st.isFolder || st.isLink) continue;
        if (winfs::RemoveTree(base + n)) ++removed;
    }
    return removed;
}
