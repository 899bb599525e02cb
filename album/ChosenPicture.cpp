#include "album/ChosenPicture.h"

#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <utility>

namespace {

// A picture is read this small to know whether it reads: every row of it is
// still decoded, as when it is drawn at any size.
constexpr int ProbeSide = 64;

QString Suffix(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

// The text after the name's last dot, in lower case: "png" of ".png" and of
// "a/photo.PNG"; "" when the last part of the path has no dot.
QString NameSuffix(const QString& fileName)
{
    return LowerFileExt(fileName).mid(1);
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

// Whether a picture encoded again is encoded as a PNG (its transparency
// kept), else as a JPEG.
bool EncodedAsPng(const QString& fileName)
{
    return PictureFileKindOf(fileName) == PictureFileKind::Png;
}

} // namespace

const std::vector<PictureKind>& PictureKinds()
{
    static const std::vector<PictureKind> kinds{
        {"jpg", PictureFileKind::Jpeg, true},  {"jpeg", PictureFileKind::Jpeg, true},
        {"png", PictureFileKind::Png, false},  {"bmp", PictureFileKind::Bmp, true},
        {"gif", PictureFileKind::Gif, true},   {"tif", PictureFileKind::Tiff, false},
        {"tiff", PictureFileKind::Tiff, false}, {"webp", PictureFileKind::Webp, false},
    };
    return kinds;
}

const PictureKind* PictureKindOfName(const QString& fileName)
{
    const QString suffix = NameSuffix(fileName);
    for (const PictureKind& kind : PictureKinds())
        if (suffix == QLatin1String(kind.Suffix))
            return &kind;
    return nullptr;
}

bool PictureKindName(const QString& fileName)
{
    return PictureKindOfName(fileName) != nullptr;
}

QStringList PictureNamePatterns()
{
    QStringList patterns;
    for (const PictureKind& kind : PictureKinds())
        patterns << QStringLiteral("*.") + QLatin1String(kind.Suffix);
    return patterns;
}

namespace {

// The list's first entry of a kind: "jpg" of a JPEG, "tif" of a TIFF.
const PictureKind* FirstOfKind(PictureFileKind kind)
{
    for (const PictureKind& entry : PictureKinds())
        if (entry.Kind == kind)
            return &entry;
    return nullptr;
}

} // namespace

const PictureKind* PictureKindOfFile(const QString& fileName)
{
    return FirstOfKind(PictureFileKindOf(fileName));
}

const PictureKind* PictureKindTaken(const QString& fileName)
{
    if (const PictureKind* kind = PictureKindOfFile(fileName))
        return kind;
    const PictureKind* named = PictureKindOfName(fileName);
    return named ? FirstOfKind(named->Kind) : nullptr;
}

QString FileKindExtension(const QString& fileName)
{
    if (const PictureKind* kind = PictureKindTaken(fileName))
        return QLatin1Char('.') + QLatin1String(kind->Suffix);
    return LowerFileExt(fileName);
}

bool StillPictureName(const QString& fileName)
{
    static const QStringList others{QStringLiteral("jpe"), QStringLiteral("jfif"), QStringLiteral("wmf"),
                                    QStringLiteral("emf")};
    return PictureKindName(fileName) || others.contains(NameSuffix(fileName));
}

bool ReadChosenPicture(const QString& fileName, const DrawnSizeOf& drawnSize, QImage& picture, QString* why,
                       QSize* stored)
{
    return ReadPictureDrawn(fileName, drawnSize, picture, why, stored, JpegImage::Turn::Upright);
}

bool ReadChosenBmp(const QString& fileName, Bitmap& picture, int maxSide, QString* why)
{
    Bitmap read;
    if (!LoadBmpFile(fileName, read, maxSide, why) || read.IsEmpty())
        return false;
    picture = std::move(read);
    return true;
}

QString ReencodedPictureSuffix(const QString& fileName)
{
    if (!ChosenPictureTurned(fileName))
        return QString();
    return EncodedAsPng(fileName) ? QStringLiteral(".png") : QStringLiteral(".jpg");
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
    if (EncodedAsPng(fileName)) {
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
    if (!ReadChosenPicture(fileName, DrawnWithin(ProbeSide), probe, &why))
        return why.isEmpty() ? QStringLiteral("It is not a picture the program can read.") : why;
    // A picture of another kind (an icon, a Targa...) reads, but the places a
    // chooser feeds size, show and store only the kinds of the list.
    if (!PictureKindOfFile(fileName))
        return QStringLiteral("Only JPEG, PNG, BMP, GIF, TIFF and WebP pictures can be used here.");
    return QString();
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
