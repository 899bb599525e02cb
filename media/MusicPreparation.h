#pragma once
// The background music of the video outputs: measuring it, cutting it to the
// video, repeating it (with its lyrics) until it covers the video, writing
// corrected lyrics, and making sure the output drive can take the video.
// Shared by the slideshow, the enhanced album wizard and its player; the
// lyric file of a music file is found by FindLyricsFile (LyricLookup.h).
//
// Nothing here touches a widget: failures come back as results, and where the
// user must be asked the caller passes the question in.
#include <QString>

#include <cstdint>
#include <functional>

// The length of an audio file in ms; 0 when it cannot be opened. An MP3 whose
// ID3v2 header keeps the player from reading it is measured again without
// that header.
int GetAudioLength(const QString& fileName);

// Cuts the music to lengthMs through the FFmpeg runner; true when dst was made.
bool SetAudioLength(const QString& src, const QString& dst, int lengthMs);
// Cuts a WAV file of PCM sound to lengthMs at the sample, keeping it PCM (no
// coder padding, so the sound ends exactly with the video). False, nothing
// written, when the file holds other sound.
bool CutPcmWave(const QString& src, const QString& dst, int lengthMs);
// Cuts the sound of a video's soundtrack file to lengthMs keeping the codec
// it was encoded in: PCM at the sample (CutPcmWave), other sound by whole
// frames of its codec through the FFmpeg runner, and only when that fails
// re-encoded as SetAudioLength does. True when dst was made.
bool CutSoundtrack(const QString& src, const QString& dst, int lengthMs);
// The same, re-encoding to WMA at bitrate bits/s, sampleRate Hz and channels.
bool SetAudioLength2(const QString& src, const QString& dst, int lengthMs, int bitrate, int sampleRate,
                     int channels);

// Repeats the music src (as MP3 of bitrate bits/s and sampleRate Hz, stereo)
// into dstMusic so that it lasts at least totalMs, and its lyrics lyricFile
// (when it exists) alike into dstLyric. False on any failure, when the music
// has no length, or when the music alone already covers totalMs.
bool LoopAudio(const QString& src, const QString& lyricFile, const QString& dstMusic, const QString& dstLyric,
               int totalMs, int bitrate, int sampleRate);

// Lyrics of any kind repeated count times as LRC, copy k shifted by k x
// periodMs and led by an entry "artist - title" (LrcHeading: empty for a song
// with neither), written to target. Lyrics that cannot be read give
// the four tag lines, empty, and one heading per copy. False when target
// cannot be written.
bool UniteLRCS(const QString& lrcFile, const QString& target, int periodMs, int count);
// Karaoke lyrics (".ksc" or ".qzklok") repeated alike into a ".qzklok" file.
// The copies stop where the file's line limit is reached. Lyrics that cannot
// be loaded give a file without lines. False when target cannot be written.
bool UniteKLOKS(const QString& lyricFile, const QString& target, int periodMs, int count);

// True when the name ends in ".ksc" or ".qzklok" (letter case ignored).
bool IsKaraokeLyricFile(const QString& fileName);
// The extension of the lyrics LoopAudio repeats lyricFile into: ".qzklok"
// for karaoke lyrics, ".lrc" for every other kind (UniteLRCS writes LRC).
QString RepeatedLyricsExt(const QString& lyricFile);

// Where lyrics written again with a corrected offset went.
struct TLyricsOffsetSave {
    bool Saved = false;   // false: nothing was written and the name is unchanged
    // The user's file as it was before, kept beside it; empty when there was
    // none to keep (a KSC file's first ".qzklok").
    QString Backup;
    // Saved: set when the user's file could not take the correction (why),
    // and the name then points at a copy of ours in the temporary folder.
    // Not saved: why nothing was written.
    QString Reason;
};

// Writes lyrics again with a new offset in ms (after the lyrics sync
// preview), so that this and every later video uses it: an LRC or ".qzklok"
// file is rewritten where it is, with everything but its offset as it was
// (TLrcFileText, SaveKLOKFileOver); a ".ksc" file stays as it is and the
// corrected lyrics go to a ".qzklok" of the same name beside it, which
// lyricFile then names. SubRip subtitles (under any name, LyricKindOf) keep
// no offset: they stay as they are, and an LRC copy of ours takes it (Reason
// says so). A file so replaced is kept first under the next free name of
// "NAME.bak", "NAME.2.bak", ... beside it. When the folder or the file cannot
// be written, the lyrics go to a new file of ours in the temporary folder
// instead (Reason says why). Lyrics that cannot be read, or of another kind,
// are not written (Reason says why).
TLyricsOffsetSave SaveLyricsOffset(QString& lyricFile, int offsetMs);

// ---- Room for the finished video ------------------------------------------

// The bytes a video needs on its drive: the silent video, the music (a WAV
// above 1,000,000 bytes counts a tenth, as it is compressed on the way) and
// 100,000 bytes to spare. Missing files count 0.
std::int64_t VideoDiskNeed(const QString& videoFile, const QString& audioFile);

// The warning shown when the drive of the output is too small.
QString DiskSpaceWarningText(std::int64_t needBytes);

// Asked when the output's drive lacks room: shows the warning (its text is
// passed in) and lets the user choose another output. True with path set to
// the new choice; false when the user gives up.
using TAskOtherOutput = std::function<bool(const QString& warning, QString& path)>;

// Checks the free space on the drive of outputPath against VideoDiskNeed and,
// while it is short, asks for another output; outputPath keeps the last
// choice (unchanged when the user gives up at once). The free space is read
// by freeBytes (the drive's free space when not given).
void CheckDiskSizeForfile(const QString& videoFile, const QString& audioFile, QString& outputPath,
                          const TAskOtherOutput& askOtherOutput,
                          const std::function<std::int64_t(const QString& path)>& freeBytes = {});
