/*
 * Builds a borderless full-screen form and, when it is shown, paints a vertical gradient with the
 * centred product name into a label inside its client panel.
 */
#include "BackGroundForm.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "Forms.h"
#include "QtText.h"

namespace {
constexpr int StartColour[3] = {255, 255, 255};  // white at the top
constexpr int EndColour[3] = {0, 0, 255};        // blue at the bottom
}  // namespace

TBackGround::TBackGround(TComponent* AOwner, const AnsiString& ProductName_)
    : TForm(AOwner), ProductName(ProductName_) {
    Name = "BackGround";
    BorderStyle = bsNone;
    Color = clWhite;
    Image = NewPanel(this, this, "Image");
    Image->BevelOuter = bvRaised;
    Image->Align = alClient;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
}

void TBackGround::FormShow(TObject* Sender) {
    (void)Sender;
    SetBounds(0, 0, Screen->Width, Screen->Height);
    Paint(Screen->Width, Screen->Height);
}

void TBackGround::Paint(int width, int height) {
    if (width <= 0 || height <= 0) return;
    QPixmap picture(width, height);
    QPainter painter(&picture);
    // This gives about 255 bands of equal height: 768 rows give bands of 3 rows, and anything
    // under 510 rows gives bands of one row.
    const int band = std::max(1, height / 255);
    for (int y = 0; y < height; y += band) {
        int c[3];
        // Each channel moves linearly with y/height; at row 384 of 768, red and green are 255 -
        // 127 = 128 and blue stays 255.
        for (int i = 0; i < 3; ++i) c[i] = StartColour[i] + (EndColour[i] - StartColour[i]) * y / height;
        painter.fillRect(0, y, width, band, QColor(c[0], c[1], c[2]));
    }
    QFont font = painter.font();
    font.setPointSize(50);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    const QString text = ToQString(ProductName);
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    // Adding the ascent to the baseline puts the top of the text one fifth of the way down the
    // picture.
    painter.drawText((width - textWidth) / 2, height / 5 + painter.fontMetrics().ascent(), text);
    painter.end();
    // The label is found again by its object name on each paint, so repaints reuse one label
    // instead of stacking new ones.
    QLabel* label = Image->Widget()->findChild<QLabel*>("BackGroundPicture");
    if (!label) {
        label = new QLabel(Image->Widget());
        label->setObjectName("BackGroundPicture");
    }
    label->setGeometry(0, 0, width, height);
    label->setPixmap(picture);
    label->show();
}
