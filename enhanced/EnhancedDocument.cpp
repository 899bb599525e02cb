/*
 * Turns photos, pictures, videos and 3D scenes into layer records with list icons, reads the
 * playback list's texts as numbers and keeps the scene, lock and depth data of an album. A layer
 * is built by AddMediaLayer from a file name or by PasteLayerBlock from clipboard bytes; both then
 * append it to layers_, whose position gives the layer its number, counted from 1. What they need
 * of the album reaches them through a TMediaLayerContext, so the document itself does not read the
 * photo table. SetPhotos must run before the per-photo functions have anything to work on, because
 * it gives the lists and flag tables their size. Snapshots copy the whole document so that a
 * failed operation can be undone.
 */
#include "enhanced/EnhancedDocument.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "album/Settings.h"
#include "enhanced/EnhancedTables.h"
#include "gl/SceneFile.h"
#include "imaging/DrawnPicture.h"
#include "media/VideoOptions.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// AddMediaLayer writes this prefix and CaptionPhotoIndex looks for it, so both must use the same
// text: a photo caption that no longer matched would be taken for a file path.
const QString PhotoCaptionPrefix = QStringLiteral("Photo #");
const QString EmbellishmentFolder = QStringLiteral("Embellishment/");

// Keeps a scaled side within int. A photo of 1 x 3,000,000 pixels widened to an 800 pixel window
// would be 2,400,000,000 high, above the largest int, 2,147,483,647.
int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// Compares exactly, so ext must come in lower case with its dot. ".vob" is not in the list;
// LayerFileIcon tests for it separately.
bool IsVideoExt(const QString& ext)
{
    static const QStringList videoExts = {".avi", ".mpg", ".mpeg", ".mp4", ".mov", ".wmv",
                                          ".3gp", ".qzv", ".flv", ".f4v"};
    return videoExts.contains(ext);
}

// The picture fitted into the list picture's square from its top-left corner,
// on white.
QImage FitIcon(const QImage& picture)
{
    QImage icon(LayerIconSize, LayerIconSize, QImage::Format_RGB888);
    icon.fill(Qt::white);
    // A null picture gives a white square, not a null icon, so a caller that wants "no icon" has
    // to test before it calls.
    if (picture.isNull())
        return icon;
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The longer side becomes 32 and the rest stays white: a 400 x 300 picture is drawn 32 x 24,
    // leaving 8 white rows at the bottom.
    const QImage scaled = picture.scaled(LayerIconSize, LayerIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(0, 0, scaled);
    return icon;
}

// The picture stretched over the whole list picture.
QImage StretchIcon(const QImage& picture)
{
    // Unlike FitIcon this gives up the proportions: a 400 x 300 picture fills all 32 x 32 pixels.
    QImage icon(LayerIconSize, LayerIconSize, QImage::Format_RGB888);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, LayerIconSize, LayerIconSize), picture);
    return icon;
}

QImage TextIcon(const QString& text, int pointSize, QPoint at)
{
    QImage icon(LayerIconSize, LayerIconSize, QImage::Format_RGB888);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    QFont font;
    font.setPointSize(pointSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The rectangle is as large as the icon but starts at the given point, so from (3, 3) it
    // reaches 3 pixels past the right and bottom edges, where the icon's own border cuts the text.
    painter.drawText(QRect(at, QSize(LayerIconSize, LayerIconSize)), Qt::AlignLeft | Qt::AlignTop, text);
    return icon;
}

// The picture a picture file that cannot be loaded shows instead: the user's
// "errpic" picture, made once when there is none.
QImage ErrorPicture(const QString& settingsFolder)
{
    // The ".jpg" is tried first, so it wins over the ".bmp" that this function itself writes
    // further down.
    for (const char* name : {"errpic.jpg", "errpic.bmp"}) {
        const QImage picture(settingsFolder + QLatin1String(name));
        if (!picture.isNull())
            return picture;
    }
    QImage picture(400, 300, QImage::Format_RGB888);
    picture.fill(Qt::white);
    {
        // The painter has a block of its own so that it has finished with the picture before the
        // picture is saved and returned.
        QPainter painter(&picture);
        QFont font;
        font.setPointSize(30);
        painter.setFont(font);
        painter.setPen(Qt::red);
        painter.drawText(QRect(0, 0, 400, 300), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Image file format error!"));
    }
    // With no settings folder the name would be relative and the file would land in the current
    // directory. The result of saving is not looked at: the picture is returned either way, and
    // drawn again next time if no file was written.
    if (!settingsFolder.isEmpty())
        picture.save(settingsFolder + QStringLiteral("errpic.bmp"), "BMP");
    return picture;
}

// Replaces one character by one character, so positions in the result are also valid in the
// original path; AddMediaLayer relies on that when it cuts the folder off a file name.
QString Slashed(const QString& path)
{
    QString s = path;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// The photo index of a "pho" + number file name; -1 for a real file.
int PhotoFileIndex(const QString& fileName)
{
    // "pho12" gives 12, while "photo.jpg" and "pho1.jpg" give -1 because what follows "pho" must
    // be a number and nothing else. The test is case-sensitive.
    if (!fileName.startsWith(QLatin1String("pho")))
        return -1;
    bool ok = false;
    const int index = fileName.mid(3).toInt(&ok);
    return ok ? index : -1;
}

} // namespace


// The column numbers here and in SetSubItem must stay the same, or an edit would be stored in
// another column than the one shown.
QString TPlaybackRow::SubItem(int index) const
{
    switch (index) {
    case 0: return Duration;
    case 1: return ShowEffect;
    case 2: return HideEffect;
    case 3: return ShowTM;
    case 4: return HideTM;
    case 5: return Scaling;
    default: return QString();
    }
}

void TPlaybackRow::SetSubItem(int index, const QString& text)
{
    switch (index) {
    case 0: Duration = text; break;
    case 1: ShowEffect = text; break;
    case 2: HideEffect = text; break;
    case 3: ShowTM = text; break;
    case 4: HideTM = text; break;
    case 5: Scaling = text; break;
    default: break;
    }
}

TMusicRow MusicRowForFile(const QString& fileName, const QString& lyricsFile)
{
    TMusicRow row;
    row.Caption = ExtractFileName(fileName);
    row.Path = ExtractFilePath(fileName);
    row.Lyrics = lyricsFile;
    return row;
}

QString MusicLeftOutText(const QString& musicFile)
{
    return QStringLiteral("File: ") + musicFile
           + QStringLiteral(" not found, the music and its lyrics are left out of the album.");
}

// Accepts only the exact text PlaybackEffectText would write. "Effect 05" reads as 5, but 5 is
// written "Effect 5", so it counts as random (0), as do "Effect 0" and "Effect 557".
int PlaybackEffectIndex(const QString& text)
{
    const QString prefix = QStringLiteral("Effect ");
    if (!text.startsWith(prefix))
        return 0;
    bool ok = false;
    const int n = text.mid(prefix.size()).toInt(&ok);
    if (!ok || n < 1 || n > PlaybackEffectCount || PlaybackEffectText(n) != text)
        return 0;
    return n;
}

QString PlaybackEffectText(int index)
{
    if (index < 1 || index > PlaybackEffectCount)
        return QStringLiteral("Random");
    return QStringLiteral("Effect ") + QString::number(index);
}

// Entry i is the text of index i, so a position in the combo box is itself the value
// PlaybackEffectIndex returns. Position 0 is "Random", which makes 557 entries.
QStringList PlaybackEffectList()
{
    QStringList list;
    list.reserve(PlaybackEffectCount + 1);
    for (int i = 0; i <= PlaybackEffectCount; ++i)
        list.append(PlaybackEffectText(i));
    return list;
}

int PlaybackEffectTimeMs(QString& text)
{
    // Changes only what the row shows: an empty number before " s" would give the same 1500 ms
    // below.
    if (text == QLatin1String(" s"))
        text = QStringLiteral("1.5 s");
    const int end = text.indexOf(QLatin1String(" s"));
    if (end < 0)
        return DefaultEffectTimeMs;
    bool ok = false;
    // The C locale reads a decimal point whatever the system's language is, matching the texts
    // SecondsText writes.
    const double seconds = QLocale::c().toDouble(text.left(end).trimmed(), &ok);
    // Written as !(seconds >= 0) so that NaN is refused along with negative numbers. The upper
    // limit keeps the result within int: 2.0e6 seconds are 2,000,000,000 ms.
    if (!ok || !(seconds >= 0) || seconds > 2.0e6)
        return DefaultEffectTimeMs;
    return static_cast<int>(DelphiRound(static_cast<long double>(seconds) * 1000));
}

QString FinishedEffectTimeText(const QString& editorText)
{
    // Takes "2", "2.", ".5" and "0.75 s", with spaces around them; a sign, an exponent or an empty
    // text does not match, so "-1 s" becomes "1.5 s". An accepted text comes back exactly as
    // typed.
    static const QRegularExpression seconds(QStringLiteral("^\\s*([0-9]+\\.?[0-9]*|\\.[0-9]+)( s)?\\s*$"));
    if (seconds.match(editorText).hasMatch())
        return editorText;
    return SecondsText(DefaultEffectTimeMs) + QStringLiteral(" s");
}

int PlaybackScaling(const QString& text)
{
    return LeadingInteger(text);
}

// The row is not const because reading ShowTM and HideTM may rewrite them; the other texts are
// only read.
TPlaybackValues ReadPlaybackRow(TPlaybackRow& row)
{
    TPlaybackValues values;
    values.DurationMs = PlaybackDurationMs(row.Duration);
    values.ShowEffect = PlaybackEffectIndex(row.ShowEffect);
    values.HideEffect = PlaybackEffectIndex(row.HideEffect);
    values.ShowTMMs = PlaybackEffectTimeMs(row.ShowTM);
    values.HideTMMs = PlaybackEffectTimeMs(row.HideTM);
    values.Scaling = PlaybackScaling(row.Scaling);
    return values;
}

QString SecondsText(int ms)
{
    // Dividing by 1000.0 keeps the fraction: 250 gives "0.25", where a whole-number division would
    // give "0".
    return QString::number(ms / 1000.0, 'f', QLocale::FloatingPointShortest);
}

// The folders and AutoScalePhoto are copied now, but the two photo functions read the album's
// photo table each time they are called, so they follow later changes to it. ActImageInfo stays
// unset until the caller supplies it.
TMediaLayerContext AlbumMediaLayerContext(int sceneWindowWidth, int sceneWindowHeight)
{
    TMediaLayerContext context;
    context.SceneWindowWidth = sceneWindowWidth;
    context.SceneWindowHeight = sceneWindowHeight;
    context.ProgramFolder = ProgramFolder();
    context.SettingsFolder = SettingsFolder;
    context.AutoScalePhoto = AutoScalePhoto;
    context.PhotoSize = [](int photo) {
        // The index is held against both the photo count and the table's real size, since the two
        // are separate variables and the smaller one must win.
        if (photo < 0 || photo >= PhotoCount || photo >= static_cast<int>(Photos.size()))
            return QSize();
        // As the photo is shown: the album data stores a turned photo upright.
        const TPhotoHeader1& p = Photos[static_cast<std::size_t>(photo)];
        // The size comes from the JPEG data with its turn applied; the width and height recorded
        // in the header serve only when that data cannot be loaded.
        JpegImage jpeg;
        return jpeg.LoadFromBytes(p.Photo) ? QSize(jpeg.UprightWidth(), jpeg.UprightHeight()) : QSize(p.Width, p.Height);
    };
    context.PhotoThumbnail = [](int photo) {
        if (photo < 0 || photo >= PhotoCount || photo >= static_cast<int>(Photos.size()))
            return QImage();
        // Shown as a layer's list picture: decoded no larger.
        Bitmap picture;
        // Decoded upright so that the thumbnail agrees with the size PhotoSize reports for the
        // same photo.
        if (!DecodeJpegDrawn(Photos[static_cast<std::size_t>(photo)].Photo, LayerIconSize, picture,
                             JpegImage::Turn::Upright))
            return QImage();
        return picture.ToQImage();
    };
    return context;
}

namespace {

// The list picture of a picture file: the picture stretched over the square;
// null when it cannot be read.
QImage PictureIcon(const QString& path)
{
    QImage picture;
    return ReadChosenPicture(path, DrawnAt(QSize(LayerIconSize, LayerIconSize)), picture) ? StretchIcon(picture)
                                                                                          : QImage();
}

} // namespace

QImage VideoLayerIcon()
{
    return TextIcon(QStringLiteral("Video"), 10, QPoint(3, 3));
}

QImage LayerFileIcon(const QString& path)
{
    // The order of the tests matters. ".bmpex" is decided by name alone, before the file is looked
    // for, so it shows "AC" even when the file is missing. Picture content comes before the other
    // extensions, so a JPEG named "x.wav" shows its picture and not "Sound".
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".bmpex")))
        return TextIcon(QStringLiteral("AC"), 12, QPoint(0, 0));
    if (!QFileInfo(path).isFile())
        return {};
    // A picture by what its bytes are, whatever its name says.
    if (PictureKindOfFile(path))
        return PictureIcon(path);
    // A path without a dot, or with one only in a folder name, gives a text that equals none of
    // the extensions below and ends in the last picture attempt.
    const QString ext = lower.mid(lower.lastIndexOf(QLatin1Char('.')));
    if (ext == QLatin1String(".wav"))
        return TextIcon(QStringLiteral("Sound"), 10, QPoint(3, 3));
    if (IsVideoExt(ext) || ext == QLatin1String(".vob"))
        return VideoLayerIcon();
    if (ext == QLatin1String(".qz3ds")) {
        Bitmap scene;
        GetSceneThumbnail(path, scene);
        return scene.Width() > 0 ? FitIcon(scene.ToQImage()) : QImage();
    }
    return PictureIcon(path);
}

// The block is the raw memory of TSprinkleClipRcd, so changing that record's layout changes the
// clipboard format. It starts zeroed so that fields not set here carry no leftover values.
QByteArray SprinkleClipBytes(const TSprinkleEntry& entry)
{
    TSprinkleClipRcd block{};
    block.Magic = SprinkleClipMagic;
    block.Caption.Set(entry.Caption);
    block.ShowTimeText.Set(entry.ShowTimeText);
    block.HideTimeText.Set(entry.HideTimeText);
    block.Sprinkle = entry.Rcd;
    return QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
}

bool SprinkleFromClipBytes(const QByteArray& bytes, TSprinkleEntry& entry, QString* errorText)
{
    // Lets each refusal set the message and return false in one step; errorText may be null.
    auto fail = [&](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    // A longer block may come from a later version; only its first bytes count.
    if (bytes.size() < static_cast<int>(sizeof(TSprinkleClipRcd)))
        return fail(QStringLiteral("The clipboard holds no embellishment."));
    // The bytes are copied into a local record and not read in place, because a byte array need
    // not be aligned for the record's fields.
    TSprinkleClipRcd block{};
    std::memcpy(&block, bytes.constData(), sizeof block);
    if (block.Magic != SprinkleClipMagic)
        return fail(QStringLiteral("The clipboard holds no embellishment."));
    // The caller's entry is first touched here, after both checks, so a refused block leaves it
    // unchanged. The reset also empties Memo and Icon, which the block does not carry.
    entry = TSprinkleEntry{};
    entry.Rcd = block.Sprinkle;
    // The count comes from outside and could be any number: a negative one becomes 0 and one too
    // large becomes SprinkleStateMax.
    entry.Rcd.StateCount = std::clamp(entry.Rcd.StateCount, 0, SprinkleStateMax);
    entry.Caption = block.Caption.Get();
    entry.ShowTimeText = block.ShowTimeText.Get();
    entry.HideTimeText = block.HideTimeText.Get();
    return true;
}

TSprinkleRcd PlainSprinkleRcd(int layerId)
{
    // Starting from all zeros, the count, zoom and alpha have to be set, or the layer would have
    // no copy, no size and no opacity. The blend pair gives source x alpha + background x (1 -
    // alpha).
    TSprinkleRcd r{};
    r.ShowCount = 1;
    r.ZoomX = 1.0f;
    r.ZoomY = 1.0f;
    r.Alpha = 100;
    r.SrcMode = GlSrcAlpha;
    r.DstMode = GlOneMinusSrcAlpha;
    r.LayerID = layerId;
    return r;
}

QString TooManySprinklesText(int count)
{
    return QStringLiteral("Number of excessive embellishment (now ") + QString::number(count) + QStringLiteral(").");
}

TEnhancedDocument::TEnhancedDocument() = default;

TEnhancedDocument::Snapshot TEnhancedDocument::TakeSnapshot() const
{
    // Copies every member, but QImage and QString share their data until one side changes, so the
    // icons' pixels are not duplicated.
    return Snapshot(*this);
}

void TEnhancedDocument::Restore(const Snapshot& snapshot)
{
    *this = snapshot.copy_;
}

// Moves the saved contents out, so the snapshot can be used for only one such restore; the const
// overload leaves its snapshot intact.
void TEnhancedDocument::Restore(Snapshot&& snapshot)
{
    *this = std::move(snapshot.copy_);
}

// Layer 1 is layers_[0]. The range is checked only by Q_ASSERT, which release builds usually leave
// out, so callers must pass a valid number. The reference is good only until layers are added or
// removed, since the vector may move or shift its entries.
TSprinkleEntry& TEnhancedDocument::Layer(int index)
{
    Q_ASSERT(index >= 1 && index <= SprinkleCount());
    return layers_[static_cast<std::size_t>(index - 1)];
}

const TSprinkleEntry& TEnhancedDocument::Layer(int index) const
{
    Q_ASSERT(index >= 1 && index <= SprinkleCount());
    return layers_[static_cast<std::size_t>(index - 1)];
}

bool TEnhancedDocument::AddLayer(const TSprinkleEntry& entry)
{
    if (SprinkleCount() >= SprinkleMax)
        return false;
    layers_.push_back(entry);
    return true;
}

void TEnhancedDocument::DeleteLayer(int index)
{
    // A number outside the list is ignored. After layer 2 of 3 is deleted, the former layer 3
    // answers to number 2, so layer numbers kept elsewhere have to be adjusted.
    if (index < 1 || index > SprinkleCount())
        return;
    layers_.erase(layers_.begin() + (index - 1));
}

void TEnhancedDocument::ClearLayers()
{
    layers_.clear();
}

bool TEnhancedDocument::CanAddLayer(int refuseFrom, QString* warning) const
{
    // The smaller limit counts, so a refuseFrom above SprinkleMax cannot promise a slot that
    // AddLayer would refuse.
    if (SprinkleCount() < std::min(refuseFrom, SprinkleMax))
        return true;
    if (warning)
        *warning = TooManySprinklesText(SprinkleCount());
    return false;
}

QString TEnhancedDocument::CaptionPath(const QString& caption, const QString& programFolder)
{
    if (CaptionPhotoIndex(caption) >= 0)
        return QString();
    const QString path = Slashed(caption);
    // A leading slash or a colon as second character, as in "C:\", marks a full path. It is
    // returned as given, with its own separators; the slashed copy serves only this test.
    const bool absolute = path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':'));
    if (absolute)
        return caption;
    return IncludeTrailingSlash(programFolder) + EmbellishmentFolder + caption;
}

int TEnhancedDocument::CaptionPhotoIndex(const QString& caption)
{
    if (caption.size() <= PhotoCaptionPrefix.size() || !caption.startsWith(PhotoCaptionPrefix))
        return -1;
    // Captions count from 1 and photos from 0: "Photo #3" gives 2, and "Photo #0" gives -1. Only
    // the leading digits are read, so text after the number does not matter.
    const int number = LeadingInteger(caption.mid(PhotoCaptionPrefix.size()));
    return number >= 1 ? number - 1 : -1;
}

int TEnhancedDocument::AddMediaLayer(const TMediaLayerContext& context, const QString& fileName, int showAt,
                                     int showValueMs, int hideAt, int hideValueMs, const QString& caption)
{
    // Refused before any file is opened or measured, so a full list costs nothing.
    if (SprinkleCount() >= SprinkleMax)
        return 0;
    TSprinkleEntry entry;
    entry.Rcd = PlainSprinkleRcd(0);
    // r refers to the record inside entry; what is set through it goes into the list when entry is
    // appended at the end.
    TSprinkleRcd& r = entry.Rcd;
    const int photo = PhotoFileIndex(fileName);
    const QString ext = photo >= 0 ? QStringLiteral(".PHO") : SprinkleExt(fileName);
    if (photo >= 0) {
        // A photo layer has no file to measure: it is found by PhotoID, and its Size stays 0.
        r.Size = 0;
        r.PhotoID = photo;
    } else {
        r.Size = GetFileSize32(fileName);
    }
    r.Ext.Set(ext);

    r.Type = ShapePlane;
    r.PosX = PosCentre;
    // A negative index stands for a custom time, which showValueMs then gives; the hide time works
    // the same way.
    r.ShowTime = showAt < 0 ? TimingCustom : showAt;
    r.ShowTimeValue = showValueMs;
    r.HideTime = hideAt < 0 ? TimingCustom : hideAt;
    r.HideTimeValue = hideValueMs;
    r.ShowEff = 1;
    r.HideEff = 1;
    r.ShowEffTM = 1000;
    r.HideEffTM = 1000;
    r.ShowWithAlpha = 1;
    r.HideWithAlpha = 1;
    r.ImgType = ImgTypeBmp;
    r.ImgTM = 1000;
    // A name with "_m2." in it is blended additively: the background keeps its full strength and
    // the layer's light is added to it, where the plain record would cover it.
    if (fileName.toLower().contains(QLatin1String("_m2.")))
        r.DstMode = GlOne;
    r.FromScene = 1;

    QImage icon;
    if (photo >= 0) {
        QSize size = context.PhotoSize ? context.PhotoSize(photo) : QSize();
        const int w = size.width();
        const int h = size.height();
        const int sw = context.SceneWindowWidth;
        const int sh = context.SceneWindowHeight;
        if (w > 0 && h > 0 && (w > sw || h > sh)) {
            // The larger of the two ratios is used, so the photo covers the window instead of
            // fitting inside it. For 1600 x 900 in 800 x 600 the ratios are 600/900 = 0.67 and
            // 800/1600 = 0.5, so the height becomes 600 and the width 1600 x 600 / 900 = 1067. The
            // products are long double so that they cannot overflow int.
            if (static_cast<double>(sh) / h >= static_cast<double>(sw) / w)
                size = QSize(ClampToInt(DelphiRound(static_cast<long double>(w) * sh / h)), sh);
            else
                size = QSize(sw, ClampToInt(DelphiRound(static_cast<long double>(h) * sw / w)));
        }
        // A default QSize is -1 x -1, so a photo without a known size is recorded as 0 x 0.
        r.ImgW = std::max(0, size.width());
        r.ImgH = std::max(0, size.height());
        const QImage thumbnail = context.PhotoThumbnail ? context.PhotoThumbnail(photo) : QImage();
        if (!thumbnail.isNull())
            icon = FitIcon(thumbnail);
    } else if (const QString kind = FileKindExtension(fileName);
               kind == QLatin1String(".bmp") || kind == QLatin1String(".jpg") || kind == QLatin1String(".gif")) {
        // A picture the player draws from its own bytes, by what they are.
        if (context.AutoScalePhoto) {
            int w = 0;
            int h = 0;
            GetImageSizeGdiPlus(fileName, w, h);
            r.ImgW = w;
            r.ImgH = h;
            Bitmap thumbnail(LayerIconSize, LayerIconSize, PixelFormat::pf32bit);
            // When loading fails the icon stays null and the fallback below lists the layer as
            // "Video".
            if (LoadImageGdiPlus(fileName, thumbnail, true))
                icon = StretchIcon(thumbnail.ToQImage());
        } else {
            QImage picture;
            QSize stored;
            if (!ReadChosenPicture(fileName, DrawnAt(QSize(LayerIconSize, LayerIconSize)), picture, nullptr,
                                  &stored)) {
                // An unreadable picture still becomes a layer: it takes the error picture as its
                // icon and that picture's size as its own.
                picture = ErrorPicture(context.SettingsFolder);
                stored = picture.size();
            }
            // The stored size is recorded and not that of the decoded picture, which was asked for
            // only at icon size.
            r.ImgW = stored.width();
            r.ImgH = stored.height();
            icon = StretchIcon(picture);
        }
        // Must follow the measuring above, because it may replace the type, size and delay set so
        // far. Only an underscore in the file's own name counts, not one in its folder.
        if (ExtractFileName(fileName).contains(QLatin1Char('_')) && context.ActImageInfo)
            context.ActImageInfo(fileName, r.ImgType, r.ImgW, r.ImgH, r.ImgTM);
    } else if (PictureKindTaken(fileName)) {
        // Every other picture kind the program reads (PNG, TIFF, WebP), as
        // it stands once read, and listed by its picture as every picture.
        int w = 0;
        int h = 0;
        GetImageSizeGdiPlus(fileName, w, h);
        r.ImgW = w;
        r.ImgH = h;
        icon = PictureIcon(fileName);
    } else if (ext == QLatin1String(".qz3d")) {
        Bitmap scene;
        GetSceneThumbnail(fileName, scene);
        // FitIcon returns a white square even for a null picture, so a scene without a thumbnail
        // does not fall through to the "Video" icon.
        icon = FitIcon(scene.ToQImage());
    }
    if (IsVideoExt(ext)) {
        r.isVideo = 1;
        r.VideoUrl.Set(fileName);
    }
    if (icon.isNull())
        icon = VideoLayerIcon();

    if (photo >= 0) {
        entry.Caption = PhotoCaptionPrefix + QString::number(photo + 1);
    } else {
        // The reverse of CaptionPath: a file inside the embellishment folder keeps only the part
        // below it, so the caption still holds if the program folder moves. Both sides are slashed
        // and compared without case, so with the program in "C:\App\", the file
        // "c:/app/embellishment/star.png" becomes "star.png".
        const QString folder = Slashed(IncludeTrailingSlash(context.ProgramFolder) + EmbellishmentFolder);
        const QString path = Slashed(fileName);
        entry.Caption = path.startsWith(folder, Qt::CaseInsensitive) ? fileName.mid(folder.size()) : fileName;
    }
    entry.ShowTimeText = TimingText(r.ShowTime);
    entry.HideTimeText = TimingText(r.HideTime);
    entry.Memo = caption;
    entry.Icon = icon;
    // The first earlier layer with the same caption lends its icon, so rows of the same media look
    // alike and share one set of pixels.
    for (const TSprinkleEntry& earlier : layers_)
        if (earlier.Caption == entry.Caption && !earlier.Icon.isNull()) {
            entry.Icon = earlier.Icon;
            break;
        }
    layers_.push_back(entry);
    return SprinkleCount();
}

QByteArray TEnhancedDocument::CopyLayerBlock(int index) const
{
    // A missing layer gives an empty array, which SprinkleFromClipBytes refuses as too short.
    if (index < 1 || index > SprinkleCount())
        return QByteArray();
    return SprinkleClipBytes(Layer(index));
}

int TEnhancedDocument::PasteLayerBlock(const QByteArray& block, const TMediaLayerContext& context,
                                       QString* errorText)
{
    TSprinkleEntry entry;
    // The block is read before the limit is checked, so an unusable block is reported as such even
    // when the list is full. Both checks come before the append, so a refusal changes nothing in
    // the document.
    if (!SprinkleFromClipBytes(block, entry, errorText))
        return 0;
    if (!CanAddLayer(SprinkleAddRefuseFrom, errorText))
        return 0;
    const int photo = CaptionPhotoIndex(entry.Caption);
    if (photo >= 0) {
        const int count = PhotoCount();
        if (count > 0 && context.PhotoThumbnail) {
            // The block may come from an album with more photos. "Photo #12" is index 11; in an
            // album of 5 photos it shows photo 11 % 5 = 1, the second one. The caption and the
            // record keep their number.
            const QImage thumbnail = context.PhotoThumbnail(photo % count);
            if (!thumbnail.isNull())
                entry.Icon = FitIcon(thumbnail);
        }
    } else {
        const QString path = CaptionPath(entry.Caption, context.ProgramFolder);
        // The size in the block was measured when it was copied, and the file at this path may
        // differ now.
        entry.Rcd.Size = GetFileSize32(path);
        if (path.toLower().endsWith(QLatin1String(".bmpex"))) {
            entry.Icon = TextIcon(QStringLiteral("AC"), 12, QPoint(0, 0));
        } else if (QFileInfo(path).isFile()) {
            // A block's caption may name anything, a pipe or a device among
            // them: only a regular file is opened, so a paste never waits.
            QImage picture;
            // If the file is missing or unreadable the icon stays null, but the layer is still
            // added.
            if (ReadChosenPicture(path, DrawnAt(QSize(LayerIconSize, LayerIconSize)), picture))
                entry.Icon = StretchIcon(picture);
        }
    }
    layers_.push_back(entry);
    return SprinkleCount();
}

void TEnhancedDocument::SetPhotos(const QStringList& names)
{
    // All four per-photo tables are refilled together so that one index fits them all. Earlier
    // playback values, masks, scene marks and locks are lost; layers, music and scene events stay
    // as they are.
    LV1.clear();
    LV3.clear();
    for (const QString& name : names) {
        TPlaybackRow row;
        row.Caption = name;
        LV1.push_back(row);
        TMaskRow mask;
        mask.Caption = name;
        LV3.push_back(mask);
    }
    PhotoUsedByScene.assign(static_cast<std::size_t>(names.size()), 0);
    PhotoSceneLock.assign(static_cast<std::size_t>(names.size()), 0);
}

QStringList TEnhancedDocument::TimingList() const
{
    // The leading :: is needed because the member of the same name hides the free function.
    return ::TimingList(PhotoCount());
}

bool TEnhancedDocument::AddSceneFile(const QString& fileName, int firstPhoto, int lastPhoto, int sceneType)
{
    // Both tables are checked before either changes, so a scene is never half recorded. Two event
    // slots must be free, so a table with a single slot left already refuses.
    if (SceneFileCount() >= SceneFileMax || SceneEventCount() + 2 > SceneEventMax)
        return false;
    // Taken before the append, so it is the index the new file is about to get, and both events
    // refer to it.
    const int fileIndex = SceneFileCount();
    SceneFiles.append(fileName);
    auto event = [&](int photo, int kind) {
        TSceneEventRcd e{};
        e.PhotoIndex = photo;
        e.FirstPhoto = kind == SceneEventStart ? 1 : 0;
        e.LastPhoto = kind == SceneEventEnd ? 1 : 0;
        e.Kind = kind;
        e.SceneFile = fileIndex;
        e.SceneType = sceneType;
        SceneEvents.push_back(e);
    };
    event(firstPhoto, SceneEventStart);
    event(lastPhoto, SceneEventEnd);
    return true;
}

void TEnhancedDocument::MarkPhotosUsedByScene(int first, int count)
{
    const int from = std::max(0, first);
    // Added as long long so that a large first + count cannot overflow. A range partly outside is
    // trimmed: first = -2 with count 5 ends before 3 and marks photos 0, 1 and 2.
    const long long to = std::min<long long>(static_cast<long long>(first) + count, PhotoUsedByScene.size());
    for (long long i = from; i < to; ++i)
        PhotoUsedByScene[static_cast<std::size_t>(i)] = 1;
}

bool TEnhancedDocument::PhotoLocked(int photo) const
{
    // A number outside the album counts as not locked, which also holds before SetPhotos has sized
    // the table.
    return photo >= 0 && photo < static_cast<int>(PhotoSceneLock.size())
        && PhotoSceneLock[static_cast<std::size_t>(photo)] != 0;
}

void TEnhancedDocument::SetPhotoLock(int photo, bool locked)
{
    if (photo >= 0 && photo < static_cast<int>(PhotoSceneLock.size()))
        PhotoSceneLock[static_cast<std::size_t>(photo)] = locked ? 1 : 0;
}

void TEnhancedDocument::LoadDepthPercents()
{
    // The values are passed by position, so their order must match the parameters of
    // SetDepthPercents.
    const QString section = QString::fromLatin1(AppSection);
    SetDepthPercents(ReadRegInt(section, QStringLiteral("Back3DValue"), 100),
                     ReadRegInt(section, QStringLiteral("Photo3DValue"), 100),
                     ReadRegInt(section, QStringLiteral("Sprinkle3DValue"), 100),
                     ReadRegInt(section, QStringLiteral("Lrc3DValue"), 100),
                     ReadRegInt(section, QStringLiteral("Scene3DValue"), 100));
}

void TEnhancedDocument::SetDepthPercents(int back, int photo, int sprinkle, int lrc, int scene)
{
    // Each depth is its base x percent / 100, so 100 gives the defaults declared in the class and
    // 50 for the photo gives -1.3 x 0.5 = -0.65. Background and photo have negative bases, the
    // other three positive ones; the percentages are not limited here.
    Back3DValue = static_cast<float>(-0.5 * back / 100.0);
    Photo3DValue = static_cast<float>(-1.3 * photo / 100.0);
    Sprinkle3DValue = static_cast<float>(1.5 * sprinkle / 100.0);
    Lrc3DValue = static_cast<float>(0.1 * lrc / 100.0);
    Scene3DValue = static_cast<float>(0.13 * scene / 100.0);
}
