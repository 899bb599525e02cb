#include "album/ChosenPicture.h"

#include "album/PictureRoutines.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

// A picture is read this small to know whether it reads: every row of it is
// still decoded, as when it is drawn at any size.
constexpr int ProbeSide = 64;

// Names the choosers offer for still pictures, the readers' kinds among them
// and those the program names but reads none of.
bool PictureName(const QString& fileName)
{
    static const QStringList names{QStringLiteral("bmp"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                   QStringLiteral("jpe"), QStringLiteral("jfif"), QStringLiteral("gif"),
                                   QStringLiteral("png"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                   QStringLiteral("webp"), QStringLiteral("wmf"), QStringLiteral("emf")};
    return names.contains(QFileInfo(fileName).suffix().toLower());
}

} // namespace

QString PictureFileRefusal(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return QStringLiteral("The file cannot be found.");
    QImage probe;
    QString why;
    if (ReadPictureDrawn(fileName, DrawnWithin(ProbeSide), probe, &why))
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

bool ChosenAsPicture(const QString& fileName)
{
    if (PictureName(fileName))
        return true;
    // The Flash movie's picture stream carries a picture of its own reading.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("bmpex"), Qt::CaseInsensitive) == 0)
        return false;
    const PictureFileKind kind = PictureFileKindOf(fileName);
    return kind != PictureFileKind::Unreadable && kind != PictureFileKind::Other;
}

QString PictureRefusalText(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile() || !ChosenAsPicture(fileName))
        return QString();
    const QString reason = PictureFileRefusal(fileName);
    return reason.isEmpty() ? QString() : PictureRefusedText(fileName, reason);
}

bool AcceptChosenPicture(QWidget* owner, const QString& fileName, const QString& lead)
{
    const QString text = PictureRefusalText(fileName);
    if (text.isEmpty())
        return true;
    ShowMessage(owner, lead.isEmpty() ? text : lead + QLatin1Char('\n') + text, MsgIcon::Error);
    return false;
}
