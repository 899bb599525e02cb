/*
 * Turns dialog values into embellishment records and back, keeps the embellishment list in step
 * with its rows, and supplies the defaults for photo rows, masks, effects and media paths. An
 * embellishment passes from FlashSprinkleDialogValues through the dialog to StoreFlashSprinkle,
 * which Add and Change call on a new or existing record. The list lives in three places in the
 * model (FlashSprinkles, ListView3 and FlashSprinkleCount), so a change to its length has to touch
 * all three together. Captions decide what an item is: an album photo, a full path, or a name in
 * the program's own folder.
 */
#include "flash/FlashWizardModel.h"

#include "flash/BmpEx.h"
#include "album/ChosenPicture.h"
#include "album/Settings.h"
#include "media/VideoOptions.h"
#include "platform/DelphiStrToInt.h"
#include "platform/Folders.h"
#include "platform/FontSizeText.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString AlbumPhotoItemPrefix = QStringLiteral("相册中的相片");
// Indexed by the dialog's blend list, and used in both directions: BlendIndex searches it and
// StoreFlashSprinkle writes from it. Reordering the rows therefore changes the meaning of the
// list's entries.
constexpr int BlendPairs[3][2] = {{770, 771}, {770, 1}, {768, 769}};
// Pairs of the other wizard that this dialog's list shows as "normal".
constexpr int NormalLookingPairs[5][2] = {{770, 768}, {772, 774}, {770, 772}, {770, 775}, {770, 774}};

// List index of the record's blend pair. Source and destination must both match: 770/1 gives 1,
// while 770/768 is found only in the second table and gives 0. Such a lossy 0 is why
// StoreFlashSprinkle compares with the loaded index before writing.
int BlendIndex(const TFlashSprinkleRcd& rcd)
{
    for (int i = 0; i < 3; ++i)
        if (rcd.SrcMode == BlendPairs[i][0] && rcd.DstMode == BlendPairs[i][1])
            return i;
    for (const auto& pair : NormalLookingPairs)
        if (rcd.SrcMode == pair[0] && rcd.DstMode == pair[1])
            return 0;
    // A pair in neither table selects nothing in the list, and StoreFlashSprinkle then leaves the
    // pair alone.
    return -1;
}

std::int32_t SecondsToMs(double seconds)
{
    const double ms = seconds * 1000.0;
    // NaN and infinity become 0 here, because clamping does not remove a NaN and converting one to
    // an integer is undefined.
    if (!std::isfinite(ms))
        return 0;
    // The limits lie inside the 32-bit range, so the cast cannot overflow; 1.5 seconds gives 1500.
    return static_cast<std::int32_t>(DelphiRound(std::clamp(ms, -2.0e9, 2.0e9)));
}

}  // namespace

// The percentage applies to each side, not to the area: 800 wide at 50 percent gives 400, and with
// both sides halved a quarter of the surface remains.
int TFlashWizardModel::PhotoAreaWidth() const
{
    return static_cast<int>(DelphiRound(static_cast<long double>(SpinEdit1) * SpinEdit3 / 100.0L));
}

int TFlashWizardModel::PhotoAreaHeight() const
{
    return static_cast<int>(DelphiRound(static_cast<long double>(SpinEdit2) * SpinEdit3 / 100.0L));
}

// Packs both coordinates into one 32-bit number, the y part added with its sign. x = 0.5 and y =
// -0.25 give 500 * 65536 - 250 = 32767750. UnpackFlashCustomPos must stay its exact inverse.
std::int32_t PackFlashCustomPos(double x, double y)
{
    // Limiting to 32 keeps each thousandth value within 32000, so it fits a signed 16-bit half and
    // the sum fits 32 bits.
    const auto px = static_cast<std::int32_t>(DelphiRound(std::clamp(x, -32.0, 32.0) * 1000.0L));
    const auto py = static_cast<std::int32_t>(DelphiRound(std::clamp(y, -32.0, 32.0) * 1000.0L));
    // Unsigned arithmetic lets negative parts wrap modulo 2^32, which gives the same bits as the
    // signed sum.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(px) * 65536u + static_cast<std::uint32_t>(py));
}

void UnpackFlashCustomPos(std::int32_t posY, double& x, double& y)
{
    // The cast restores the sign of y. For 32767750 the low half is 65286, read as -250; the
    // shifted high half is 499, and adding 1 back gives 500, so x is 0.5 again.
    const auto low = static_cast<std::int16_t>(posY & 0xFFFF);
    // The high half was stored with the low half added as a signed number.
    const std::int32_t high = (posY >> 16) + (low < 0 ? 1 : 0);
    x = high / 1000.0;
    y = low / 1000.0;
}

// The prefix alone is not enough. At two bytes per Chinese character it takes 12 bytes, the space
// makes 13, so more than 13 means that something follows the space.
bool IsAlbumPhotoItem(const QString& caption)
{
    return caption.startsWith(AlbumPhotoItemPrefix) && EncodeLocal(caption).size() > 13;
}

QString FlashSprinkleFile(const QString& caption)
{
    if (IsAlbumPhotoItem(caption))
        return {};
    // The colon test recognises a drive path such as "C:..." even where Qt does not count it as
    // absolute. The size check comes first because caption[1] needs two characters.
    const bool full = (caption.size() > 1 && caption[1] == QLatin1Char(':')) || QDir::isAbsolutePath(caption);
    return full ? caption : ProgramFolder() + QStringLiteral("点缀/") + caption;
}

// Fills only the fields that identify the medium. For a file PhotoID keeps its earlier value, so a
// reader has to go by Ext to tell whether it applies.
void ResolveFlashSprinkleItem(const QString& caption, TFlashSprinkleRcd& rcd)
{
    if (IsAlbumPhotoItem(caption)) {
        rcd.Ext.Set(QStringLiteral(".PHO"));
        rcd.Size = 0;
        // Skips the prefix and the space, then turns the number from 1 into an index from 0:
        // "相册中的相片 3" gives PhotoID 2.
        rcd.PhotoID = LeadingInteger(caption.mid(AlbumPhotoItemPrefix.size() + 1)) - 1;
        return;
    }
    const QString file = FlashSprinkleFile(caption);
    rcd.Size = GetFileSize32(file);
    // A picture under the kind its bytes are, whatever its name says.
    rcd.Ext.Set(FileKindExtension(file).left(5));
}

TFlashSprinkleDialogValues FlashSprinkleDialogValues(const TFlashSprinkleRcd& rcd, const TFlashListRow& row)
{
    TFlashSprinkleDialogValues v;
    v.ItemCaption = row.Caption;
    v.ShowTimeText = row.SubItem(0);
    v.HideTimeText = row.SubItem(1);
    v.Type = rcd.Type;
    v.ShowCount = rcd.ShowCount;
    v.PosX = rcd.PosX;
    // Only choice 9 uses the custom position; for the others the dialog's coordinates stay 0.
    if (rcd.PosX == 9)
        UnpackFlashCustomPos(rcd.PosY, v.CustomPosX, v.CustomPosY);
    v.AutoZoom = rcd.AutoZoom != 0;
    v.AutoZoomEx = rcd.AutoZoomEx != 0;
    v.AutoHide = rcd.AutoHide != 0;
    v.ShowTime = rcd.ShowTime;
    // Integer division drops the fraction: 2500 ms appears as 2 seconds. The effect times below
    // are divided by 1000.0 and keep theirs.
    v.ShowSeconds = rcd.ShowTimeValue / 1000;
    v.HideTime = rcd.HideTime;
    v.HideSeconds = rcd.HideTimeValue / 1000;
    v.ShowEff = rcd.ShowEff;
    v.HideEff = rcd.HideEff;
    v.ShowEffSeconds = rcd.ShowEffTM / 1000.0;
    v.HideEffSeconds = rcd.HideEffTM / 1000.0;
    v.Alpha = rcd.Alpha;
    v.nCommand = rcd.nCommand;
    // Actions 11 and 15 keep a number in UrlV instead of a text in Url; StoreFlashSprinkle has to
    // branch on the same two actions.
    v.Address = (rcd.nCommand == 11 || rcd.nCommand == 15) ? QString::number(rcd.UrlV) : rcd.Url.Get();
    v.HideOnMouseOut = rcd.HideOnMouseOut != 0;
    v.HideOnMouseClick = rcd.HideOnMouseClick != 0;
    // The loaded index is kept beside the current one so that storing can tell a user's choice
    // from an untouched list.
    v.Blend = v.LoadedBlend = BlendIndex(rcd);
    // One flag of the four is enough to show 1, so the list cannot tell a fade from the X, Y or Z
    // flags.
    v.ShowExtra = v.LoadedShowExtra =
        (rcd.ShowWithAlpha | rcd.ShowWithXRc | rcd.ShowWithYRc | rcd.ShowWithZRc) != 0 ? 1 : 0;
    v.HideExtra = v.LoadedHideExtra =
        (rcd.HideWithAlpha | rcd.HideWithXRc | rcd.HideWithYRc | rcd.HideWithZRc) != 0 ? 1 : 0;
    v.CurScaleX = rcd.ZoomX;
    v.CurScaleY = rcd.ZoomY;
    return v;
}

// Updates the record in place, so rcd must arrive initialised: either zeroed for a new item or
// holding the previous values. The blend pair, the extra flags and the unused one of Url and UrlV
// may survive from it, and tmpfileid is not touched.
void StoreFlashSprinkle(const TFlashSprinkleDialogValues& v, TFlashSprinkleRcd& rcd)
{
    ResolveFlashSprinkleItem(v.ItemCaption, rcd);
    rcd.Type = v.Type;
    rcd.ShowCount = v.ShowCount;
    rcd.PosX = v.PosX;
    // Written whatever PosX is; the position counts only when PosX is 9.
    rcd.PosY = PackFlashCustomPos(v.CustomPosX, v.CustomPosY);
    rcd.AutoZoom = v.AutoZoom;
    rcd.AutoZoomEx = v.AutoZoomEx;
    rcd.AutoHide = v.AutoHide;
    rcd.ShowTime = v.ShowTime;
    rcd.ShowTimeValue = SecondsToMs(v.ShowSeconds);
    rcd.HideTime = v.HideTime;
    rcd.HideTimeValue = SecondsToMs(v.HideSeconds);
    rcd.ShowEff = v.ShowEff;
    rcd.HideEff = v.HideEff;
    rcd.ShowEffTM = SecondsToMs(v.ShowEffSeconds);
    rcd.HideEffTM = SecondsToMs(v.HideEffSeconds);
    rcd.Alpha = v.Alpha;
    // An album photo has no file to examine here and keeps these zeros, which also overwrite the
    // frame data of a file the item named before.
    int kind = 0, w = 0, h = 0, delay = 0;
    if (!IsAlbumPhotoItem(v.ItemCaption))
        GetFlashActImageInfo(FlashSprinkleFile(v.ItemCaption), kind, w, h, delay);
    rcd.ImgType = kind;
    rcd.ImgW = w;
    rcd.ImgH = h;
    rcd.ImgTM = delay;
    rcd.nCommand = v.nCommand;
    rcd.HideOnMouseOut = v.HideOnMouseOut;
    rcd.HideOnMouseClick = v.HideOnMouseClick;
    // Text that is not a number is stored as 0.
    if (v.nCommand == 11 || v.nCommand == 15)
        rcd.UrlV = DelphiStrToIntDef(v.Address.trimmed(), 0);
    else
        rcd.Url.Set(v.Address.left(255));
    // Writes a pair only when the choice moved. A record loaded with 770/768 shows 0 and keeps its
    // pair if left at 0; a new item has LoadedBlend -2, so its 0 writes 770/771.
    if (v.Blend >= 0 && v.Blend < 3 && v.Blend != v.LoadedBlend) {
        rcd.SrcMode = BlendPairs[v.Blend][0];
        rcd.DstMode = BlendPairs[v.Blend][1];
    }
    // A changed choice reduces the four flags to the fade alone or to none; an unchanged one
    // preserves combinations the list cannot show.
    if (v.ShowExtra != v.LoadedShowExtra) {
        rcd.ShowWithAlpha = v.ShowExtra == 1;
        rcd.ShowWithXRc = rcd.ShowWithYRc = rcd.ShowWithZRc = 0;
    }
    if (v.HideExtra != v.LoadedHideExtra) {
        rcd.HideWithAlpha = v.HideExtra == 1;
        rcd.HideWithXRc = rcd.HideWithYRc = rcd.HideWithZRc = 0;
    }
    rcd.ZoomX = static_cast<float>(v.CurScaleX);
    rcd.ZoomY = static_cast<float>(v.CurScaleY);
}

// The values should carry the loaded indexes of a new item (-2). With indexes equal to the current
// ones, the zeroed record would keep a 0/0 blend pair and no extra flags.
void AddFlashSprinkle(TFlashWizardModel& model, const TFlashSprinkleDialogValues& values)
{
    // Brings both vectors to exactly the counted length, dropping surplus entries, so that the new
    // record and its row land on the same index. The count must not be negative.
    model.FlashSprinkles.resize(static_cast<std::size_t>(model.FlashSprinkleCount));
    model.ListView3.resize(static_cast<std::size_t>(model.FlashSprinkleCount));
    TFlashSprinkleRcd rcd{};
    StoreFlashSprinkle(values, rcd);
    model.FlashSprinkles.push_back(rcd);
    model.ListView3.push_back({values.ItemCaption, {values.ShowTimeText, values.HideTimeText}});
    ++model.FlashSprinkleCount;
}

bool ChangeFlashSprinkle(TFlashWizardModel& model, int row, const TFlashSprinkleDialogValues& values)
{
    // The count and both vectors are checked separately, since either vector may be shorter than
    // the count says.
    if (row < 0 || row >= model.FlashSprinkleCount || row >= static_cast<int>(model.FlashSprinkles.size()) ||
        row >= static_cast<int>(model.ListView3.size()))
        return false;
    StoreFlashSprinkle(values, model.FlashSprinkles[static_cast<std::size_t>(row)]);
    TFlashListRow& r = model.ListView3[static_cast<std::size_t>(row)];
    r.Caption = values.ItemCaption;
    r.SetSubItem(0, values.ShowTimeText);
    r.SetSubItem(1, values.HideTimeText);
    return true;
}

void ReleaseFlashSprinkleFile(const QString& caption)
{
    const QString file = FlashSprinkleFile(caption);
    QString temp;
    // The file must lie directly in the temporary folder, not below it, and the name test ignores
    // case. Other files, such as the user's own pictures, are left alone.
    if (!file.isEmpty() && GetTempFolder(temp) && ExtractFilePath(file) == temp &&
        ExtractFileName(file).toLower().contains(QLatin1String("~text")))
        RegisterTempFile(file);
}

bool RemoveFlashSprinkle(TFlashWizardModel& model, int row)
{
    if (row < 0 || row >= model.FlashSprinkleCount || row >= static_cast<int>(model.FlashSprinkles.size()) ||
        row >= static_cast<int>(model.ListView3.size()))
        return false;
    // Has to come before the erasing, because the caption is read from the row itself.
    ReleaseFlashSprinkleFile(model.ListView3[static_cast<std::size_t>(row)].Caption);
    model.FlashSprinkles.erase(model.FlashSprinkles.begin() + row);
    model.ListView3.erase(model.ListView3.begin() + row);
    --model.FlashSprinkleCount;
    return true;
}

// ---- Photo rows ----------------------------------------------------------------

namespace {

// Effects 1 to 17 differ between showing ("移入") and hiding ("移出"); 18 to
// 35 are the zooms both lists share.
QStringList EffectNames(const QString& move)
{
    // These narrow literals are decoded with fromUtf8, so the compiler must store them as UTF-8.
    static const char* const Places[] = {"左上角", "左边", "左下角", "底部", "右下角", "右边", "右上角", "顶部"};
    static const char* const ZoomPlaces[] = {"左上角", "左边", "左下角", "底部", "右下角",
                                             "右边",   "右上角", "顶边", "中央"};
    // Position and printed number agree: 0 random, 1 fade, 2 to 9 moves, 10 to 17 fading moves, 18
    // to 26 zooms, 27 to 35 fading zooms. Only 2 to 17 contain the move text, so inserting a name
    // in between would shift the numbers after it.
    QStringList names{QStringLiteral("随机选择"), QStringLiteral("1.透明渐变")};
    int n = 2;
    for (const char* place : Places)
        names << QString::number(n++) + QStringLiteral(".从") + QString::fromUtf8(place) + move;
    for (const char* place : Places)
        names << QString::number(n++) + QStringLiteral(".透明+") + QString::fromUtf8(place) + move;
    for (const char* place : ZoomPlaces)
        names << QString::number(n++) + QStringLiteral(".") + QString::fromUtf8(place) + QStringLiteral("缩放");
    for (const char* place : ZoomPlaces)
        names << QString::number(n++) + QStringLiteral(".透明+") + QString::fromUtf8(place) + QStringLiteral("缩放");
    return names;
}

}  // namespace

// Starting content of OtherControls in every new model. Keys are compared with case, so "CK21"
// must stay spelled as it is; values are in the text form of the settings file, colours as decimal
// numbers.
QMap<QString, QString> FlashOtherControlDefaults()
{
    const QString off = QStringLiteral("0");
    const QString on = QStringLiteral("1");
    const QString white = QString::number(RgbColor(255, 255, 255));
    QMap<QString, QString> d;
    // Title page.
    d.insert(QStringLiteral("Edit1"), QString());
    d.insert(QStringLiteral("Cb1"), QStringLiteral("隶书"));
    d.insert(QStringLiteral("Cb2"), QStringLiteral("二号"));
    d.insert(QStringLiteral("CorBox1"), QString::number(RgbColor(255, 0, 0)));
    d.insert(QStringLiteral("Cb3"), QStringLiteral("不添加任何文字特效"));
    d.insert(QStringLiteral("Rb1"), on);
    for (const char* name : {"Rb2", "Rb3", "Rb4", "Rb5", "Ck2", "Ck3", "Ck4", "Ck5"})
        d.insert(QString::fromLatin1(name), off);
    // Opening and background pages: the hidden options, off.
    for (const char* name : {"Ck9", "Ck10", "CheckBox8", "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox12"})
        d.insert(QString::fromLatin1(name), off);
    d.insert(QStringLiteral("CorBox7"), white);
    d.insert(QStringLiteral("CorBox8"), white);
    d.insert(QStringLiteral("SpinEdit6"), off);
    // Music page: neither random order nor closing after the music.
    d.insert(QStringLiteral("CheckBox6"), off);
    d.insert(QStringLiteral("CheckBox14"), off);
    // Playback page: photos in a fixed order, the row editors' defaults and
    // the photo text template.
    d.insert(QStringLiteral("RadioButton1"), on);
    d.insert(QStringLiteral("RadioButton2"), off);
    d.insert(QStringLiteral("Cb5"), FlashShowEffectNames().value(0));
    d.insert(QStringLiteral("Cb6"), FlashHideEffectNames().value(0));
    // This and the two times below match the "5 秒" and "1.5 秒" that InitFlashPhotoRows gives each
    // row.
    d.insert(QStringLiteral("SpinEdit4"), QStringLiteral("5"));
    d.insert(QStringLiteral("Edit5"), QStringLiteral("1.5"));
    d.insert(QStringLiteral("Edit6"), QStringLiteral("1.5"));
    d.insert(QStringLiteral("CheckBox13"), off);
    d.insert(QStringLiteral("Edit8"), QStringLiteral("由<%拍摄者%>在<%拍摄时间%>拍摄的<%相片名称%>，<%相片描述%>"));
    d.insert(QStringLiteral("CheckBox18"), off);
    d.insert(QStringLiteral("ComboBox2"), QString());
    // The text-embellishment page that the wizard never shows.
    for (const char* name : {"Ck13", "Ck14", "Ck15", "Ck16", "Ck17", "Ck18", "Ck19", "Ck20", "CK21", "CheckBox1"})
        d.insert(QString::fromLatin1(name), off);
    d.insert(QStringLiteral("RadioButton3"), on);
    for (int i = 4; i <= 13; ++i)
        d.insert(QStringLiteral("RadioButton%1").arg(i), off);
    d.insert(QStringLiteral("Cb7"), QStringLiteral("宋体"));
    d.insert(QStringLiteral("Cb8"), QStringLiteral("16"));
    d.insert(QStringLiteral("CorBox9"), QString::number(RgbColor(255, 0, 0)));
    d.insert(QStringLiteral("Cb9"), QStringLiteral("不添加任何文字特效"));
    d.insert(QStringLiteral("ColorBox1"), white);
    // Generate page and the page the wizard never shows.
    d.insert(QStringLiteral("Edit7"), QString());
    for (const char* name : {"CheckBox20", "Ck30", "CheckBox21", "CheckBox25"})
        d.insert(QString::fromLatin1(name), off);
    d.insert(QStringLiteral("Edit13"), QString());
    d.insert(QStringLiteral("Edit14"), QString());
    d.insert(QStringLiteral("ColorBox5"), white);
    d.insert(QStringLiteral("SpinEdit12"), off);
    return d;
}

QStringList FlashShowEffectNames()
{
    return EffectNames(QStringLiteral("移入"));
}

QStringList FlashHideEffectNames()
{
    return EffectNames(QStringLiteral("移出"));
}

QString FlashNoMaskName()
{
    return QStringLiteral("不使用蒙板");
}

QString FlashMaskFolder()
{
    return ProgramFolder() + QStringLiteral("蒙板/");
}

QString FlashMaskFile(const QString& name)
{
    if (name.isEmpty() || name == FlashNoMaskName())
        return QString();
    // cleanPath resolves ".." and removes the trailing slash, so both paths are compared in the
    // same form.
    const QString folder = QDir::cleanPath(FlashMaskFolder());
    const QString file = QDir::cleanPath(folder + QLatin1Char('/') + name + QStringLiteral(".bmp"));
    // The slash belongs to the comparison: without it the name "../蒙板2/a" would pass, since "蒙板2"
    // also begins with "蒙板".
    if (!file.startsWith(folder + QLatin1Char('/')) || !QFileInfo(file).isFile())
        return QString();
    return file;
}

int FlashLyricPointSize(const QString& sizeText)
{
    const int size = GetFontSizeEx(sizeText);
    // Zero or a positive number is already in points; only a negative result is a pixel height.
    if (size >= 0)
        return std::max(1, size);
    // Converts pixels at 96 dpi to points at 72 per inch: -19 gives 19 * 72 / 96 = 14.25, so 14.
    return std::max(1, static_cast<int>(DelphiRound(static_cast<long double>(-size) * 72 / 96)));
}

// Discards all earlier rows, including chosen effects and masks. LV1 and LV3 are filled in the
// same loop so that one index means the same photo in both.
void InitFlashPhotoRows(TFlashWizardModel& model, const QStringList& photoCaptions)
{
    // The effect lists must be filled before the loop, which takes the first name of each as the
    // row's default.
    model.Cb5 = FlashShowEffectNames();
    model.Cb6 = FlashHideEffectNames();
    model.LV1.clear();
    model.LV3.clear();
    for (const QString& caption : photoCaptions) {
        model.LV1.push_back({caption,
                             {QStringLiteral("5 秒"), model.Cb5.first(), model.Cb6.first(), QStringLiteral("1.5 秒"),
                              QStringLiteral("1.5 秒")}});
        model.LV3.push_back({caption, {FlashNoMaskName()}});
    }
}

// Only builds the path, as do the two functions below; whether the file exists is not checked.
QString FlashDefaultLoadingFile()
{
    return ProgramFolder() + QStringLiteral("载入动画/08.gif");
}

QString FlashDefaultOpeningFile()
{
    return ProgramFolder() + QStringLiteral("片头动画/JPEG动画示例1_128x128_1000.jpg");
}

QString FlashDefaultBackgroundFile()
{
    return ProgramFolder() + QStringLiteral("背景图/动态背景/021.gif");
}

QString FlashPreviewPictureOr(const QString& fileName, const QString& fallback)
{
    // A picture of every kind the movie's pictures take (MakeBmpEx), by what
    // its bytes are whatever its name says, or the program's own animation.
    const bool shown = PictureKindTaken(fileName) || FileKindExtension(fileName) == QLatin1String(".bmpex");
    // The fallback is returned as given, without the test applied to fileName.
    return shown ? fileName : fallback;
}
