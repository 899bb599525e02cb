/*
 * Runs the dialog in which the user picks a 点缀 picture and sets when, where and how it shows. The
 * constructor lists the material folder's pictures between a first entry for text and a last one
 * for any other file. A pick runs ListView1Click, which presets some controls from the file's path
 * and hands the file to the live preview. LoadValues puts a stored record into the controls, and
 * Values reads them back over a base record. While handling_ is set, list changes made by the code
 * are not taken for picks. The preview is started in showEvent and stopped in done.
 */
#include "flashwizard/TForm44.h"

#include "album/AlbumModel.h"
#include "album/ChosenPicture.h"
#include "album/PackagedPhoto.h"
#include "album/PictureRoutines.h"
#include "album/Settings.h"
#include "dialogs/TForm22.h"
#include "dialogs/TForm41.h"
#include "wizard/WizardPagePreview.h"
#include "gl/qzSlideClass.h"
#include "flash/FlashPictures.h"
#include "imaging/kdImageText.h"
#include "media/BmpExReader.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"
#include "platform/Folders.h"
#include "platform/FontSizeText.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString OtherFileItem = QStringLiteral("载入其它图片文件...");
const QString TextItem = QStringLiteral("添加文字点缀...");
constexpr int RoleKind = Qt::UserRole + 1;  // 0 other file, 2 text, 1 a picture

// The literals are read as UTF-8. The order of the texts matters to callers: the combo boxes'
// indexes are what LoadValues and Values exchange with the record.
QStringList Items(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Hands back the same pointer with its own type, so that a control can be created, named and
// assigned in one expression.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QIcon Thumbnail(const QString& file)
{
    const QImage image = SprinkleThumbnail(file);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// A stand-in for the add-text dialog: one line of text drawn in the default
// text look into a temporary picture named "~text".
bool AskTextPicture(QWidget* owner, QString& pictureFile)
{
    // Cancelling and accepting with an empty Hint both give false and leave pictureFile as it was.
    // Otherwise Hint holds the path of the picture to use.
    TForm41 dialog(owner);
    if (dialog.exec() != QDialog::Accepted || dialog.Hint.isEmpty())
        return false;
    pictureFile = dialog.Hint;
    return true;
}

}  // namespace

// Guesses a picture's settings from marks in its path. The whole path is searched, folder names
// included, so a mark in a folder's name counts for the files in it. A setting without a mark
// keeps the default of the struct.
TSprinkleFileDefaults SprinkleFileDefaults(const QString& path)
{
    TSprinkleFileDefaults d;
    const QString lower = path.toLower();
    // The lowest number found wins. "m2" gives Blend 1 and "m3" gives 2, the last entry of
    // ComboBox3; "m4" to "m8" give 3 to 7, which ListView1Click shows as no selection.
    for (int i = 2; i <= 8; ++i)
        if (lower.contains(QStringLiteral("m%1").arg(i))) {
            d.Blend = i - 1;
            break;
        }
    d.Stretch = path.contains(QStringLiteral("边框")) || path.contains(QStringLiteral("相框")) ||
                lower.contains(QLatin1String("frame"));
    // 制 is the last character of 播放控制, so the number is expected right behind the word. "播放控制6"
    // gives 17 + 6 = 23, the entry of ComboBox4 for six buttons: its 21 fixed entries take 0 to
    // 20, and those for 4 to 10 buttons follow as 21 to 27. Changing the fixed entries means
    // changing the 17 here too.
    if (path.contains(QStringLiteral("播放控制")))
        for (int i = 4; i <= 10; ++i)
            if (path.contains(QStringLiteral("制%1").arg(i))) {
                d.ClickAction = 17 + i;
                break;
            }
    // The same for the English name, where "l" is the end of "playcontrol": "playcontrol10" gives
    // 27. Coming second, a match here replaces one made above.
    if (lower.contains(QLatin1String("playcontrol")))
        for (int i = 4; i <= 10; ++i)
            if (path.contains(QStringLiteral("l%1").arg(i))) {
                d.ClickAction = 17 + i;
                break;
            }
    return d;
}

// The folder must end in a slash, since the pattern is joined straight onto it. The result holds
// bare file names, filtered by extension in any case and sorted, so the list does not depend on
// the order in which the file system reports them.
QStringList SprinkleFolderFiles(const QString& folder)
{
    QStringList names;
    ListFileNames(folder + QStringLiteral("*.*"), FaAnyFile & ~FaDirectory, names);
    QStringList files;
    for (const QString& name : names) {
        const QString ext = QFileInfo(name).suffix().toLower();
        if (QStringList{"bmp", "bmpex", "jpg", "jpeg", "gif"}.contains(ext))
            files << name;
    }
    files.sort();
    return files;
}

QImage SprinkleThumbnail(const QString& file)
{
    constexpr int Side = 32;
    Bitmap thumb = Bitmap::Filled(Side, Side, PixelFormat::pf24bit, 255);
    // This format is read by its own reader and not by LoadImageGdiPlus. The whole frame sheet,
    // not one frame, is squeezed into the 32 x 32 square without keeping its proportions. A file
    // that cannot be opened or parsed gives a null image, which the constructor takes as a reason
    // to leave the file out.
    if (LowerFileExt(file) == QLatin1String(".bmpex")) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return QImage();
        const QByteArray bytes = in.readAll();
        TBmpExPicture picture;
        QString error;
        if (!ReadBmpEx(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())),
                       picture, error))
            return QImage();
        QPainter painter(&thumb.Image());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, Side, Side), picture.Sheet.ToQImage());
        // Painting has to end before the bitmap it works on is read.
        painter.end();
        return thumb.ToQImage();
    }
    if (!LoadImageGdiPlus(file, thumb, true))
        return QImage();
    return thumb.ToQImage();
}

// Looks for a small copy under the same name in the cache folder before decoding the full picture.
// An empty cache folder name means there is no cache. A cached copy that cannot be decoded is
// passed over and, for the still formats, written anew below.
QImage SprinkleFolderThumbnail(const QString& folder, const QString& name)
{
    const QString zoomFolder = ThumbnailCacheFolder(folder);
    const QString cached = zoomFolder + name;
    if (!zoomFolder.isEmpty() && QFileInfo(cached).isFile()) {
        const QImage thumb = SprinkleThumbnail(cached);
        if (!thumb.isNull())
            return thumb;
    }
    const QImage thumb = SprinkleThumbnail(IncludeTrailingSlash(folder) + name);
    if (thumb.isNull())
        return thumb;
    // Only stills are kept: a GIF's or frame sheet's small copy would not be
    // one of its own kind. A cache that cannot be written costs only time.
    const QString ext = LowerFileExt(name);
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
        if (zoomFolder.isEmpty())
            return thumb;
        const Bitmap small = Bitmap::FromQImage(thumb, PixelFormat::pf24bit);
        if (ext == QLatin1String(".bmp")) {
            SaveBmpFile(small, cached);
        } else {
            JpegImage jpeg;
            QFile out(cached);
            // Encoding comes first in the condition, because opening with Truncate would already
            // have emptied an existing copy if the encoding then failed.
            if (jpeg.Encode(small, 90) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(jpeg.Bytes());
        }
    }
    return thumb;
}

// Builds the controls, fills the list, sets the dialog hooks and only then connects the signals.
// That order keeps the first setCurrentRow from reaching ListView1Click before the preview exists
// on screen.
TForm44::TForm44(QWidget* owner, int photoCount) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form44"));
    setWindowTitle(QStringLiteral("添加新的点缀"));
    TempPhotoFile = PrivateTempFolder() + QStringLiteral("~tmpphoto.jpg");
    // A negative count stands for the PhotoCount already held. Zero is a real count and adds no
    // photo entries to Cb1 and Cb2.
    if (photoCount < 0)
        photoCount = PhotoCount;

    auto* outer = new QHBoxLayout(this);
    ListView1 = Named(new QListWidget(this), "ListView1");
    ListView1->setIconSize(QSize(32, 32));
    outer->addWidget(ListView1, 1);
    ScrollBox1 = Named(new QWidget(this), "ScrollBox1");
    ScrollBox1->setMinimumSize(240, 180);
    outer->addWidget(ScrollBox1, 2);
    Preview = std::make_unique<TWizardPreview>(this);
    auto* form = new QFormLayout;
    outer->addLayout(form, 2);

    Cb1 = Named(new QComboBox(this), "Cb1");
    Cb2 = Named(new QComboBox(this), "Cb2");
    Cb1->addItems(Items({"相册开始播放时", "指定自定义时间"}));
    Cb2->addItems(Items({"相册开始播放时", "指定自定义时间"}));
    // Two entries per photo follow the two fixed ones, so photo k appears at index 2k and
    // disappears at 2k + 1: photo 3 has 6 and 7. The index itself goes into the record as ShowTime
    // or HideTime, so both boxes must keep this layout.
    for (int k = 1; k <= photoCount; ++k) {
        Cb1->addItem(QStringLiteral("第 %1 张相片出现时").arg(k));
        Cb1->addItem(QStringLiteral("第 %1 张相片消失时").arg(k));
        Cb2->addItem(QStringLiteral("第 %1 张相片出现时").arg(k));
        Cb2->addItem(QStringLiteral("第 %1 张相片消夫时").arg(k));
    }
    SpinEdit1 = Named(new QSpinBox(this), "SpinEdit1");
    SpinEdit1->setRange(0, 10000);
    SpinEdit2 = Named(new QSpinBox(this), "SpinEdit2");
    SpinEdit2->setRange(0, 10000);
    SpinEdit2->setValue(10);
    Cb3 = Named(new QComboBox(this), "Cb3");
    Cb3->addItems(Items({"立即出现(无效果)", "透明渐变", "从左上角移入", "从左边移入", "从左下角移入", "从底边移入",
                         "从右下角移入", "从右边移入", "从右上角移入", "从顶边移入"}));
    Cb4 = Named(new QComboBox(this), "Cb4");
    Cb4->addItems(Items({"立即消失(无效果)", "透明渐变", "从左上角移出", "从左边移出", "从左下角移出", "从底边移出",
                         "从右下角移出", "从右边移出", "从右上角移出", "从顶边移出"}));
    Edit1 = Named(new QLineEdit(QStringLiteral("1.2"), this), "Edit1");
    Edit2 = Named(new QLineEdit(QStringLiteral("1.2"), this), "Edit2");
    CCB = Named(new QComboBox(this), "CCB");
    CCB->addItems(Items({"正中央", "屏幕左上角", "屏幕左边", "屏幕左下角", "屏幕底部", "屏幕右下角", "屏幕右边",
                         "屏幕右上角", "屏幕顶边", "自定义位置..."}));
    Cb5 = Named(new QComboBox(this), "Cb5");
    Cb5->addItems(Items({"平面", "旋转的平面", "长方体", "旋转的长方体", "球体", "旋转的球体"}));
    Cb5->hide();
    SpinEdit3 = Named(new QSpinBox(this), "SpinEdit3");
    SpinEdit3->setRange(1, 100);
    SpinEdit3->setValue(1);
    SpinEdit3->hide();
    CheckBox1 = Named(new QCheckBox(QStringLiteral("等比例缩放"), this), "CheckBox1");
    CheckBox10 = Named(new QCheckBox(QStringLiteral("自动拉伸"), this), "CheckBox10");
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    ComboBox2 = Named(new QComboBox(this), "ComboBox2");
    ComboBox1->addItems(Items({"不附加效果", "加透明渐变"}));
    ComboBox2->addItems(Items({"不附加效果", "加透明渐变"}));
    ComboBox3 = Named(new QComboBox(this), "ComboBox3");
    ComboBox3->addItems(Items({"正常", "滤色", "差值"}));
    CheckBox2 = Named(new QCheckBox(QStringLiteral("播放完后消失"), this), "CheckBox2");
    ComboBox4 = Named(new QComboBox(this), "ComboBox4");
    ComboBox4->addItems(Items({"无任何反应", "继续播放相册", "暂停播放相册", "继续播放相片", "暂停播放相片",
                               "继续播放音乐", "暂停播放音乐", "显示第一幅相片", "显示上一幅相片", "显示下一幅相片",
                               "显示最后一幅相片", "显示指定编号的相片", "用户随意指定相片", "播放上一首音乐",
                               "播放下一首音乐", "播放指定编号的音乐", "用户随意指定音乐", "播放或暂停相册",
                               "输出相册中的相片", "打开指定的文件或网址", "关闭退出相册"}));
    for (int i = 4; i <= 10; ++i)
        ComboBox4->addItem(QStringLiteral("%1个按钮的播放控制").arg(i));
    ComboBox4->hide();
    Label19 = Named(new QLabel(QStringLiteral("指定网址:"), this), "Label19");
    Label19->hide();
    Edit3 = Named(new QLineEdit(this), "Edit3");
    Edit3->hide();
    CheckBox3 = Named(new QCheckBox(QStringLiteral("鼠标移出点缀时自动隐藏点缀"), this), "CheckBox3");
    CheckBox4 = Named(new QCheckBox(QStringLiteral("点击鼠标时自动隐藏点缀"), this), "CheckBox4");
    CheckBox3->hide();
    CheckBox4->hide();
    SpinEdit4 = Named(new QSpinBox(this), "SpinEdit4");
    SpinEdit4->setRange(1, 100);
    SpinEdit4->setValue(100);
    BitBtn3 = Named(new QPushButton(QStringLiteral("调整点缀尺寸..."), this), "BitBtn3");
    BitBtn1 = Named(new QPushButton(QStringLiteral("确定(&T)"), this), "BitBtn1");
    BitBtn2 = Named(new QPushButton(QStringLiteral("取消(&C)"), this), "BitBtn2");

    form->addRow(QStringLiteral("出现时间:"), Cb1);
    form->addRow(QString(), SpinEdit1);
    form->addRow(QStringLiteral("消失时间:"), Cb2);
    form->addRow(QString(), SpinEdit2);
    form->addRow(QStringLiteral("出现效果:"), Cb3);
    form->addRow(QStringLiteral("效果时长(秒):"), Edit1);
    form->addRow(QStringLiteral("消失效果:"), Cb4);
    form->addRow(QStringLiteral("效果时长(秒):"), Edit2);
    form->addRow(QStringLiteral("位置:"), CCB);
    form->addRow(CheckBox1, CheckBox10);
    form->addRow(QStringLiteral("出现时附加:"), ComboBox1);
    form->addRow(QStringLiteral("消失时附加:"), ComboBox2);
    form->addRow(QStringLiteral("混合模式:"), ComboBox3);
    form->addRow(CheckBox2);
    form->addRow(QStringLiteral("不透明度(%):"), SpinEdit4);
    form->addRow(BitBtn3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    form->addRow(buttons);

    // The material folder's pictures, then the entry that loads any other.
    const QString folder = ProgramFolder() + QStringLiteral("点缀/");
    for (const QString& name : SprinkleFolderFiles(folder)) {
        // A file without a thumbnail is no picture the movie could show.
        const QImage thumb = SprinkleFolderThumbnail(folder, name);
        if (thumb.isNull())
            continue;
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), name, ListView1);
        item->setData(RoleKind, 1);
    }
    // An item created with the list as its parent appends itself. The text entry is created
    // without one, so that insertItem can put it at the top.
    auto* other = new QListWidgetItem(OtherFileItem, ListView1);
    other->setData(RoleKind, 0);
    auto* text = new QListWidgetItem(TextItem);
    text->setData(RoleKind, 2);
    ListView1->insertItem(0, text);
    // More than two rows means at least one picture was listed, and row 1 is the first of them.
    // Otherwise the text entry is current, for which ItemFile gives no file and the preview shows
    // none.
    ListView1->setCurrentRow(ListView1->count() > 2 ? 1 : 0);
    // Index 1 is the custom time, so a new entry starts with the 10 set in SpinEdit2 as its hide
    // time.
    Cb2->setCurrentIndex(1);

    AddTextDialog = [this](QString& file) { return AskTextPicture(this, file); };
    PositionDialog = [this](double& x, double& y, double& scaleX, double& scaleY) {
        // The picker holds the picture no larger than it can show it; the
        // placement counts in the picture's own pixels.
        Bitmap picture;
        // The size is asked from the file separately, because the bitmap loaded here may be a
        // reduced one. An item without a file, or one that does not load, counts as a cancelled
        // dialog.
        int width = 0, height = 0;
        const QString file = ItemFile(ListView1->currentItem());
        if (file.isEmpty() || !LoadImageGdiPlus(file, picture, false, TForm22::HeldSide))
            return false;
        GetImageSizeGdiPlus(file, width, height);
        return TForm22::PickPlacement(this, WindowWidth, WindowHeight, picture, QSize(width, height), x, y, scaleX,
                                      scaleY);
    };
    ChooseFile = [this] {
        return ChooseOpenFileDialog(this, QStringLiteral("所有支持的格式 (*.bmp *.bmpex *.gif *.jpg *.jpeg)"));
    };

    connect(ListView1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The two entries that open a dialog answer a little later, so that a
        // double click does not open it twice.
        if (item->data(RoleKind).toInt() == 1)
            ListView1Click();
        else
            QTimer::singleShot(200, this, [this] {
                // A second timer can fire while the dialog opened by the first is still running
                // its event loop. handling_ is set then, and the click is dropped.
                if (!handling_)
                    ListView1Click();
            });
    });
    // Moving through the list with the keys previews as a click does.
    connect(ListView1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Passing over the text or other-file entry with the keys opens nothing; those two need a
        // click. A mouse click on a new picture can come through here and through itemClicked, so
        // ListView1Click has to give the same result when run twice.
        if (item && item->data(RoleKind).toInt() == 1 && !handling_)
            ListView1Click();
    });
    connect(CCB, &QComboBox::activated, this, &TForm44::CCBClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm44::BitBtn3Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm44::CheckBox1Click);
    connect(CheckBox10, &QCheckBox::clicked, this, &TForm44::CheckBox10Click);
    connect(ComboBox4, &QComboBox::activated, this, &TForm44::ComboBox4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Turns a list item into a file that can be read now. A material or added picture is resolved from
// its caption, while an album photo is written to TempPhotoFile on each call, so that path holds
// only the photo asked for last. An empty string means there is nothing to show: no item, one of
// the two dialog entries, a bad photo number or a failed write.
QString TForm44::ItemFile(const QListWidgetItem* item) const
{
    if (!item || item->data(RoleKind).toInt() != 1)
        return QString();
    const QString caption = item->text();
    if (!IsAlbumPhotoItem(caption))
        return FlashSprinkleFile(caption);
    // The number behind the caption's fixed text counts from 1, so photo 3 is Photos[2]. Text that
    // is no number converts to 0 and is turned away by the check below, which tests both
    // PhotoCount and the real size of Photos.
    const int n = caption.mid(QStringLiteral("相册中的相片 ").size()).trimmed().toInt();
    if (n < 1 || n > PhotoCount || n > static_cast<int>(Photos.size()))
        return QString();
    QFile file(TempPhotoFile);
    // The file is drawn as it is stored: the photo goes in as the album shows it.
    const QByteArray photo = PackagedPhoto(Photos[static_cast<std::size_t>(n - 1)].Photo);
    // A short write counts as a failure, so no half photo is handed on. The local QFile closes on
    // return, and by then the data is on its way to the file the caller opens.
    if (photo.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(photo) != photo.size())
        return QString();
    return TempPhotoFile;
}

void TForm44::AddPicZoom(const QString& fileName)
{
    auto* item = new QListWidgetItem(Thumbnail(fileName), fileName);
    item->setData(RoleKind, 1);
    // Inserts before the last row, which keeps the other-file entry at the end. The caption is the
    // full path, which ItemFile later resolves.
    ListView1->insertItem(std::max(0, ListView1->count() - 1), item);
    ListView1->setCurrentItem(item);
    ListView1->scrollToItem(item);
}

// Handles the current item: the two special entries ask for a file and add it to the list, a
// picture sets the controls and is previewed. handling_ stays set throughout, since the dialogs
// run their own event loops and selecting a row raises currentItemChanged, both of which could
// lead back here.
void TForm44::ListView1Click()
{
    QListWidgetItem* item = ListView1->currentItem();
    if (!item || handling_)
        return;
    handling_ = true;
    const int row = ListView1->row(item);
    const int kind = item->data(RoleKind).toInt();
    if (kind == 0 || kind == 2) {
        QString file;
        const bool chosen =
            kind == 0 ? !(file = ChooseFile()).isEmpty() && AcceptChosenMedia(this, file) : AddTextDialog(file);
        if (chosen) {
            if (kind == 2)
                RegisterTempFile(file);
            AddPicZoom(file);
            // The new item is previewed at once, as a click on it would.
            handling_ = false;
            // The added item is of kind 1 and current, so this call takes the picture branch and
            // goes no deeper. The flag has to be cleared first, or the call would return at once.
            ListView1Click();
            return;
        } else if (row > 0 && kind == 0) {
            // After a cancelled file choice the selection moves to the row above, so that the
            // entry can be clicked afresh. handling_ is still set, so this selection is not
            // previewed and the controls keep their values.
            ListView1->setCurrentRow(row - 1);
        }
    } else {
        const TSprinkleFileDefaults d = SprinkleFileDefaults(ItemFile(item));
        // A mode the box does not offer clears the selection, and Values then reports Blend as -1.
        if (d.Blend < ComboBox3->count())
            ComboBox3->setCurrentIndex(d.Blend);
        else
            ComboBox3->setCurrentIndex(-1);
        CheckBox10->setChecked(d.Stretch);
        // Stretching and proportional scaling exclude each other. setChecked does not raise
        // clicked, so the handlers that keep this rule for the user do not run here.
        if (d.Stretch)
            CheckBox1->setChecked(false);
        ComboBox4->setCurrentIndex(d.ClickAction);
        // A scale set for the previous picture does not carry over to this one. The custom
        // position does.
        CurScaleX = CurScaleY = 1.0;
        PreviewFile(ItemFile(item));
    }
    handling_ = false;
}

// Opens the placement dialog when the last entry, the custom position, is picked, or for any entry
// when ccbTag_ is 1. The dialog works on copies, so cancelling leaves position and scale
// untouched.
void TForm44::CCBClick()
{
    if (CCB->currentIndex() != CCB->count() - 1 && ccbTag_ != 1)
        return;
    double x = CustomPosX, y = CustomPosY, sx = CurScaleX, sy = CurScaleY;
    if (PositionDialog(x, y, sx, sy)) {
        CustomPosX = x;
        CustomPosY = y;
        CurScaleX = sx;
        CurScaleY = sy;
    }
}

void TForm44::BitBtn3Click()
{
    // The tag lets the size button open the dialog whatever position is selected. It must be reset
    // afterwards, or each later choice in CCB would open it too.
    ccbTag_ = 1;
    CCBClick();
    ccbTag_ = 0;
}

void TForm44::CheckBox1Click()
{
    if (CheckBox1->isChecked())
        CheckBox10->setChecked(false);
}

void TForm44::CheckBox10Click()
{
    if (CheckBox10->isChecked())
        CheckBox1->setChecked(false);
}

// Indexes 11 and 15 are the photo and the music chosen by number, 19 opens a file or address.
// Other actions leave the caption as it is. The numbers follow the order of the texts added to
// ComboBox4.
void TForm44::ComboBox4Click()
{
    const int action = ComboBox4->currentIndex();
    if (action == 11 || action == 15)
        Label19->setText(QStringLiteral("指定编号:"));
    else if (action == 19)
        Label19->setText(QStringLiteral("指定网址:"));
}

void TForm44::LoadValues(const TFlashSprinkleDialogValues& v, const QIcon& icon)
{
    auto* item = new QListWidgetItem(icon, v.ItemCaption);
    item->setData(RoleKind, 1);
    {
        // The record's own values, not the file's defaults.
        const QSignalBlocker block(ListView1);
        ListView1->insertItem(std::max(0, ListView1->count() - 1), item);
        ListView1->setCurrentItem(item);
    }
    Cb5->setCurrentIndex(v.Type);
    SpinEdit3->setValue(v.ShowCount);
    // CCB answers to activated, which only the user's choice raises, so loading a record with a
    // custom position does not open the placement dialog.
    CCB->setCurrentIndex(v.PosX);
    CustomPosX = v.CustomPosX;
    CustomPosY = v.CustomPosY;
    CheckBox1->setChecked(v.AutoZoom);
    CheckBox10->setChecked(v.AutoZoomEx);
    CheckBox2->setChecked(v.AutoHide);
    Cb1->setCurrentIndex(v.ShowTime);
    SpinEdit1->setValue(v.ShowSeconds);
    Cb2->setCurrentIndex(v.HideTime);
    SpinEdit2->setValue(v.HideSeconds);
    Cb3->setCurrentIndex(v.ShowEff);
    Cb4->setCurrentIndex(v.HideEff);
    Edit1->setText(QString::number(v.ShowEffSeconds));
    Edit2->setText(QString::number(v.HideEffSeconds));
    ComboBox4->setCurrentIndex(v.nCommand);
    CheckBox3->setChecked(v.HideOnMouseOut);
    CheckBox4->setChecked(v.HideOnMouseClick);
    SpinEdit4->setValue(v.Alpha);
    Edit3->setText(v.Address);
    ComboBox1->setCurrentIndex(v.ShowExtra);
    ComboBox2->setCurrentIndex(v.HideExtra);
    ComboBox3->setCurrentIndex(v.Blend);
    CurScaleX = v.CurScaleX;
    CurScaleY = v.CurScaleY;
}

// Starts from a copy of base, so whatever the controls do not cover passes through unchanged. If
// one of the two dialog entries is current, ItemCaption comes back empty.
TFlashSprinkleDialogValues TForm44::Values(const TFlashSprinkleDialogValues& base) const
{
    TFlashSprinkleDialogValues v = base;
    const QListWidgetItem* item = ListView1->currentItem();
    v.ItemCaption = item && item->data(RoleKind).toInt() == 1 ? item->text() : QString();
    v.ShowTimeText = Cb1->currentText();
    v.HideTimeText = Cb2->currentText();
    v.Type = Cb5->currentIndex();
    v.ShowCount = SpinEdit3->value();
    v.PosX = CCB->currentIndex();
    v.CustomPosX = CustomPosX;
    v.CustomPosY = CustomPosY;
    v.AutoZoom = CheckBox1->isChecked();
    v.AutoZoomEx = CheckBox10->isChecked();
    v.AutoHide = CheckBox2->isChecked();
    v.ShowTime = Cb1->currentIndex();
    v.ShowSeconds = SpinEdit1->value();
    v.HideTime = Cb2->currentIndex();
    v.HideSeconds = SpinEdit2->value();
    v.ShowEff = Cb3->currentIndex();
    v.HideEff = Cb4->currentIndex();
    // A decimal comma is accepted: "1,2" becomes "1.2" and gives 1.2. Text that is no number gives
    // 0.
    v.ShowEffSeconds = Edit1->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    v.HideEffSeconds = Edit2->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    v.Alpha = SpinEdit4->value();
    v.nCommand = ComboBox4->currentIndex();
    v.Address = Edit3->text();
    v.HideOnMouseOut = CheckBox3->isChecked();
    v.HideOnMouseClick = CheckBox4->isChecked();
    v.Blend = ComboBox3->currentIndex();
    v.ShowExtra = ComboBox1->currentIndex();
    v.HideExtra = ComboBox2->currentIndex();
    v.CurScaleX = CurScaleX;
    v.CurScaleY = CurScaleY;
    return v;
}

TForm44::~TForm44()
{
    QFile::remove(TempPhotoFile);
}

// Can be called again while the preview runs and then changes nothing. False means the preview
// could not start; the dialog's other controls do not depend on it.
bool TForm44::StartPreview()
{
    if (Preview->Running())
        return true;
    if (!Preview->Start(ScrollBox1, false))
        return false;
    Preview->StartTimer();
    // Shows the item that became current before there was a running preview, since PreviewFile
    // returns without effect until then.
    if (QListWidgetItem* item = ListView1->currentItem())
        PreviewFile(ItemFile(item));
    return true;
}

void TForm44::PreviewFile(const QString& fileName)
{
    TqzSlideClass* engine = Preview->PreviewSlide.get();
    if (!engine || !Preview->Running() || fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    // The button colour goes both to the engine as its clear colour and to LoadBkimage as the
    // colour behind the picture, so the preview's surround matches the dialog.
    const QColor face = palette().color(QPalette::Button);
    engine->ClearColor = {float(face.redF()), float(face.greenF()), float(face.blueF())};
    const TColor back = RgbColor(face.red(), face.green(), face.blue());
    if (Preview->LoadBkimage(fileName, back) && Preview->PreviewSlide) {
        Preview->PreviewSlide->BackType = 3;
        Preview->PreviewSlide->SetupBackground();
    }
}

// A dialog can be shown more than once, and StartPreview does nothing if the preview is still
// running from before.
void TForm44::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    StartPreview();
}

// Accepting and rejecting both end here, so this one place stops the preview, and does so before
// the dialog is hidden.
void TForm44::done(int result)
{
    Preview->Stop();
    QDialog::done(result);
}
