/*
 * Makes the AVI of a slideshow with sound by drawing a silent video first and joining the music to
 * it afterwards. MakeAvi wraps MakeAviWithMusic and clears up after it; the steps hand over to
 * each other by plain calls, so the whole chain has finished when MakeAvi returns. The fall-back
 * steps take their files from the members AviTempFile, AviTargetFile, Mp3ToWavOutput and
 * WaveOutOutput, which must be set before them. Cancelling is polled between the steps, so that a
 * stopped conversion is not reported as a broken one.
 */
#include "slideshow/AviSoundtrack.h"

#include "media/VideoOutcome.h"

#include "media/MusicPreparation.h"
#include "media/FFmpegRunner.h"
#include "platform/BesideFile.h"
#include "platform/DialogWork.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/OutputFileMode.h"
#include "media/Mp3ToWav.h"
#include "album/Settings.h"
#include "slideshow/SlideshowAvi.h"
#include "slideshow/SlideshowMusic.h"
#include "media/TempFiles.h"
#include "media/TextFiles.h"
#include "media/WaveFile.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

QString TempFolderFile(const QString& name)
{
    QString folder;
    if (!GetTempFolder(folder) || folder.isEmpty())
        folder = PrivateTempFolder();
    folder = IncludeTrailingSlash(folder);
    const QFileInfo info(name);
    const QString ext = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    // Creating the file exclusively tests and claims the name in one step, so two programs trying
    // the same number cannot both get it.
    for (int n = 0; n <= 1000; ++n) {
        const QString file = folder + info.completeBaseName() + QString::number(n) + ext;
        const ExclusiveCreate made = CreateFileExclusive(file);
        if (made == ExclusiveCreate::Created) {
            RegisterTempFile(file);
            return file;
        }
        // Only an outright failure ends the search; a number that is taken leads on to the next
        // one.
        if (made == ExclusiveCreate::Failed)
            break;
    }
    return QString();
}

void RemoveTempFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (file.exists())
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DeleteTempFile(fileName);
}

bool PutSilentVideoInPlace(const QString& video, const QString& chosen, const QString& stayedText,
                           const TOutputStop& stop, QString& failureText)
{
    // A link at the chosen name stays, naming the video.
    const QString target = WrittenTarget(chosen);
    QString reason;
    int why = 0;
    if (PutInPlace(video, target, stop, &reason, &why))
        return true;
    // No error number means PutInPlace was stopped rather than refused; failureText is left alone
    // so that the caller can tell the two apart.
    if (why == 0)
        return false;
    if (why == EXDEV) {
        QFile::remove(target);
        if (CopyAsPlainWrite(video, target, &reason)) {
            RemoveTempFile(video);
            return true;
        }
    }
    // The video stays where the user can find it, named in the message.
    failureText = WriteFailureText(stayedText + QDir::toNativeSeparators(KeepFileBeside(video, target)), target, reason);
    return false;
}

TAviSoundtrack::TAviSoundtrack() = default;
TAviSoundtrack::~TAviSoundtrack() = default;

int TAviSoundtrack::LeadingNumber(const QString& text)
{
    return SafeStrToInt(text.trimmed());
}

void TAviSoundtrack::Status(const QString& text)
{
    if (OnStatus)
        OnStatus(text);
}

void TAviSoundtrack::Progress(int position, int maximum)
{
    if (OnProgress)
        OnProgress(position, maximum);
}

void TAviSoundtrack::Message(const QString& text)
{
    if (OnMessage)
        OnMessage(text);
}

void TAviSoundtrack::Enable(bool enabled)
{
    if (Enb)
        Enb(enabled);
}

// The writer is made on first use and again after MakeAvifileWithWav has dropped it. Through the
// callback the writer reports its percentage and learns, with cont false, that the output was
// cancelled.
void TAviSoundtrack::EnsureWriter()
{
    if (!AviWriter)
        AviWriter = std::make_unique<TqzAviClass>();
    AviWriter->OnSaveProgress = [this](TqzAviClass*, int percent, bool& cont) {
        Progress(percent, 100);
        cont = !IsCancelled();
    };
}

// Returns false at all times, so a caller can end with it in one statement. The names of the
// converted sounds may still be empty here, which RemoveTempFile ignores.
bool TAviSoundtrack::Abandon(const QString& tempVideo)
{
    RemoveTempFile(tempVideo);
    RemoveTempFile(Mp3ToWavOutput);
    RemoveTempFile(WaveOutOutput);
    Status(QString());
    Enable(true);
    return false;
}

// Clearing up sits in this wrapper because MakeAviWithMusic returns from many places. KeptVideo is
// emptied first, since a name left from an earlier output must not protect a video of this one.
bool TAviSoundtrack::MakeAvi(const QString& fileName)
{
    KeptVideo.clear();
    const bool written = MakeAviWithMusic(fileName);
    MusicCopies.Drop();
    // Whatever road the output took, nothing made for it stays behind but a
    // video a message names.
    RemoveTempFile(Mp3ToWavOutput);
    RemoveTempFile(WaveOutOutput);
    if (!AviTempFile.isEmpty() && AviTempFile != KeptVideo)
        RemoveTempFile(AviTempFile);
    return written;
}

bool TAviSoundtrack::MakeAviWithMusic(const QString& fileName)
{
    AviTargetFile = fileName;
    AviTempFile.clear();
    Mp3ToWavOutput.clear();
    WaveOutOutput.clear();
    EnsureWriter();
    // The silent video is made beside the chosen file: a folder that takes no
    // file is known before any frame is drawn, and a video whose music cannot
    // be added is where the user looks for it.
    QString reason;
    const QString tempVideo = FreeFileBeside(fileName, QStringLiteral(".avi"), &reason);
    if (tempVideo.isEmpty()) {
        WriteFailure(AviCreateFailedText(fileName, reason));
        return false;
    }
    AviTempFile = tempVideo;
    // From here on the buttons are off, and each return has to turn them on again: directly,
    // through Abandon, or through MakeAvifileWithWav, which does so on all its paths.
    Enable(false);

    const QString userMusic = Settings.Edit13;
    const QString userLyrics = Settings.Edit14;
    const int musicLength = GetAudioLength(userMusic);
    Progress(0, musicLength);

    // Music shorter than the video is repeated, and its lyrics with it.
    QString music = userMusic;
    QString frameLyrics = userLyrics;
    // Two seconds of shortfall are tolerated: for a video of 60000 ms, music of 58000 ms stays as
    // it is and music of 57999 ms is repeated. If a copy cannot be made or the repeating fails,
    // the output goes on with the user's own files.
    if (Settings.CheckBox6 && musicLength < VideoLengthMs - 2000) {
        const QString lyricsExt = RepeatedLyricsExt(userLyrics);
        const QString musicCopy = MusicCopies.New(QStringLiteral(".mp3"));
        const QString lyricsCopy = MusicCopies.New(lyricsExt);
        if (!musicCopy.isEmpty() && !lyricsCopy.isEmpty()) {
            Status(QStringLiteral("extending the audio ..."));
            if (LoopAudio(userMusic, userLyrics, musicCopy, lyricsCopy, VideoLengthMs, 128000, 44100)) {
                Progress(0, GetAudioLength(musicCopy));
                music = musicCopy;
                // An empty copy means the lyrics could not be repeated: the
                // frames keep the user's lyrics then.
                if (QFileInfo(lyricsCopy).size() > 0)
                    frameLyrics = lyricsCopy;
            }
        }
    }

    const bool rendered = !IsCancelled() && MakeAviVideo && MakeAviVideo(*AviWriter, tempVideo, frameLyrics);
    if (!rendered) {
        Status(QString());
        Enable(true);
        return false;
    }
    Progress(0, GetAudioLength(music));

    // The sound as a WAV file of the chosen coding.
    const int kbps = LeadingNumber(Settings.ComboBox2);
    const int rate = LeadingNumber(Settings.ComboBox3);
    const int channels = Settings.ComboBox4 + 1;
    QString wave;
    // This also stays false when no temporary name can be had, so that case takes the same
    // fall-backs as a failed conversion.
    bool encoded = false;
    if (NewTempFileName(QStringLiteral(".wav"), wave)) {
        Status(QStringLiteral("Encoding audio ..."));
        const QString coding = Settings.ComboBox1.trimmed().toUpper();
        if (coding == QLatin1String("PCM"))
            encoded = ConvertAudio(music, wave, kbps * 1000, rate, channels);
        else if (coding == QLatin1String("MP2"))
            encoded = ConvertAudioToMp2(music, wave, kbps * 1000, rate, channels);
        else
            encoded = ConvertAudioToMp3(music, wave, kbps * 1000, rate, channels);
    }
    // Asked before encoded is looked at: a cancelled conversion would otherwise start the
    // fall-backs.
    if (IsCancelled()) {
        RemoveTempFile(wave);
        return Abandon(tempVideo);
    }
    if (encoded) {
        RegisterTempFile(wave);
        const bool merged = MakeAvifileWithWav(tempVideo, wave, fileName);
        Status(QString());
        Enable(true);
        RemoveTempFile(wave);
        return merged;
    }
    RemoveTempFile(wave);

    // The conversion failed: the fall-backs by the music's kind.
    const QString ext = LowerFileExt(music);
    if (ext == QLatin1String(".wav") && !Settings.CK16) {
        const bool merged = MakeAvifileWithWav(tempVideo, music, fileName);
        Status(QString());
        Enable(true);
        return merged;
    }
    if (ext == QLatin1String(".mp3")) {
        QString wav;
        return MP3ToWav1Done(GetWavefile(music, wav));
    }
    if (ext == QLatin1String(".wav"))
        return CovWavefile(music, TempFolderFile(QStringLiteral("~covtemp.wav")));

    // Nothing else can convert this music: the video goes out without sound.
    Message(QStringLiteral("Failed to add background music: ") + FFmpegFailedText);
    UseSilentVideo(tempVideo, fileName);
    Status(QString());
    Enable(true);
    return false;
}

void TAviSoundtrack::ReportMergeFailure(const QString& errorText)
{
    const QString section = ApplicationTitle();
    // The count lives in the registry and so goes on over program runs. Stored values 0 and 1 give
    // the plain box; 2, left by the second failure, is the first to give the advice.
    const int count = ReadRegInt(section, QStringLiteral("CantAddAviMusic"), 0);
    const QString text = QStringLiteral("Failed to add background music: ") + errorText;
    // From the third failure on the user gets the advice instead of the bare box.
    if (count > 1 && OnAdvice)
        OnAdvice(text);
    else
        Message(text);
    WriteRegInt(section, QStringLiteral("CantAddAviMusic"), count + 1);
}

void TAviSoundtrack::WriteFailure(const QString& text)
{
    if (OnWriteFailure)
        OnWriteFailure(text);
    else
        Message(text);
}

// False has two meanings, told apart by failure: empty when there was no video or the output was
// stopped, otherwise the text to show. Setting KeptVideo is what stops MakeAvi from deleting a
// video that such a text names.
bool TAviSoundtrack::PlaceSilentVideo(const QString& videoFile, const QString& target, QString& failure)
{
    failure.clear();
    if (videoFile.isEmpty() || !QFileInfo::exists(videoFile))
        return false;
    if (PutSilentVideoInPlace(videoFile, target,
                              QStringLiteral("Copy the video file failed! \r\n\r\n video files are now stored in: \r\n\r\n"),
                              WindowStop([this] { return IsCancelled(); }), failure))
        return true;
    // A video a message names stays; a stopped one goes.
    if (!failure.isEmpty())
        KeptVideo = videoFile;
    return false;
}

bool TAviSoundtrack::UseSilentVideo(const QString& videoFile, const QString& target)
{
    QString failure;
    if (PlaceSilentVideo(videoFile, target, failure))
        return true;
    if (!failure.isEmpty())
        WriteFailure(failure);
    return false;
}

// False does not tell whether target exists: a silent video put in its place gives false as well.
// audioFile may be the user's own WAV, so cutting writes to a copy instead of changing it.
bool TAviSoundtrack::MakeAvifileWithWav(const QString& videoFile, const QString& audioFile, const QString& target)
{
    if (IsCancelled())
        return Abandon(videoFile);
    QString audio = audioFile;
    // A length of 0 or less gives nothing to cut to, and equal lengths are left alone. If the cut
    // fails, audio keeps its old name and the longer sound is merged.
    if (Settings.CheckBox26 && VideoLengthMs > 0 && VideoLengthMs < GetAudioLength(audio)) {
        const QString cut = MusicCopies.New(QStringLiteral(".wav"));
        if (!cut.isEmpty()) {
            Status(QStringLiteral("Deleting unwanted audio (this may take a few minutes, please be patient)...."));
            // The sound keeps the codec the user chose for it.
            if (CutSoundtrack(audio, cut, VideoLengthMs))
                audio = cut;
            if (IsCancelled()) {
                RemoveTempFile(cut);
                return Abandon(videoFile);
            }
        }
    }
    Progress(0, 100);
    Status(QStringLiteral("Compositing video and audio ...."));

    // Without a video there is nothing to put at the chosen name, so this test comes first; when
    // only the sound is missing, the silent video can still be used.
    if (!QFileInfo::exists(videoFile)) {
        Message(QStringLiteral("Composite video and audio fail! Reason: Not found video files!"));
        Enable(true);
        return false;
    }
    if (audio.isEmpty() || !QFileInfo::exists(audio)) {
        Message(QStringLiteral("Composite video and audio fail! Reason: sound file not found!"));
        UseSilentVideo(videoFile, target);
        Enable(true);
        return false;
    }

    EnsureWriter();
    if (!AviWriter->OpenMergeSources(videoFile, audio)) {
        ReportMergeFailure(AviWriter->ErrorText);
        UseSilentVideo(videoFile, target);
        Enable(true);
        return false;
    }
    const bool saved = AviWriter->SaveAs(target, WindowStop([this] { return IsCancelled(); }));
    // A file that could not be written is no fault of the music: it is named
    // with the system's reason, and no advice about the music is given.
    const bool outputFailed = !saved && AviWriter->OutputFailed;
    // What the writer knows of the failure is taken out before the reset below destroys it. A
    // non-empty FullDiskReason marks the error text as that of a full disk.
    const bool diskFull = outputFailed && !FullDiskReason(AviWriter->ErrorText).isEmpty();
    const QString saveError = AviWriter->ErrorText;
    AviWriter.reset();
    if (!saved && IsCancelled())
        return Abandon(videoFile);
    bool merged = saved && QFileInfo::exists(target);
    bool placed = false;
    if (!merged && diskFull) {
        // The disk took no more: nothing of this video is kept, and an older
        // file of the chosen name stays as it was.
        WriteFailure(WriteFailureText(QStringLiteral("Failed to add background music: "), target, saveError));
    } else if (!merged) {
        // The silent video is kept as the result rather than deleted; where
        // it stays when it cannot be, is the one thing the user must hear.
        QString stayed;
        placed = PlaceSilentVideo(videoFile, target, stayed);
        if (!placed && !stayed.isEmpty())
            WriteFailure(stayed);
        else if (outputFailed)
            WriteFailure(WriteFailureText(QStringLiteral("Failed to add background music: "), target, saveError));
        else if (OnAdvice)
            OnAdvice(QStringLiteral("Failed to add background music: The target file is not generated."));
        else
            Message(QStringLiteral("Failed to add background music: The target file is not generated."));
    }
    Enable(true);
    Status(QStringLiteral("Ready"));
    if (ShowGeneratedFile && (merged || placed))
        ShowGeneratedFile(target);
    RemoveTempFile(Mp3ToWavOutput);
    RemoveTempFile(WaveOutOutput);
    // videoFile comes from the caller; the deletion is confined to the silent video this object
    // made itself.
    if (merged && videoFile == AviTempFile)
        RemoveTempFile(AviTempFile);
    return merged;
}

bool TAviSoundtrack::GetWavefile(const QString& mp3File, QString& wavFile)
{
    if (mp3File.isEmpty() || !QFileInfo::exists(mp3File))
        return false;
    wavFile = TempFolderFile(QStringLiteral("~temp.wav"));
    // Noted before the conversion starts, so that a file left half written is deleted as well.
    Mp3ToWavOutput = wavFile;
    Progress(0, 100);
    Status(QStringLiteral("Converting MP3 to Wav ..."));
    QString errorText;
    // The converter is stopped through its progress callback: each report asks IsCancelled and
    // sets the flag the converter was given. A cancel is thus seen only at the next report.
    std::atomic<bool> stop{false};
    return ConvertMp3ToWav(
        mp3File, wavFile,
        [this, &stop](int percent) {
            Progress(percent, 100);
            stop = IsCancelled();
        },
        errorText, &stop);
}

bool TAviSoundtrack::MP3ToWav1Done(bool success)
{
    // A stopped conversion can arrive here with success false, so cancelling has to be tested
    // first or it would be reported as a failure.
    if (IsCancelled())
        return Abandon(AviTempFile);
    if (success && Settings.CK16)
        return CovWavefile(Mp3ToWavOutput, TempFolderFile(QStringLiteral("~Covtemp.wav")));
    if (success) {
        const bool merged = MakeAvifileWithWav(AviTempFile, Mp3ToWavOutput, AviTargetFile);
        Status(QString());
        return merged;
    }
    UseSilentVideo(AviTempFile, AviTargetFile);
    Message(QStringLiteral("Convert MP3 to Wav format failed! Unable to add background music."));
    Status(QString());
    Enable(true);
    return false;
}

bool TAviSoundtrack::CovWavefile(const QString& src, const QString& dst)
{
    const int channels = Settings.Cb5 + 1;
    const int rate = Settings.SpinEdit2;
    const int bits = Settings.Cb6 != 0 ? 16 : 8;
    WaveOutOutput = dst;
    Status(QStringLiteral("processing Wav..."));
    Progress(0, 100);
    QString errorText;
    std::atomic<bool> stop{false};
    // The result is not looked at. If the output was cancelled meanwhile, the first test in
    // MakeAvifileWithWav abandons it.
    ConvertWaveFormat(
        src, dst, channels, rate, bits,
        [this, &stop](int percent) {
            Progress(percent, 100);
            stop = IsCancelled();
        },
        errorText, &stop);
    // A failed conversion leaves no file, which the merge reports.
    return WaveOut1Done();
}

// Works from members alone, so CovWavefile must have set WaveOutOutput, and MakeAviWithMusic the
// two other names.
bool TAviSoundtrack::WaveOut1Done()
{
    const bool merged = MakeAvifileWithWav(AviTempFile, WaveOutOutput, AviTargetFile);
    Status(QString());
    return merged;
}
