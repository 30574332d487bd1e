// Growing byte buffers: BufferStream collects bytes in one heap block that
// grows in whole steps; BufferString is the same for NUL-terminated text
// and hands its content out as a Str.
#pragma once
#include "Str.h"

class BufferStream {
public:
    // step: the growth step and the size of the first block (above 0).
    explicit BufferStream(int step);
    ~BufferStream();
    BufferStream(const BufferStream&) = delete;
    BufferStream& operator=(const BufferStream&) = delete;

    // Back to an empty first block of one step.
    void Clear();
    // Appends n bytes.
    void Add(const char* bytes, int n);
    int GetLength() const { return length_; }
    // The size of the current block.
    int GetCapacity() const { return capacity_; }
    // Copies the data and a NUL into buffer (length + 1 bytes).
    void GetData(char* buffer, int& length) const;

protected:
    // Makes room for n more bytes and the NUL; throws when it cannot.
    void CheckBuffer(int n);

    int capacity_;
    int step_;
    char* block_;
    int length_;
};

class BufferString : public BufferStream {
public:
    explicit BufferString(int step) : BufferStream(step) {}

    // Appends the text without its NUL.
    void Add(const char* text);
    // The text so far.
    void GetString(Str& out);
};
