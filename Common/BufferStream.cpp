/*
 * BufferStream keeps length_ bytes in block_ and always leaves room for one more byte, so GetData
 * and GetString can put a NUL after the data. CheckBuffer is the only place the block grows, and
 * the Add of each class calls it before copying.
 */
#include "BufferStream.h"

#include <climits>
#include <cstring>
#include <new>

#include "Forms.h"
#include "WinDefs.h"
#include "sysio.h"

BufferStream::BufferStream(int step) : capacity_(step), step_(step), block_(new char[step]), length_(0) {
    block_[0] = 0;
}

BufferStream::~BufferStream() { delete[] block_; }

void BufferStream::Clear() {
    delete[] block_;
    block_ = nullptr;
    capacity_ = 0;
    length_ = 0;
    try {
        block_ = new char[step_];
    } catch (const std::bad_alloc&) {
        _Alert("Realloc error");
        return;
    }
    block_[0] = 0;
    capacity_ = step_;
}

void BufferStream::CheckBuffer(int n) {
    const long long need = static_cast<long long>(length_) + n + 1;
    // Room is needed for length_ + n + 1 bytes; a need equal to capacity_ still grows the block.
    if (need < capacity_) return;
    // Whole steps until need < capacity.
    const long long capacity = capacity_ + ((need - capacity_) / step_ + 1) * step_;
    if (capacity > INT_MAX) throw std::bad_alloc();
    char* block = new char[capacity];
    if (length_ > 0) std::memcpy(block, block_, length_);
    delete[] block_;
    block_ = block;
    capacity_ = static_cast<int>(capacity);
}

void BufferStream::Add(const char* bytes, int n) {
    if (n < 0) return;
    try {
        CheckBuffer(n);
    } catch (const std::bad_alloc&) {
        // A failed growth leaves the buffer as it was, and the bytes are not added.
        Application->MessageBox("バッファ領域が小さすぎます", "", MB_ICONEXCLAMATION);
        return;
    }
    if (n > 0) std::memcpy(block_ + length_, bytes, n);
    length_ += n;
}

void BufferStream::GetData(char* buffer, int& length) const {
    if (length_ > 0) std::memcpy(buffer, block_, length_);
    buffer[length_] = 0;
    length = length_;
}

void BufferString::Add(const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    try {
        CheckBuffer(n);
    } catch (const std::bad_alloc&) {
        _Error("BufferString::Add CheckBuffer failed.");
        return;
    }
    std::memcpy(block_ + length_, text, n);
    length_ += n;
}

void BufferString::GetString(Str& out) {
    block_[length_] = 0;
    out = block_;
}
