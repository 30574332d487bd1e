/*
 * A dialog with a title, a status line, a progress bar and a turning ring picture, shown while a
 * worker thread runs, which the user may cancel. Start sets the title and the bar's maximum and
 * keeps the thread; StepIt and SetStatus report progress as the work goes on. Stop, called from
 * the cancel button or from a close attempt, asks the thread to terminate and fixes the status
 * line on a stopping message. On each tick of a 100 ms timer, the picture moves on to the next of
 * eight prebuilt frames.
 */
#include "ProgressWinFrom.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "Thread.h"

namespace {

const int FrameCount = 8;
const int FrameSize = 32;

// One frame of the turning picture: a ring of eight dots, the dot of the
// frame dark and the two before it fading.
QPixmap RingFrame(int frame) {
    QPixmap pixmap(FrameSize, FrameSize);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < FrameCount; ++i) {
        // Age counts how many frames ago dot i was the lead dot. For example, with frame 3, dot 2
        // has age 1 and shade 110, while dot 4 has age 7 and shade 220.
        const int age = (frame - i + FrameCount) % FrameCount;
        const int shade = age == 0 ? 40 : age == 1 ? 110 : age == 2 ? 170 : 220;
        // The blue channel stays nearer 255 than the others, so a dark dot is blue. For shade 40
        // it is 255 - 215/3 = 184.
        painter.setBrush(QColor(shade, shade, 255 - (255 - shade) / 3));
        // Subtracting pi/2 puts dot 0 at the top (y = 5). With y growing downward, higher i goes
        // clockwise.
        const double angle = 2 * pi * i / FrameCount - pi / 2;
        // The centre is 16,16 and the radius is 11, so dots of radius 3.2 reach at most 30.2 and
        // stay inside the 32-pixel frame.
        const double x = 16 + 11 * std::cos(angle), y = 16 + 11 * std::sin(angle);
        painter.drawEllipse(QPointF(x, y), 3.2, 3.2);
    }
    return pixmap;
}

}  // namespace

TProgressWin::TProgressWin(TComponent* AOwner) : TForm(AOwner) {
    Name = "ProgressWin";
    Caption = "ProgressWin";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 358;
    ClientHeight = 161;

    PanelCaption = NewPanel(this, this, "PanelCaption");
    PanelCaption->SetBounds(0, 0, 358, 44);
    PanelCaption->Align = alTop;
    PanelCaption->Color = clWhite;

    Image = NewLabel(this, PanelCaption, "Image", "", 8, 6);
    Image->SetBounds(8, 6, 32, 32);

    LabelTitle = NewLabel(this, PanelCaption, "LabelTitle", "", 52, 14);
    LabelTitle->SetBounds(52, 14, 296, 16);

    PanelButtons = NewPanel(this, this, "PanelButtons");
    PanelButtons->SetBounds(0, 120, 358, 41);
    PanelButtons->Align = alBottom;
    PanelButtons->Color = clWhite;

    ButtonCancel = NewButton(this, PanelButtons, "ButtonCancel", "キャンセル", 264, 8, 84);
    ButtonCancel->OnClick = [this](TObject* Sender) { ButtonCancelClick(Sender); };

    PanelPregress = NewPanel(this, this, "PanelPregress");
    PanelPregress->SetBounds(0, 44, 358, 76);
    PanelPregress->Align = alClient;

    LabelStatus = NewLabel(this, PanelPregress, "LabelStatus", "", 16, 14);
    LabelStatus->SetBounds(16, 14, 326, 16);

    ProgressBar = new TProgressBar(this);
    ProgressBar->Name = "ProgressBar";
    ProgressBar->Parent = PanelPregress;
    ProgressBar->SetBounds(16, 38, 326, 18);
    ProgressBar->Step = 1;

    ImageList = new TImageList(this);
    ImageList->Name = "ImageList";
    ImageList->Width = FrameSize;
    ImageList->Height = FrameSize;
    // Frames are added in order 0..7, so frame_ doubles as the image index.
    for (int i = 0; i < FrameCount; ++i) ImageList->Add(RingFrame(i));

    TimerImage = new TTimer(this);
    TimerImage->Name = "TimerImage";
    TimerImage->Interval = 100;
    TimerImage->OnTimer = [this](TObject* Sender) { TimerImageTimer(Sender); };

    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    DoCreate();
}

TProgressWin::~TProgressWin() { BeforeDestruction(); }

void TProgressWin::Start(const AnsiString& Title, int Max, TThread* Thread) {
    Caption = Title;
    LabelTitle->Caption = Title;
    ProgressBar->Max = Max;
    thread_ = Thread;
}

void TProgressWin::StepIt() { ProgressBar->StepIt(); }

void TProgressWin::SetStatus(const AnsiString& Text) {
    // Once stopping, the line says so until the window goes.
    if (!stopping_) LabelStatus->Caption = Text;
}

void TProgressWin::Stop() {
    // Repeated calls return here, so the thread is told to terminate only once.
    if (stopping_) return;
    stopping_ = true;
    if (thread_) thread_->Terminate();
    LabelStatus->Caption = "解凍を中止しています。しばらくお待ちください...";
    ButtonCancel->Enabled = false;
}

void TProgressWin::DrawNextImage() {
    QPixmap canvas(FrameSize, FrameSize);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        const QPixmap frame = ImageList->Pixmap(frame_);
        if (!frame.isNull()) painter.drawPixmap(0, 0, frame);
    }
    // The picture is shown by setting the pixmap on the label's widget, and only when that widget
    // is a QLabel.
    if (QLabel* label = qobject_cast<QLabel*>(Image->Widget())) label->setPixmap(canvas);
    ++frame_;
    // Wraps back to 0 after the last image in the list.
    if (frame_ >= ImageList->Count) frame_ = 0;
}

void TProgressWin::ButtonCancelClick(TObject*) { Stop(); }

void TProgressWin::FormClose(TObject*, TCloseAction& Action) {
    // While a thread runs, the window stays until it has stopped.
    if (thread_) {
        Stop();
        // As long as thread_ is set, every close is refused; after the first, Stop does nothing
        // more.
        Action = caNone;
    }
}

void TProgressWin::TimerImageTimer(TObject*) { DrawNextImage(); }
