/*
 * Registers for the watched component's free notification and, when it is removed, clears the
 * pointer before calling the callback, so the callback runs once. The destructor unregisters while
 * a still-present component is set.
 */
#include "ControlWatch.h"

#include <utility>

TControlWatch::TControlWatch(TComponent* AWatched, std::function<void()> AOnGone)
    : TComponent(nullptr), watched_(AWatched), onGone_(std::move(AOnGone)) {
    if (watched_) watched_->FreeNotification(this);
}

TControlWatch::~TControlWatch() {
    if (watched_) watched_->RemoveFreeNotification(this);
}

void TControlWatch::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !watched_ || AComponent != watched_) return;
    watched_ = nullptr;
    if (onGone_) onGone_();
}
