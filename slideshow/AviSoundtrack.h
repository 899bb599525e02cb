#pragma once
// The AVI output of a slideshow with background music: the frames are written
// into a silent temporary AVI, the music is prepared (repeated to the video's
// length when asked, converted into a WAV file of the chosen coding, cut to
// the video's length when asked) and picture and sound are merged into the
// chosen file. When the FFmpeg conversion fails, an MP3 is decoded to WAV
// (libmad) or a WAV re-formatted (libswresample) instead.
//
// The silent video is made beside the chosen file, so a folder that takes no
// file is named before any frame is drawn. Whatever fails once the silent
// video exists, the chosen file ends up holding a video: the merged one, or
// else the silent one; when even that cannot be, the silent video stays
// beside it and the message names it. Only a cancelled output leaves the
// chosen file as it was. Nothing else made for the output stays behind.
//
// The object knows no widget: the wizard fills Settings from its controls,
// hands in the frame rendering (MakeAviVideo) and receives the labels,
// progress, messages and the enabling of its buttons through the callbacks.
// Everything runs on the calling thread.
#include "media/AviWriter.h"
#include "media/TempFiles.h"

#include <QString>

#include <functional>
#include <memory>

// A new empty file of ours in the temp folder of the settings (else our
// private one), named after name with a number before its extension
// ("~temp.wav" gives "~temp0.wav", …) and listed for the clean-up at exit;
// "" when none can be made. The folder is shared by every running copy of the
// program: a fixed name would let one copy overwrite or delete another's file.
QString TempFolderFile(const QString& name);
// Removes a file (read-only or not) and takes its name off the clean-up list.
void RemoveTempFile(const QString& fileName);

// Puts a finished silent video in target's place: renamed (the video was made
// beside it), or copied from another file system. When it cannot be, the
// video stays beside the target under a name the user sees (KeepFileBeside)
// and failureText gets stayedText with its path, then the target and the
// system's reason (the copy's own when a copy was tried).
// A stop, asked first, leaves the video where it was made and says nothing
// (false, failureText empty).
bool PutSilentVideoInPlace(const QString& video, const QString& target, const QString& stayedText,
                           const TOutputStop& stop, QString& failureText);

// What the soundtrack reads of the wizard's video page.
struct TAviSoundtrackSettings {
    QString Edit13;                                  // the music file
    QString Edit14;                                  // the lyrics file
    bool CheckBox6 = true;                           // "Extend music by video"
    bool CheckBox26 = true;                          // "Remove excess music by video"
    QString ComboBox1 = QStringLiteral("MP3");       // coding: "PCM", "MP2" or "MP3"
    QString ComboBox2 = QStringLiteral("128 kbps");  // bit rate, the number at the start in kbit/s
    QString ComboBox3 = QStringLiteral("44100 Hz");  // sample rate, the number at the start
    int ComboBox4 = 1;                               // channels - 1
    bool CK16 = false;                               // re-format a WAV music
    int Cb5 = 0;                                     // re-format: channels - 1
    int SpinEdit2 = 22050;                           // re-format: sample rate
    int Cb6 = 0;                                     // re-format: 0 gives 8 bits, else 16
};

class TAviSoundtrack {
public:
    TAviSoundtrack();
    ~TAviSoundtrack();
    TAviSoundtrack(const TAviSoundtrack&) = delete;
    TAviSoundtrack& operator=(const TAviSoundtrack&) = delete;

    TAviSoundtrackSettings Settings;
    // The expected length of the video's photo part (ms).
    int VideoLengthMs = 0;

    // The writer of the running output: kept after a failed merge and reused
    // by the next output.
    std::unique_ptr<TqzAviClass> AviWriter;
    QString AviTargetFile;
    QString AviTempFile;

    // Renders the frames into the silent videoFile through writer, with the
    // lyrics of lyricFile; true when the file was written.
    std::function<bool(TqzAviClass& writer, const QString& videoFile, const QString& lyricFile)> MakeAviVideo;
    // The status label ("" clears it).
    std::function<void(const QString& text)> OnStatus;
    std::function<void(int position, int maximum)> OnProgress;
    // A failure for a message box with the error icon.
    std::function<void(const QString& text)> OnMessage;
    // The chosen file (or the video beside it) could not be written: the
    // message names the file and the system's reason (OnMessage when unset).
    std::function<void(const QString& text)> OnWriteFailure;
    // A failure for the advice dialog of a failed sound merge.
    std::function<void(const QString& text)> OnAdvice;
    // Enables or disables the wizard's buttons while the output runs.
    std::function<void(bool enabled)> Enb;
    // Shows the finished file to the user.
    std::function<void(const QString& fileName)> ShowGeneratedFile;
    // Asked between the steps and while the sound is converted or merged;
    // true abandons the output (the wizard closed): its temporary files go,
    // the chosen file stays as it was and nothing more is reported.
    std::function<bool()> Cancelled;

    // The whole output with music into fileName. True when fileName holds the
    // video with its sound. The music's copies made for it are gone when it
    // returns.
    bool MakeAvi(const QString& fileName);

    // Merges videoFile and audioFile into target (cutting the sound to the
    // video first when asked). True when merged; otherwise the silent video
    // becomes target.
    bool MakeAvifileWithWav(const QString& videoFile, const QString& audioFile, const QString& target);
    // Decodes an MP3 into GetTempFolder + "~temp.wav" and goes on with the
    // merge (MP3ToWav1Done).
    bool GetWavefile(const QString& mp3File, QString& wavFile);
    // Re-formats a WAV into dst and goes on with the merge (WaveOut1Done).
    bool CovWavefile(const QString& src, const QString& dst);
    bool MP3ToWav1Done(bool success);
    bool WaveOut1Done();

    // The number at the start of a text ("128 kbps" gives 128).
    static int LeadingNumber(const QString& text);

private:
    void Status(const QString& text);
    void Progress(int position, int maximum);
    void Message(const QString& text);
    void Enable(bool enabled);
    void ReportMergeFailure(const QString& errorText);
    void WriteFailure(const QString& text);
    // The silent video becomes target; false (with a message naming where
    // the video stays) when it cannot.
    bool UseSilentVideo(const QString& videoFile, const QString& target);
    // The same without a word: failure gets what to say when it cannot be.
    bool PlaceSilentVideo(const QString& videoFile, const QString& target, QString& failure);
    void EnsureWriter();
    bool IsCancelled() const { return Cancelled && Cancelled(); }
    // Ends a cancelled output: the silent video and the converted sounds go.
    bool Abandon(const QString& tempVideo);

    // The outputs of the fall-backs, deleted after the merge.
    QString Mp3ToWavOutput;
    QString WaveOutOutput;
    // A silent video a message named as the place the video stays.
    QString KeptVideo;
    // The music repeated or cut for this output, deleted when it ends.
    TTempCopies MusicCopies;
    bool MakeAviWithMusic(const QString& fileName);
};
