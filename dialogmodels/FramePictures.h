#pragma once
// Frame pictures laid around album photos: the ".rex" frame picture file, the
// white-to-transparent rule of plain frame pictures, the frame list of the
// program's material folders, and the framed photo stream that keeps the
// unframed JPEG behind the framed one ("OLDV" trailer). No widgets.
#include "album/PictureRoutines.h"
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

// The header of a ".rex" file. Files of versions below 512 carry only the
// first 40 bytes; their thumbnail bytes follow at offset 40.
struct TRexHeader {
    std::uint16_t Magic;        // 0: RexMagic
    std::uint16_t Version;      // 2: at most 512; 512 = the 60-byte header
    std::uint8_t HasThumbnail;  // 4
    std::uint8_t ThumbnailKind; // 5: 0 BMP, 1 JPEG, 2 GIF
    std::uint8_t Pad6[2];
    std::uint32_t ThumbnailSize; // 8
    std::uint8_t HasAlpha;      // 12
    std::uint8_t ImageKind;     // 13
    std::uint8_t AlphaKind;     // 14
    std::uint8_t Pad15;
    std::uint32_t ImageOffset;  // 16, from the start of the file
    std::uint32_t ImageSize;    // 20
    std::uint32_t AlphaOffset;  // 24
    std::uint32_t AlphaSize;    // 28
    std::int32_t Width;         // 32, frame pixels
    std::int32_t Height;        // 36
    std::int32_t WindowLeft;    // 40, version 512 only: the photo's window
    std::int32_t WindowTop;     // 44
    std::int32_t WindowRight;   // 48
    std::int32_t WindowBottom;  // 52
    std::uint8_t Pad56[4];
};
static_assert(sizeof(TRexHeader) == 60);
static_assert(offsetof(TRexHeader, Version) == 2);
static_assert(offsetof(TRexHeader, HasThumbnail) == 4);
static_assert(offsetof(TRexHeader, ThumbnailKind) == 5);
static_assert(offsetof(TRexHeader, ThumbnailSize) == 8);
static_assert(offsetof(TRexHeader, HasAlpha) == 12);
static_assert(offsetof(TRexHeader, ImageKind) == 13);
static_assert(offsetof(TRexHeader, AlphaKind) == 14);
static_assert(offsetof(TRexHeader, ImageOffset) == 16);
static_assert(offsetof(TRexHeader, ImageSize) == 20);
static_assert(offsetof(TRexHeader, AlphaOffset) == 24);
static_assert(offsetof(TRexHeader, AlphaSize) == 28);
static_assert(offsetof(TRexHeader, Width) == 32);
static_assert(offsetof(TRexHeader, Height) == 36);
static_assert(offsetof(TRexHeader, WindowLeft) == 40);
static_assert(offsetof(TRexHeader, WindowBottom) == 52);
static_assert(std::is_trivially_copyable_v<TRexHeader>);

inline constexpr std::uint16_t RexMagic = 0x5258;
inline constexpr std::uint16_t RexVersion512 = 512;
inline constexpr int RexShortHeaderSize = 40;
// The largest side a frame picture may have; larger ones are refused before
// any pixel is made.
inline constexpr int FrameMaxSide = 16384;
// The largest ".rex" or frame picture file read.
inline constexpr qint64 FrameMaxFileSize = qint64(256) << 20;

// Reads and checks the header against the file's bytes: the magic, a version
// of at most 512, and every region it names (thumbnail, image, alpha picture)
// lying inside the bytes. The window is the stored one (version 512, which must
// be a non-empty rectangle) or (0, 0, width, height). False, with errorText,
// for anything else.
bool ReadRexHeader(const QByteArray& bytes, TRexHeader& header, QRect& window, QString* errorText = nullptr);
// The thumbnail of a checked file (from offset 40) decoded by its kind (a
// JPEG no larger than drawn says it is drawn, see DecodeJpegForDrawing; whole
// without it); false when the file has none or it cannot be decoded.
bool ReadRexThumbnail(const QByteArray& bytes, Bitmap& thumbnail, const DrawnSizeOf& drawn = {});
// The frame picture of a ".rex" file: the image decoded by its kind and, with
// an alpha picture, made 32-bit with the alpha picture's grey as opacity (the
// byte of an 8-bit picture, else its red byte); a transparent GIF image keeps
// its transparency. False, bitmap untouched, for a file that fails the checks,
// a picture that cannot be decoded, or an alpha picture of another size.
bool LoadRexPic(const QString& fileName, Bitmap& bitmap, QRect& window, QString* errorText = nullptr);
bool LoadRexPicFromBytes(const QByteArray& bytes, Bitmap& bitmap, QRect& window, QString* errorText = nullptr);

// Plain frame pictures drawn on white: when the brightest pixels (luminance
// 246..255) are at least as many as the darkest (0..9), the bitmap becomes
// 32-bit and near-white pixels fade out (luminance 246 → alpha 153 ... 252
// and above → 0; below 246 opaque). A 32-bit bitmap keeps its own alpha.
void ReDrawBmp(Bitmap& bitmap);

// ---- Framed photo streams ---------------------------------------------------
// After a frame is applied a photo's stream holds the framed JPEG, the
// unframed JPEG, "OLDV" and the unframed JPEG's byte count (u32).
inline constexpr std::uint32_t OldvMagic = 0x56444C4F; // bytes "OLDV"

// The unframed JPEG of a stream: the bytes the trailer names when the trailer
// is sound (its count inside the stream, a JPEG start there), else the whole
// stream (a stream never framed, or one whose trailer is damaged).
QByteArray UnframedJpeg(const QByteArray& stream);
// Whether the stream ends with a sound trailer.
bool HasFrameTrailer(const QByteArray& stream);
// framed + unframed + "OLDV" + unframed's byte count.
QByteArray MakeFramedStream(const QByteArray& framed, const QByteArray& unframed);

// ---- Frame list ---------------------------------------------------------------
struct TFrameListEntry {
    QString Caption;    // the file name without folder
    QString FileName;   // the full path
    int StateIndex = 0; // 0 from "Frames/", 1 from "Embellishment/"
    QImage Icon;        // 32 x 32 on white
};
// The frame files of the program folder: every file of "Frames/", then the
// files "Embellishment/Frame*.*"; pictures (".bmp", ".jpg", ".jpeg", ".gif")
// that load and ".rex" files that pass the checks, with their icons (a ".rex"
// file's thumbnail, or its frame picture when it has none). Other files are
// left out.
std::vector<TFrameListEntry> UpdateFrameList(const QString& programFolder);

// ---- Applying a frame ---------------------------------------------------------
// A frame picture ready to lay over photos: F as loaded (and whitened by
// ReDrawBmp), with the ".rex" window as fractions of F.
class TFramePicture {
public:
    // By the file's extension: ".bmp", ".jpg", ".jpeg" pictures, ".gif" (its
    // transparency kept), ".rex". False for another extension or a file that
    // cannot be read.
    bool Load(const QString& fileName, QString* errorText = nullptr);
    bool IsEmpty() const { return picture_.IsEmpty(); }
    const Bitmap& Picture() const { return picture_; }
    // Whether the photo is to be fitted into a window smaller than the frame.
    bool HasWindow() const;
    double xL = 0, yT = 0, xR = 1, yB = 1;

    // The frame scaled to width x height (32-bit keeps its alpha, others
    // 24-bit); the last size is kept for the next photo of that size. False
    // when scaling fails.
    bool Scaled(int width, int height, const Bitmap*& scaled);

private:
    Bitmap picture_;
    Bitmap scaled_;
};

enum class FrameOutcome { Framed, Cleared, Unchanged, ZoomFailed, Failed };
// One photo stream through the frame: the unframed JPEG is decoded, the frame
// scaled to the photo's size and laid centred over it (the photo fitted into
// the frame's window first), the result encoded at quality 95 and followed by
// the unframed JPEG and the trailer. With no frame (the "Clear" row) the stream
// becomes the unframed JPEG alone. ZoomFailed and Failed leave out untouched.
FrameOutcome FramePhotoStream(const QByteArray& stream, TFramePicture* frame, QByteArray& out,
                              QString* errorText = nullptr);
