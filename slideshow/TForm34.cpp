// The clip picker: the rows of a clip list, their order and display times,
// and playing a video clip to see whether it can be used.
#include "slideshow/TForm34.h"

#include "album/qzPlayer.h"
#include "media/VideoReader.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "slideshow/SlideshowClips.h"
#include "platform/WizardControls.h"
#include "platform/ListRows.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The pattern a filter offers Flash movies by.
const QString FlashPattern = QStringLiteral("*.swf");

// The patterns of a filter "Name|*.a;*.b": "*.a", "*.b".
QStringList FilterPatterns(const QString& filter)
{
    // A filter without a "|" has no second section, so the list comes back empty, and AddFiles
    // then takes no Flash movie.
    return filter.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

TForm34::TForm34(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form34"));
    setWindowTitle(QStringLiteral("Start animation"));
    // The default filter offers Flash movies. AddFiles reads the patterns back from this string,
    // so an owner that replaces it before the picker runs also changes which files are taken.
    Filter = QStringLiteral("所有支持的格式|*.bmp;*.jpg;*.jpeg;*.gif;") + VideoClipPatterns() + QStringLiteral(";*.swf");

    auto* grid = new QGridLayout(this);
    LV = MakeNamed<QTreeWidget>(this, QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setUniformRowHeights(true);
    LV->setAllColumnsShowFocus(true);
    LV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetColumns(LV, {QStringLiteral("Filename"), QStringLiteral("Path"), QStringLiteral("Display time")}, {160, 220});
    grid->addWidget(LV, 0, 0, 7, 1);

    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("&Add..."));
    Button7 = MakeButton(this, QStringLiteral("Button7"), QStringLiteral("&Remove"));
    Button8 = MakeButton(this, QStringLiteral("Button8"), QStringLiteral("&Up"));
    Button9 = MakeButton(this, QStringLiteral("Button9"), QStringLiteral("&Down"));
    Button10 = MakeButton(this, QStringLiteral("Button10"), QStringLiteral("&Play"));
    int row = 0;
    for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10}) {
        b->setAutoDefault(false);
        grid->addWidget(b, row++, 1);
    }
    MediaPlayer1 = MakeNamed<QLabel>(this, QStringLiteral("MediaPlayer1"));
    MediaPlayer1->setFixedSize(160, 120);
    MediaPlayer1->setAlignment(Qt::AlignCenter);
    MediaPlayer1->setStyleSheet(QStringLiteral("background: black"));
    grid->addWidget(MediaPlayer1, row++, 1, Qt::AlignTop);
    grid->setRowStretch(row, 1);

    // The spin box is a child of the viewport, not of the list, because PlaceSpinEdit positions it
    // with row rectangles given in viewport coordinates.
    SpinEdit1 = MakeNamed<QSpinBox>(LV->viewport(), QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 10000);
    SpinEdit1->hide();

    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->hide();
    grid->addWidget(Label1, 7, 0, 1, 2);

    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    grid->addLayout(OkCancelRow(BitBtn1, BitBtn2), 8, 0, 1, 2);

    Timer1 = MakeNamed<QTimer>(this, QStringLiteral("Timer1"));
    // The tick sets only how often a picture is asked for. Which picture is shown comes from
    // Clock, so a late tick skips frames and does not slow the clip down.
    Timer1->setInterval(30);

    connect(Button6, &QPushButton::clicked, this, &TForm34::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm34::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm34::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm34::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm34::Button10Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(LV, &QTreeWidget::itemSelectionChanged, this, &TForm34::LVSelectItem);
    connect(LV, &QTreeWidget::currentItemChanged, this, &TForm34::LVSelectItem);
    // The spin box follows its row while the list scrolls or its columns move.
    connect(LV->verticalScrollBar(), &QScrollBar::valueChanged, this, &TForm34::PlaceSpinEdit);
    connect(LV->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TForm34::PlaceSpinEdit);
    connect(LV->header(), &QHeaderView::sectionResized, this, &TForm34::PlaceSpinEdit);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm34::SpinEdit1Change);
    connect(Timer1, &QTimer::timeout, this, &TForm34::Timer1Timer);

    // The list is still empty here; this first call disables the row buttons and hides the spin
    // box.
    LVSelectItem();
    resize(640, 360);
}

TForm34::~TForm34()
{
    // The timer and the label are child widgets that the base class deletes later, so they can
    // still be used here.
    ClosePlayer();
}

void TForm34::done(int result)
{
    // OK, Cancel and closing the window all end in done, so a playing clip falls silent before the
    // dialog hides.
    ClosePlayer();
    QDialog::done(result);
}

void TForm34::SetClips(const TPTDHRcd& clips)
{
    LV->clear();
    // The smaller of the two counts is used, so a Count larger than the name list cannot read past
    // its end.
    const int count = std::min<int>(clips.Count, clips.FileNames.size());
    for (int i = 0; i < count; ++i) {
        const QString& file = clips.FileNames[i];
        // Times may be fewer than names: with three names and two times, the third row gets 0.
        const int seconds = i < static_cast<int>(clips.Seconds.size()) ? clips.Seconds[static_cast<size_t>(i)] : 0;
        new QTreeWidgetItem(LV, {ExtractFileName(file), ExtractFilePath(file), ClipDisplayTimeText(seconds)});
    }
    LVSelectItem();
}

TPTDHRcd TForm34::Clips() const
{
    TPTDHRcd clips;
    for (int i = 0; i < LV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = LV->topLevelItem(i);
        // The path column ends in its separator, so joining the two columns gives back the full
        // file name.
        clips.FileNames << item->text(1) + item->text(0);
        clips.Seconds.push_back(ClipDisplayTimeValue(item->text(2)));
    }
    clips.Count = static_cast<int>(clips.FileNames.size());
    return clips;
}

void TForm34::AddFiles(const QStringList& files)
{
    // A picture is taken by what its bytes are, whatever name is typed into
    // the dialog: the video and the package read every kind of the list as
    // every chosen picture is read. A video is taken, and a Flash movie when
    // the filter offers Flash movies (the video's does not). Of those, only files that open as their kind
    // are taken (a video is opened as the video outputs draw it). Everything
    // left out is named in one message, with the reason; nothing else
    // changes.
    const QStringList patterns = FilterPatterns(Filter);
    // Refused files are sorted by reason: otherKinds for a kind that is not taken, unreadable for
    // a taken kind that failed the opening test, stored with its reason.
    QStringList otherKinds;
    QStringList unreadable;
    for (const QString& file : files) {
        const TClipKind kind = ClipKindOf(file);
        const bool picture = kind == TClipKind::Still || kind == TClipKind::Gif;
        const bool named = kind == TClipKind::Video
                           || (kind == TClipKind::Flash && patterns.contains(FlashPattern, Qt::CaseInsensitive));
        QString displayTime;
        // A file must also yield a default display time. One that does not is listed with the
        // wrong kinds, before the opening test is tried.
        if (!(picture || named) || !ClipDefaultDisplayTime(file, displayTime)) {
            otherKinds << file;
            continue;
        }
        const QString problem = ClipFileProblem(file);
        if (!problem.isEmpty()) {
            unreadable << file + QStringLiteral(": ") + problem;
            continue;
        }
        new QTreeWidgetItem(LV, {ExtractFileName(file), ExtractFilePath(file), displayTime});
    }
    // New rows can turn the former last row into a middle one, so Down has to be worked out again.
    LVSelectItem();
    QStringList parts;
    if (!otherKinds.isEmpty()) {
        QStringList kinds;
        for (const QString& pattern : patterns)
            if (IsVideoClip(pattern) || pattern.compare(FlashPattern, Qt::CaseInsensitive) == 0)
                kinds << pattern;
        // Taking the last pattern off first lets the rest be joined by commas: "*.avi", "*.mpg",
        // "*.swf" become "*.avi, *.mpg or *.swf". A single pattern stands alone, and with none the
        // phrase is left out of the message.
        const QString last = kinds.isEmpty() ? QString() : kinds.takeLast();
        const QString others = kinds.isEmpty() ? last : kinds.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
        parts << QStringLiteral("Not added, as a clip here can only be a JPEG, PNG, BMP, GIF, TIFF or WebP picture%1 "
                                "file:\n")
                         .arg(others.isEmpty() ? QString() : QStringLiteral(", or a ") + others)
                     + otherKinds.join(QLatin1Char('\n'));
    }
    if (!unreadable.isEmpty())
        parts << QStringLiteral("Not added, as it cannot be shown as a clip:\n") + unreadable.join(QLatin1Char('\n'));
    if (!parts.isEmpty())
        ShowMessage(this, parts.join(QStringLiteral("\n\n")), MsgIcon::Warning);
}

void TForm34::Button6Click()
{
    AddFiles(ChooseOpenFilesDialog(this, Filter));
}

void TForm34::Button7Click()
{
    // Without a selected row nothing happens, so a clip that is playing goes on.
    if (SelectedRows(LV).isEmpty())
        return;
    // The player is closed before the rows go, since the clip it plays may be among them.
    ClosePlayer();
    RemoveSelectedRows(LV);
    LVSelectItem();
}

QTreeWidgetItem* TForm34::SelectedRow() const
{
    return SelectedListRow(LV);
}

void TForm34::MoveRow(int step)
{
    // A step of -1 moves the row up and 1 moves it down. The buttons are worked out again only
    // after a real move, as the row may have reached an end of the list.
    if (MoveListRow(LV, SelectedRow(), step))
        LVSelectItem();
}

void TForm34::Button8Click()
{
    MoveRow(-1);
}

void TForm34::Button9Click()
{
    MoveRow(1);
}

// Brings the player, the buttons and the spin box in line with the selected row. It runs on
// selection changes and is also called directly after rows are filled, added, removed or moved,
// when the row's place may change without a selection signal.
void TForm34::LVSelectItem()
{
    QTreeWidgetItem* item = SelectedRow();
    // A file open in the player belongs to the row it was played from.
    if (Video && (!item || item->text(1) + item->text(0) != Video->VideoFileName))
        ClosePlayer();
    if (!item) {
        for (QPushButton* b : {Button7, Button8, Button9, Button10})
            b->setEnabled(false);
        SpinEdit1->hide();
        return;
    }
    const int index = LV->indexOfTopLevelItem(item);
    Button7->setEnabled(true);
    // In a list of three rows, row 0 can only go down (0 < 2) and row 2 can only go up.
    Button8->setEnabled(index > 0);
    Button9->setEnabled(index < LV->topLevelItemCount() - 1);
    const TClipKind kind = ClipKindOf(item->text(1) + item->text(0));
    Button10->setEnabled(kind == TClipKind::Video || kind == TClipKind::Flash);
    {
        // Without the blocker, setValue would run SpinEdit1Change, and merely selecting a row
        // would write its time cell anew.
        const QSignalBlocker block(SpinEdit1);
        SpinEdit1->setValue(ClipDisplayTimeValue(item->text(2)));
    }
    PlaceSpinEdit();
}

void TForm34::PlaceSpinEdit()
{
    // Scroll and column signals arrive with no row selected too, so the row is looked up again on
    // each call.
    QTreeWidgetItem* item = SelectedRow();
    if (!item) {
        SpinEdit1->hide();
        return;
    }
    const QRect row = LV->visualItemRect(item);
    const int left = LV->header()->sectionViewportPosition(2) + 2;
    // The width is never below 40: a column of 30 gives max(40, 28) = 40, one of 100 gives 98. The
    // height may exceed the row's so that the box is not squeezed.
    SpinEdit1->setGeometry(left, row.top(), std::max(40, LV->header()->sectionSize(2) - 2),
                           std::max(row.height(), SpinEdit1->sizeHint().height()));
    // The box shows only while the row's top edge is in view. In a viewport 200 high, a top of 199
    // shows it, while 200 or -1 hides it.
    SpinEdit1->setVisible(row.top() >= 0 && row.top() < LV->viewport()->height());
}

void TForm34::SpinEdit1Change()
{
    // The cell text is the one place the time is kept; Clips reads it back from there.
    QTreeWidgetItem* item = SelectedRow();
    if (item)
        item->setText(2, ClipDisplayTimeText(SpinEdit1->value()));
}

bool TForm34::Playing() const
{
    // After the last frame the file stays open but the timer has stopped, so this is false then.
    return Video != nullptr && Timer1->isActive();
}

void TForm34::ClosePlayer()
{
    // The timer stops first so that no tick comes while the reader goes. Each part is tested
    // before use, so the method can be called with nothing open.
    if (Timer1)
        Timer1->stop();
    if (Sound) {
        Sound->Stop();
        Sound->Close();
        Sound.reset();
    }
    Video.reset();
    if (MediaPlayer1)
        MediaPlayer1->clear();
}

void TForm34::Button10Click()
{
    QTreeWidgetItem* item = SelectedRow();
    if (!item || ClipKindOf(item->text(1) + item->text(0)) != TClipKind::Video)
        return;
    ClosePlayer();
    const QString file = item->text(1) + item->text(0);
    // The new reader stays in a local variable until it has opened, so a failure leaves the picker
    // with no open file.
    auto video = std::make_unique<TqzVideoReader>();
    // A file that opens but holds no frames counts as a failure too.
    bool opened = video->Open(file) && video->TotalFrames > 0;
    // The clip's sound plays with it where it can be heard; without a sound
    // output the pictures play on their own, since the clip itself is sound.
    std::unique_ptr<TqzPlayer> sound;
    if (opened && video->AudioTimeLength > 0) {
        sound = std::make_unique<TqzPlayer>();
        if (!sound->Open(file) || !sound->Play()) {
            sound->Close();
            sound.reset();
        }
    }
    if (!opened) {
        ShowMessage(this,
                    QStringLiteral("Open ") + file
                        + QStringLiteral(" error! We recommend that you do not use this file as the title animation."),
                    MsgIcon::Error);
        return;
    }
    // ShowVideoFrame reads Video, so the members are set before the first frame is drawn. That
    // frame is drawn at once, without waiting for a tick.
    Video = std::move(video);
    Sound = std::move(sound);
    Clock.start();
    ShowVideoFrame(0);
    Timer1->start();
}

void TForm34::Timer1Timer()
{
    if (!Video) {
        Timer1->stop();
        return;
    }
    const qint64 elapsed = Clock.elapsed();
    // Times are in milliseconds: for a clip of 5000, a tick at 4990 still draws, and one at 5020
    // ends the playing.
    if (elapsed >= Video->TimeLength) {
        // The last frame stays until another row or file is chosen.
        Timer1->stop();
        if (Sound)
            Sound->Stop();
        return;
    }
    ShowVideoFrame(static_cast<int>(elapsed));
}

void TForm34::ShowVideoFrame(int timeMs)
{
    Bitmap frame;
    // The lower bound of 0 keeps a negative time from turning into a huge unsigned one. At time 0
    // a false result is not enough to give up; whatever picture came back is shown unless it is
    // empty.
    if (!Video->GetFrameByTime(static_cast<std::uint32_t>(std::max(0, timeMs)), frame) && timeMs > 0)
        return;  // still the frame shown
    if (frame.IsEmpty())
        return;
    const QImage image = frame.ToQImage();
    // The picture keeps its shape within the 160 by 120 label: 320 by 180 becomes 160 by 90.
    MediaPlayer1->setPixmap(QPixmap::fromImage(
        image.scaled(MediaPlayer1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
