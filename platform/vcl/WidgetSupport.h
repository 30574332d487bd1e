// Helpers shared by the widget units of the layer (includes Qt; for the
// layer's own .cpp files only).
#pragma once
#include <QColor>
#include <QKeyEvent>
#include <QString>
#include <QValidator>

#include "Controls.h"
#include "QtText.h"

namespace vclqt {

// The virtual-key code of a Qt key event (0 when it has none).
WORD VirtualKeyOf(const QKeyEvent* event);
WORD VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual-key code (Qt::Key_unknown when it has none).
int QtKeyOf(WORD vk);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

QColor ToQColor(TColor color);
Qt::CursorShape QtCursorShape(TCursor cursor);

// Shift_JIS byte length of a Qt text, and conversions between a position
// in a Qt text (UTF-16 units) and the byte offset in its Shift_JIS form.
int ByteLength(const QString& text);
int ByteOffset(const QString& text, int qtPos);
int QtPosition(const QString& text, int byteOffset);

// Raises a widget; a top-level window only where the window system can
// (the offscreen platform cannot).
void RaiseWidget(QWidget* widget);

// A caption with its "&" accelerator marks taken out ("&&" gives "&").
QString StripAccelerator(const QString& caption);

// Refuses any change that makes the text longer than maxBytes Shift_JIS
// bytes (0: no limit); text set by the program is not checked.
class ByteLengthValidator : public QValidator {
public:
    explicit ByteLengthValidator(QObject* parent) : QValidator(parent) {}
    int maxBytes = 0;
    State validate(QString& input, int& pos) const override;
};

}  // namespace vclqt
