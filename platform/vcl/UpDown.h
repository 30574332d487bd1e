// The up-down control: a pair of arrows that step a position between Min
// and Max.
//
// Position is the class library's 16-bit value and stays within Min..Max.
// Setting it fires nothing; an arrow clicked by the user (or an arrow key
// on the control) asks OnChanging first, which may refuse, then moves the
// position and fires OnClick.
#pragma once
#include "Controls.h"

class QSpinBox;

typedef std::function<void(TObject* Sender, bool& AllowChange)> TUDChangingEvent;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    ~TUpDown() override;
    AnsiString ClassName() const override { return "TUpDown"; }

    short GetMin() const { return min_; }
    void SetMin(const short& v);
    short GetMax() const { return max_; }
    void SetMax(const short& v);
    short GetPosition() const { return position_; }
    void SetPosition(const short& v);
    int GetIncrement() const { return increment_; }
    void SetIncrement(const int& v);

    Property<TUpDown, short, &TUpDown::GetMin, &TUpDown::SetMin> Min{this};
    Property<TUpDown, short, &TUpDown::GetMax, &TUpDown::SetMax> Max{this};
    Property<TUpDown, short, &TUpDown::GetPosition, &TUpDown::SetPosition> Position{this};
    Property<TUpDown, int, &TUpDown::GetIncrement, &TUpDown::SetIncrement> Increment{this};

    TUDChangingEvent OnChanging;

protected:
    bool ClicksFromMouse() const override { return false; }

private:
    void apply();
    QSpinBox* spin_;
    int programmatic_ = 0;
    short min_ = 0;
    short max_ = 100;
    short position_ = 0;
    int increment_ = 1;
};
