/*
 * Edits one embellishment layer: its media, timing, effects, place, blending and added states.
 * Model holds all values; ModelChanged copies them into the controls under showing_, and at other
 * times the controls' signals write their fields back. Selecting a list row leads through
 * ListView1SelectItem, for some rows after a delay, to ListView1Click, which loads a preview,
 * plays a sound or opens a chooser. When the setup asks for steps, Timer2Timer runs a TForm53 over
 * this dialog, which keeps the model and reports changes by signals. done stops the timers and the
 * sound however the dialog ends.
 */
#include "dialogs/TForm37.h"

#include "album/ChosenPicture.h"
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PackagedPhoto.h"
#include "album/PhotoImport.h"
#include "album/PictureRoutines.h"
#include "album/qzPlayer.h"
#include "album/Settings.h"
#include "dialogmodels/SprinkleDialogLists.h"
#include "dialogmodels/SprinkleKeyStates.h"
#include "dialogmodels/SprinklePreview.h"
#include "dialogs/TForm22.h"
#include "dialogs/TForm41.h"
#include "dialogs/TForm52.h"
#include "dialogs/TForm53.h"
#include "dialogs/TForm72.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardPreviewRules.h"
#include "gl/SceneFile.h"
#include "media/GifFrames.h"
#include "media/VideoReader.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/JpegImage.h"
#include "platform/ModalDialog.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The kind of a list row, stored under ImageRole. ListView1Click decides by it what a row does, so
// it matters beyond the choice of icon.
constexpr int ImageLoadOther = 0;
constexpr int ImageSound = 1;
constexpr int ImageAddText = 2;
constexpr int ImageVideo = 3;
constexpr int ImageThumbnail = 4;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int PhotoRole = Qt::UserRole + 2;   // album photo index + 1 of a "Photo #" row

const QString& LoadOtherText()
{
    static const QString text = QStringLiteral("Load other pictures and videos...");
    return text;
}

bool IsVideoFile(const QString& fileName)
{
    // Only the suffix of the name counts, in any case: "clip.MP4" is a video, while a caption such
    // as "Photo #3" has no suffix and is none. The file need not exist.
    static const QStringList videos = {"avi", "mpg", "mpeg", "mp4", "wmv", "3gp", "mov", "qzv", "flv", "f4v"};
    return videos.contains(QFileInfo(fileName).suffix().toLower());
}

// A 32 x 32 thumbnail of a picture file; null when it cannot be read. Large
// JPEGs are decoded reduced, straight to about the icon's size.
QImage Thumbnail(const QString& fileName)
{
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName).mid(1);
    // Each branch leaves image null when reading fails, and the one test after them turns that
    // into a null result.
    QImage image;
    if (ext == QLatin1String("bmpex")) {
        Bitmap sheet;
        int fw = 0, fh = 0;
        std::vector<std::uint16_t> delays;
        if (ReadBmpExFile(fileName, sheet, fw, fh, delays))
            image = sheet.Image();
    } else if (ext == QLatin1String("gif")) {
        TqzGifFrames gif;
        Bitmap first;
        if (gif.LoadFromFile(fileName) && gif.CopyFrame(0, first))
            image = first.Image();
    } else if (ext == QLatin1String("qz3ds")) {
        Bitmap scene;
        GetSceneThumbnail(fileName, scene);
        image = scene.Image();
    } else {
        ReadChosenPicture(fileName, DrawnAt(QSize(LayerIconSize, LayerIconSize)), image);
    }
    if (image.isNull())
        return QImage();
    return image.scaled(LayerIconSize, LayerIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The thumbnail of a file of the embellishment folder, kept in its "zoom"
// subfolder (or the user's cache when the folder cannot be written) for BMP
// and JPEG files so that the next dialog reads 32 x 32 pictures only. A cache
// older than its file is drawn again.
QImage FolderThumbnail(const QString& folder, const QString& file)
{
    const QFileInfo source(folder + file);
    const QString ext = source.suffix().toLower();
    const QString cacheFolder = ThumbnailCacheFolder(folder);
    // The cache file bears the source's own name, so only sources in the two formats written below
    // can be cached under it. Other kinds are drawn anew each time.
    const bool cached = !cacheFolder.isEmpty() && (ext == QLatin1String("bmp") || ext == QLatin1String("jpg") ||
                                                   ext == QLatin1String("jpeg"));
    const QString cacheFile = cacheFolder + file;
    if (cached) {
        const QFileInfo cache(cacheFile);
        // A cache file that exists but cannot be decoded falls through and is drawn again like an
        // outdated one.
        if (cache.isFile() && cache.lastModified() >= source.lastModified()) {
            QImage image(cacheFile);
            if (!image.isNull())
                return image.size() == QSize(LayerIconSize, LayerIconSize)
                           ? image
                           : image.scaled(LayerIconSize, LayerIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    const QImage image = Thumbnail(source.filePath());
    if (cached && !image.isNull()) {
        // Written beside and renamed, so that a reader never meets half a file;
        // a folder we cannot write just keeps no cache.
        TOutputFile out(cacheFile);
        // The format follows the source's suffix, so the cached file's content agrees with its
        // name. The quality 90 is for JPEG; -1 leaves Qt's default for BMP.
        const bool jpeg = ext != QLatin1String("bmp");
        if (out.open(QIODevice::WriteOnly)
            && image.convertToFormat(QImage::Format_RGB888).save(&out, jpeg ? "JPEG" : "BMP", jpeg ? 90 : -1))
            out.commit(NoStop);
    }
    return image;
}

// A JPEG of twice the album window or more, decoded reduced to no less than
// the window: the preview and the picker never show more of it, and a full
// decode of a camera photo takes a second. size is the JPEG's own size.
bool ReducedJpeg(const QString& fileName, QSize window, Bitmap& picture, QSize& size)
{
    if (FileKindExtension(fileName) != QLatin1String(".jpg") || window.width() <= 0 || window.height() <= 0)
        return false;
    // Measured and read upright, as every picture from outside stands.
    int width = 0, height = 0;
    // FullSize means that no reduced decoding would still cover the window. The false result then
    // sends the caller to the ordinary reading, so it is not an error.
    if (!GetImageSizeGdiPlus(fileName, width, height) || width <= 0 || height <= 0
        || JpegImage::ScaleToCover(width, height, window.width(), window.height()) == JpegScale::FullSize)
        return false;
    // The decoded picture covers the window on both sides and keeps its proportions: a stored 4000
    // x 2000 for a window of 800 x 600 gives 1200 x 600. expandedTo keeps a very flat picture from
    // losing a side to rounding.
    const DrawnSizeOf covering = [window](QSize stored) {
        return stored.scaled(window, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
    };
    QImage image;
    if (!ReadChosenPicture(fileName, covering, image, nullptr, &size) || image.isNull())
        return false;
    Bitmap reduced = Bitmap::FromQImage(image, PixelFormat::pf24bit);
    if (reduced.IsEmpty())
        return false;
    // The caller's bitmap is replaced only here, so it keeps its content on every failure above.
    picture = std::move(reduced);
    return true;
}

QIcon KindIcon(int image)
{
    QImage picture(LayerIconSize, LayerIconSize, QImage::Format_RGB888);
    static const QRgb colours[] = {qRgb(200, 200, 200), qRgb(120, 180, 255), qRgb(255, 220, 120), qRgb(160, 230, 160)};
    // There are four colours for five kinds; ImageThumbnail is 4 and is clamped to the colour of
    // index 3.
    picture.fill(colours[std::clamp(image, 0, 3)]);
    return QIcon(QPixmap::fromImage(picture));
}

QListWidgetItem* NewItem(const QString& caption, int image, const QIcon& icon = QIcon())
{
    // The item belongs to no list yet, so the caller has to add it to one, which then takes
    // ownership.
    auto* item = new QListWidgetItem(icon.isNull() ? KindIcon(image) : icon, caption);
    item->setData(ImageRole, image);
    return item;
}

} // namespace

TSprinkleDialogHooks& SprinkleDialogHooks()
{
    // One object for the whole program, returned by reference, so that a hook set through it is
    // found by dialogs constructed later.
    static TSprinkleDialogHooks hooks;
    return hooks;
}

TForm37::TForm37(const TSprinkleDialogSetup& setup, QWidget* owner)
    : QDialog(owner), Model(setup.Values), Hooks(SprinkleDialogHooks()), WindowWidth(setup.WindowWidth),
      WindowHeight(setup.WindowHeight), ProgramFolder(setup.ProgramFolder), VideoMode(setup.VideoMode)
{
    setObjectName(QStringLiteral("Form37"));
    setWindowTitle(setup.Caption);
    // A default is put in only where the hook is empty, so a function set beforehand takes
    // precedence over the built-in dialogs.
    if (!Hooks.AskStateTime)
        Hooks.AskStateTime = [](QWidget* owner, QString& seconds, bool& tween) {
            return RunStateTimeDialog(owner, seconds, tween);
        };
    if (!Hooks.ChooseFile)
        Hooks.ChooseFile = [](QWidget* owner, const QString& title, const QString& filter, const QString& folder) {
            return ChooseOpenFileDialog(owner, filter, folder, title);
        };
    // The picker, masks and text dialogs of this library serve where the
    // opener set nothing else.
    if (!Hooks.PickPosition)
        Hooks.PickPosition = [](QWidget* owner, TPickerRequest& request) {
            return TForm22::PickLayer(owner, request.Canvas, request.Picture, request.Layer, request.Opacity);
        };
    // The folder is captured by value, because the hook can be called long after the setup passed
    // to this constructor is gone.
    if (!Hooks.ChooseMask)
        Hooks.ChooseMask = [folder = setup.ProgramFolder](QWidget* owner, QString& maskName) {
            return ChooseMaskDialog(owner, folder, maskName);
        };
    // An empty string stands for a cancelled dialog, and AddTextSprinkle reads it that way. On OK
    // the dialog's Hint is the file name of the text picture.
    if (!Hooks.AddText)
        Hooks.AddText = [folder = setup.ProgramFolder](QWidget* owner) {
            TForm41 dialog(owner, folder);
            return ExecModal(dialog) == QDialog::Accepted ? dialog.Hint : QString();
        };
    // Without a private temporary folder the name stays empty. WriteTempPhoto then refuses, and
    // photo rows yield no file.
    const QString temp = PrivateTempFolder();
    TempPhotoFile = temp.isEmpty() ? QString() : IncludeTrailingSlash(temp) + QStringLiteral("~tmpphoto.jpg");
    // A layer being changed keeps its own setting; only a new one takes the opener's choice.
    if (!setup.Change)
        Model.CheckBox[7] = setup.AspectRatioChosen;
    if (Model.ComboBox5Lines.isEmpty())
        Model.ComboBox5Lines = setup.KeyframeTexts;
    if (Model.ComboBox5Lines.isEmpty())
        Model.ComboBox5Lines = {StateLineText(CurrentStateValues(Model), true)};
    if (!setup.Change)
        Model.ComboBox5 = 0;

    ListView1 = MakeNamed<QListWidget>(this, QStringLiteral("ListView1"));
    ListView1->setIconSize(QSize(LayerIconSize, LayerIconSize));
    const QStringList timing = TimingList(setup.PhotoCount);
    Cb1 = MakeCombo(this, QStringLiteral("Cb1"), timing);
    Cb2 = MakeCombo(this, QStringLiteral("Cb2"), timing);
    SpinEdit1 = MakeDecimalEdit(this, QStringLiteral("SpinEdit1"), QString(), true);
    SpinEdit2 = MakeDecimalEdit(this, QStringLiteral("SpinEdit2"), QString(), true);
    Cb3 = MakeCombo(this, QStringLiteral("Cb3"), AppearEffectItems());
    Cb4 = MakeCombo(this, QStringLiteral("Cb4"), DisappearEffectItems());
    Edit1 = MakeDecimalEdit(this, QStringLiteral("Edit1"), QString(), true);
    Edit2 = MakeDecimalEdit(this, QStringLiteral("Edit2"), QString(), true);
    ComboBox1 = MakeCombo(this, QStringLiteral("ComboBox1"), AddEffectItems());
    ComboBox2 = MakeCombo(this, QStringLiteral("ComboBox2"), AddEffectItems());
    Cb5 = MakeCombo(this, QStringLiteral("Cb5"), ShapeItems(false));
    CCB = MakeCombo(this, QStringLiteral("CCB"), PositionChoiceItems(false));
    SpinEdit3 = MakeSpin(this, QStringLiteral("SpinEdit3"), 1, 999999, 1);
    SpinEdit3->hide();
    CheckBox1 = MakeCheck(this, QStringLiteral("CheckBox1"), QStringLiteral("等比例缩放"), false);
    CheckBox10 = MakeCheck(this, QStringLiteral("CheckBox10"), QStringLiteral("自动拉伸"), false);
    SpinEdit4 = MakeSpin(this, QStringLiteral("SpinEdit4"), 1, 1000, 100);
    SpinEdit5 = MakeSpin(this, QStringLiteral("SpinEdit5"), -3600, 3600, 0);
    SpinEdit6 = MakeSpin(this, QStringLiteral("SpinEdit6"), -3600, 3600, 0);
    SpinEdit7 = MakeSpin(this, QStringLiteral("SpinEdit7"), -3600, 3600, 0);
    SpinEdit8 = MakeSpin(this, QStringLiteral("SpinEdit8"), -360, 360, 30);
    SpinEdit9 = MakeSpin(this, QStringLiteral("SpinEdit9"), -360, 360, 30);
    SpinEdit10 = MakeSpin(this, QStringLiteral("SpinEdit10"), -360, 360, 30);
    SpinEdit11 = MakeSpin(this, QStringLiteral("SpinEdit11"), 0, 999999, 0);
    SpinEdit12 = MakeSpin(this, QStringLiteral("SpinEdit12"), -360, 360, 0);
    SpinEdit13 = MakeSpin(this, QStringLiteral("SpinEdit13"), -360, 360, 0);
    SpinEdit14 = MakeSpin(this, QStringLiteral("SpinEdit14"), -360, 360, 0);
    SpinEdit15 = MakeSpin(this, QStringLiteral("SpinEdit15"), -360, 360, 0);
    SpinEdit16 = MakeSpin(this, QStringLiteral("SpinEdit16"), -360, 360, 0);
    SpinEdit17 = MakeSpin(this, QStringLiteral("SpinEdit17"), -360, 360, 0);
    SpinEdit18 = MakeSpin(this, QStringLiteral("SpinEdit18"), 0, 9, 5);
    Edit4 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit4"));
    Edit4->setPlaceholderText(QStringLiteral("可以不填或随意填写"));
    ComboBox3 = MakeCombo(this, QStringLiteral("ComboBox3"), BlendModeItems(false));
    CheckBox2 = MakeCheck(this, QStringLiteral("CheckBox2"), QStringLiteral("播放完后消失"), false);
    ComboBox4 = MakeCombo(this, QStringLiteral("ComboBox4"), ClickActionItems(false));
    Edit3 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit3"));
    Label19 = new QLabel(QStringLiteral("Specify URL:"), this);
    Label19->setObjectName(QStringLiteral("Label19"));
    CheckBox3 = MakeCheck(this, QStringLiteral("CheckBox3"), QStringLiteral("Hide when the mouse leaves"), false);
    CheckBox4 = MakeCheck(this, QStringLiteral("CheckBox4"), QStringLiteral("Hide on click"), false);
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("为点缀添加蒙板"));
    ComboBox5 = MakeNamed<QComboBox>(this, QStringLiteral("ComboBox5"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("添加点缀状态..."));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("移除选中状态"));
    CheckBox6 = MakeCheck(this, QStringLiteral("CheckBox6"), QStringLiteral("循环"), false);
    CheckBox7 = MakeCheck(this, QStringLiteral("CheckBox7"), QStringLiteral("相对窗口缩放"), true);
    CheckBox8 = MakeCheck(this, QStringLiteral("CheckBox8"), QStringLiteral("产生倒影效果,倒影比例:"), false);
    SpinEdit19 = MakeSpin(this, QStringLiteral("SpinEdit19"), 1, 600, 50);
    SpinEdit20 = MakeSpin(this, QStringLiteral("SpinEdit20"), -1000000, 1000000, 0);
    CheckBox5 = MakeCheck(this, QStringLiteral("CheckBox5"), QStringLiteral("显示时重置播放计时"), false);
    CheckBox5->hide();
    CheckBox5->setEnabled(false);
    ScrollBox1 = new QLabel(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFixedSize(200, 150);
    ScrollBox1->setAlignment(Qt::AlignCenter);
    BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("调整点缀尺寸..."));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&OK"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    Timer2->setInterval(60);
    // A row that opens a chooser does so only after being current for 200 ms. Passing over it with
    // the arrow keys opens nothing, since ListView1Click stops this timer when the next ordinary
    // row is handled.
    selectDelay_ = new QTimer(this);
    selectDelay_->setSingleShot(true);
    selectDelay_->setInterval(200);
    // An interval of 0 fires whenever the event loop has no other work, so the icons are drawn one
    // at a time and the window stays usable.
    photoIcons_ = new QTimer(this);
    photoIcons_->setInterval(0);

    // Filling runs before any signal is connected. The first selection and the first values
    // therefore trigger no handler, and the chosen row is handled explicitly at the constructor's
    // end.
    FillList(setup);
    ModelChanged();

    auto* grid = new QFormLayout;
    grid->addRow(QStringLiteral("点缀:"), ListView1);
    grid->addRow(QString(), ScrollBox1);
    grid->addRow(QStringLiteral("出现:"), MakeRow({Cb1, SpinEdit1}));
    grid->addRow(QStringLiteral("消失:"), MakeRow({Cb2, SpinEdit2, CheckBox2}));
    grid->addRow(QStringLiteral("出现效果:"), MakeRow({Cb3, ComboBox1, Edit1}));
    grid->addRow(QStringLiteral("消失效果:"), MakeRow({Cb4, ComboBox2, Edit2}));
    grid->addRow(QStringLiteral("形状:"), MakeRow({Cb5, CheckBox1, CheckBox10}));
    grid->addRow(QStringLiteral("位置:"), MakeRow({CCB, BitBtn3, SpinEdit20}));
    grid->addRow(QStringLiteral("透明度/角度:"), MakeRow({SpinEdit4, SpinEdit5, SpinEdit6, SpinEdit7}));
    grid->addRow(QStringLiteral("旋转速度:"), MakeRow({SpinEdit8, SpinEdit9, SpinEdit10}));
    grid->addRow(QStringLiteral("重复出现次数:"), SpinEdit11);
    grid->addRow(QStringLiteral("出现前角度:"), MakeRow({SpinEdit12, SpinEdit13, SpinEdit14}));
    grid->addRow(QStringLiteral("消失后角度:"), MakeRow({SpinEdit15, SpinEdit16, SpinEdit17}));
    grid->addRow(QStringLiteral("点缀层序列:"), SpinEdit18);
    grid->addRow(QStringLiteral("点缀备注:"), Edit4);
    grid->addRow(QStringLiteral("混合模式:"), MakeRow({ComboBox3, Button1}));
    grid->addRow(QStringLiteral("点击:"), MakeRow({ComboBox4, Label19, Edit3}));
    grid->addRow(QString(), MakeRow({CheckBox3, CheckBox4, CheckBox7}));
    grid->addRow(QString(), MakeRow({CheckBox8, SpinEdit19}));
    grid->addRow(QStringLiteral("状态:"), MakeRow({ComboBox5, Button2, Button3, CheckBox6}));
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(OkCancelRow(BitBtn1, BitBtn2));

    // Every control writes its value into the model.
    auto text = [this](QLineEdit* box, QString TSprinkleDialogResult::*field) {
        // The field is passed as a pointer to member, so one lambda serves all text boxes.
        // showing_ keeps ModelChanged's own setText calls from writing back.
        connect(box, &QLineEdit::textChanged, this, [this, field](const QString& t) {
            if (!showing_)
                Model.*field = t;
        });
    };
    text(SpinEdit1, &TSprinkleDialogResult::SpinEdit1);
    text(SpinEdit2, &TSprinkleDialogResult::SpinEdit2);
    text(Edit1, &TSprinkleDialogResult::Edit1);
    text(Edit2, &TSprinkleDialogResult::Edit2);
    text(Edit3, &TSprinkleDialogResult::Edit3);
    text(Edit4, &TSprinkleDialogResult::Edit4);
    auto index = [this](QComboBox* box, int TSprinkleDialogResult::*field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, field](int i) {
            if (!showing_)
                Model.*field = i;
        });
    };
    index(Cb1, &TSprinkleDialogResult::Cb1);
    index(Cb2, &TSprinkleDialogResult::Cb2);
    index(Cb3, &TSprinkleDialogResult::Cb3);
    index(Cb4, &TSprinkleDialogResult::Cb4);
    index(Cb5, &TSprinkleDialogResult::Cb5);
    index(CCB, &TSprinkleDialogResult::CCB);
    index(ComboBox1, &TSprinkleDialogResult::ComboBox1);
    index(ComboBox2, &TSprinkleDialogResult::ComboBox2);
    index(ComboBox3, &TSprinkleDialogResult::ComboBox3);
    index(ComboBox4, &TSprinkleDialogResult::ComboBox4);
    // Unlike the index connections above, these two do not look at showing_: an index changed by
    // ModelChanged clears the kept text as well. The constructor's own ModelChanged ran before the
    // connection and leaves it.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { Model.ComboBox1Text.clear(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { Model.ComboBox2Text.clear(); });
    const std::pair<QSpinBox*, int> spins[] = {
        {SpinEdit3, 3},   {SpinEdit4, 4},   {SpinEdit5, 5},   {SpinEdit6, 6},   {SpinEdit7, 7},
        {SpinEdit8, 8},   {SpinEdit9, 9},   {SpinEdit10, 10}, {SpinEdit11, 11}, {SpinEdit12, 12},
        {SpinEdit13, 13}, {SpinEdit14, 14}, {SpinEdit15, 15}, {SpinEdit16, 16}, {SpinEdit17, 17},
        {SpinEdit18, 18}, {SpinEdit19, 19}, {SpinEdit20, 20}};
    for (auto [box, n] : spins) {
        // Writing n = n makes an ordinary copy for the lambda, as C++17 does not let a structured
        // binding be captured by its bare name.
        connect(box, &QSpinBox::valueChanged, this, [this, n = n](int v) {
            if (showing_)
                return;
            // SpinEdit3 has a field of its own in the model; the others sit in an array indexed by
            // the control's number.
            if (n == 3)
                Model.SpinEdit3 = v;
            else
                Model.SpinEdit[static_cast<std::size_t>(n)] = v;
            // Opacity and the three angles belong to the selected state, so a change is stored in
            // that state's line at once. The model must already have the new value, which is why
            // this comes last.
            if (n >= 4 && n <= 7)
                SpinEdit4Change();
        });
    }
    const std::pair<QCheckBox*, int> checks[] = {{CheckBox1, 1}, {CheckBox2, 2}, {CheckBox3, 3}, {CheckBox4, 4},
                                                 {CheckBox5, 5}, {CheckBox6, 6}, {CheckBox7, 7}, {CheckBox8, 8},
                                                 {CheckBox10, 10}};
    for (auto [box, n] : checks)
        connect(box, &QCheckBox::toggled, this, [this, n = n](bool on) {
            if (!showing_)
                Model.CheckBox[static_cast<std::size_t>(n)] = on;
        });
    // clicked comes only from the user and not from setChecked, so loading values through
    // ModelChanged does not make these boxes switch each other off.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm37::CheckBox1Click);
    connect(CheckBox10, &QCheckBox::clicked, this, &TForm37::CheckBox10Click);
    connect(CheckBox6, &QCheckBox::clicked, this, &TForm37::CheckBox6Click);
    // activated also fires when the current item is chosen again, so the picker can be reopened
    // for the custom place. The index has changed by then, and Model.CCB already holds the new
    // choice.
    connect(CCB, &QComboBox::activated, this, &TForm37::CCBClick);
    connect(Cb3, &QComboBox::activated, this, &TForm37::Cb3Click);
    connect(Cb4, &QComboBox::activated, this, &TForm37::Cb4Click);
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, &TForm37::ComboBox4Click);
    // Only a choice by the user loads a state. ModelChanged clears and refills this box, and
    // following those index changes would load states in the middle of the copying.
    connect(ComboBox5, &QComboBox::activated, this, [this](int line) {
        Model.ComboBox5 = line;
        ComboBox5Click();
    });
    connect(BitBtn3, &QPushButton::clicked, this, &TForm37::BitBtn3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm37::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm37::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm37::Button3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm37::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QListWidget::currentRowChanged, this, &TForm37::ListView1SelectItem);
    // Pressing the mouse first changes the current row, which may start selectDelay_. The click
    // that follows handles the row at once and stops that timer.
    connect(ListView1, &QListWidget::itemClicked, this, [this] { ListView1Click(true); });
    connect(selectDelay_, &QTimer::timeout, this, [this] {
        // handling_ is set while ListView1Click has a file dialog open, whose event loop still
        // delivers timers. Without the test a second chooser could open on top of it.
        if (SelectDelayCancelled || handling_)
            return;
        // The step wizard shows what the handling sets in its own controls.
        if (Form53)
            Form53->ListView1Click();
        else
            ListView1Click(true);
    });
    connect(Timer2, &QTimer::timeout, this, &TForm37::Timer2Timer);
    connect(photoIcons_, &QTimer::timeout, this, &TForm37::DrawNextPhotoIcon);
    if (!pendingPhotoIcons_.isEmpty())
        photoIcons_->start();
    // A Tag of 1 marks the step-by-step mode; showEvent and exec both read it.
    Timer2->setProperty("Tag", setup.StepByStep ? 1 : 0);

    // The list's first choice is handled at once (no defaults from its name).
    if (ListView1->currentRow() >= 0)
        ListView1Click(false);
}

TForm37::~TForm37()
{
    StopSound();
    // Only a file this dialog created is removed: another instance of the
    // program may hold one of the same name.
    if (TempPhotoOwned)
        QFile::remove(TempPhotoFile);
}

void TForm37::DrawNextPhotoIcon()
{
    // One photo is drawn for each tick, and the timer ends itself once the queue is empty.
    if (pendingPhotoIcons_.isEmpty()) {
        photoIcons_->stop();
        return;
    }
    const int photo = pendingPhotoIcons_.takeFirst();
    // Between queuing and drawing the album data may have changed, so the index is checked again
    // against both the count and the array.
    if (photo < 0 || photo >= PhotoCount || photo >= static_cast<int>(Photos.size()))
        return;
    // Decoded reduced: a 32 x 32 icon needs an eighth of the photo at most.
    QImage icon;
    if (!DrawThumbnail(Photos[static_cast<std::size_t>(photo)].Photo, LayerIconSize, true, icon))
        return;
    // The position of the photo rows depends on how many embellishment files are listed, so the
    // row is searched by its role.
    for (int row = 0; row < ListView1->count(); ++row) {
        QListWidgetItem* item = ListView1->item(row);
        // The role holds the index plus one because a row without it reads as 0, which must not
        // match the first photo.
        if (item->data(PhotoRole).toInt() == photo + 1) {
            item->setIcon(QIcon(QPixmap::fromImage(icon)));
            // The model took its icon while the row still had the plain coloured one, so it has to
            // be renewed with the row.
            if (row == ListView1->currentRow())
                Model.MediaIcon = icon;
            break;
        }
    }
}

void TForm37::FillList(const TSprinkleDialogSetup& setup)
{
    QSignalBlocker block(ListView1);
    const QString folder = IncludeTrailingSlash(ProgramFolder) + QStringLiteral("Embellishment/");
    QStringList files = QDir(folder).entryList(QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // The file rows are collected first, since the two fixed rows go in front of them and the
    // default selection depends on whether there are any.
    QList<QListWidgetItem*> items;
    for (const QString& file : files) {
        const QString ext = QFileInfo(file).suffix().toLower();
        if (ext == QLatin1String("wav")) {
            items << NewItem(file, ImageSound);
            continue;
        }
        static const QStringList pictures = {"bmp", "bmpex", "jpg", "jpeg", "gif", "qz3ds"};
        if (!pictures.contains(ext))
            continue;
        const QImage thumb = FolderThumbnail(folder, file);
        if (thumb.isNull())
            continue;   // a file whose thumbnail fails is not offered
        items << NewItem(file, ImageThumbnail, QIcon(QPixmap::fromImage(thumb)));
    }
    // With three files and two photos, rows 0 and 1 are choosers, 2 to 4 the files, 5 a chooser, 6
    // and 7 the photos and 8 the last chooser. That last row must stay at the end, because newly
    // loaded media are inserted just before it.
    ListView1->addItem(NewItem(QStringLiteral("Add text..."), ImageAddText));
    ListView1->addItem(NewItem(LoadOtherText(), ImageLoadOther));
    for (QListWidgetItem* item : items)
        ListView1->addItem(item);
    ListView1->addItem(NewItem(QStringLiteral("Load other pictures,videos..."), ImageLoadOther));
    // The photo rows show the wizard's own photo thumbnails; decoding every
    // album photo here would keep the dialog from opening for seconds.
    for (int n = 1; n <= setup.PhotoCount; ++n) {
        // Captions count photos from 1, the thumbnail function and the queue from 0. A photo
        // without a ready thumbnail starts with the plain icon and is queued for
        // DrawNextPhotoIcon, provided the album has it.
        QIcon icon = setup.PhotoThumbnail ? setup.PhotoThumbnail(n - 1) : QIcon();
        if (icon.isNull() && n - 1 < PhotoCount && n - 1 < static_cast<int>(Photos.size()))
            pendingPhotoIcons_ << n - 1;
        QListWidgetItem* item = NewItem(QStringLiteral("Photo #") + QString::number(n), ImageThumbnail, icon);
        item->setData(PhotoRole, n);
        ListView1->addItem(item);
    }
    ListView1->addItem(NewItem(LoadOtherText(), ImageLoadOther));

    // A change selects the layer's own media, offering it when the list lacks it.
    int select = items.isEmpty() ? -1 : 2;
    if (setup.Change && !Model.MediaCaption.isEmpty()) {
        const QList<QListWidgetItem*> own = ListView1->findItems(Model.MediaCaption, Qt::MatchExactly);
        if (!own.isEmpty()) {
            select = ListView1->row(own.first());
        } else {
            const QIcon icon = Model.MediaIcon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(Model.MediaIcon));
            const int image = IsVideoFile(Model.MediaCaption) ? ImageVideo : ImageThumbnail;
            // Inserting at the last row's index pushes that row down, so select already names the
            // new row.
            select = ListView1->count() - 1;
            ListView1->insertItem(select, NewItem(Model.MediaCaption, image, icon));
        }
    }
    // Without a file to offer nothing is chosen, and the list keeps it so when
    // it takes the focus (a view would make its first row, "Add text...",
    // current and open the text dialog).
    if (select < 0)
        ListView1->setCurrentIndex(QModelIndex());
    if (select >= 0) {
        ListView1->setCurrentRow(select);
        QListWidgetItem* item = ListView1->item(select);
        Model.MediaCaption = item->text();
        Model.MediaIcon = item->icon().pixmap(LayerIconSize, LayerIconSize).toImage();
    }
}

int TForm37::ItemImage(const QListWidgetItem* item)
{
    // -1 equals none of the row kinds, so a missing item is never taken for a chooser row.
    return item ? item->data(ImageRole).toInt() : -1;
}

// Every method that changes Model other than through a control has to call this, or the controls
// go on showing old values. While showing_ is set, the connected controls leave the model's fields
// alone.
void TForm37::ModelChanged()
{
    showing_ = true;
    const TSprinkleDialogResult& d = Model;
    SetComboIndex(Cb1, d.Cb1);
    SetComboIndex(Cb2, d.Cb2);
    SpinEdit1->setText(d.SpinEdit1);
    SpinEdit2->setText(d.SpinEdit2);
    SetComboIndex(Cb3, d.Cb3);
    SetComboIndex(Cb4, d.Cb4);
    Edit1->setText(d.Edit1);
    Edit2->setText(d.Edit2);
    SetComboIndex(ComboBox1, d.ComboBox1);
    SetComboIndex(ComboBox2, d.ComboBox2);
    SetComboIndex(Cb5, d.Cb5);
    SetComboIndex(CCB, d.CCB);
    SpinEdit3->setValue(d.SpinEdit3);
    // The index equals the control's number. The first four places are empty: SpinEdit1 and
    // SpinEdit2 are text boxes and SpinEdit3 has its own field, all set above.
    QSpinBox* spins[] = {nullptr,    nullptr,    nullptr,    nullptr,    SpinEdit4,  SpinEdit5,  SpinEdit6,
                         SpinEdit7,  SpinEdit8,  SpinEdit9,  SpinEdit10, SpinEdit11, SpinEdit12, SpinEdit13,
                         SpinEdit14, SpinEdit15, SpinEdit16, SpinEdit17, SpinEdit18, SpinEdit19, SpinEdit20};
    for (int n = 4; n <= 20; ++n)
        spins[n]->setValue(d.SpinEdit[static_cast<std::size_t>(n)]);
    // Numbers 0 and 9 have no check box here, hence the null test in the loop.
    QCheckBox* checks[] = {nullptr,   CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5,
                           CheckBox6, CheckBox7, CheckBox8, nullptr,   CheckBox10};
    for (int n = 1; n <= 10; ++n)
        if (checks[n])
            checks[n]->setChecked(d.CheckBox[static_cast<std::size_t>(n)]);
    SetComboIndex(ComboBox3, d.ComboBox3);
    // ComboBox4Click is connected to the index change and runs here too, so Label19 fits a loaded
    // click action.
    SetComboIndex(ComboBox4, d.ComboBox4);
    Edit3->setText(d.Edit3);
    Edit4->setText(d.Edit4);
    Button1->setToolTip(d.MaskName);
    ComboBox5->clear();
    ComboBox5->addItems(d.ComboBox5Lines);
    SetComboIndex(ComboBox5, d.ComboBox5);
    showing_ = false;
}

void TForm37::showEvent(QShowEvent* event)
{
    // In step mode the wizard starts 60 ms after the window is shown. The test for Form53 keeps a
    // repeated show from starting a second one.
    QDialog::showEvent(event);
    if (Timer2->property("Tag").toInt() == 1 && !Form53)
        Timer2->start();
}

// In step mode this dialog is not shown at all. Timer2Timer is called directly, runs the wizard's
// modal loop and ends in accept or reject; either sets the result that is returned here. Without
// steps, or with a wizard already running, the usual modal loop is used.
int TForm37::exec()
{
    if (Timer2->property("Tag").toInt() != 1 || Form53)
        return QDialog::exec();
    // What the dialog itself asks (messages, its pickers) centres where the
    // steps are, over the owner, though the dialog is never seen.
    if (QWidget* owner = parentWidget())
        setGeometry(QRect(owner->window()->geometry().center() - rect().center(), size()));
    // Clears the result of an earlier run, which would otherwise be returned if nothing set a new
    // one.
    setResult(QDialog::Rejected);
    Timer2Timer();
    return result();
}

// accept, reject and closing the window all end here, so this is the one place where pending work
// has to stop.
void TForm37::done(int result)
{
    // Nothing delayed runs once the dialog closes.
    SelectDelayCancelled = true;
    selectDelay_->stop();
    photoIcons_->stop();
    Timer2->stop();
    StopSound();
    QDialog::done(result);
}

void TForm37::ListView1SelectItem()
{
    const int row = ListView1->currentRow();
    // Sent before the row is handled, and also with -1 when no row is current, so listeners can
    // follow the selection in every case.
    emit ListSelectionMoved(row);
    QListWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    // Chooser rows wait for selectDelay_, the others are handled now. The name's defaults are
    // applied only if the list has the focus or the wizard is running; a selection made by code
    // thus keeps the values already set.
    const int image = ItemImage(item);
    if (image == ImageLoadOther || image == ImageAddText)
        selectDelay_->start();
    else
        ListView1Click(ListView1->hasFocus() || Form53 != nullptr);
}

// Selects a row without the list's signals, so ListView1SelectItem does not handle it. True means
// that a chooser row was found and will be handled after the delay; false means that nothing has
// been started and the handling is left to the caller.
bool TForm37::SelectItem(int row)
{
    if (row != ListView1->currentRow()) {
        QSignalBlocker block(ListView1);
        ListView1->setCurrentRow(row);
    }
    const int image = ItemImage(ListView1->currentItem());
    if (image != ImageLoadOther && image != ImageAddText)
        return false;
    selectDelay_->start();
    return true;
}

// Turns a row into a readable file. A full path is taken as it is, a bare name such as "star.gif"
// is looked for in the Embellishment folder, and a photo row is written out as a temporary file.
// The result is empty when none of these gives a file.
QString TForm37::ItemFile(int index)
{
    QListWidgetItem* item = ListView1->item(index);
    if (!item)
        return QString();
    const QString caption = item->text();
    QString file = caption;
    // A colon in second place marks a drive path. It is tested separately, because QFileInfo
    // regards such a path as absolute only on Windows.
    if (!(caption.size() > 1 && caption[1] == QLatin1Char(':')) && !QFileInfo(caption).isAbsolute())
        file = IncludeTrailingSlash(ProgramFolder) + QStringLiteral("Embellishment/") + caption;
    if (QFileInfo(file).isFile())
        return file;
    const int photo = TEnhancedDocument::CaptionPhotoIndex(caption);
    // "Photo #" is seven characters long, so a caption must be longer to carry a number. The
    // existing file was tested first and wins over a photo of the same caption. TempPhotoFile is
    // read after the writing, which may have changed it.
    if (caption.size() > 7 && photo >= 0 && photo < PhotoCount && photo < static_cast<int>(Photos.size())
        && WriteTempPhoto(PackagedPhoto(Photos[static_cast<std::size_t>(photo)].Photo)))
        return TempPhotoFile;
    return QString();
}

bool TForm37::WriteTempPhoto(const QByteArray& bytes)
{
    if (TempPhotoFile.isEmpty() || bytes.isEmpty())
        return false;
    // Every photo goes into a file created afresh, never into one that is
    // already there: a name held by another instance is left to it and the
    // next free name of the same folder is taken.
    if (TempPhotoOwned)
        QFile::remove(TempPhotoFile);
    TempPhotoOwned = false;
    const QFileInfo info(TempPhotoFile);
    const QString folder = IncludeTrailingSlash(info.path());
    QString name = TempPhotoFile;
    // The first attempt uses the present name, the next ones "~tmpphoto1.jpg", "~tmpphoto2.jpg"
    // and so on in the same folder. The limit ends the search when every name is taken.
    for (int n = 1; n <= 1000; ++n) {
        QFile out(name);
        // NewOnly makes the test for an existing file and its creation one step, so two instances
        // cannot both obtain the same name.
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The name really used is remembered together with the ownership, since the destructor
            // and the next photo remove exactly this file.
            TempPhotoFile = name;
            TempPhotoOwned = true;
            // A short write or a failed flush, as on a full disk, must not leave half a photo that
            // would later be read as a picture. The file is removed and the ownership given up.
            if (out.write(bytes) == bytes.size() && out.flush())
                return true;
            out.close();
            QFile::remove(name);
            TempPhotoOwned = false;
            return false;
        }
        if (!QFileInfo::exists(name))
            return false;   // the folder refuses new files
        name = folder + QStringLiteral("~tmpphoto") + QString::number(n) + QStringLiteral(".jpg");
    }
    return false;
}

// Does what the current row stands for. Caption and icon go into the model before the test for a
// repeated row, so they are right even when nothing else is done. byUser decides whether the file
// name's defaults replace the present settings.
void TForm37::ListView1Click(bool byUser)
{
    // A click handles the item now; its delayed handling has nothing left to do.
    selectDelay_->stop();
    QListWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    const int index = ListView1->currentRow();
    LastCaption = item->text();
    Model.MediaCaption = item->text();
    Model.MediaIcon = item->icon().pixmap(LayerIconSize, LayerIconSize).toImage();
    // A click usually follows a row change that was already handled, and this keeps the work from
    // being done twice. Code that needs the same row handled again first sets LastClickedIndex to
    // a value no row has.
    if (index == LastClickedIndex)
        return;
    LastClickedIndex = index;
    handling_ = true;
    const int image = ItemImage(item);
    if (image == ImageLoadOther) {
        const QString last = ReadRegString(QStringLiteral("History"), QStringLiteral("AddSprinkle"), QString());
        const QString filter =
            VideoMode ? QStringLiteral("All supported formats (*.bmp *.bmpex *.gif *.jpg *.jpeg *.png *.avi *.mpg *.mpeg "
                                       "*.wmv *.mp4 *.mov *.3gp *.qzv *.flv *.f4v *.qz3ds)")
                      : QStringLiteral("所有支持的格式 (*.bmp *.bmpex *.gif *.jpg *.jpeg *.wav *.png *.avi *.mpg *.mpeg "
                                       "*.mov *.mp4 *.wmv *.qzv *.3gp *.flv *.f4v *.qz3ds)");
        const QString file = Hooks.ChooseFile ? Hooks.ChooseFile(this, QStringLiteral("支持图片、动画、视频"), filter,
                                                                 ExtractFilePath(last))
                                              : QString();
        // The path is remembered only after the file was accepted. AddPicZoom adds and selects a
        // row for it, so this call must end here and load nothing itself.
        if (!file.isEmpty() && AcceptChosenMedia(this, file)) {
            WriteRegString(QStringLiteral("History"), QStringLiteral("AddSprinkle"), file);
            handling_ = false;
            AddPicZoom(file);
            return;
        }
        // After a cancelled or refused choice the selection leaves the chooser row, so that
        // selecting it again counts as a change. Rows 0 and 1 step down, later ones up: 1 goes to
        // 2, and a last row 8 goes to 7.
        const int neighbour = index < 2 && index + 1 < ListView1->count() ? index + 1 : index - 1;
        handling_ = false;
        ListView1->setCurrentRow(neighbour);
        return;
    }
    if (image == ImageAddText) {
        handling_ = false;
        // On success AddTextSprinkle has put the picture's file name into Model.MediaCaption.
        // After a cancel the selection moves two rows on, from row 0 past the second chooser to
        // row 2.
        if (AddTextSprinkle()) {
            AddPicZoom(Model.MediaCaption);
        } else if (index + 2 < ListView1->count()) {
            ListView1->setCurrentRow(index + 2);
        }
        return;
    }
    const QString file = ItemFile(index);
    // An unresolved row has an empty name and therefore no suffix, so it passes by this branch and
    // stops an earlier sound below.
    if (QFileInfo(file).suffix().toLower() == QLatin1String("wav")) {
        // A sound's preview is hearing it.
        handling_ = false;
        PlaySound(file);
        return;
    }
    StopSound();
    if (!file.isEmpty()) {
        // The layer plays as a video exactly when its file is one; a change
        // from a video to a picture must not keep the old video.
        Model.isVideo = IsVideoFile(item->text());
        Model.VideoUrl = Model.isVideo ? item->text() : QString();
        // With the wizard running, the file is announced by signal for its preview; otherwise it
        // is shown in this dialog.
        if (Form53)
            emit PreviewFile(file);
        else
            LoadBkimage(file);
    }
    if (byUser)
        SetDefaultsFromName(item->text());
    handling_ = false;
}

void TForm37::SetDefaultsFromName(const QString& caption)
{
    // The step wizard only recommends the name's blend mode (its tip on
    // leaving the timing step); the mode the user has chosen stays.
    if (!Form53)
        Model.ComboBox3 = BlendModeFromName(caption);
    Model.CheckBox[10] = StretchFromName(caption);
    Model.ComboBox4 = ClickActionFromName(caption);
    // Scale and opacity were chosen for the previous media, so a new choice starts again at full
    // size and 100 percent.
    Model.CurScaleX = Model.CurScaleY = 1.0f;
    Model.PickerOpacity = 100;
    // The fields above were set directly in the model, so the controls have to be brought into
    // line.
    ModelChanged();
}

void TForm37::PlaySound(const QString& fileName)
{
    // The player is created with the first sound and then reused, so a dialog without sounds never
    // makes one.
    if (!sound_)
        sound_ = std::make_unique<TqzPlayer>();
    StopSound();
    ScrollBox1->setPixmap(QPixmap());
    if (sound_->Open(fileName) && sound_->Play()) {
        ScrollBox1->clear();
        return;
    }
    // Said in the preview, not in a box: the user only looked at a sound.
    const QString reason = sound_->ErrorText;
    sound_->Close();
    ScrollBox1->setText(QStringLiteral("Cannot play the sound: ") + reason);
}

void TForm37::StopSound()
{
    if (sound_ && sound_->Opened())
        sound_->Close();
}

// Loads the preview. PictureBmp receives the picture that OpenPicker later passes on, and
// Model.PictureSize the size that scales are counted from. The two differ when a large JPEG is
// held reduced.
bool TForm37::LoadBkimage(const QString& fileName)
{
    // Cleared first, so that a file which is no video, or fails to open, does not inherit the
    // previous video.
    IsVideo = false;
    VideoFile.clear();
    Bitmap picture;
    QSize size;   // the picture's own size, when PictureBmp holds it reduced
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName).mid(1);
    if (ext == QLatin1String("qz3ds")) {
        // A scene shows its thumbnail; the picture sizes stay as they were,
        // since a scene is placed in depth, not by the picker.
        Bitmap scene;
        GetSceneThumbnail(fileName, scene);
        ScrollBox1->setPixmap(QPixmap::fromImage(
            scene.Image().scaled(ScrollBox1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return !scene.IsEmpty();
    }
    if (ext == QLatin1String("gif")) {
        TqzGifFrames gif;
        if (!gif.LoadFromFile(fileName) || !gif.CopyFrame(0, picture)) {
            ShowMessage(this, QStringLiteral("File: ") + fileName + QStringLiteral(" format error! Load the animation fails!"),
                        MsgIcon::Error);
            return false;
        }
    } else if (ext == QLatin1String("bmpex")) {
        Bitmap sheet;
        int fw = 0, fh = 0;
        std::vector<std::uint16_t> delays;
        // The sheet holds the animation's frames; the one at its top left, fw x fh pixels, serves
        // as preview.
        if (ReadBmpExFile(fileName, sheet, fw, fh, delays))
            picture = Bitmap::FromQImage(sheet.Image().copy(0, 0, fw, fh), sheet.Format());
    } else if (IsVideoFile(fileName)) {
        TqzVideoReader reader;
        if (reader.Open(fileName) && reader.GetFrame(0, picture) && !picture.IsEmpty()) {
            if (picture.Format() != PixelFormat::pf24bit)
                picture.SetPixelFormat(PixelFormat::pf24bit);
            IsVideo = true;
            VideoFile = fileName;
        } else {
            // An unreadable video still gets a placeholder picture, so preview and picker have
            // something to work with, while IsVideo stays false.
            picture = UnsupportedVideoPicture(QSize(180, 100), 28);
        }
    } else {
        int kind = 0, fw = 0, fh = 0, delay = 0;
        GetActImageInfo(fileName, kind, fw, fh, delay);
        // Reduced decoding is tried only where no frame size is given, because a frame has to be
        // cut out in the file's full pixels. ReducedJpeg sets both picture and size; when it
        // returns false, the file is read in full instead.
        if (fw <= 0 && fh <= 0 && ReducedJpeg(fileName, QSize(WindowWidth, WindowHeight), picture, size)) {
            // A photo far larger than the album window.
        } else {
            QImage image;
            ReadChosenPicture(fileName, DrawnWithin(0), image);
            if (!image.isNull()) {
                // Only the top left frame is kept, limited to the picture's real size in case the
                // stated frame is larger.
                if (fw > 0 && fh > 0)
                    image = image.copy(0, 0, std::min(fw, image.width()), std::min(fh, image.height()));
                picture = Bitmap::FromQImage(image, PixelFormat::pf24bit);
            }
        }
    }
    PictureBmp = picture;
    // size is valid here only if ReducedJpeg set it. A photo of 6000 x 4000 held at 1200 x 800
    // therefore keeps 6000 x 4000 as its size, while any other picture takes that of its bitmap.
    if (picture.IsEmpty())
        size = QSize();
    else if (!size.isValid())
        size = QSize(picture.Width(), picture.Height());
    Model.PictureSize = size;
    ScrollBox1->setPixmap(picture.IsEmpty() ? QPixmap()
                                            : QPixmap::fromImage(picture.Image().scaled(
                                                  ScrollBox1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return !picture.IsEmpty();
}

void TForm37::AddPicZoom(const QString& fileName)
{
    const QImage thumb = Thumbnail(fileName);
    const int image = IsVideoFile(fileName) ? ImageVideo
                      : QFileInfo(fileName).suffix().toLower() == QLatin1String("wav") ? ImageSound
                                                                                         : ImageThumbnail;
    const QIcon icon = thumb.isNull() ? KindIcon(image) : QIcon(QPixmap::fromImage(thumb));
    // The new row goes in front of the last chooser, which stays at the end. max gives index 0 for
    // an empty list.
    const int at = std::max(0, ListView1->count() - 1);
    ListView1->insertItem(at, NewItem(fileName, image, icon));
    // Announced before the row is selected, so a listener can add its own copy before
    // ListSelectionMoved names the index.
    emit ListItemAdded(at, fileName, icon);
    // Under the wizard the remembered index is dropped, so the new row counts as not yet handled
    // even when it takes the index handled last.
    if (Form53)
        LastClickedIndex = -1;
    ListView1->scrollToItem(ListView1->item(at));
    ListView1->setCurrentRow(at);
}

bool TForm37::AddTextSprinkle()
{
    // Static, hence shared by all instances: while one text dialog is open, a further request
    // returns false instead of nesting a second.
    static bool busy = false;
    if (busy || !Hooks.AddText)
        return false;
    busy = true;
    // Text pictures may be as large as the largest texture.
    const int savedMaxVideoSize = MaxVideoSize;
    MaxVideoSize = 2048;
    const QString picture = Hooks.AddText(DialogOwner());
    MaxVideoSize = savedMaxVideoSize;
    busy = false;
    if (picture.isEmpty())
        return false;
    RegisterTempFile(picture);
    Model.MediaCaption = picture;
    return true;
}

QWidget* TForm37::DialogOwner()
{
    // While the steps run this dialog may be hidden, so further dialogs need the wizard as their
    // owner.
    return Form53 ? static_cast<QWidget*>(Form53) : this;
}

// Lets the user place the picture over the album window. x and y are the left and top edges as
// fractions of the window's sides. On false the model is unchanged, but x and y may already hold
// the centred start, so callers take them over only on true.
bool TForm37::OpenPicker(double& x, double& y, bool useOpacity)
{
    if (!Hooks.PickPosition || PictureBmp.IsEmpty() || WindowWidth <= 0 || WindowHeight <= 0)
        return false;
    TPickerRequest request;
    request.Canvas = QSize(WindowWidth, WindowHeight);
    request.Picture = PictureBmp;
    // Sizes count in the picture's own pixels, also when PictureBmp holds it reduced.
    const QSize own = Model.PictureSize.isValid() && !Model.PictureSize.isEmpty()
                          ? Model.PictureSize
                          : QSize(PictureBmp.Width(), PictureBmp.Height());
    // A picture 400 wide at a scale of 0.5 is laid 200 wide. Two pixels are the least, so there
    // remains something to grab.
    const int lw = std::max(2, static_cast<int>(DelphiRound(own.width() * static_cast<long double>(Model.CurScaleX))));
    const int lh = std::max(2, static_cast<int>(DelphiRound(own.height() * static_cast<long double>(Model.CurScaleY))));
    // 0 stands for a place not chosen yet and centres the layer: for a window 800 wide and a layer
    // of 200 this gives 600 / 2 / 800 = 0.375, a left edge at 300.
    if (x == 0)
        x = (WindowWidth - lw) / 2.0 / WindowWidth;
    if (y == 0)
        y = (WindowHeight - lh) / 2.0 / WindowHeight;
    request.Layer = QRect(static_cast<int>(DelphiRound(WindowWidth * static_cast<long double>(x))),
                          static_cast<int>(DelphiRound(WindowHeight * static_cast<long double>(y))), lw, lh);
    request.Opacity = Model.PickerOpacity;
    if (!Hooks.PickPosition(DialogOwner(), request))
        return false;
    // A handle dragged past the opposite edge still leaves a layer.
    const QRect layer = request.Layer.normalized();
    x = double(layer.left()) / WindowWidth;
    y = double(layer.top()) / WindowHeight;
    // The old scales are needed below for the change ratio, so they are saved before being
    // overwritten.
    const float oldX = Model.CurScaleX, oldY = Model.CurScaleY;
    Model.CurScaleX = static_cast<float>(double(std::max(2, layer.width())) / own.width());
    Model.CurScaleY = static_cast<float>(double(std::max(2, layer.height())) / own.height());
    // Only the layer's own place passes true. The start and end points of the effects neither
    // change the opacity nor lead to the question about the states.
    if (useOpacity) {
        Model.PickerOpacity = request.Opacity;
        // The user is asked only if a scale moved by more than 0.05. From 0.5 to 0.75 the added
        // states are scaled by 1.5 if the user agrees. Both old scales must be above zero because
        // they are divisors.
        if (Model.StateCount > 0 && oldX > 0 && oldY > 0
            && (std::fabs(Model.CurScaleX - oldX) > 0.05 || std::fabs(Model.CurScaleY - oldY) > 0.05)
            && ShowMessage(this, ScaleAllStatesQuestion(), MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
            ScaleAddedStates(Model, Model.CurScaleX / oldX, Model.CurScaleY / oldY);
    }
    return true;
}

void TForm37::CCBClick()
{
    // Stores the new position choice in the selected state even if no picker opens or it is
    // cancelled. The second call at the end adds the place and scale that were picked.
    SpinEdit4Change();
    const bool resize = CCB->property("Tag").toInt() == 1;
    // The last item is the custom place; a Tag of 1 opens the picker for any other item too.
    // Scenes are left out, and for them PictureBmp still holds the picture of the media loaded
    // before.
    if ((Model.CCB == CCB->count() - 1 || resize) && !LastCaption.toLower().endsWith(QLatin1String(".qz3ds"))) {
        double x = Model.CustomPosX, y = Model.CustomPosY;
        if (OpenPicker(x, y, true)) {
            Model.CustomPosX = x;
            Model.CustomPosY = y;
        }
    }
    SpinEdit4Change();
}

void TForm37::BitBtn3Click()
{
    // The Tag lasts for this one call. Left at 1, it would make each later choice of a position
    // open the picker.
    CCB->setProperty("Tag", 1);
    CCBClick();
    CCB->setProperty("Tag", 0);
}

void TForm37::Cb3Click()
{
    // Only the last item takes a freely chosen starting point, so the other effects need no
    // picker. The model already has the new index, because the index change is signalled before
    // activated.
    if (Model.Cb3 != Cb3->count() - 1)
        return;
    double x = Model.ShowFromX, y = Model.ShowFromY;
    if (OpenPicker(x, y, false)) {
        Model.ShowFromX = x;
        Model.ShowFromY = y;
    }
}

void TForm37::Cb4Click()
{
    // Works like the appear effect, with the last item asking for the point the layer leaves to.
    if (Model.Cb4 != Cb4->count() - 1)
        return;
    double x = Model.HideToX, y = Model.HideToY;
    if (OpenPicker(x, y, false)) {
        Model.HideToX = x;
        Model.HideToY = y;
    }
}

void TForm37::CheckBox1Click()
{
    // The two boxes exclude each other. setChecked emits toggled, which updates the model, but not
    // clicked, so the handlers do not call one another.
    if (CheckBox1->isChecked())
        CheckBox10->setChecked(false);
}

void TForm37::CheckBox10Click()
{
    if (CheckBox10->isChecked())
        CheckBox1->setChecked(false);
}

void TForm37::ComboBox4Click()
{
    const int item = ComboBox4->currentIndex();
    // Items 11 and 15 take a number and 19 an address in Edit3; for other items the label keeps
    // its last text.
    if (item == 11 || item == 15)
        Label19->setText(QStringLiteral("Specify number:"));
    else if (item == 19)
        Label19->setText(QStringLiteral("Specify URL:"));
}

void TForm37::SpinEdit4Change()
{
    // While ModelChanged is filling the controls nothing may be stored, as the model itself is the
    // source then.
    if (showing_)
        return;
    int line = 0;
    // StoreCurrentState returns the new text and sets line to the one it belongs to; both go out
    // together, so a listener can replace just that entry.
    const QString text = StoreCurrentState(Model, line);
    emit StateLineStored(line, text);
}

void TForm37::Button1Click()
{
    // The chooser works on a copy, so a cancelled choice cannot alter the model's mask.
    QString mask = Model.MaskName;
    if (!Hooks.ChooseMask || !Hooks.ChooseMask(DialogOwner(), mask))
        return;
    Model.MaskName = mask;
    Button1->setToolTip(mask);
    emit MaskChanged(mask);
}

void TForm37::Button2Click()
{
    // The limit is tested before the time is asked for, so the user does not fill in a dialog in
    // vain.
    if (Model.StateCount >= MaxAddedStates) {
        ShowMessage(this, StateLimitMessage(), MsgIcon::Error);
        return;
    }
    QString seconds = QStringLiteral("1");
    bool tween = true;
    if (!Hooks.AskStateTime || !Hooks.AskStateTime(this, seconds, tween))
        return;
    QString error;
    // AddState can refuse the entered time and gives the reason in error. Controls are refreshed
    // and listeners told only after it succeeded.
    if (!AddState(Model, seconds, tween, error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    ModelChanged();
    emit StateLinesChanged(Model.ComboBox5);
}

void TForm37::Button3Click()
{
    if (!RemoveSelectedState(Model))
        return;
    ModelChanged();
    emit StateLinesChanged(-1);
}

void TForm37::ComboBox5Click()
{
    // The line to load is taken from Model.ComboBox5, so callers set that field first. The state's
    // values then replace those in the model.
    LoadSelectedState(Model);
    ModelChanged();
}

void TForm37::CheckBox6Click()
{
    // toggled comes before clicked, so the model's check box value is already the new one here.
    Model.LoopStateS = Model.CheckBox[6];
}

void TForm37::ReSetStateTime()
{
    QString seconds;
    bool tween = true;
    // The order counts: SelectedStateTime fills seconds and tween with the state's present values,
    // which the dialog then starts from. If it returns false, the dialog is not opened.
    if (!SelectedStateTime(Model, seconds, tween) || !Hooks.AskStateTime || !Hooks.AskStateTime(this, seconds, tween))
        return;
    QString error;
    if (!RetimeSelectedState(Model, seconds, tween, error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    ModelChanged();
    emit StateLinesChanged(Model.ComboBox5);
}

void TForm37::UpdateState()
{
    UpdateSelectedState(Model);
    ModelChanged();
    emit StateLinesChanged(Model.ComboBox5);
}

bool TForm37::SaveDZZTs(const QString& fileName)
{
    QString error;
    // The leading :: calls the free function; the member of the same name would otherwise hide it.
    if (!::SaveDZZTs(Model, fileName, error)) {
        ShowWriteFailure(this, TWriter::EmbellishmentStates, error);
        return false;
    }
    return true;
}

bool TForm37::LoadDZZTS(const QString& fileName)
{
    QString error;
    if (!::LoadDZZTS(Model, fileName, error))
        return false;   // another file kind is ignored
    ModelChanged();
    emit StateLinesChanged(-1);
    return true;
}

void TForm37::BitBtn1Click()
{
    // The caller reads the initial state from the values.
    if (Model.ComboBox5Lines.size() > 1 && Model.ComboBox5 > 0) {
        Model.ComboBox5 = 0;
        ComboBox5Click();
    }
    accept();
}

void TForm37::Timer2Timer()
{
    Timer2->stop();
    if (Form53)
        return;
    // The steps stand over the window the user works in while this dialog
    // is hidden.
    auto* wizard = new TForm53(this, isVisible() || !parentWidget() ? this : parentWidget());
    // Set before the wizard runs, because DialogOwner, the list handling and showEvent all look at
    // it during the steps.
    Form53 = wizard;
    const int result = wizard->exec();
    // Cleared before the wizard is deleted, so no method can reach it through a dangling pointer.
    Form53 = nullptr;
    delete wizard;
    // The sizes stay what the wizard left (they may be reset by the reselection).
    const float scaleX = Model.CurScaleX, scaleY = Model.CurScaleY;
    // No row has this index, so the call below really handles the current row again. With Form53
    // cleared it loads the preview into this dialog, and false keeps the settings made in the
    // steps from being replaced by the name's defaults.
    LastClickedIndex = -1000;
    ListView1Click(false);
    Model.CurScaleX = scaleX;
    Model.CurScaleY = scaleY;
    ModelChanged();
    // BitBtn1Click is used instead of accept, since it first goes back to the initial state.
    if (result == QDialog::Accepted)
        BitBtn1Click();
    else
        reject();
}
