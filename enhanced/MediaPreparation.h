#pragma once
// Judging, converting, scaling and cropping the media of an enhanced album
// before they go into its data file: the media kind of a file and the frame
// layout its name declares, album photos scaled to the display size and their
// thumbnails, videos turned into QZV, PNG pictures turned into BMP, and the
// crop and border of layer pictures.
//
// Nothing here touches a widget or shows a message: results and texts for
// the user come back to the caller.
#include "imaging/CutBitmap.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

struct TPhotoHeader1;

// ---- Media kinds and frame layouts -------------------------------------------

enum TMediaKind : int {
    MediaKindBmp = 0,
    MediaKindJpeg = 1,
    MediaKindGif = 2,
    MediaKindBmpex = 3,   // the program's animated picture (a sprite sheet with delays)
    MediaKindVideo = 4,
    MediaKindQzv = 5,
};

// The media kind of a file: of a picture, the kind its bytes are, whatever
// its name says (FileKindExtension); of any other file, by its extension
// (letter case ignored); false, and kind untouched, for an extension that is
// none of the kinds.
bool MediaKindOfFile(const QString& fileName, int& kind);

// Sets kind as MediaKindOfFile gives it (untouched for other kinds). For BMP
// and JPEG pictures also the frame layout that the file's own name
// declares, as name_<width>x<height>[_<delay>].ext: frameWidth and
// frameHeight, and delay in ms (200 when the name gives none). A name without
// "_" or without "x" declares no layout: all three become 0. Folder names play
// no part. Other kinds leave the three values as they were.
void GetActImageInfo(const QString& fileName, int& kind, int& frameWidth, int& frameHeight, int& delay);

// ---- Size limits ---------------------------------------------------------------

// The data file records a media file's size in 32 bits: files of 4 GiB or more
// cannot be stored.
constexpr qint64 MaxMediaFileBytes = (qint64(1) << 32) - 1;
// True when the file exists and is too large to store.
bool IsMediaTooLarge(const QString& fileName);
// The text given when a media file is too large to store.
QString MediaTooLargeText(const QString& fileName);

// ---- Copying media into the data file -----------------------------------------

// The piece size in which media are appended.
constexpr qint64 MediaCopyPieceBytes = 600000;

// Appends the whole of sourceFile to target (left open) in pieces of
// MediaCopyPieceBytes, reporting the percentage copied after every whole
// piece and 100 at the end. False with errorText: "Read the file: " + source +
// " failed!" when the source cannot be opened or read or is 4 GiB or larger
// (a text saying so), "Failed to write file data!" when target takes fewer
// bytes than given.
bool CopyFileToFile(QIODevice& target, const QString& sourceFile, QString& errorText,
                    const std::function<void(int percent)>& progress = {});

// ---- Album photos ------------------------------------------------------------

// The size a picture of width x height takes to fit inside maxWidth x
// maxHeight, the wider ratio deciding; pictures that fit keep their size.
void FitPhotoSize(int width, int height, int maxWidth, int maxHeight, int& newWidth, int& newHeight);

// What ReSizePhotoToJpg wrote.
struct TPhotoScaleResult {
    int Width = 0;         // the size of the picture written
    int Height = 0;
    // new width / old width and new height / old height, the old size as the
    // photo is shown (1 when the photo was written unchanged): layers showing
    // this photo divide their zooms by these to keep their size on screen.
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    // Set when the photo could not be scaled and was written unchanged: the
    // warning for the user.
    QString Warning;
};

// How the scaled pixels are computed.
enum class TPhotoScaling {
    Smooth,    // the box-averaged bicubic shrinker (the automatic photo scaling setting)
    Bicubic,   // the plain bicubic resampler
};

// Writes album photo index (its JPEG bytes) as the JPEG file fileName no larger
// than maxWidth x maxHeight. A photo that fits, or with keepOriginal (video of
// the best quality), is written byte for byte where a package stores it as it
// is (PhotoPackedAsIs); a larger one is scaled to FitPhotoSize and encoded at
// quality. A photo a package does not store as it is (turned by its EXIF
// orientation, or not whole) is encoded at quality upright from what of it
// decodes, also at its own size. A photo that cannot be decoded or scaled is
// written unchanged and result.Warning says so. False only when fileName
// cannot be written (errorText says why).
bool ReSizePhotoToJpg(const TPhotoHeader1& photo, int index, int maxWidth, int maxHeight, const QString& fileName,
                      bool keepOriginal, TPhotoScaling scaling, int quality, TPhotoScaleResult& result,
                      QString& errorText);

// A layer that shows an album photo, turned into a plain picture layer: the
// photo's pixels at the size the layer shows them (at most
// PhotoLayerMaxSide a side), and the zooms that keep it that size on screen.
struct TPhotoLayerRewrite {
    int Width = 0;          // the picture written
    int Height = 0;
    double ZoomX = 1.0;     // the layer's new zooms
    double ZoomY = 1.0;
    // Every keyframe's scales are multiplied by these (new zoom / old zoom).
    double KeyScaleX = 1.0;
    double KeyScaleY = 1.0;
};
constexpr int PhotoLayerMaxSide = 1024;

// Writes the photo for a layer of zoomX x zoomY as the JPEG file fileName. A
// layer of zoom 1 x 1 showing a whole photo of at most 1,024 x 1,024 gets the
// photo's bytes unchanged. Otherwise the wanted size is the window width x
// zoomX wide and as high as the photo's proportion gives (zoomByWindow), or
// the photo's size times the zooms; each side is kept to 1,024 and the zooms
// take up the rest. False (nothing to change on the layer) when the photo
// cannot be decoded, a zoom is not above 0, or the file cannot be written.
bool ReWritePhotoJpeg(const TPhotoHeader1& photo, double zoomX, double zoomY, bool zoomByWindow, int windowWidth,
                      int quality, const QString& fileName, TPhotoLayerRewrite& result, QString& errorText);

// The thumbnail of a photo's JPEG bytes: its longer side 128 pixels (the other
// side in proportion, at least 1), encoded at quality 80. False when the bytes
// cannot be decoded.
bool PhotoThumbnailJpeg(const QByteArray& jpegBytes, QByteArray& thumbnail);
constexpr int PhotoThumbnailSide = 128;
constexpr int PhotoThumbnailQuality = 80;

// ---- Conversions ---------------------------------------------------------------

// Progress of a conversion: done of total.
using TMediaProgress = std::function<void(int done, int total)>;

// Converts any video the frame reader opens into a QZV file of fps frames a
// second (JPEG quality 1..100), taking the source frame due at each target
// frame; at most 1,801 frames are written. A video whose length or frame count
// is 0 gives a QZV of its first frame. False (no target file made, an existing
// one kept) when the source cannot be opened or read, or the target cannot be
// written; stop ends the conversion early with the frames written so far.
bool VideoToQZV(const QString& sourceFile, const QString& targetFile, int fps, int quality, QString& errorText,
                const TMediaProgress& progress = {}, const std::atomic<bool>* stop = nullptr);
constexpr int LayerVideoFps = 8;
constexpr int LayerVideoQuality = 50;
constexpr int LayerVideoMaxFrames = 1801;

// ---- Layer pictures ------------------------------------------------------------

// Turns an 8-bit grey text mask (255 = text) into a 32-bit picture of the
// text in textColor with an outline of about width pixels in outlineColor,
// transparent elsewhere; the picture is 2 x width larger on every side. Other
// formats, and a failure on the way, leave the bitmap as it was.
void CreateFrameText(Bitmap& bitmap, TColor textColor, std::uint8_t width, TColor outlineColor);

// Surrounds a 32-bit bitmap by border fully transparent pixels on every side.
// Other formats, and a border below 1, are left alone.
void SetBmpBorder(Bitmap& bitmap, int border);
