#pragma once
// The easy karaoke wizard: a music file and plain lyric lines become karaoke
// lyrics in three steps. Step 1 takes the music, the lyrics and the song's
// names; in step 2 the music plays and the user times the lyrics live, one
// key at the end of every character; step 3 plays the result back and saves
// it as a ".qzklok" file. The timing itself lives in TKaraokeTiming; this form
// feeds it keys and draws the lines it asks for.
#include "album/qzPlayer.h"
#include "media/KaraokeDrawing.h"
#include "media/KaraokeTiming.h"
#include "media/LyricForms.h"
#include "platform/Bitmap.h"

#include <QDialog>
#include <QImage>
#include <QRect>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class QWidget;

class TForm64 : public QDialog {
    Q_OBJECT
public:
    explicit TForm64(QWidget* owner = nullptr);
    ~TForm64() override;

    // Step 1.
    QWidget* Panel1;
    QLineEdit* Edit1;  // music file
    QPushButton* BrowseButton;
    QPushButton* PlayButton;
    QPushButton* PauseButton;
    QSlider* Tb;
    QLineEdit* Edit2;  // artist
    QLineEdit* Edit3;  // title
    QLineEdit* Edit4;  // album
    QRadioButton* RadioButton1;  // solo
    QRadioButton* RadioButton2;  // choral
    QPlainTextEdit* Memo1;
    QPushButton* ReadLrcLink;
    // Steps 2 and 3.
    QWidget* Panel2;
    QLabel* StaticText1;  // its font draws the progress while lines are built
    QLabel* StaticText2;  // the step caption
    QWidget* PB;          // the lyrics picture
    QLabel* StaticText3;  // the clock
    QWidget* KeyHints;
    QWidget* SpeedHints;
    QLabel* SingerLine;
    QPushButton* PreviewButton;
    QPushButton* SaveAsButton;  // "&Save lyrics..."
    QPushButton* ExitButton;
    // At the bottom.
    QPushButton* NextButton;
    QPushButton* PreviousButton;
    QPushButton* SaveButton;    // "&Save lyrics"
    QTimer* Timer1;

    TqzPlayer Player;
    std::unique_ptr<TKaraokeTransport> Music;
    TKaraokeTiming Timing;
    TKLOKDrawStyle MaleStyle;
    TKLOKDrawStyle FemaleStyle;
    TKLOKDrawStyle ChorusStyle;
    Bitmap LineBmp;
    QImage LyricsBmp;
    QImage LyricsBmpFresh;
    QImage ProgressBmp;
    std::vector<QRect> LineRects;
    int ScrollY = 0;
    bool TipShown = false;
    bool Building = false;
    TFileChooser ChooseFile = ChooseFileWithDialog;
    // The tick the key guard reads (ms); tests drive it.
    std::function<std::uint32_t()> Ticks;

    // Replaces where the music is played and read (tests use a fake clock).
    void SetMusic(std::unique_ptr<TKaraokeTransport> music);
    int Step() const { return property("Tag").toInt(); }

    // The lyrics file step 1 last read.
    QString LyricsReadFrom;
    // Reads an LRC (or SubRip) file's names and texts into step 1: the names
    // into the fields the user left empty or that hold what the program put
    // there from lyrics read before, the texts into the lyrics box (when
    // replaceLyrics is false, only into a box that is empty or holds such
    // lyrics). What the user typed stays. replaceLyrics is the user's own
    // choice of the file ("Read lyrics from the LRC file"); without it the
    // file was found for the music chosen.
    void ReadLyricsFrom(const QString& fileName, bool replaceLyrics);
    // Empties what the lookup for an earlier music put into step 1 and the
    // user has not changed: chosen music without lyrics of its own. What the
    // user loaded from a lyrics file of their choice stays.
    void ForgetFilledLyrics();
    // Builds the lines from the memo and draws them all unsung.
    bool UpdateKLOKBmp();
    void UpdateKLOKBmpEx();
    // One key of the timing step; false when it was ignored.
    bool TimingKey(TKaraokeKey key);
    // Saves the timed lyrics to fileName with the times made absolute; a
    // line without a time inside the music is named instead, and nothing is
    // written, as over the lyrics file the lines were read from.
    bool SaveTo(const QString& fileName);
    // True when every line is timed inside the music; else a message names
    // the lines that are not.
    bool AllLinesTimed();
    // The lines without a time inside the music, named for a message; empty
    // when every line has one.
    QString UntimedLinesText();
    const TKLOKDrawStyle& StyleOf(int singer) const;

public slots:
    void BrowseClick();
    // What a music chosen by Browse or typed into its box does: it brings its
    // own lyrics, or none; false, having said why, when it is refused.
    bool TakeMusic(const QString& file);
    // True, after text (with the file and the reason when one is named), when
    // the music box holds no music (SoundSourceProblem).
    bool RefusedMusic(const QString& text);
    void ReadLrcClick();
    void PlayClick();
    void PauseClick();
    void NextClick();
    void PreviousClick();
    void PreviewClick();
    void SaveClick();
    void Timer1Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Lines the timing asked to draw, drawn on the next tick or paint so that a
    // key returns at once: line index -> time on its clock.
    void DrawLine(int index, int timeMs);
    void DrawPendingLines();
    void DrawLineNow(int index, int timeMs);
    std::map<int, int> PendingLines;
    void PBPaint(QPainter& painter);
    void ShowProgress(const QString& text);
    bool HandleKey(QKeyEvent* event);
    // Called by every change of step, and when the window is built.
    void StepShown();
    bool OpenForTiming();
    // Step 1's fields (Edit2-Edit4, Memo1) and what the program last put in
    // each from a lyrics file, and whether that file was found for the music
    // (not chosen by the user).
    struct TFilledText {
        QString Text;
        bool ForMusic = false;
    };
    std::map<QWidget*, TFilledText> Filled;
    QString FieldText(QWidget* field) const;
    bool ProgramsToFill(QWidget* field) const;
    void Fill(QWidget* field, const QString& text, bool forMusic);
};
