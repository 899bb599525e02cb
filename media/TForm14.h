#pragma once
// Creating, editing and syncing LRC lyrics while the music plays: the tags,
// the offset, and one row a line with its time and text. A line is timed by
// pressing "Add line" at the moment it should appear; the preview plays the
// music and follows the current line.
#include "album/qzPlayer.h"
#include "media/KaraokeTiming.h"
#include "media/LrcFileText.h"
#include "media/LrcLyrics.h"
#include "media/LyricForms.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TForm14 : public QDialog {
    Q_OBJECT
public:
    explicit TForm14(QWidget* owner = nullptr);
    ~TForm14() override;

    QLineEdit* Edit1;  // artist
    QLineEdit* Edit2;  // title
    QLineEdit* Edit3;  // album
    QLineEdit* Edit4;  // author of the lyrics file
    QSpinBox* SpinEdit1;  // offset in ms
    QLineEdit* Edit5;  // music file
    QTreeWidget* LRCLV;   // "Time", "Lyrics"
    QLineEdit* Edit6;  // edits the selected row's text in place
    QSlider* TB;       // music position in ms
    QLabel* StaticText1;
    QPushButton* Button1;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QTimer* Timer1;

    TqzPlayer Player;
    // Where the timer reads the music position (the player, or a test's clock).
    std::unique_ptr<TKaraokeTransport> Music;
    TLRCList PreviewList;
    TFileChooser ChooseFile = ChooseFileWithDialog;
    // The last file chosen in the open dialog.
    QString LastOpened;
    // The LRC file the lyrics were loaded from, as it stands.
    TLrcFileText Opened;

    // Shows the lyrics of fileName; false (the rows as they were, the user
    // told why) when it is no lyrics file the program reads.
    bool LoadFromFile(const QString& fileName);
    // The lines of lyrics with what the editor holds: the non-empty tags, the
    // offset when not 0, then every row in list order.
    QStringList LrcLines() const;
    // Saves the lyrics. Lyrics opened from an LRC file are that file with
    // the edits made (TLrcFileText): what the editor does not show, and
    // lines no edit touched, are written back as the file held them. Other
    // lyrics are written as LrcLines.
    // Lyrics are never written as LRC text over SubRip subtitles (a ".srt"
    // name, or an ".lrc" file holding them): the message says why.
    bool SaveLrcFile(const QString& fileName);
    // True, after that message, when fileName holds subtitles (IsSubRipFile).
    bool RefuseSubtitlesTarget(const QString& fileName);
    // The selected row's time plus the offset; 0 when nothing is selected or
    // its time cannot be read.
    int GetPostion() const;
    // The position bar less the offset as time text.
    QString GetPostionString() const;
    // A row's time text in ms, read as the LRC reader reads the saved line
    // (LrcTimeTextToMs: "00:10.5" is 10,500 ms). False when it cannot be read.
    static bool RowTimeMs(const QString& text, int& ms);
    // Whether an edited time is accepted: 5 to 9 characters, ":" third, only
    // digits, ":" and ".", and a time RowTimeMs reads.
    static bool IsValidTimeText(const QString& text);
    // Sets a row's time from the user's edit; refused (with the message, the
    // old time kept) when it does not conform.
    bool SetRowTime(QTreeWidgetItem* row, const QString& text);
    // Opens the music in the player and sizes the position bar.
    bool OpenMusic(const QString& fileName);
    bool Previewing() const;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Timer1Timer();
    void TBChange();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddRow(const QString& time, const QString& text);
    void FillFromList(const TLRCList& list);
    void SelectionChanged();
    void PlaceEdit6();
    void TimeEdited(QTreeWidgetItem* row, int column);
    bool Dragging() const;
    bool Filling = false;
};
