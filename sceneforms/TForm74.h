#pragma once
// "Custom scene combinations": the user strings ready-made scenes together
// over the album's photos (each added scene takes the next photos in list
// order), reorders and removes them, picks the album's aspect ratio, and
// saves or loads the whole combination as a ".qzalbumScenes" file.
//
// The caller creates it, shows it modally and on OK reads RadioButton2
// (16:9, else 4:3) and the rows of LV1 in order (ChosenScenes); then frees it.
#include "scenes/SceneCombination.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TForm75;

class TForm74 : public QDialog {
    Q_OBJECT
public:
    explicit TForm74(QWidget* owner = nullptr);
    ~TForm74() override;

    // Every scene added since the dialog opened or a file was loaded; a
    // removed row leaves its item here.
    std::vector<TSceneItem> SceneItems;
    int SceneItemCount() const { return static_cast<int>(SceneItems.size()); }
    // Photos given to the scenes of the rows (UpdatePhotoCount).
    int PhotosSet = 0;

    // Rows: column 0 the scene name, 1 "Number of photos", 2 the
    // description; the row's state index (RoleStateIndex) is its item in
    // SceneItems, its image index (RoleImageIndex) its icon in ImageList1.
    QTreeWidget* LV1 = nullptr;
    std::vector<QImage> ImageList1;   // 64 x 64
    static constexpr int RoleStateIndex = 0x0100;   // Qt::UserRole
    static constexpr int RoleImageIndex = 0x0101;

    QRadioButton* RadioButton1 = nullptr;  // "4:3"
    QRadioButton* RadioButton2 = nullptr;  // "16:9"
    QFrame* Shape1 = nullptr;              // red outline round the aspect ratio
    bool Shape1Visible = true;             // the outline shows
    int Shape1Tag = 0;                     // blinks so far
    QTimer* Timer1 = nullptr;              // 600 ms
    QLabel* StaticText1 = nullptr;         // the summary
    QPushButton* Button1 = nullptr;        // "&Add Scene..."
    QPushButton* Button2 = nullptr;        // "&Remove"
    QPushButton* Button3 = nullptr;        // "&Up"
    QPushButton* Button4 = nullptr;        // "&Down"
    QLabel* Label1 = nullptr;              // "Save setting"
    QLabel* Label2 = nullptr;              // "Load setting"
    QPushButton* BitBtn1 = nullptr;        // "&Ok"
    QPushButton* BitBtn2 = nullptr;        // "&Cancel"

    // The save and open dialogs of Label1 and Label2; "" when cancelled.
    std::function<QString()> ChooseSaveFile;
    std::function<QString()> ChooseOpenFile;
    // Called with each add-scene dialog before it is shown (the caller's
    // settings are in it); for whoever needs to reach it.
    std::function<void(TForm75&)> OnAddSceneDialog;

    // The album's photo count, which every range is counted against.
    static int AlbumPhotoCount();
    // The items of the rows in list order: the result on OK.
    std::vector<TSceneItem> ChosenScenes() const;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClick();
    void FormClose();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Label1Click();
    void Label2Click();
    void UpdatePhotoCount();
    void UpdateSceneList();
    void ShowInfo(bool more);
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    bool closed_ = false;
    QTreeWidgetItem* AddRow(const QString& caption, int picCnt, const QString& description, int stateIndex,
                            const QImage& icon);
    void MoveSelected(int step);
    void SetShape1Visible(bool visible);
};
