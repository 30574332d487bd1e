/*
 * Puts the caret of the memo's plain or rich text widget at the end and scrolls to it; any other
 * widget is left alone.
 */
#include "QtMemoCaret.h"

#include <QPlainTextEdit>
#include <QTextEdit>

#include "StdCtrls.h"

void MemoCaretToEnd(TCustomMemo* memo) {
    if (!memo) return;
    QWidget* w = memo->Widget();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->moveCursor(QTextCursor::End);
        p->ensureCursorVisible();
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->moveCursor(QTextCursor::End);
        t->ensureCursorVisible();
    }
}
