/*
 * Builds a scene data file in one pass: a fixed record, the background's bytes if it is embedded,
 * then the photos in album order. The two public writers differ only in the entry kind they hand
 * to WriteSceneData, which settles the background first because the record ahead of it carries its
 * size and flags. Photos are decoded, scaled and encoded as jobs, while the calling thread takes
 * the results oldest first and does all the writing. A photo that cannot be prepared is stored as
 * it came, but an exception or a failed write ends the whole file with false.
 */
#include "scenes/SceneDataFiles.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "imaging/Resample.h"
#include "media/GifFrames.h"
#include "media/VideoReader.h"
#include "platform/BmpStream.h"
#include "platform/Canvas.h"
#include "platform/FileBytes.h"
#include "platform/JpegImage.h"
#include "platform/OrderedJobs.h"
#include "platform/WriteFailure.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSize>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

constexpr int TextureQuality = 96;
// Background pictures beyond this are not read into memory.
constexpr qint64 MaxMediaFileBytes = qint64(1) << 30;

// The hourglass while a writer runs, on every way out; nothing without a
// GUI application.
class TBusyCursor {
public:
    // The cast gives null both without an application and with a console one, and set_ then stays
    // false. Override cursors form a stack, so the destructor may pop only what this object
    // pushed.
    TBusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            set_ = true;
        }
    }
    ~TBusyCursor()
    {
        if (set_)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and pop an entry belonging to someone else.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool set_ = false;
};

// A dot counts only after the last slash of either kind: "a.b/pic" becomes "a.b/pic.jpg", not
// "a.jpg". With neither dot nor slash both positions are -1 and ext is simply appended.
QString WithExt(const QString& fileName, const QString& ext)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? fileName.left(dot) : fileName) + ext;
}

// The smallest power of two from 32 that holds side, at most 1024.
int PowerSide(int side, int smallest, int largest)
{
    // Doubling from 32, a side of 300 passes 64, 128 and 256 and stops at 512. Zero or a negative
    // side gives smallest. The cap is exact only when largest is smallest times a power of two.
    int s = smallest;
    while (s < side && s < largest)
        s *= 2;
    return s;
}

// The picture scaled into a new 24-bit bitmap of width x height: by smooth
// drawing or by the cubic shrink.
bool ScaleInto(const Bitmap& source, Bitmap& target, int width, int height, bool smooth)
{
    // A picture already of the target size skips resampling and only changes its pixel format.
    if (source.Width() == width && source.Height() == height) {
        target = source;
        target.SetPixelFormat(PixelFormat::pf24bit);
        return !target.IsEmpty();
    }
    if (smooth) {
        // The bitmap may start unfilled because the draw below covers every pixel of it.
        target = Bitmap::Unfilled(width, height, PixelFormat::pf24bit);
        if (target.IsEmpty())
            return false;
        Canvas canvas(target);
        canvas.StretchDraw(QRect(0, 0, width, height), source, StretchMode::Smooth);
        return true;
    }
    // The source is const and may have another format, so the conversion to the 24-bit pixels
    // ShrinkBicubic24 works on is done on a second bitmap.
    Bitmap src = source;
    if (src.Format() != PixelFormat::pf24bit)
        src.SetPixelFormat(PixelFormat::pf24bit);
    return ShrinkBicubic24(src, target, width, height);
}

// dst is assigned only after the encoder succeeded; a failed encoding leaves its old content.
bool EncodeJpeg(const Bitmap& bitmap, QByteArray& dst)
{
    JpegImage out;
    if (!out.Encode(bitmap, TextureQuality))
        return false;
    dst = out.Bytes();
    return !dst.isEmpty();
}

// Two percent of the longer side, rounded to the nearest pixel: 1920 x 1080 gives 38.4 + 0.5, cut
// to 38. A longer side below 25 gives 0, which FillWhiteBands takes as no band.
int WhiteBorderWidth(int width, int height)
{
    return static_cast<int>(DelphiTrunc(std::max(width, height) * 0.02 + 0.5));
}

// Four white bands of b pixels along the edges.
void FillWhiteBands(Bitmap& bitmap, int b)
{
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    if (w <= 0 || h <= 0 || b <= 0)
        return;
    Canvas canvas(bitmap);
    const TColor white = RgbColor(255, 255, 255);
    canvas.SetPixels(QRect(0, 0, w, b), white);
    canvas.SetPixels(QRect(0, h - b, w, b), white);
    canvas.SetPixels(QRect(0, 0, b, h), white);
    canvas.SetPixels(QRect(w - b, 0, b, h), white);
}

void ReportProgress(const TSceneFileHooks& hooks, int done, int total)
{
    if (!hooks.Progress)
        return;
    try {
        hooks.Progress(done, total);
    } catch (...) {
        // A progress display that fails does not stop the scene.
    }
}

// The background of the record: measured, embedded as a texture (still) or
// referenced by name or converted (animated). A background that cannot be
// used is dropped.
void ResolveMedia(TSceneBackRecord& record, QByteArray& media, const TSceneOption& option, bool noDialog,
                  const TSceneFileHooks& hooks)
{
    // Cleared first, so that every early return below leaves a record without a background. Sizes
    // and Tile may already be filled at such a return; HasMedia, set last, is what decides.
    record.HasMedia = 0;
    record.MediaSize = 0;
    record.MediaName.Clear();
    media.clear();
    if (!option.UseBkPic)
        return;
    const QString bkPic = option.BkPic.Get();
    int width = 0;
    int height = 0;
    bool animated = false;
    if (bkPic.isEmpty() || !GetMediaSize(bkPic, width, height, animated))
        return;
    record.MediaWidth = width;
    record.MediaHeight = height;
    record.IsVideo = animated ? 1 : 0;
    record.Tile = 0;
    QString name;
    if (animated) {
        // An animated background tiles only if both sides are among these powers of two: 128 x 64
        // does, 512 x 256 does not.
        auto pow2 = [](int s) { return s == 32 || s == 64 || s == 128 || s == 256; };
        record.Tile = pow2(width) && pow2(height) ? 1 : 0;
        name = bkPic;
        QString target = WithExt(bkPic, QStringLiteral(".qzv"));
        // target goes to the hook by reference, so the hook may pick another file than the one
        // proposed here. NotOffered leaves media empty, and the record then ends with HasMedia 1
        // and MediaSize 0: a background known by name alone.
        const TVideoOffer offer =
            !noDialog && hooks.ConvertVideo ? hooks.ConvertVideo(bkPic, target) : TVideoOffer::NotOffered;
        if (offer == TVideoOffer::Declined)
            return;
        if (offer == TVideoOffer::Converted) {
            // A converted file that is missing, empty or too large drops the background; there is
            // no falling back to the unconverted source.
            if (ReadFileBytes(target, MaxMediaFileBytes, media) != FileBytesResult::Read || media.isEmpty()) {
                media.clear();
                return;
            }
            name = target;
        }
    } else {
        // A still tiles below 90,000 pixels: 299 x 300 is 89,700 and tiles, 300 x 300 does not.
        // The product is taken in 64 bits so large sides cannot overflow.
        record.Tile = static_cast<long long>(width) * height < 90000 ? 1 : 0;
        // The texture is made from the picture itself; its name then takes the
        // texture's extension (".jpeg" and ".bmp" of 24 bits become ".jpg").
        name = bkPic;
        if (!MakeTextureFile(name, media) || media.isEmpty()) {
            media.clear();
            return;
        }
    }
    // A name that does not fit its field is refused, never cut.
    if (!record.MediaName.Set(name)) {
        media.clear();
        record.MediaName.Clear();
        return;
    }
    // The size fits 32 bits: a video is held to MaxMediaFileBytes, and a still is a texture of at
    // most 1024 x 1024.
    record.MediaSize = static_cast<std::uint32_t>(media.size());
    record.HasMedia = 1;
}

// Square entries are a byte count and a JPEG; Stage entries are a TScenePhotoEntry, a JPEG and,
// when asked for, a mask.
enum class TEntryKind { Square, Stage };

// One photo made ready for its entry; Ok is false when making it threw.
struct TPreparedPhoto {
    QByteArray Jpeg;
    TScenePhotoEntry Entry{};
    // The texture size stays 0 x 0 for Square entries and for Stage photos stored unprepared.
    int TexWidth = 0;
    int TexHeight = 0;
    bool Ok = false;
};

// Success is reported only after the commit, and photoIndex moves only then, so after a failure
// the caller still holds the scene's first photo.
bool WriteSceneData(const QString& fileName, const TSceneOption& option, int& photoIndex, bool noDialog,
                    TEntryKind kind, bool withMask, const TSceneFileHooks& hooks)
{
    const TBusyCursor busy;
    try {
        // The count is held to the table's real size, which keeps every index into Photos below
        // within range.
        const int photos = std::clamp(PhotoCount, 0, static_cast<int>(Photos.size()));
        // An index equal to the count is accepted: n becomes 0 and the file holds just the record
        // and the background.
        if (photoIndex < 0 || photoIndex > photos)
            return false;
        int n = std::max(0, option.PicCnt);
        // With 10 photos, index 7 and PicCnt 5 the sum 12 exceeds 10, so n becomes 3. The sum is
        // 64-bit because PicCnt may be large enough to overflow an int.
        if (static_cast<long long>(photoIndex) + n > photos)
            n = photos - photoIndex;

        TOutputFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // A short write counts as failure. Empty data passes without a write, as an absent
        // background or mask has nothing to store.
        auto put = [&file](const void* data, qint64 size) {
            return size == 0 || file.write(static_cast<const char*>(data), size) == size;
        };

        // The record goes to the file as raw memory, so it is value-initialised and no field is
        // written with an indeterminate value.
        TSceneBackRecord record{};
        record.ColorTop = option.BackColor;
        record.ColorBottom = option.BackColor2;
        // Percent to fraction: 50 becomes 0.5.
        record.FloorAlpha = static_cast<float>(option.DeskAlpha) / 100.0f;
        record.FloorFront = option.DeskCor1;
        record.FloorBack = option.DeskCor2;
        // The field is one byte wide, so only the low byte is kept: 258 would be stored as 2.
        record.MediaStyle = static_cast<std::uint8_t>(option.BackType & 0xFF);
        record.SpinSpeed = option.RcSpeed;
        record.NoGradient = option.FrBackHide ? 1 : 0;
        QByteArray media;
        ResolveMedia(record, media, option, noDialog, hooks);
        // The count must be in the record before it is written, and it is the clamped n, not
        // PicCnt, so it matches the entries that follow.
        record.ImageCount = static_cast<std::uint32_t>(n);
        if (!put(&record, sizeof record) || !put(media.constData(), media.size()))
            return false;
        // Releases the background, possibly a very large buffer, before the photos start to take
        // memory.
        media = QByteArray();

        const bool border = option.Set2Visible != 0 && option.Set2Checked != 0;
        const bool showAll = option.ShowAllPhoto != 0;
        // Read once here, so that all photos of one file are scaled the same way and the jobs do
        // not read the global setting.
        const bool autoScale = AutoScalePhoto;
        // Each photo is decoded, scaled and encoded on a worker while the file
        // takes the photos before it in order; a few are in hand at once.
        TOrderedJobs<TPreparedPhoto> jobs(hooks.Workers);
        // Photos handed out so far. The loop index below counts those taken back, and the
        // difference is what is in hand.
        int started = 0;
        auto startNext = [&] {
            // The job gets its own QByteArray by value and never reaches into the Photos table
            // from a worker.
            const QByteArray photo = Photos[static_cast<std::size_t>(photoIndex + started)].Photo;
            ++started;
            // Captures are by value because the job can outlive this call of startNext. It is
            // noexcept: a failure travels back as Ok being false.
            jobs.Start([photo, kind, border, showAll, autoScale]() noexcept {
                TPreparedPhoto prepared;
                try {
                    // MakeStageJpeg takes the texture height before the width; swapping the two
                    // would compile and give masks of the wrong shape.
                    if (kind == TEntryKind::Square)
                        MakeSquareJpeg(photo, prepared.Jpeg, showAll, RgbColor(255, 255, 255), autoScale);
                    else
                        MakeStageJpeg(photo, prepared.Jpeg, prepared.Entry, border, prepared.TexHeight,
                                      prepared.TexWidth, autoScale);
                    prepared.Ok = true;
                } catch (...) {
                    prepared.Ok = false;
                }
                return prepared;
            });
        };
        // Photos of one texture size share one mask: it is encoded once.
        QSize maskSize;
        // Belongs to maskSize, which starts as Qt's invalid -1 x -1, so the first photo always
        // makes a mask. Only the latest size is kept: photos of sizes A, A, B, A encode three
        // masks.
        QByteArray maskBytes;
        ReportProgress(hooks, 0, n);
        for (int i = 0; i < n; ++i) {
            // Jobs are started in photo order and taken oldest first, so the i-th result is the
            // i-th photo, whichever worker finishes first.
            while (started < n && jobs.Running() <= jobs.Room())
                startNext();
            TPreparedPhoto prepared = jobs.TakeOldest();
            // This is the case of an exception. A photo that merely does not decode comes back
            // with Ok true and its source bytes.
            if (!prepared.Ok)
                return false;
            const QByteArray& jpeg = prepared.Jpeg;
            if (kind == TEntryKind::Square) {
                const std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
                if (!put(&size, sizeof size) || !put(jpeg.constData(), jpeg.size()))
                    return false;
            } else {
                TScenePhotoEntry& entry = prepared.Entry;
                int texWidth = prepared.TexWidth;
                int texHeight = prepared.TexHeight;
                QByteArray mask;
                if (withMask) {
                    // A photo stored unprepared gets a mask of its own size.
                    if (texWidth <= 0 || texHeight <= 0) {
                        // Where these are zero too, MakeRimMask returns nothing and the entry goes
                        // out without a mask.
                        texWidth = entry.Width;
                        texHeight = entry.Height;
                    }
                    if (maskSize != QSize(texWidth, texHeight)) {
                        maskSize = QSize(texWidth, texHeight);
                        maskBytes = MakeRimMask(texWidth, texHeight);
                    }
                    mask = maskBytes;
                }
                // Flag and byte count are set together and only for real mask bytes, so the entry
                // never announces a mask that does not follow.
                if (!mask.isEmpty()) {
                    entry.HasMask = 1;
                    entry.MaskSize = static_cast<std::uint32_t>(mask.size());
                }
                // The entry goes first, since its JpegSize and MaskSize are what separate the two
                // byte runs behind it.
                if (!put(&entry, sizeof entry) || !put(jpeg.constData(), jpeg.size())
                    || !put(mask.constData(), mask.size()))
                    return false;
            }
            ReportProgress(hooks, i + 1, n);
        }
        if (!file.commit(NoStop))
            return false;
        photoIndex += n;
        return true;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        return false;
    }
}

}  // namespace

// One object for the whole program, made on first use and returned by reference: hooks assigned
// through it reach every later writer call that leaves out its hooks argument.
TSceneFileHooks& SceneFileHooks()
{
    static TSceneFileHooks hooks;
    return hooks;
}

// Rounds up to the next side, but stops at 2048: 1000 gives 1024, 1025 gives 2048, and 4000 also
// gives 2048.
int SquareTextureSide(int side)
{
    if (side <= 256)
        return 256;
    if (side <= 512)
        return 512;
    return side > 1024 ? 2048 : 1024;
}

// The bound of 1080 lets a photo 1080 high shrink slightly to 1024 instead of growing to 2048;
// 1081 is the first height to get 2048.
int StageTextureHeight(int height)
{
    if (height <= 256)
        return 256;
    if (height <= 512)
        return 512;
    return height > 1080 ? 2048 : 1024;
}

int BackgroundTextureSide(int side)
{
    return PowerSide(side, 32, 1024);
}

bool GetMediaSize(const QString& fileName, int& width, int& height, bool& animated)
{
    width = 0;
    height = 0;
    animated = false;
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName);
    // A GIF is opened through the frame reader because its frame count decides: one frame makes it
    // a still, two or more an animation.
    if (ext == QLatin1String(".gif")) {
        TqzGifFrames gif;
        if (!gif.LoadFromFile(fileName) || gif.FrameCount < 1)
            return false;
        width = gif.FrameWidth;
        height = gif.FrameHeight;
        animated = gif.FrameCount >= 2;
        return width > 0 && height > 0;
    }
    if (PictureKindTaken(fileName)) {
        // As the picture stands once read: upright (ReadChosenPicture).
        return GetImageSizeGdiPlus(fileName, width, height) && width > 0 && height > 0;
    }
    // Whatever is neither a GIF nor a known picture is tried as a video. It must yield its first
    // frame, whose size is the size reported.
    TqzVideoReader video;
    Bitmap frame;
    const bool ok = video.Open(fileName) && video.GetFrame(0, frame) && !frame.IsEmpty();
    // Closed on failure too: the file may have opened without giving a frame.
    if (video.Opened)
        video.Close();
    if (!ok)
        return false;
    width = frame.Width();
    height = frame.Height();
    animated = true;
    return true;
}

// fileName is input and result: the picture is read under the old name and the extension changes
// only once the texture has been made.
bool MakeTextureFile(QString& fileName, QByteArray& stream)
{
    try {
        const QString ext = FileKindExtension(fileName);
        Bitmap picture;
        QSize stored;  // the picture's own size, upright; a GIF or BMP is read whole
        if (ext == QLatin1String(".gif")) {
            TqzGifFrames gif;
            if (!gif.LoadFromFile(fileName) || !gif.CopyFrame(0, picture) || picture.IsEmpty())
                return false;
            if (gif.HasAlpha) {
                // Transparent pixels fully clear, every other one opaque.
                picture.SetPixelFormat(PixelFormat::pf32bit);
                for (int y = 0; y < picture.Height(); ++y) {
                    // Four bytes a pixel with alpha last. Alpha 127 becomes 0 and 128 becomes 255,
                    // leaving no half-transparent edge.
                    std::uint8_t* p = picture.ScanLine(y);
                    for (int x = 0; x < picture.Width(); ++x)
                        p[4 * x + 3] = p[4 * x + 3] < 128 ? 0 : 255;
                }
            } else {
                picture.SetPixelFormat(PixelFormat::pf24bit);
            }
        } else if (ext == QLatin1String(".bmp")) {
            if (!ReadChosenBmp(fileName, picture, BmpMaxSide))
                return false;
        } else {
            // Upright, as every picture from outside stands; no larger than
            // its texture: a picture drawn at more than half its size is
            // read whole and shrunk below, as the album's photos are.
            const DrawnSizeOf texture = [](QSize size) {
                return QSize(BackgroundTextureSide(size.width()), BackgroundTextureSide(size.height()));
            };
            QImage image;
            // image may come back reduced, so the picture's own size is fetched separately into
            // stored.
            if (!ReadChosenPicture(fileName, ReducedOrWhole(texture), image, nullptr, &stored))
                return false;
            picture = Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : PixelFormat::pf24bit);
        }
        if (picture.IsEmpty())
            return false;
        if (picture.Format() != PixelFormat::pf32bit)
            picture.SetPixelFormat(PixelFormat::pf24bit);
        // Still unset after the GIF and BMP branches, where the bitmap itself has the full size.
        if (stored.isEmpty())
            stored = QSize(picture.Width(), picture.Height());
        // Sides come from the stored size, as a reduced image could lead to a smaller texture.
        // Each is rounded on its own, so proportions change: 300 x 100 becomes 512 x 128.
        const int w = BackgroundTextureSide(stored.width());
        const int h = BackgroundTextureSide(stored.height());
        Bitmap texture;
        // Pictures with alpha take the BMP way because JPEG cannot hold transparency.
        if (picture.Format() == PixelFormat::pf32bit) {
            if (!ResampleBicubic32(picture, texture, w, h))
                return false;
            stream = WriteBmpStream(texture);
            fileName = WithExt(fileName, QStringLiteral(".bmp"));
        } else {
            if (!ShrinkBicubic24(picture, texture, w, h) || !EncodeJpeg(texture, stream))
                return false;
            fileName = WithExt(fileName, QStringLiteral(".jpg"));
        }
        return !stream.isEmpty();
    } catch (...) {
        return false;
    }
}

// Only complete success returns early; every failure, exceptions included, falls through to the
// copy at the end.
void MakeSquareJpeg(const QByteArray& src, QByteArray& dst, bool showAll, TColor padColor, bool autoScale)
{
    try {
        JpegImage jpeg;
        if (jpeg.LoadFromBytes(src) && jpeg.UprightWidth() > 0 && jpeg.UprightHeight() > 0) {
            const int w = jpeg.UprightWidth();
            const int h = jpeg.UprightHeight();
            // Padding needs a square as long as the longer side, cropping one as long as the
            // shorter.
            const int square = showAll ? std::max(w, h) : std::min(w, h);
            const int side = SquareTextureSide(square);
            // Decode no smaller than the texture asks of the square.
            const long long needW = (static_cast<long long>(side) * w + square - 1) / square;
            const long long needH = (static_cast<long long>(side) * h + square - 1) / square;
            // Smooth drawing reads 32-bit pixels as they are, the cubic shrink
            // 24-bit ones: the photo is decoded and squared in them.
            const PixelFormat format = autoScale ? PixelFormat::pf32bit : PixelFormat::pf24bit;
            Bitmap photo;
            // The request is capped at the photo's own size, which also makes the narrowing to int
            // lossless.
            if (jpeg.DecodeCovering(photo, static_cast<int>(std::min<long long>(needW, w)),
                                    static_cast<int>(std::min<long long>(needH, h)), JpegImage::Turn::Upright, format)) {
                const int pw = photo.Width();
                const int ph = photo.Height();
                Bitmap squared;
                if (showAll) {
                    // Measured on the decoded bitmap, whose size may differ from the one asked
                    // for.
                    const int s = std::max(pw, ph);
                    squared = Bitmap(s, s, format);
                    squared.Fill(padColor);
                    // Centres the photo on the padding: 400 x 300 in a square of 400 is drawn at
                    // (0, 50).
                    Canvas(squared).Draw((s - pw) / 2, (s - ph) / 2, photo);
                } else {
                    const int s = std::min(pw, ph);
                    squared = Bitmap::Unfilled(s, s, format);
                    // Negative offsets push the surplus outside the bitmap: 400 x 300 in a square
                    // of 300 is drawn at (-50, 0), losing 50 columns on each side.
                    Canvas(squared).Draw(-((pw - s) / 2), -((ph - s) / 2), photo);
                }
                Bitmap texture;
                if (!squared.IsEmpty() && ScaleInto(squared, texture, side, side, autoScale) && EncodeJpeg(texture, dst))
                    return;
            }
        }
    } catch (...) {
    }
    dst = src;
}

void MakeStageJpeg(const QByteArray& src, QByteArray& dst, TScenePhotoEntry& entry, bool border, int& texHeight,
                   int& texWidth, bool autoScale)
{
    // Zeros are the sign for "stored unprepared"; they are replaced only after the texture is
    // encoded, and WriteSceneData tests for them when it sizes the mask.
    texWidth = 0;
    texHeight = 0;
    try {
        JpegImage jpeg;
        if (jpeg.LoadFromBytes(src) && jpeg.UprightWidth() > 0 && jpeg.UprightHeight() > 0) {
            // Set before decoding, so the entry keeps the photo's own size even if the source
            // bytes end up being stored.
            entry.Width = jpeg.UprightWidth();
            entry.Height = jpeg.UprightHeight();
            // The sides are chosen separately, so 1920 x 1080 is stretched to 2048 x 1024; the
            // true proportions survive only in entry.
            const int tw = SquareTextureSide(jpeg.UprightWidth());
            const int th = StageTextureHeight(jpeg.UprightHeight());
            Bitmap photo;
            // Decoded straight into the pixels the scaling reads, as above.
            if (jpeg.DecodeCovering(photo, std::min(tw, jpeg.UprightWidth()), std::min(th, jpeg.UprightHeight()),
                                    JpegImage::Turn::Upright, autoScale ? PixelFormat::pf32bit : PixelFormat::pf24bit)) {
                // The bands are painted before scaling and over the photo's edge pixels, so they
                // are stretched with it and add nothing to its size.
                if (border) {
                    // The band keeps its share of the photo when it was decoded smaller.
                    const int b = WhiteBorderWidth(jpeg.UprightWidth(), jpeg.UprightHeight());
                    FillWhiteBands(photo, photo.Width() == jpeg.UprightWidth()
                                              ? b
                                              : std::max(1, static_cast<int>(DelphiRound(
                                                                static_cast<double>(b) * photo.Width() / jpeg.UprightWidth()))));
                }
                Bitmap texture;
                if (ScaleInto(photo, texture, tw, th, autoScale) && EncodeJpeg(texture, dst)) {
                    texWidth = tw;
                    texHeight = th;
                    entry.JpegSize = static_cast<std::uint32_t>(dst.size());
                    return;
                }
            }
        }
    } catch (...) {
    }
    // The byte count must follow dst here as well, or the reader would look for the next entry in
    // the wrong place.
    dst = src;
    entry.JpegSize = static_cast<std::uint32_t>(dst.size());
}

QByteArray MakeRimMask(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    Bitmap mask = Bitmap::Filled(width, height, PixelFormat::pf8bit, 0);
    if (mask.IsEmpty())
        return {};
    // White rows run from 3 to height - 4. The width test keeps width - 6 positive before it
    // becomes unsigned; a side of 6 or less leaves the mask all black. At width 256 each row gets
    // 250 white bytes.
    for (int y = 3; y < height - 3 && width > 6; ++y)
        std::memset(mask.ScanLine(y) + 3, 255, static_cast<std::size_t>(width - 6));
    QByteArray bytes;
    if (!EncodeGrayGif(mask, bytes))
        return {};
    return bytes;
}

bool WriteSceneFile(const QString& fileName, const TSceneOption& option, int& photoIndex, bool noDialog,
                    const TSceneFileHooks& hooks)
{
    return WriteSceneData(fileName, option, photoIndex, noDialog, TEntryKind::Square, false, hooks);
}

bool WriteStageFile(const QString& fileName, const TSceneOption& option, bool withMask, bool noDialog,
                    int& photoIndex, const TSceneFileHooks& hooks)
{
    // The order of noDialog and photoIndex differs between the two functions, so arguments cannot
    // be passed on by position.
    return WriteSceneData(fileName, option, photoIndex, noDialog, TEntryKind::Stage, withMask, hooks);
}
