/*
 * Reads frame pictures, lists them with icons and lays a chosen one over a JPEG photo.
 * TFramePicture::Load decodes a plain picture or a ".rex" container into a bitmap and keeps its
 * photo window as fractions, so the window fits at any scale. FramePhotoStream takes the unframed
 * photo out of the stream, asks the frame for a copy scaled to it, composes both and encodes the
 * result. The original JPEG travels behind the framed one with an eight-byte trailer, which lets a
 * later call change or remove the frame without loss.
 */
#include "dialogmodels/FramePictures.h"

#include "album/PictureRoutines.h"
#include "album/Settings.h"
#include "imaging/Resample.h"
#include "imaging/kdImageVcl.h"
#include "media/GifFrames.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"

#include <QFile>
#include <QPainter>

#include <functional>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

void SetError(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
}

// Copies the bytes because the position need not be aligned. The caller must make sure that four
// bytes are there.
std::uint32_t U32At(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

// A region of count bytes at offset lies inside a stream of size bytes.
bool RegionInside(std::uint64_t offset, std::uint64_t count, std::uint64_t size)
{
    // Subtracting after the offset test avoids a sum that could wrap. Offset 10 with count 100 in
    // 50 bytes fails, because only 40 remain.
    return count > 0 && offset <= size && count <= size - offset;
}

enum PictureKind : int { KindBmp = 0, KindJpeg = 1, KindGif = 2 };

// The side of a frame's icon in the frame list.
constexpr int FrameIconSide = 32;

// Decodes picture bytes of a kind; sizes are checked before pixels are made.
// A JPEG is decoded no larger than drawn says it is drawn (whole without it).
bool DecodePicture(const QByteArray& bytes, int kind, Bitmap& out, const DrawnSizeOf& drawn = {})
{
    switch (kind) {
    case KindBmp:
        return ReadBmpStream(bytes, out, FrameMaxSide);
    case KindJpeg: {
        JpegImage jpeg;
        if (!jpeg.LoadFromBytes(bytes) || jpeg.Width() > FrameMaxSide || jpeg.Height() > FrameMaxSide)
            return false;
        // A frame picture keeps its stored orientation, unlike the album photo, which
        // FramePhotoStream turns upright.
        return DecodeJpegForDrawing(jpeg, drawn, out, JpegImage::Turn::AsStored);
    }
    case KindGif: {
        // The first frame; a transparent GIF comes out 32-bit with alpha 0
        // where the first frame's transparent colour is.
        TqzGifFrames gif;
        if (!gif.LoadFromBytes(bytes) || gif.FrameCount < 1 || gif.FrameWidth > FrameMaxSide ||
            gif.FrameHeight > FrameMaxSide)
            return false;
        return gif.CopyFrame(0, out);
    }
    // Both the -1 of SniffKind and an unknown kind number from a ".rex" header end here and count
    // as unreadable.
    default:
        return false;
    }
}

// The kind of a picture by its first bytes; -1 when none of ours.
int SniffKind(const QByteArray& bytes)
{
    // The content decides, not the file extension, so a JPEG saved under a ".bmp" name still
    // decodes.
    if (JpegImage::IsJpegData(bytes))
        return KindJpeg;
    if (bytes.startsWith("BM"))
        return KindBmp;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return KindGif;
    return -1;
}

bool ReadWholeFile(const QString& fileName, QByteArray& bytes)
{
    QFile file(fileName);
    // The size is tested before reading, so an oversized file is never pulled into memory. An
    // empty file fails too, at the return below.
    if (!file.open(QIODevice::ReadOnly) || file.size() > FrameMaxFileSize)
        return false;
    bytes = file.readAll();
    return !bytes.isEmpty();
}

bool LoadPlainPicture(const QString& fileName, Bitmap& out, const DrawnSizeOf& drawn = {})
{
    QByteArray bytes;
    return ReadWholeFile(fileName, bytes) && DecodePicture(bytes, SniffKind(bytes), out, drawn);
}

QImage IconOf(const Bitmap* picture)
{
    QImage icon(FrameIconSide, FrameIconSide, QImage::Format_RGB32);
    // White shows through the transparent parts of a picture and is all that remains when there is
    // no picture. The picture is stretched to the square without keeping its proportions.
    icon.fill(Qt::white);
    if (picture && !picture->IsEmpty()) {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, FrameIconSide, FrameIconSide), picture->ToQImage());
    }
    return icon;
}

}  // namespace

// ---- ".rex" -------------------------------------------------------------------

bool ReadRexHeader(const QByteArray& bytes, TRexHeader& header, QRect& window, QString* errorText)
{
    // Filled locally and handed out only at the end, so a failed read leaves the caller's header
    // and window as they were. Fields beyond the short header stay zero for older versions.
    TRexHeader h{};
    if (bytes.size() < RexShortHeaderSize) {
        SetError(errorText, QStringLiteral("The frame file is too short."));
        return false;
    }
    std::memcpy(&h, bytes.constData(), RexShortHeaderSize);
    if (h.Magic != RexMagic || h.Version > RexVersion512) {
        SetError(errorText, QStringLiteral("Not a frame file of a known version."));
        return false;
    }
    const auto size = static_cast<std::uint64_t>(bytes.size());
    if (h.Version == RexVersion512) {
        if (bytes.size() < qsizetype(sizeof(TRexHeader))) {
            SetError(errorText, QStringLiteral("The frame file is too short."));
            return false;
        }
        // The longer header is copied only for the version that has one, after a second length
        // test. Older files may end sooner, and their bytes after the short header are already
        // data.
        std::memcpy(&h, bytes.constData(), sizeof(TRexHeader));
    }
    if (h.Width < 1 || h.Height < 1 || h.Width > FrameMaxSide || h.Height > FrameMaxSide) {
        SetError(errorText, QStringLiteral("The frame file names a size no frame has."));
        return false;
    }
    // Offsets and sizes come from the file, so each region in use must lie inside the bytes before
    // a caller cuts it out. Alpha and thumbnail count only when their flags are set. The thumbnail
    // has no offset of its own and starts right after the short header.
    if (!RegionInside(h.ImageOffset, h.ImageSize, size) || (h.HasAlpha && !RegionInside(h.AlphaOffset, h.AlphaSize, size)) ||
        (h.HasThumbnail && !RegionInside(RexShortHeaderSize, h.ThumbnailSize, size))) {
        SetError(errorText, QStringLiteral("The frame file names data it does not hold."));
        return false;
    }
    if (h.Version == RexVersion512) {
        if (h.WindowLeft >= h.WindowRight || h.WindowTop >= h.WindowBottom) {
            SetError(errorText, QStringLiteral("The frame file's photo window is empty."));
            return false;
        }
        // The file's right and bottom edges are exclusive while QRect's corner points are
        // inclusive, hence the minus one. Left 10 and right 110 give the corner 109 and a width of
        // 100.
        window = QRect(QPoint(h.WindowLeft, h.WindowTop), QPoint(h.WindowRight - 1, h.WindowBottom - 1));
    } else {
        window = QRect(0, 0, h.Width, h.Height);
    }
    header = h;
    return true;
}

bool ReadRexThumbnail(const QByteArray& bytes, Bitmap& thumbnail, const DrawnSizeOf& drawn)
{
    TRexHeader h{};
    QRect window;
    if (!ReadRexHeader(bytes, h, window) || !h.HasThumbnail)
        return false;
    return DecodePicture(bytes.mid(RexShortHeaderSize, h.ThumbnailSize), h.ThumbnailKind, thumbnail, drawn);
}

bool LoadRexPicFromBytes(const QByteArray& bytes, Bitmap& bitmap, QRect& window, QString* errorText)
{
    TRexHeader h{};
    QRect w;
    if (!ReadRexHeader(bytes, h, w, errorText))
        return false;
    Bitmap image;
    if (!DecodePicture(bytes.mid(h.ImageOffset, h.ImageSize), h.ImageKind, image)) {
        SetError(errorText, QStringLiteral("The frame file's picture cannot be read."));
        return false;
    }
    if (h.HasAlpha) {
        Bitmap alpha;
        // The alpha picture must match the image exactly, because the loop below reads both with
        // the same x and y.
        if (!DecodePicture(bytes.mid(h.AlphaOffset, h.AlphaSize), h.AlphaKind, alpha) ||
            alpha.Width() != image.Width() || alpha.Height() != image.Height()) {
            SetError(errorText, QStringLiteral("The frame file's alpha picture cannot be read."));
            return false;
        }
        const bool grey = alpha.Format() == PixelFormat::pf8bit;
        const int step = grey ? 1 : alpha.BytesPerPixel();
        // The conversion makes room for the fourth byte and must come before the row pointers are
        // taken, since it changes the row layout.
        image.SetPixelFormat(PixelFormat::pf32bit);
        for (int y = 0; y < image.Height(); ++y) {
            std::uint8_t* p = image.ScanLine(y);
            const std::uint8_t* a = alpha.ScanLine(y);
            for (int x = 0; x < image.Width(); ++x)
                p[4 * x + 3] = grey ? a[x] : a[step * x + 2];  // the red byte
        }
    }
    // The outputs change only here, once picture and alpha have both been read.
    bitmap = std::move(image);
    window = w;
    return true;
}

bool LoadRexPic(const QString& fileName, Bitmap& bitmap, QRect& window, QString* errorText)
{
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes)) {
        SetError(errorText, QStringLiteral("The frame file cannot be read."));
        return false;
    }
    return LoadRexPicFromBytes(bytes, bitmap, window, errorText);
}

// ---- White to transparent ------------------------------------------------------

void ReDrawBmp(Bitmap& bitmap)
{
    // A 32-bit picture already carries its own alpha, so the alpha read from a ".rex" file is not
    // overwritten by the brightness rule below.
    if (bitmap.IsEmpty() || bitmap.Format() == PixelFormat::pf32bit)
        return;
    if (bitmap.Format() == PixelFormat::pf8bit)
        bitmap.SetPixelFormat(PixelFormat::pf24bit);
    TkdImageVcl image;
    std::array<std::int32_t, 257> counts{};
    if (!image.GetHistogram(bitmap, 0, counts))
        return;
    std::int64_t bright = 0, dark = 0;
    // The histogram keeps the count of value v at index v + 1. The ten darkest and the ten
    // brightest values are compared to see whether the picture has more near-white than
    // near-black.
    for (int v = 0; v <= 9; ++v)
        dark += counts[static_cast<std::size_t>(1 + v)];
    for (int v = 246; v <= 255; ++v)
        bright += counts[static_cast<std::size_t>(1 + v)];
    // A mostly dark picture stays opaque: 200 near-white pixels against 500 near-black ones end
    // here. Equal counts go on, even when both are zero.
    if (bright < dark)
        return;
    // alpha = round((252 - L) / 10 × 255), halves to even, for L 246..251.
    std::array<std::uint8_t, 256> alphaOf{};
    // The table fades near-white out in steps instead of cutting it off: brightness 245 stays at
    // 255, 248 gives 102, 250 gives 51 and 252 gives 0.
    for (int l = 0; l < 256; ++l)
        alphaOf[static_cast<std::size_t>(l)] =
            l < 246 ? 255 : l >= 252 ? 0 : static_cast<std::uint8_t>(DelphiRound((252 - l) / 10.0 * 255));
    bitmap.SetPixelFormat(PixelFormat::pf32bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
            // The weights add up to 1000, so the brightness stays in 0..255 and can index the
            // table directly. Pure white gives 255 and so alpha 0.
            const int l = (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000;
            p[3] = alphaOf[static_cast<std::size_t>(l)];
        }
    }
}

// ---- Framed streams --------------------------------------------------------------

bool HasFrameTrailer(const QByteArray& stream)
{
    // The last eight bytes are the mark followed by the length of the unframed JPEG. The length
    // test comes first because U32At does not check its position.
    if (stream.size() < 8 || U32At(stream, stream.size() - 8) != OldvMagic)
        return false;
    const std::uint64_t n = U32At(stream, stream.size() - 4);
    const std::uint64_t room = static_cast<std::uint64_t>(stream.size()) - 8;
    // The framed picture stands before the unframed one, so the unframed one
    // cannot take the whole room.
    return n > 0 && n < room && JpegImage::IsJpegData(stream.mid(static_cast<qsizetype>(room - n), 4));
}

QByteArray UnframedJpeg(const QByteArray& stream)
{
    // A stream without a trailer comes back whole, and FramePhotoStream relies on that to tell
    // whether there was a frame to remove.
    if (!HasFrameTrailer(stream))
        return stream;
    const qsizetype n = U32At(stream, stream.size() - 4);
    return stream.mid(stream.size() - 8 - n, n);
}

QByteArray MakeFramedStream(const QByteArray& framed, const QByteArray& unframed)
{
    QByteArray out;
    out.reserve(framed.size() + unframed.size() + 8);
    // The framed picture comes first, so an ordinary JPEG reader shows it and stops at its end.
    // The order of the parts and of the two trailer words must match what HasFrameTrailer and
    // UnframedJpeg read.
    out += framed;
    out += unframed;
    const std::uint32_t trailer[2] = {OldvMagic, static_cast<std::uint32_t>(unframed.size())};
    out.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
    return out;
}

// ---- Frame list ---------------------------------------------------------------------

std::vector<TFrameListEntry> UpdateFrameList(const QString& programFolder)
{
    const QString root = IncludeTrailingSlash(programFolder);
    QStringList files;
    ListFilePaths(root + QStringLiteral("Frames/*.*"), FaReadOnly | FaArchive, files);
    ListFilePaths(root + QStringLiteral("Embellishment/Frame*.*"), FaReadOnly | FaArchive, files);
    std::vector<TFrameListEntry> entries;
    for (const QString& file : files) {
        const QString ext = LowerFileExt(file);
        TFrameListEntry entry;
        if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") ||
            ext == QLatin1String(".gif")) {
            Bitmap picture;
            // A plain picture that cannot be decoded is left out of the list. The icon size is
            // passed on so that a large JPEG need not be decoded in full.
            if (!LoadPlainPicture(file, picture, DrawnAt(QSize(FrameIconSide, FrameIconSide))))
                continue;
            entry.Icon = IconOf(&picture);
        } else if (ext == QLatin1String(".rex")) {
            QByteArray bytes;
            TRexHeader h{};
            QRect window;
            if (!ReadWholeFile(file, bytes) || !ReadRexHeader(bytes, h, window))
                continue;
            // A frame without a thumbnail of its own (a file with a photo
            // window has no room for one) shows its frame picture.
            Bitmap thumbnail;
            QRect photoWindow;
            // The full frame picture is decoded only when the thumbnail is absent or unreadable.
            // If that fails too, the entry stays in the list with a blank white icon, since its
            // header was valid.
            const bool drawn =
                (h.HasThumbnail && ReadRexThumbnail(bytes, thumbnail, DrawnAt(QSize(FrameIconSide, FrameIconSide)))) ||
                LoadRexPicFromBytes(bytes, thumbnail, photoWindow);
            entry.Icon = IconOf(drawn ? &thumbnail : nullptr);
        } else {
            continue;
        }
        entry.Caption = ExtractFileName(file);
        entry.FileName = file;
        entry.StateIndex = file.contains(QLatin1String("Embellishment/")) ? 1 : 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// ---- Applying ---------------------------------------------------------------------------

bool TFramePicture::Load(const QString& fileName, QString* errorText)
{
    const QString ext = LowerFileExt(fileName);
    Bitmap f;
    // These fractions mean the whole picture and are what HasWindow takes as no window. Only the
    // ".rex" branch replaces them.
    xL = yT = 0;
    xR = yB = 1;
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
        if (!LoadPlainPicture(fileName, f)) {
            SetError(errorText, QStringLiteral("The frame picture cannot be read."));
            return false;
        }
        ReDrawBmp(f);
    } else if (ext == QLatin1String(".gif")) {
        // A GIF skips ReDrawBmp: its transparency comes from its own transparent colour, and white
        // areas stay opaque.
        if (!LoadPlainPicture(fileName, f)) {
            SetError(errorText, QStringLiteral("The frame picture cannot be read."));
            return false;
        }
    } else if (ext == QLatin1String(".rex")) {
        QRect window;
        if (!LoadRexPic(fileName, f, window, errorText))
            return false;
        // Fractions of the picture size stay valid after scaling. In a picture 1000 wide, a window
        // from 100 to an inclusive 899 gives 0.1 and 0.9; the plus one restores the exclusive
        // edge.
        xL = double(window.left()) / f.Width();
        xR = double(window.right() + 1) / f.Width();
        yT = double(window.top()) / f.Height();
        yB = double(window.bottom() + 1) / f.Height();
        ReDrawBmp(f);
    } else {
        SetError(errorText, QStringLiteral("Not a frame picture."));
        return false;
    }
    picture_ = std::move(f);
    // The cached copy belongs to the previous picture and would be reused for a photo of the same
    // size if it stayed.
    scaled_ = Bitmap();
    return true;
}

bool TFramePicture::HasWindow() const
{
    // Exact comparison works because a window over the full picture yields precisely 0 and 1: a
    // number divided by itself is 1.
    return !(xL == 0 && yT == 0) || !(xR == 1 && yB == 1);
}

// Keeps one scaled copy, so a run of photos of equal size resamples the frame once. The pointer
// handed out refers to that member and holds until a call with another size or a new Load.
bool TFramePicture::Scaled(int width, int height, const Bitmap*& scaled)
{
    if (!scaled_.IsEmpty() && scaled_.Width() == width && scaled_.Height() == height) {
        scaled = &scaled_;
        return true;
    }
    Bitmap d;
    bool ok = false;
    // A frame with alpha needs the four-channel resampler. Others are converted to 24 bits in a
    // copy, which leaves picture_ as loaded for later sizes.
    if (picture_.Format() == PixelFormat::pf32bit) {
        ok = ResampleBicubic32(picture_, d, width, height);
    } else {
        Bitmap f = picture_;
        f.SetPixelFormat(PixelFormat::pf24bit);
        ok = ShrinkBicubic24(f, d, width, height);
    }
    if (!ok || d.Width() != width || d.Height() != height)
        return false;
    scaled_ = std::move(d);
    scaled = &scaled_;
    return true;
}

namespace {

// Copies a 24-bit picture into the 24-bit canvas at (left, top), clipped.
void PlaceOpaque(Bitmap& canvas, const Bitmap& picture, int left, int top)
{
    // Clips to the canvas and shifts the source start to match. A picture 100 wide at left -20 on
    // a canvas 50 wide fills columns 0 to 49 from its own column 20 onwards.
    const int x0 = std::max(0, left), x1 = std::min(canvas.Width(), left + picture.Width());
    if (x1 <= x0)
        return;
    for (int y = std::max(0, top); y < std::min(canvas.Height(), top + picture.Height()); ++y)
        std::memcpy(canvas.ScanLine(y) + 3 * x0, picture.ScanLine(y - top) + 3 * (x0 - left),
                    static_cast<std::size_t>(x1 - x0) * 3);
}

// Lays the frame (24-bit opaque or 32-bit with alpha) over the canvas, in
// bands of rows.
void PlaceFrame(Bitmap& canvas, const Bitmap& frame, int left, int top)
{
    if (frame.Format() != PixelFormat::pf32bit) {
        PlaceOpaque(canvas, frame, left, top);
        return;
    }
    const int x0 = std::max(0, left), x1 = std::min(canvas.Width(), left + frame.Width());
    const int y0 = std::max(0, top), y1 = std::min(canvas.Height(), top + frame.Height());
    if (x1 <= x0 || y1 <= y0)
        return;
    // A band writes canvas rows of its own and only reads the frame, so bands do not depend on one
    // another or on their order.
    RunRowBands(y1 - y0, double(x1 - x0) * 4, [&](int b0, int b1, const std::function<void()>& rowDone) {
        for (int y = y0 + b0; y < y0 + b1; ++y) {
            std::uint8_t* d = canvas.ScanLine(y) + 3 * x0;
            const std::uint8_t* s = frame.ScanLine(y - top) + 4 * (x0 - left);
            for (int x = x0; x < x1; ++x, d += 3, s += 4) {
                const unsigned a = s[3];
                if (a == 255) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                } else if (a != 0) {
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
                }
            }
            rowDone();
        }
    });
}

// The photo at width x height for a frame's window: decoded at the smallest
// eighth of its size that still covers the window (the decoder scales far
// more cheaply than any resampling afterwards), then resampled to the exact
// size when it is not that already.
bool DecodeFitted(JpegImage& jpeg, int width, int height, Bitmap& photo)
{
    // Stays at full size when no smaller step covers the target, and the resize below then
    // enlarges. For a 4000 x 3000 photo and a 1500 x 1000 window, two eighths give a width of
    // 1000, too small, while three give 1500 x 1125 and are chosen. Sizes round up, and the 64-bit
    // product cannot overflow.
    int eighths = 8;
    for (int k = 1; k <= 8; ++k)
        if ((std::int64_t(jpeg.UprightWidth()) * k + 7) / 8 >= width
            && (std::int64_t(jpeg.UprightHeight()) * k + 7) / 8 >= height) {
            eighths = k;
            break;
        }
    Bitmap decoded;
    if (!jpeg.DecodeScaled(decoded, eighths))
        return false;
    // Width and height are meant for the upright photo, so the turn must come before the size
    // comparison and the resize.
    JpegImage::TurnUpright(decoded, jpeg.ExifTurn());
    if (decoded.Width() == width && decoded.Height() == height) {
        photo = std::move(decoded);
        return true;
    }
    TkdImageVcl kernels;
    Bitmap fitted;
    if (!kernels.BicubicResize24(decoded, fitted, width, height))
        return false;
    photo = std::move(fitted);
    return true;
}

}  // namespace

FrameOutcome FramePhotoStream(const QByteArray& stream, TFramePicture* frame, QByteArray& out, QString* errorText)
{
    // Starting from the unframed photo means a new frame replaces the old one rather than being
    // drawn over it.
    const QByteArray unframed = UnframedJpeg(stream);
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(unframed)) {
        SetError(errorText, jpeg.ErrorText);
        return FrameOutcome::Failed;
    }
    if (!frame) {
        // Equal sizes mean there was no trailer, so nothing was removed and out is left alone.
        if (unframed.size() == stream.size())
            return FrameOutcome::Unchanged;
        out = unframed;
        return FrameOutcome::Cleared;
    }
    // The framed photo is drawn as it is shown and stored upright.
    const int w = jpeg.UprightWidth(), h = jpeg.UprightHeight();
    const Bitmap* d = nullptr;
    // The frame is stretched to the full upright size of the photo, so the framed picture keeps
    // the photo's dimensions.
    if (!frame->Scaled(w, h, d)) {
        SetError(errorText, QStringLiteral("Add frame failed: Zoom failed!"));
        return FrameOutcome::ZoomFailed;
    }
    Bitmap photo;
    int left = 0, top = 0;
    if (frame->HasWindow()) {
        // The window is measured in the scaled frame: at a width of 2000, fractions 0.1 and 0.9
        // give a photo 1600 wide, placed at left 200. The limits reject a window that rounds to
        // nothing or would need a huge bitmap.
        const int nw = static_cast<int>(DelphiRound(d->Width() * frame->xR - d->Width() * frame->xL));
        const int nh = static_cast<int>(DelphiRound(d->Height() * frame->yB - d->Height() * frame->yT));
        if (nw < 1 || nh < 1 || nw > FrameMaxSide * 2 || nh > FrameMaxSide * 2) {
            SetError(errorText, QStringLiteral("Add frame failed: Zoom failed!"));
            return FrameOutcome::ZoomFailed;
        }
        if (!DecodeFitted(jpeg, nw, nh, photo)) {
            // An empty jpeg.ErrorText tells that the decoder succeeded and the resize failed,
            // which decides both the message and the outcome.
            SetError(errorText, jpeg.ErrorText.isEmpty() ? QStringLiteral("Add frame failed: Zoom failed!") : jpeg.ErrorText);
            return jpeg.ErrorText.isEmpty() ? FrameOutcome::ZoomFailed : FrameOutcome::Failed;
        }
        left = static_cast<int>(DelphiRound(d->Width() * frame->xL));
        top = static_cast<int>(DelphiRound(d->Height() * frame->yT));
    } else if (!jpeg.DecodeUpright(photo)) {
        SetError(errorText, jpeg.ErrorText);
        return FrameOutcome::Failed;
    }
    // The document keeps the photo's size on an opaque white background; the
    // frame is centred on the photo layer.
    const int frameLeft = (photo.Width() - d->Width()) / 2 + left;
    const int frameTop = (photo.Height() - d->Height()) / 2 + top;
    Bitmap canvas;
    // A photo that already fills the canvas becomes the canvas itself, which saves a second
    // full-size bitmap and a copy.
    if (photo.Width() == w && photo.Height() == h && left == 0 && top == 0) {
        canvas = std::move(photo);
    } else {
        canvas = Bitmap::Unfilled(w, h, PixelFormat::pf24bit);
        // A bitmap of the wrong size means the allocation failed, so this is tested before any
        // pixel is written.
        if (canvas.Width() != w || canvas.Height() != h) {
            SetError(errorText, QStringLiteral("Not enough memory for the framed photo."));
            return FrameOutcome::Failed;
        }
        canvas.Fill(0xFFFFFF);
        PlaceOpaque(canvas, photo, left, top);
    }
    // The frame goes on last, because its translucent pixels blend with the photo already on the
    // canvas.
    PlaceFrame(canvas, *d, frameLeft, frameTop);
    JpegImage framed;
    if (!framed.Encode(canvas, 95)) {
        SetError(errorText, framed.ErrorText);
        return FrameOutcome::Failed;
    }
    // The untouched original bytes are stored, so the loss from encoding at quality 95 affects
    // only the framed picture and does not build up when frames are changed.
    out = MakeFramedStream(framed.Bytes(), unframed);
    return FrameOutcome::Framed;
}
