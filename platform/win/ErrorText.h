// What a system error number means, in the Japanese the programs speak
// (Shift_JIS): the C library's own text is English whatever the session's
// language, and it would end a Japanese message in English.
#pragma once
#include <string>

namespace winerr {

// The text of an errno value, e.g. "ディスクの空き容量が足りません".
// A value without a text of its own reads "システムエラー N".
std::string Text(int error);

}  // namespace winerr
