#pragma once
// The video page of the enhanced album wizard (BkPanel14, video mode): the
// music and lyrics files, the length options, the disc aspect, the stereo
// group, the length line, and the "Generate video..." menu whose formats run
// the video export.
//
// The page's controls are bound to the wizard's settings (BindControls), so
// what a template, another page or a command sets there is what the page
// shows and what the export reads. The size, frame rate and supersampling
// controls form a group that is not shown: the format commands and the AVI
// options dialog set them. The AVI sound choices live in the settings alone.
#include "enhanced/VideoExportDriver.h"
#include "media/VideoFileOptions.h"
#include "platform/WriteFailure.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TForm21;
class TWizardBinder;
class TWizardSettings;

class TWizardPageVideo : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls into the wizard's page 14.
    explicit TWizardPageVideo(TForm21& wizard);
    ~TWizardPageVideo() override;

    QCheckBox* CheckBox20 = nullptr;   // "Add background music:"
    QComboBox* ComboBox24 = nullptr;   // the music path with its history
    QLineEdit* Edit13 = nullptr;       // the music path
    QPushButton* BitBtn65 = nullptr;   // "&Browse..."
    QCheckBox* Ck30 = nullptr;         // "Add lyrics file:"
    QLineEdit* Edit14 = nullptr;
    QPushButton* BitBtn69 = nullptr;   // "B&rowse..."
    QPushButton* Button14 = nullptr;   // "Set lyrics font...", drops PopupMenu8 down
    QMenu* PopupMenu8 = nullptr;
    QAction *N33 = nullptr, *N35 = nullptr;  // "Set Font...", "Set Color..."
    QCheckBox* CheckBox22 = nullptr;   // "Extend video by music"
    QCheckBox* CheckBox26 = nullptr;   // "Remove excess music by video"
    QCheckBox* CheckBox27 = nullptr;   // "Extend music by video"
    QCheckBox* CheckBox44 = nullptr;   // "Remove excess Video by music"
    QComboBox* ComboBox25 = nullptr;   // "VCD/DVD Aspect Ratio:"
    QCheckBox *ChkPT3D = nullptr, *ChkBlue3D = nullptr, *ChkGreen3D = nullptr, *ChkYellow3D = nullptr,
              *ChkLR3D = nullptr, *ChkTB3D = nullptr;
    QPushButton* Button17 = nullptr;   // "3D setting"
    // The group of the colour anaglyph boxes: Image1, ChkBlue3D, ChkGreen3D,
    // ChkYellow3D and Button17.
    QWidget* StereoOptions = nullptr;
    QLabel* Image1 = nullptr;          // the picture of red and cyan glasses
    // Puts the anaglyph group into the generate page's layout (the program
    // and screensaver modes: "Red-blue 3D mode"...), or back on this page
    // with nullptr ("Red-blue 3D video"...).
    void PlaceStereoOptions(QBoxLayout* generatePage);
    QLabel* StaticText1 = nullptr;     // the length line
    QLabel* Label68 = nullptr;         // "Add multiple music" (the sound synthesis tool)
    QLabel* Label147 = nullptr;        // "Sound synthesis tool"
    QMenu* PopupMenu3 = nullptr;
    // The group that is not shown: frame size list, width and height, frame
    // rate with its up and down buttons, supersampling, window rendering.
    QWidget* HiddenGroup = nullptr;
    QComboBox* ComboBox5 = nullptr;    // the frame sizes, ending with the custom entry
    QSpinBox* SpinEdit9 = nullptr;     // width
    QSpinBox* SpinEdit10 = nullptr;    // height
    QLineEdit* Edit9 = nullptr;        // frame rate text
    QWidget* SpinButton1 = nullptr;    // its up and down buttons
    QCheckBox* CheckBox23 = nullptr;   // supersampling
    QCheckBox* CheckBox24 = nullptr;   // render the video in a window
    QAction *VCD1 = nullptr, *SVCDVCD1 = nullptr, *DVD1 = nullptr, *N3GP1 = nullptr, *MP41 = nullptr,
            *WMV1 = nullptr, *FLV1 = nullptr, *MOV1 = nullptr, *AVI1 = nullptr;

    // ---- Replaceable, so the page runs without dialogs ----
    // The format menu at a screen position; the chosen item or nullptr.
    std::function<QAction*(QMenu* menu, const QPoint& pos)> ChooseVideoFormat;
    // The lyrics font menu at a screen position; the chosen item or nullptr.
    std::function<QAction*(QMenu* menu, const QPoint& pos)> ChooseLyricFontItem;
    // The option dialogs (TForm46, TForm47).
    std::function<bool(TVideoOptionsKind kind, TVideoFileOptions& options, bool wide)> ChooseVideoOptions;
    // The AVI compressor; the dialog with an MPEG-4 (Xvid) encoder preselected
    // and merge by stream copy, else Motion JPEG at 85 and the AVI writer's merge.
    std::function<bool(TqzAviClass& writer, int& mergeMethod)> ChooseCompressor;
    // Runs the frame loop in the renderer's form, or (tests) over a source.
    std::function<TAlbumExportResult(const TFrameSourceRequest&, TAlbumVideoExport&)> RunFrameLoop;
    std::function<std::unique_ptr<TAlbumFrameSource>(const TFrameSourceRequest&)> MakeFrameSource;
    // The open dialogs of the music and the lyrics: filter and the folder to
    // start in (for the lyrics, the file name the dialog kept when there is
    // one); "" when cancelled.
    std::function<QString(const QString& filter, const QString& folder)> ChooseMusicFile;
    std::function<QString(const QString& filter, const QString& folder)> ChooseLyricsFile;
    // The sound synthesis tool with the album's timeline marks and the
    // video's length as its limit; true and the saved music when it closed
    // with OK.
    std::function<bool(const QStringList& marks, int limitMs, QString& musicFile)> RunSoundSynthesisTool;

    // "&Generate video...": checks the page and drops the format menu down.
    void BitBtn67Click();
    void VCD1Click();
    void SVCDVCD1Click();
    void DVD1Click();
    void N3GP1Click();
    void MP41Click();
    void WMV1Click();
    void FLV1Click();
    void MOV1Click();
    void AVI1Click();
    // The stereo depths of background, photos, embellishments, 3D scenes and
    // lyrics through the depth dialog.
    void Button17Click();
    void Edit13Change();
    void ComboBox24Change();
    // The frame rate buttons.
    void SpinButton1DownClick();
    void SpinButton1UpClick();
    // The frame size list; a width or height change switches supersampling
    // by the frame's size against the screen.
    void ComboBox5Click();
    void SpinEdit9Change();
    void SpinEdit10Change();
    // Window rendering switched off (by the user or a template): asks whether
    // that is meant, and on No switches it on again.
    void CheckBox24Click();

    // "Set lyrics font...": from the button the menu drops down; from its
    // "Set Font..." item the font dialog edits the video's lyrics font.
    void Button14Click(QObject* sender);
    void N33Click();
    // "Set Color...": the colour dialog on the lyrics font's colour.
    void N35Click();
    // "&Browse..." of the music and "B&rowse..." of the lyrics.
    void BitBtn65Click();
    void BitBtn69Click();
    // What a music or lyrics file chosen by Browse, typed or picked from the
    // history does; a refused lyric file (named, with the reason) is not taken.
    // A music that is none (SoundSourceProblem: a folder, a file that holds
    // no sound) is refused, named with the reason: the box keeps the music it
    // held, and the lyrics a music brought are gone. Every way of choosing
    // asks about the sound synthesis tool as Browse does (showAdvice).
    bool TakeMusic(const QString& music, bool showAdvice);
    bool TakeLyrics(const QString& lyrics);
    // The sound synthesis tool: its music becomes the video's.
    void N24Click();
    // Before a video with music and lyrics: the lyrics sync preview.
    void CheckMusic();
    // The length line: "Video length: " and, with music, "  Audio length: ";
    // with showAdvice, a music far from the video's length suggests the sound
    // synthesis tool.
    void RefVideoInfo(bool showAdvice);
    // minutes:seconds.milliseconds ("01:01.005"; 0 ms as ".0").
    static QString FormatPlayTime(int ms);
    // The album's play time and frames as the pages stand.
    TVideoLength VideoLength() const;

    // Ties the page's controls to the settings through the wizard's binder;
    // the handlers that act on the settings run after the binder took a change.
    void BindControls(TWizardBinder& binder);

    // The export of the last format command.
    TEnhancedVideoExport Export;
    QString VideoOutFile;

private:
    TForm21& wizard_;
    TWizardBinder* binder_ = nullptr;
    // The save dialog's filter and extension of the running command; the disk
    // check offers the same dialog for another place.
    QString outputFilter_, outputExt_;
    TWriter outputWriter_ = TWriter::EnhancedAvi;
    // The options last chosen in each option dialog.
    TChosenVideoOptions chosenOptions_;
    TWizardSettings& Settings() const;
    // Shows the settings in the controls after the page changed them.
    void Refresh();
    // The render size of a command, with the supersampling rule of a new size.
    void SetRenderSize(int width, int height, bool customEntry);
    // Shared steps of the format commands; false when cancelled. The name
    // chosen takes the format's extension: a file of the name so made, which
    // the save dialog did not ask about, is replaced only after the question.
    QString ChooseOutput(TWriter writer, const QString& filter, const QString& ext);
    QString WithOutputExt(const QString& chosen) const;
    bool AskOtherOutput(const QString& warning, QString& path);
    // The export's hooks, its failures to write told as writer's.
    void PrepareExport(TWriter writer);
    bool CheckPage();
    void MakeDisc(int kind);
    void MakeMuxed(int kind, TVideoOptionsKind optionsKind, const QString& filter, const QString& ext);
    void RefreshLengthLine(bool showAdvice);
    // Where the anaglyph group sits on this page, and where it sits now.
    QVBoxLayout* videoStereoSlot_ = nullptr;
    QBoxLayout* stereoSlot_ = nullptr;
    // "Red-blue 3D video"... on this page, "Red-blue 3D mode"... elsewhere.
    void NameStereoOptions(bool video);
};
