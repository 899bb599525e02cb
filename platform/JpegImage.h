#pragma once
// A JPEG picture: its bytes are kept as read, so that it can be written out
// again unchanged; it is decoded into a 24-bit Bitmap on demand, optionally
// scaled down while decoding, and a Bitmap can be encoded into it.
//
// Damaged data never ends the program. A file that ends early decodes what is
// there (the rest of the picture comes out grey) and reports Incomplete();
// data the decoder cannot go on with gives false and an ErrorText.
#include "platform/Bitmap.h"
#include "platform/PixelLimit.h"

#include <QByteArray>
#include <QImageIOHandler>
#include <QRect>
#include <QString>

#include <optional>

// Scale applied while decoding: the picture comes out 1/1, 1/2, 1/4 or 1/8 of
// its size (rounded up).
enum class JpegScale { FullSize = 1, Half = 2, Quarter = 4, Eighth = 8 };

class JpegImage {
public:
    // True when the bytes (or the file's content) start as a JPEG stream does:
    // the start-of-image marker followed by another marker. The name plays no part.
    static bool IsJpegData(const QByteArray& head);
    static bool IsJpegFile(const QString& fileName);

    // Keeps the bytes and reads the header. False when they are not a JPEG
    // picture whose header can be read.
    bool LoadFromBytes(const QByteArray& bytes);
    bool LoadFromFile(const QString& fileName);

    // The bytes as loaded or as last encoded.
    const QByteArray& Bytes() const { return bytes_; }
    bool IsEmpty() const { return bytes_.isEmpty(); }
    // The size from the header, without decoding.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The EXIF orientation of the bytes (PictureOrientation), 1 to 8; 1
    // when they carry none.
    int Orientation() const;
    // The turn that orientation asks for (mirrored first, then a quarter turn
    // clockwise), as a viewer shows the photo; none when they carry no orientation.
    QImageIOHandler::Transformations ExifTurn() const;
    // The size as the photo is shown: width and height swap under a quarter turn.
    int UprightWidth() const;
    int UprightHeight() const;
    // Turns a picture decoded from bytes with that turn so that it stands as
    // shown; its pixel format stays.
    static void TurnUpright(Bitmap& picture, QImageIOHandler::Transformations turn);
    // Decodes as Decode does (32-bit with every alpha 255 for pf32bit) and
    // turns the picture as the photo is shown: what every view and output of
    // an album photo draws.
    bool DecodeUpright(Bitmap& dest, JpegScale scale = JpegScale::FullSize,
                       PixelFormat format = PixelFormat::pf24bit);
    // Stored as CMYK or YCCK.
    bool IsCmyk() const { return cmyk_; }
    bool IsGrayscale() const { return gray_; }

    // The largest reduction whose picture of width x height still covers
    // targetWidth x targetHeight (FullSize when none does).
    static JpegScale ScaleToCover(int width, int height, int targetWidth, int targetHeight);
    // Decodes the picture reduced to the smallest size that still covers
    // width x height (ScaleToCover: only the halving reductions, whose
    // transforms the decoder runs fast; the others cost more than a whole
    // decode); a picture no larger decodes whole. Every picture drawn smaller
    // than it is stored is decoded through here, so that a few bytes
    // announcing a huge picture cost what is drawn. Upright measures and
    // turns the picture as the photo is shown (DecodeUpright), AsStored as
    // its bytes hold it (Decode). pf32bit gives every alpha 255.
    enum class Turn { AsStored, Upright };
    bool DecodeCovering(Bitmap& dest, int width, int height, Turn turn, PixelFormat format = PixelFormat::pf24bit);

    // Decodes only the pixels of the picture inside region (in stored
    // pixels, clipped to the picture), reduced by scale as Decode reduces the
    // whole picture: byte for byte what Decode(scale) gives there (the pixels
    // any part of the region falls in). Where libjpeg's own cut and skip give
    // what a whole decode gives (every sampling factor 1 or 2: grey, 4:4:4,
    // 4:2:0, 4:2:2, 4:4:0), columns beyond the region are not decoded and rows
    // above and below it only read through, so that a picture drawn cut
    // costs what is drawn; other pictures are decoded a row at a time, only
    // the region's rows kept. The data is still read to its end, so the
    // decode succeeds, fails and is Incomplete() as a whole one is, the
    // picture within MaxPixels. pf32bit gives every alpha 255;
    // pf8bit is refused.
    bool DecodeRegion(Bitmap& dest, const QRect& region, PixelFormat format = PixelFormat::pf24bit,
                      JpegScale scale = JpegScale::FullSize);

    // Decodes into a 24-bit bitmap. On failure dest is left as it was.
    bool Decode(Bitmap& dest, JpegScale scale = JpegScale::FullSize);
    // Decodes at eighths/8 of the size (1 to 8; each side rounded up), which
    // the decoder does far more cheaply than any resampling afterwards. With
    // pf32bit the bitmap is 32-bit with every alpha 255 (the same colours);
    // pf8bit is refused.
    bool DecodeScaled(Bitmap& dest, int eighths, PixelFormat format = PixelFormat::pf24bit);
    // The last Decode met data that ended early or was damaged and filled in
    // what was missing.
    bool Incomplete() const { return incomplete_; }

    // Encodes the bitmap (8, 24 or 32 bits; alpha is ignored) with a quality
    // of 1..100 (clamped); the result replaces the kept bytes.
    bool Encode(const Bitmap& source, int quality);

    // A picture whose header announces more pixels than a picture may have
    // (PixelLimit.h) is refused before any of its rows is decoded, its
    // ErrorText saying so.
    static constexpr qint64 MaxPixels = MaxPicturePixels;
    // A picture whose data comes in several scans (progressive, or one
    // component a scan) is decoded from all its coefficients held at once, 128
    // bytes for every 8 x 8 block of every component, whatever size it is
    // decoded at. Its first scan gives every block a code of a bit or more,
    // so a file whose bytes cannot hold a bit a block ends long before its
    // picture does: such a file holds at most this many bytes of coefficients
    // and is refused when it would take more, its ErrorText saying how much.
    // A picture whose data is there is decoded however many it takes.
    static constexpr qint64 MaxCutScanBufferBytes = qint64(64) << 20;
    // The most libjpeg may hold for any picture within the pixel limit (its
    // own memory limit): the coefficients of four components at full
    // resolution, with room for its rows and tables.
    static constexpr qint64 MaxLibraryBytes = 4 * MaxPixels * 2 + (qint64(256) << 20);

    QString ErrorText;

private:
    // Decodes at eighths/8 of the size into dest, all of the picture or the
    // pixels region (stored pixels, within the picture) falls in; the checks
    // of the callers done.
    bool DecodeRows(Bitmap& dest, int eighths, PixelFormat format, const QRect* region);

    QByteArray bytes_;
    int width_ = 0;
    int height_ = 0;
    bool cmyk_ = false;
    bool gray_ = false;
    bool incomplete_ = false;
    mutable std::optional<int> orientation_;
};
