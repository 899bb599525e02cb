/*
 * Plays a music file beside its lyrics so that the offset can be moved until the two agree. The
 * first showing runs FormShow, which fills LrcList and KlokRcd and sets KaraokeMode to choose
 * which of them is drawn. Begin preview opens the player if needed and starts Timer1; a tick moves
 * TB, draws the current line into Bmp and copies it to Image1. Both drawing paths read the offset
 * from Tb2, so a change shows at the next tick while the music runs.
 */
#include "media/TForm61.h"
#include "album/PlayFailure.h"

#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "media/LyricFiles.h"
#include "media/LyricForms.h"
#include "platform/FormControls.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

namespace {
constexpr int ImageWidth = 560;
constexpr int ImageHeight = 60;
const QString OffsetHint = QStringLiteral("You can modify the \"Offset\" value, postponed or display lyrics in advance.");
} // namespace

TForm61::TForm61(QWidget* owner)
    : QDialog(owner), Music(std::make_unique<TPlayerTransport>(Player)), Bmp(ImageWidth, ImageHeight, PixelFormat::pf24bit),
      DrawStyle(RedYellowKaraokeStyle())
{
    setObjectName(QStringLiteral("Form61"));
    setWindowTitle(QStringLiteral("Preview lyrics"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit2 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    TB = MakeNamed<QSlider>(this, QStringLiteral("TB"));
    TB->setOrientation(Qt::Horizontal);
    TB->setRange(0, 0);
    TB->setProperty("Tag", 0);
    Image1 = MakeNamed<QLabel>(this, QStringLiteral("Image1"));
    Image1->setFixedSize(ImageWidth, ImageHeight);
    Tb2 = MakeNamed<QSlider>(this, QStringLiteral("Tb2"));
    Tb2->setOrientation(Qt::Horizontal);
    Tb2->setRange(-30000, 30000);
    Tb2->setProperty("Tag", 0);
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(-30000, 30000);
    Label5 = MakeNamed<QLabel>(this, QStringLiteral("Label5"));
    Label5->setText(OffsetHint);
    Label5->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Label5->setWordWrap(true);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Begin preview"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Stop preview"));
    BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("&Ok"));
    BitBtn4 = MakeButton(this, QStringLiteral("BitBtn4"), QStringLiteral("&Cancel"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(60);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Music file:"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Lyric file:"), this), 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Playing schedule:"), this), 2, 0);
    grid->addWidget(TB, 2, 1, 1, 3);
    grid->addWidget(Image1, 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Offset:"), this), 4, 0);
    grid->addWidget(Tb2, 4, 1);
    grid->addWidget(SpinEdit1, 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Ms"), this), 4, 3);
    grid->addWidget(Label5, 5, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);
    grid->addLayout(buttons, 6, 0, 1, 4);
    FitDialogToContent(this);

    Bmp.Fill(0xFFFFFF);
    ShowBitmap();
    connect(BitBtn1, &QPushButton::clicked, this, &TForm61::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm61::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TForm61::Timer1Timer);
    // The slider passes its value on to the spin box, and the next handler passes it back. The
    // loop ends because setting a value a control already has emits no signal.
    connect(Tb2, &QSlider::valueChanged, this, [this](int value) {
        SpinEdit1->setValue(value);
        if (Tb2->isSliderDown())
            HideBalloonTip();
    });
    // Focus is required so that a value set by code is not sent back to the slider, and an emptied
    // box is left alone while a new number is being typed.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int value) {
        if (SpinEdit1->hasFocus() && !SpinEdit1->text().isEmpty())
            Tb2->setValue(value);
    });
    // Timer1Timer also changes TB, so a seek needs the focus and a held left button; otherwise
    // ticks would seek the music they follow. Tag 1, set in BitBtn1Click, turns dragging off.
    // Music that was paused stays paused after the seek.
    connect(TB, &QSlider::valueChanged, this, [this](int value) {
        if (TB->hasFocus() && (QApplication::mouseButtons() & Qt::LeftButton) && TB->property("Tag").toInt() != 1) {
            const bool playing = Music->Playing();
            Music->Seek(value);
            if (playing)
                Music->Play();
        }
    });
}

TForm61::~TForm61()
{
    Timer1->stop();
    if (Player.Opened())
        Player.Close();
}

void TForm61::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loading once keeps an offset the user has moved when the dialog is hidden and shown again.
    if (!Loaded)
        FormShow();
    // The first few times, a tip shows where the preview starts.
    const int shown = ReadRegInt(QStringLiteral("ToolTip"), QStringLiteral("PriviewLrc"), 0);
    if (shown <= 2) {
        WriteRegInt(QStringLiteral("ToolTip"), QStringLiteral("PriviewLrc"), shown + 1);
        ShowBalloonTip(BitBtn1, QStringLiteral("Tips"), QStringLiteral("Click \"Begin Preview\" button to preview the lyrics."));
        FlashControl(BitBtn1, false);
    }
}

void TForm61::done(int result)
{
    // The timer stops before the player closes, so no tick reads a position from a closing player.
    Timer1->stop();
    if (Player.Opened()) {
        if (Player.Playing())
            Player.Stop();
        Player.Close();
    }
    HideBalloonTip();
    QDialog::done(result);
}

void TForm61::mousePressEvent(QMouseEvent* event)
{
    HideBalloonTip();
    QDialog::mousePressEvent(event);
}

void TForm61::FormShow()
{
    Loaded = true;
    // The lyrics as every video reads them, whatever their kind.
    TLyricsRead lyrics;
    ReadLyrics(Edit2->text(), lyrics);
    KaraokeMode = lyrics.Karaoke();
    LrcList = std::move(lyrics.Lrc);
    KlokRcd = std::move(lyrics.Klok);
    LrcList.Cursor = 0;
    const int offset = KaraokeMode ? KlokRcd.Offset : LrcList.Offset;
    // The slider clamps to its range, and the Tag is taken from the slider, not from the file. A
    // stored offset of 45000 gives 30000 in both, so it counts as changed only once the user moves
    // it.
    Tb2->setValue(offset);
    SpinEdit1->setValue(Tb2->value());
    Tb2->setProperty("Tag", Tb2->value());
}

void TForm61::BitBtn1Click()
{
    if (!Player.Opened()) {
        if (!Player.Open(Edit1->text()))
            return;
        const int length = Music->Length();
        TB->setMaximum(length);
        // -1 means that no usable end is known, which leaves TB free to drag. The smaller of the
        // line count and the list size picks the last entry, so a count larger than the list
        // cannot index past it.
        std::int64_t lyricEnd = -1;
        if (KaraokeMode && KlokRcd.LineCount > 0 && !KlokRcd.Lines.empty())
            lyricEnd = KlokRcd.Lines[static_cast<size_t>(std::min<int>(KlokRcd.LineCount, KlokRcd.Lines.size()) - 1)].EndTime;
        else if (!KaraokeMode && LrcList.Count > 0 && !LrcList.Items.empty()) {
            // A last line timed after the end of the music says nothing about where the lyrics
            // stop, so it is ignored.
            const std::int64_t last = LrcList.Items[static_cast<size_t>(std::min<int>(LrcList.Count, LrcList.Items.size()) - 1)].Time;
            if (last <= length)
                lyricEnd = last;
        }
        // Music that runs on long past its lyrics cannot be dragged.
        if (lyricEnd >= 0 && length > lyricEnd + 30000)
            TB->setProperty("Tag", 1);
    }
    // Within the last three seconds the preview starts over instead of ending at once. Music
    // shorter than that restarts on every click, since the limit is then below zero.
    if (Music->Position() >= Music->Length() - 3000)
        Music->Seek(0);
    if (!Music->Play()) {
        ShowCannotPlay(this, Music->PlayError());
        return;
    }
    Timer1->start();
    HideBalloonTip();
    const int shown = ReadRegInt(QStringLiteral("ToolTip"), QStringLiteral("SetLrcOffset"), 0);
    if (shown < 3) {
        WriteRegInt(QStringLiteral("ToolTip"), QStringLiteral("SetLrcOffset"), shown + 1);
        ShowBalloonTip(Tb2, QStringLiteral("Tips"), OffsetHint);
        FlashControl(Tb2, false);
    }
}

void TForm61::BitBtn2Click()
{
    // Pausing keeps the player open, so the next Begin preview skips the opening and goes on from
    // here.
    Music->Pause();
    Timer1->stop();
    HideBalloonTip();
}

void TForm61::Timer1Timer()
{
    if (!Player.Opened())
        return;
    // The drawing below uses the slider's value, which is the position held within 0 and the
    // music's length.
    TB->setValue(Music->Position());
    if (KaraokeMode)
        RefDrawKLOK(TB->value());
    else
        RefDrawLrc(TB->value());
    ShowBitmap();
}

void TForm61::RefDrawLrc(int t)
{
    // The cursor counts from 1, and 0 means that no line has been reached, which leaves the
    // picture white. The text of cursor 3 is therefore Items[2].
    MoveLrcCursor(LrcList, t, Tb2->value());
    Bmp = Bitmap(ImageWidth, ImageHeight, PixelFormat::pf24bit);
    Bmp.Fill(0xFFFFFF);
    if (LrcList.Cursor > 0 && LrcList.Cursor <= static_cast<int>(LrcList.Items.size())) {
        QPainter painter(&Bmp.Image());
        QFont lineFont(font().family());
        lineFont.setPointSize(18);
        painter.setFont(lineFont);
        painter.setPen(Qt::red);
        const QFontMetrics metrics(lineFont);
        // drawText takes the baseline, so the ascent is added to put the top of the text 8 pixels
        // down.
        painter.drawText(8, 8 + metrics.ascent(), LrcList.Items[static_cast<size_t>(LrcList.Cursor) - 1].Text);
    }
}

int TForm61::GetKLOKID(int t) const
{
    int id = 0;
    for (int i = 0; i < KlokRcd.LineCount && i < static_cast<int>(KlokRcd.Lines.size()); ++i)
        if (static_cast<std::int64_t>(KlokRcd.Lines[static_cast<size_t>(i)].BeginTime) + Tb2->value() <= t)
            id = i;
    return id;
}

void TForm61::RefDrawKLOK(int t)
{
    if (KlokRcd.LineCount <= 0 || KlokRcd.Lines.empty()) {
        Bmp = Bitmap(ImageWidth, ImageHeight, PixelFormat::pf24bit);
        Bmp.Fill(0xFFFFFF);
        return;
    }
    // The line keeps its own times and the clock is shifted instead: at t = 5600 with an offset of
    // 500 it is drawn as at 5100.
    DrawKLOKLine(KlokRcd.Lines[static_cast<size_t>(GetKLOKID(t))], t - Tb2->value(), DrawStyle, Bmp);
}

void TForm61::ShowBitmap()
{
    // A canvas of fixed size crops a wider line and puts white around a smaller one, so Image1
    // gets the same size each time.
    QImage shown(ImageWidth, ImageHeight, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.drawImage(0, 0, Bmp.ToQImage());
    painter.end();
    Image1->setPixmap(QPixmap::fromImage(shown));
}
