#include "album/ChosenPicture.h"

#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// A picture is read this small to know whether it reads: every row of it is
// still decoded, as when it is drawn at any size.
constexpr int ProbeSide = 64;

QString Suffix(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

// Kinds the choosers that take more than still pictures offer, each read by
// a reader of its own: videos, Flash movies, the program's animations and
// scenes, and sounds.
bool OwnReaderName(const QString& fileName)
{
    static const QStringList names{
        QStringLiteral("avi"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("asf"),
        QStringLiteral("wmv"), QStringLiteral("dat"), QStringLiteral("vob"),  QStringLiteral("flv"),
        QStringLiteral("3gp"), QStringLiteral("mp4"), QStringLiteral("mov"),  QStringLiteral("f4v"),
        QStringLiteral("qzv"), QStringLiteral("swf"), QStringLiteral("qz3ds"), QStringLiteral("wav"),
        QStringLiteral("bmpex")};
    return names.contains(Suffix(fileName));
}

} // namespace

// Names the choosers offer for still pictures, the readers' kinds among them
// and those the program names but reads none of.
bool StillPictureName(const QString& fileName)
{
    static const QStringList names{QStringLiteral("bmp"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                   QStringLiteral("jpe"), QStringLiteral("jfif"), QStringLiteral("gif"),
                                   QStringLiteral("png"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                   QStringLiteral("webp"), QStringLiteral("wmf"), QStringLiteral("emf")};
    return names.contains(Suffix(fileName));
}

bool ReadChosenPicture(const QString& fileName, const DrawnSizeOf& drawnSize, QImage& picture, QString* why,
                       QSize* stored)
{
    return ReadPictureDrawn(fileName, drawnSize, picture, why, stored, JpegImage::Turn::Upright);
}

bool ChosenPictureTurned(const QString& fileName)
{
    return OrientationTurn(PictureFileOrientation(fileName)) != QImageIOHandler::TransformationNone;
}

QByteArray ChosenPictureBytes(const QString& fileName, int maxSide, QString* why)
{
    if (!ChosenPictureTurned(fileName)) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
        if (why)
            *why = file.errorString();
        return QByteArray();
    }
    QImage upright;
    QString reason;
    if (!ReadChosenPicture(fileName, DrawnWithin(maxSide), upright, &reason)) {
        if (why)
            *why = reason;
        return QByteArray();
    }
    // A PNG stays a PNG, its transparency kept; every other kind becomes a
    // JPEG, the kind that carries a turn.
    if (PictureFileKindOf(fileName) == PictureFileKind::Png) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (buffer.open(QIODevice::WriteOnly) && upright.save(&buffer, "PNG"))
            return bytes;
        if (why)
            *why = QStringLiteral("The picture cannot be written as a PNG.");
        return QByteArray();
    }
    JpegImage encoded;
    if (!encoded.Encode(Bitmap::FromQImage(upright, PixelFormat::pf24bit), JpegQuality)) {
        if (why)
            *why = encoded.ErrorText;
        return QByteArray();
    }
    return encoded.Bytes();
}

QString PictureFileRefusal(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return QStringLiteral("The file cannot be found.");
    QImage probe;
    QString why;
    if (ReadChosenPicture(fileName, DrawnWithin(ProbeSide), probe, &why))
        return QString();
    return why.isEmpty() ? QStringLiteral("It is not a picture the program can read.") : why;
}

QString PictureRefusedText(const QString& fileName, const QString& reason)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    if (reason.contains(fileName) || reason.contains(shown))
        return reason;
    return QStringLiteral("The picture cannot be used: ") + shown + QLatin1Char('\n') + reason;
}

bool ChosenForOwnReader(const QString& fileName)
{
    if (StillPictureName(fileName) || !OwnReaderName(fileName))
        return false;
    // The Flash movie's picture stream carries a picture of its own reading.
    if (Suffix(fileName) == QLatin1String("bmpex"))
        return true;
    // A picture under a video's name is still a picture.
    const PictureFileKind kind = PictureFileKindOf(fileName);
    return kind == PictureFileKind::Unreadable || kind == PictureFileKind::Other;
}

QString PictureRefusalText(const QString& fileName)
{
    // A folder is no picture; a name that names nothing is judged where it
    // is used.
    if (QFileInfo(fileName).isDir())
        return PictureRefusedText(fileName, QStringLiteral("It is a folder, not a file."));
    if (!QFileInfo(fileName).isFile())
        return QString();
    const QString reason = PictureFileRefusal(fileName);
    return reason.isEmpty() ? QString() : PictureRefusedText(fileName, reason);
}

QString MediaRefusalText(const QString& fileName)
{
    return !QFileInfo(fileName).isDir() && ChosenForOwnReader(fileName) ? QString() : PictureRefusalText(fileName);
}

namespace {

bool Accept(QWidget* owner, const QString& text, const QString& lead)
{
    if (text.isEmpty())
        return true;
    ShowMessage(owner, lead.isEmpty() ? text : lead + QLatin1Char('\n') + text, MsgIcon::Error);
    return false;
}

} // namespace

bool AcceptChosenPicture(QWidget* owner, const QString& fileName, const QString& lead)
{
    return Accept(owner, PictureRefusalText(fileName), lead);
}

bool AcceptChosenMedia(QWidget* owner, const QString& fileName, const QString& lead)
{
    return Accept(owner, MediaRefusalText(fileName), lead);
}
