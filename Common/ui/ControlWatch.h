// TControlWatch: tells a controller (which is no component itself) that
// the control it works on is being deleted, so that the controller lets
// go of the control whichever of the two a form frees first. The watch
// stops watching when it is deleted itself.
//
//     watch_ = new TControlWatch(ListView, [this] { ListView = nullptr; });
//     ...
//     delete watch_;   // in the controller's destructor
#pragma once
#include <functional>

#include "Component.h"

class TControlWatch : public TComponent {
public:
    TControlWatch(TComponent* AWatched, std::function<void()> AOnGone);
    ~TControlWatch() override;
    AnsiString ClassName() const override { return "TControlWatch"; }

    // The watched component, nullptr once it has gone.
    TComponent* Watched() const { return watched_; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* watched_;
    std::function<void()> onGone_;
};
