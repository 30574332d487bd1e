// The version values of a program (ProductName, FileVersion, Comments,
// CompanyName, LegalCopyright...) live in a data block compiled into its
// binary, so that any program can read them from any program file.
//
// A program declares its block once, in one of its own source files:
//
//   CORVANE_VERSION_BLOCK(
//       CORVANE_VERSION_VALUE("ProductName", "Corvane")
//       CORVANE_VERSION_VALUE("FileVersion", "1.0.0.0"))
//
// The block is the marker, then name NUL value NUL for every value, then
// one more NUL. Values are Shift_JIS like every literal of the system.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Never write this marker anywhere but in a block: the reader takes the
// first marker of a file that is followed by a well-formed block.
#define CORVANE_VERSION_MARKER "\x7f" "CorvaneVersionBlock" "\x7f"

#define CORVANE_VERSION_VALUE(name, value) name "\0" value "\0"

#define CORVANE_VERSION_BLOCK(values)                                                   \
    __attribute__((used, section("corvane_version"))) static const char                 \
        corvaneVersionBlock[] = CORVANE_VERSION_MARKER values

namespace winver {

typedef std::vector<std::pair<std::string, std::string>> VersionValues;

// The marker's bytes, built at run time so that the reader's own code holds
// no copy of it.
std::string BlockMarker();

// Finds the first well-formed block in a run of bytes; false when none.
bool ParseVersionBlock(std::string_view bytes, VersionValues& values);

// Reads the block of a program file (Shift_JIS path); false when the file
// cannot be read or holds no block.
bool ReadVersionBlock(std::string_view cp932Path, VersionValues& values);

}  // namespace winver
