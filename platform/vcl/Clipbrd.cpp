/*
 * Reads and writes the clipboard's text through Qt. When no clipboard exists, it does nothing or
 * returns an empty string. Clipboard() hands out one shared instance.
 */
#include "Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>

#include "QtText.h"

AnsiString TClipboard::GetAsText() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? FromQString(clipboard->text()) : AnsiString();
}

void TClipboard::SetAsText(const AnsiString& value) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(value));
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
