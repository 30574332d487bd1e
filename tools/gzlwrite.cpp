// gzlwrite: writes a data archive "Install.gzl" from plain files, for the
// distribution build and the tests (the installer only reads archives).
//
//   gzlwrite [-LEVEL] ARCHIVE FILE...
//
// LEVEL is the gzip compression level, 0 to 9 (default 9). Each file
// becomes one entry under its plain file name (Shift_JIS, at most 63
// bytes), with its modification time and its bytes packed in the gzip
// format. Layout (integers little-endian):
//
//   header  0  2  "ZL"
//           2  2  0 (not read)
//           4  4  entry count (int32)
//           8  4  0 (not read)
//   entry   0 64  name, NUL-terminated, NUL-padded
//          64  4  time, seconds since 1970-01-01 00:00 UTC (int32)
//          68  4  size of the data (int32)
//          72  -  data: the file in the gzip format
//
// The archive is written beside itself and renamed in; on any failure
// nothing is written and the program ends with 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Cp932.h"
#include "GZipCodec.h"

namespace {

constexpr size_t kNameField = 64;

void putInt32(std::string& out, int64_t v) {
    uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

bool readAll(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool writeAside(const std::string& target, const std::string& data) {
    std::string temp = target + ".tmpXXXXXX";
    int fd = ::mkstemp(&temp[0]);
    if (fd < 0) return false;
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (left > 0 && ok) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

struct Scratch {
    std::string folder;
    ~Scratch() {
        if (folder.empty()) return;
        ::unlink((folder + "/entry.gz").c_str());
        ::rmdir(folder.c_str());
    }
};

int fail(const std::string& what) {
    std::fprintf(stderr, "gzlwrite: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int level = 9;
    int first = 1;
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] >= '0' && argv[1][1] <= '9' && argv[1][2] == '\0') {
        level = argv[1][1] - '0';
        first = 2;
    }
    if (argc - first < 1) return fail("usage: gzlwrite [-LEVEL] ARCHIVE FILE...");
    const std::string archive = argv[first];
    std::vector<std::string> files(argv + first + 1, argv + argc);

    // Each entry's data is packed in a private folder of this run.
    Scratch scratch;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/gzlwrite-XXXXXX";
    if (!::mkdtemp(&folder[0])) return fail("no temporary folder: " + std::string(std::strerror(errno)));
    scratch.folder = folder;
    const std::string packed = folder + "/entry.gz";

    std::string out = "ZL";
    out.append(2, '\0');
    putInt32(out, static_cast<int64_t>(files.size()));
    out.append(4, '\0');
    std::set<std::string> names;
    for (const std::string& file : files) {
        size_t slash = file.rfind('/');
        const std::string plain = slash == std::string::npos ? file : file.substr(slash + 1);
        const std::string name = cp932::fromUtf8(plain);
        if (plain.empty() || plain == "." || plain == ".." || cp932::toUtf8(name) != plain)
            return fail(file + ": not a plain file name in Shift_JIS");
        if (name.size() >= kNameField) return fail(file + ": the name is longer than 63 bytes");
        if (!names.insert(name).second) return fail(file + ": a second entry of the same name");
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(file + ": no such file");
        if (st.st_mtime < INT32_MIN || st.st_mtime > INT32_MAX)
            return fail(file + ": its time does not fit the archive");
        std::string data;
        if (!gzipcodec::PackFile(file, packed, level) || !readAll(packed, data))
            return fail(file + ": cannot be packed");
        if (data.size() > static_cast<size_t>(INT32_MAX)) return fail(file + ": too large");
        std::string field = name;
        field.resize(kNameField, '\0');
        out += field;
        putInt32(out, static_cast<int64_t>(st.st_mtime));
        putInt32(out, static_cast<int64_t>(data.size()));
        out += data;
    }
    if (!writeAside(archive, out)) return fail(archive + ": cannot be written: " + std::strerror(errno));
    return 0;
}
