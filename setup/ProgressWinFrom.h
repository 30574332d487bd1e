// The small window Setup shows while it unpacks its data archive: a white
// caption band with a turning picture and the title, the status line and
// the progress bar, and a Cancel button. Cancel, or closing the window,
// asks the unpacking thread to stop: the window then says that it is
// stopping and stays until the unpacking has stopped (its owner deletes
// it).
#pragma once
#include "FormsUI.h"

class TButton;
class TImageList;
class TLabel;
class TPanel;
class TProgressBar;
class TThread;
class TTimer;

class TProgressWin : public TForm {
public:
    explicit TProgressWin(TComponent* AOwner);
    ~TProgressWin() override;
    AnsiString ClassName() const override { return "TProgressWin"; }

    TPanel* PanelCaption;
    TLabel* Image;
    TLabel* LabelTitle;
    TPanel* PanelPregress;
    TLabel* LabelStatus;
    TProgressBar* ProgressBar;
    TPanel* PanelButtons;
    TButton* ButtonCancel;
    TImageList* ImageList;
    TTimer* TimerImage;

    // The title (caption and title line), the bar's maximum and the thread
    // that closing the window stops (may be NULL).
    void Start(const AnsiString& Title, int Max, TThread* Thread);
    void StepIt();
    void SetStatus(const AnsiString& Text);
    // Asks the thread to stop, says so in the status line and disables
    // Cancel; once only.
    void Stop();
    bool Stopping() const { return stopping_; }
    // Draws the current frame on white and moves on to the next one.
    void DrawNextImage();
    // The frame DrawNextImage draws next.
    int Frame() const { return frame_; }

    void ButtonCancelClick(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void TimerImageTimer(TObject* Sender);

private:
    TThread* thread_ = nullptr;
    int frame_ = 1;
    bool stopping_ = false;
};
