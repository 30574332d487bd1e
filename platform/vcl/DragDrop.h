// Dragging between controls the class library's way (inside the program,
// not the desktop's drag and drop).
//
// A control with DragMode dmAutomatic starts a drag when the left button
// goes down on it (where DragStartsAt allows) and the mouse then moves a
// few pixels; BeginDrag starts one by program. While the drag runs, the
// control under the mouse hears OnDragOver: dsDragEnter when the mouse
// comes in, dsDragMove while it moves, dsDragLeave when it goes out or the
// drag is cancelled. Accept starts true when the control has an
// OnDragOver handler (false without one), and the handler decides. When
// the button goes up over a control that accepted, that control hears
// OnDragDrop; last the source hears OnEndDrag, with the control that took
// the drop as Target (nullptr when nothing took it). Esc cancels. The
// Source that the targets see is the source control; X and Y are in the
// client coordinates of the control that hears the event.
//
// A control takes part by deriving from TDragControl beside its control
// base and routing its widget events through DragEvent (tree views do;
// controls without it are never targets).
#pragma once
#include <functional>

#include "Controls.h"

enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class TDragObject : public TObject {
public:
    AnsiString ClassName() const override { return "TDragObject"; }
};

typedef std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>
    TDragOverEvent;
typedef std::function<void(TObject* Sender, TObject* Source, int X, int Y)> TDragDropEvent;
typedef std::function<void(TObject* Sender, TDragObject*& DragObject)> TStartDragEvent;
typedef std::function<void(TObject* Sender, TObject* Target, int X, int Y)> TEndDragEvent;

class TDragControl {
public:
    TDragControl(const TDragControl&) = delete;
    TDragControl& operator=(const TDragControl&) = delete;

    // Starts a drag from this control: at once, or when the mouse has
    // moved Threshold pixels (-1: the system's distance) with the button
    // down.
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: dropped where the mouse last was (when the
    // target accepted), or cancelled.
    void EndDrag(bool Drop);
    // Whether a drag from this control is running.
    bool Dragging() const;

    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

protected:
    explicit TDragControl(TControl* self) : self_(self) {}
    // Ends a running drag without events.
    virtual ~TDragControl();

    // Mouse and key events of the control's widgets; true when the drag
    // took the event (the widget should not see it).
    bool DragEvent(QObject* watched, QEvent* event);
    // Whether a drag may start from this point (client coordinates).
    virtual bool DragStartsAt(int X, int Y) const;
    // Fire the events.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    virtual void DoStartDrag();
    virtual void DoEndDrag(TObject* Target, int X, int Y);

    TDragMode dragMode_ = dmManual;

private:
    friend struct DragSession;
    TControl* self_;
};

// Whether a mouse button is down, as the window layer last saw it (what
// the system's key state of VK_LBUTTON... says): during a drag, the
// buttons of the mouse event being handled.
bool MouseButtonDown(TMouseButton Button);
