#pragma once
// Runs the ffmpeg command-line program for audio conversion, cutting and the
// muxing of music into videos.
//
// The runner has one set of process-wide state: the argument list of the
// current run, the program to start and three callbacks through which the
// user learns progress, failure and completion. Every form that converts
// through it installs its own callbacks and the program path when it is
// created (the last installation counts for everybody). A run happens on the
// calling (user-interface) thread: the builder returns when the program has
// ended and one of FFmpegOnError or FFmpegOnDone has been called;
// FFmpegOnProgress is called from within as output arrives. Only one run
// exists at a time.
//
// The program is started through QProcess with an argument list, never
// through a shell. File names are passed as absolute "file:" URLs, so that no
// name can be taken for an option or for another protocol.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

using TFFmpegErrorProc = std::function<void(const QString& text)>;
using TFFmpegDoneProc = std::function<void()>;
using TFFmpegProgressProc = std::function<void(double seconds)>;

// Texts given to FFmpegOnError.
inline const QString FFmpegNoPipeText = QStringLiteral("失败ID：1");
inline const QString FFmpegNoProcessText = QStringLiteral("失败ID：2");
inline const QString FFmpegFailedText = QStringLiteral("转换失败！");

// --- Process-wide state ---

// The arguments of the current run, without the program.
extern QStringList FFmpegCommand;
// The program to start (full path).
extern QString FFmpegPath;
// The file the current run must produce; a run that ends without it is a
// failure. The builders set it; "" checks no file.
extern QString FFmpegOutputFile;
// Called once when a run fails, with one of the texts above; after a run of
// the program that failed, FFmpegFailedText is followed on a line of its own
// by the program's line saying that it could not write its output, else its
// last line of output (its reason) when it printed one.
extern TFFmpegErrorProc FFmpegOnError;
// Called once when a run has ended well: progress was seen, the program
// exited with status 0, did not say that it could not write or close its
// output, and the output file exists.
extern TFFmpegDoneProc FFmpegOnDone;
// Called with the largest time position (seconds) the program has reported.
extern TFFmpegProgressProc FFmpegOnProgress;
// Kept for the forms that switch it off; runs always happen on the calling
// thread.
extern bool FFmpegUseThread;
// The child's process id while it runs, else 0.
extern qint64 FFmpegProcessId;
// A progress line was read during the run.
extern bool FFmpegGotProgress;
// The largest time (seconds) reported during the run.
extern double FFmpegMaxTime;

// --- Running ---

// The program for FFmpegPath: the first of "ffmpeg", "lib/ffmpeg", "lib/ff",
// "ff" that exists in the program's folder, else "ffmpeg" on the PATH; ""
// when there is none. A form installing the runner sets FFmpegPath to it
// unless it is "" (then FFmpegPath stays as it was).
QString FindFFmpegProgram();
// Switches the ffmpeg runner to run on this thread with the program found
// beside us (what a dialog that runs it does when it is created).
void InstallFFmpegProgram();

// Runs FFmpegPath with FFmpegCommand. A blank FFmpegPath, or one that names
// no file, is first replaced by FindFFmpegProgram() (or the program's folder
// + "ffmpeg" when that finds nothing). Reports through the callbacks and
// returns true exactly when FFmpegOnDone was called. A call while another run
// is in progress is refused with FFmpegNoProcessText.
bool RunFFmpeg();
// Stops the running program (a form closed during a run); the run then
// returns false without calling FFmpegOnError or FFmpegOnDone, since whoever
// stopped it has nobody to tell. Nothing happens when no run is in progress.
// A run handles the pending events at every look at the program's output
// (at least every 100 ms) and once more when its program ends, before it
// counts as done, so a stop asked for by then acts at once and is never lost.
void AbortFFmpeg();
// True while a run is in progress.
bool FFmpegRunning();
// The system's reason when the last run's program said that its disk takes
// no more (a full disk, a file grown to the size allowed): its output could
// not be written. "" when it said no such thing.
QString FFmpegFullDiskReason();

// Runs job (builders of the runner) with the runner's failure message held
// back. True when it succeeded. When it failed on a full disk, fullDisk gets
// the system's reason and nothing is said: the caller tells of its own file,
// the one the user named. Any other failure's message is shown as always.
bool RunTellingFullDisk(const std::function<bool()>& job, QString& fullDisk);
// Reads a time of the program's progress output ("83.45" or "00:01:23.45")
// as seconds; ok (when given) tells whether the text could be read.
double ParseFFmpegTime(const QString& text, bool* ok = nullptr);
// Lets the application handle its pending events.
void PumpMessages();
// A progress callback for a dialog that runs the program: show gets the time
// reached in ms, and pending events are handled at most once every 2,000 ms.
TFFmpegProgressProc PumpingProgress(std::function<void(qint64 ms)> show);

// The tick (GetTickCount) of the last message pump done from a progress
// report; long work pumps at most once every ProgressPumpInterval ms, so that
// a flood of reports does not spend its time redrawing.
extern std::uint32_t LastProcessMessagesTick;
inline constexpr std::uint32_t ProgressPumpInterval = 2000;
// True, and LastProcessMessagesTick moved to now, when more than
// ProgressPumpInterval ms have passed since the last pump.
bool ProgressPumpDue(std::uint32_t now);
// PumpMessages when ProgressPumpDue at the current tick: what a progress
// report calls.
void PumpMessagesWhenDue();
// n in decimal, with a leading "0" when it has one digit.
QString TwoDigits(int n);
// The time text of a number of milliseconds: "hh:mm:ss", followed by "." and
// three digits of milliseconds when they are not 0 (83450 gives 00:01:23.450).
QString FFmpegTimeText(qint64 ms);
// True when both names lead to one existing file (same device and inode),
// whatever the spelling, links or letter case of the names.
bool IsSameFile(const QString& a, const QString& b);

// --- Builders ---
// Each sets FFmpegCommand and FFmpegOutputFile and runs at once; the result
// is that of RunFFmpeg. Bitrate is in bits per second, SampleRate in Hz,
// Channels 1 or 2, times in milliseconds. A destination that is one of the
// sources is refused with FFmpegFailedText before anything runs.

bool ConvertAudioToMp2(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels);
bool ConvertAudioToMp3(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels);
// The codec follows the extension of dst.
bool ConvertAudio(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels);
bool ConvertAudioToWma(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels);
bool TrimAudioToMp3(const QString& src, const QString& dst, qint64 lengthMs);
// The same job as TrimAudioToMp3 (cuts the music to a show's length).
bool TrimAudioLength(const QString& src, const QString& dst, qint64 lengthMs);
bool TrimAudioToWma(const QString& src, const QString& dst, qint64 lengthMs, int bitrate, int sampleRate,
                    int channels);
// The six MuxVideo builders run "ffo" instead when it lies beside FFmpegPath,
// and restore FFmpegPath afterwards.
bool MuxVideoAmrNb(const QString& video, const QString& audio, const QString& dst, int bitrate);
bool MuxVideoAmrWb(const QString& video, const QString& audio, const QString& dst, int bitrate);
// Music into a 3GP video: AMR of the band asked for (wide band 16,000 Hz,
// else narrow band 8,000 Hz); where the ffmpeg program has no AMR encoder,
// AAC, which 3GP files carry as well, at the band's rate and one channel. The
// failure of the AMR attempt is reported only when AAC fails too.
bool MuxVideo3gp(const QString& video, const QString& audio, const QString& dst, bool wideBand, int bitrate);
bool MuxVideoAac(const QString& video, const QString& audio, const QString& dst, int bitrate, int sampleRate,
                 int channels);
// The numbers are ignored: both streams are copied.
bool MuxVideoCopyAudio(const QString& video, const QString& audio, const QString& dst, int bitrate,
                       int sampleRate, int channels);
bool MuxVideoMp2(const QString& video, const QString& audio, const QString& dst, int bitrate, int sampleRate,
                 int channels);
bool MuxPalSvcd(const QString& video, const QString& audio, const QString& dst);
bool CutAudioClip(const QString& src, const QString& dst, qint64 startMs, qint64 lengthMs);
bool CutAudioToWav(const QString& src, const QString& dst, qint64 startMs, qint64 endMs);
bool ExtractAudioMp3(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels);
bool RemuxCopy(const QString& video, const QString& audio, const QString& dst);
// An MP4 under dst as it stands, whatever its extension.
bool CutVideoToMp4(const QString& src, const QString& dst, qint64 startMs, qint64 lengthMs);
// An AVI under dst as it stands, whatever its extension.
bool CutVideoToAvi(const QString& src, const QString& dst, qint64 startMs, qint64 lengthMs);
bool CompressToX264(const QString& src, const QString& dst);
