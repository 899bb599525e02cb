#pragma once
// The main window: owner of the album in memory, of the photo list, the status
// bar with its progress bar, the audio player for spoken tips and the
// temporary-file list; every other subsystem is opened from here.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
class TkdStatusBar;
class TqzPlayer;
class TForm97;
class Bitmap;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls other parts of the program use.
    QListWidget* LV2 = nullptr;
    QList<QIcon> ImageList2;  // thumbnail i belongs to photo i
    TkdStatusBar* kdStb = nullptr;
    QProgressBar* PB = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;  // New
    QToolButton* ToolButton2 = nullptr;  // Open
    QToolButton* ToolButton3 = nullptr;  // Save
    QToolButton* ToolButton4 = nullptr;  // Add
    QToolButton* ToolButton5 = nullptr;  // Remove
    QToolButton* ToolButton7 = nullptr;  // Up
    QToolButton* ToolButton8 = nullptr;  // Down
    QMenu* F1 = nullptr;                 // File menu
    QMenu* E1 = nullptr;                 // Edit menu
    QMenu* V1 = nullptr;                 // View menu
    QMenu* H1 = nullptr;                 // Help menu
    QAction* Scale2160P1 = nullptr;      // scaling for 2160p
    QAction* Scale2160P2 = nullptr;      // its twin in the photo list's menu
    QAction* Paste2 = nullptr;           // "&Paste", in the photo list's menu
    QAction* OptimizeThumbs1 = nullptr;  // "优化缩略图(&O)"
    QList<QAction*> ThumbSizeItems;      // "64 x 64" .. "256 x 256"
    QAction* N117 = nullptr;             // spoken tips on/off
    QWidget* Panel1 = nullptr;           // the side panel with the photo fields
    QLineEdit* Edit1 = nullptr;          // photo name
    QLineEdit* Edit2 = nullptr;          // photographer
    QLineEdit* Edit3 = nullptr;          // shooting time
    QPlainTextEdit* Memo1 = nullptr;     // description
    QSpinBox* SpinEdit1 = nullptr;       // extra display time in seconds
    QLabel* Waves = nullptr;             // "无" when the photo has no sound
    QToolButton* SpeedButton4 = nullptr; // play the photo's sound
    QTimer* Timer2 = nullptr;            // opens the album named on the command line
    QTimer* Timer3 = nullptr;            // the guided first-use tour

    TqzPlayer& Player() { return *player; }
    QStringList RecordedSoundFiles;       // sound recorder files, deleted at close
    int ImageEditorTag = 0;               // 1 when the outside image editor is installed

    // Album lifecycle.
    bool LoadAlbumFromfile(const QString& fileName);
    bool SaveAlbumTofile(const QString& fileName);
    bool OpenCommand();
    bool SaveCommand();
    bool SaveAsCommand();
    void AlbumPropertiesCommand();
    void SetPasswordCommand();

    // Photos in and thumbnails out.
    void AddCommand();
    bool AddFiles(const QStringList& files, bool reportFailures);
    void FinishDropped(const QStringList& files);
    void PasteCommand();
    bool Addbmplst(int index);
    // Rebuilds the list: every photo's item at once, the thumbnails of the rows
    // on screen before it returns, the others as the workers draw them (rows
    // scrolled into view first).
    bool UpdateZooms();
    void updatezoombmp(int index);
    // Thumbnail index as it is in the list, waiting for it while it is still
    // being drawn. Whatever needs a thumbnail takes it from here.
    QIcon Thumbnail(int index);
    // Waits until every thumbnail of the list is there.
    void WaitForThumbnails();
    // Thumbnails of the list not drawn yet.
    int PendingThumbnails() const;
    // The workers drawing thumbnails now; safe to ask from any thread once
    // the list has drawn a thumbnail.
    int ThumbnailWorkers() const;
    void CheckPhotoSize();
    void SetThumbnailSize(int size);
    void ToggleOptimizeThumbnails();
    void Toggle2160P();
    void CloseAlbum();
    // The New command: asks to save a modified album; false when the user
    // cancelled or the save failed, so nothing is lost.
    bool NewAlbum();
    // Before the open album goes (New, Open, an import, closing the window):
    // a modified album asks question with Yes, No and Cancel. True when the
    // album may go: saved (Yes) or given up (No). Cancel, Escape and the
    // box's close button keep it open and unchanged, as does a save that
    // failed.
    bool AlbumMayGo(const QString& question);
    bool RemoveImage(int index, bool updateList);

    // Photo list commands.
    void RemoveSelectedPhotos();
    void ToolButton7Click();  // move the selected photo up
    void ToolButton8Click();  // move the selected photo down
    void LV2SelectItem();

    // Services.
    void SetYWLPBPos(int completed, int total);
    void SetYWLPBStatus(unsigned int state);
    bool CanShowTips(const QString& tipName, int maxCount);
    void PlaySoundTip(const QString& fileName);
    void UnregisterTempFile(const QString& fileName);
    void updateFonts() {}

    void Timer2Timer();
    void Timer3Timer();
    void N117Click();
    void H1Click();
    void ShowCount();

    // For tests: the window's arguments and whether FormShow ran.
    bool Shown() const { return formShown; }

    // Photo list operations: order, batch information, info tips, photo sounds,
    // output to JPEG files and the camera plug-in.
    QMenu* N109 = nullptr;               // "Set photos order"
    QAction* N110 = nullptr;             // move the selected photos up by a number
    QAction* N112 = nullptr;             // move the selected photos down by a number
    QAction* N114 = nullptr;             // move the current photo to a position
    QToolButton* SpeedButton3 = nullptr; // "设置声音": drops down PopupMenu2
    QToolButton* SpeedButton5 = nullptr; // batch names
    QToolButton* SpeedButton6 = nullptr; // batch photographers
    QToolButton* SpeedButton7 = nullptr; // batch descriptions
    QToolButton* SpeedButton8 = nullptr; // batch shooting times
    QMenu* PopupMenu2 = nullptr;         // photo sounds
    QAction* N30 = nullptr;              // "从文件中载入声音..."
    QAction* N36 = nullptr;              // "移除声音"
    QAction* S4 = nullptr;               // save the selected photo to a file
    QAction* A8 = nullptr;               // output all photos to a folder
    QAction* S3 = nullptr;               // output the selected photos to a folder
    QToolButton* ToolButton20 = nullptr; // "拍摄相片" (hidden)
    QAction* Camera1 = nullptr;          // "使用摄像头等设备拍摄相片..."
    bool LV2ShowHint = true;             // info tips of the list; off after a failure

    void ItemUp(int index);
    void ItemDown(int index);
    void N109Click();
    void N110Click();
    void N112Click();
    void N114Click();
    // What the order commands do with the number the user gave.
    void MoveSelectedUpBy(int count);
    void MoveSelectedDownBy(int count);
    void MoveCurrentTo(int position);  // position counted from 1
    bool LV2DragOver(const QObject* source) const;
    void LV2EndDrag(int targetRow);    // a drop of the list's own rows on row targetRow

    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    // The batch dialog as the commands set it up for a field, and what OK applies.
    enum class BatchField { Names, Photographers, Descriptions, ShootingTimes };
    void SetupBatchForm(class TForm65& form, BatchField field);
    void ApplyBatchForm(class TForm65& form, BatchField field);

    QString LV2InfoTip(int row);

    void SpeedButton3Click();
    void PopupMenu2Popup();
    void N30Click();
    bool LoadPhotoSound(const QString& fileName);
    void N36Click();

    void S4Click();
    void A8Click();
    void S3Click();
    bool WritePhotoFile(int index, const QString& fileName, QString* errorText = nullptr);
    void WritePhotosToFolder(const QString& folder, bool selectedOnly);

    void ToolButton20Click();

    // Sound tools (Tools menu) and the recorder of the photo sound menu.
    QMenu* Tools1 = nullptr;             // "&Tools", made by the sound tools, joined by the video tools
    QAction* N82 = nullptr;              // "Merge music files ..."
    QAction* N90 = nullptr;              // "Convert music file formats ..."
    QAction* N94 = nullptr;              // "Interception music clips ..."
    QAction* Wav1 = nullptr;             // "WAV 文件合并..." (hidden)
    QAction* MP31 = nullptr;             // "MP3 文件合并..."
    QAction* MP32 = nullptr;             // the same (hidden)
    QAction* MP3toWAV1 = nullptr;        // "MP3 to WAV..."
    QAction* MP3toWAV2 = nullptr;        // "MP3转Wav..."
    void BuildSoundToolCommands();
    void N82Click();
    void N90Click();
    void N94Click();
    void Wav1Click();
    void MP31Click();
    void MP3toWAV1Click();
    QAction* N32 = nullptr;              // "录制声音..."
    // The sound synthesis tool: N124 in the Tools menu, N126 for the tools
    // drop-down of the toolbar.
    QAction* N124 = nullptr;             // "Merging and mixing sound files ..."
    QAction* N126 = nullptr;
    void N124Click();
    void N32Click();
    // What the recorder command does with the recorder's file.
    void RecordedFromForm(const QString& recordedFile, bool accepted);
    void LV2Click();
    void ToolBar1Click();
    // Main window commands: copying, selecting, refreshing and viewing photos,
    // playing a photo's sound, printing and page setup, the picture-message
    // plug-in, help and the side panel's layout.
    QAction* Copy1 = nullptr;             // "&Copy"
    QAction* SelectAll1 = nullptr;        // "&Select &all"
    QAction* InvertSelection1 = nullptr;  // "&Invert selection"
    QAction* Refresh1 = nullptr;          // "&Refresh"
    QAction* ViewOriginal1 = nullptr;     // "&View original image", main menu
    QAction* ViewOriginal2 = nullptr;     // the same in the photo list's menu
    QAction* Print1 = nullptr;            // "打印选中的相片(&P)..."
    QAction* PageSetup1 = nullptr;        // "页面设置(&T)..."
    QAction* HelpTopics1 = nullptr;       // "帮助主题(&C)"
    QAction* AlbumOnly1 = nullptr;        // "仅显示相册(&A)"
    QAction* AlbumAndFolders1 = nullptr;  // "显示相册及磁盘目录(&D)"
    QToolButton* PrintButton = nullptr;        // "打印相片"
    QToolButton* SendPictureButton = nullptr;  // "发送彩图"
    QLabel* PanelCaption1 = nullptr;           // the photo panel's caption
    QToolButton* PanelButton1 = nullptr;       // collapses and expands the photo panel
    QWidget* Panel2 = nullptr;                 // the second side panel: the disk's folders
    QTreeView* DirTree1 = nullptr;             // the folders and files of the disk
    QLabel* PanelCaption2 = nullptr;           // its caption
    QToolButton* PanelButton2 = nullptr;       // collapses and expands it
    QSplitter* Splitter2 = nullptr;            // between the two side panels
    // Each side panel under its caption row; a collapsed one keeps its full
    // height in its "Tag" property.
    QWidget* PanelColumn1 = nullptr;
    QWidget* PanelColumn2 = nullptr;

    void Copy1Click();
    void SelectAll1Click();
    void InvertSelection1Click();
    void Refresh1Click();
    void ViewOriginal1Click();
    void LV2DblClick();
    void SpeedButton4Click();  // plays the selected photo's sound
    void Print1Click();
    // Prints photo index copies times (fewer than 1 count as 1), one job each,
    // at PrintLeft, PrintTop and PrintDpi. False when the photo cannot be
    // decoded or a job failed.
    bool PrintPhoto(int index, int copies);
    void PageSetup1Click();
    // The page setup dialog for photo index; true when it was confirmed and
    // PrintLeft, PrintTop and PrintDpi took its values.
    bool RunPageSetup(int index);
    void SendPictureClick();
    void HelpTopics1Click();
    void AlbumOnly1Click();
    void AlbumAndFolders1Click();
    void PanelButton1Click();
    void PanelButton2Click();
    void E1Click();

    // Video tools.
    QAction* N121 = nullptr;              // "Interception video clips ..."
    QAction* GIF1 = nullptr;              // GIF to QZV (hidden)
    QToolButton* ToolButton34 = nullptr;  // "Compress" (hidden)
    void N121Click();
    // The clip cutter in its capture mode: the new clip, or "" when none was cut.
    static QString CaptureVideoClip(QWidget* owner);
    void GIF1Click();
    void ToolButton34Click();
    // The file the photo sounds kept inside albums are played from; empty until the first one.
    QString WaveStreamFile() const { return waveStreamFile; }

    // Slideshow generators: the slideshow program, screensaver and video commands.
    QToolButton* ToolButton16 = nullptr;  // drops down PopupMenu3 (programs)
    QToolButton* ToolButton14 = nullptr;  // drops down PopupMenu8 (screensavers)
    QToolButton* ToolButton15 = nullptr;  // drops down PopupMenu5 (videos)
    QMenu* PopupMenu3 = nullptr;
    QMenu* PopupMenu8 = nullptr;
    QMenu* PopupMenu5 = nullptr;
    QMenu* Generate1 = nullptr;           // the main menu of the generators
    QAction* EXE2 = nullptr;              // slideshow program, in PopupMenu3
    QAction* EXE7 = nullptr;              // slideshow program, in Generate1
    QAction* N73 = nullptr;               // slideshow screensaver, in PopupMenu8
    QAction* N88 = nullptr;               // slideshow screensaver, in Generate1
    QAction* EXE5 = nullptr;              // slideshow video, in PopupMenu5
    QAction* N78 = nullptr;               // slideshow video, in Generate1
    QMenu* Generate2 = nullptr;           // the generators in the photo list's menu
    QAction* EXE10 = nullptr;             // slideshow program, in Generate2
    QAction* EXE12 = nullptr;             // slideshow screensaver, in Generate2
    QAction* N80 = nullptr;               // slideshow video, in Generate2
    void ToolButton16Click();
    void EXE2Click(QObject* sender);
    // From their own tool button they drop their menu; from anything else
    // they open the wizard.
    void ToolButton14Click(QObject* sender);
    void ToolButton15Click(QObject* sender);
    // Games: the button drops down PopupMenu4; one photo is enough for a game.
    QToolButton* ToolButton22 = nullptr;
    QMenu* PopupMenu4 = nullptr;
    QAction* N44 = nullptr;               // jigsaw puzzle, in PopupMenu4
    QAction* N52 = nullptr;               // jigsaw puzzle, in Generate1
    QAction* N65 = nullptr;               // jigsaw puzzle, in Generate2
    QAction* N54 = nullptr;               // save album data, in Generate1
    void ToolButton22Click();
    void N44Click(QObject* sender);
    void N54Click();
    // The web album: the tool button and its two menu items.
    QToolButton* ToolButton21 = nullptr;
    QAction* N50 = nullptr;               // web album, in Generate1
    QAction* N62 = nullptr;               // web album, in Generate2
    void ToolButton21Click();
    // The book-style program, in the programs menus.
    QAction* EXE3 = nullptr;              // in PopupMenu3
    QAction* EXE8 = nullptr;              // in Generate1
    QAction* EXE11 = nullptr;             // in Generate2
    void EXE3Click(QObject* sender);
    // The enhanced album program and screensaver, in the same menus.
    QAction* EXE4 = nullptr;              // enhanced program, in PopupMenu3
    QAction* EXE13 = nullptr;             // in Generate1
    QAction* EXE14 = nullptr;             // in Generate2
    QAction* N72 = nullptr;               // enhanced screensaver, in PopupMenu8
    QAction* N74 = nullptr;               // in Generate1
    QAction* N89 = nullptr;               // in Generate2
    void BuildEnhancedCommands();
    // The pan-and-zoom video (a hidden item of the Generate menu).
    QAction* N47 = nullptr;
    void BuildPanZoomCommands();
    void N47Click();
    // The plain Flash movie: the button drops down PopupMenu9; its items
    // (Flash3 there, Flash5 in Generate1, Flash7 in Generate2) open the
    // plug-in host when the plug-in is there.
    QToolButton* ToolButton24 = nullptr;
    QMenu* PopupMenu9 = nullptr;
    QAction* Flash3 = nullptr;
    QAction* Flash5 = nullptr;
    QAction* Flash7 = nullptr;
    void ToolButton24Click();
    // The spot-the-difference game: N43 in PopupMenu4, N53 in Generate1, N66 in Generate2.
    QAction* N43 = nullptr;
    QAction* N53 = nullptr;
    QAction* N66 = nullptr;
    void N43Click();
    void EXE4Click(QObject* sender);
    void N72Click(QObject* sender);
    // The enhanced wizard in a mode (TWizardMode), loading settingsFile when
    // it is shown; with customScenes it builds the custom scene combination
    // (built-in template 0) instead.
    void RunEnhancedWizardWith(int mode, const QString& settingsFile, bool customScenes = false);
    // The enhanced Flash movie and the template chooser.
    QAction* Flash4 = nullptr;            // enhanced Flash, in Generate1
    QAction* Flash6 = nullptr;            // in Generate2
    QAction* N104 = nullptr;              // build with templates, in Generate1
    QToolButton* ToolButton28 = nullptr;  // "Build" on the tool bar: the same
    QAction* Flash9 = nullptr;            // Flash templates, in Generate1
    // The enhanced Flash movie on the Flash button's menu, and the template
    // chooser on the program, video and screensaver buttons' menus.
    QAction* Flash8 = nullptr;            // in PopupMenu9
    QAction* EXE15 = nullptr;             // program templates, in PopupMenu3
    QAction* N99 = nullptr;               // video templates, in PopupMenu5
    QAction* N101 = nullptr;              // screensaver templates, in PopupMenu8
    void EXE15Click(QObject* sender);
    void N99Click(QObject* sender);
    void N101Click(QObject* sender);
    void BuildFlashCommands();
    void Flash4Click(QObject* sender);
    void ToolButton28Click(QObject* sender);
    void Flash9Click(QObject* sender);
    // Free bytes where the temporary folder lies, asked by the template chooser;
    // GetPathDiskFree unless tests put their own volumes here.
    std::function<std::int64_t(const QString& path)> TempPathFree;
    // The template chooser on a page (0 all, 1 program, 2 video, 3 Flash ...).
    void RunTemplateChooser(int page);
    // Enhanced video (N77, N79, N81): the enhanced wizard in video mode.
    QAction* N77 = nullptr;
    QAction* N79 = nullptr;
    QAction* N81 = nullptr;
    void N77Click(QObject* sender);
    // Photo editing: automatic scaling, the adjustment dialog and the outside
    // image editor.
    QAction* N130 = nullptr;              // "Auto scale photos"
    QAction* N135 = nullptr;              // its twin in the photo list's menu
    QToolButton* ToolButton23 = nullptr;  // "Adjustment"
    QToolButton* ToolButton19 = nullptr;  // "处理相片": the outside editor; Tag 1 when installed
    QAction* N23 = nullptr;               // the outside editor, Edit menu
    QTimer* Timer1 = nullptr;             // takes the edited picture back
    int Timer1Tag = 0;                    // 1 waiting for the user to leave, 2 left
    void N130Click();
    void ToolButton23Click();
    void N23Click();
    void Timer1Timer();
    // The exchange file of the outside editor while a photo is out for editing.
    QString ImageEditFile() const { return editFile; }
    // Whether the main window is the foreground window; tests put their own answer here.
    std::function<bool()> IsForegroundWindow;
    // Frames around the selected photos.
    QToolButton* ToolButton27 = nullptr;  // "Frames"
    // The folder whose "Frames/" and "Embellishment/" the dialog lists; "" the
    // program's own. Tests put their own folder here.
    QString FramesFolder;
    void ToolButton27Click();
    // The decorate-photo form.
    QAction* DecoratePhoto1 = nullptr;  // "decorate photo"
    void DecoratePhoto1Click();
    // Scanner and camera input.
    QToolButton* ToolButtonScanner = nullptr;  // "输入相片"
    QAction* Scanner1 = nullptr;               // "从扫描仪或数码相机中获取相片..."
    void ScannerCommand();
    // Picks the device to scan from among those found; an empty name chooses
    // none. Null shows the source chooser; tests put their own choice here.
    QString (*ChooseScanSource)(QWidget* owner, const QList<struct SaneDevice>& devices) = nullptr;

    // Tools, help and options: the tool commands as one table, the toolbar's
    // tools drop-down, the tutorial, web and mail links, the information
    // dialogs and the minimum free disk space of video output.
    struct ToolItem {
        QString Name;               // a menu item, or a tool bar button when it starts with "ToolButton"
        QString Text;
        bool Visible = true;
    };
    struct ToolCommand {
        const char* Handler;        // the handler's name
        void (TForm1::*Run)();      // the handler
        QList<ToolItem> Items;      // the first goes into the Tools menu, the others into PopupMenu7
        QString Caption;            // the caption of the form it opens
    };
    static const QList<ToolCommand>& ToolCommands();
    QMenu* PopupMenu7 = nullptr;          // the tools drop-down of ToolButton25
    QToolButton* ToolButton25 = nullptr;  // "相关工具"
    QToolButton* ToolButton26 = nullptr;  // "Update"
    QToolButton* ToolButton31 = nullptr;  // "管理权限"
    QToolButton* ToolButton32 = nullptr;  // "背景音乐" (hidden)
    QToolButton* ToolButton33 = nullptr;  // "插入视频" (hidden)
    QToolButton* ToolButton36 = nullptr;  // "Email"
    QAction* N84 = nullptr;               // the tool commands' twins in PopupMenu7
    QAction* N92 = nullptr;
    QAction* N96 = nullptr;
    QAction* N123 = nullptr;
    QAction* N132 = nullptr;              // "Set the temporary file folder..."
    QAction* N137 = nullptr;
    QAction* N139 = nullptr;              // minimum free disk space of video output
    QAction* OpenGL1 = nullptr;           // OpenGL acceleration switch (hidden)
    QAction* N141 = nullptr;              // lyrics search page (hidden)
    QAction* H3 = nullptr;                // "T&utorial"
    QAction* N10 = nullptr;               // the same in PopupMenu7
    QAction* H2 = nullptr;                // "&Web..."
    QAction* E3 = nullptr;                // "&Emal..."
    QAction* About1 = nullptr;            // "&About..."
    QAction* EXE1 = nullptr;              // "导入1.x版生成的EXE相册..."
    // The one tutorial window while it is open.
    TForm97* Form97() const;
    void N34Click();   // lyrics editor
    void OK1Click();   // karaoke grid editor
    void OK2Click();   // easy karaoke wizard
    void OK5Click();   // karaoke lyrics to synchronised lyrics
    void OpenGL1Click();
    void ToolButton32Click();
    void ToolButton33Click();
    void N132Click();
    void E3Click();
    void H3Click();
    // H3Click once the window manager shows the main window: a tutorial
    // shown before it would open under it.
    void ShowTutorialAtStart();
    // Where a new tutorial opens (its frame's corner and its size): at the
    // main window's right side, below its menus and tool bar, so it covers
    // none of the commands its steps name; shorter on a screen too low for it.
    QRect TutorialPlace(QSize tutorialSize) const;
    void ToolButton25Click();
    void H2Click();
    void N141Click();
    void ToolButton26Click();
    void ToolButton31Click();
    void N139Click();
    void T1Click() {}
    void About1Click();
    // Album import from a slideshow program of versions 1.5 to 1.7.
    void EXE1Click();
    bool qzLoadExeSet(const QString& fileName);
    bool LoadAlbumFromfileEx(const QString& fileName, qint64 offset);
    // Picks the program to import; null shows the open dialog. Tests put their own choice here.
    QString (*ChooseExeFile)(QWidget* owner) = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void BuildAlbumCommands();
    bool ZoomBmp(int index, QImage& thumbnail);
    void ReportUnreadablePhoto(int index);
    // The thumbnails of the list drawn on the workers.
    std::shared_ptr<class ThumbnailQueue> thumbnailQueue;
    class ThumbnailQueue& Thumbnails();
    void CancelThumbnails();
    // Puts finished thumbnails into the rows of their photos.
    void HarvestThumbnails();
    void ApplyThumbnail(const QByteArray& bytes, const QImage& thumbnail);
    bool ThumbnailPending(int row) const;
    QList<int> VisibleRows() const;
    // The most rows the list can have on screen at once (none while hidden).
    int RowsOnScreenAtMost() const;
    // The rows on screen are drawn next; with wait, this returns once they are there.
    void ShowVisibleThumbnails(bool wait);
    bool harvestingThumbnails = false;
    QList<QByteArray> unreadableLater;  // photos to remove once no dialog is open
    void ShowProgress(int done, int total);
    void HideProgress();
    void FormShow();
    bool FormClose();
    void BuildControls();
    // A captioned button put on the tool bar just before the button before.
    QToolButton* InsertToolButton(const QString& name, const QString& caption, QToolButton* before);
    void SizeProgressBar();
    void ShowTourTip(const QString& tipName, const QString& buttonName, const QString& title,
                     const QString& text, const QString& sound, int nextInterval);
    void FillPhotoPanel(int index);
    int SelectedIndex() const;
    void ExchangeRows(int a, int b);
    void MoveSelectedPhoto(int step);
    void PhotoNameEdited();
    void PhotographerEdited();
    void DescriptionEdited();
    void DisplayTimeEdited();
    void ItemRenamed(QListWidgetItem* item);

    std::unique_ptr<TqzPlayer> player;
    QTimer* listLayout = nullptr;  // lays the photo list out again after rows were exchanged
    QStringList args;
    bool formShown = false;
    // Set once the window has closed: nothing shows it again.
    bool mainWindowClosed = false;
    bool fillingPanel = false;

    // Photo list operations.
    void BuildPhotoListCommands();
    // The buttons of the photo panel and the list's drag and tip handling,
    // added as soon as the panel and the list exist.
    void BuildPhotoPanelButtons();
    void ShootingTimeEdited();
    QList<int> SelectedRows() const;
    bool photoPanelButtonsBuilt = false;
    QObject* photoListEvents = nullptr;  // the list's and tool bar's event filter
    // Main window commands.
    void BuildCommandsMenu();
    void BuildVideoToolCommands();
    void BuildListAndPanelCommands();
    void BuildListMenu();
    QWidget* BuildSidePanel(int number, const QString& caption, QWidget* panel, QLabel*& captionLabel,
                            QToolButton*& button);
    void SetSidePanelSplitters(bool shown);
    void ToggleSidePanel(QWidget* column, QWidget* panel, QToolButton* button);
    QByteArray waveStream;   // the sound of the photo played last, shared by all photos
    QString waveStreamFile;

    // Slideshow generators.
    void BuildGeneratorCommands();
    bool HasTwoPhotosForGenerators();
    bool HasPhotosForGames();
    // The photo list's captions and thumbnails, for the games' level lists.
    void PhotoListRows(QStringList& captions, QList<QImage>& thumbnails) const;
    void DropGeneratorMenu(QToolButton* button, QMenu* menu);
    // Scanner and camera input.
    void BuildScannerCommands();
    // Tools, help and options.
    void BuildToolsCommands();
    void FormActivate();
    void FormDestroy();
    QPointer<TForm97> tutorial;
    // Photo editing.
    void BuildPhotoEditCommands();
    // Frames.
    void BuildFrameCommands();
    QString editFile;          // the exchange file handed to the editor
    qint64 editFileStamp = 0;  // its modification time (ms) and size at hand-over
    qint64 editFileSize = -1;
    int editIndex = -1;        // the photo that was handed over
};

// Decodes the JPEG of photo index into a 24-bit bitmap.
bool DecodeAlbumPhoto(int index, Bitmap& bitmap);

extern TForm1* Form1;
