// Moving a memo's caret to the end of its text and scrolling it into view,
// as a log window does after appending a line. The document is not walked:
// the cost does not grow with the text.
#pragma once

class TCustomMemo;

void MemoCaretToEnd(TCustomMemo* memo);
