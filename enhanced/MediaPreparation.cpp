/*
 * Gets photos, layer pictures and videos ready for an album: it classifies files by kind, copies
 * them in pieces, fits and re-encodes JPEGs, converts videos to QZV and pads layer bitmaps. The
 * routines share no state; results come back through reference parameters. The photo routines
 * follow one path: load the bytes, work out the target size from the upright picture, decode near
 * that size, resample and encode. The two that write files store the original bytes instead when
 * neither size nor content calls for a change.
 */
#include "enhanced/MediaPreparation.h"

#include "album/AlbumModel.h"
#include "album/ChosenPicture.h"
#include "album/PackagedPhoto.h"
#include "album/PictureRoutines.h"
#include "imaging/Resample.h"
#include "imaging/TextOutline.h"
#include "media/QzvVideo.h"
#include "media/SheetLayout.h"
#include "media/VideoReader.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---- Media kinds and frame layouts -------------------------------------------

bool MediaKindOfFile(const QString& fileName, int& kind)
{
    struct Row {
        const char* ext;
        int kind;
    };
    static constexpr Row Table[] = {
        {".bmp", MediaKindBmp},   {".jpg", MediaKindJpeg},   {".jpeg", MediaKindJpeg}, {".gif", MediaKindGif},
        {".bmpex", MediaKindBmpex}, {".avi", MediaKindVideo}, {".mpg", MediaKindVideo}, {".mpeg", MediaKindVideo},
        {".flv", MediaKindVideo}, {".vob", MediaKindVideo},  {".mov", MediaKindVideo},  {".wmv", MediaKindVideo},
        {".asf", MediaKindVideo}, {".dat", MediaKindVideo},  {".3gp", MediaKindVideo},  {".mp4", MediaKindVideo},
        {".f4v", MediaKindVideo}, {".qzv", MediaKindQzv},
    };
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName);
    // The comparison is exact, so it relies on the extension arriving in lower case with its dot.
    // When no row matches, kind keeps the caller's value.
    for (const Row& row : Table) {
        if (ext == QLatin1String(row.ext)) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

void GetActImageInfo(const QString& fileName, int& kind, int& frameWidth, int& frameHeight, int& delay)
{
    // MediaKindOfFile runs first, so kind is set for every recognised file. Only a BMP or JPEG has
    // a frame layout read from its name; for other files the two sizes and the delay keep the
    // caller's values, which must therefore be set beforehand.
    if (!MediaKindOfFile(fileName, kind) || (kind != MediaKindBmp && kind != MediaKindJpeg))
        return;
    SheetLayoutFromName(fileName, frameWidth, frameHeight, delay);
}

// ---- Size limits ---------------------------------------------------------------

bool IsMediaTooLarge(const QString& fileName)
{
    const QFileInfo info(fileName);
    // A missing file or a folder answers false and is left for the later open to report.
    // CopyFileToFile checks the limit again on the file it has opened.
    return info.isFile() && info.size() > MaxMediaFileBytes;
}

QString MediaTooLargeText(const QString& fileName)
{
    return QStringLiteral("The file ") + fileName
           + QStringLiteral(" is 4 GB or larger and cannot be stored in the album.");
}

// ---- Copying media into the data file -----------------------------------------

bool CopyFileToFile(QIODevice& target, const QString& sourceFile, QString& errorText,
                    const std::function<void(int percent)>& progress)
{
    const QString readFailed = QStringLiteral("Read the file: ") + sourceFile + QStringLiteral(" failed!");
    // Where the copy goes cannot be written: the file and the system's reason.
    const auto writeFailed = [&target] {
        // Only a file device has a name and a system reason to report; for another device, such as
        // a memory buffer, the plain text has to do.
        const auto* file = qobject_cast<const QFileDevice*>(&target);
        return file ? WriteFailureText(QStringLiteral("Failed to write file data!"), file->fileName(), DeviceReason(*file))
                    : QStringLiteral("Failed to write file data!");
    };
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly)) {
        errorText = readFailed;
        return false;
    }
    const qint64 size = source.size();
    if (size > MaxMediaFileBytes) {
        errorText = MediaTooLargeText(sourceFile);
        return false;
    }
    const qint64 pieces = size / MediaCopyPieceBytes;
    const qint64 rest = size % MediaCopyPieceBytes;
    QByteArray buffer;
    // A file smaller than one piece gets a buffer of just its own size and is copied as the rest
    // alone. An empty file needs no buffer and no copy, yet still ends in success.
    buffer.resize(static_cast<qsizetype>(std::min(size, MediaCopyPieceBytes)));
    auto copy = [&](qint64 bytes) {
        // A short read is a failure, so a source that shrinks during the copy is reported instead
        // of being stored short. Pieces already written stay in the target, and cleaning them up
        // is left to the caller.
        if (source.read(buffer.data(), bytes) != bytes) {
            errorText = readFailed;
            return false;
        }
        if (target.write(buffer.constData(), bytes) != bytes) {
            errorText = writeFailed();
            return false;
        }
        return true;
    };
    for (qint64 i = 0; i < pieces; ++i) {
        if (!copy(MediaCopyPieceBytes))
            return false;
        // The division cannot be by zero, since the loop runs only when the size holds at least
        // one whole piece. The product is taken in 64 bits before the cast to int.
        if (progress)
            progress(static_cast<int>((i + 1) * MediaCopyPieceBytes * 100 / size));
    }
    if (rest > 0 && !copy(rest))
        return false;
    // A file keeps what it was given in its own buffer: a full disk shows
    // only when that buffer is written out.
    if (auto* file = qobject_cast<QFileDevice*>(&target); file && !file->flush()) {
        errorText = writeFailed();
        return false;
    }
    if (progress)
        progress(100);
    return true;
}

// ---- Album photos ------------------------------------------------------------

void FitPhotoSize(int width, int height, int maxWidth, int maxHeight, int& newWidth, int& newHeight)
{
    // The outputs start as the original size, so a picture that already fits is never enlarged,
    // and a side or limit of zero or less passes through unchanged.
    newWidth = width;
    newHeight = height;
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight))
        return;
    const long double ratioX = static_cast<long double>(width) / maxWidth;
    const long double ratioY = static_cast<long double>(height) / maxHeight;
    // The side further over its limit takes that limit and the other is divided by the same ratio:
    // 3000 x 2000 into 1200 x 1000 has ratios 2.5 and 2, giving 1200 x 800. The minimum of 1 keeps
    // thin strips alive: 5000 x 2 into 1000 x 1000 would otherwise round 0.4 down to 0.
    if (ratioX >= ratioY) {
        newWidth = maxWidth;
        newHeight = static_cast<int>(std::max<std::int64_t>(1, DelphiRound(height / ratioX)));
    } else {
        newWidth = static_cast<int>(std::max<std::int64_t>(1, DelphiRound(width / ratioY)));
        newHeight = maxHeight;
    }
}

// Ends in one of three ways: the original bytes, a scaled and re-encoded copy, or, when decoding,
// scaling or encoding fails, the original bytes with result.Warning set. Only a failed save
// returns false, so a caller must look at Warning as well. Until a new copy is saved, result holds
// the size from the photo table.
bool ReSizePhotoToJpg(const TPhotoHeader1& photo, int index, int maxWidth, int maxHeight, const QString& fileName,
                      bool keepOriginal, TPhotoScaling scaling, int quality, TPhotoScaleResult& result,
                      QString& errorText)
{
    result = TPhotoScaleResult{};
    result.Width = photo.Width;
    result.Height = photo.Height;
    auto writeUnchanged = [&] { return SaveWholeFile(fileName, photo.Photo, errorText); };
    // A photo cut short or otherwise damaged, or one its EXIF orientation
    // turns, is never passed on as it is (PhotoPackedAsIs): the players would
    // meet the damage or draw it sideways. It is stored upright, as what of it
    // decodes.
    JpegImage jpeg;
    const bool loaded = jpeg.LoadFromBytes(photo.Photo);
    // Qt builds its 270 degree turn and the mirrored quarter turns from the Rotate90 flag too, so
    // one test finds each orientation that swaps the sides. A table size of 4000 x 3000 is then
    // shown as 3000 x 4000; half turns and mirrorings keep the sides.
    const bool quarter = loaded && jpeg.ExifTurn().testFlag(QImageIOHandler::TransformationRotate90);
    const int shownWidth = quarter ? photo.Height : photo.Width;
    const int shownHeight = quarter ? photo.Width : photo.Height;
    int newWidth = shownWidth, newHeight = shownHeight;
    if (!keepOriginal && (shownWidth > maxWidth || shownHeight > maxHeight))
        FitPhotoSize(shownWidth, shownHeight, maxWidth, maxHeight, newWidth, newHeight);
    // Equal size alone is not enough: a square photo with a quarter turn has it too, so
    // PhotoPackedAsIs must also agree.
    if (newWidth == photo.Width && newHeight == photo.Height && PhotoPackedAsIs(photo.Photo))
        return writeUnchanged();
    Bitmap decoded, scaled;
    bool ok = newWidth > 0 && newHeight > 0 && loaded;
    if (ok) {
        // The decoder reduces by whole factors for free; the rest is scaled
        // smoothly from a picture still at least the target's size.
        ok = jpeg.DecodeCovering(decoded, newWidth, newHeight, JpegImage::Turn::Upright);
    }
    // A decoded picture of exactly the target size skips resampling. Otherwise the smooth shrink
    // is taken only if neither side has to grow, which can happen when the picture's real size
    // differs from the table's.
    if (ok && decoded.Width() == newWidth && decoded.Height() == newHeight) {
        scaled = decoded;
    } else if (ok) {
        // The table's size is the one the layers were laid out by; the scale
        // follows it even when the picture itself says otherwise.
        ok = scaling == TPhotoScaling::Smooth && newWidth <= decoded.Width() && newHeight <= decoded.Height()
                 ? ShrinkBicubic24(decoded, scaled, newWidth, newHeight)
                 : ResampleBicubic24(decoded, scaled, newWidth, newHeight);
    }
    JpegImage encoded;
    ok = ok && encoded.Encode(scaled, quality);
    if (!ok) {
        result.Warning = QStringLiteral("Scaling the photo #") + QString::number(index + 1) + QStringLiteral(": ")
                         + photo.Name.Get()
                         + QStringLiteral(" Error,The software will continue to try to generate the album, but "
                                          "there may encounter some unexpected errors.");
        return writeUnchanged();
    }
    if (!SaveWholeFile(fileName, encoded.Bytes(), errorText))
        return false;
    // The scales are measured against the upright size: 3000 x 2000 stored as 1200 x 800 gives 0.4
    // for both. Rounding can make the two differ slightly, so each side keeps its own.
    result.Width = newWidth;
    result.Height = newHeight;
    result.ScaleX = static_cast<double>(newWidth) / shownWidth;
    result.ScaleY = static_cast<double>(newHeight) / shownHeight;
    return true;
}

bool ReWritePhotoJpeg(const TPhotoHeader1& photo, double zoomX, double zoomY, bool zoomByWindow, int windowWidth,
                      int quality, const QString& fileName, TPhotoLayerRewrite& result, QString& errorText)
{
    result = TPhotoLayerRewrite{};
    // Written as a negated comparison because NaN fails every comparison and would slip past a
    // test for zoomX <= 0; isfinite then rules out infinity.
    if (!(zoomX > 0) || !(zoomY > 0) || !std::isfinite(zoomX) || !std::isfinite(zoomY)) {
        errorText = QStringLiteral("The layer's zoom must be above 0.");
        return false;
    }
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(photo.Photo)) {
        errorText = jpeg.ErrorText;
        return false;
    }
    // The size is that of the JPEG itself once turned upright, not the one in the photo's table
    // entry.
    const int photoWidth = jpeg.UprightWidth(), photoHeight = jpeg.UprightHeight();
    if (zoomX == 1.0 && zoomY == 1.0 && photoWidth <= PhotoLayerMaxSide && photoHeight <= PhotoLayerMaxSide &&
        PhotoPackedAsIs(photo.Photo)) {
        if (!SaveWholeFile(fileName, photo.Photo, errorText))
            return false;
        result.Width = photoWidth;
        result.Height = photoHeight;
        return true;
    }
    // Each side ends up at 1 or more, so no side vanishes and the divisions by wanted and
    // wantedHeight below are never by zero.
    const auto side = [](long double value) {
        return std::clamp<long double>(DelphiRound(value), 1, std::numeric_limits<int>::max());
    };
    long double wanted = 0, wantedHeight = 0;
    // By window, zoomX is a share of the window's width and the height follows the photo's
    // proportions: window 800, zoomX 0.5 and a photo of 1000 x 750 give 400 x 300. Otherwise each
    // side takes its own zoom.
    if (zoomByWindow) {
        wanted = side(static_cast<long double>(windowWidth) * zoomX);
        wantedHeight = side(wanted * photoHeight / photoWidth);
    } else {
        wanted = side(static_cast<long double>(photoWidth) * zoomX);
        wantedHeight = side(static_cast<long double>(photoHeight) * zoomY);
    }
    // Each side is capped on its own, so the stored proportions can differ from the wanted ones;
    // the ratios in result carry the difference. The cap also comes before the cast to int.
    const int width = static_cast<int>(std::min<long double>(wanted, PhotoLayerMaxSide));
    const int height = static_cast<int>(std::min<long double>(wantedHeight, PhotoLayerMaxSide));
    Bitmap decoded, scaled;
    JpegImage encoded;
    if (!DecodeJpegForDrawing(jpeg, DrawnAt(QSize(width, height)), decoded)
        || !ResampleBicubic24(decoded, scaled, width, height)
        || !encoded.Encode(scaled, quality)) {
        errorText = QStringLiteral("The photo cannot be scaled.");
        return false;
    }
    if (!SaveWholeFile(fileName, encoded.Bytes(), errorText))
        return false;
    result.Width = width;
    result.Height = height;
    // ZoomX and ZoomY are the stored size over the wanted one: 1 without a cap, 0.5 when the
    // wanted side is twice the limit. The key scales divide that by the old zoom, so 0.5 with
    // zoomX 4 gives 0.125.
    result.ZoomX = static_cast<double>(width / wanted);
    result.ZoomY = static_cast<double>(height / wantedHeight);
    result.KeyScaleX = result.ZoomX / zoomX;
    result.KeyScaleY = result.ZoomY / zoomY;
    return true;
}

bool PhotoThumbnailJpeg(const QByteArray& jpegBytes, QByteArray& thumbnail)
{
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(jpegBytes) || jpeg.Width() <= 0 || jpeg.Height() <= 0)
        return false;
    const int w = jpeg.UprightWidth(), h = jpeg.UprightHeight();
    const int longer = std::max(w, h);
    // Scales the shorter side by the factor that brings the longer one to PhotoThumbnailSide, so
    // 4000 x 3000 gets three quarters of it as its height. A small photo is enlarged by the same
    // rule, and a very narrow one keeps at least 1 pixel.
    const auto other = [&](int side) {
        return static_cast<int>(
            std::max<std::int64_t>(1, DelphiRound(static_cast<long double>(side) * PhotoThumbnailSide / longer)));
    };
    const int tw = w >= h ? PhotoThumbnailSide : other(w);
    const int th = h >= w ? PhotoThumbnailSide : other(h);
    Bitmap decoded, small;
    JpegImage encoded;
    if (!jpeg.DecodeCovering(decoded, tw, th, JpegImage::Turn::Upright)
        || !Resample24BitBitmap(decoded, small, tw, th)
        || !encoded.Encode(small, PhotoThumbnailQuality))
        return false;
    // Assigned only after every step has succeeded, so on failure the caller's thumbnail is
    // untouched.
    thumbnail = encoded.Bytes();
    return true;
}

// ---- Conversions ---------------------------------------------------------------

bool VideoToQZV(const QString& sourceFile, const QString& targetFile, int fps, int quality, QString& errorText,
                const TMediaProgress& progress, const std::atomic<bool>* stop)
{
    errorText.clear();
    if (fps <= 0) {
        errorText = QStringLiteral("The frame rate of the converted video must be above 0.");
        return false;
    }
    TqzVideoReader reader;
    Bitmap frame;
    // The first frame is read before the writer is created because its size becomes the size of
    // the whole video.
    if (!reader.Open(sourceFile) || !reader.GetFrame(0, frame) || frame.IsEmpty()) {
        errorText = QStringLiteral("Cannot read the video ") + sourceFile;
        return false;
    }
    TqzZipVideo writer;
    if (!writer.CreateVideo(targetFile, frame.Width(), frame.Height(), fps, false)) {
        errorText = writer.ErrorText;
        return false;
    }
    // At least one pass is made even when the source reports no frames, as frame 0 is already in
    // hand.
    const int total = std::max(reader.TotalFrames, 1);
    // A source without a length has nothing to pace by: its first frame stands
    // for the whole video.
    const bool paced = reader.TotalFrames > 0 && reader.TimeLength > 0;
    // TimeLength is in milliseconds: 250 frames in 10000 give 25 frames a second.
    const long double sourceRate =
        paced ? static_cast<long double>(reader.TotalFrames) / (reader.TimeLength / 1000.0L) : 1.0L;
    // Starts below every slot number, so frame 0, which falls in slot 0, is always taken.
    std::int64_t lastAdded = -1;
    int added = 0;
    for (int n = 0; n < total; ++n) {
        // Stopping, like an unreadable later frame or reaching LayerVideoMaxFrames, only ends the
        // loop: frames already added are still finished into a video and the result can be true. A
        // caller that must tell a stopped conversion apart has to check its own flag.
        if (stop && stop->load())
            break;
        if (n > 0 && !reader.GetFrame(n, frame))
            break;
        // m is the output slot that source frame n falls into, and only the first frame of a slot
        // is written. From 25 to 10 frames a second, frames 0 to 4 fall into slots 0, 0, 0, 1, 1,
        // so 0 and 3 are kept.
        const std::int64_t m = DelphiTrunc(n / sourceRate * fps);
        if (m != lastAdded) {
            if (!writer.AddFrame(frame, quality)) {
                errorText = writer.ErrorText;
                break;
            }
            lastAdded = m;
            if (++added >= LayerVideoMaxFrames)
                break;
        }
        if (progress)
            progress(n + 1, total);
        if (!paced)
            break;
    }
    reader.Close();
    if (added == 0) {
        // AddFrame's own reason, if there is one, is more exact and is kept.
        if (errorText.isEmpty())
            errorText = QStringLiteral("Cannot read the video ") + sourceFile;
        return false;  // the writer's partial file goes with it
    }
    // NoStop is passed in place of the caller's flag, so a stop raised earlier does not prevent
    // the frames added so far from being finished.
    if (!writer.FinishVideo(NoStop)) {
        errorText = writer.ErrorText;
        return false;
    }
    return true;
}

// ---- Layer pictures ------------------------------------------------------------

void CreateFrameText(Bitmap& bitmap, TColor textColor, std::uint8_t width, TColor outlineColor)
{
    if (bitmap.Format() != PixelFormat::pf8bit || bitmap.IsEmpty())
        return;
    // The mask is grown before colouring to give the outline room: width 3 adds 6 pixels on each
    // side, 12 in each dimension. The bitmap is replaced only if ColourTextMask succeeds;
    // otherwise it stays the uncoloured 8-bit mask.
    const int pad = 2 * width;
    Bitmap grown = Bitmap::Filled(bitmap.Width() + 2 * pad, bitmap.Height() + 2 * pad, PixelFormat::pf8bit, 0);
    if (grown.IsEmpty())
        return;
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(grown.ScanLine(y + pad) + pad, bitmap.ScanLine(y), std::size_t(bitmap.Width()));
    Bitmap picture;
    if (ColourTextMask(grown, textColor, true, outlineColor, width, picture))
        bitmap = std::move(picture);
}

void SetBmpBorder(Bitmap& bitmap, int border)
{
    if (bitmap.Format() != PixelFormat::pf32bit || bitmap.IsEmpty() || border < 1)
        return;
    // Summed in 64 bits because a large border overflows int: 100 + 2 * 2000000000 is 4000000100,
    // above the int limit, and leaves the bitmap as it was.
    const std::int64_t w = bitmap.Width() + 2 * std::int64_t(border);
    const std::int64_t h = bitmap.Height() + 2 * std::int64_t(border);
    if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
        return;
    // Zero in all four bytes gives the border an alpha of 0, so it adds space without showing a
    // colour.
    Bitmap framed = Bitmap::Filled(static_cast<int>(w), static_cast<int>(h), PixelFormat::pf32bit, 0);
    if (framed.IsEmpty())
        return;
    // Rows are copied one by one because the framed rows are longer; the offset is border * 4
    // bytes, as each pixel takes four.
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(framed.ScanLine(y + border) + std::size_t(border) * 4, bitmap.ScanLine(y),
                    std::size_t(bitmap.Width()) * 4);
    bitmap = std::move(framed);
}
