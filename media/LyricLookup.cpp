#include "media/LyricLookup.h"

#include "app/AppState.h"
#include "platform/Folders.h"
#include "app/Settings.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const QStringList LyricExts = {QStringLiteral(".qzklok"), QStringLiteral(".ksc"), QStringLiteral(".lrc"),
                               QStringLiteral(".srt")};

QString TagField(const QByteArray& tag, int offset, int size)
{
    QByteArray field = tag.mid(offset, size);
    const int zero = field.indexOf('\0');
    if (zero >= 0)
        field.truncate(zero);
    return DecodeLocal(field.constData(), static_cast<int>(field.size())).trimmed();
}

// A name taken from a tag may only name a file in the folder searched.
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QStringLiteral(".") && name != QStringLiteral("..");
}

bool FindIn(const QString& folder, const QString& baseName, const QString& title, const QString& artist,
            QString& lyricFile)
{
    QStringList names{baseName, title};
    if (!artist.isEmpty() || !title.isEmpty())
        names << artist + QStringLiteral(" - ") + title << artist + QStringLiteral("-") + title
              << artist + QStringLiteral("_") + title;
    for (const QString& name : names) {
        if (!IsPlainName(name))
            continue;
        for (const QString& ext : LyricExts) {
            const QString candidate = folder + name + ext;
            if (QFileInfo(candidate).isFile()) {
                lyricFile = candidate;
                return true;
            }
        }
    }
    if (title.isEmpty())
        return false;
    const QString lowerTitle = title.toLower();
    for (const char* pattern : {"*.qzklok", "*.ksc", "*.lrc"}) {
        QStringList files;
        ListFileNames(folder + QString::fromLatin1(pattern), FaAnyFile & ~FaDirectory, files);
        for (const QString& file : files) {
            if (file.toLower().contains(lowerTitle)) {
                lyricFile = folder + file;
                return true;
            }
        }
    }
    return false;
}

} // namespace

QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? fileName + ext : fileName.left(fileName.size() - suffix.size() - 1) + ext;
}

void ReadMp3TitleArtist(const QString& musicFile, QString& title, QString& artist)
{
    title = QFileInfo(musicFile).completeBaseName();
    artist.clear();
    QFile file(musicFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 128 || !file.seek(file.size() - 128))
        return;
    const QByteArray tag = file.read(128);
    if (tag.size() != 128 || !tag.startsWith("TAG"))
        return;
    title = TagField(tag, 3, 30);
    artist = TagField(tag, 33, 30);
}

void FindLyricFile(const QString& musicFile, const QString& folder, QString& lyricFile)
{
    QString title;
    QString artist;
    ReadMp3TitleArtist(musicFile, title, artist);
    const QString baseName = QFileInfo(musicFile).completeBaseName();
    if (!folder.isEmpty()) {
        FindIn(IncludeTrailingSlash(folder), baseName, title, artist, lyricFile);
        return;
    }
    if (FindIn(ExtractFilePath(musicFile), baseName, title, artist, lyricFile) || SettingsFolder.isEmpty())
        return;
    for (const char* sub : {"Lyrics/qzklok/", "Lyrics/lrc/", "Lyrics/"})
        if (FindIn(SettingsFolder + QString::fromLatin1(sub), baseName, title, artist, lyricFile))
            return;
}
