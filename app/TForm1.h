#pragma once
// The main window: owner of the album in memory, of the photo list, the status
// bar with its progress bar, the audio player for spoken tips and the
// temporary-file list; every other subsystem is opened from here.
#include <QMainWindow>
#include <QStringList>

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
class QWidget;
class TkdStatusBar;
class TqzPlayer;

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
    bool UpdateZooms();
    void updatezoombmp(int index);
    void CheckPhotoSize();
    void SetThumbnailSize(int size);
    void ToggleOptimizeThumbnails();
    void Toggle2160P();
    void CloseAlbum();
    // The New command: asks to save a modified album; false when the user
    // cancelled or the save failed, so nothing is lost.
    bool NewAlbum();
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
    bool gettempfile(const QString& fileName, QString& tempName);
    void UnregisterTempFile(const QString& fileName);
    void updateFonts() {}
    void ShowAboutMaster() {}

    void Timer2Timer();
    void Timer3Timer();
    void N117Click();
    void H1Click();
    void ShowCount();

    // For tests: the window's arguments and whether FormShow ran.
    bool Shown() const { return formShown; }

    // Scanner and camera input.
    QToolButton* ToolButtonScanner = nullptr;  // "输入相片"
    QAction* Scanner1 = nullptr;               // "从扫描仪或数码相机中获取相片..."
    void ScannerCommand();
    // Picks the device to scan from among those found; an empty name chooses
    // none. Null shows the source chooser; tests put their own choice here.
    QString (*ChooseScanSource)(QWidget* owner, const QList<struct SaneDevice>& devices) = nullptr;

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
    void ShowProgress(int done, int total);
    void HideProgress();
    void FormShow();
    bool FormClose();
    void BuildControls();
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
    QStringList args;
    bool formShown = false;
    bool fillingPanel = false;

    // Scanner and camera input.
    void BuildScannerCommands();
};

extern TForm1* Form1;
