#include "album/PackagedPhoto.h"

#include "album/AlbumModel.h"
#include "imaging/DrawnPicture.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "platform/JpegInspection.h"

namespace {

bool Unturned(const JpegImage& jpeg)
{
    return jpeg.ExifTurn() == QImageIOHandler::TransformationNone;
}

} // namespace

bool PhotoPackedAsIs(const QByteArray& photo)
{
    JpegImage jpeg;
    return jpeg.LoadFromBytes(photo) && Unturned(jpeg) && IsWholeJpeg(photo);
}

QByteArray PackagedPhoto(const QByteArray& photo, QSize* size, QString* why)
{
    JpegImage source;
    if (!source.LoadFromBytes(photo)) {
        if (why)
            *why = source.ErrorText;
        return QByteArray();
    }
    if (Unturned(source) && IsWholeJpeg(photo)) {
        if (size)
            *size = QSize(source.Width(), source.Height());
        return photo;
    }
    // A turned photo stands upright in the stored pixels; one a player would
    // refuse keeps what of it decodes, in a form every player takes. No
    // player draws it larger than PackagedPhotoMaxSide.
    Bitmap upright;
    JpegImage encoded;
    if (!DecodeJpegDrawn(source, PackagedPhotoMaxSide, upright, JpegImage::Turn::Upright) || upright.IsEmpty()
        || !encoded.Encode(upright, JpegQuality)) {
        if (why)
            *why = source.ErrorText.isEmpty() ? encoded.ErrorText : source.ErrorText;
        return QByteArray();
    }
    if (size)
        *size = QSize(upright.Width(), upright.Height());
    return encoded.Bytes();
}
