/*
 * Shows one album photo at full size or fitted to the window, with stepping to its neighbours and
 * scrolling by drag. The selected row of LV2 is the current photo, and the same index is used for
 * Photos. Every display decodes the stored JPEG again, so switching between the two sizes loses no
 * quality. The fit tag remembers which size was last chosen, and Step uses it to refit the next
 * photo. Mouse events on the picture arrive through the event filter and move the scroll bars.
 */
#include "album/TForm6.h"

#include "platform/FormControls.h"

#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/JpegImage.h"
#include "imaging/Resample.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("View original image");

// The frame shown round the photo while it is dragged: a 2-pixel outline that
// inverts what lies below it, no fill; it lets the mouse through.
class InvertFrame : public QWidget {
public:
    explicit InvertFrame(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // White XOR a colour gives its inverse, for example 0x20 becomes 0xDF, so the outline
        // shows on dark and light parts alike.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel pen is centred on its line; the inset by 1 keeps its outer half from being
        // clipped at the widget's edge.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

} // namespace

// Largest size with the photo's proportions that fits cw x ch; small photos are enlarged too. The
// side with the larger ratio fills the window: 4000 x 3000 in 800 x 500 gives ratios 5 and 6, so
// the height becomes 500 and the width 4000 / 6, rounded to 667.
QSize FitPhotoSize(int w, int h, int cw, int ch)
{
    // Without a usable ratio the photo keeps its own size, each side raised to at least 1, which
    // also avoids dividing by zero.
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return QSize(qMax(1, w), qMax(1, h));
    const double xRatio = static_cast<double>(w) / cw;
    const double yRatio = static_cast<double>(h) / ch;
    int targetWidth;
    int targetHeight;
    if (xRatio >= yRatio) {
        targetWidth = cw;
        targetHeight = static_cast<int>(DelphiRound(h / xRatio));
    } else {
        targetHeight = ch;
        targetWidth = static_cast<int>(DelphiRound(w / yRatio));
    }
    // A very flat photo can round to nothing: 5000 x 2 in 800 x 500 gives a height of 0.32, which
    // becomes 0 and is raised to 1.
    return QSize(qMax(1, targetWidth), qMax(1, targetHeight));
}

int FitPercent(int targetWidth, int photoWidth)
{
    if (photoWidth <= 0)
        return 0;
    // The fraction is cut off, not rounded: 667 of 4000 is 16.675 and shows as 16.
    return static_cast<int>(DelphiTrunc(static_cast<long double>(targetWidth) / photoWidth * 100));
}

TForm6::TForm6(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(kCaption);
    resize(800, 600);

    Sb = new QScrollArea(this);
    Sb->setObjectName(QStringLiteral("Sb"));
    Sb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Sb->setWidgetResizable(false);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->installEventFilter(this);
    Sb->setWidget(Image1);
    Shape1 = new InvertFrame(Sb->viewport());
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(Panel1);
    // Panel1 has to exist before the first call. The order of the calls is the order from left to
    // right, and the stretches on both sides keep the row centred.
    auto addButton = [this, buttons](const QString& name, const QString& caption) {
        auto* button = new QToolButton(Panel1);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(button);
        return button;
    };
    buttons->addStretch();
    SpeedButton1 = addButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Previous"));
    SpeedButton2 = addButton(QStringLiteral("SpeedButton2"), QStringLiteral("&Next"));
    SpeedButton3 = addButton(QStringLiteral("SpeedButton3"), QStringLiteral("&Actual size"));
    SpeedButton4 = addButton(QStringLiteral("SpeedButton4"), QStringLiteral("&Fit to window"));
    SpeedButton7 = addButton(QStringLiteral("SpeedButton7"), QStringLiteral("&Close"));
    buttons->addStretch();
    // The tag is stored on SpeedButton7, so this cannot move above that button's creation.
    SetFitTag(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Sb, 1);
    layout->addWidget(Panel1);

    connect(SpeedButton1, &QToolButton::clicked, this, &TForm6::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm6::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm6::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm6::SpeedButton4Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TForm6::SpeedButton7Click);
}

// Gives the first selected row if there are several, and -1 without a list or a selection;
// DecodePhoto rejects -1, so callers may pass it straight on.
int TForm6::SelectedIndex() const
{
    if (!LV2)
        return -1;
    for (int i = 0; i < LV2->count(); ++i)
        if (LV2->item(i)->isSelected())
            return i;
    return -1;
}

int TForm6::FitTag() const
{
    return SpeedButton7->property("Tag").toInt();
}

void TForm6::SetFitTag(int tag)
{
    SpeedButton7->setProperty("Tag", tag);
}

bool TForm6::DecodePhoto(int index, Bitmap& bitmap) const
{
    // The index has to lie within both PhotoCount and the loaded Photos, as the two may differ.
    if (index < 0 || index >= PhotoCount || index >= static_cast<int>(Photos.size()))
        return false;
    JpegImage jpeg;
    return jpeg.LoadFromBytes(Photos[index].Photo) && jpeg.DecodeUpright(bitmap);
}

void TForm6::ShowBitmap(const Bitmap& bitmap)
{
    Image1->setPixmap(QPixmap::fromImage(bitmap.ToQImage()));
    // The scroll area does not resize its widget, so the label must take the pixmap's size itself;
    // the scroll range follows from it.
    Image1->adjustSize();
}

bool TForm6::ShowPhoto(int index)
{
    Bitmap bitmap;
    if (!DecodePhoto(index, bitmap))
        return false;
    ShowBitmap(bitmap);
    return true;
}

void TForm6::Step(int delta)
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const int target = index + delta;
    // There is no wrap-around: at either end of the list the step does nothing.
    if (target < 0 || target >= LV2->count())
        return;
    // The selection moves before anything is drawn, because SpeedButton4Click below finds its
    // photo through SelectedIndex.
    LV2->item(index)->setSelected(false);
    LV2->item(target)->setSelected(true);
    ShowPhoto(target);
    setWindowTitle(QStringLiteral("%1 - %2 [%3/%4,100%]")
                       .arg(kCaption, LV2->item(target)->text())
                       .arg(target + 1)
                       .arg(PhotoCount));
    // In fit mode the full-size picture and its 100% title are only a first stage; the refit
    // replaces both.
    if (FitTag() == 1)
        SpeedButton4Click();
}

void TForm6::SpeedButton1Click()
{
    Step(-1);
}

void TForm6::SpeedButton2Click()
{
    Step(+1);
}

void TForm6::SpeedButton3Click()
{
    const int index = SelectedIndex();
    // A photo that cannot be decoded leaves the picture, title and fit tag as they were.
    if (!ShowPhoto(index))
        return;
    setWindowTitle(QStringLiteral("%1 - [%2/%3,100%]").arg(kCaption).arg(index + 1).arg(PhotoCount));
    SetFitTag(0);
}

void TForm6::SpeedButton4Click()
{
    const int index = SelectedIndex();
    // Override cursors stack, so each set needs one restore; the nested tests below let failures
    // reach it too, where an early return would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Bitmap photo;
    if (DecodePhoto(index, photo)) {
        const QSize client = Sb->viewport()->size();
        const QSize target = FitPhotoSize(photo.Width(), photo.Height(), client.width(), client.height());
        Bitmap fitted;
        if (Resample24BitBitmap(photo, fitted, target.width(), target.height())) {
            ShowBitmap(fitted);
            setWindowTitle(QStringLiteral("%1 - [%2/%3,%4%]")
                               .arg(kCaption)
                               .arg(index + 1)
                               .arg(PhotoCount)
                               .arg(FitPercent(target.width(), photo.Width())));
            // Set only after the fitted picture is shown, so a failed attempt does not switch the
            // mode.
            SetFitTag(1);
        }
    }
    QApplication::restoreOverrideCursor();
}

void TForm6::SpeedButton7Click()
{
    reject();
}

void TForm6::Image1MouseDown(int x, int y)
{
    Dragging = true;
    lastX = x;
    lastY = y;
    // Both widgets are children of the viewport, so the geometry can be copied without conversion.
    Shape1->setGeometry(Image1->geometry());
    Shape1->show();
    Shape1->raise();
    Image1->setCursor(Qt::SizeAllCursor);
}

void TForm6::Image1MouseMove(int x, int y)
{
    if (!Dragging)
        return;
    // The scroll range of a scroll box is the size of what it holds.
    QScrollBar* hbar = Sb->horizontalScrollBar();
    QScrollBar* vbar = Sb->verticalScrollBar();
    // Maximum plus page step is the full content width when it exceeds the view: 1200 + 800 =
    // 2000. A shift of 10 on a picture 2000 wide then scrolls by 10 / 2000 * 2000 = 10.
    const int hRange = hbar->maximum() + hbar->pageStep();
    const int vRange = vbar->maximum() + vbar->pageStep();
    // Painting is held while both bars change, so a diagonal drag does not draw the picture
    // between the two steps.
    Image1->setUpdatesEnabled(false);
    if (Image1->width() > 0)
        hbar->setValue(hbar->value() -
                       static_cast<int>(DelphiRound(static_cast<double>(x - lastX) / Image1->width() * hRange)));
    if (Image1->height() > 0)
        vbar->setValue(vbar->value() -
                       static_cast<int>(DelphiRound(static_cast<double>(y - lastY) / Image1->height() * vRange)));
    lastX = x;
    lastY = y;
    Image1->setUpdatesEnabled(true);
}

void TForm6::Image1MouseUp(int x, int y)
{
    // Cursor and frame are reset before the Dragging test, so a release without a recorded press
    // clears them as well.
    Image1->unsetCursor();
    Shape1->hide();
    if (!Dragging)
        return;
    Dragging = false;
    QScrollBar* hbar = Sb->horizontalScrollBar();
    QScrollBar* vbar = Sb->verticalScrollBar();
    // Adds whatever distance remains since the last move, in plain pixels; the bar clamps the
    // result to its range.
    hbar->setValue(hbar->value() + lastX - x);
    vbar->setValue(vbar->value() + lastY - y);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event)
{
    using namespace std::placeholders;
    // Only events ForwardMouseEvent reports as handled stop here; the label receives the rest as
    // usual.
    if (watched == Image1 &&
        ForwardMouseEvent(event, std::bind(&TForm6::Image1MouseDown, this, _1, _2),
                          std::bind(&TForm6::Image1MouseMove, this, _1, _2), std::bind(&TForm6::Image1MouseUp, this, _1, _2)))
        return true;
    return QDialog::eventFilter(watched, event);
}
