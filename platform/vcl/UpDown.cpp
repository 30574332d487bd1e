/*
 * Backs the up-down control with a spin box whose text field is hidden. Every setter clamps the
 * stored values and then pushes them through apply, whose counter makes the handler ignore the
 * signals that apply causes. Only user-driven changes reach OnChanging, and a refusal restores the
 * stored position.
 */
#include "UpDown.h"

#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

#include "WidgetSupport.h"

using namespace vclqt;

namespace {
// A spin box that shows only its arrows.
class ArrowsOnly : public QSpinBox {
public:
    ArrowsOnly() { lineEdit()->hide(); }
};
}  // namespace

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner, new ArrowsOnly), spin_(static_cast<QSpinBox*>(widget_)) {
    SetBounds(0, 0, 17, 25);
    apply();
    QObject::connect(spin_, qOverload<int>(&QSpinBox::valueChanged), spin_, [this](int value) {
        // Changes caused by apply return here, so setting Min, Max, Position or Increment fires
        // neither OnChanging nor OnClick.
        if (programmatic_) return;
        Guard([this, value] {
            bool allow = true;
            if (OnChanging) OnChanging(this, allow);
            if (!allow) {
                apply();
                return;
            }
            position_ = static_cast<short>(value);
            Click();
        });
    });
}

TUpDown::~TUpDown() { DisconnectWidget(); }

void TUpDown::apply() {
    // The spin box may emit valueChanged while its range or value is set; the counter marks those
    // as not from the user.
    ++programmatic_;
    spin_->setRange(min_, max_);
    spin_->setSingleStep(increment_);
    spin_->setValue(position_);
    --programmatic_;
}

void TUpDown::SetMin(const short& v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    if (position_ < min_) position_ = min_;
    apply();
}

void TUpDown::SetMax(const short& v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    if (position_ > max_) position_ = max_;
    apply();
}

void TUpDown::SetPosition(const short& v) {
    // Clamps into Min..Max; e.g. Min 0, Max 100 and v 150 store 100, and v -5 stores 0.
    position_ = std::min(std::max(v, min_), max_);
    apply();
}

void TUpDown::SetIncrement(const int& v) {
    increment_ = v;
    apply();
}
