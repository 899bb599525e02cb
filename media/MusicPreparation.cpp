#include "media/MusicPreparation.h"

#include "media/LyricLookup.h"

#include "album/Settings.h"
#include "media/FFmpegRunner.h"
#include "media/KaraokeLyrics.h"
#include "media/LyricFiles.h"
#include "media/LrcFileText.h"
#include "media/LrcLyrics.h"
#include "media/Mp3Files.h"
#include "media/SoundTools.h"
#include "media/TempFiles.h"
#include "media/TextFiles.h"
#include "media/WaveFile.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

} // namespace

int GetAudioLength(const QString& fileName)
{
    const int length = MeasureMusicLength(fileName, 0);
    if (length > 0 || fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return length;
    // An ID3v2 header that claims more than it holds hides the music from
    // the player: measure a copy without it.
    QString stripped;
    if (!NewTempFileName(LowerFileExt(fileName), stripped))
        return 0;
    int strippedLength = 0;
    if (CopyWithoutId3v2(fileName, stripped))
        strippedLength = MeasureMusicLength(stripped, 0);
    QFile::remove(stripped);
    UnregisterTempFile(stripped);
    return strippedLength;
}

bool SetAudioLength(const QString& src, const QString& dst, int lengthMs)
{
    if (lengthMs <= 0)
        return false;
    return TrimAudioLength(src, dst, lengthMs);
}

bool CutSoundtrack(const QString& src, const QString& dst, int lengthMs)
{
    if (lengthMs <= 0)
        return false;
    return CutPcmWave(src, dst, lengthMs) || CutAudioClip(src, dst, 0, lengthMs)
           || SetAudioLength(src, dst, lengthMs);
}

bool CutPcmWave(const QString& src, const QString& dst, int lengthMs)
{
    QFile file(src);
    if (lengthMs <= 0 || !file.open(QIODevice::ReadOnly))
        return false;
    WaveFileInfo info;
    QString errorText;
    if (!ReadWaveFileInfo(file, info, errorText) || info.FormatTag != 1 || info.SampleRate <= 0)
        return false;
    file.close();
    TWaveIn input;
    input.SetFileName(src);
    input.EndSample = std::int64_t(lengthMs) * info.SampleRate / 1000;
    TWaveOut output;
    output.Input = &input;
    output.FileName = dst;
    return output.Run();
}

bool SetAudioLength2(const QString& src, const QString& dst, int lengthMs, int bitrate, int sampleRate,
                     int channels)
{
    if (lengthMs <= 0)
        return false;
    return TrimAudioToWma(src, dst, lengthMs, bitrate, sampleRate, channels);
}

bool IsKaraokeLyricFile(const QString& fileName)
{
    const QString ext = LowerFileExt(fileName);
    return ext == QLatin1String(".ksc") || ext == QLatin1String(".qzklok");
}

QString RepeatedLyricsExt(const QString& lyricFile)
{
    return IsKaraokeLyricFile(lyricFile) ? QStringLiteral(".qzklok") : QStringLiteral(".lrc");
}

// Files that ffmpeg wrote and that we may take unchanged: an ID3v2.4 tag of
// exactly 22 bytes at the start.
static bool IsPreparedMp3(const QString& fileName)
{
    if (LowerFileExt(fileName) != QLatin1String(".mp3"))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(10);
    if (head.size() < 10 || head.left(3).toLower() != "id3")
        return false;
    return head[3] == 4 && head[6] == 0 && head[7] == 0 && head[8] == 0 && head[9] == 22;
}

bool LoopAudio(const QString& src, const QString& lyricFile, const QString& dstMusic, const QString& dstLyric,
               int totalMs, int bitrate, int sampleRate)
{
    const bool unchanged = IsPreparedMp3(src);
    const int length = GetAudioLength(src);
    if (length <= 0 || totalMs <= 0 || dstMusic.isEmpty())
        return false;

    QString mp3 = src;
    QString tempMp3;
    if (!unchanged) {
        if (!QFileInfo::exists(dstMusic)) {
            QFile empty(dstMusic);
            if (!empty.open(QIODevice::WriteOnly))
                return false;
        }
        if (!NewTempFileName(QStringLiteral(".mp3"), tempMp3))
            return false;
        if (!ConvertAudioToMp3(src, tempMp3, bitrate, sampleRate, 2)) {
            QFile::remove(tempMp3);
            return false;
        }
        mp3 = tempMp3;
    }

    bool result = false;
    QFile::remove(dstMusic);
    if (QFile::copy(mp3, dstMusic)) {
        const int copies = totalMs / length + (totalMs % length > 10 ? 1 : 0);
        for (int k = 0; k < copies; ++k) {
            result = AppendMp3Audio(dstMusic, mp3);
            if (!result)
                break;
        }
        // Lyrics the program does not read are not repeated: their copies
        // would be headings over nothing.
        if (result && !lyricFile.isEmpty() && LyricFileProblem(lyricFile).isEmpty() && !dstLyric.isEmpty()) {
            if (IsKaraokeLyricFile(lyricFile))
                UniteKLOKS(lyricFile, dstLyric, length, copies + 1);
            else
                UniteLRCS(lyricFile, dstLyric, length, copies + 1);
        }
    }
    if (!tempMp3.isEmpty())
        QFile::remove(tempMp3);
    return result;
}

bool UniteLRCS(const QString& lrcFile, const QString& target, int periodMs, int count)
{
    // Lyrics that cannot be read still give the repeated music its file: the
    // four tags empty and one heading per copy.
    TLRCList list;
    if (!ReadLyricsAsLrc(lrcFile, list))
        list = TLRCList();
    TqzStringList lines;
    lines << QStringLiteral("[ti:") + list.ti + QStringLiteral("]") << QStringLiteral("[ar:") + list.ar + QStringLiteral("]")
          << QStringLiteral("[al:") + list.al + QStringLiteral("]") << QStringLiteral("[by:") + list.by + QStringLiteral("]");
    const int entries = std::clamp(list.Count, 0, static_cast<int>(list.Items.size()));
    auto timeText = [](std::int64_t ms) {
        return LrcTimeToStr(static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, 0xFFFFFFFFLL)));
    };
    for (int k = 0; k < count; ++k) {
        const std::int64_t base = std::int64_t(k) * periodMs;
        lines << QStringLiteral("[") + timeText(base) + QStringLiteral("]") + LrcHeading(list, QStringLiteral(" - "));
        for (int i = 0; i < entries; ++i) {
            const TLRCRcd& item = list.Items[static_cast<std::size_t>(i)];
            lines << QStringLiteral("[") + timeText(base + item.Time + list.Offset) + QStringLiteral("]") + item.Text;
        }
    }
    return lines.SaveToFile(target);
}

bool UniteKLOKS(const QString& lyricFile, const QString& target, int periodMs, int count)
{
    // Lyrics that cannot be loaded give a file without lines.
    TqzKLOKRcd rcd;
    if (!ReadLyricsAsKlok(lyricFile, rcd))
        rcd = TqzKLOKRcd();
    const int lines = std::clamp(rcd.LineCount, 0, static_cast<int>(rcd.Lines.size()));
    rcd.Lines.resize(static_cast<std::size_t>(lines));
    int copies = std::max(count, 1);
    // The file holds at most KLOKMaxLines lines: whole copies that fit.
    if (lines > 0)
        copies = std::min(copies, std::max(1, KLOKMaxLines / lines));
    rcd.Lines.reserve(static_cast<std::size_t>(lines) * static_cast<std::size_t>(copies));
    for (int i = 1; i < copies; ++i) {
        const std::int64_t shift = std::int64_t(i) * periodMs;
        for (int j = 0; j < lines; ++j) {
            TqzKLOKLineRcd line = rcd.Lines[static_cast<std::size_t>(j)];
            line.BeginTime = ClampToInt32(line.BeginTime + shift);
            line.EndTime = ClampToInt32(line.EndTime + shift);
            rcd.Lines.push_back(std::move(line));
        }
    }
    rcd.LineCount = static_cast<int>(rcd.Lines.size());
    return SaveKLOKFile(rcd, target);
}

namespace {

// The first free name of "file.bak", "file.2.bak", ... ; empty when the
// numbers run out.
QString FreeBackupName(const QString& file)
{
    if (!QFileInfo::exists(file + QStringLiteral(".bak")))
        return file + QStringLiteral(".bak");
    for (int n = 2; n < 1000; ++n) {
        const QString name = file + QLatin1Char('.') + QString::number(n) + QStringLiteral(".bak");
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

} // namespace

TLyricsOffsetSave SaveLyricsOffset(QString& lyricFile, int offsetMs)
{
    TLyricsOffsetSave result;
    const TLyricKind kind = LyricKindOf(lyricFile);
    const bool subtitles = kind == TLyricKind::SubRip;
    const bool lrc = kind == TLyricKind::Lrc || subtitles;
    const bool ksc = kind == TLyricKind::Ksc;
    const QString ext = LowerFileExt(lyricFile);
    if (kind == TLyricKind::Lrc && ext != QLatin1String(".lrc")) {
        result.Reason = QStringLiteral("lyrics are corrected in LRC, SubRip, KSC and .qzklok files only");
        return result;
    }
    // The user's file is read whole and written back with the offset alone
    // changed: an LRC file line by line, a karaoke file byte by byte. A KSC
    // script stays as it is; its lyrics go into a karaoke file of our own.
    // Subtitles have no place for an offset: they stay as they are, and the
    // corrected lyrics are an LRC file of ours for this video.
    TLrcFileText lrcText;
    TLRCList lines;
    TqzKLOKRcd rcd;
    QByteArray klok;
    QString why;
    QString readError;
    if (subtitles) {
        TLyricsRead read;
        if (!ReadLyrics(lyricFile, read, &readError)) {
            result.Reason = readError;
            return result;
        }
        lines = std::move(read.Lrc);
        why = QStringLiteral("it holds SubRip subtitles, which keep no offset");
    } else if (lrc) {
        if (!lrcText.Load(lyricFile, &readError)) {
            result.Reason = readError;
            return result;
        }
    } else if (ksc) {
        if (!LoadKscFile(rcd, lyricFile, &readError)) {
            result.Reason = readError;
            return result;
        }
    } else if (!LoadKLOKFile(rcd, lyricFile, &readError, &klok)) {
        result.Reason = readError;
        return result;
    }
    lrcText.SetOffset(offsetMs);
    lines.Offset = offsetMs;
    rcd.Offset = offsetMs;
    auto write = [&](const QString& target, QString& error) {
        if (lrc)
            return subtitles ? WriteLrcFile(lines, target, &error) : lrcText.SaveToFile(target, &error);
        return ksc ? SaveKLOKFile(rcd, target, &error) : SaveKLOKFileOver(rcd, klok, target, &error);
    };

    // Beside the user's file, the replaced one kept first. The lyrics are
    // written whole before they replace the file, so a failed write leaves it.
    const QFileInfo info(lyricFile);
    const QString target = ksc ? info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".qzklok")
                               : lyricFile;
    QString backup;
    if (why.isEmpty() && QFileInfo::exists(target)) {
        // A file the user marked read-only is not to be changed, whoever runs us.
        QFile old(target);
        if (!(old.permissions() & QFileDevice::WriteOwner)) {
            why = QStringLiteral("the file is read-only");
        } else {
            backup = FreeBackupName(target);
            if (backup.isEmpty()) {
                why = QStringLiteral("there is no free name for a copy of the old file");
            } else if (!old.copy(backup)) {
                why = old.errorString();
                backup.clear();
            }
        }
    }
    if (why.isEmpty()) {
        if (write(target, why)) {
            lyricFile = target;
            result.Saved = true;
            result.Backup = backup;
            return result;
        }
        if (!backup.isEmpty())
            QFile::remove(backup);
        if (why.isEmpty())
            why = QStringLiteral("it cannot be written");
    }

    // A name of our own with the lyric kind's extension: the video picks
    // the reader by the extension.
    QString copy;
    if (!NewTempFileName(lrc ? QStringLiteral(".lrc") : QStringLiteral(".qzklok"), copy) || !QFileInfo(copy).isFile()) {
        result.Reason = why + QStringLiteral(", and the temporary folder takes no copy");
        return result;
    }
    QString copyWhy;
    if (!write(copy, copyWhy)) {
        QFile::remove(copy);
        UnregisterTempFile(copy);
        result.Reason = why + QStringLiteral(", and its copy cannot be written: ") + copyWhy;
        return result;
    }
    lyricFile = copy;
    result.Saved = true;
    result.Reason = why;
    return result;
}

// ---- Room for the finished video ------------------------------------------

std::int64_t VideoDiskNeed(const QString& videoFile, const QString& audioFile)
{
    const QFileInfo video(videoFile);
    const QFileInfo audio(audioFile);
    const std::int64_t videoSize = videoFile.isEmpty() || !video.isFile() ? 0 : video.size();
    std::int64_t audioSize = audioFile.isEmpty() || !audio.isFile() ? 0 : audio.size();
    if (LowerFileExt(audioFile) == QLatin1String(".wav") && audioSize > 1000000)
        audioSize /= 10;
    return videoSize + audioSize + 100000;
}

QString DiskSpaceWarningText(std::int64_t needBytes)
{
    return QStringLiteral("Not enough free disk space to save photo album video!\r\n\r\n"
                          "Please re-set the location to save the album video.\r\n\r\nApproximately ")
           + FormatByteSize(needBytes) + QStringLiteral(" of free space remaining.");
}

void CheckDiskSizeForfile(const QString& videoFile, const QString& audioFile, QString& outputPath,
                          const TAskOtherOutput& askOtherOutput,
                          const std::function<std::int64_t(const QString& path)>& freeBytes)
{
    const std::int64_t need = VideoDiskNeed(videoFile, audioFile);
    for (;;) {
        const std::int64_t free = freeBytes ? freeBytes(outputPath) : GetPathDiskFree(outputPath);
        // A drive whose free space cannot be read is not held against the user.
        if (free < 0 || free >= need || !askOtherOutput)
            return;
        QString chosen = outputPath;
        if (!askOtherOutput(DiskSpaceWarningText(need), chosen) || chosen.isEmpty())
            return;
        outputPath = chosen;
    }
}
