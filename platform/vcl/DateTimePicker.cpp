/*
 * Wraps a QDateTimeEdit as the class library's date and time picker. value_ always holds the full
 * date and time. apply() pushes that value and the Kind's format into the edit. The edit's
 * dateTimeChanged signal brings the user's edits back and replaces only the part the Kind edits.
 * programmatic_ is raised around apply(), so the signal the edit emits for a programmatic set
 * neither writes back nor fires OnChange.
 */
#include "DateTimePicker.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <cmath>

#include "WidgetSupport.h"

using namespace vclqt;

namespace {

// Splits the value into calendar and clock fields with the class library's decoders and rebuilds
// them as one QDateTime.
QDateTime toQDateTime(const TDateTime& v) {
    unsigned short y, m, d, h, n, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

// Adds the encoded time of day to the encoded date, both taken from the Qt fields.
TDateTime fromQDateTime(const QDateTime& q) {
    QDate d = q.date();
    QTime t = q.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// The class library's parts of a date: the whole days, and the time of
// day as a positive fraction (before 1899-12-30 the value is the day less
// the time).
double datePart(double v) { return std::trunc(v); }
// For a value before 1899-12-30, such as -2.25, trunc gives -2 and the fraction is -0.25, so the
// absolute value returns 0.25 as the time.
double timePart(double v) { return std::fabs(v - std::trunc(v)); }
// Reverses the split: combine(-2, 0.25) gives -2.25 again, and combine(45000, 0.75) gives
// 45000.75.
double combine(double date, double time) { return date < 0 ? date - time : date + time; }

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* AOwner)
    : TWinControl(AOwner, new QDateTimeEdit), edit_(static_cast<QDateTimeEdit*>(widget_)) {
    // QDateTimeEdit clamps values to its range and by default starts in 1752, so the minimum is
    // lowered to year 100 to let earlier dates show unclamped.
    edit_->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    // The edit's text field is a child QLineEdit; it is attached as well when the edit has one.
    if (QLineEdit* line = edit_->findChild<QLineEdit*>()) AttachWidget(line);
    color_ = clWindow;
    SetBounds(0, 0, 186, 21);
    ApplyColor();
    // The picker starts at the current moment; apply() shows it without firing OnChange, because
    // programmatic_ is raised.
    value_ = Now();
    apply();
    QObject::connect(edit_, &QDateTimeEdit::dateTimeChanged, edit_, [this](const QDateTime& q) {
        // A change caused by apply() itself is ignored here, so SetDateTime never fires OnChange.
        if (programmatic_) return;
        Guard([this, &q] {
            // For example, with value_ 45000.75 and a date picker, picking day 45010 stores
            // combine(45010, 0.75) = 45010.75.
            TDateTime v = fromQDateTime(q);
            // The picker edits one part; the other stays as it was.
            value_ = kind_ == dtkDate ? combine(datePart(v), timePart(value_)) : combine(datePart(value_), timePart(v));
            if (OnChange) OnChange(this);
        });
    });
}

TDateTimePicker::~TDateTimePicker() { DisconnectWidget(); }

void TDateTimePicker::apply() {
    // This is a counter rather than a flag, so each raise is matched by the lowering at the end of
    // apply().
    ++programmatic_;
    if (kind_ == dtkDate) {
        edit_->setDisplayFormat("yyyy/MM/dd");
        edit_->setCalendarPopup(true);
    } else {
        edit_->setCalendarPopup(false);
        edit_->setDisplayFormat("H:mm:ss");
    }
    // The value is set after the format, so it is shown in the format of the current Kind.
    edit_->setDateTime(toQDateTime(value_));
    --programmatic_;
}

void TDateTimePicker::ApplyColor() {
    SetBaseColor(edit_, GetColor());
}

void TDateTimePicker::SetKind(const TDateTimeKind& v) {
    if (v == kind_) return;
    kind_ = v;
    apply();
}

void TDateTimePicker::SetDateTime(const TDateTime& v) {
    value_ = v;
    apply();
}

TDateTime TDateTimePicker::GetDate() const { return TDateTime(datePart(value_)); }

void TDateTimePicker::SetDate(const TDateTime& v) { SetDateTime(combine(datePart(v), timePart(value_))); }

TDateTime TDateTimePicker::GetTime() const { return TDateTime(timePart(value_)); }

void TDateTimePicker::SetTime(const TDateTime& v) { SetDateTime(combine(datePart(value_), timePart(v))); }

// The calendar counts as open only when it has its own popup window and that window is visible; a
// calendar that shares the edit's window counts as closed.
bool TDateTimePicker::GetDroppedDown() const {
    if (!edit_->calendarPopup()) return false;
    QCalendarWidget* cal = edit_->calendarWidget();
    return cal && cal->window() != edit_->window() && cal->window()->isVisible();
}

void TDateTimePicker::SetDroppedDown(const bool& v) {
    // Only a date picker has a calendar, and a request for the state it is already in does
    // nothing.
    if (v == GetDroppedDown() || kind_ != dtkDate) return;
    if (v) {
        // The calendar opens as a click on the arrow opens it.
        QStyleOptionComboBox opt;
        opt.initFrom(edit_);
        opt.editable = true;
        opt.subControls = QStyle::SC_All;
        // The press goes to the centre of the arrow's rectangle, as the style lays out an editable
        // combo box.
        QRect arrow = edit_->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, edit_);
        QPointF at = arrow.center();
        QMouseEvent press(QEvent::MouseButtonPress, at, edit_->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(edit_, &press);
    } else {
        // Closing hides the popup window that holds the calendar.
        edit_->calendarWidget()->window()->hide();
    }
}

bool TDateTimePicker::WantsKey(WORD Key, TShiftState Shift) const {
    (void)Shift;
    // Enter and Esc are claimed by the control only while the calendar is open; otherwise they
    // keep their usual meaning.
    return (Key == VK_RETURN || Key == VK_ESCAPE) && GetDroppedDown();
}
