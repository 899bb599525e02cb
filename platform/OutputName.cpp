#include "platform/OutputName.h"

#include "platform/DialogFilter.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// The formats that go by more than one extension, each with all of them.
const QList<QStringList>& OtherSpellings()
{
    static const QList<QStringList> formats = {
        {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"), QStringLiteral(".jfif")},
        {QStringLiteral(".mpg"), QStringLiteral(".mpeg")},
        {QStringLiteral(".htm"), QStringLiteral(".html")},
        {QStringLiteral(".tif"), QStringLiteral(".tiff")},
    };
    return formats;
}

// The extensions "*.a" of the patterns filter lists; "*" and "*.*" name none.
QStringList FilterExtensions(const QString& filter)
{
    QStringList found;
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^*?.;\\s()|]+)(?=[\\s;)|]|$)"));
    for (auto it = pattern.globalMatch(DialogNameFilters(filter)); it.hasNext();)
        found << it.next().captured(1).toLower();
    return found;
}

// The extensions of the format whose extension is ext, lower case with
// their dot.
QStringList FormatExtensions(const QString& ext, const QString& filter)
{
    if (ext.isEmpty())
        return {};
    const QString own = ext.toLower();
    QStringList all{own};
    for (const QStringList& spellings : OtherSpellings())
        if (spellings.contains(own))
            all << spellings;
    // Lyrics are plain text: a name typed as a text file stays one.
    if (own == QLatin1String(".lrc"))
        all << QStringLiteral(".txt");
    all << FilterExtensions(filter);
    all.removeDuplicates();
    return all;
}

// The file's own name in an output's name: what follows the last "/". A "\"
// is a character of a file's name like any other on this system ("a\" is
// written "a\.mpg"), unlike in the paths the program reads from files.
QString OutputFilePart(const QString& name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether the name's last extension (".avi") is that of a kind of file the
// program reads or writes: a name typed for another format with such an
// extension means that format's file, and the extension is replaced ("clip.avi"
// saved as MP4 is "clip.mp4"). Any other dot is part of the name ("party
// 17.12.2026", "Video001.qzvn").
bool KnownExtension(const QString& fileName)
{
    static const QStringList known = {
        // videos, animations and movies
        QStringLiteral("avi"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mpg"),
        QStringLiteral("mpeg"), QStringLiteral("wmv"), QStringLiteral("asf"), QStringLiteral("flv"),
        QStringLiteral("f4v"), QStringLiteral("3gp"), QStringLiteral("mov"), QStringLiteral("mkv"),
        QStringLiteral("vob"), QStringLiteral("webm"), QStringLiteral("qzv"), QStringLiteral("swf"),
        QStringLiteral("gif"),
        // sounds
        QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("wma"), QStringLiteral("ogg"),
        QStringLiteral("aac"), QStringLiteral("m4a"), QStringLiteral("flac"),
        // lyrics and texts
        QStringLiteral("lrc"), QStringLiteral("qzklok"), QStringLiteral("srt"), QStringLiteral("ksc"),
        QStringLiteral("txt"),
        // pictures
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif"),
        QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("webp"), QStringLiteral("ico"),
        // programs, pages and the program's own documents
        QStringLiteral("exe"), QStringLiteral("scr"), QStringLiteral("htm"), QStringLiteral("html"),
        QStringLiteral("qzalbum"), QStringLiteral("qzl")};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && known.contains(fileName.mid(dot + 1).toLower());
}

} // namespace

QString OutputFileName(const QString& name, const QString& ext, const QString& filter)
{
    // A name that names a folder gets nothing: it is refused where it is
    // taken, never written as a hidden ".mp4" inside the folder.
    if (name.isEmpty() || ext.isEmpty() || NamesNoFile(name))
        return name;
    // A name that is nothing but an extension (".mp4") has none.
    const QString fileName = OutputFilePart(name);
    for (const QString& known : FormatExtensions(ext, filter))
        if (fileName.endsWith(known, Qt::CaseInsensitive) && fileName.size() > known.size())
            return name;
    if (KnownExtension(fileName))
        return name.left(name.lastIndexOf(QLatin1Char('.'))) + ext;
    // A stray dot at the end is the extension's own: "party." is "party.mp4".
    if (fileName.endsWith(QLatin1Char('.')) && ext.startsWith(QLatin1Char('.')))
        return name + ext.mid(1);
    return name + ext;
}

bool NamesNoFile(const QString& name)
{
    const QString fileName = OutputFilePart(name);
    return fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..");
}

QString FolderNameRefusalText(const QString& name)
{
    return QStringLiteral("Cannot save as %1: it names a folder, not a file.").arg(QDir::toNativeSeparators(name));
}

bool RefuseFolderName(QWidget* owner, TWriter writer, const QString& name)
{
    if (!NamesNoFile(name))
        return false;
    ShowWriteFailure(owner, writer, FolderNameRefusalText(name));
    return true;
}

QString TakeOutputName(QWidget* owner, TWriter writer, const QString& chosen, const QString& ext,
                       const QString& filter)
{
    if (chosen.isEmpty() || RefuseFolderName(owner, writer, chosen))
        return QString();
    const QString name = OutputFileName(chosen, ext, filter);
    if (name != chosen && !ConfirmReplaceMadeNames(owner, writer, {name}))
        return QString();
    return name;
}
