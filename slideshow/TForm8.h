#pragma once
// The slideshow wizard: turns the open album into a self-running slideshow
// program (Tag 0), a screensaver (Tag 1) or a slideshow video (Tag 2). The
// main window creates it, copies the album's saved settings into it
// (ReadAlbumSettings), sets the mode, shows it modally and frees it. The
// wizard walks through up to five pages, previews the transitions, keeps the
// music list and the clip lists, and on Complete writes every setting back
// into AlbumHeader and writes the player package.
#include "media/VideoFileOptions.h"
#include "media/AviWriter.h"
#include "media/TempFiles.h"
#include "slideshow/SlideshowMusic.h"
#include "slideshow/SlideshowAvi.h"
#include "slideshow/SlideshowPackage.h"
#include "slideshow/SlideshowVideo.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TForm34;
class TkdPicMovieunit;
class TMusicPreview;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* owner = nullptr);
    ~TForm8() override;

    // 0 slideshow program, 1 screensaver, 2 video.
    int Tag = 0;

    // Step caption; Panel1Tag is the current step (0 to 4).
    QLabel* Panel1 = nullptr;
    int Panel1Tag = 0;
    // The pages.
    QWidget* Panel2 = nullptr;   // global settings
    QWidget* Panel3 = nullptr;   // per-photo effects
    QWidget* Panel5 = nullptr;   // effect list
    QWidget* Panel7 = nullptr;   // music
    QWidget* Panel8 = nullptr;   // program start settings
    QWidget* Panel9 = nullptr;   // screensaver settings
    QWidget* Panel10 = nullptr;  // video options

    // Global settings.
    TColorBox* CorBox = nullptr;
    QCheckBox* Ck1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QRadioButton* Rb1 = nullptr;
    QRadioButton* Rb2 = nullptr;
    QComboBox* Cb1 = nullptr;
    QRadioButton* Rb3 = nullptr;
    QCheckBox* Ck4 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* Ck5 = nullptr;
    QCheckBox* Ck6 = nullptr;
    QCheckBox* Ck7 = nullptr;
    QCheckBox* Ck8 = nullptr;
    QComboBox* Cb3 = nullptr;
    QCheckBox* Ck9 = nullptr;
    TColorBox* CorBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* Ck2 = nullptr;
    QCheckBox* Ck3 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* Ck19 = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* Ck20 = nullptr;
    TColorBox* CorBox2 = nullptr;
    QSpinBox* SpinEdit6 = nullptr;
    QSpinBox* SpinEdit7 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QPushButton* Button13 = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // hidden
    QCheckBox* Ck18 = nullptr;       // hidden

    // Per-photo effects.
    QTreeWidget* Lv1 = nullptr;
    TPaintBox* Pb1 = nullptr;
    QComboBox* Cb2 = nullptr;
    int Lv1Tag = -1;  // the row previewed last

    // Effect list.
    QTreeWidget* Lv3 = nullptr;
    TPaintBox* Pb2 = nullptr;
    QComboBox* Cb4 = nullptr;
    QPushButton* Button11 = nullptr;  // hidden
    QPushButton* Button12 = nullptr;  // hidden
    int Lv3Tag = -1;

    // Music.
    QTreeWidget* Lv2 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button10 = nullptr;
    QSlider* Tb1 = nullptr;
    QPushButton* Button2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* LRC1 = nullptr;
    QAction* N2 = nullptr;
    QTimer* Timer1 = nullptr;

    // Program start settings.
    QLineEdit* Edit12 = nullptr;
    QRadioButton* Rb4 = nullptr;
    QRadioButton* Rb5 = nullptr;
    QCheckBox* CK21 = nullptr;
    QComboBox* Cb11 = nullptr;
    QSpinBox* SpinEdit9 = nullptr;
    QCheckBox* Ck22 = nullptr;
    TColorBox* CorBox3 = nullptr;
    QSpinBox* SpinEdit8 = nullptr;
    QCheckBox* Ck23 = nullptr;
    QPushButton* Button4 = nullptr;
    QCheckBox* Ck10 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* Ck25 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QComboBox* Cb10 = nullptr;        // hidden
    QCheckBox* Ck24 = nullptr;        // hidden
    QCheckBox* CheckBox5 = nullptr;   // hidden
    QPushButton* Button14 = nullptr;  // hidden

    // Screensaver settings.
    QCheckBox* Ck26 = nullptr;
    QComboBox* Cb12 = nullptr;
    QSpinBox* SpinEdit10 = nullptr;
    QCheckBox* Ck28 = nullptr;
    TColorBox* CorBox4 = nullptr;
    QSpinBox* SpinEdit11 = nullptr;
    QCheckBox* Ck29 = nullptr;
    QPushButton* Button5 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QCheckBox* Ck27 = nullptr;         // hidden
    QCheckBox* Ck11 = nullptr;         // hidden
    QGroupBox* GroupBox5 = nullptr;    // hidden: the about box
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QCheckBox* Ck12 = nullptr;
    QCheckBox* Ck13 = nullptr;
    QCheckBox* Ck14 = nullptr;

    // Video options.
    QCheckBox* Ck15 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QPushButton* BitBtn10 = nullptr;
    QCheckBox* CK16 = nullptr;
    QCheckBox* Ck30 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QPushButton* BitBtn11 = nullptr;
    QComboBox* Cb7 = nullptr;
    QSpinBox* SpinEdit3 = nullptr;
    QSpinBox* SpinEdit4 = nullptr;
    QSpinBox* SpinEdit5 = nullptr;
    QComboBox* Cb8 = nullptr;  // hidden
    QComboBox* Cb9 = nullptr;  // hidden
    QCheckBox* CK17 = nullptr;
    QCheckBox* CheckBox26 = nullptr;
    QSpinBox* SpinEdit12 = nullptr;
    QSpinBox* SpinEdit13 = nullptr;
    QSpinBox* SpinEdit14 = nullptr;
    QComboBox* ComboBox5 = nullptr;
    QSpinBox* SpinEdit15 = nullptr;
    QComboBox* ComboBox6 = nullptr;
    TColorBox* ColorBox1 = nullptr;
    TColorBox* ColorBox2 = nullptr;
    QProgressBar* Pb = nullptr;
    QLabel* StaticText1 = nullptr;

    // Buttons under the pages.
    QPushButton* BitBtn3 = nullptr;   // "&Previous"
    QPushButton* BitBtn4 = nullptr;   // "&Next"
    QPushButton* BitBtn5 = nullptr;   // "Complete"
    QPushButton* BitBtn9 = nullptr;   // "Generate video"
    QPushButton* BitBtn6 = nullptr;   // "&Cancel"
    QPushButton* BitBtn12 = nullptr;  // "&Stop"

    // The fonts of the photo texts, the lyrics and the album caption.
    TFontSettings PhotoTextFont;
    TFontSettings LyricsFont;
    TFontSettings CaptionFont;

    // Opening and closing clips.
    TPTDHRcd StartClips;
    TPTDHRcd EndClips;
    // Shows the clip picker filled with a list; true when it closed with OK.
    // Replaceable, so that the wizard runs without dialogs.
    std::function<bool(TForm34& picker)> ShowClipPicker;

    // MaxVideoSize before the wizard raised it.
    int SavedMaxVideoSize = 0;

    // The built-in picture every preview starts from.
    QImage Image1;
    // The transition renderer of the previews (and of the videos).
    std::unique_ptr<TkdPicMovieunit> PicMovie;

    // Settings of the album into the controls, as the opening commands copy
    // them: exeCommand names a new photo's effect "random" instead of "Random"
    // and fills the program-only boxes.
    void ReadAlbumSettings(bool exeCommand);
    // The screensaver page's caption controls from the same header fields as
    // their twins on the program page.
    void ReadScreensaverSettings();
    // The start values of a video, whatever the album holds.
    void ApplyVideoDefaults();
    // Every header field the wizard owns and each photo's effect, from the
    // controls (what Complete and Generate video have in common).
    void WriteAlbumSettings();
    // WriteAlbumSettings and the fields of this mode's output (exit flags,
    // photo count): what Complete and Generate video store in the album.
    void StoreAlbumSettings();
    // What the album holds of the wizard's settings, to tell whether storing
    // them changed it.
    static QByteArray AlbumSettingsState();
    // What storing the controls as they are would make of those settings,
    // the album left as it is.
    QByteArray StoredSettingsState();
    // Marks the album modified when storing changed its settings (before is
    // their state until then) and the user changed them in the wizard: the
    // settings as the wizard opened them (its start values for a video, what
    // it takes from its last run rather than the album) are no change of the
    // user's.
    void MarkAlbumIfChanged(const QByteArray& before);
    QByteArray OpenedSettings;  // StoredSettingsState() when the wizard showed
    // The registry values; the lyric files only for Complete.
    void WriteRegistrySettings(bool withLyrics);

    // The effect a row's text stands for: its index among the Cb2 items
    // (letter case ignored), 0 ("Random") for a text not listed.
    int EffectOfText(const QString& text) const;
    // The "Effects" text of a stored effect; random names 0 and any code
    // outside the table.
    static QString EffectText(int effect, const QString& random);

    // Handlers.
    void FormShow();
    void FormClose();
    void BitBtn4Click();
    void BitBtn3Click();
    void BitBtn5Click();
    void BitBtn9Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void Lv1SelectItem();
    void Cb2Click();
    void Lv3SelectItem();
    void Cb4Click();
    void Button11Click();
    void Button12Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Tb1Change();
    void Timer1Timer();
    void Button2Click();
    void LRC1Click();
    void N2Click();
    void Ck27Click();
    void Ck28Click();
    void Ck29Click();
    void SpinEdit10Change();
    void SpinEdit11Change();
    void CorBox4Click();
    void Cb7Click();
    void CK17Click();
    void CheckBox26Click();
    void Button13Click();
    void Button14Click();
    void CheckBox4Click();
    void CheckBox5Click();

    // Before a video with music and lyrics: offers the lyrics sync preview
    // and keeps the lyrics corrected there.
    void CheckMusic();

    // What the handlers do once their dialog has answered.
    void AddMusicFiles(const QStringList& files);
    void SetMusicLyrics(const QString& lyricFile);
    void SetVideoMusic(const QString& musicFile);
    void SetVideoLyrics(const QString& lyricFile);
    // What a file chosen by Browse or typed into its box does; false, having
    // said why, when it is refused. A music that is none (SoundSourceProblem)
    // leaves the music box as it was, and the lyrics a music brought gone.
    bool TakeVideoMusic(const QString& musicFile);
    bool TakeVideoLyrics(const QString& lyricFile);
    bool TakePicture(QLineEdit* edit, const QString& file);
    bool SaveEffectSet(const QString& fileName, QString* errorText = nullptr);
    void LoadEffectSet(const QString& fileName);
    // Complete once the target is known: writes and verifies the package.
    void GenerateExe(const QString& fileName);

    // Writes the package to fileName and reports a failure; true when written.
    bool MakeExe(const QString& fileName);
    // Verifies a written package and reports what is wrong.
    bool checkexe(const QString& fileName);

    // The step the wizard shows and its caption.
    void ShowStep(int step);

    // The transition previews. PlayPreview draws code from Image1 to the
    // photo into box, every interval-th step of 100, one step every
    // PreviewStepMs (the previews' 30 ms clock); replaying stops a running
    // preview.
    static constexpr int PreviewStepMs = 30;
    void PlayPreview(TPaintBox* box, int photoIndex, int code, int interval);
    // The effect "Random" previews: one of the effects checked on the effect
    // list (the cross-fade when none is).
    int PickPreviewTransition();

    // Asks for the target file (filter as "Name (*.ext)|*.ext"); empty when
    // cancelled. Replaceable, so that the wizard runs without dialogs.
    std::function<QString(const QString& filter, const QString& defaultExt)> ChooseSaveFile;
    // Shows a generated file to the user.
    std::function<void(const QString& fileName)> ShowGeneratedFile;

    // ---- Slideshow video output ----
    // The options the 3GP, MP4 and custom MPG outputs ask for.
    using TVideoOptionsKind = ::TVideoOptionsKind;
    using TVideoFileOptions = ::TVideoFileOptions;

    QLabel* Label24 = nullptr;       // what the running output is doing
    QComboBox* ComboBox1 = nullptr;  // sound coding: "PCM", "MP2", "MP3"
    QComboBox* ComboBox2 = nullptr;  // bit rate
    QComboBox* ComboBox3 = nullptr;  // sample rate
    QComboBox* ComboBox4 = nullptr;  // channels
    QComboBox* ComboBox7 = nullptr;  // "VCD/DVD Aspect Ratio"
    QCheckBox* CheckBox6 = nullptr;  // "Extend music by video"
    QMenu* PopupMenu2 = nullptr;     // the video formats
    QAction* AVI1 = nullptr;
    QAction* VCD1 = nullptr;
    QAction* SVCDVCD1 = nullptr;
    QAction* DVD1 = nullptr;
    QAction* N3GP1 = nullptr;
    QAction* MP41 = nullptr;
    QAction* MPG1 = nullptr;
    QAction* WMV1 = nullptr;
    QAction* FLV1 = nullptr;
    int BitBtn12Tag = 0;             // 1 once Stop was pressed

    // The AVI writer of the running AVI output; null when none.
    std::unique_ptr<TqzAviClass> AviWriter;
    QString AviTargetFile;
    QString AviTempFile;
    // The expected length of the photo part of the video.
    qint64 VideoLengthMs = 0;
    // After a video's rendering: whether Stop ended it early, and the length
    // of the frames it wrote (ms), which its sound is cut to.
    bool VideoStopped = false;
    qint64 WrittenVideoMs = 0;
    // The last video command made its file.
    bool VideoMade = false;
    // The lyrics the frames of the running video are drawn with: the lyrics
    // box's file, or a copy of ours made for this video alone (repeated with
    // the music, or with a corrected timing that could not be saved).
    QString VideoLyricsFile() const;
    // Set by the FFmpeg runner's completion, cleared by its failure.
    bool FFmpegDone = false;
    // The wizard has closed (or is being freed): a video at work is abandoned.
    bool Closing() const { return closing; }
    // The lyrics drawn on the frames of the running video.
    std::unique_ptr<TSlideshowLyrics> VideoLyrics;

    // Choices asked of the user, replaceable so that the outputs run without
    // dialogs: the video format (the chosen item of the menu shown at pos,
    // null when none), the AVI compressor (false when cancelled), the options
    // of the 3GP, MP4 and MPG outputs (false when cancelled), and the answer
    // to a yes/no question.
    std::function<QAction*(QMenu* menu, const QPoint& pos)> ChooseVideoFormat;
    std::function<bool(TqzAviClass& writer)> ChooseAviCompressor;
    std::function<bool(TVideoOptionsKind kind, TVideoFileOptions& options)> ChooseVideoOptions;
    // What ChooseVideoOptions does unless replaced: the 3GP or MP4 option
    // dialog (the MP4 one in its MPG mode for a custom MPG), opening on the
    // kind's last choice in this wizard.
    bool AskVideoOptions(TVideoOptionsKind kind, TVideoFileOptions& options);

    // The expected frame count of the whole video (SlideshowVideoFrameCount:
    // opening clips and photos, with the photos "Extend video by music"
    // adds); also sets VideoLengthMs, which the page shows and the music is
    // fitted to.
    qint64 AcAviFrameCount();
    // "Extend video by music" is ticked and has a music to extend to.
    bool ExtendsVideoByMusic() const;
    // What the extension reads of the wizard, at fps.
    TMusicExtendSettings MusicExtend(int fps) const;
    void RefVideoInfo();
    void SpinEdit5Change();
    void Cb8Click();
    void SpinEdit1Change();
    void Enb(bool enabled);
    // The part of Generate video after the settings are stored.
    void GenerateVideo();
    // Runs the output of the chosen format; its temporary copies go when it ends.
    void RunVideoFormat(QAction* action);

    void AVI1Click();
    // True when the file was written (with its sound when music is on).
    bool MakeAvi(const QString& fileName);
    bool MakeAviVideo(const QString& fileName);
    void onAviCreate(TqzAviClass* sender, int percent, bool& cont);
    void VCD1Click();
    void SVCDVCD1Click();
    void DVD1Click();
    void MakeVCD(const QString& fileName);
    void MakeSVCD(const QString& fileName);
    void MakeDVD(const QString& fileName);
    // Renders the video into fileName; a failure is told of target, the
    // file the user named (fileName when empty).
    bool MakeMpgVideo(const QString& fileName, const QString& audioFile, bool hasAudio, int videoType, int width,
                      int height, double fps, int bitRate, const QString& target = QString());
    void N3GP1Click();
    void MP41Click();
    void MPG1Click();
    void WMV1Click();
    void FLV1Click();
    void Make3GP(const QString& fileName, int width, int height, int fps, int videoBitRate, int audioBitRate,
                 int audioCodec);
    void MakeMp4(const QString& fileName, int width, int height, int fps, int videoBitRate, int audioBitRate,
                 int sampleRate);
    // Asks for the file and the options (the page's size and rate, the given
    // bit rates in kbit/s) and makes the video with MakeMp4.
    void ChooseAndMakeMp4(const QString& filter, const QString& ext, TVideoOptionsKind kind, int videoKbps,
                          int audioKbps);
    void MakeWMV(const QString& fileName);
    void MakeFLV(const QString& fileName);
    void ComboBox1Click();
    void BitBtn12Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildGlobalPage();
    void BuildEffectPages();
    void BuildMusicPage();
    void BuildExePage();
    void BuildScreensaverPage();
    void BuildVideoPage();
    void BuildButtons();
    void ReadRegistrySettings();
    void PlaceInPlaceCombo(QTreeWidget* list, QComboBox* combo);
    QString OutputIconFile();
    QTreeWidgetItem* SelectedMusic() const;
    void MoveMusic(int step);
    void StopListening();
    static QString StepCaption(int step, bool perPhoto, bool video);
    // Edits a clip list in the clip picker; on OK the list takes the rows and
    // box is checked.
    void EditClips(TPTDHRcd& clips, QCheckBox* box, bool closingClips);
    void RestoreMaxVideoSize();
    bool maxVideoSizeRaised = false;
    // A message about a video; none once the wizard has closed, since its
    // video was abandoned and nobody is there to read it (gives Cancel then).
    MsgResult VideoMessage(const QString& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);
    // The package the wizard writes: the program or the screensaver.
    TWriter PackageWriter() const;
    // A video file that could not be written, from its writer, on the same terms.
    void VideoWriteFailure(TWriter writer, const QString& text);
    // Says why an AVI of fileName was not made (nothing when it was or was
    // cancelled); true when it was made.
    bool ReportAviResult(TSlideshowAviResult result, const QString& fileName, const QString& error);

    int previewRun = 0;   // raised by every preview, so an older one stops
    bool closing = false;
    std::unique_ptr<TMusicPreview> Preview;
    TAlbumExePackage package;

    // ---- Slideshow video output ----
    void BuildVideoOutput();
    TSlideshowVideoSettings VideoSettings() const;
    void ConnectVideo(TSlideshowVideo& video, bool stoppable);
    void MakeDisc(const QString& fileName, int videoType);
    void MakeMuxed(const QString& fileName, int videoType, int width, int height, int fps, int videoBitRate,
                   int audioBitRate, int audioCodecOrRate);
    void MakeCopiedSound(const QString& fileName, int videoType);
    // Deletes the running video's copies: run when a video ends, whether it
    // was finished, stopped, failed or abandoned.
    void DropVideoCopies();
    // The music of the running video: the user's, or a copy repeated (coded
    // at bitRate and sampleRate) to the video's length when "Extend music by
    // video" asks for it, its lyrics repeated with it for the frames.
    QString RepeatedMusic(int bitRate, int sampleRate, bool chineseTexts);
    // music as long as the frames the video wrote: cut when excess music is
    // to go or Stop ended the video early, else music as it is.
    QString MusicForFrames(const QString& music, bool chineseTexts);
    // The end of a video written into fileName: a stopped one first says so
    // and names the file; then the file is shown, after question (Yes/No)
    // when one is given.
    void VideoWritten(const QString& fileName, const QString& question = QString());
    void RunFormat(QAction* action);
    // The files of ours the running video made in the temporary folder.
    TTempCopies videoCopies;
    // The options last chosen in each video option dialog.
    TChosenVideoOptions chosenVideoOptions_;
    QString frameLyrics;
    QString ChooseVideoFile(TWriter writer, const QString& filter, const QString& defaultExt);
    bool videoCursor = false;
};
