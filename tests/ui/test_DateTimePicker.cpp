/*
 * Checks TDateTimePicker. DateTime holds date and time together, and Date and Time each replace
 * only their own part. Values set by the program raise no OnChange, while a key press from the
 * user does. The calendar popup opens and closes through DroppedDown, and only for date pickers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "DateTimePicker.h"
#include "FormsUI.h"
#include "TestSupport.h"
#include "UiSupport.h"

TEST(TDateTimePicker, DateAndTimeAreTwoPartsOfOneValue) {
    TForm form(nullptr);
    auto* p = new TDateTimePicker(&form);
    p->Parent = &form;
    EXPECT_EQ(p->ClassName(), "TDateTimePicker");
    EXPECT_EQ(p->Kind, dtkDate);
    int changes = 0;
    p->OnChange = [&](TObject*) { ++changes; };
    p->DateTime = EncodeDate(2020, 2, 29) + EncodeTime(10, 30, 0, 0);
    EXPECT_EQ(DateToStr(p->Date), "2020/02/29");
    EXPECT_EQ(TimeToStr(p->Time), "10:30:00");
    p->Date = EncodeDate(2021, 1, 2) + EncodeTime(23, 0, 0, 0);  // only the date is taken
    EXPECT_EQ(DateTimeToStr(p->DateTime), "2021/01/02 10:30:00");
    // Setting Time keeps the date; only the fraction of the day changes.
    p->Time = EncodeTime(6, 7, 8, 0);
    EXPECT_EQ(DateTimeToStr(p->DateTime), "2021/01/02 6:07:08");
    p->Kind = dtkTime;
    // Changing Kind keeps the value; only the part shown differs.
    EXPECT_EQ(DateTimeToStr(p->DateTime), "2021/01/02 6:07:08");
    EXPECT_EQ(changes, 0);  // set by the program: no event
    // Before 1899-12-30 the time of day still counts forward.
    p->Date = EncodeDate(1899, 12, 1);
    p->Time = EncodeTime(18, 0, 0, 0);
    // Here the date lies before the day-count origin, so this checks that 18:00 is not applied
    // backwards.
    EXPECT_EQ(DateTimeToStr(p->DateTime), "1899/12/01 18:00:00");
}

TEST(TDateTimePicker, AChangeByTheUserFiresOnChangeAndKeepsTheOtherPart) {
    TForm form(nullptr);
    auto* p = new TDateTimePicker(&form);
    p->Parent = &form;
    p->DateTime = EncodeDate(2020, 5, 10) + EncodeTime(9, 0, 0, 0);
    form.Show();
    p->SetFocus();
    int changes = 0;
    p->OnChange = [&](TObject*) { ++changes; };
    PressKey(p, Qt::Key_Up);  // the year section steps
    EXPECT_EQ(changes, 1);
    // With focus starting on the year section, Up steps the year by one and leaves month, day and
    // time alone.
    EXPECT_EQ(DateTimeToStr(p->DateTime), "2021/05/10 9:00:00");
}

TEST(TDateTimePicker, TheCalendarDropsDownAndEscClosesIt) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* p = new TDateTimePicker(&form);
    p->Parent = &form;
    form.Show();
    p->SetFocus();
    EXPECT_FALSE(p->DroppedDown);
    p->DroppedDown = true;
    ASSERT_TRUE(p->DroppedDown);
    // The open calendar is Qt's active popup widget.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // Esc, as the keyboard sends it to the open calendar, closes it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc goes to the popup's focus widget when it has one, as a keyboard would deliver it.
    QCoreApplication::sendEvent(popup->focusWidget() ? popup->focusWidget() : popup, &esc);
    ProcessEvents();
    EXPECT_FALSE(p->DroppedDown);
    p->DroppedDown = true;
    // Setting DroppedDown to false closes the calendar as well.
    p->DroppedDown = false;
    EXPECT_FALSE(p->DroppedDown);
    // A time picker has no calendar.
    p->Kind = dtkTime;
    p->DroppedDown = true;
    EXPECT_FALSE(p->DroppedDown);
}
