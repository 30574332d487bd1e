// Base64 (the MIME alphabet with "=" padding) on byte streams.
#pragma once
#include <istream>
#include <ostream>

// Encodes every byte of the input. With a line length other than -1, an end
// of line follows every lineLength characters written (also after the last
// character when it completes a line). lineEnd is what an end of line
// writes: "\n" as a stream's own end of line, "\r\n" for text files of this
// system. An empty input writes nothing.
void Base64EncodeStream(std::istream& in, std::ostream& out, int lineLength, const char* lineEnd = "\n");

// Decodes groups of four characters read with white space skipped (line
// ends and blanks between characters are ignored); a group left incomplete
// at the end is dropped. Each "=" of a group takes one byte off the three
// it would give. A character outside the alphabet counts as 0.
void Base64DecodeStream(std::istream& in, std::ostream& out);

// The position of c in "A..Za..z0..9+/=" (0-64); -1 when absent.
int Base64Index(char c);
