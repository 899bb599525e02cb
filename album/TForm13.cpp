/*
 * Shows the printer's page shrunk into a fixed area and lets the user place a photo on it.
 * SpinEdit1 and SpinEdit2 hold the position in page pixels; the preview is derived from them by
 * dividing by PageScale, and a drag converts back by multiplying. PageLayout works out PageScale
 * and the preview sizes and ends in UpdatePosition, so a new scale or printer page goes through
 * PageLayout, while a new position needs UpdatePosition alone. PagePhoto has to be filled before
 * the dialog is shown, because showEvent does the first layout, and it is emptied again when the
 * dialog closes.
 */
#include "album/TForm13.h"

#include "platform/FormControls.h"

#include "album/MainServices.h"
#include "imaging/kdPrint.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString kCaption = QStringLiteral("页面设置");

// The largest paper preview and the point of the form it is centred on.
constexpr int kPaperMaxWidth = 497;
constexpr int kPaperMaxHeight = 329;
constexpr int kPaperCentreX = 256;
constexpr int kPaperCentreY = 172;
// With the largest paper the left edge lies at 256 - 248 = 8 and the shadow's right edge at 8 +
// 497 + 16 = 521, inside the 530 wide form. The shadow's bottom, 8 + 329 + 16 = 353, stays above
// the controls, which start at 360.
constexpr int kShadowOffset = 16;

// Takes long double so that callers form their products in floating point, where they cannot
// overflow an int before the division.
int RoundToInt(long double value)
{
    return static_cast<int>(DelphiRound(value));
}

} // namespace

TPBColor::TPBColor(QWidget* parent) : QWidget(parent) {}

void TPBColor::SetSelColor(TColor color)
{
    selColor = color;
    update();
}

void TPBColor::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // One colour covers the whole box, so filling just the exposed part is enough.
    painter.fillRect(event->rect(), ColorToQColor(selColor));
}

TForm13::TForm13(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(kCaption);
    setFixedSize(530, 470);

    // The shadow first, so that the paper lies above it.
    PBColor1 = new TPBColor(this);
    PBColor1->setObjectName(QStringLiteral("PBColor1"));
    PBColor1->SetSelColor(RgbColor(128, 128, 128));
    PbColor2 = new QWidget(this);
    PbColor2->setObjectName(QStringLiteral("PbColor2"));
    // The paper must be able to take the focus: Image1MouseDown moves it here, away from the spin
    // edits.
    PbColor2->setFocusPolicy(Qt::ClickFocus);
    auto* paperLayout = new QVBoxLayout(PbColor2);
    paperLayout->setContentsMargins(0, 0, 0, 0);
    PBColorOk2 = new TPBColor(PbColor2);
    PBColorOk2->setObjectName(QStringLiteral("PBColorOk2"));
    PBColorOk2->SetSelColor(RgbColor(255, 255, 255));
    paperLayout->addWidget(PBColorOk2);
    // The photo and its drag outline lie on the paper, outside its layout.
    Image1 = new QLabel(PbColor2);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture stretches with the label, so PageLayout scales the photo by resizing Image1
    // alone.
    Image1->setScaledContents(true);
    Image1->installEventFilter(this);
    auto* outline = new QFrame(PbColor2);
    outline->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The outline lies over the photo during a drag and must not take its mouse events.
    outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline->hide();
    Shape1 = outline;
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // This size stands until PageLayout runs, and remains if the printer reports no page.
    PbColor2->setGeometry(kPaperCentreX - kPaperMaxWidth / 2, kPaperCentreY - kPaperMaxHeight / 2,
                          kPaperMaxWidth, kPaperMaxHeight);
    PBColor1->setGeometry(PbColor2->geometry().translated(kShadowOffset, kShadowOffset));

    auto* controls = new QWidget(this);
    controls->setGeometry(0, 360, 530, 110);
    auto* grid = new QGridLayout(controls);
    auto spinEdit = [controls](const QString& name, int min, int max, int value) {
        auto* spin = new QSpinBox(controls);
        spin->setObjectName(name);
        spin->setRange(min, max);
        spin->setValue(value);
        return spin;
    };
    constexpr int kUnbounded = std::numeric_limits<int>::max();
    // Negative positions are allowed: the photo may hang over the left or top edge of the page.
    SpinEdit1 = spinEdit(QStringLiteral("SpinEdit1"), -kUnbounded, kUnbounded, 0);
    SpinEdit2 = spinEdit(QStringLiteral("SpinEdit2"), -kUnbounded, kUnbounded, 0);
    // Range and start value equal those of TB1, so that neither control clamps a value copied from
    // the other.
    SpinEdit3 = spinEdit(QStringLiteral("SpinEdit3"), 60, 600, 300);
    Ck1 = new QCheckBox(QStringLiteral("居中"), controls);
    Ck1->setObjectName(QStringLiteral("Ck1"));
    Ck2 = new QCheckBox(QStringLiteral("居中"), controls);
    Ck2->setObjectName(QStringLiteral("Ck2"));
    TB1 = new QSlider(Qt::Horizontal, controls);
    TB1->setObjectName(QStringLiteral("TB1"));
    TB1->setRange(60, 600);
    TB1->setTickInterval(10);
    TB1->setTickPosition(QSlider::TicksBelow);
    TB1->setValue(300);
    Button1 = new QPushButton(QStringLiteral("打印机设置(&P)"), controls);
    Button1->setObjectName(QStringLiteral("Button1"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), controls);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), controls);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    grid->addWidget(new QLabel(QStringLiteral("水平坐标:"), controls), 0, 0);
    grid->addWidget(SpinEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("像素"), controls), 0, 2);
    grid->addWidget(Ck1, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("打印时缩放比例:"), controls), 0, 4);
    grid->addWidget(TB1, 0, 5);
    grid->addWidget(SpinEdit3, 0, 6);
    grid->addWidget(new QLabel(QStringLiteral("/96"), controls), 0, 7);
    grid->addWidget(new QLabel(QStringLiteral("垂直坐标:"), controls), 1, 0);
    grid->addWidget(SpinEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("像素"), controls), 1, 2);
    grid->addWidget(Ck2, 1, 3);
    grid->addWidget(Button1, 1, 4, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 8);

    // toggled also fires when code sets the box, so a caller that checks it gets the photo centred
    // at once. Clearing the box leaves the coordinate as it is.
    connect(Ck1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Ck1Click();
    });
    connect(Ck2, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Ck2Click();
    });
    // Connected after the start values are set, so that no layout runs while the form is being
    // built.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm13::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm13::SpinEdit2Change);
    connect(SpinEdit3, &QSpinBox::valueChanged, this, &TForm13::SpinEdit3Change);
    connect(TB1, &QSlider::valueChanged, this, &TForm13::TB1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm13::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    if (windowTitle() != kCaption)
        TranslateForm(this);
}

// The printed size is photoSize * scale / dpi. A photo 960 wide at scale 300 on a 600 dpi printer
// prints 480 dots wide; on a page of 4800 it starts at 2400 - 240 = 2160. Gives 0 without a
// printer resolution.
int TForm13::CentredValue(int pageSize, int photoSize) const
{
    const int dpi = GetPrinterDPI();
    if (dpi <= 0)
        return 0;
    const int printed = RoundToInt(static_cast<long double>(photoSize) * TB1->value() / dpi);
    // A print larger than the page gives a negative start, so it overhangs both sides alike: page
    // 1000 and print 1500 give 500 - 750 = -250.
    return pageSize / 2 - printed / 2;
}

void TForm13::PageLayout()
{
    const int pageWidth = GetPrintPageWidth();
    const int pageHeight = GetPrintPageHeight();
    const int dpi = GetPrinterDPI();
    // Without a page there is nothing to lay out.
    if (pageWidth <= 0 || pageHeight <= 0 || dpi <= 0)
        return;
    int width;
    int height;
    // The side that needs the stronger reduction fills its limit and the other follows in
    // proportion. For a page of 4960 x 7016, 7016 / 329 is more than 4960 / 497, so the height
    // becomes 329 and the width 4960 * 329 / 7016, rounded to 233.
    if (static_cast<long double>(pageHeight) / kPaperMaxHeight >= static_cast<long double>(pageWidth) / kPaperMaxWidth) {
        height = kPaperMaxHeight;
        // At least 1, because PageScale divides by the width.
        width = qMax(1, RoundToInt(static_cast<long double>(pageWidth) * kPaperMaxHeight / pageHeight));
    } else {
        width = kPaperMaxWidth;
        height = qMax(1, RoundToInt(static_cast<long double>(pageHeight) * kPaperMaxWidth / pageWidth));
    }
    PbColor2->resize(width, height);
    // Taken from the rounded width and used for both axes; 4960 / 233 gives about 21.29 page
    // pixels per preview pixel.
    PageScale = static_cast<double>(pageWidth) / width;
    PBColor1->resize(width, height);
    PbColor2->move(kPaperCentreX - width / 2, kPaperCentreY - height / 2);
    PBColor1->move(PbColor2->x() + kShadowOffset, PbColor2->y() + kShadowOffset);

    const long double zoom = static_cast<long double>(TB1->value()) / dpi;
    // The printed size, as in CentredValue, brought down to the preview. With PageScale 20 and 300
    // / 600 as zoom, a photo 1000 wide is shown 25 wide.
    Image1->resize(RoundToInt(PagePhoto.Width() / static_cast<long double>(PageScale) * zoom),
                   RoundToInt(PagePhoto.Height() / static_cast<long double>(PageScale) * zoom));
    // Comes last, since it divides by the PageScale set above.
    UpdatePosition();
}

void TForm13::UpdatePosition()
{
    // If SpinEdit1 has the focus, a changed value calls this method again through SpinEdit1Change.
    // The nested call sets the same value, which emits no signal, so it ends there.
    if (Ck1->isChecked())
        SpinEdit1->setValue(CentredValue(GetPrintPageWidth(), PagePhoto.Width()));
    if (Ck2->isChecked())
        SpinEdit2->setValue(CentredValue(GetPrintPageHeight(), PagePhoto.Height()));
    if (PageScale <= 0)
        return;
    Image1->move(RoundToInt(SpinEdit1->value() / static_cast<long double>(PageScale)),
                 RoundToInt(SpinEdit2->value() / static_cast<long double>(PageScale)));
}

void TForm13::Ck1Click()
{
    if (!Ck1->isChecked())
        return;
    SpinEdit1->setValue(CentredValue(GetPrintPageWidth(), PagePhoto.Width()));
    // SpinEdit1Change ignores changes while its edit lacks the focus, so the photo has to be moved
    // here.
    UpdatePosition();
}

void TForm13::Ck2Click()
{
    if (!Ck2->isChecked())
        return;
    SpinEdit2->setValue(CentredValue(GetPrintPageHeight(), PagePhoto.Height()));
    UpdatePosition();
}

void TForm13::SpinEdit1Change()
{
    // Only what the user types moves the photo; values the program sets wait
    // for the next layout.
    if (!SpinEdit1->cleanText().isEmpty() && SpinEdit1->hasFocus())
        UpdatePosition();
}

void TForm13::SpinEdit2Change()
{
    if (!SpinEdit2->cleanText().isEmpty() && SpinEdit2->hasFocus())
        UpdatePosition();
}

void TForm13::SpinEdit3Change()
{
    // Changes pass through the slider: it calls TB1Change, which writes the same value back. An
    // equal value emits no signal, so the two controls settle after one round and one layout.
    if (!SpinEdit3->cleanText().isEmpty())
        TB1->setValue(SpinEdit3->value());
}

void TForm13::TB1Change()
{
    SpinEdit3->setValue(TB1->value());
    PageLayout();
}

void TForm13::Button1Click()
{
    QPageSetupDialog PSD(&Printer(), this);
    PSD.setObjectName(QStringLiteral("PSD"));
    // The page size and resolution may have changed, and the whole preview depends on them.
    if (PSD.exec() == QDialog::Accepted)
        PageLayout();
}

QPoint TForm13::DragDistance(int x, int y) const
{
    // Measured from the press point; a centred axis gives 0, so the photo cannot be dragged off
    // its centre.
    return QPoint(Ck1->isChecked() ? 0 : x - dragX, Ck2->isChecked() ? 0 : y - dragY);
}

void TForm13::Image1MouseDown(int x, int y)
{
    dragX = x;
    dragY = y;
    dragging = true;
    // Takes the focus from the spin edits, so that the values set on release do not come back
    // through UpdatePosition and move the photo again.
    PbColor2->setFocus();
}

void TForm13::Image1MouseMove(int x, int y)
{
    if (!dragging)
        return;
    // Only the outline moves. Image1 stays put until release, so x and y keep the origin in which
    // dragX and dragY were taken.
    Shape1->setGeometry(Image1->geometry().translated(DragDistance(x, y)));
    Shape1->show();
    Shape1->raise();
}

void TForm13::Image1MouseUp(int x, int y)
{
    if (!dragging)
        return;
    dragging = false;
    // With PageScale 20, a photo at preview x 10 dragged 15 to the right lands at 25, and
    // SpinEdit1 gets 500.
    Image1->move(Image1->pos() + DragDistance(x, y));
    // A centred axis keeps its exact centred value: the preview's pixel
    // position would give it back only to the nearest page-pixel step.
    if (!Ck1->isChecked())
        SpinEdit1->setValue(RoundToInt(Image1->x() * static_cast<long double>(PageScale)));
    if (!Ck2->isChecked())
        SpinEdit2->setValue(RoundToInt(Image1->y() * static_cast<long double>(PageScale)));
    Shape1->hide();
}

void TForm13::done(int result)
{
    // OK and Cancel both end here. The position and scale stay in the controls for the caller, but
    // PagePhoto must be filled again before the next showing.
    PagePhoto = Bitmap();
    QDialog::done(result);
}

void TForm13::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at each showing, since the photo and the printer page may differ from last time.
    PageLayout();
}

bool TForm13::eventFilter(QObject* watched, QEvent* event)
{
    using namespace std::placeholders;
    if (watched == Image1 &&
        ForwardMouseEvent(event, std::bind(&TForm13::Image1MouseDown, this, _1, _2),
                          std::bind(&TForm13::Image1MouseMove, this, _1, _2), std::bind(&TForm13::Image1MouseUp, this, _1, _2)))
        return true;
    // Events that are not the photo's mouse events take the normal way.
    return QDialog::eventFilter(watched, event);
}
