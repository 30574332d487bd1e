// The size of a file as a text for display.
#pragma once
#include "FileIO.h"

class TFileProperty : public TFileIO {
public:
    AnsiString ClassName() const override { return "TFileProperty"; }

    // Below 1,024 bytes: '1,023バイト'; above: kilobytes, or megabytes from
    // 1,024 KB on, truncated to two decimals, with the byte count:
    // '1.50KB(1,536 バイト)', '2.86MB(3,000,000 バイト)'.
    AnsiString GetFileSizeText(const AnsiString& path) const;
};
