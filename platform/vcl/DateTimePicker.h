// The date and time picker: an edit for a date (with a drop-down calendar)
// or for a time of day, by its Kind.
//
// DateTime holds both parts; Date and Time read and replace one part and
// keep the other. Setting a value fires nothing; a change made by the user
// fires OnChange. While the calendar is dropped down it takes Enter and
// Esc itself.
#pragma once
#include "Controls.h"
#include "SysDateTime.h"

class QDateTimeEdit;

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* AOwner);
    ~TDateTimePicker() override;
    AnsiString ClassName() const override { return "TDateTimePicker"; }

    TDateTimeKind GetKind() const { return kind_; }
    void SetKind(const TDateTimeKind& v);
    TDateTime GetDateTime() const { return value_; }
    void SetDateTime(const TDateTime& v);
    // The date part (the time of day left out).
    TDateTime GetDate() const;
    void SetDate(const TDateTime& v);
    // The time of day (the date left out).
    TDateTime GetTime() const;
    void SetTime(const TDateTime& v);
    // Whether the calendar of a date picker is open.
    bool GetDroppedDown() const;
    void SetDroppedDown(const bool& v);

    Property<TDateTimePicker, TDateTimeKind, &TDateTimePicker::GetKind, &TDateTimePicker::SetKind> Kind{this};
    Property<TDateTimePicker, TDateTime, &TDateTimePicker::GetDateTime, &TDateTimePicker::SetDateTime> DateTime{
        this};
    Property<TDateTimePicker, TDateTime, &TDateTimePicker::GetDate, &TDateTimePicker::SetDate> Date{this};
    Property<TDateTimePicker, TDateTime, &TDateTimePicker::GetTime, &TDateTimePicker::SetTime> Time{this};
    Property<TDateTimePicker, bool, &TDateTimePicker::GetDroppedDown, &TDateTimePicker::SetDroppedDown>
        DroppedDown{this};

    TNotifyEvent OnChange;

protected:
    bool WantsKey(WORD Key, TShiftState Shift) const override;
    void ApplyColor() override;
    bool ClicksFromMouse() const override { return true; }

private:
    void apply();
    QDateTimeEdit* edit_;
    int programmatic_ = 0;
    TDateTimeKind kind_ = dtkDate;
    TDateTime value_;
};
