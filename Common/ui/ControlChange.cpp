/*
 * Forwards a bound control's change to the stored callback; an empty callback makes Changed do
 * nothing.
 */
#include "ControlChange.h"

#include <utility>

TControlChange::TControlChange(TControlChangeCallback ACallback) : Callback(std::move(ACallback)) {}

TControlChange::~TControlChange() = default;

void TControlChange::Changed(TControl* Control) {
    if (Callback) Callback(Control);
}
