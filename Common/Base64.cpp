/*
 * Encodes and decodes Base64 between streams. The encoder reads three bytes at a time and writes
 * four alphabet characters through LineWriter, which breaks the output into lines. The decoder
 * reads four non-blank characters at a time and writes up to three bytes.
 */
#include "Base64.h"

#include <cstring>

namespace {

// Index 64 is the padding character, so Base64Index maps '=' to 64.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

class LineWriter {
public:
    LineWriter(std::ostream& out, int lineLength, const char* lineEnd)
        : out_(out), lineLength_(lineLength), lineEnd_(lineEnd ? lineEnd : "\n") {}
    void Put(char c) {
        out_.put(c);
        // A line length of -1 turns line breaking off, and count_ then never moves.
        if (lineLength_ == -1) return;
        if (++count_ >= lineLength_) {
            out_ << lineEnd_;
            count_ = 0;
        }
    }

private:
    std::ostream& out_;
    int lineLength_;
    const char* lineEnd_;
    int count_ = 0;
};

}  // namespace

int Base64Index(char c) {
    if (c == '\0') return -1;
    const char* p = std::strchr(kAlphabet, c);
    return p ? static_cast<int>(p - kAlphabet) : -1;
}

void Base64EncodeStream(std::istream& in, std::ostream& out, int lineLength, const char* lineEnd) {
    LineWriter w(out, lineLength, lineEnd);
    for (;;) {
        unsigned char b[3] = {0, 0, 0};
        in.read(reinterpret_cast<char*>(b), 3);
        const std::streamsize n = in.gcount();
        if (n <= 0) break;
        w.Put(kAlphabet[b[0] >> 2]);
        w.Put(kAlphabet[((b[0] & 3) << 4) | (b[1] >> 4)]);
        // For the two bytes "Ma" (n = 2), the indexes 19, 22 and 4 give "TWE", and the missing
        // third byte gives "=".
        w.Put(n > 1 ? kAlphabet[((b[1] & 15) << 2) | (b[2] >> 6)] : '=');
        w.Put(n > 2 ? kAlphabet[b[2] & 63] : '=');
        if (n < 3) break;
    }
    out.flush();
}

void Base64DecodeStream(std::istream& in, std::ostream& out) {
    for (;;) {
        char c[4];
        if (!(in >> c[0] >> c[1] >> c[2] >> c[3])) break;
        int v[4] = {0, 0, 0, 0};
        int bytes = 3;
        for (int i = 0; i < 4; ++i) {
            if (c[i] == '=') {
                --bytes;
            } else {
                int x = Base64Index(c[i]);
                v[i] = x < 0 ? 0 : x;
            }
        }
        // The char casts keep only the low 8 bits. For "TWE=", v = 19, 22, 4, 0 gives 'M' and 'a',
        // and bytes = 2 drops the third byte.
        const char d[3] = {
            static_cast<char>((v[0] << 2) | ((v[1] >> 4) & 3)),
            static_cast<char>((v[1] << 4) | ((v[2] >> 2) & 15)),
            static_cast<char>((v[2] << 6) | (v[3] & 63)),
        };
        if (bytes > 0) out.write(d, bytes);
    }
    out.flush();
}
