/*
 * Finds the lyric file for a music file and decides whether a file counts as lyrics at all. A
 * lookup reads the music's tag, picks the caller's row of LyricRules and walks the candidate names
 * folder by folder, with one TLookupRun carried through all steps to remember what was refused.
 * Each candidate goes through TakeLyricFile, which asks LyricFileProblem for a reason and passes a
 * refusal to the registered report. That report is the only state kept between calls.
 */
#include "media/LyricLookup.h"

#include "album/AppState.h"
#include "album/Settings.h"
#include "media/KaraokeLyrics.h"
#include "media/Mp3Files.h"
#include "media/TextFiles.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace {

// Each caller's row.
struct TLyricRule {
    TLyricLookup Caller;
    bool SrtOwnName;         // step 1 also tries ".srt"
    bool SrtTitle;           // step 2 also tries ".srt"
    bool SrtArtist;          // steps 3 to 5 also try ".srt"
    bool LyricFolders;       // step 7
    // Overrides the three Srt flags, since Exts looks at it first.
    bool LrcOnly = false;    // every step looks for ".lrc" files only
    // The user's lyric folder under SettingsFolder; the Flash wizard keeps its
    // lyrics under the folder's Chinese name.
    const char* LyricFolder = "Lyrics";
};

// Rows that stop after the fourth flag keep the defaults: all extensions, and the folder "Lyrics".
constexpr TLyricRule LyricRules[] = {
    {TLyricLookup::Slideshow, true, true, true, true},
    {TLyricLookup::Wizard, false, false, false, true},
    {TLyricLookup::WizardWithSrt, true, false, false, true},
    {TLyricLookup::MergeTool, false, false, false, false},
    {TLyricLookup::KaraokeWizard, true, true, false, true},
    {TLyricLookup::FlashWizard, false, false, false, true, true, "歌词"},
};

const TLyricRule& RuleOf(TLyricLookup caller)
{
    for (const TLyricRule& rule : LyricRules)
        if (rule.Caller == caller)
            return rule;
    // A caller without a row is treated as the slideshow, the first row.
    return LyricRules[0];
}

struct TMusicTags {
    QString Title;
    QString Artist;
};

// A name taken from a tag may only name a file in the folder searched.
bool IsPlainName(const QString& name)
{
    // Both slashes are barred because the name is appended to a folder path. A title such as
    // "AC/DC" would point into a subfolder, so its exact-name steps are skipped; the listing step
    // compares it only with names already in the folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QStringLiteral(".") && name != QStringLiteral("..");
}

QStringList Exts(bool srt, bool lrcOnly)
{
    if (lrcOnly)
        return {QStringLiteral(".lrc")};
    QStringList exts{QStringLiteral(".qzklok"), QStringLiteral(".ksc"), QStringLiteral(".lrc")};
    if (srt)
        exts << QStringLiteral(".srt");
    return exts;
}

// One lookup: how its candidates are taken, and those it refused (each is
// named once, however many of its steps meet it).
struct TLookupRun {
    TLyricTaking Taking;
    // Absolute paths of the files refused so far in this lookup.
    QSet<QString> Refused;

    bool Take(const QString& candidate)
    {
        // The absolute path gives a file the same key whichever step builds its name. Names that
        // are no file return before TakeLyricFile and are not remembered, so only real refusals
        // fill the set.
        const QString key = QFileInfo(candidate).absoluteFilePath();
        if (Refused.contains(key) || !QFileInfo(candidate).isFile())
            return false;
        if (TakeLyricFile(candidate, Taking))
            return true;
        Refused.insert(key);
        return false;
    }
};

// The first existing folder + name + ext the program reads.
bool FindNamed(TLookupRun& run, const QString& folder, const QString& name, const QStringList& exts, QString& lyricFile)
{
    // Also ends the title step when the tag gave no title, as an empty name is not plain.
    if (!IsPlainName(name))
        return false;
    for (const QString& ext : exts) {
        const QString candidate = folder + name + ext;
        if (run.Take(candidate)) {
            lyricFile = candidate;
            return true;
        }
    }
    return false;
}

// Runs the name steps and then the listing step in one folder, which must end in a slash because
// names are appended to it directly. The first file taken ends the search and is put in lyricFile;
// otherwise lyricFile is left alone. srtAllowed can only narrow the row: when false, ".srt" is
// tried nowhere.
bool FindIn(TLookupRun& run, const QString& folder, const QString& baseName, const TMusicTags& tags,
            const TLyricRule& rule, bool srtAllowed, QString& lyricFile)
{
    if (FindNamed(run, folder, baseName, Exts(srtAllowed && rule.SrtOwnName, rule.LrcOnly), lyricFile) ||
        FindNamed(run, folder, tags.Title, Exts(srtAllowed && rule.SrtTitle, rule.LrcOnly), lyricFile))
        return true;
    if (!tags.Title.isEmpty()) {
        const QStringList artistExts = Exts(srtAllowed && rule.SrtArtist, rule.LrcOnly);
        // Every extension is tried for one joint before the next joint. With artist "A" and title
        // "B", "A - B.lrc" therefore wins over "A-B.qzklok".
        for (const QString& joint : {QStringLiteral(" - "), QStringLiteral("-"), QStringLiteral("_")})
            if (!tags.Artist.isEmpty() &&
                FindNamed(run, folder, tags.Artist + joint + tags.Title, artistExts, lyricFile))
                return true;
    }
    // Every file name contains the empty string, so without this return the first listed file
    // would be taken.
    if (tags.Title.isEmpty())
        return false;
    const QString title = tags.Title.toLower();
    for (const char* pattern : {"*.qzklok", "*.ksc", "*.lrc"}) {
        if (rule.LrcOnly && QLatin1String(pattern) != QLatin1String("*.lrc"))
            continue;
        QStringList files;
        ListFileNames(folder + QString::fromLatin1(pattern), FaAnyFile & ~FaDirectory, files);
        for (const QString& file : files) {
            // The name is compared first, so unrelated files in the folder are neither read nor
            // reported as refused.
            if (file.toLower().contains(title) && run.Take(folder + file)) {
                lyricFile = folder + file;
                return true;
            }
        }
    }
    return false;
}

// A given folder is the only place searched. Without one, the music's own folder comes first and
// the user's lyric folders follow if the row allows them.
QString FindWith(TLookupRun& run, const QString& musicFile, const QString& folder, TLyricLookup caller)
{
    const TLyricRule& rule = RuleOf(caller);
    TMusicTags tags;
    ReadMp3TitleArtist(musicFile, tags.Title, tags.Artist);
    const QString baseName = QFileInfo(musicFile).completeBaseName();
    QString found;
    if (!folder.isEmpty()) {
        FindIn(run, IncludeTrailingSlash(folder), baseName, tags, rule, true, found);
        return found;
    }
    // FindIn has to stay first: it fills found, and the later tests only decide whether to go on.
    // When they end the search, found is still empty and means that nothing was found.
    if (FindIn(run, ExtractFilePath(musicFile), baseName, tags, rule, true, found) || !rule.LyricFolders ||
        SettingsFolder.isEmpty())
        return found;
    // The folder name can hold characters outside Latin-1, so it is decoded as UTF-8.
    const QString lyrics = SettingsFolder + QString::fromUtf8(rule.LyricFolder);
    for (const char* sub : {"/qzklok/", "/lrc/", "/"})
        if (FindIn(run, lyrics + QString::fromLatin1(sub), baseName, tags, rule, false, found))
            break;
    return found;
}

TLyricRefusalReport& RefusalReport()
{
    // Built on first use, so a report can be registered even while other static objects are being
    // set up.
    static TLyricRefusalReport report;
    return report;
}

} // namespace

// The checks run from cheap to costly, and the first that fails gives the reason. Only then is the
// whole file read and judged by its extension: ".qzklok" in any letter case must load as karaoke
// lyrics, anything else must pass as text.
QString LyricFileProblem(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return QStringLiteral("it is a folder, not a file");
    if (!info.isFile())
        return QStringLiteral("it does not exist");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray bytes = file.readAll();
    // readAll returns what it could read even after an error, so a partly read file has to be
    // caught here before its bytes are judged.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (info.suffix().compare(QLatin1String("qzklok"), Qt::CaseInsensitive) == 0) {
        TqzKLOKRcd rcd;
        QString error;
        return LoadKLOKFromStream(rcd, bytes, &error) ? QString() : QStringLiteral("it is no karaoke lyrics file (%1)").arg(error);
    }
    return NotTextReason(bytes);
}

QString LyricRefusalText(const TLyricRefusal& refused)
{
    return QStringLiteral("The lyrics file %1 is not used: %2.").arg(refused.File, refused.Reason);
}

void RegisterLyricRefusalReport(TLyricRefusalReport report)
{
    RefusalReport() = std::move(report);
}

bool TakeLyricFile(const QString& fileName, TLyricTaking taking)
{
    // A name that names nothing is no lyrics to tell of; a folder chosen is
    // told as a refused file is.
    const QFileInfo info(fileName);
    // Leaves silently for an empty name, a missing file, and a folder that was not explicitly
    // chosen. A chosen folder passes on, and LyricFileProblem supplies its reason.
    if (fileName.isEmpty() || (!info.isFile() && (taking != TLyricTaking::Chosen || !info.isDir())))
        return false;
    const QString problem = LyricFileProblem(fileName);
    if (problem.isEmpty())
        return true;
    // The user hears of it where they chose it, or the music it belongs to,
    // each time; a list brought back says nothing of it in a tool where the
    // user never chose it.
    if (taking != TLyricTaking::Kept && RefusalReport())
        RefusalReport()(TLyricRefusal{fileName, problem});
    return false;
}

QString KeptLyricFile(const QString& fileName)
{
    // The conditional covers the whole "and" expression: only a file that exists and is refused
    // becomes "". The isFile test keeps the name of a missing file, for which TakeLyricFile also
    // gives false.
    return QFileInfo(fileName).isFile() && !TakeLyricFile(fileName, TLyricTaking::Kept) ? QString() : fileName;
}

void ReadMp3TitleArtist(const QString& musicFile, QString& title, QString& artist)
{
    TID3v1Tag tag{};
    const bool tagged = GetMp3Title(musicFile, tag);
    // The title is taken whether or not a tag was found, as GetMp3Title supplies a fallback; the
    // artist has none and counts only with a tag.
    title = ID3Text(tag.Title).trimmed();
    artist = tagged ? ID3Text(tag.Artist).trimmed() : QString();
}

QString FindLyricsFile(const QString& musicFile, const QString& folder, TLyricLookup caller, TLyricTaking taking)
{
    TLookupRun run{taking, {}};
    return FindWith(run, musicFile, folder, caller);
}

QString FindLyricsFileAfter(const QString& first, const QString& musicFile, TLyricLookup caller)
{
    // The same run serves first and the search after it. If first is refused, its path is already
    // in Refused when a later step meets it, so it is passed over without a second report.
    TLookupRun run{TLyricTaking::Found, {}};
    return run.Take(first) ? first : FindWith(run, musicFile, QString(), caller);
}

void FindLyricFile(const QString& musicFile, const QString& folder, QString& lyricFile, TLyricLookup caller)
{
    const QString found = FindLyricsFile(musicFile, folder, caller);
    if (!found.isEmpty())
        lyricFile = found;
}
