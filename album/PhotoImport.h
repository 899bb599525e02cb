#pragma once
// Every photo enters the album here: picture files, scanned or pasted bitmaps.
// Whatever the source, a photo is stored as JPEG bytes, optionally scaled down to
// the size limit, and dated from its EXIF data or its file.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QThreadPool;

// The largest photo kept when photos are scaled automatically: 3840 x 2160 for
// 2160p, else the screen's size raised to at least 1920 x 1080.
QSize PhotoSizeLimit();
// A w x h picture fitted into the limit, keeping its aspect ratio.
QSize FitToLimit(int w, int h, QSize limit);

// In text up to its first blank, every ":", ".", "/" and "-" becomes separator.
void NormalizeDateSeparators(QChar separator, QString& text);
// A date-time text read with "-" and then "/" as date separators; def when neither works.
TDateTime ParseDateTimeLoose(const QString& text, TDateTime def);
// A date-time text typed by the user: the locale's form first, then with "年",
// "月", "日" as separators through ParseDateTimeLoose.
TDateTime ParseShootingTimeEdit(const QString& text, TDateTime def);

// The kinds of file the Add command reads, as name patterns ("*.jpg"): the
// picture formats, each read by its content, and layered documents, which are
// flattened into a photo.
const QStringList& PhotoFilePatterns();
// The Add command's dialog filter: the pictures it reads, then every file.
QString PhotoFileFilter();

// The outcome of one import; ErrorText says why a file was refused: it is no
// picture the program reads, it has fewer than 500 bytes, or the reader's own
// reason.
struct PhotoImportResult {
    bool Ok = false;
    int Index = -1;
    QString ErrorText;
};

// The one message for a file the import refused: "Failed to add photo ："
// and the file, with the reason below it (a photo refused without one could
// not be decoded); a reason that names the file already is the whole message.
QString PhotoImportFailureText(const QString& fileName, const QString& reason);

// Adds one photo from a file (AddPicture of the main window). With allowSmooth
// the formats Qt reads well are drawn straight to their final size.
PhotoImportResult AddPicture(const QString& fileName, bool allowSmooth);
// Adds the photos of files in their order, each as AddPicture adds it, and
// reports each file's result through added(file's index, result) once it is in
// the album. JPEGs larger than the limit are fitted and encoded on workers
// while the next file is decoded.
void AddPictures(const QStringList& files, bool allowSmooth,
                 const std::function<void(int, const PhotoImportResult&)>& added);
// Decodes a BMP stream as ReadBmpImage shows it; false (image untouched) for
// a stream whose headers the stream reader refuses (ReadBmpHeader: rows not
// all in it, a few bytes claiming millions of pixels, a damaged header),
// decided before any pixel is made, or whose data does not decode.
bool DecodeBmpBytes(const QByteArray& bytes, QImage& image);
// Reads a BMP file into a 24-bit bitmap, the file's picture as
// LoadBmpPicture shows it: undefined pixels and transparent parts white. A
// file whose image-size field disagrees with its dimensions reads as it is
// (the field is not trusted); the file on disk is left alone. A refused file
// leaves out alone and, when whyRefused is given, says why there.
bool LoadBmpRepaired(const QString& fileName, Bitmap& out, QString* whyRefused = nullptr);
// Adds a photo drawn from a bitmap: name, shooting time now, JPEG at the
// default quality. The photo's index, or -1 when the album is full or encoding fails.
int AddBitmapPhoto(const Bitmap& bitmap, const QString& name);
// Replaces photo index's JPEG by the bitmap, encoded at JpegQuality; the new
// bytes are swapped in only once encoded. Marks the album modified.
bool UpdatePictureData(int index, const Bitmap& bitmap);
// Scales photo index down into the limit when it is larger (CheckPhotoSize's
// work on one photo). False when nothing was changed.
bool ShrinkPhotoToLimit(int index, QSize limit);
// True when any photo is larger than the limit.
bool AnyPhotoLargerThan(QSize limit);

// Draws photo index as a square thumbnail of side size: white, two grey frames,
// the photo centred inside a 2-pixel margin. Asked for the photos in order (as
// when the photo list is built), it draws the next photos' thumbnails ahead on
// worker threads; the result is the same either way. Call it from one thread only.
bool GetZoomBmp(int index, int size, bool optimize, QImage& thumbnail);
// The thumbnail of a photo's JPEG bytes, as GetZoomBmp draws it. It reads
// nothing else, so it may run on any thread. thumbnail is only set on success.
bool DrawThumbnail(const QByteArray& bytes, int size, bool optimize, QImage& thumbnail);
// A thumbnail without its photo: white inside the two grey frames.
QImage ThumbnailFrame(int size);
// The workers that draw thumbnails.
QThreadPool& ThumbnailPool();
