#include "VersionBlock.h"

#include <cstdio>
#include <cstring>

#include "FileDescriptors.h"
#include "FileSystem.h"

namespace winver {

namespace {

// The marker, each byte XOR 0x5A. The key is read through a volatile so the
// compiler cannot fold the decoded bytes back into the binary.
const unsigned char kScrambledMarker[] = {0x25, 0x19, 0x35, 0x28, 0x2C, 0x3B, 0x34, 0x3F, 0x0C, 0x3F, 0x28,
                                          0x29, 0x33, 0x35, 0x34, 0x18, 0x36, 0x35, 0x39, 0x31, 0x25};
volatile unsigned char kMarkerKey = 0x5A;

// The largest block accepted; a marker not closed within it is no block.
constexpr size_t kMaxBlock = 64 * 1024;

// Parses the values after a marker. Returns 1 for a well-formed block, 0
// for a malformed one, -1 when the bytes end before the block does.
int ParseValues(std::string_view rest, VersionValues& values) {
    values.clear();
    size_t i = 0;
    for (;;) {
        if (i > kMaxBlock) return 0;
        size_t nameEnd = rest.find('\0', i);
        if (nameEnd == std::string_view::npos) return rest.size() - i > kMaxBlock ? 0 : -1;
        if (nameEnd == i) return values.empty() ? 0 : 1;  // the closing NUL
        size_t valueEnd = rest.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos) return rest.size() - i > kMaxBlock ? 0 : -1;
        values.emplace_back(std::string(rest.substr(i, nameEnd - i)),
                            std::string(rest.substr(nameEnd + 1, valueEnd - nameEnd - 1)));
        i = valueEnd + 1;
    }
}

}  // namespace

std::string BlockMarker() {
    std::string m;
    for (unsigned char c : kScrambledMarker) m += static_cast<char>(c ^ kMarkerKey);
    return m;
}

bool ParseVersionBlock(std::string_view bytes, VersionValues& values) {
    const std::string marker = BlockMarker();
    size_t at = 0;
    while ((at = bytes.find(marker, at)) != std::string_view::npos) {
        if (ParseValues(bytes.substr(at + marker.size()), values) == 1) return true;
        at += 1;
    }
    values.clear();
    return false;
}

bool ReadVersionBlock(std::string_view cp932Path, VersionValues& values) {
    values.clear();
    FILE* f = winfs::FOpen(cp932Path, "rb");
    if (!f) return false;
    // Scanned in chunks. What stays in the window between chunks: a marker
    // whose block goes on in the next chunk, or else the bytes that may be
    // the start of a marker cut by the chunk boundary.
    const std::string marker = BlockMarker();
    std::string window;
    std::vector<char> chunk(1 << 20);
    bool found = false;
    for (;;) {
        size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
        bool atEnd = n < chunk.size();
        window.append(chunk.data(), n);
        size_t pending = std::string::npos;
        for (size_t at = 0; (at = window.find(marker, at)) != std::string::npos; ++at) {
            int r = ParseValues(std::string_view(window).substr(at + marker.size()), values);
            if (r == 1) {
                found = true;
                break;
            }
            if (r == -1 && !atEnd) {
                pending = at;
                break;
            }
        }
        if (found || atEnd) break;
        if (pending != std::string::npos) window.erase(0, pending);
        else if (window.size() >= marker.size()) window.erase(0, window.size() - (marker.size() - 1));
    }
    std::fclose(f);
    if (!found) values.clear();
    return found;
}

}  // namespace winver
