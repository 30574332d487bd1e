// Shift_JIS <-> QString for the widgets of the layer (through the one
// conversion module).
#pragma once
#include <QString>

#include "AnsiString.h"
#include "Cp932.h"

inline QString ToQString(const AnsiString& s) { return QString::fromStdString(cp932::toUtf8(s.std())); }
inline QString ToQString(const char* s) { return ToQString(AnsiString(s)); }
inline AnsiString FromQString(const QString& s) { return AnsiString(cp932::fromUtf8(s.toStdString())); }
