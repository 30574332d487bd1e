// Helpers shared by the widget units of the layer (includes Qt; for the
// layer's own .cpp files only).
#pragma once
#include <QColor>
#include <QKeyEvent>
#include <QString>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <vector>

#include "Controls.h"
#include "QtText.h"

namespace vclqt {

// The virtual-key code of a Qt key event (0 when it has none).
WORD VirtualKeyOf(const QKeyEvent* event);
WORD VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual-key code (Qt::Key_unknown when it has none).
int QtKeyOf(WORD vk);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
// A key press that types nothing into a field, as in the class library:
// Alt with a key that carries text (a key that a shortcut or accelerator
// took never reaches a field). Ctrl+Alt is AltGr on some keyboards, and
// AltGr arrives as a group switch: those type.
inline bool AltTypesNothing(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    return (mods & Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::GroupSwitchModifier)) &&
           !event->text().isEmpty();
}

QColor ToQColor(TColor color);
// Gives a text or list field its background colour.
void SetBaseColor(QWidget* widget, TColor color);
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

// Runs an event handler from the event loop; an exception it throws is
// reported in a message box, as the class library's application does.
void ReportExceptions(const std::function<void()>& fn);

// The next item after current (before it, going backward) that accept
// takes, going once round the list with current itself tried last; when
// current is not in the list the walk starts at the first item (forward) or
// the last one (backward). Null when none is taken.
template <class T, class Accept>
T* NextInCycle(const std::vector<T*>& list, T* current, bool forward, Accept accept) {
    int count = static_cast<int>(list.size());
    if (count == 0) return nullptr;
    auto it = std::find(list.begin(), list.end(), current);
    int start = it != list.end() ? static_cast<int>(it - list.begin()) : (forward ? count - 1 : 0);
    int i = start;
    do {
        if (forward) {
            if (++i == count) i = 0;
        } else {
            if (i == 0) i = count;
            --i;
        }
        if (accept(list[i])) return list[i];
    } while (i != start);
    return nullptr;
}

// Refuses any change that makes the text longer than maxBytes Shift_JIS
// bytes (0: no limit); text set by the program is not checked.
class ByteLengthValidator : public QValidator {
public:
    explicit ByteLengthValidator(QObject* parent) : QValidator(parent) {}
    int maxBytes = 0;
    State validate(QString& input, int& pos) const override;
};

}  // namespace vclqt
