#include "album/PhotoImport.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/ChosenPicture.h"
#include "album/ExifInfo.h"
#include "platform/JpegImage.h"
#include "album/PictureRoutines.h"
#include "imaging/Resample.h"
#include "imaging/kdImageVcl.h"
#include "album/Settings.h"
#include "album/ThumbnailQueue.h"
#include "platform/BmpStream.h"
#include "platform/OrderedJobs.h"
#include "platform/UsableCores.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// The quality the JPEG encoder uses when nobody sets one (pasted and scanned pictures).
constexpr int DefaultEncoderQuality = 90;
// Files this small hold no picture worth adding; they are refused, saying so.
constexpr qint64 MinPictureFileSize = 500;

QString LowerExt(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// Smoothly scales a 24-bit picture to the target size. Shrinking, the common
// case, goes through the box-averaged bicubic shrinker, which works on the
// bitmap's own rows without converting them.
Bitmap ScaledTo(const Bitmap& source, QSize target)
{
    if (source.Width() == target.width() && source.Height() == target.height())
        return source;
    Bitmap shrunk;
    if (source.Format() == PixelFormat::pf24bit && target.width() <= source.Width() &&
        target.height() <= source.Height() && ShrinkBicubic24(source, shrunk, target.width(), target.height()))
        return shrunk;
    const QImage scaled =
        source.Image().scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Bitmap::FromQImage(scaled, PixelFormat::pf24bit);
}

// Decodes a JPEG, turned as it is shown, straight to the target size, letting
// the decoder do most of the reduction.
bool DecodeJpegTo(JpegImage& jpeg, QSize target, Bitmap& out)
{
    Bitmap decoded;
    if (!jpeg.DecodeCovering(decoded, target.width(), target.height(), JpegImage::Turn::Upright))
        return false;
    out = ScaledTo(decoded, target);
    return !out.IsEmpty();
}

// Picture files other than JPEG and layered documents, each by its format's
// reader (ReadPictureDrawn); the content decides the format, so a picture
// whose name says otherwise is still read. A photo a camera stored sideways
// is read upright, as a JPEG photo is shown, and measured so. When photos
// are scaled automatically, a picture larger than the limit is read at its
// fitted size.
bool LoadPictureFile(const QString& fileName, Bitmap& out, QString& why)
{
    const QSize limit = PhotoSizeLimit();
    const DrawnSizeOf kept = [limit](QSize stored) {
        if (!AutoScalePhoto || (stored.width() <= limit.width() && stored.height() <= limit.height()))
            return stored;
        return FitToLimit(stored.width(), stored.height(), limit);
    };
    QImage image;
    if (!ReadPictureDrawn(fileName, kept, image, &why, nullptr, JpegImage::Turn::Upright))
        return false;
    // Transparent parts show white, as on a fresh bitmap.
    out = PictureOnWhite(image);
    if (out.IsEmpty())
        why = QStringLiteral("A picture of %1 x %2 pixels cannot be held.").arg(image.width()).arg(image.height());
    return !out.IsEmpty();
}

// Why a file of that many bytes is refused.
QString TooSmallText(qint64 size)
{
    return QStringLiteral("It has %1 bytes; a photo file must have at least %2 bytes.").arg(size).arg(MinPictureFileSize);
}

TDateTime FileDate(const QString& fileName)
{
    return FileDateToDateTime(GetFileDosDate(fileName));
}

// fileBytes: the file's content when it was read whole already, else empty.
// The kinds that carry a camera's date are found by their bytes: a JPEG named
// .png keeps its date of capture.
TDateTime ShootingTime(const QString& fileName, const QByteArray& fileBytes)
{
    const TDateTime fileDate = FileDate(fileName);
    const PictureKind* kind = PictureKindOfFile(fileName);
    if (!kind || (kind->Kind != PictureFileKind::Jpeg && kind->Kind != PictureFileKind::Tiff))
        return fileDate;
    TExifInfo local;
    TExifInfo& exif = ExifReader ? *ExifReader : local;
    if (fileBytes.isEmpty())
        exif.SetImageFileName(fileName);
    else
        exif.SetImageBytes(fileName, fileBytes);
    const QString text = exif.DateTimeOriginal.trimmed();
    return text.isEmpty() ? fileDate : ParseDateTimeLoose(text, fileDate);
}

int AppendImported(const QString& fileName, const JpegImage& jpeg, const QByteArray& fileBytes)
{
    TPhotoHeader1 photo;
    photo.Name.Set(QFileInfo(fileName).completeBaseName().left(30));
    photo.ShootTime = ShootingTime(fileName, fileBytes);
    photo.Photo = jpeg.Bytes();
    photo.Width = jpeg.Width();
    photo.Height = jpeg.Height();
    const int index = AppendPhoto(std::move(photo));
    if (index >= 0)
        AlbumHeader.PhotoCount = PhotoCount;
    return index;
}

bool Encode(const Bitmap& bitmap, int quality, JpegImage& jpeg)
{
    return jpeg.Encode(bitmap, quality);
}

// Scales a JPEG down into the limit when it is larger; errors leave it unchanged.
void ReSizeJpg(JpegImage& jpeg)
{
    const QSize limit = PhotoSizeLimit();
    if (jpeg.UprightWidth() <= limit.width() && jpeg.UprightHeight() <= limit.height())
        return;
    Bitmap scaled;
    JpegImage resized;
    if (DecodeJpegTo(jpeg, FitToLimit(jpeg.UprightWidth(), jpeg.UprightHeight(), limit), scaled) &&
        Encode(scaled, JpegQuality, resized))
        jpeg = resized;
}

PhotoImportResult Failed(const QString& text)
{
    PhotoImportResult r;
    r.ErrorText = text;
    return r;
}

PhotoImportResult Added(int index)
{
    PhotoImportResult r;
    r.Ok = index >= 0;
    r.Index = index;
    if (index < 0)
        r.ErrorText = QStringLiteral("The album holds %1 photos, no more can be added.").arg(MaxPhotos);
    return r;
}

// Whether a file takes the smooth path for the common formats.
bool TakesSmoothPath(const QString& ext, bool allowSmooth)
{
    return AutoScalePhoto && allowSmooth && PictureKindName(ext);
}

// The smooth path for the common formats: drawn straight to the size kept.
// loaded: the file's JPEG when the caller has read it already (never read
// twice), else null.
PhotoImportResult AddPictureEx(const QString& fileName, const QString& ext, const JpegImage* loaded = nullptr)
{
    JpegImage jpeg;
    // A JPEG file is read once: its bytes give the size, the picture and the
    // shooting date. Every other picture is drawn at the size kept.
    JpegImage source;
    if (loaded) {
        source = *loaded;
    } else if (!JpegImage::IsJpegFile(fileName)) {
        Bitmap bitmap;
        QString why;
        if (!LoadPictureFile(fileName, bitmap, why) || !Encode(bitmap, JpegQuality, jpeg))
            return AddPicture(fileName, false);
        return Added(AppendImported(fileName, jpeg, QByteArray()));
    } else if (!source.LoadFromFile(fileName)) {
        return AddPicture(fileName, false);
    }

    const QSize limit = PhotoSizeLimit();
    const int w = source.UprightWidth(), h = source.UprightHeight();
    if (w > limit.width() || h > limit.height()) {
        // The decode comes out at the fitted size.
        Bitmap bitmap;
        if (!DecodeJpegTo(source, FitToLimit(w, h, limit), bitmap) || !Encode(bitmap, JpegQuality, jpeg))
            return AddPicture(fileName, false);
    } else if (source.IsCmyk() || ext != QLatin1String(".jpg")) {
        Bitmap bitmap;
        if (!source.DecodeUpright(bitmap) || !Encode(bitmap, JpegQuality, jpeg))
            return AddPicture(fileName, false);
    } else {
        jpeg = source;  // the file's own bytes, unchanged
    }
    return Added(AppendImported(fileName, jpeg, source.Bytes()));
}

// A photo on its way into the album: a JPEG larger than the limit decoded
// reduced, or any other picture read at the size kept, on the importing
// thread; then fitted and encoded on a worker while the next file is decoded.
struct DecodedPhoto {
    QString FileName;
    QByteArray FileBytes;
    Bitmap Decoded;
    QSize Fitted;
};

struct FittedJpeg {
    bool Ok = false;
    JpegImage Jpeg;
};

FittedJpeg FitAndEncode(const DecodedPhoto& photo, int quality)
{
    FittedJpeg result;
    const Bitmap fitted = ScaledTo(photo.Decoded, photo.Fitted);
    result.Ok = !fitted.IsEmpty() && Encode(fitted, quality, result.Jpeg);
    return result;
}

} // namespace

void AddPictures(const QStringList& files, bool allowSmooth,
                 const std::function<void(int, const PhotoImportResult&)>& added)
{
    struct Pending {
        int File;
        std::shared_ptr<DecodedPhoto> Photo;
    };
    TOrderedJobs<FittedJpeg> jobs;
    std::deque<Pending> pending;
    // The oldest photo handed to a worker enters the album, in the files' order.
    auto takeOldest = [&] {
        const Pending p = pending.front();
        pending.pop_front();
        const FittedJpeg fitted = jobs.TakeOldest();
        added(p.File, fitted.Ok ? Added(AppendImported(p.Photo->FileName, fitted.Jpeg,
                                                       p.Photo->FileBytes))
                                : AddPicture(p.Photo->FileName, false));
    };
    const QSize limit = PhotoSizeLimit();
    const int quality = JpegQuality;
    for (int i = 0; i < files.size(); ++i) {
        const QString& fileName = files.at(i);
        const QString ext = LowerExt(fileName);
        JpegImage source;
        const bool smooth = TakesSmoothPath(ext, allowSmooth) && QFileInfo(fileName).isFile() &&
                            GetFileSize64(fileName) >= MinPictureFileSize;
        const bool jpeg = smooth && JpegImage::IsJpegFile(fileName);
        const bool read = jpeg && source.LoadFromFile(fileName);
        const bool large =
            read && (source.UprightWidth() > limit.width() || source.UprightHeight() > limit.height());
        auto photo = std::make_shared<DecodedPhoto>();
        bool decoded = false;
        if (large) {
            photo->Fitted = FitToLimit(source.UprightWidth(), source.UprightHeight(), limit);
            decoded = source.DecodeCovering(photo->Decoded, photo->Fitted.width(), photo->Fitted.height(),
                                            JpegImage::Turn::Upright);
        } else if (smooth && !jpeg) {
            // Read at the size kept already (AddPictureEx's way); only its encoding is left.
            QString why;
            decoded = LoadPictureFile(fileName, photo->Decoded, why);
            photo->Fitted = QSize(photo->Decoded.Width(), photo->Decoded.Height());
        }
        if (!decoded) {
            // Anything else waits for the photos before it, then goes the usual way.
            while (!pending.empty())
                takeOldest();
            added(i, read ? AddPictureEx(fileName, ext, &source)
                     : smooth && !jpeg ? AddPicture(fileName, false)
                                       : AddPicture(fileName, allowSmooth));
            continue;
        }
        photo->FileName = fileName;
        photo->FileBytes = source.Bytes();
        while (jobs.Running() > jobs.Room())
            takeOldest();
        pending.push_back({i, photo});
        jobs.Start([photo, quality] { return FitAndEncode(*photo, quality); });
    }
    while (!pending.empty())
        takeOldest();
}

bool DecodeBmpBytes(const QByteArray& bytes, QImage& image)
{
    return ReadBmpImage(bytes, image);
}

bool LoadBmpRepaired(const QString& fileName, Bitmap& out, QString* whyRefused)
{
    // The stream reader never trusts the image-size field, so a file whose
    // field disagrees with its dimensions reads as it is.
    return LoadBmpPicture(fileName, out, whyRefused);
}

QSize PhotoSizeLimit()
{
    if (ScaleFor2160P)
        return QSize(3840, 2160);
    QSize screen(1920, 1080);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    return QSize(qMax(screen.width(), 1920), qMax(screen.height(), 1080));
}

QSize FitToLimit(int w, int h, QSize limit)
{
    const double W = limit.width();
    const double H = limit.height();
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    if (h / H > w / W)
        return QSize(static_cast<int>(DelphiRound(w / (h / H))), limit.height());
    return QSize(limit.width(), static_cast<int>(DelphiRound(h / (w / W))));
}

void NormalizeDateSeparators(QChar separator, QString& text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char(' '))
            break;
        if (c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-'))
            c = separator;
    }
}

namespace {

bool ConvertDateTime(const QString& text, QChar sep, TDateTime& out)
{
    QString s = text.trimmed();
    // "2021年5月6日" becomes "2021/5/6/": a separator closing the date is dropped.
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    const qsizetype dateEnd = blank < 0 ? s.size() : blank;
    if (dateEnd > 0 && s.at(dateEnd - 1) == sep)
        s.remove(dateEnd - 1, 1);
    const QLocale locale;
    QDateTime dt = locale.toDateTime(s, QLocale::ShortFormat);
    if (!dt.isValid())
        dt = locale.toDateTime(s, QLocale::LongFormat);
    const QString d = QStringLiteral("yyyy%1M%1d").arg(sep);
    for (const QString& format : {d + QStringLiteral(" H:m:s"), d + QStringLiteral(" H:m"), d,
                                  QStringLiteral("M%1d%1yyyy H:m:s").arg(sep), QStringLiteral("M%1d%1yyyy").arg(sep)}) {
        if (dt.isValid())
            break;
        dt = QDateTime::fromString(s, format);
        if (!dt.isValid()) {
            const QDate date = QDate::fromString(s, format);
            if (date.isValid())
                dt = QDateTime(date, QTime(0, 0));
        }
    }
    if (!dt.isValid())
        return false;
    out = DateTimeFromQt(dt);
    return true;
}

} // namespace

TDateTime ParseDateTimeLoose(const QString& text, TDateTime def)
{
    TDateTime result = def;
    for (QChar sep : {QLatin1Char('-'), QLatin1Char('/')}) {
        QString copy = text;
        NormalizeDateSeparators(sep, copy);
        if (ConvertDateTime(copy, sep, result))
            return result;
    }
    return def;
}

TDateTime ParseShootingTimeEdit(const QString& text, TDateTime def)
{
    TDateTime result = def;
    QString copy = text;
    if (ConvertDateTime(copy, QLatin1Char('-'), result))
        return result;
    copy.replace(QStringLiteral("年"), QStringLiteral("/"));
    copy.replace(QStringLiteral("月"), QStringLiteral("/"));
    copy.replace(QStringLiteral("日"), QStringLiteral("/"));
    return ParseDateTimeLoose(copy, def);
}

const QStringList& PhotoFilePatterns()
{
    static const QStringList patterns = PictureNamePatterns() << QStringLiteral("*.qzl");
    return patterns;
}

QString PhotoFileFilter()
{
    return QStringLiteral("Pictures (") + PhotoFilePatterns().join(QLatin1Char(' ')) +
           QStringLiteral(");;All files (*)");
}

QString PhotoImportFailureText(const QString& fileName, const QString& reason)
{
    if (reason.contains(fileName) || reason.contains(QDir::toNativeSeparators(fileName)))
        return reason;
    // Every refusal of the import gives its reason; a photo taken in and then
    // dropped because its picture would not draw has none of its own.
    return QStringLiteral("Failed to add photo ：") + fileName + QLatin1Char('\n') +
           (reason.isEmpty() ? QStringLiteral("Its picture cannot be decoded.") : reason);
}

PhotoImportResult AddPicture(const QString& fileName, bool allowSmooth)
{
    if (!QFileInfo(fileName).isFile())
        return Failed(QStringLiteral("The file cannot be found."));
    const qint64 size = GetFileSize64(fileName);
    if (size < MinPictureFileSize)
        return Failed(TooSmallText(size));
    const QString ext = LowerExt(fileName);
    if (TakesSmoothPath(ext, allowSmooth))
        return AddPictureEx(fileName, ext);

    // The content decides which reader takes the file, whatever its name says:
    // JPEG data keeps its bytes, every other picture is decoded and encoded as
    // JPEG. A refusal says why: the reader's own reason.
    const QString notEncoded = QStringLiteral("The picture cannot be encoded as a JPEG photo.");
    JpegImage jpeg;
    QByteArray fileBytes;
    if (JpegImage::IsJpegFile(fileName)) {
        if (!jpeg.LoadFromFile(fileName)) {
            const QString text = QStringLiteral("Failed to load images:\"%1\"").arg(fileName);
            return Failed(text + QLatin1Char('\n') + PictureReadRefusal(fileName, jpeg.ErrorText));
        }
        fileBytes = jpeg.Bytes();
    } else {
        Bitmap bitmap;
        // A layered document is flattened as a whole; one that does not read
        // to its end is refused rather than added in part.
        if (ext == QLatin1String(".qzl")) {
            TkdImageVcl document;
            document.AutoSize = false;
            if (!document.LoadPicture(fileName, bitmap))
                return Failed(document.ErrorText.isEmpty() ? QStringLiteral("The layered document cannot be read.")
                                                           : document.ErrorText);
            if (!Encode(bitmap, JpegQuality, jpeg))
                return Failed(notEncoded);
        } else {
            QString why;
            if (!LoadPictureFile(fileName, bitmap, why))
                return Failed(why);
            if (!Encode(bitmap, JpegQuality, jpeg))
                return Failed(notEncoded);
        }
    }
    // The picture must decode; a small reduction is enough to know.
    Bitmap check;
    if (!jpeg.Decode(check, JpegScale::Eighth) || check.Width() == 0 || check.Height() == 0)
        return Failed(jpeg.ErrorText.isEmpty() ? QStringLiteral("The picture cannot be decoded.") : jpeg.ErrorText);
    if (AutoScalePhoto)
        ReSizeJpg(jpeg);
    return Added(AppendImported(fileName, jpeg, fileBytes));
}

int AddBitmapPhoto(const Bitmap& bitmap, const QString& name)
{
    JpegImage jpeg;
    if (bitmap.IsEmpty() || !Encode(bitmap, DefaultEncoderQuality, jpeg))
        return -1;
    TPhotoHeader1 photo;
    photo.Name.Set(name.left(30));
    photo.ShootTime = NowDateTime();
    photo.Photo = jpeg.Bytes();
    photo.Width = bitmap.Width();
    photo.Height = bitmap.Height();
    const int index = AppendPhoto(std::move(photo));
    if (index >= 0)
        AlbumHeader.PhotoCount = PhotoCount;
    return index;
}

bool UpdatePictureData(int index, const Bitmap& bitmap)
{
    if (index < 0 || index >= PhotoCount)
        return false;
    JpegImage jpeg;
    if (!jpeg.Encode(bitmap, JpegQuality))
        return false;
    TPhotoHeader1& photo = Photos[index];
    photo.Photo = jpeg.Bytes();
    photo.Width = bitmap.Width();
    photo.Height = bitmap.Height();
    AlbumModified = true;
    return true;
}

bool AnyPhotoLargerThan(QSize limit)
{
    for (int i = 0; i < PhotoCount; ++i)
        if (Photos[i].Width > limit.width() || Photos[i].Height > limit.height())
            return true;
    return false;
}

bool ShrinkPhotoToLimit(int index, QSize limit)
{
    if (index < 0 || index >= PhotoCount)
        return false;
    const TPhotoHeader1& photo = Photos[index];
    if (photo.Width <= limit.width() && photo.Height <= limit.height())
        return false;
    JpegImage jpeg;
    Bitmap scaled;
    if (!jpeg.LoadFromBytes(photo.Photo) ||
        !DecodeJpegTo(jpeg, FitToLimit(jpeg.UprightWidth(), jpeg.UprightHeight(), limit), scaled))
        return false;
    return UpdatePictureData(index, scaled);
}

QImage ThumbnailFrame(int size)
{
    QImage thumb(size, size, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    QPainter p(&thumb);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, size - 1, size - 1);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(1, 1, size - 3, size - 3);
    return thumb;
}

bool DrawThumbnail(const QByteArray& bytes, int size, bool optimize, QImage& thumbnail)
{
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(bytes) || jpeg.Width() <= 0 || jpeg.Height() <= 0)
        return false;
    const int w = jpeg.UprightWidth();
    const int h = jpeg.UprightHeight();
    const int inner = size - 2;
    QRect target;
    if (w > h) {
        const int s = static_cast<int>(DelphiRound(h / (static_cast<double>(w) / inner)));
        const int top = size / 2 - s / 2;
        target = QRect(QPoint(2, top), QPoint(inner - 1, top + s - 1));
    } else {
        const int s = static_cast<int>(DelphiRound(w / (static_cast<double>(h) / inner)));
        const int left = size / 2 - s / 2;
        target = QRect(QPoint(left, 2), QPoint(left + s - 1, inner - 1));
    }
    Bitmap decoded;
    if (!jpeg.DecodeCovering(decoded, target.width(), target.height(), JpegImage::Turn::Upright))
        return false;

    QImage thumb = ThumbnailFrame(size);
    QPainter p(&thumb);
    p.setRenderHint(QPainter::SmoothPixmapTransform, optimize);
    p.drawImage(target, decoded.Image());
    p.end();
    thumbnail = thumb;
    return true;
}

QThreadPool& ThumbnailPool()
{
    static QThreadPool pool;
    static const bool sized = (pool.setMaxThreadCount(UsableCores()), true);
    (void)sized;
    return pool;
}

bool GetZoomBmp(int index, int size, bool optimize, QImage& thumbnail)
{
    if (index < 0 || index >= PhotoCount || size < 8)
        return false;
    // Nearly all the time of a thumbnail goes into decoding the photo's JPEG
    // data, so when the photo list is built from the first photo to the last,
    // the thumbnails of the next photos are drawn ahead on the workers. A photo
    // that fails is removed and the same index asked again, now holding the next.
    static ThumbnailQueue ahead;
    static int lastIndex = -1;
    const bool inOrder = index == 0 || index == lastIndex + 1 || index == lastIndex;
    lastIndex = index;
    if (ahead.Size() != size || ahead.Optimize() != optimize)
        ahead.Reset(size, optimize);

    QImage drawn;
    const bool ok = ahead.Take(Photos[index].Photo, drawn);
    if (ok)
        thumbnail = drawn;

    if (!inOrder) {
        ahead.Reset(size, optimize);
        return ok;
    }
    // What lies outside the next photos is forgotten (work still running
    // finishes on its own and is dropped).
    const int from = index + 1;
    const int end = std::min(PhotoCount, from + 2 * UsableCores());
    ahead.Keep([&](const QByteArray& bytes) {
        for (int j = from; j < end; ++j)
            if (bytes.constData() == Photos[j].Photo.constData() && bytes.size() == Photos[j].Photo.size())
                return true;
        return false;
    });
    for (int j = from; j < end; ++j)
        ahead.Add(Photos[j].Photo);
    return ok;
}
