// glibc iconv as the independent reference of the code-conversion tests.
#pragma once
#include <iconv.h>

#include <stdexcept>
#include <string>

// Converts in from one code to another. Returns false when iconv refuses a
// byte or a character (out then holds what was converted before it).
inline bool Iconv(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open ") + from + " -> " + to);
    std::string buffer(in.size() * 8 + 64, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = &buffer[0];
    size_t outLeft = buffer.size();
    bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    // Flush: closes an open escape mode, writes held-back characters.
    if (ok) ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    buffer.resize(buffer.size() - outLeft);
    out = buffer;
    iconv_close(cd);
    return ok;
}

inline std::string IconvOrThrow(const char* to, const char* from, const std::string& in) {
    std::string out;
    if (!Iconv(to, from, in, out)) throw std::runtime_error(std::string("iconv refused ") + from + " -> " + to);
    return out;
}
