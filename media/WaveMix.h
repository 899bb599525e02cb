#pragma once
// The time line of the sound synthesis tool, without widgets: up to 600
// sounds, each a working WAV file (44,100 Hz stereo, made by the cut dialog)
// with its lyrics, start time, fades and volumes, mixed by TqzWaveFileMix and
// written as a WAV or MP3 file with the merged lyrics beside it.
//
// Row i of the tool's list, SoundFiles[i], LyricFiles[i], LyricSources[i]
// and mixer input i always describe the same sound: every operation that
// adds, removes or reorders rows changes all of them together. The row's
// cell texts are kept here too, so that the list only shows them.
#include "media/WaveFileMix.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TOutputGroup;
#include <memory>
#include <vector>

// The part of a sound that was cut for the time line (the cut dialog's answer).
struct TWaveMixClip {
    bool UseWhole = true;  // the whole sound: its lyrics are kept as they are
    int StartMs = 0;
    int EndMs = 0;
};

// Where a new sound goes (the "Add sound" dialog's answer).
struct TWaveMixPlacement {
    QString StartText;     // a start-time item or a typed number of seconds
    int FadeInSeconds = 5;
    int FadeOutSeconds = 5;
    int Volume = 100;      // percent
    int BkVolume = 50;     // percent of the sounds already playing
};

class TWaveMixSession {
public:
    static constexpr int MaxSounds = TqzWaveFileMix::MaxInputs;
    enum Column { ColName, ColLyrics, ColStart, ColFadeIn, ColFadeOut, ColVolume, ColBkVolume, ColLength, ColumnCount };

    TWaveMixSession() = default;
    // Frees the inputs and deletes every working file still listed.
    ~TWaveMixSession();
    TWaveMixSession(const TWaveMixSession&) = delete;
    TWaveMixSession& operator=(const TWaveMixSession&) = delete;

    int Count() const { return static_cast<int>(Cells.size()); }
    bool Full() const { return Count() >= MaxSounds; }
    // The eight cell texts of a row.
    const QStringList& Row(int row) const { return Cells[static_cast<std::size_t>(row)]; }
    int StartMs(int row) const;

    // Adds a row for workingFile, a sound cut from sourceFile: its lyrics are
    // looked up beside sourceFile and, unless the whole sound is used, cut to
    // the clip into a temporary file. False with errorText (nothing added)
    // when 600 sounds are held or the working file is not a WAV file in the
    // mix's format.
    bool AddSound(const QString& sourceFile, const QString& workingFile, const TWaveMixClip& clip,
                  const TWaveMixPlacement& placement, QString& errorText);
    // Removes the row and deletes its working file and its cut lyrics.
    void RemoveSound(int row);
    // Exchanges two rows; false when either is outside the list.
    bool ExchangeRows(int a, int b);
    // A cut again: the old working file is deleted and replaced; the lyrics are
    // cut to the new clip unless the whole sound is used. False (row
    // unchanged, newWorkingFile kept) when the file is not usable.
    bool ReplaceSound(int row, const QString& newWorkingFile, const TWaveMixClip& clip, QString& errorText);

    // In-place edits of a row's cells, in seconds or percent.
    void SetStart(int row, double seconds);
    void SetFadeIn(int row, double seconds);
    void SetFadeOut(int row, double seconds);
    void SetVolume(int row, double percent);
    void SetBkVolume(int row, double percent);
    // Sets ("" removes) the row's lyrics file.
    void SetLyricFile(int row, const QString& lyricFile);

    // The start-time items of the "Add sound" dialog: "0 s", then for each row
    // its end and, past 5 s, its end less 5 s; selected is the last of them.
    QStringList StartSuggestions(int& selected) const;
    // The mix length as "12.5 s(00:12.500)", after UpdateTimeLen.
    QString TotalLengthText();
    // The name the save dialog proposes.
    QString DefaultSaveName(bool mp3, const QDateTime& now) const;
    // True when a row's caption is fileName's name (letter case ignored).
    bool HasSound(const QString& fileName) const;

    // Sets the mix up for a pass: its length, cut to maxLengthMs when limit is
    // set, and the fade at its end.
    void PrepareMix(bool limit, int maxLengthMs, bool fadeOutAtEnd, int fadeSeconds);
    // Writes the prepared mix as a 16-bit WAV file or a 192 kbit/s MP3 file
    // (each written beside and replacing an earlier file only when complete).
    // progress gets percents; stop ends early. Run on one thread at a time.
    bool WriteWave(const QString& fileName, const std::function<void(int)>& progress,
                   const std::atomic<bool>* stop, QString& errorText);
    bool WriteMp3(const QString& fileName, const std::function<void(int)>& progress, const std::atomic<bool>* stop,
                  QString& errorText);
    // The prepared mix as a WAV file with its lyrics beside it (MixLrcFile),
    // all taking their names together only when every one is written and
    // stop, asked last, has not stopped the work.
    bool SaveWave(const QString& fileName, const std::function<void(int)>& progress, const std::atomic<bool>* stop,
                  QString& errorText);
    // Writes the lyrics of every row, each shifted by its start time, beside
    // targetFile as parts of group, which puts them in place with the mix:
    // one ".qzklok" file when any lyrics are karaoke lyrics, otherwise one
    // ".lrc" file (a stale ".qzklok" of that name goes with them). Nothing is
    // written when no row has lyrics. False with errorText (naming the file)
    // when writing failed.
    bool MixLrcFile(TOutputGroup& group, const QString& targetFile, QString& errorText);
    // The files MixLrcFile writes or removes beside targetFile: the karaoke
    // file alone, or the LRC file and then the karaoke file it removes; none
    // when no row has lyrics.
    QStringList LyricFilesBeside(const QString& targetFile) const;

    // A number from a cell text: the leading run of digits, "." and "-"
    // ("12.5 s" gives 12.5); 0 for an empty or unreadable text.
    static void ParseNumber(const QString& text, double& value);
    // The shortest general form of a number (5 gives "5", 2.5 "2.5").
    static QString NumberText(double value);

    QStringList SoundFiles;
    // The lyrics each row's sound is mixed with: the user's file, or a cut of
    // it made for the row's clip.
    QStringList LyricFiles;
    // The user's lyrics file each row's lyrics came from ("" for none): what
    // the row shows and the lyrics chooser opens at, never a cut copy.
    QStringList LyricSources;
    TqzWaveFileMix Mixer;

private:
    // Cuts the row's lyrics to the clip into a temporary file.
    void ClipLyrics(int row, const TWaveMixClip& clip);
    // Deletes the row's lyrics file when it is a cut this session made.
    void DropClippedLyrics(int row);
    // The row's Lyrics cell: the name of the user's file while the row has lyrics.
    void ShowLyrics(int row);
    void RefreshLength(int row);
    // A 16-bit WAV file in the format of the sounds already held; a refusal
    // names shownName (the sound as the user chose it, not its working copy).
    bool UsableSound(TqzWaveIn& input, const QString& shownName, QString& errorText);

    std::vector<QStringList> Cells;
    // The temporary lyrics files ClipLyrics made and a row still holds.
    QStringList ClippedLyrics;
    // Every input made for a sound, owned until the session ends.
    std::vector<std::unique_ptr<TqzWaveIn>> WaveInputs;
};

// What the tool reads of the enhanced album wizard while the wizard exists:
// its start and end animations, its background music and its embellishments.
struct TWaveMixWizardSounds {
    struct Embellishment {
        bool IsVideo = false;
        QString FileName;
        int DisplayMs = 0;
    };
    bool ShowStartAnimation = false;   // "Show start animation"
    QString StartAnimationFile;
    QString BackgroundMusicFile;
    bool ShowEndAnimation = false;     // "Show end animation"
    QString EndAnimationFile;
    std::vector<Embellishment> Embellishments;
};

// Installed by the wizard while it exists (and cleared when it goes): fills
// the sounds and returns true. Unset, the tool behaves as without a wizard.
extern std::function<bool(TWaveMixWizardSounds&)> ReadWizardSounds;
