#pragma once
// The enhanced album wizard: one modal form that leads through a stack of
// pages and finally writes an enhanced EXE, an enhanced screensaver or an
// enhanced video of the open album. This file holds the frame: the pages and
// their titles in the three modes, the switch between pages, the form's
// creation and closing, and the hooks through which the ffmpeg runner and the
// album renderer report to the wizard. The pages add their controls to the
// body of their panel.
//
// The caller creates the form, hands it the enhanced document and the wizard
// settings it edits (both stay the caller's), fills the caption text, sets
// the mode (ApplyMode), shows it with ExecModal and frees it.
#include "enhanced/WizardFlow.h"
#include "media/FFmpegRunner.h"
#include "platform/WriteFailure.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TAlbumDataWriter;
class TEnhancedDocument;
class TWizardPages;
struct TTempletWindowSize;
class TWizardSettings;
class TWizardPageSprinkles;
class TWizardPageVideo;
class TWizardPagePlayback;

class TForm21 : public QDialog {
    Q_OBJECT
public:
    explicit TForm21(QWidget* owner = nullptr);
    ~TForm21() override;

    // Set by the runner's completion callback, cleared by its error callback.
    bool FFmpegDone = false;

    // What the wizard edits; set by the creator before showing (SetModel),
    // owned by it. Until then Settings points at settings of the form's own,
    // so the pages always have a model to mirror. The mode lives there too
    // (its Tag and BitBtn55Tag).
    TEnhancedDocument* Document = nullptr;
    TWizardSettings* Settings = nullptr;
    // Hands the wizard the creator's document and settings and shows their
    // values on the pages.
    void SetModel(TEnhancedDocument* document, TWizardSettings* settings);

    // The pages. BkPanel10 (the older scene settings) and BkPanel10_ (small
    // pictures and animations) are in no mode's flow.
    QWidget *BkPanel1 = nullptr, *BkPanel2 = nullptr, *BkPanel3 = nullptr, *BkPanel4 = nullptr,
            *BkPanel5 = nullptr, *BkPanel6 = nullptr, *BkPanel7 = nullptr, *BkPanel8 = nullptr,
            *BkPanel9 = nullptr, *BkPanel10 = nullptr, *BkPanel11 = nullptr, *BkPanel12 = nullptr,
            *BkPanel13 = nullptr, *BkPanel14 = nullptr, *BkPanel15 = nullptr;
    QWidget* BkPanel10_ = nullptr;
    // The embellishment page's list and commands (in BkPanel11).
    TWizardPageSprinkles* SprinklePage = nullptr;
    TWizardPagePlayback* PlaybackPage = nullptr;  // playback and mask pages
    // Builds built-in template index (0: the custom scene combination, from
    // the combination dialog; 1: the album title) into the document; run once when a wizard
    // opened for a template (the document's UseTemplet) is shown.
    void CreateTemplet(int index);
    void CreateTemplet0();

    // ---- Loading album templates (wizard/TForm21_TempletLoad.cpp)
    // Applies a template onto the settings and the document, builds its
    // scenes and particle effects, and refreshes the pages.
    void LoadSet(const QString& fileName);
    // Where a file named in a template can be opened (may ask the user).
    QString GetRealFilePath(const QString& path);
    // The mask chooser's image index of a mask name; 0 when there is none.
    int getmaskindex(const QString& name);
    // The load command of the "&Load a template..." buttons.
    void BitBtn5Click();
    // At showing: the template the chooser named (BitBtn61's hint), else the
    // three load buttons of the first pages.
    void LoadStartTemplet();
    void BuildTempletButtons();
    // The pages show the settings and lists a template changed.
    void RefreshAfterTemplet();
    // In video mode the video page carries the music: when it names none that
    // is here, it takes the first music of the list a template brought (one
    // saved from a program or screensaver wizard), with its lyrics.
    void TakeListMusicForVideo();
    QPushButton *BitBtn5 = nullptr, *BitBtn9 = nullptr, *BitBtn1 = nullptr;
    // The reference window the scene builders lay out against, and whether an
    // aspect ratio was chosen since the wizard opened.
    int SceneWindowWidth = 960;
    int SceneWindowHeight = 720;
    bool AspectRatioChosen = false;
    // Whether the presentation engine can draw into an offscreen framebuffer,
    // as the last preview found it: without, the video sizes are limited to
    // the screen.
    bool OffscreenOutputAvailable = true;
    // The file name the lyrics open dialog keeps from one use to the next
    // (the music page's lyrics and the video page's lyrics share it).
    QString LyricsDialogFile;
    // Dialogs a test scripts: the template to load ("" cancelled), a file
    // to locate, the aspect question (0 cancelled, 1 4:3, 2 16:9).
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> ChooseTemplet;
    std::function<QString(const QString& filter, const QString& fileName)> LocateFile;
    std::function<int()> AskAspectRatio;
    // The aspect ratio question (TForm85, or AskAspectRatio when set): 1 for
    // 4:3, 2 for 16:9, 0 when it was closed without OK.
    int ChooseAspectRatio();
    // The video command's question when no custom scenes are wanted: the
    // answer sets the video size and the scenes' reference size.
    void AskForHMBili();
    // An aspect ratio chosen (4:3 unless wide): AspectRatioChosen is set, the
    // reference size becomes the largest preset of that ratio for the screen
    // (in video mode the full HD size, or 2160 lines with ScaleFor2160P), and
    // the window size boxes take it, one preset smaller for a window as wide
    // as the screen. Gives both sizes.
    TTempletWindowSize ApplyAspectRatio(bool wide);
    // ---- Generated embellishments, which the template reader makes of
    // layer entries that are recipes (enhanced/GeneratedSprinkles.h), laid
    // out in the wizard's client area.
    // The temporary picture of an automatic-text entry, or "<mustdelete>".
    QString CreateAutoText(const QString& spec);
    // The temporary masked picture of a masked-picture entry for layer
    // Sprinkles(layerIndex + 1), whose Ext, Size and zoom follow it; the
    // picture part of spec when no mask can be applied or there is no such
    // layer.
    QString CreateMaskBmp(const QString& spec, int layerIndex);
    // Built-in template 1: the album title from the title dialog, added as an
    // embellishment shown from the start for the chosen seconds.
    void CreateTemplet1();
    // BkPanel + n; nullptr for a number that names no page.
    QWidget* Panel(int panel) const;
    // Writes the album data file datFile with writer, for a package (mode 0)
    // or a video (mode 1): the status and the bars of the generate page and
    // of the video page show each step, pending events are handled after each
    // item, and the photos that could not be scaled are named when it ends.
    // The wizard takes no input and does not close meanwhile.
    bool RunAlbumDataWriter(TAlbumDataWriter& writer, const QString& datFile, int mode);

    // Each page's "&Previous", "&Next" and "&Cancel" buttons, as the pages
    // name them (the first page has no "&Previous"; the generate page and the
    // video page have their generate buttons in place of "&Next").
    QPushButton *BitBtn7 = nullptr, *BitBtn8 = nullptr;                                // page 1
    QPushButton *BitBtn10 = nullptr, *BitBtn11 = nullptr, *BitBtn12 = nullptr;          // page 2
    QPushButton *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;             // page 3
    QPushButton *BitBtn15 = nullptr, *BitBtn16 = nullptr, *BitBtn17 = nullptr;          // page 4
    QPushButton *BitBtn20 = nullptr, *BitBtn21 = nullptr, *BitBtn22 = nullptr;          // page 5
    QPushButton *BitBtn24 = nullptr, *BitBtn25 = nullptr, *BitBtn26 = nullptr;          // page 6
    QPushButton *BitBtn28 = nullptr, *BitBtn29 = nullptr, *BitBtn30 = nullptr;          // page 7
    QPushButton *BitBtn32 = nullptr, *BitBtn33 = nullptr, *BitBtn34 = nullptr;          // page 8
    QPushButton *BitBtn62 = nullptr, *BitBtn63 = nullptr, *BitBtn64 = nullptr;          // page 11
    QPushButton *BitBtn37 = nullptr, *BitBtn38 = nullptr, *BitBtn39 = nullptr;          // page 9
    QPushButton *BitBtn72 = nullptr, *BitBtn73 = nullptr, *BitBtn74 = nullptr;          // page 15
    QPushButton *BitBtn78 = nullptr, *BitBtn79 = nullptr, *BitBtn80 = nullptr;          // page 12
    QPushButton *BitBtn54 = nullptr, *BitBtn56 = nullptr;                               // page 13
    QPushButton *BitBtn66 = nullptr, *BitBtn68 = nullptr;                               // page 14

    // A page's title line, the body its controls go into, and its buttons
    // (nullptr where it has none).
    QLabel* PageTitle(int panel) const;
    QWidget* PageBody(int panel) const;
    QPushButton* PreviousButton(int panel) const;
    QPushButton* NextButton(int panel) const;
    QPushButton* CancelButton(int panel) const;

    // The generate page's title ("Panel4") and generate button, the video
    // page's generate button.
    QLabel* Panel4 = nullptr;
    QPushButton* BitBtn55 = nullptr;
    QPushButton* BitBtn67 = nullptr;
    // The video page's status line and progress bar, where the export and the
    // runner report.
    QLabel* Label67 = nullptr;
    QProgressBar* PB2 = nullptr;
    // The video page's options and format commands (wizard/WizardPageVideo.h).
    TWizardPageVideo* VideoPage = nullptr;

    // The mode from the settings' Tag and BitBtn55Tag.
    TWizardMode Mode() const;
    // What the creators set for a mode: the settings' Tags, the form's
    // caption, the generate button's caption and the page titles.
    void ApplyMode(TWizardMode mode);

    // ---- The generate page (EXE and screensaver)
    QLineEdit* Edit7 = nullptr;      // icon file
    QPushButton* BitBtn57 = nullptr; // "&Browse..." of the icon
    QCheckBox* CheckBox15 = nullptr; // "Can output photos from the album"
    QCheckBox* CheckBox28 = nullptr; // "Add password"
    QLineEdit* Edit10 = nullptr;     // the password
    QLineEdit* Edit11 = nullptr;     // its confirmation
    QLabel* Label55 = nullptr;       // status above Pb1
    QProgressBar* Pb1 = nullptr;
    // Where "exe5.exe", "ext4.dat" and the default icon are found; the program
    // folder unless a caller sets another.
    QString StubFolder;
    // Writes the album data file of a package (mode 0) into datFile; false
    // with the reason in errorText. By default the album data writer on
    // Document and Settings.
    std::function<bool(const QString& datFile, QString& errorText)> SaveAlbumInfo;
    // The save dialog: filter "Name (*.ext)|*.ext", default extension and the
    // proposed name; "" when cancelled.
    std::function<QString(const QString& filter, const QString& defaultExt, const QString& proposed)> ChooseSaveFile;
    // The open dialog of the icon: filter, the current file; "" when cancelled.
    std::function<QString(const QString& filter, const QString& current)> ChooseOpenFile;
    // Shows the folder of a generated file with the file selected.
    std::function<void(const QString& fileName)> ShowGeneratedFile;
    // Opens the folder of a generated file after a message that named it,
    // saying nothing more when it cannot.
    std::function<void(const QString& fileName)> OpenGeneratedFolder;
    // Offers to convert a video the album starts with or shows behind it to
    // the player's own video format: the source, the dialog's label, the
    // proposed target. The converted file, or "" when the user declined. By
    // default the conversion dialog TForm63; not set: videos are used as they
    // are.
    std::function<QString(const QString& source, const QString& label, const QString& target)> OfferVideoConversion;

    void BitBtn55Click();
    // Music files of the list that are gone are asked about before the package
    // is written: one located takes the row's place; one not is left out.
    void AskForMissingMusic();
    // Writes the package fileName; shows its own messages.
    bool MakeExe(const QString& fileName);
    // Verifies a written package; shows the message of what is wrong.
    bool checkexe(const QString& fileName);
    // The package the wizard writes: the program or the screensaver.
    TWriter PackageWriter() const;
    void BitBtn57Click();
    void BkPanel13Click();
    void CheckBox15Click();
    // Shows the settings' values on the generate page.
    void LoadGeneratePage();

    // The setting pages with their controls, handlers and live preview.
    TWizardPages* Pages = nullptr;

    // ---- Saving templates (wizard/TForm21_TempletSave.cpp)
    QPushButton* BitBtn53 = nullptr;   // "&Save Template" on the generate page
    QPushButton* BitBtn75 = nullptr;   // the same on the video page
    QString SdlFileName;               // the template save dialog's last file name
    // Writes the template fileName from Document, Settings and SceneList,
    // driving Pb1; shows the disk space warning itself. False with
    // errorText, the failure naming the file and the reason when it has one.
    bool saveset(const QString& fileName, QString& errorText);
    // The save-template command of BitBtn53 and BitBtn75.
    void BitBtn53Click();
    void BuildTempletSaveButtons();

    // Makes every page invisible.
    void HidePanels();
    // HidePanels, then shows the page.
    void ShowPage(int panel);
    // The visible page; 0 when none is.
    int CurrentPage() const;
    // The button that goes on from a page: its Next, or on the last page the
    // one that generates; null for a page outside every flow.
    QPushButton* GoesOn(int panel) const;
    // The wizard is disabled as a whole while it writes (nothing starts a
    // second write, no close deletes what is being written); enabled again,
    // the keys go back to the button of the visible page that started the
    // work.
    void EnableAfterWork(bool enabled);
    // "&Next" and "&Previous" of the visible page: the next or previous page of
    // the mode's flow; nothing past either end.
    void NextPageClick();
    void PreviousPageClick();

    // The ffmpeg runner's callbacks; they reach the wizard through Form21 and
    // do nothing once it is gone.
    static void ShowFFmpegError(const QString& text);
    static void SetFFmpegDone();
    static void ShowFFmpegProgress(double seconds);
    // The album renderer's progress while it loads the embellishments.
    static void OnLoadProgress(int total, int current);
    // Installs the three runner callbacks and chooses the runner's program;
    // done at creation and after every dialog that installs its own.
    void UpdateMediaEvent();

    void FormCreate();
    // Each time the wizard is shown, not when it is restored from minimised:
    // the media boxes of the pages load their file histories, and the lyrics
    // margin starts at 40.
    void FormShow();
    // Outside video mode the video page's anaglyph choices (red-blue,
    // red-green, yellow-blue, their picture and "3D setting") move onto the
    // generate page: a program and a screensaver play in those modes too.
    void FormActivate();
    void FormClose();

    // The component names of the media boxes that keep a file history.
    static const QStringList HistoryBoxes;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    struct PageParts {
        QLabel* Title = nullptr;
        QWidget* Body = nullptr;
        QPushButton* Previous = nullptr;
        QPushButton* Next = nullptr;
        QPushButton* Cancel = nullptr;
        QList<QWidget*> Left;  // the template buttons at the row's left
    };
    // Index: the panel number (0 unused).
    std::array<PageParts, WizardPanelCount + 1> pages_{};
    QVBoxLayout* generateStereoSlot_ = nullptr;
    bool closed_ = false;
    bool writingAlbumData_ = false;
    // The videos converted for a package into the temporary folder; they go
    // when the wizard closes.
    QStringList convertedForPackage_;
    bool templetBuilt_ = false;
    std::unique_ptr<TWizardSettings> ownSettings_;
    // The runner's callbacks before the wizard installed its own; they are
    // put back when the wizard is freed, so none points at a wizard that is gone.
    TFFmpegErrorProc savedOnError_;
    TFFmpegDoneProc savedOnDone_;
    TFFmpegProgressProc savedOnProgress_;

    void BuildPage(int panel);
    // A button at the left of the page's walk buttons.
    QPushButton* AddRowButton(int panel, const QString& name, const QString& caption);
    void BuildButtonRows();
    void BuildGeneratePage();
    // The album data file of a package, written from Document and Settings.
    bool WriteAlbumData(const QString& datFile, QString& errorText);
};

// The wizard while it exists; nullptr otherwise.
extern TForm21* Form21;
