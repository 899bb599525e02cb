/*
 * Keeps the sounds of one mix and everything that belongs to them as parallel rows, and writes the
 * result as a WAV or MP3 file, the WAV optionally with joined lyrics. Adding a sound checks its
 * format, cuts its lyrics to the clip and then enters it in the mixer; later edits change the cell
 * text and the mixer entry together. The mixer holds plain pointers to inputs the session owns, so
 * its table must be emptied before they are freed. Before a write, PrepareMix fixes the length and
 * the final fade, because edits such as a new start time compute the length afresh. Saving with
 * lyrics goes through an output group that puts the finished files in place in one step.
 */
#include "media/WaveMix.h"

#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/LyricLookup.h"
#include "media/Mp3Encoder.h"
#include "media/SoundTools.h"
#include "media/TempFiles.h"
#include "platform/BesideFile.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

// Starts out empty, and calling an empty std::function throws, so test it before each call.
std::function<bool(TWaveMixWizardSounds&)> ReadWizardSounds;

namespace {

// Gives the last suffix in lower case with its dot: "Song.LRC" gives ".lrc". A name without a
// suffix gives an empty string, which matches no lyrics kind.
QString LowerSuffix(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// An ".srt" file counts as LRC lyrics: it is read by ReadLrcFile as well, and a cut of it is saved
// as ".lrc".
bool IsLrcLyrics(const QString& ext)
{
    return ext == QLatin1String(".lrc") || ext == QLatin1String(".srt");
}

bool IsKaraokeLyrics(const QString& ext)
{
    return ext == QLatin1String(".ksc") || ext == QLatin1String(".qzklok");
}

// Milliseconds of a number of seconds, held to what an int can take.
int SecondsToMs(double seconds)
{
    // The limits are applied while the value is still a double, since casting an out-of-range
    // double to int is undefined. 3,000,000 s would be 3,000,000,000 ms and is held at
    // 2,147,483,647.
    const double ms = std::clamp(seconds * 1000, double(std::numeric_limits<int>::min()),
                                 double(std::numeric_limits<int>::max()));
    return static_cast<int>(DelphiRound(ms));
}

QString TimeText(int ms)
{
    QString text;
    FormatPlayTime(ms, text);
    return text;
}

} // namespace

TWaveMixSession::~TWaveMixSession()
{
    // The mixer's pointers go before the inputs they point to. Working from the end keeps the
    // remaining indexes valid while entries are removed.
    for (int i = Mixer.Count() - 1; i >= 0; --i)
        Mixer.DeleteInput(i);
    WaveInputs.clear();
    // Only working copies and lyrics cuts are deleted here; a lyrics file of the user's is never
    // listed in ClippedLyrics.
    for (const QString& file : SoundFiles + ClippedLyrics)
        QFile::remove(file);
}

int TWaveMixSession::StartMs(int row) const
{
    return row >= 0 && row < Mixer.Count() ? Mixer.Inputs[static_cast<std::size_t>(row)].StartMs : 0;
}

bool TWaveMixSession::UsableSound(TqzWaveIn& input, const QString& shownName, QString& errorText)
{
    // The mix buffers hold 16-bit samples, so no other sample size can be accepted.
    if (!input.Valid() || input.GetBitsPerSample() != 16) {
        errorText = QStringLiteral("Please re-select a valid sound file.\n") + QDir::toNativeSeparators(shownName);
        return false;
    }
    // The mixer adds samples as they are: every sound must share one format.
    if (Count() > 0 && Mixer.GetSampleRate() > 0
        && (input.GetSampleRate() != Mixer.GetSampleRate() || input.GetChannels() != Mixer.GetChannels())) {
        // The first sound of an empty list is free to set the format. A replacement is compared
        // even when it is for the only row, because Count() is then 1.
        errorText = QStringLiteral("The sound's format differs from the other sounds: ") + QDir::toNativeSeparators(shownName);
        return false;
    }
    return true;
}

bool TWaveMixSession::AddSound(const QString& sourceFile, const QString& workingFile, const TWaveMixClip& clip,
                               const TWaveMixPlacement& placement, QString& errorText)
{
    // Both refusals come before any list is touched, so a false return leaves all rows as they
    // were. The working file is then still the caller's to delete.
    if (Full()) {
        errorText = QStringLiteral("Sound count cannot be more than ") + QString::number(MaxSounds);
        return false;
    }
    auto input = std::make_unique<TqzWaveIn>();
    input->SetFileName(workingFile);
    if (!UsableSound(*input, sourceFile, errorText))
        return false;

    SoundFiles << workingFile;
    LyricFiles << FindLyricsFile(sourceFile, QString(), TLyricLookup::WizardWithSrt);
    LyricSources << LyricFiles.back();
    // Count() counts Cells, which has not grown yet, so this is the new row's index although
    // SoundFiles is already one longer.
    const int row = Count();
    double start = 0;
    // The text may be a whole item of StartSuggestions: "12.5 s(After a.wav)" gives 12.5.
    ParseNumber(placement.StartText, start);
    Cells.push_back(QStringList{QFileInfo(sourceFile).fileName(), QString(), NumberText(start) + QStringLiteral(" s"),
                                QString::number(placement.FadeInSeconds) + QStringLiteral(" s"),
                                QString::number(placement.FadeOutSeconds) + QStringLiteral(" s"),
                                QString::number(placement.Volume) + QStringLiteral("%"),
                                QString::number(placement.BkVolume) + QStringLiteral("%"), QString()});
    // Needs the row's lyrics entries and cells in place, as it replaces LyricFiles[row] and
    // ShowLyrics then fills the cell from the outcome.
    ClipLyrics(row, clip);
    ShowLyrics(row);

    // AddInput gives the entry default fades and volumes and sets the mix format from a readable
    // input, so the placement is applied after it. Moving the unique_ptr into WaveInputs does not
    // move the input itself, so the mixer's pointer stays valid, also when the vector grows.
    Mixer.AddInput(input.get());
    WaveInputs.push_back(std::move(input));
    Mixer.SetInputStart(row, SecondsToMs(start));
    Mixer.SetFadeIn(row, SecondsToMs(placement.FadeInSeconds));
    Mixer.SetFadeOut(row, SecondsToMs(placement.FadeOutSeconds));
    Mixer.Inputs[static_cast<std::size_t>(row)].Volume = placement.Volume;
    Mixer.Inputs[static_cast<std::size_t>(row)].BkVolume = placement.BkVolume;
    Mixer.UpdateTimeLen();
    RefreshLength(row);
    return true;
}

// Being listed in ClippedLyrics is what marks a file as the session's own; a lyrics file of the
// user's is not found there and stays on disk. LyricFiles[row] is left unchanged, so the caller
// must overwrite or remove that entry next.
void TWaveMixSession::DropClippedLyrics(int row)
{
    if (ClippedLyrics.removeOne(LyricFiles[row]))
        QFile::remove(LyricFiles[row]);
}

// Call it after each change to LyricFiles[row]. When a row has lost its lyrics, for instance
// because a cut failed, the source is forgotten too.
void TWaveMixSession::ShowLyrics(int row)
{
    const bool held = !LyricFiles[row].isEmpty();
    if (!held)
        LyricSources[row].clear();
    Cells[static_cast<std::size_t>(row)][ColLyrics] = held ? QFileInfo(LyricSources[row]).fileName() : QString();
}

// Replaces LyricFiles[row] by a cut copy and lists the copy in ClippedLyrics. The file it was cut
// from is not deleted here; ReplaceSound does that when it was itself a cut. A whole sound, or a
// row without an existing lyrics file, keeps its entry unchanged.
void TWaveMixSession::ClipLyrics(int row, const TWaveMixClip& clip)
{
    const QString lyrics = LyricFiles[row];
    if (clip.UseWhole || lyrics.isEmpty() || !QFileInfo(lyrics).isFile())
        return;
    const QString ext = LowerSuffix(lyrics);
    QString clipped;
    bool ok = false;
    if (IsLrcLyrics(ext)) {
        TLRCList list;
        // The temporary name is made first, so clipped may already be set when reading fails; that
        // is why the failure path below removes it.
        ok = NewTempFileName(QStringLiteral(".lrc"), clipped) && ReadLrcFile(lyrics, list);
        if (ok) {
            ClipLrcList(list, clip.StartMs, clip.EndMs);
            ok = WriteLrcFile(list, clipped);
        }
    } else {
        TqzKLOKRcd rcd;
        // The cut is saved in the session's own karaoke format whatever the source was: a ".ksc"
        // file becomes ".qzklok". Any suffix that is neither LRC nor ".ksc" is tried with
        // LoadKLOKFile.
        ok = NewTempFileName(QStringLiteral(".qzklok"), clipped)
             && (ext == QLatin1String(".ksc") ? LoadKscFile(rcd, lyrics) : LoadKLOKFile(rcd, lyrics));
        if (ok) {
            ClipKLOK(rcd, clip.StartMs, clip.EndMs);
            ok = SaveKLOKFile(rcd, clipped);
        }
    }
    // Lyrics that cannot be read or cut are left out rather than shown
    // uncut against a cut sound.
    if (!ok && !clipped.isEmpty())
        QFile::remove(clipped);
    if (ok)
        ClippedLyrics << clipped;
    LyricFiles[row] = ok ? clipped : QString();
}

void TWaveMixSession::RefreshLength(int row)
{
    if (row < 0 || row >= Count())
        return;
    // The length is asked of the mixer's input, so after a change of file this must run once
    // SetInputFile has been called.
    TqzWaveIn* input = Mixer.Inputs[static_cast<std::size_t>(row)].Input;
    Cells[static_cast<std::size_t>(row)][ColLength] =
        NumberText((input ? input->qzGetTimeLen() : 0) / 1000.0) + QStringLiteral(" s");
}

void TWaveMixSession::RemoveSound(int row)
{
    if (row < 0 || row >= Count())
        return;
    // The input object itself stays in WaveInputs until the session ends.
    Mixer.DeleteInput(row);
    Cells.erase(Cells.begin() + row);
    // The working copies are the session's own: nothing reads them once
    // their row is gone.
    DropClippedLyrics(row);
    QFile::remove(SoundFiles[row]);
    SoundFiles.removeAt(row);
    LyricFiles.removeAt(row);
    LyricSources.removeAt(row);
    // Erasing the cells has already lowered Count(), so this tests whether the removed row was the
    // last one left.
    if (Count() == 0)
        Mixer.SetTimeLen(0);
    else
        Mixer.UpdateTimeLen();
}

// Exchanging a row with itself also returns false. ClippedLyrics and WaveInputs are not ordered by
// row and need no swap. The order is audible: a sound's background volume lowers the entries
// before it, so swapping two overlapping sounds can change the mix.
bool TWaveMixSession::ExchangeRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= Count() || b >= Count() || a == b)
        return false;
    std::swap(Cells[static_cast<std::size_t>(a)], Cells[static_cast<std::size_t>(b)]);
    SoundFiles.swapItemsAt(a, b);
    LyricFiles.swapItemsAt(a, b);
    LyricSources.swapItemsAt(a, b);
    Mixer.ExchangeInputs(a, b);
    return true;
}

bool TWaveMixSession::ReplaceSound(int row, const QString& newWorkingFile, const TWaveMixClip& clip,
                                   QString& errorText)
{
    if (row < 0 || row >= Count())
        return false;
    // A separate input tests the new file, so a refusal leaves the row's own input and files as
    // they were.
    TqzWaveIn probe;
    probe.SetFileName(newWorkingFile);
    if (!UsableSound(probe, Cells[std::size_t(row)][ColName], errorText))
        return false;
    // The new cut may have been written over the old path; deleting it then would remove the new
    // sound.
    if (SoundFiles[row] != newWorkingFile)
        QFile::remove(SoundFiles[row]);
    SoundFiles[row] = newWorkingFile;
    // The new clip is cut from the old one, and so are its lyrics; the old
    // cut of them goes once the new one is made.
    const QString oldLyrics = LyricFiles[row];
    ClipLyrics(row, clip);
    // With the whole sound used, ClipLyrics leaves the entry as it is, both names are equal and
    // the file stays. After a failed cut the entry is empty, and an old cut is still deleted.
    if (oldLyrics != LyricFiles[row] && ClippedLyrics.removeOne(oldLyrics))
        QFile::remove(oldLyrics);
    ShowLyrics(row);
    Mixer.SetInputFile(row, newWorkingFile);
    Mixer.UpdateTimeLen();
    RefreshLength(row);
    return true;
}

void TWaveMixSession::SetStart(int row, double seconds)
{
    if (row < 0 || row >= Count())
        return;
    Cells[static_cast<std::size_t>(row)][ColStart] = NumberText(seconds) + QStringLiteral(" s");
    Mixer.SetInputStart(row, SecondsToMs(seconds));
    // A start time can move the latest end, so the length is computed again; this also replaces a
    // shorter limit set by PrepareMix. Fades and volumes do not move an end and skip this step.
    Mixer.UpdateTimeLen();
}

void TWaveMixSession::SetFadeIn(int row, double seconds)
{
    if (row < 0 || row >= Count())
        return;
    Cells[static_cast<std::size_t>(row)][ColFadeIn] = NumberText(seconds) + QStringLiteral(" s");
    Mixer.SetFadeIn(row, SecondsToMs(seconds));
}

void TWaveMixSession::SetFadeOut(int row, double seconds)
{
    if (row < 0 || row >= Count())
        return;
    Cells[static_cast<std::size_t>(row)][ColFadeOut] = NumberText(seconds) + QStringLiteral(" s");
    Mixer.SetFadeOut(row, SecondsToMs(seconds));
}

void TWaveMixSession::SetVolume(int row, double percent)
{
    if (row < 0 || row >= Count())
        return;
    // The value is rounded once, so the cell and the mixer hold the same whole percent: 79.6 gives
    // 80 in both. The clamp keeps the cast within int.
    const int whole = static_cast<int>(DelphiRound(std::clamp(percent, -1e6, 1e6)));
    Cells[static_cast<std::size_t>(row)][ColVolume] = QString::number(whole) + QStringLiteral("%");
    Mixer.Inputs[static_cast<std::size_t>(row)].Volume = whole;
}

void TWaveMixSession::SetBkVolume(int row, double percent)
{
    if (row < 0 || row >= Count())
        return;
    const int whole = static_cast<int>(DelphiRound(std::clamp(percent, -1e6, 1e6)));
    Cells[static_cast<std::size_t>(row)][ColBkVolume] = QString::number(whole) + QStringLiteral("%");
    // Applies to the entries before this row, so on row 0 it has nothing to lower.
    Mixer.Inputs[static_cast<std::size_t>(row)].BkVolume = whole;
}

void TWaveMixSession::SetLyricFile(int row, const QString& lyricFile)
{
    if (row < 0 || row >= Count())
        return;
    // Must come before LyricFiles[row] is overwritten, since it finds the cut to delete through
    // that entry. The new file is used as it stands, without being cut to the row's clip.
    DropClippedLyrics(row);
    LyricFiles[row] = lyricFile;
    LyricSources[row] = lyricFile;
    ShowLyrics(row);
}

QStringList TWaveMixSession::StartSuggestions(int& selected) const
{
    QStringList items{QStringLiteral("0 s")};
    for (int i = 0; i < Count(); ++i) {
        const TqzMixEntry& entry = Mixer.Inputs[static_cast<std::size_t>(i)];
        // Added in 64 bits, as a late start plus a length can exceed an int. A sound of 180,000 ms
        // starting at 10,000 ends at 190,000 and gives "190 s(After …)" and "185 s(After …,5s
        // mixing time)". An end of exactly 5,000 gives only the first item. Each item begins with
        // its number so that ParseNumber can read it back.
        const qint64 end = qint64(entry.Input ? entry.Input->qzGetTimeLen() : 0) + entry.StartMs;
        const QString& caption = Cells[static_cast<std::size_t>(i)][ColName];
        items << NumberText(end / 1000.0) + QStringLiteral(" s(After ") + caption + QStringLiteral(")");
        if (end > 5000)
            items << NumberText((end - 5000) / 1000.0) + QStringLiteral(" s(After ") + caption
                         + QStringLiteral(",5s mixing time)");
    }
    // At least "0 s" is present, so the index is never negative.
    selected = static_cast<int>(items.size()) - 1;
    return items;
}

QString TWaveMixSession::TotalLengthText()
{
    const int length = Mixer.TimeLen();
    return NumberText(length / 1000.0) + QStringLiteral(" s(") + TimeText(length) + QStringLiteral(")");
}

// A single sound lends its own name; otherwise the name is built from the time given. Only the
// year is padded with zeros: 5 March at 9:07 ends in "_3_5_9_7_Synthetic_music". No file suffix is
// added.
QString TWaveMixSession::DefaultSaveName(bool mp3, const QDateTime& now) const
{
    if (Count() == 1)
        return ChangeFileExt(Cells[0][ColName], QString())
               + (mp3 ? QStringLiteral("_Processed") : QStringLiteral("_processed"));
    const QDate date = now.date();
    const QTime time = now.time();
    return QStringLiteral("%1_%2_%3_%4_%5_Synthetic_music")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month())
        .arg(date.day())
        .arg(time.hour())
        .arg(time.minute());
}

// Folders are ignored: two different files called "a.wav" count as the same sound.
bool TWaveMixSession::HasSound(const QString& fileName) const
{
    const QString name = QFileInfo(fileName).fileName();
    return std::any_of(Cells.begin(), Cells.end(),
                       [&name](const QStringList& cells) { return cells[ColName].compare(name, Qt::CaseInsensitive) == 0; });
}

// Call it after the last edit and before writing. The full length is computed first, so a limit
// from an earlier pass does not linger. The limit only shortens: a mix of 200,000 ms becomes
// 180,000 with that limit, but stays 200,000 with a limit of 300,000.
void TWaveMixSession::PrepareMix(bool limit, int maxLengthMs, bool fadeOutAtEnd, int fadeSeconds)
{
    if (Count() == 0)
        Mixer.SetTimeLen(0);
    else
        Mixer.UpdateTimeLen();
    if (limit && maxLengthMs < Mixer.TimeLen())
        Mixer.SetTimeLen(maxLengthMs);
    Mixer.FadeOutAtEnd = fadeOutAtEnd;
    // Multiplied in 64 bits to avoid int overflow. At 44,100 Hz, 16-bit stereo, 5 s is 5 × 176,400
    // = 882,000 bytes.
    Mixer.FadeOutAtEndBytes = Mixer.MsToBytes(qint64(fadeSeconds) * 1000);
}

namespace {

// Runs an output (TWaveOut or TMP3Out) over the mix with the caller's stop
// flag, which it asks before every block.
template <typename Output>
bool RunOutput(Output& out, TqzWaveFileMix& mixer, const QString& fileName, const std::function<void(int)>& progress,
               const std::atomic<bool>* stop, QString& errorText)
{
    out.Input = &mixer;
    out.FileName = fileName;
    out.Stop = stop;
    out.OnProgress = progress;
    // A stop requested beforehand ends here, before the output is run at all. A null stop means
    // the caller offers no way to stop.
    if (stop && *stop) {
        errorText = QStringLiteral("Stopped");
        return false;
    }
    if (out.Run())
        return true;
    errorText = out.ErrorText;
    return false;
}

} // namespace

bool TWaveMixSession::WriteWave(const QString& fileName, const std::function<void(int)>& progress,
                                const std::atomic<bool>* stop, QString& errorText)
{
    TWaveOut out;
    return RunOutput(out, Mixer, fileName, progress, stop, errorText);
}

bool TWaveMixSession::WriteMp3(const QString& fileName, const std::function<void(int)>& progress,
                               const std::atomic<bool>* stop, QString& errorText)
{
    TMP3Out out;
    out.BitRate = 192;
    return RunOutput(out, Mixer, fileName, progress, stop, errorText);
}

namespace {

// What the rows' lyrics give the mix: none, LRC, or karaoke lyrics (when any
// row has them).
enum class TMixLyrics { None, Lrc, Karaoke };

// Goes by existing files and their suffixes, not by their content. One karaoke row decides for the
// whole mix: two ".lrc" rows and one ".ksc" row give Karaoke, and MixLrcFile then reads all three
// as karaoke lyrics.
TMixLyrics MixLyricsKind(const QStringList& lyricFiles)
{
    bool lrc = false;
    bool karaoke = false;
    for (const QString& lyrics : lyricFiles) {
        if (lyrics.isEmpty() || !QFileInfo(lyrics).isFile())
            continue;
        const QString ext = LowerSuffix(lyrics);
        lrc = lrc || IsLrcLyrics(ext);
        karaoke = karaoke || IsKaraokeLyrics(ext);
    }
    return karaoke ? TMixLyrics::Karaoke : lrc ? TMixLyrics::Lrc : TMixLyrics::None;
}

// The karaoke file written beside targetFile, or the LRC file written and
// the karaoke file of the same name removed, lest it be taken for its lyrics.
QStringList FilesBeside(TMixLyrics kind, const QString& targetFile)
{
    switch (kind) {
    case TMixLyrics::Karaoke:
        return {ChangeFileExt(targetFile, QStringLiteral(".qzklok"))};
    case TMixLyrics::Lrc:
        // The order matters: MixLrcFile writes the first name and removes the second.
        return {ChangeFileExt(targetFile, QStringLiteral(".lrc")), ChangeFileExt(targetFile, QStringLiteral(".qzklok"))};
    case TMixLyrics::None:
        break;
    }
    return {};
}

} // namespace

QStringList TWaveMixSession::LyricFilesBeside(const QString& targetFile) const
{
    return FilesBeside(MixLyricsKind(LyricFiles), targetFile);
}

// The lyrics are written to a part file that the group hands out, so the caller must commit the
// group for them to appear under their final name. Having no lyrics counts as success. A row whose
// lyrics are absent or cannot be read is passed over without failing the rest.
bool TWaveMixSession::MixLrcFile(TOutputGroup& group, const QString& targetFile, QString& errorText)
{
    const TMixLyrics kind = MixLyricsKind(LyricFiles);
    if (kind == TMixLyrics::None)
        return true;
    const QStringList files = FilesBeside(kind, targetFile);
    const QString part = group.Add(files[0]);
    if (part.isEmpty()) {
        errorText = group.ErrorText;
        return false;
    }
    // The part stands for the user's file in what went wrong.
    const auto named = [&](bool ok) {
        // The writer runs while the argument of named is evaluated, so errorText is already filled
        // when the part's name is replaced in it.
        NamedAsOutput(errorText, part, files[0]);
        return ok;
    };
    const bool karaoke = kind == TMixLyrics::Karaoke;
    const QString title = QFileInfo(targetFile).completeBaseName();
    if (karaoke) {
        TqzKLOKRcd joined;
        joined.Title = title;
        for (int i = Count() - 1; i >= 0; --i) {
            TqzKLOKRcd rcd;
            if (LyricFiles[i].isEmpty() || !QFileInfo(LyricFiles[i]).isFile() || !ReadLyricsAsKlok(LyricFiles[i], rcd))
                continue;
            // The row's start is added to the offset its lyrics already carry: -200 with a start
            // of 30,000 gives 29,800. The sum is made in 64 bits and held to the range of the
            // 32-bit field.
            rcd.Offset = static_cast<std::int32_t>(std::clamp<qint64>(
                qint64(rcd.Offset) + StartMs(i), std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max()));
            AppendKLOK(joined, rcd);
        }
        return named(SaveKLOKFile(joined, part, &errorText));
    }
    TLRCList joined;
    joined.ti = title;
    // Reached only when no row has a karaoke file, so the rows are read as LRC directly, without
    // conversion.
    for (int i = Count() - 1; i >= 0; --i) {
        TLRCList list;
        if (LyricFiles[i].isEmpty() || !QFileInfo(LyricFiles[i]).isFile() || !ReadLrcFile(LyricFiles[i], list))
            continue;
        list.Offset = static_cast<std::int32_t>(std::clamp<qint64>(qint64(list.Offset) + StartMs(i),
                                                                   std::numeric_limits<std::int32_t>::min(),
                                                                   std::numeric_limits<std::int32_t>::max()));
        AppendLrcList(joined, list);
    }
    // A karaoke file of the mix's name would be taken for its lyrics: it
    // goes as the LRC file takes its place.
    if (QFileInfo::exists(files[1]))
        group.Remove(files[1]);
    return named(WriteLrcFile(joined, part, &errorText));
}

bool TWaveMixSession::SaveWave(const QString& fileName, const std::function<void(int)>& progress,
                               const std::atomic<bool>* stop, QString& errorText)
{
    TOutputGroup group;
    const QString part = group.Add(fileName);
    if (part.isEmpty()) {
        errorText = group.ErrorText;
        return false;
    }
    if (!WriteWave(part, progress, stop, errorText)) {
        NamedAsOutput(errorText, part, fileName);
        return false;
    }
    // Gets the final name, not the part's, because the lyrics file's name and the title inside it
    // are derived from it.
    if (!MixLrcFile(group, fileName, errorText))
        return false;
    // The mix and its lyrics take their names together, unless the stop
    // came first.
    if (!group.Commit(stop)) {
        errorText = group.ErrorText;
        return false;
    }
    return true;
}

void TWaveMixSession::ParseNumber(const QString& text, double& value)
{
    value = 0;
    if (text.trimmed().isEmpty())
        return;
    qsizetype n = 0;
    // isDigit also accepts digits of other scripts, hence the limit to ASCII. The run ends at the
    // first other character: "2,5" gives 2, and a leading space gives an empty run and so 0. "1-2"
    // is taken whole, fails to convert and gives 0.
    while (n < text.size()
           && ((text[n].isDigit() && text[n].unicode() < 128) || text[n] == QLatin1Char('.') || text[n] == QLatin1Char('-')))
        ++n;
    bool ok = false;
    // The C locale keeps "." as the decimal point whatever the user's settings, matching what
    // NumberText writes.
    const double v = QLocale::c().toDouble(text.left(n), &ok);
    if (ok && std::isfinite(v))
        value = v;
}

QString TWaveMixSession::NumberText(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as "0.3".
    return QString::number(value, 'g', 15);
}
