#pragma once
// The sound synthesis tool: lays up to 600 sounds (audio files or the sound
// of videos, each cut by the cut dialog) on one time line with start times,
// fades and volumes, previews the mix and saves it as a WAV or MP3 file with
// the merged lyrics beside it. The enhanced album wizard also opens it, gives
// a length limit and takes the saved file back.
#include "album/qzPlayer.h"
#include "media/ToolWorker.h"
#include "media/WaveMix.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QTreeWidget;
class TForm55;

// What Save and "Play synthesized sound" say while the list holds no sound.
inline constexpr const char* EmptyMixText = "There is no sound to mix. Please first add sounds with \"Add sound...\".";

class TqzWaveMix : public QDialog {
    Q_OBJECT
public:
    explicit TqzWaveMix(QWidget* owner = nullptr);
    ~TqzWaveMix() override;

    QLabel* Label1;          // "Total length:"
    QLabel* Label2;          // the mix's length
    QCheckBox* CheckBox1;    // "limit of ... seconds" (hidden)
    QCheckBox* CheckBox2;    // "The end of the volume becomes smaller" (hidden)
    QLabel* Label3;
    QSpinBox* SpinEdit1;     // length of the end fade, seconds
    QLabel* Label4;
    QTreeWidget* ListView1;
    QPushButton* Button1;    // "&Add sound..."
    QPushButton* Button2;    // "Set &lyrics..."
    QPushButton* Button3;    // "&Up"
    QPushButton* Button4;    // "&Down"
    QPushButton* Button5;    // "&Remove"
    QPushButton* Button6;    // "Cut clips..."
    QPushButton* Button7;    // "&Play" / "&Stop"
    QPushButton* Button8;    // help (hidden)
    QPushButton* BitBtn1;    // "&Save..."
    // In-place editors of the selected row; ComboBox1's items are the
    // caller's start-time suggestions.
    QComboBox* ComboBox1;
    QLineEdit* SpinEdit2;
    QLineEdit* SpinEdit3;
    QLineEdit* SpinEdit4;
    QLineEdit* SpinEdit5;
    QProgressBar* PB;
    QSlider* TB;
    QLabel* StaticText1;
    QTimer* Timer1;          // playback position
    QTimer* Timer2;          // start of the preview
    QTimer* Timer3;          // close after save
    QMenu* AddMenu;
    QMenu* LyricsMenu;
    QMenu* PlayMenu;
    QMenu* SaveMenu;
    TToolWorker* Worker;

    TWaveMixSession Session;
    TqzPlayer Player;
    QString PreviewFile;
    QString ResultFile;          // the file saved last
    bool CloseAfterSave = false; // a successful save closes with OK
    bool LimitLength = false;
    int MaxLength = 0;           // ms
    bool OtherSoundsAsked = false;

    // Cuts one sound with the cut dialog, asks its place with the "Add
    // sound" dialog and adds it; false when nothing was added.
    bool AddFile(const QString& FileName, int MaxLengthMs);
    // The add menu's two commands once the file is chosen.
    bool AddAudioFile(const QString& fileName);
    bool AddVideoFile(const QString& fileName);
    void Enb(bool Enabled);
    void AskForPTVideoSound();
    void AskForOtherVideoSound();
    bool findfilesound(const QString& FileName);
    void UpdateFFmpegph();
    static void ParseNumber(const QString& Text, double& Value);

    // The selected row, or -1.
    int SelectedRow() const;
    void SelectRow(int row);
    // An in-place editor's new text for a column of the selected row.
    void CellEdited(int column, const QString& text);
    // The lyrics menu's commands once the file is chosen.
    bool SetSelectedLyrics(const QString& lyricFile);
    bool RemoveSelectedLyrics();
    // The play menu's commands and the stop.
    bool PlaySelected();
    // Shows that there is nothing to mix when the list is empty: true then.
    bool RefuseEmptyMix();
    bool PlaySynthesized();
    void StopPlaying();
    // The save menu's commands once the file is chosen: the mix is written on
    // the worker (then, for MP3, converted) under the name chosen, given its
    // extension (platform/OutputName.h); the end comes through the worker.
    bool SaveTo(const QString& chosen, bool mp3);
    QString DefaultSaveName(bool mp3) const;
    // What activation does: the temporary-space question and, when opened by
    // the wizard, its sounds.
    void FormActivate();

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void BitBtn1Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class TJob { None, SaveWave, SaveMp3, Preview };

    void AddListRow(int row);
    void RefreshRow(int row);
    void UpdateLengthLabel();
    void PlaceEditors();
    void HideEditors();
    void PrepareMix();
    void WorkerDone(bool ok, const QString& errorText);
    void SaveDone(const QString& fileName);
    bool FinishMp3(const QString& wave, const QString& fileName);
    // The files a save to fileName puts in place: the mix and its lyrics.
    QStringList SavedFiles(const QString& fileName) const;
    void PlayFile(const QString& fileName);
    bool WorthOffering(const QString& fileName) const;
    void PrepareCutDialog(TForm55& cut, const QString& source);
    bool ChooseAndSave(bool mp3);

    TJob Job = TJob::None;
    QString JobTarget;
    QString JobWave;
    bool Activated = false;
    bool StepOk = false;
    bool Playing = false;   // Button7's state: idle (menu) or playing (stop)
};
