#pragma once
// The enhanced Flash wizard: ten pages (movie size, loading animation, title,
// opening, background, music, playback, masks, embellishments, generate) over
// one TFlashWizardModel. The pages edit the model; the settings file, the
// length display and the movie build read it.
#include "flash/FlashWizardModel.h"
#include "flash/FlashWriter.h"
#include "platform/WizardControls.h"

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QKeyEvent;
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
class QWidget;
class TForm44;
class TMusicPreview;
class TWizardPreview;
class TPhotoAreaBox;
class TVideoFrame;


// What the batch settings of the playback page set for every photo.
struct TFlashBatchValues {
    QStringList ShowEffects, HideEffects;
    int ShowIndex = 0;
    int HideIndex = 0;
    int DisplaySeconds = 5;
    QString ShowTime = QStringLiteral("1.5");  // seconds, as typed
    QString HideTime = QStringLiteral("1.5");
};
// A small stand-in for the batch-settings dialog: the values above; true on OK.
bool AskFlashBatchValues(QWidget* owner, TFlashBatchValues& values);

// The lyrics file for a piece of music: ".lrc" files only, beside the music
// (or in folder when given) and then in the user's lyric folders; lrcFile is
// left as passed when none is found.
void FindLrcFile(const QString& musicFile, const QString& folder, QString& lrcFile);

class TForm43 : public QDialog {
    Q_OBJECT
public:
    // photoCaptions: the main window's photo list, one row per album photo
    // (default: the album's photo names).
    explicit TForm43(QWidget* owner = nullptr, const QStringList& photoCaptions = QStringList());
    ~TForm43() override;

    TFlashWizardModel Model;

    // Pages, in the order they are shown.
    std::vector<QWidget*> Panels;
    QWidget *BkPanel1, *BkPanel2, *BkPanel3, *BkPanel4, *BkPanel5, *BkPanel6, *BkPanel7, *BkPanel8, *BkPanel11,
        *BkPanel13;
    QLabel* TitleLabel;  // the heading of the page shown

    // Page 1.
    QSpinBox *SpinEdit1, *SpinEdit2, *SpinEdit3;
    TPhotoAreaBox* PaintBox1;  // sketch of the photo area (SpinEdit3)
    // Page 2.
    QCheckBox* Ck7;
    TColorBox* CorBox2;
    QLineEdit* Edit2;
    QPushButton* BitBtn6;
    // Page 3.
    QLineEdit* Edit1;
    QCheckBox *Ck1, *Ck2, *Ck3, *Ck4, *Ck5;
    QComboBox *Cb1, *Cb2, *Cb3;
    TColorBox* CorBox1;
    QLabel* kdImg;  // title preview
    // The title's style list: the outside image editor's program (its
    // "LayerStyle" folder adds entries), read at creation; Cb3Click asks for
    // another style file when the last entry is chosen.
    QString ImageEditorExe;
    void Cb3Click();
    // Page 4.
    QCheckBox* CK8;
    TColorBox* CorBox3;
    QLineEdit* Edit3;
    QPushButton* BitBtn13;
    // Page 4's video, the lyrics search site and page 3's editor links.
    // VideoFrm (in ScrollBox3) plays a video chosen as the opening in place of
    // the live preview; BitBtn13Click chooses the opening file.
    TVideoFrame* VideoFrm;
    void BitBtn13Click();
    // "搜索下载同步歌词(&D)" of PopupMenu1: our web site's lyrics search page.
    void D1Click();
    // Label13 names the image editor inside Label9's text; Label14 to Label16
    // would lie over its name in a hint text our layout does not have, so they
    // stay hidden. Each starts the editor, or opens our web site without it.
    QLabel* Label9;
    QPushButton *Label13, *Label14, *Label15, *Label16;
    void Label13Click();
    // Starts the editor's program (no shell, no arguments); tests replace it.
    std::function<bool(const QString& program)> StartEditor;
    // Page 5.
    TColorBox *CorBox4, *CorBox5, *CorBox6;
    QCheckBox *Ck11, *Ck12;
    QComboBox *Cb4, *ComboBox1;
    QLineEdit* Edit4;
    QPushButton* BitBtn18;
    // Page 6.
    QTreeWidget* Lv2;
    QPushButton *Button6, *Button7, *Button8, *Button9, *Button2;
    QMenu* PopupMenu1;
    QComboBox *Cb10, *Cb11;
    TColorBox *ColorBox2, *ColorBox3;
    QCheckBox *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox7;
    QSpinBox* SpinEdit5;
    // Page 6's listening and lyric editor: Button10 "试听(&S)" / "停止(&S)"
    // plays the selected piece while Tb1 follows and moves the position;
    // C1Click opens the lyric editor on the selected piece.
    QPushButton* Button10;
    QSlider* Tb1;
    QTimer* ListenTimer;
    std::unique_ptr<TMusicPreview> MusicPreview;
    void Button10Click();
    void Tb1Change();
    void C1Click();
    // The music file of the selected row of Lv2, "" without one.
    QString SelectedMusicFile() const;
    // The live previews of pages 2, 4 and 5 (loading animation, opening,
    // background): one presentation engine in the shown page's preview panel
    // while that page is shown; the colour handlers put the page's colour and
    // picture into it. A preview that cannot start leaves the page without.
    QWidget *ScrollBox2, *ScrollBox3, *ScrollBox4;
    std::unique_ptr<TWizardPreview> Preview;
    void StartPreview(int page);
    void StopPreview();
    void CorBox2Change();
    void BitBtn6Click();
    void BitBtn18Click();
    void CorBox3Change();
    void CorBox4Click();
    // Page 7.
    QTreeWidget* LV1;
    QSpinBox* SpinEdit4;
    QComboBox *Cb5, *Cb6;
    QLineEdit *Edit5, *Edit6;
    QCheckBox* CheckBox19;
    QLabel* StaticText1;
    QPushButton* BitBtn70;
    // Page 8.
    QTreeWidget *LV3, *LV4;
    QPushButton* BitBtn35;
    // Page 9.
    QTreeWidget* ListView3;
    QPushButton *BitBtn58, *BitBtn59, *BitBtn60;
    // Page 10.
    QPushButton *BitBtn55, *BitBtn53;
    QCheckBox* CheckBox15;
    QProgressBar* Pb1;
    QLabel *Label55, *StaticText2;
    // Navigation, by page.
    QPushButton *BitBtn7, *BitBtn10, *BitBtn11, *BitBtn2, *BitBtn3, *BitBtn15, *BitBtn16, *BitBtn20, *BitBtn21,
        *BitBtn24, *BitBtn25, *BitBtn28, *BitBtn29, *BitBtn32, *BitBtn33, *BitBtn62, *BitBtn63, *BitBtn54;
    // "调入模板(&L)..." on pages 1 to 3.
    std::vector<QPushButton*> LoadButtons;
    // Its Hint names a settings file to load when the wizard is shown.
    QPushButton* BitBtn61;

    // The page shown (1 to 10).
    int CurrentPage() const;

    // ---- Handlers --------------------------------------------------------------
    void HidePanels();
    void ShowPage(int page);
    void BitBtn5Click();   // load a settings file
    void BitBtn53Click();  // save a settings file
    void BitBtn3Click();   // page 3 -> 4
    void BitBtn25Click();  // page 6 -> 7
    // Asks, one dialog a row, for each lyrics file that does not exist.
    void SetLrcFiles();
    // A click on the generate page's panel hides the tip beside the button.
    void BkPanel13Click();
    // A click on the mask page's panel closes the open mask chooser.
    void BkPanel8Click();
    void BitBtn63Click();  // page 9 -> 10
    void Ck7Click();
    void CK8Click();
    void Ck1Click();
    void Ck11Click();
    void Ck12Click();
    void Cb4Click();
    void RefTextEff();
    QString GetStylefile() const;
    // Music.
    void Button6Click();
    void AddMusicFiles(const QStringList& files);
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void LRC1Click();
    void N2Click();
    // Playback and masks.
    void LV1SelectItem();
    void SpinEdit4Change();
    void Cb5Click();
    void Cb6Click();
    void Edit5Change();
    void Edit6Change();
    void LV4Click();
    // The row editors of pages 7 and 8 follow the selected row: shown while
    // it is in view, placed over it from the end of the name column on.
    void LV1CustomDraw();
    void LV3CustomDraw();
    void BitBtn70Click();  // batch settings for every photo
    void RefVideoInfo();
    // Embellishments.
    void BitBtn58Click();
    void BitBtn59Click();
    void BitBtn60Click();
    // Generate.
    void BitBtn55Click();
    bool MakeFlash(const QString& fileName);

    // Widgets -> model (before a build or a save) and model -> widgets (after
    // a settings file was read).
    void ReadControls();
    void WriteControls();
    void RefreshLists();

    // Replaceable for tests: the file dialogs, the embellishment dialog's
    // answer, the movie writer and how the page is opened.
    std::function<QString(const QString& filter, const QString& defaultExt, const QString& folder)> ChooseSaveFile;
    std::function<QStringList(const QString& filter, const QString& folder, bool many, const QString& title)>
        ChooseOpenFiles;
    // Shows the embellishment dialog for adding (row -1) or changing a row;
    // true with the values on OK.
    std::function<bool(int row, TFlashSprinkleDialogValues& values)> EditSprinkle;
    std::function<bool(TFlashBatchValues& values)> BatchSettings;
    std::function<std::unique_ptr<TFlashWriter>()> NewWriter;
    std::function<bool(const QString& page)> OpenPage;

    // 32 x 32 thumbnails: one a photo (index i = photo i), a blank one (no
    // mask), then one a mask of the mask chooser. Rows of LV1 and LV3 show
    // their photo's, the mask column its mask's.
    std::vector<QIcon> ImageList1;
    // The thumbnails of the embellishment rows, row i image i.
    std::vector<QIcon> ImageList3;
    // The main window's progress bar, shown while the wizard reads its masks
    // and applies a settings file: (done, total); total 0 hides it. Set by
    // the main window before it creates the wizard.
    static std::function<void(int done, int total)> MainProgress;

    // True while a movie is being built.
    bool Building() const { return building_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes an open mask chooser, not the wizard.
    void keyPressEvent(QKeyEvent* event) override;
    // Closing during a build stops the build at the next photo; the wizard
    // closes once it has stopped.
    void done(int result) override;

private:
    QWidget* NewPanel(const QString& heading);
    // The chosen picture of the shared picture dialog, starting in folder of
    // the program folder; "" when cancelled.
    QString BrowsePicture(const char* folder);
    // What a loading, opening or background file chosen by Browse or typed
    // into its box does; false, having said why, when it is refused.
    bool TakeLoadingPicture(const QString& file);
    bool TakeOpeningFile(const QString& file);
    bool TakeBackgroundPicture(const QString& file);
    // The page's walk buttons under it, its Cancel made here; left: what
    // stands at the row's left besides the template button. The room the
    // controls leave lies under them unless the page placed it (roomPlaced).
    QWidget* NavRow(QWidget* page, QPushButton* back, QPushButton* next, bool loadButton,
                    const QList<QWidget*>& left = {}, bool roomPlaced = false);
    // Loads the row editors from the selected photo row.
    void LoadRowEditors();
    // The photo row the row editors were last loaded from (-1: none).
    int EditorsRow = -1;
    void Connect();
    void RefreshLv2();
    void RefreshLV1();
    void RefreshLV3();
    void RefreshListView3();
    void FillMaskChooser();
    // The icon of a mask name in ImageList1: the mask's picture, the blank
    // image for no mask or an unknown name.
    QIcon MaskIcon(const QString& name) const;
    // Photo row's thumbnail; null outside the album.
    QIcon PhotoIcon(int row) const;
    // The row icon of an embellishment caption (ImageList3's image).
    QIcon SprinkleIcon(const QString& caption) const;
    int SelectedRow(QTreeWidget* list) const;
    void SetSelectedPhotoText(int subItem, const QString& text, bool time);
    bool RunSprinkleDialog(int row, TFlashSprinkleDialogValues& values);
    QStringList photoCaptions_;
    // 1 after the background browse: the page takes an animated GIF's own
    // background colour when it next shows it; a colour the user picks clears it.
    int Edit4Tag = 0;
    std::vector<QString> maskNames_;  // mask i is ImageList1[photo count + 1 + i]
    std::vector<QString> headings_;
    bool shown_ = false;
    bool building_ = false;
    // Closing was asked for during the build, with this result.
    bool closeAsked_ = false;
    int closeResult_ = 0;
    bool loading_ = false;
};
