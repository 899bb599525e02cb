/*
 * Decodes picture files into bitmaps through LoadPicture, which the readability check calls with a
 * small drawn size and the BMP conversion with the package's size limit.
 */
#include "enhanced/PictureLoader.h"

#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "album/Settings.h"
#include "media/TempFiles.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"


#include <utility>

namespace {

// A picture is known to read once it decodes at this size: every byte of its
// data is still decoded.
constexpr int CheckedSide = 64;

} // namespace

bool LoadPicture(const QString& fileName, Bitmap& bitmap, const DrawnSizeOf& drawnSize, QString* why, QSize* stored)
{
    QImage image;
    if (!ReadChosenPicture(fileName, drawnSize, image, why, stored))
        return false;
    Bitmap decoded = Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    if (decoded.IsEmpty())
        return false;
    // The caller's bitmap is replaced only here, after both the reading and the conversion have
    // succeeded.
    bitmap = std::move(decoded);
    return true;
}

bool Checkpicfile(const QString& fileName)
{
    if (!PictureKindTaken(fileName))
        return true;
    Bitmap picture;
    // Only the result counts; the small picture is dropped on return.
    return LoadPicture(fileName, picture, DrawnWithin(CheckedSide));
}

bool ConvertPngToBmp(const QString& pngFile, QString& bmpFile, QSize* stored)
{
    bmpFile.clear();
    Bitmap picture;
    if (!LoadPicture(pngFile, picture, DrawnWithin(PackagePictureSide), nullptr, stored))
        return false;
    QString name;
    if (!NewTempFileName(QStringLiteral(".bmp"), name))
        return false;
    if (!SaveBmpFile(picture, name)) {
        // The name was already reserved, so whatever a failed write left is removed, and bmpFile
        // stays empty.
        DeleteTempFile(name);
        return false;
    }
    bmpFile = name;
    return true;
}
