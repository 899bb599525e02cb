/*
 * Makes karaoke lyrics in three steps: choose the music and enter the lyrics, time them by key
 * while the music plays, then preview and save. The "Tag" property holds the step, and NextClick
 * and PreviousClick move it together with the panels, the music and the flags of Timing. Entering
 * step 2 turns the lines of Memo1 into Timing.Doc and draws them one below the other into
 * LyricsBmp. Keys from any child widget go to Timing, which reports changed lines through
 * DrawLine; they wait in PendingLines until a tick or a paint draws them. SaveTo writes Timing.Doc
 * once no line is left untimed.
 */
#include "media/TForm64.h"
#include "album/PlayFailure.h"

#include "album/BalloonTip.h"
#include "media/LrcLyrics.h"
#include "media/LyricLookup.h"
#include "media/SoundTools.h"
#include "platform/WizardRules.h"
#include "platform/DialogWork.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/TickCount.h"
#include "platform/SaveRefusal.h"
#include "platform/ToolSource.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Said of a music that cannot be timed, before its file and the reason.
constexpr const char* MusicOpenFailedText = "Failed to open the music file.";

// The lyrics picture: paints through its owner.
class TPaintBox : public QWidget {
public:
    TPaintBox(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), Paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Paint(painter);
    }
    // A click on the picture puts the tip away, as the first timing key does in TimingKey.
    void mousePressEvent(QMouseEvent*) override { HideBalloonTip(); }

private:
    std::function<void(QPainter&)> Paint;
};

QLabel* HintLabel(QWidget* parent, const QString& key, const QString& text)
{
    // The label shows rich text, so both parts are escaped. Giving arg() both strings in one call
    // fills the two places in one pass, so a percent sign in the key is not taken for a place.
    return new QLabel(QStringLiteral("<b>%1</b>  %2").arg(key.toHtmlEscaped(), text.toHtmlEscaped()), parent);
}

} // namespace

TForm64::TForm64(QWidget* owner)
    : QDialog(owner), Music(std::make_unique<TPlayerTransport>(Player)), Timing(*Music),
      MaleStyle(RedYellowKaraokeStyle()), FemaleStyle(KaraokeStyle(0xFF00FF, 0xFFFFFF, 0xFFFFFF, 0xFF00FF)),
      ChorusStyle(KaraokeStyle(0x008000, 0xFFFFFF, 0xFFFFFF, 0x008000)), Ticks([] { return GetTickCount(); })
{
    setObjectName(QStringLiteral("Form64"));
    setWindowTitle(QStringLiteral("Easily create karaoke OK lyrics"));
    // 0 is choosing the music and lyrics, 1 is timing, 2 is preview and saving.
    setProperty("Tag", 0);

    Panel1 = MakeNamed<QWidget>(this, QStringLiteral("Panel1"));
    Edit1 = MakeNamed<QLineEdit>(Panel1, QStringLiteral("Edit1"));
    BrowseButton = MakeButton(Panel1, QStringLiteral("BrowseButton"), QStringLiteral("&Browse..."));
    PlayButton = MakeButton(Panel1, QStringLiteral("PlayButton"), QStringLiteral("&Play"));
    PauseButton = MakeButton(Panel1, QStringLiteral("PauseButton"), QStringLiteral("&Pause"));
    Tb = MakeNamed<QSlider>(Panel1, QStringLiteral("Tb"));
    Tb->setOrientation(Qt::Horizontal);
    Tb->setRange(0, 0);
    Edit2 = MakeNamed<QLineEdit>(Panel1, QStringLiteral("Edit2"));
    Edit3 = MakeNamed<QLineEdit>(Panel1, QStringLiteral("Edit3"));
    Edit4 = MakeNamed<QLineEdit>(Panel1, QStringLiteral("Edit4"));
    RadioButton1 = MakeNamed<QRadioButton>(Panel1, QStringLiteral("RadioButton1"));
    RadioButton1->setText(QStringLiteral("Solo songs"));
    RadioButton1->setChecked(true);
    RadioButton2 = MakeNamed<QRadioButton>(Panel1, QStringLiteral("RadioButton2"));
    RadioButton2->setText(QStringLiteral("Choral songs"));
    Memo1 = MakeNamed<QPlainTextEdit>(Panel1, QStringLiteral("Memo1"));
    ReadLrcLink = MakeButton(Panel1, QStringLiteral("ReadLrcLink"), QStringLiteral("Read lyrics from the LRC file"));
    ReadLrcLink->setFlat(true);
    auto* grid1 = new QGridLayout(Panel1);
    grid1->addWidget(new QLabel(QStringLiteral("Music file:"), Panel1), 0, 0);
    grid1->addWidget(Edit1, 0, 1);
    grid1->addWidget(BrowseButton, 0, 2);
    auto* play = new QHBoxLayout;
    play->addWidget(PlayButton);
    play->addWidget(PauseButton);
    play->addWidget(Tb, 1);
    grid1->addLayout(play, 1, 0, 1, 3);
    grid1->addWidget(new QLabel(QStringLiteral("Artist:"), Panel1), 2, 0);
    grid1->addWidget(Edit2, 2, 1, 1, 2);
    grid1->addWidget(new QLabel(QStringLiteral("Title:"), Panel1), 3, 0);
    grid1->addWidget(Edit3, 3, 1, 1, 2);
    grid1->addWidget(new QLabel(QStringLiteral("Album:"), Panel1), 4, 0);
    grid1->addWidget(Edit4, 4, 1, 1, 2);
    auto* kind = new QHBoxLayout;
    kind->addWidget(RadioButton1);
    kind->addWidget(RadioButton2);
    kind->addStretch();
    kind->addWidget(ReadLrcLink);
    grid1->addLayout(kind, 5, 0, 1, 3);
    grid1->addWidget(Memo1, 6, 0, 1, 3);

    Panel2 = MakeNamed<QWidget>(this, QStringLiteral("Panel2"));
    StaticText1 = MakeNamed<QLabel>(Panel2, QStringLiteral("StaticText1"));
    StaticText1->hide();
    StaticText2 = MakeNamed<QLabel>(Panel2, QStringLiteral("StaticText2"));
    StaticText2->setText(QStringLiteral("Step 2: Set lyrics display time"));
    // PB keeps no picture of its own: what it shows comes from PBPaint, so changing LyricsBmp or
    // ScrollY has to be followed by an update of PB.
    PB = new TPaintBox(Panel2, [this](QPainter& painter) { PBPaint(painter); });
    PB->setObjectName(QStringLiteral("PB"));
    PB->setMinimumSize(560, 300);
    StaticText3 = MakeNamed<QLabel>(Panel2, QStringLiteral("StaticText3"));
    StaticText3->setText(QStringLiteral("00:00.0"));
    KeyHints = MakeNamed<QWidget>(Panel2, QStringLiteral("KeyHints"));
    auto* keys = new QVBoxLayout(KeyHints);
    keys->addWidget(HintLabel(KeyHints, QStringLiteral("→"), QStringLiteral("To the next alphabet")));
    keys->addWidget(HintLabel(KeyHints, QStringLiteral("←"), QStringLiteral("Back to previous alphabet")));
    keys->addWidget(HintLabel(KeyHints, QStringLiteral("↓"), QStringLiteral("To end of current line")));
    keys->addWidget(HintLabel(KeyHints, QStringLiteral("↑"), QStringLiteral("Returns the previous row")));
    keys->addWidget(HintLabel(KeyHints, QStringLiteral("Spacebar"), QStringLiteral("Start/Pause music")));
    SpeedHints = MakeNamed<QWidget>(Panel2, QStringLiteral("SpeedHints"));
    auto* speeds = new QVBoxLayout(SpeedHints);
    speeds->addWidget(new QLabel(QStringLiteral("1 - 6: 0.5x, 0.67x, 1x, 1.33x, 1.5x, 2x"), SpeedHints));
    SingerLine = MakeNamed<QLabel>(Panel2, QStringLiteral("SingerLine"));
    SingerLine->setText(QStringLiteral("M: male F: female C: Chorus"));
    PreviewButton = MakeButton(Panel2, QStringLiteral("PreviewButton"), QStringLiteral("&Preview"));
    SaveAsButton = MakeButton(Panel2, QStringLiteral("SaveAsButton"), QStringLiteral("&Save lyrics..."));
    ExitButton = MakeButton(Panel2, QStringLiteral("ExitButton"), QStringLiteral("&Exit"));
    auto* grid2 = new QGridLayout(Panel2);
    grid2->addWidget(StaticText2, 0, 0, 1, 2);
    grid2->addWidget(PB, 1, 0, 4, 1);
    grid2->addWidget(StaticText3, 1, 1);
    grid2->addWidget(KeyHints, 2, 1);
    grid2->addWidget(SpeedHints, 3, 1);
    auto* step3 = new QVBoxLayout;
    step3->addWidget(PreviewButton);
    step3->addWidget(SaveAsButton);
    step3->addWidget(ExitButton);
    step3->addStretch();
    grid2->addLayout(step3, 4, 1);
    grid2->addWidget(SingerLine, 5, 0, 1, 2);

    NextButton = MakeButton(this, QStringLiteral("NextButton"), QStringLiteral("&Next ->"));
    PreviousButton = MakeButton(this, QStringLiteral("PreviousButton"), QStringLiteral("<- &Previous"));
    SaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("&Save lyrics"));
    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1, 1);
    main->addWidget(Panel2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(PreviousButton);
    bottom->addWidget(NextButton);
    bottom->addWidget(SaveButton);
    main->addLayout(bottom);
    Panel2->hide();
    PreviousButton->hide();
    SaveButton->hide();
    for (QWidget* control : {static_cast<QWidget*>(PreviewButton), static_cast<QWidget*>(SaveAsButton),
                             static_cast<QWidget*>(ExitButton), SpeedHints, static_cast<QWidget*>(SingerLine)})
        control->hide();
    resize(760, 560);
    // The steps show and hide these as they go; their room stays, so the
    // window keeps one size from step to step.
    for (QWidget* control : {static_cast<QWidget*>(PreviewButton), static_cast<QWidget*>(SaveAsButton),
                             static_cast<QWidget*>(ExitButton), SpeedHints, KeyHints, static_cast<QWidget*>(SingerLine)}) {
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
    }
    KeepOpenOnEscape(this);
    StepShown();

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    // One working bitmap serves for drawing single lines, both when the whole picture is built and
    // when one line is redrawn. Its content is good only until the next DrawKLOKLine.
    LineBmp = Bitmap(1, 1, PixelFormat::pf32bit);
    // Timing only gets a note made here; the drawing itself comes later, in DrawPendingLines.
    Timing.DrawLine = [this](int index, int timeMs) { DrawLine(index, timeMs); };
    Timing.CannotPlay = [this](const QString& reason) { ShowCannotPlay(this, reason); };
    ProgressBmp = QImage(PB->minimumSize(), QImage::Format_RGB32);
    ProgressBmp.fill(Qt::white);

    // The timing keys must work whichever child has the focus, so the filter goes on all of them.
    // This has to come after the controls are made: a widget added later would keep its arrow keys
    // and space to itself.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    connect(BrowseButton, &QPushButton::clicked, this, &TForm64::BrowseClick);
    TakeTypedFile(Edit1, [this](const QString& file) { return TakeMusic(file); });
    connect(ReadLrcLink, &QPushButton::clicked, this, &TForm64::ReadLrcClick);
    connect(PlayButton, &QPushButton::clicked, this, &TForm64::PlayClick);
    connect(PauseButton, &QPushButton::clicked, this, &TForm64::PauseClick);
    connect(NextButton, &QPushButton::clicked, this, &TForm64::NextClick);
    connect(PreviousButton, &QPushButton::clicked, this, &TForm64::PreviousClick);
    connect(PreviewButton, &QPushButton::clicked, this, &TForm64::PreviewClick);
    connect(SaveAsButton, &QPushButton::clicked, this, &TForm64::SaveClick);
    connect(SaveButton, &QPushButton::clicked, this, &TForm64::SaveClick);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TForm64::Timer1Timer);
    // Only a drag with the mouse seeks. Unlike a plain seek, it also starts the music, even if it
    // was paused. Timer1Timer blocks this signal when it moves the bar.
    connect(Tb, &QSlider::valueChanged, this, [this](int value) {
        if (Tb->hasFocus() && (QApplication::mouseButtons() & Qt::LeftButton)) {
            Music->Seek(value);
            Music->Play();
        }
    });
}

TForm64::~TForm64()
{
    Timer1->stop();
    if (Player.Opened())
        Player.Close();
}

void TForm64::SetMusic(std::unique_ptr<TKaraokeTransport> music)
{
    // The assignment destroys the old transport while Timing still refers to it, so SetTransport
    // must follow before anything uses Timing. The new transport must not be null, as it is
    // dereferenced here.
    Music = std::move(music);
    Timing.SetTransport(*Music);
}

void TForm64::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    if (Player.Opened())
        Player.Close();
    QDialog::closeEvent(event);
}

const TKLOKDrawStyle& TForm64::StyleOf(int singer) const
{
    // 1 is the female style and 2 the chorus; 0 and every other number fall to the male style.
    return singer == 1 ? FemaleStyle : singer == 2 ? ChorusStyle : MaleStyle;
}

namespace {

// The lyric lines of a text as the timing takes them: trimmed, blank ones
// left out.
QStringList LyricLinesOf(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return lines;
}

} // namespace

QString TForm64::FieldText(QWidget* field) const
{
    // The memo is compared without blank lines and outer spaces, so tidying it does not look like
    // typing. Every other field passed here must be a QLineEdit, since the cast does not check.
    if (field == Memo1)
        return LyricLinesOf(Memo1->toPlainText()).join(QLatin1Char('\n'));
    return static_cast<QLineEdit*>(field)->text();
}

bool TForm64::ProgramsToFill(QWidget* field) const
{
    // An empty field is free; one that still holds what the program put in
    // is the program's; anything else the user typed.
    const QString text = FieldText(field);
    // The recorded text gets the same trimming as the memo. If "a", a blank line and "b" were
    // filled in and the memo now holds "a" and "b", the two are equal and the text still belongs
    // to the program.
    const auto filled = Filled.find(field);
    return text.isEmpty() || (filled != Filled.end() && LyricLinesOf(filled->second.Text).join(QLatin1Char('\n')) == text);
}

void TForm64::Fill(QWidget* field, const QString& text, bool forMusic)
{
    if (field == Memo1)
        Memo1->setPlainText(text);
    else
        static_cast<QLineEdit*>(field)->setText(text);
    // Text the program puts into these fields should come through here: without this record
    // ProgramsToFill takes it for the user's typing and keeps it for the next song. forMusic marks
    // text that came along with the music and goes when the music changes.
    Filled[field] = TFilledText{text, forMusic};
}

void TForm64::ReadLyricsFrom(const QString& fileName, bool replaceLyrics)
{
    // A file that cannot be read changes nothing, neither the fields nor LyricsReadFrom.
    TLRCList list;
    if (!ReadLrcFile(fileName, list))
        return;
    // RefuseKaraokeOverItsLyrics gets this name when saving, so that the karaoke file does not
    // replace the lyrics it was made from.
    LyricsReadFrom = fileName;
    // What the user typed stays; what the program put in from lyrics read
    // before (another song's) gives way to this file's.
    for (const auto& [edit, value] : {std::pair{Edit2, &list.ar}, {Edit3, &list.ti}, {Edit4, &list.al}})
        if (ProgramsToFill(edit))
            Fill(edit, *value, !replaceLyrics);
    // Lyrics found beside the music do not displace typed ones, while a file the user picked does.
    // The header fields above keep what was typed in both cases.
    if (!replaceLyrics && !ProgramsToFill(Memo1))
        return;
    QStringList lines;
    // Only the text of each line goes into the memo; the times in the file are dropped, because
    // step 2 sets new ones. The bound is the smaller of the count and the list size.
    for (int i = 0; i < std::min<int>(list.Count, list.Items.size()); ++i)
        lines.append(list.Items[static_cast<size_t>(i)].Text.trimmed());
    Fill(Memo1, lines.join(QLatin1Char('\n')), !replaceLyrics);
}

void TForm64::ForgetFilledLyrics()
{
    // Two conditions protect a field: text the user typed, and text from a lyrics file the user
    // picked, which was recorded with ForMusic false. Both survive a change of music.
    for (QWidget* field : {static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit4),
                           static_cast<QWidget*>(Memo1)})
        if (ProgramsToFill(field) && Filled[field].ForMusic)
            Fill(field, QString(), true);
    // While lyrics remain in the memo they may still be those of the file read, so its name is
    // kept for the check at saving.
    if (FieldText(Memo1).isEmpty())
        LyricsReadFrom.clear();
}

void TForm64::BrowseClick()
{
    const QString file = ChooseFile(this, QStringLiteral("所有支持的格式|*.mp3;*.wav;*.wma"), QString(), false, QString());
    if (!file.isEmpty())
        TakeMusic(file);
}

bool TForm64::TakeMusic(const QString& file)
{
    // A file that holds no sound is named with the reason at once; the
    // music chosen before stays, with its lyrics.
    if (const QString why = SoundSourceProblem(file); !why.isEmpty()) {
        RefuseSource(this, {QString::fromUtf8(MusicOpenFailedText), file, why});
        return false;
    }
    // Reached only after the sound check, so a refused file leaves the field and the lyrics as
    // they were.
    Edit1->setText(file);
    const QString lyrics = LocateLyricsFile(file);
    // Lyrics of another kind than LRC or SubRip are treated here as if none were found, and the
    // last song's filled-in text is removed.
    const QString ext = QFileInfo(lyrics).suffix().toLower();
    if (!lyrics.isEmpty() && (ext == QLatin1String("lrc") || ext == QLatin1String("srt")))
        ReadLyricsFrom(lyrics, false);
    else
        // This song has no lyrics to read: the last song's are not its own.
        ForgetFilledLyrics();
    return true;
}

void TForm64::ReadLrcClick()
{
    const QString file = ChooseFile(this, QStringLiteral("LRC files (*.lrc;*.srt)|*.lrc;*.srt"), QString(), false, QString());
    // Passing true replaces the memo even where the user typed, and marks the text as chosen, so
    // that taking another music file later does not clear it.
    if (TakeLyricFile(file, TLyricTaking::Chosen))
        ReadLyricsFrom(file, true);
}

bool TForm64::RefusedMusic(const QString& text)
{
    // No music named is told in the form's words alone; a music that is
    // none with the file and the reason: one that is not there (a folder, a
    // file gone) in the same words, one that holds no sound as a music that
    // does not open.
    const QString music = Edit1->text();
    if (music.isEmpty()) {
        ShowMessage(this, text, MsgIcon::Error);
        return true;
    }
    // A true result means that the refusal has been shown and the caller must stop. The caller's
    // own text is used when the file cannot be opened at all.
    const bool opens = SourceOpenProblem(music).isEmpty();
    return RefuseSource(this, MusicRefusal(opens ? QString::fromUtf8(MusicOpenFailedText) : text, music));
}

void TForm64::PlayClick()
{
    if (RefusedMusic(QStringLiteral("Please first select a music file!")))
        return;
    // Music already open is resumed where it stands rather than opened again. Comparing QFileInfo
    // objects compares the files, not just the spelling of the paths.
    if (Player.Opened() && QFileInfo(Player.FileName()) == QFileInfo(Edit1->text())) {
        if (!Music->Play())
            ShowCannotPlay(this, Music->PlayError());
        return;
    }
    if (Player.Opened())
        Player.Close();
    if (!Player.Open(Edit1->text())) {
        ShowMessage(this, QStringLiteral("Play the music file failed!"), MsgIcon::Error);
        return;
    }
    Tb->setMaximum(Music->Length());
    if (!Music->Play()) {
        ShowCannotPlay(this, Music->PlayError());
        return;
    }
    Timer1->start();
}

void TForm64::PauseClick()
{
    if (Player.Opened())
        Music->Pause();
}

bool TForm64::OpenForTiming()
{
    // PlayClick may have opened the music in the ordinary way. That player is closed here so that
    // OpenBass gets the first try, with Open as the fallback when it fails. The format is then set
    // to milliseconds, the unit in which the timing works.
    if (Player.Opened() && !Player.BassMode())
        Player.Close();
    if (!Player.Opened() && !Player.OpenBass(Edit1->text()) && !Player.Open(Edit1->text()))
        return false;
    Player.SetTimeFormatMs();
    return true;
}

void TForm64::NextClick()
{
    if (Step() == 0) {
        if (RefusedMusic(QStringLiteral("Please first select the music files!"))) {
            BrowseButton->setFocus();
            return;
        }
        // The checks run from the music to the lyrics, and each failure puts the focus on the
        // control to use next. Nothing of step 2 is shown until all of them have passed.
        if (!OpenForTiming()) {
            // A path typed into the field is told why as Browse tells it.
            const QString why = SoundSourceProblem(Edit1->text());
            RefuseSource(this, {QString::fromUtf8(MusicOpenFailedText), Edit1->text(),
                                why.isEmpty() ? Player.ErrorText : why});
            BrowseButton->setFocus();
            return;
        }
        Tb->setMaximum(Music->Length());
        QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        // Blank lines do not count, and a single line is not enough: at least two lines with text
        // are needed to go on.
        if (lines.size() <= 1) {
            ShowMessage(this, QStringLiteral("Please enter the lyrics!"), MsgIcon::Error);
            Memo1->setFocus();
            return;
        }
        SpeedHints->setVisible(Music->StreamMode());
        // One step in sight at a time: both at once would need the room of
        // both, and the window would grow to hold them.
        Panel1->hide();
        Panel2->show();
        PreviousButton->show();
        SingerLine->show();
        // Timing starts with the music paused at its beginning; the space bar sets it going.
        Music->Pause();
        Music->Seek(0);
        // The step must be set before UpdateKLOKBmp runs, because PreviousClick undoes the change
        // of panels only when it finds step 1.
        setProperty("Tag", 1);
        Timing.Active = true;
        if (!UpdateKLOKBmp()) {
            PreviousClick();
            return;
        }
        // The first timing key hides the tip and clears this flag.
        TipShown = true;
        ShowBalloonTip(PB, QStringLiteral("Tips"), QStringLiteral("Press the keyboard's \"space bar\" playing music."));
        Timer1->start();
        StepShown();
        return;
    }
    if (Step() == 1) {
        // Lines still without a time are named while they can still be timed.
        const QString untimed = UntimedLinesText();
        if (!untimed.isEmpty()
            && ShowMessage(this,
                           untimed
                               + QStringLiteral("\n\nThey cannot be saved until they are timed. Go on to the "
                                                "preview anyway?"),
                           MsgIcon::Question, MsgButtons::YesNo)
                   != MsgResult::Yes)
            return;
        // The timer rests while the music, the clock and the step change, so no tick draws a
        // mixture of the two steps. It starts again at the end.
        Timer1->stop();
        Music->Pause();
        // The preview starts from the beginning: the clock and the bar show
        // where the music stands, not where the timing left it.
        Music->Seek(0);
        Tb->setValue(0);
        StaticText3->setText(MsToLyricTime(0));
        Timing.CurLine = 0;
        setProperty("Tag", 2);
        Timing.Previewing = true;
        StaticText2->setText(QStringLiteral("Step 3: Preview and save lyrics"));
        for (QPushButton* control : {PreviewButton, SaveAsButton, ExitButton, SaveButton})
            control->show();
        for (QWidget* control : {static_cast<QWidget*>(NextButton), KeyHints, SpeedHints, static_cast<QWidget*>(SingerLine)})
            control->hide();
        // "&Preview" and "<- &Previous" share Alt+P on this step: the key
        // presses the first of them, the preview, as it would in the window's
        // order, rather than only moving the keys between the two. Going back,
        // which discards the timing, takes a click.
        PreviousButton->setShortcut(QKeySequence());
        ScrollY = 0;
        // The fresh copy shows the lines as they were before any playing, so colouring left by the
        // timing does not stay in the preview.
        LyricsBmp = LyricsBmpFresh.copy();
        StepShown();
        QApplication::processEvents();
        PB->update();
        Timer1->start();
    }
}

void TForm64::PreviousClick()
{
    HideBalloonTip();
    if (Step() == 1) {
        // The timer is left running: in step 0 with Panel2 hidden, a tick does no more than move
        // Tb along with the music.
        setProperty("Tag", 0);
        Timing.Active = false;
        Panel2->hide();
        Panel1->show();
        PreviousButton->hide();
        SingerLine->hide();
        Music->Pause();
        Music->Seek(0);
        StepShown();
        return;
    }
    if (Step() == 2) {
        Timer1->stop();
        Music->Seek(0);
        Music->Pause();
        Tb->setValue(0);
        Timing.CurLine = 0;
        setProperty("Tag", 1);
        Timing.Previewing = false;
        StaticText2->setText(QStringLiteral("Step 2: Set lyrics display time"));
        for (QPushButton* control : {PreviewButton, SaveAsButton, ExitButton, SaveButton})
            control->hide();
        // NextClick took this shortcut away for step 3; the button gets its own letter back from
        // its text.
        PreviousButton->setShortcut(QKeySequence::mnemonic(PreviousButton->text()));
        KeyHints->show();
        SingerLine->show();
        ScrollY = 0;
        LyricsBmp = LyricsBmpFresh.copy();
        NextButton->show();
        SpeedHints->setVisible(Music->StreamMode());
        PB->update();
        Timer1->start();
        // All timing is discarded.
        Timing.Restart();
        UpdateKLOKBmp();
        // The lyrics drawn again held the buttons: the keys are placed after.
        StepShown();
    }
}

void TForm64::StepShown()
{
    // Step 3 has no Next: its own Save at the bottom ends the work.
    WizardPageShown({Panel1, Panel2}, Step() == 0 ? Panel1 : Panel2, Step() == 2 ? SaveButton : NextButton);
}

void TForm64::PreviewClick()
{
    // The preview starts from the beginning on each click. Timer1 has been running since the step
    // began and makes the picture follow.
    Music->Pause();
    Music->Seek(0);
    if (!Music->Play())
        ShowCannotPlay(this, Music->PlayError());
}

void TForm64::ShowProgress(const QString& text)
{
    // The size is raised to at least 1 by 1, because a painter cannot work on an empty image.
    ProgressBmp = QImage(PB->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    ProgressBmp.fill(Qt::white);
    QPainter painter(&ProgressBmp);
    painter.setFont(StaticText1->font());
    painter.setPen(QColor(0x80, 0x00, 0x80));
    painter.drawText(10, 10 + painter.fontMetrics().ascent(), text);
    painter.end();
    // repaint() draws at once, where update() would wait for the event loop. PBPaint shows this
    // picture only while Building is set, and the painter above has to be ended before it is read.
    PB->repaint();
}

bool TForm64::UpdateKLOKBmp()
{
    // Blank lines are removed from the memo as well, so that its lines match those of Timing.Doc
    // one for one. Writing the memo directly leaves the record in Filled valid, since
    // ProgramsToFill ignores blank lines.
    QStringList memo = Memo1->toPlainText().split(QLatin1Char('\n'));
    memo.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    Memo1->setPlainText(memo.join(QLatin1Char('\n')));

    Timing.Doc.Artist = Edit2->text();
    Timing.Doc.Title = Edit3->text();
    Timing.Doc.Album = Edit4->text();
    Timing.Doc.Mode = RadioButton2->isChecked() ? 2 : 0;
    // A refusal by BuildLines is shown here, so a caller that gets false only has to step back.
    if (!Timing.BuildLines(memo, Music->Length())) {
        ShowMessage(this, Timing.ErrorText, MsgIcon::Error);
        return false;
    }
    // Notes made earlier refer to lines by index and would colour the wrong lines of the new
    // document.
    PendingLines.clear();
    // While this is set PBPaint shows the progress text and keeps away from LyricsBmp and
    // LineRects, which are still growing.
    Building = true;
    // Events are handled inside the loop below, so a click on either button could otherwise change
    // the step in the middle of the drawing.
    NextButton->setEnabled(false);
    PreviousButton->setEnabled(false);
    // The lines are drawn with events handled between them: closing the
    // dialog ends the drawing, and the wait cursor goes either way.
    TDialogWork work(this, {}, true);
    LyricsBmp = QImage(1, 1, QImage::Format_RGB32);
    LyricsBmp.fill(Qt::white);
    LineRects.assign(static_cast<size_t>(Timing.Doc.LineCount), QRect());
    int y = 0;
    for (int n = 0; n < Timing.Doc.LineCount; ++n) {
        const TqzKLOKLineRcd& line = Timing.Doc.Lines[static_cast<size_t>(n)];
        // The time -1000 lies before the start of the music, so the line is drawn as not yet sung.
        DrawKLOKLine(line, -1000, StyleOf(line.Singer), LineBmp);
        LineRects[static_cast<size_t>(n)] = QRect(0, y, LineBmp.Width(), LineBmp.Height());
        y += LineBmp.Height();
        QImage grown(std::max(LyricsBmp.width(), LineBmp.Width()), y, QImage::Format_RGB32);
        grown.fill(Qt::white);
        QPainter painter(&grown);
        painter.drawImage(0, 0, LyricsBmp);
        painter.drawImage(0, y - LineBmp.Height(), LineBmp.ToQImage());
        painter.end();
        LyricsBmp = std::move(grown);
        ShowProgress(QStringLiteral("(%1/%2)...").arg(n + 1).arg(Timing.Doc.LineCount));
        QApplication::processEvents();
        if (work.Closed()) {
            Building = false;
            return false;
        }
    }
    NextButton->setEnabled(true);
    PreviousButton->setEnabled(true);
    Building = false;
    // This untouched copy is what NextClick and PreviousClick put back when the step changes.
    LyricsBmpFresh = LyricsBmp.copy();
    PB->update();
    return true;
}

void TForm64::DrawLine(int index, int timeMs)
{
    PendingLines[index] = timeMs;
    PB->update();
}

void TForm64::DrawPendingLines()
{
    // The notes are taken out before drawing, so one added meanwhile waits for the next round.
    // clear() is needed because a map that was moved from may hold anything.
    const std::map<int, int> pending = std::move(PendingLines);
    PendingLines.clear();
    for (const auto& [index, timeMs] : pending)
        DrawLineNow(index, timeMs);
}

void TForm64::DrawLineNow(int index, int timeMs)
{
    // Both lists are checked, since a note may name a line that the present picture or document
    // does not have.
    if (index < 0 || index >= static_cast<int>(LineRects.size()) || index >= static_cast<int>(Timing.Doc.Lines.size()))
        return;
    const TqzKLOKLineRcd& line = Timing.Doc.Lines[static_cast<size_t>(index)];
    DrawKLOKLine(line, timeMs, StyleOf(line.Singer), LineBmp);
    const QRect rect = LineRects[static_cast<size_t>(index)];
    QPainter painter(&LyricsBmp);
    // The whole width of the strip is whitened, so a narrower redraw leaves nothing of the old
    // one. The clip keeps a taller redraw out of the lines below.
    painter.setClipRect(QRect(0, rect.top(), LyricsBmp.width(), rect.height()));
    painter.fillRect(QRect(0, rect.top(), LyricsBmp.width(), rect.height()), Qt::white);
    painter.drawImage(rect.topLeft(), LineBmp.ToQImage());
}

void TForm64::UpdateKLOKBmpEx()
{
    // Refresh comes first, so the lines it reports are drawn in this same tick. Its result is the
    // line to keep in view; a negative one leaves the scrolling alone.
    const int began = Timing.Refresh();
    DrawPendingLines();
    if (LyricsBmp.height() > PB->height() && began >= 0 && began < static_cast<int>(LineRects.size())) {
        const int t = LineRects[static_cast<size_t>(began)].top();
        const int b = LineRects[static_cast<size_t>(began)].top() + LineRects[static_cast<size_t>(began)].height();
        // ScrollY is zero or negative and moves the picture up. The line's bottom is kept one line
        // height above the lower edge, so that the next line can be seen. In a box 300 high, a
        // line from 280 to 320 gives 260 < 320, and ScrollY becomes 300 - 40 - 320 = -60, which
        // puts the line at 220 to 260.
        if (PB->height() + t - b < b + ScrollY)
            ScrollY = std::min(ScrollY, PB->height() - (b - t) - b);
        // A line above the upper edge is brought down to it. With ScrollY at -60, a line whose top
        // is 40 would stand at -20, so ScrollY becomes -40.
        if (ScrollY < 0 && ScrollY + t < 0)
            ScrollY = -t;
    }
    PB->update();
}

void TForm64::PBPaint(QPainter& painter)
{
    if (Building) {
        painter.drawImage(0, 0, ProgressBmp);
        return;
    }
    // Waiting lines are drawn into LyricsBmp before it is copied, so a paint between two ticks
    // already shows the last key.
    DrawPendingLines();
    // Only the part of the box below the end of the picture is whitened; the picture covers the
    // rest.
    if (LyricsBmp.height() + ScrollY < PB->height())
        painter.fillRect(QRect(0, LyricsBmp.height() + ScrollY - 1, PB->width(), PB->height()), Qt::white);
    painter.drawImage(0, ScrollY, LyricsBmp);
}

void TForm64::Timer1Timer()
{
    if (!Player.Opened())
        return;
    const int position = Music->Position();
    {
        // Without the block, moving the bar would run its valueChanged handler, which seeks and
        // starts the music when the user happens to hold the mouse button.
        const QSignalBlocker block(Tb);
        Tb->setValue(position);
    }
    if (Panel2->isVisible() || Step() > 0) {
        UpdateKLOKBmpEx();
        StaticText3->setText(MsToLyricTime(position));
    }
}

bool TForm64::TimingKey(TKaraokeKey key)
{
    if (TipShown) {
        HideBalloonTip();
        TipShown = false;
    }
    const bool running = Timer1->isActive();
    // The timer is stopped so that no tick refreshes the lines while the key is changing them. In
    // steps 2 and 3 it runs again afterwards, even if it was not running before.
    Timer1->stop();
    const bool handled = Timing.KeyDown(key, Ticks());
    if (handled)
        PB->update();
    if (running || Step() > 0)
        Timer1->start();
    return handled;
}

bool TForm64::HandleKey(QKeyEvent* event)
{
    // In step 1 the keys belong to the text fields, so typing an M or a space there is not caught.
    if (Step() == 0)
        return false;
    static const std::pair<int, TKaraokeKey> Keys[] = {
        {Qt::Key_Right, TKaraokeKey::Right}, {Qt::Key_Left, TKaraokeKey::Left},   {Qt::Key_Up, TKaraokeKey::Up},
        {Qt::Key_Down, TKaraokeKey::Down},   {Qt::Key_Space, TKaraokeKey::Space}, {Qt::Key_1, TKaraokeKey::Speed1},
        {Qt::Key_2, TKaraokeKey::Speed2},    {Qt::Key_3, TKaraokeKey::Speed3},    {Qt::Key_4, TKaraokeKey::Speed4},
        {Qt::Key_5, TKaraokeKey::Speed5},    {Qt::Key_6, TKaraokeKey::Speed6},    {Qt::Key_M, TKaraokeKey::Male},
        {Qt::Key_F, TKaraokeKey::Female},    {Qt::Key_C, TKaraokeKey::Chorus}};
    for (const auto& [code, key] : Keys) {
        if (event->key() != code)
            continue;
        // The speed keys are the digits of the main block only.
        if (code >= Qt::Key_1 && code <= Qt::Key_6 && (event->modifiers() & Qt::KeypadModifier))
            return false;
        // The result is ignored on purpose of the caller's logic: a key in the table counts as
        // used even when Timing did nothing with it, so arrows do not move the focus and space
        // does not press a button.
        TimingKey(key);
        return true;
    }
    return false;
}

bool TForm64::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Releases are reported but passed on, unlike presses. If the child does not accept the
    // release, it reaches keyReleaseEvent too, so KeyUp must bear being called twice for one key.
    if (event->type() == QEvent::KeyRelease && Step() > 0)
        Timing.KeyUp();
    return QDialog::eventFilter(watched, event);
}

void TForm64::keyPressEvent(QKeyEvent* event)
{
    // The filter sits on the children, so keys sent to the dialog itself arrive here.
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}

void TForm64::keyReleaseEvent(QKeyEvent* event)
{
    Timing.KeyUp();
    QDialog::keyReleaseEvent(event);
}

QString TForm64::UntimedLinesText()
{
    // An empty result tells NextClick and AllLinesTimed that nothing is missing. The length of the
    // music is passed because a time outside it does not count.
    const std::vector<int> untimed = Timing.UntimedLines(Music->Length());
    if (untimed.empty())
        return QString();
    // The first few lines by number and text, so that the message stays readable.
    constexpr std::size_t Shown = 10;
    QStringList lines;
    // With 14 untimed lines, 10 are listed, numbered from 1, and the text ends with "... and 4
    // more".
    for (std::size_t k = 0; k < std::min(untimed.size(), Shown); ++k) {
        const int i = untimed[k];
        lines << QStringLiteral("Line %1: %2").arg(i + 1).arg(Timing.Doc.Lines[static_cast<size_t>(i)].Text);
    }
    if (untimed.size() > Shown)
        lines << QStringLiteral("... and %1 more").arg(untimed.size() - Shown);
    return QStringLiteral("These lines have no time inside the music (%1) yet:\n").arg(MsToLyricTime(Music->Length()))
           + lines.join(QLatin1Char('\n'));
}

bool TForm64::AllLinesTimed()
{
    const QString untimed = UntimedLinesText();
    if (untimed.isEmpty())
        return true;
    ShowMessage(this,
                QStringLiteral("The lyrics were not saved. ") + untimed
                    + QStringLiteral("\n\nGo back to step 2 and time each of them while the music plays: → at the "
                                     "end of every character, or ↓ at the end of the line."),
                MsgIcon::Warning);
    return false;
}

bool TForm64::SaveTo(const QString& fileName)
{
    // Both checks are made here as well as in SaveClick, so a direct call cannot write untimed
    // lyrics or replace the lyrics file that was read.
    if (!AllLinesTimed() || RefuseKaraokeOverItsLyrics(this, fileName, LyricsReadFrom))
        return false;
    Timing.Doc.Artist = Edit2->text();
    Timing.Doc.Title = Edit3->text();
    Timing.Doc.Album = Edit4->text();
    Timing.Doc.Mode = RadioButton2->isChecked() ? 2 : 0;
    // This has to come before the writing: it works on Timing's own document, which is the one
    // saved below.
    Timing.MakeTimesAbsolute();
    QString errorText;
    if (SaveKLOKFile(Timing.Doc, fileName, &errorText))
        return true;
    ShowWriteFailure(this, TWriter::EasyKaraoke, errorText);
    return false;
}

void TForm64::SaveClick()
{
    // Asked first, so that the user does not pick a name for lyrics that cannot be saved yet.
    if (!AllLinesTimed())
        return;
    // The lyrics file read is refused before any question about replacing
    // it, and the dialog opens again for another name.
    const QString file = TakeOutputName(
        this, TWriter::EasyKaraoke,
        AskAgainWhileRefused(
            [this](const TSaveRefusal& refuse) {
                return ChooseFile(this, QStringLiteral("卡拉OK歌词文件 (*.qzklok)|*.qzklok"),
                                  SafeFileName(Edit2->text() + QStringLiteral(" - ") + Edit3->text()
                                               + QStringLiteral(".qzklok")),
                                  true, QStringLiteral(".qzklok"), refuse);
            },
            [this](const QString& name) { return RefuseKaraokeOverItsLyrics(this, name, LyricsReadFrom); }),
        QStringLiteral(".qzklok"));
    // An empty name means that no file was settled on, and nothing is written.
    if (!file.isEmpty())
        SaveTo(file);
}
