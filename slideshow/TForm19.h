#pragma once
// The web album form: picks a template package, the title, the seconds per
// photo, each photo's page effect and the photo size, and writes the album's
// pages into a new folder through TWebAlbumMaker. It never changes the album.
#include "slideshow/WebAlbum.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

class TForm19 : public QDialog {
    Q_OBJECT
public:
    explicit TForm19(QWidget* owner = nullptr);

    QListWidget* LV = nullptr;        // the templates, 128 x 128 preview tiles
    QLabel* Label1 = nullptr;         // "相册标题:"
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;         // "相片自动切换间隔时间:"
    QSpinBox* SpinEdit1 = nullptr;
    QLabel* Label3 = nullptr;         // "秒"
    QGroupBox* GroupBox2 = nullptr;   // "自定义相片切换效果"
    QTreeWidget* LV2 = nullptr;       // "相片", "切换效果"
    QComboBox* Cb1 = nullptr;         // the 25 effect texts
    QRadioButton* Rb1 = nullptr;      // "保持原始尺寸"
    QRadioButton* Rb2 = nullptr;      // "按指定尺寸缩放:"
    QSpinBox* SpinEdit2 = nullptr;    // width
    QSpinBox* SpinEdit3 = nullptr;    // height
    QProgressBar* PB = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "确定(&T)"
    QPushButton* BitBtn2 = nullptr;   // "取消(&C)"

    // The full paths of the listed packages, in list order.
    QStringList TempletPaths;
    // Where the packages are looked for (the program folder + "templet/web/").
    QString TemplateFolder;
    // The folder dialog: a folder, or empty when cancelled.
    std::function<QString()> ChooseFolder;
    // Opens the written index page.
    std::function<void(const QString& fileName)> OpenIndex;

    // One row a photo with its caption, a 16 x 16 thumbnail and the random effect.
    void AddPhotoRow(const QString& caption, const QImage& thumbnail);

    void FormShow();
    void uploadtempletlist();
    void LVSelectItem();
    void ReadTempletInfo(const QString& fileName);
    void LV2SelectItem();
    // Keeps Cb1 over the selected row while the list scrolls or resizes.
    void LV2CustomDraw();
    void Cb1Click();
    void BitBtn1Click();

    // The effect of each row, as indices into WebAlbumFilters.
    std::vector<int> RowEffects() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The message when no template package is installed.
QString NoWebTemplateText(const QString& folder);
// Added to a failure's message when the folder made for the album (one the
// user did not choose, "网页相册_1" beside an older one) was removed.
QString WebAlbumRemovedText(const QString& folder);
