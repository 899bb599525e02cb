/*
 * Makes this program the default for album files on an XDG desktop. RegisterAlbumFileType asks
 * RegisteredAlbumMimeType for the type, compares the user's current default with ours and, if they
 * differ, writes the desktop entry and then the default. All state lives in the user's files, so a
 * later call finds the default in place and stops early.
 */
#include "album/FileAssociation.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// A variable that is set but empty counts as unset. The trailing slash lets callers append a file
// name directly.
QString ConfigHome()
{
    const QString env = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    return IncludeTrailingSlash(env.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : env);
}

// Quotes an argument of a desktop entry's Exec key: inside double quotes the
// characters ", `, $ and \ are escaped, and a literal % is doubled.
QString QuoteExecArgument(const QString& arg)
{
    QString quoted;
    for (const QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    // The desktop file format escapes backslashes once more as a string value.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    // For example /opt/a$b%1 becomes "/opt/a\\$b%%1": the dollar sign gets one backslash in the
    // loop, which the string escaping then doubles.
    return '"' + quoted + '"';
}

bool WriteDesktopEntry(const QString& path, const QString& programPath, const QString& mimeType)
{
    QDir().mkpath(ExtractFilePath(path));
    TOutputFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // %f stays in the text because arg replaces only numbered markers. Passing all three strings
    // in one call matters: they go in together, so a % and digit inside the program path is not
    // taken for a marker.
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Quorvel Photo Album\n"
                             "Icon=%1\n"
                             "Exec=%2 %f\n"
                             "MimeType=%3;\n"
                             "NoDisplay=true\n")
                             .arg(ExtractFilePath(programPath) + QStringLiteral("album.ico"),
                                  QuoteExecArgument(programPath), mimeType);
    file.write(text.toUtf8());
    return file.commit(NoStop);
}

} // namespace

QString RegisteredAlbumMimeType()
{
    const QString packages = IncludeTrailingSlash(LocalAppDataFolder()) + QStringLiteral("mime/packages");
    QDirIterator it(packages, {QStringLiteral("*.xml")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QString type;
        // type remembers the latest mime-type element, which encloses its glob elements, so it
        // names the owner of the matching pattern. Malformed XML makes atEnd true, and the search
        // moves on to the next file.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("mime-type"))
                type = xml.attributes().value(QLatin1String("type")).toString();
            else if (xml.name() == QLatin1String("glob") &&
                     xml.attributes().value(QLatin1String("pattern")).compare(QLatin1String("*.qzalbum"),
                                                                              Qt::CaseInsensitive) == 0 &&
                     !type.isEmpty())
                return type;
        }
    }
    return {};
}

bool RegisterAlbumFileType(const QString& programPath)
{
    const QString mimeType = RegisteredAlbumMimeType();
    if (mimeType.isEmpty())
        return false;
    const QString desktopName = QString::fromLatin1(AlbumFileClass) + QStringLiteral(".desktop");
    IniFile mimeApps(ConfigHome() + QStringLiteral("mimeapps.list"));
    mimeApps.SetNewFileEncoding(IniEncoding::Utf8);
    const QString current = mimeApps.ReadString(QStringLiteral("Default Applications"), mimeType, QString());
    // The value is a list separated by semicolons whose first entry is the default:
    // "a.desktop;b.desktop;" gives "a.desktop". An empty list gives an empty string, which never
    // equals our name.
    if (current.split(';', Qt::SkipEmptyParts).value(0) == desktopName)
        return false;
    const QString entry = IncludeTrailingSlash(LocalAppDataFolder()) + QStringLiteral("applications/") + desktopName;
    // The entry is written first, so the default is not pointed at a desktop file that could not
    // be created.
    if (!WriteDesktopEntry(entry, programPath, mimeType))
        return false;
    // Only our entry is passed, so the former list is not carried over.
    return mimeApps.WriteString(QStringLiteral("Default Applications"), mimeType, desktopName + ';');
}
