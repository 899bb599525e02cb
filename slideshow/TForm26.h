#pragma once
// The pan-and-zoom video wizard: one page of settings, then the video is
// rendered by TPanZoomVideo and, with background music, merged with the
// music decoded or re-formatted to WAV. The album is read, never changed.
#include "platform/DialogWork.h"
#include "platform/WizardControls.h"
#include "slideshow/PanZoomVideo.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;


class TForm26 : public QDialog {
    Q_OBJECT
public:
    explicit TForm26(QWidget* owner = nullptr);
    ~TForm26() override;

    QCheckBox* CheckBox1;  // title page
    QLineEdit* Edit1;      // title
    QCheckBox* CheckBox2;  // date line
    QLineEdit* Edit2;
    QPushButton* Button1;  // title font
    QPushButton* Button2;  // date font
    TColorBox* CorBox;     // title page background
    QSpinBox* SpinEdit1;   // seconds per photo
    QCheckBox* Ck15;       // background music
    QLineEdit* Edit13;
    QPushButton* BitBtn10;
    QPushButton* Label41;  // join several MP3 files
    QCheckBox* Ck30;       // lyrics
    QLineEdit* Edit14;
    QPushButton* BitBtn11;
    QPushButton* Label6;   // lyric font
    QCheckBox* CK16;       // re-format the music
    QComboBox* Cb5;
    QSpinBox* SpinEdit2;
    QComboBox* Cb6;
    QComboBox* Cb7;        // frame size
    QSpinBox* SpinEdit3;
    QSpinBox* SpinEdit4;
    QSpinBox* SpinEdit5;   // frames per second
    QCheckBox* CK17;       // lengthen to the music
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QProgressBar* PB;
    QLabel* Label4;

    TFontSettings TitleFont;
    TFontSettings DateFont;
    TFontSettings LyricFont;

    // The file dialogs (tests answer them in advance): a name, or "" when cancelled.
    std::function<QString(const QString& filter, const QString& defaultExt)> ChooseSaveFile;
    std::function<QString(const QString& filter)> ChooseOpenFile;
    // Shows the finished video to the user (its folder, or a message naming it).
    std::function<void(const QString& fileName)> ShowGeneratedFile;
    // Fixes the camera path of the next video (tests).
    std::optional<std::uint32_t> RandomSeed;

    // The video's settings as the controls stand.
    TPanZoomSettings Settings() const;

    void FormCreate();
    void BitBtn1Click();
    void BitBtn10Click();
    void BitBtn11Click();
    // What a music or lyrics file chosen by Browse or typed into its box
    // does: false, having said why, when it is refused.
    bool TakeMusic(const QString& file);
    bool TakeLyrics(const QString& file);
    void Label41Click();
    void Button1Click();
    void Button2Click();
    void Label6Click();
    void Cb7Click();
    void Enb(bool enabled);

    // Makes the video with the settings held still; closing the wizard
    // meanwhile abandons it, leaving the chosen file as it was.
    bool MakeAvi(const QString& fileName);
    bool MakeAviVideo(const QString& fileName);
    int AcAviFrameCount() const;
    // The photos added so that the video lasts as long as its music.
    int qzresetpiccnt() const;
    bool GetWavefile(const QString& mp3File, QString& wavFile);
    bool MP3ToWav1Done(bool success);
    bool CovWavefile(const QString& source, const QString& dest);
    bool WaveOut1Done();
    bool MakeAvifileWithWav(const QString& video, const QString& wav, const QString& target);

private:
    bool MakeAviSteps(const QString& fileName);
    // The wizard closed while a video was made.
    bool Abandoned() const;
    // Ends an abandoned video: its temporary files go, nothing is said.
    bool Abandon();
    bool ChooseCompressor(TqzAviClass& writer);
    void ReportMergeFailure(const QString& text);
    // A box that ends the work: the bar stands at rest under it.
    void TellFailure(const QString& text);
    void TellWriteFailure(const QString& text);
    // The silent video becomes the target; false (with a message naming where
    // the video stays) when it cannot.
    bool UseSilentVideo(const QString& video, const QString& target);
    // The same without a word: failure gets what to say when it cannot be.
    bool PlaceSilentVideo(const QString& video, const QString& target, QString& failure);
    void Finish();

    std::unique_ptr<TqzAviClass> Writer;
    std::unique_ptr<TDialogWork> Work;
    QString TargetFile;
    QString TempVideo;
    QString DecodedWav;
    QString CovertedWav;
    // A silent video a message named as the place the video stays.
    QString KeptVideo;
    // The lyrics the last music chosen brought into Edit14: they give way to
    // the next music's, or to none; lyrics the user chose stay.
    QString MusicLyrics;
};
