/*
 * Turns a small picture by the angle chosen on a slider and shows the result. A slider change runs
 * through TBChange, which writes the angle, into DoChange, which rotates a copy of Source and
 * hands it to ShowPreview. Source and Image must both be set before that chain can draw, and
 * setting them draws nothing by itself.
 */
#include "album/TForm28.h"

#include "imaging/kdImageVcl.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>

TForm28::TForm28(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form28"));
    setWindowTitle(QStringLiteral("Tilt correction"));
    auto* layout = new QGridLayout(this);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Four pixels larger each way than the label, so a frame of up to two pixels a side fits
    // without scroll bars.
    ScrollBox1->setFixedSize(185 + 4, 161 + 4);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFixedSize(185, 161);
    ScrollBox1->setWidget(Image1);
    layout->addWidget(ScrollBox1, 0, 0, 1, 2);
    Label2 = new QLabel(QStringLiteral("请拖动下面的滑块调整角度"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Label2->hide();
    layout->addWidget(Label2, 1, 0, 1, 2);
    Label1 = new QLabel(QStringLiteral("Angle: 0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1, 2, 0, 1, 2);
    TB = new QSlider(Qt::Horizontal, this);
    TB->setObjectName(QStringLiteral("TB"));
    TB->setRange(-90, 90);
    TB->setTickInterval(3);
    TB->setTickPosition(QSlider::TicksBelow);
    layout->addWidget(TB, 3, 0, 1, 2);
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(BitBtn1, 4, 0);
    layout->addWidget(BitBtn2, 4, 1);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(TB, &QSlider::valueChanged, this, &TForm28::TBChange);
    // While the thumb is dragged the preview waits; the release shows it.
    connect(TB, &QSlider::sliderReleased, this, &TForm28::DoChange);
}

void TForm28::ShowPreview(const Bitmap& picture)
{
    // A null pixmap clears the label, so an empty picture leaves no earlier preview standing.
    Image1->setPixmap(picture.IsEmpty() ? QPixmap() : QPixmap::fromImage(picture.ToQImage()));
}

void TForm28::TBChange()
{
    Label1->setText(QStringLiteral("Angle: ") + QString::number(TB->value()));
    DoChange();
}

void TForm28::DoChange()
{
    // With the left button down only the angle text follows the slider; changes made by keyboard
    // pass this test and are drawn at once.
    if (!Image || Source.IsEmpty() || (QApplication::mouseButtons() & Qt::LeftButton))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QColor face = palette().color(QPalette::Button);
    Bitmap rotated;
    // Rotation starts from Source and not from the last preview: going from 10 to 15 turns the
    // source by 15 once, so losses do not add up. If it fails, the previous preview stays.
    if (Image->RotateBitmap24(Source, rotated, RgbColor(face.red(), face.green(), face.blue()), TB->value()))
        ShowPreview(rotated);
    QApplication::restoreOverrideCursor();
}
