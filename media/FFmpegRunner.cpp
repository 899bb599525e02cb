#include "media/FFmpegRunner.h"

#include "media/VideoOutcome.h"
#include "media/WaveFile.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/MidiSynth.h"
#include "platform/TickCount.h"
#include "platform/BesideFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
}

QStringList FFmpegCommand;
QString FFmpegPath;
QString FFmpegOutputFile;
TFFmpegErrorProc FFmpegOnError;
TFFmpegDoneProc FFmpegOnDone;
TFFmpegProgressProc FFmpegOnProgress;
bool FFmpegUseThread = false;
qint64 FFmpegProcessId = 0;
bool FFmpegGotProgress = false;
double FFmpegMaxTime = 0;

namespace {

// The process of the run in progress (null when idle) and whether it was
// stopped by AbortFFmpeg.
QProcess* CurrentProcess = nullptr;
bool RunInProgress = false;
bool RunAborted = false;

// How long one wait for output may take before the loop looks again (and
// lets the application handle its events).
constexpr int ReadWaitMs = 100;

void ReportError(const QString& text)
{
    if (FFmpegOnError) {
        try {
            FFmpegOnError(text);
        } catch (...) {
            // A failing error handler must not end the run's clean-up.
        }
    }
}

// The last line of the program's output that was no progress line: where
// it says why it failed.
QString LastOutputLine;
// The program's line saying that it could not finish or close its output
// ("" when it said none): a full disk met at the output's end leaves the
// program's status 0, and the file cut.
QString OutputFailedLine;
// The system's reason a full disk gave the program, when a line said one.
QString RunFullDiskReason;

// The text a failed run reports: the runner's own, and on a line of its own
// the program's word on its output when it could not write it, else its last
// word; either names the file and the reason. A file made beside the user's
// output is named as that output, the file the user knows.
QString FailureText(const QString& outputFile)
{
    QString why = OutputFailedLine.isEmpty() ? LastOutputLine : OutputFailedLine;
    const QString output = OutputOfSideFile(outputFile);
    if (!outputFile.isEmpty() && output != outputFile) {
        const QString side = QFileInfo(outputFile).absoluteFilePath();
        why.replace(QStringLiteral("file:") + side, QDir::toNativeSeparators(output))
            .replace(side, QDir::toNativeSeparators(output));
    }
    return why.isEmpty() ? FFmpegFailedText : FFmpegFailedText + QLatin1Char('\n') + why;
}

// One line of the program's output: a progress line holds "time=" followed
// later by "bitrate=".
void ParseProgressLine(const QByteArray& line)
{
    const QByteArray lower = line.toLower();
    const qsizetype timePos = lower.indexOf("time=");
    const qsizetype ratePos = timePos < 0 ? -1 : lower.indexOf("bitrate=", timePos + 5);
    if (ratePos < 0) {
        // Its closing line says no more than the runner's own text.
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty() && text != QLatin1String("Conversion failed!"))
            LastOutputLine = text.left(500);
        if (text.startsWith(QLatin1String("Error writing trailer")) || text.startsWith(QLatin1String("Error closing file")))
            OutputFailedLine = text.left(500);
        if (const QString reason = FullDiskReason(text); !reason.isEmpty())
            RunFullDiskReason = reason;
        return;
    }
    const QString text = QString::fromLatin1(line.mid(timePos + 5, ratePos - timePos - 5)).trimmed();
    bool ok = false;
    const double seconds = ParseFFmpegTime(text, &ok);
    if (ok && seconds > FFmpegMaxTime)
        FFmpegMaxTime = seconds;
    FFmpegGotProgress = true;
    if (FFmpegOnProgress)
        FFmpegOnProgress(FFmpegMaxTime);
}

// Splits the output into lines (the program ends its progress lines with a
// carriage return) so that a progress line split between two reads is still
// read whole.
class OutputLines {
public:
    void Add(const QByteArray& bytes)
    {
        Pending += bytes;
        qsizetype start = 0;
        for (qsizetype i = 0; i < Pending.size(); ++i) {
            const char c = Pending.at(i);
            if (c == '\r' || c == '\n') {
                if (i > start)
                    ParseProgressLine(Pending.mid(start, i - start));
                start = i + 1;
            }
        }
        Pending.remove(0, start);
        // A line never grows without end: a huge unterminated output is cut.
        if (Pending.size() > 65536)
            Pending.remove(0, Pending.size() - 4096);
    }
    void Finish()
    {
        if (!Pending.isEmpty())
            ParseProgressLine(Pending);
        Pending.clear();
    }

private:
    QByteArray Pending;
};

// The name as an argument for the program: an absolute "file:" URL, so that
// a name starting with "-" is no option and "name:..." no protocol.
QString FileArg(const QString& fileName)
{
    return QStringLiteral("file:") + QFileInfo(fileName).absoluteFilePath();
}

// A run asked for while another is in progress (pumping events further up
// this thread's stack) is refused without touching the running one's state.
bool RefuseNestedRun()
{
    if (!RunInProgress)
        return false;
    ReportError(FFmpegNoProcessText);
    return true;
}

// The program cannot read MIDI music: such a source is synthesised into a WAV
// file of ours first, which the program reads in its place. Removes those
// files when it goes.
class MidiSources {
public:
    ~MidiSources()
    {
        for (const QString& file : Files)
            QFile::remove(file);
    }

    // Replaces every MIDI source in args; false when one cannot be synthesised.
    bool Prepare(QStringList& args, const QStringList& sources)
    {
        for (const QString& src : sources) {
            if (!MidiSynth::IsMidiFile(src))
                continue;
            const QString wave = NewWaveFile();
            if (wave.isEmpty())
                return false;
            PcmAudio pcm;
            AudioDecoder decoder;
            QString errorText;
            if (!decoder.Decode(src, pcm) || !WritePcmToWave(pcm, wave, errorText))
                return false;
            const QString from = FileArg(src);
            for (QString& arg : args)
                if (arg == from)
                    arg = FileArg(wave);
        }
        return true;
    }

private:
    QString NewWaveFile()
    {
        const QString folder = PrivateTempFolder();
        if (folder.isEmpty())
            return {};
        for (int n = 0; n < 1000; ++n) {
            const QString name = folder + QStringLiteral("midi-%1-%2.wav").arg(QCoreApplication::applicationPid()).arg(n);
            const ExclusiveCreate made = CreateFileExclusive(name);
            if (made == ExclusiveCreate::Created) {
                Files << name;
                return name;
            }
            if (made == ExclusiveCreate::Failed)
                break;
        }
        return {};
    }

    QStringList Files;
};

// The program is told the format of its output, the format of the name the
// user gave it (a file made beside an output has that output's extension),
// as the program would read it from that name; a job that sets its format
// itself ("-f", "-target") keeps it.
void TellOutputFormat(QStringList& args, const QString& dst)
{
    if (args.isEmpty() || args.last() != FileArg(dst))
        return;
    const qsizetype lastInput = args.lastIndexOf(QStringLiteral("-i"));
    for (qsizetype i = lastInput + 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("-f") || args[i] == QLatin1String("-target"))
            return;
    const QByteArray name = QFile::encodeName(QFileInfo(OutputOfSideFile(dst)).fileName());
    const AVOutputFormat* format = av_guess_format(nullptr, name.constData(), nullptr);
    if (!format || !format->name)
        return;
    const QString output = args.takeLast();
    args << QStringLiteral("-f") << QString::fromLatin1(format->name) << output;
}

bool RunJob(QStringList args, const QStringList& sources, const QString& dst)
{
    if (RefuseNestedRun())
        return false;
    TellOutputFormat(args, dst);
    FFmpegOutputFile = dst;
    bool refused = false;
    for (const QString& src : sources)
        refused = refused || IsSameFile(src, dst);
    MidiSources midi;
    refused = refused || !midi.Prepare(args, sources);
    FFmpegCommand = args;
    if (refused) {
        FFmpegMaxTime = 0;
        FFmpegGotProgress = false;
        ReportError(FFmpegFailedText);
        return false;
    }
    return RunFFmpeg();
}

// "-y -i <src>" followed by more.
QStringList OneInput(const QString& src)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), FileArg(src)};
}

QStringList TwoInputs(const QString& video, const QString& audio)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), FileArg(video), QStringLiteral("-i"), FileArg(audio)};
}

QStringList AudioFormat(int bitrate, int sampleRate, int channels)
{
    return {QStringLiteral("-ab"), QString::number(bitrate), QStringLiteral("-ar"), QString::number(sampleRate),
            QStringLiteral("-ac"), QString::number(channels)};
}

bool ConvertAudioWith(const QString& codec, const QString& src, const QString& dst, int bitrate, int sampleRate,
                      int channels)
{
    QStringList args = OneInput(src);
    if (!codec.isEmpty())
        args << QStringLiteral("-acodec") << codec;
    args << AudioFormat(bitrate, sampleRate, channels) << FileArg(dst);
    return RunJob(args, {src}, dst);
}

// The "ffo" build beside FFmpegPath, or "" when there is none.
QString FfoBesideFFmpeg()
{
    const QString folder = ExtractFilePath(FFmpegPath);
    if (folder.isEmpty())
        return {};
    const QString ffo = folder + QStringLiteral("ffo");
    return QFileInfo(ffo).isFile() ? ffo : QString();
}

// Runs a mux job with "ffo" when it lies beside FFmpegPath; optionsFor gives
// the options after the inputs for either program.
bool RunMuxJob(const QString& video, const QString& audio, const QString& dst,
               const std::function<QStringList(bool withFfo)>& optionsFor)
{
    const QString savedPath = FFmpegPath;
    const QString ffo = FfoBesideFFmpeg();
    if (!ffo.isEmpty())
        FFmpegPath = ffo;
    QStringList args = TwoInputs(video, audio);
    args << optionsFor(!ffo.isEmpty()) << FileArg(dst);
    const bool result = RunJob(args, {video, audio}, dst);
    FFmpegPath = savedPath;
    return result;
}

QStringList MuxAudioOptions(const QString& codec, int bitrate, int sampleRate, int channels)
{
    return QStringList{QStringLiteral("-vcodec"), QStringLiteral("copy"), QStringLiteral("-acodec"), codec}
           + AudioFormat(bitrate, sampleRate, channels);
}

// The option that keeps the quality of the source when re-encoding: a fixed
// fine quantiser for MPEG-4 part 2, a near-transparent constant rate factor for
// H.264.
QStringList KeepQualityMpeg4()
{
    return {QStringLiteral("-q:v"), QStringLiteral("2")};
}

QStringList KeepQualityX264()
{
    return {QStringLiteral("-crf"), QStringLiteral("18")};
}

// The cut is written under dst as it stands, in the format given, whatever
// the name's extension says.
bool CutVideoTo(const QString& src, const QString& dst, qint64 startMs, qint64 lengthMs, const QString& codec,
                const QString& format)
{
    QStringList args = OneInput(src);
    args << KeepQualityMpeg4() << QStringLiteral("-ss") << FFmpegTimeText(startMs) << QStringLiteral("-t")
         << FFmpegTimeText(lengthMs) << QStringLiteral("-vcodec") << codec << QStringLiteral("-f") << format
         << FileArg(dst);
    return RunJob(args, {src}, dst);
}

// Leaves RunInProgress and the process pointer clear on every way out.
struct RunGuard {
    RunGuard() { RunInProgress = true; }
    ~RunGuard()
    {
        RunInProgress = false;
        CurrentProcess = nullptr;
        FFmpegProcessId = 0;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
};

bool OutputExists(const QString& fileName)
{
    if (fileName.isEmpty())
        return true;
    const QFileInfo info(fileName);
    return info.isFile() && info.size() > 0;
}

} // namespace

QString FindFFmpegProgram()
{
    const QString folder = ProgramFolder();
    if (!folder.isEmpty()) {
        for (const char* name : {"ffmpeg", "lib/ffmpeg", "lib/ff", "ff"}) {
            const QString candidate = folder + QString::fromLatin1(name);
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable())
                return candidate;
        }
    }
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

bool RunFFmpeg()
{
    if (RefuseNestedRun())
        return false;
    FFmpegMaxTime = 0;
    FFmpegGotProgress = false;
    LastOutputLine.clear();
    OutputFailedLine.clear();
    RunFullDiskReason.clear();
    RunGuard guard;
    const QString outputFile = FFmpegOutputFile;
    RunAborted = false;

    if (FFmpegPath.trimmed().isEmpty() || !QFileInfo(FFmpegPath).isFile()) {
        const QString found = FindFFmpegProgram();
        FFmpegPath = found.isEmpty() ? ProgramFolder() + QStringLiteral("ffmpeg") : found;
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(FFmpegPath);
    process.setArguments(FFmpegCommand);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(30000)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        ReportError(FFmpegNoProcessText);
        return false;
    }
    CurrentProcess = &process;
    FFmpegProcessId = process.processId();

    OutputLines lines;
    for (;;) {
        if (process.state() != QProcess::NotRunning)
            process.waitForReadyRead(ReadWaitMs);
        lines.Add(process.readAll());
        // The whole run long, not only at its start: a Close or Exit is seen
        // within a wait, however seldom the callers' progress reports let the
        // window breathe (at most every two seconds), and however busy the
        // machine.
        PumpMessages();
        if (process.state() == QProcess::NotRunning)
            break;
    }
    lines.Add(process.readAll());
    lines.Finish();
    // A stop the user gave while the program ran (a Close or Exit clicked
    // between two of the pumps above) waits in the queue: it is handled
    // before the run counts as done, so that it stops the run instead of
    // falling on whatever the caller shows next, and the output is not used.
    PumpMessages();

    if (RunAborted)
        return false;
    const bool exitedWell = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!FFmpegGotProgress || !exitedWell || !OutputFailedLine.isEmpty() || !OutputExists(outputFile)) {
        ReportError(FailureText(outputFile));
        return false;
    }
    if (FFmpegOnDone)
        FFmpegOnDone();
    return true;
}

QString FFmpegFullDiskReason()
{
    return RunFullDiskReason;
}

bool RunTellingFullDisk(const std::function<bool()>& job, QString& fullDisk)
{
    fullDisk.clear();
    QString held;
    const TFFmpegErrorProc shown = FFmpegOnError;
    FFmpegOnError = [&held](const QString& text) { held = text; };
    struct Restore {
        const TFFmpegErrorProc& shown;
        ~Restore() { FFmpegOnError = shown; }
    } restore{shown};
    if (job())
        return true;
    fullDisk = FFmpegFullDiskReason();
    if (fullDisk.isEmpty() && !held.isEmpty() && shown)
        shown(held);
    return false;
}

void AbortFFmpeg()
{
    if (!RunInProgress || !CurrentProcess)
        return;
    RunAborted = true;
    FFmpegGotProgress = false;
    if (CurrentProcess->state() != QProcess::NotRunning)
        CurrentProcess->kill();
}

bool FFmpegRunning()
{
    return RunInProgress;
}

double ParseFFmpegTime(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    const QString t = text.trimmed();
    const qsizetype colon1 = t.indexOf(u':');
    if (colon1 < 0) {
        bool good = false;
        const double seconds = t.toDouble(&good);   // QString::toDouble uses the C locale
        if (!good)
            return 0;
        if (ok)
            *ok = true;
        return seconds;
    }
    const qsizetype colon2 = t.indexOf(u':', colon1 + 1);
    if (colon2 < 0)
        return 0;
    bool goodH = false, goodM = false;
    const int hours = t.left(colon1).trimmed().toInt(&goodH);
    const int minutes = t.mid(colon1 + 1, colon2 - colon1 - 1).trimmed().toInt(&goodM);
    if (!goodH || !goodM)
        return 0;
    const QString rest = t.mid(colon2 + 1);
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits).isDigit() && rest.at(digits).unicode() < 128)
        ++digits;
    if (digits == 0)
        return 0;
    const int wholeSeconds = rest.left(digits).toInt();
    double result = hours * 3600.0 + minutes * 60.0 + wholeSeconds;
    const qsizetype dot = rest.indexOf(u'.');
    if (dot >= 0 && !rest.contains(u'-')) {
        qsizetype end = dot + 1;
        while (end < rest.size() && rest.at(end).isDigit() && rest.at(end).unicode() < 128)
            ++end;
        if (end > dot + 1)
            result += (QStringLiteral("0.") + rest.mid(dot + 1, end - dot - 1)).toDouble();
    }
    if (ok)
        *ok = true;
    return result;
}

void PumpMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::uint32_t LastProcessMessagesTick = 0;

bool ProgressPumpDue(std::uint32_t now)
{
    // Unsigned difference: right across the wrap of the tick counter.
    if (now - LastProcessMessagesTick <= ProgressPumpInterval)
        return false;
    LastProcessMessagesTick = now;
    return true;
}

void PumpMessagesWhenDue()
{
    if (ProgressPumpDue(GetTickCount()))
        PumpMessages();
}

QString TwoDigits(int n)
{
    const QString s = QString::number(n);
    return s.size() == 1 ? QStringLiteral("0") + s : s;
}

QString FFmpegTimeText(qint64 ms)
{
    const int hours = static_cast<int>(ms / 3600000);
    const int minutes = static_cast<int>((ms % 3600000) / 60000);
    const int seconds = static_cast<int>((ms % 60000) / 1000);
    QString text = TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(seconds);
    const int millis = static_cast<int>(ms % 1000);
    if (millis != 0)
        text += u'.' + QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0'));
    return text;
}

bool IsSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo infoA(a), infoB(b);
    if (!infoA.exists() || !infoB.exists())
        return false;
    struct stat stA{}, stB{};
    if (::stat(QFile::encodeName(infoA.absoluteFilePath()).constData(), &stA) != 0
        || ::stat(QFile::encodeName(infoB.absoluteFilePath()).constData(), &stB) != 0)
        return false;
    return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

// --- Builders ---

bool ConvertAudioToMp2(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels)
{
    return ConvertAudioWith(QStringLiteral("mp2"), src, dst, bitrate, sampleRate, channels);
}

bool ConvertAudioToMp3(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels)
{
    return ConvertAudioWith(QStringLiteral("libmp3lame"), src, dst, bitrate, sampleRate, channels);
}

bool ConvertAudio(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels)
{
    return ConvertAudioWith(QString(), src, dst, bitrate, sampleRate, channels);
}

bool ConvertAudioToWma(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels)
{
    return ConvertAudioWith(QStringLiteral("wmav2"), src, dst, bitrate, sampleRate, channels);
}

bool TrimAudioToMp3(const QString& src, const QString& dst, qint64 lengthMs)
{
    QStringList args = OneInput(src);
    args << QStringLiteral("-acodec") << QStringLiteral("libmp3lame") << QStringLiteral("-t")
         << FFmpegTimeText(lengthMs) << FileArg(dst);
    return RunJob(args, {src}, dst);
}

bool TrimAudioLength(const QString& src, const QString& dst, qint64 lengthMs)
{
    return TrimAudioToMp3(src, dst, lengthMs);
}

bool TrimAudioToWma(const QString& src, const QString& dst, qint64 lengthMs, int bitrate, int sampleRate,
                    int channels)
{
    QStringList args = OneInput(src);
    args << QStringLiteral("-acodec") << QStringLiteral("wmav2") << AudioFormat(bitrate, sampleRate, channels)
         << QStringLiteral("-t") << FFmpegTimeText(lengthMs) << FileArg(dst);
    return RunJob(args, {src}, dst);
}

bool MuxVideoAmrNb(const QString& video, const QString& audio, const QString& dst, int bitrate)
{
    return RunMuxJob(video, audio, dst, [bitrate](bool withFfo) {
        return MuxAudioOptions(withFfo ? QStringLiteral("libamr_nb") : QStringLiteral("libopencore_amrnb"), bitrate,
                               8000, 1);
    });
}

bool MuxVideoAmrWb(const QString& video, const QString& audio, const QString& dst, int bitrate)
{
    return RunMuxJob(video, audio, dst, [bitrate](bool withFfo) {
        return MuxAudioOptions(withFfo ? QStringLiteral("libamr_wb") : QStringLiteral("libvo_amrwbenc"), bitrate,
                               16000, 1);
    });
}

bool MuxVideoAac(const QString& video, const QString& audio, const QString& dst, int bitrate, int sampleRate,
                 int channels)
{
    return RunMuxJob(video, audio, dst, [=](bool withFfo) {
        return MuxAudioOptions(withFfo ? QStringLiteral("libfaac") : QStringLiteral("aac"), bitrate, sampleRate,
                               channels);
    });
}

bool MuxVideo3gp(const QString& video, const QString& audio, const QString& dst, bool wideBand, int bitrate)
{
    bool amr = false;
    {
        const TFFmpegErrorProc shown = FFmpegOnError;
        FFmpegOnError = nullptr;
        try {
            amr = wideBand ? MuxVideoAmrWb(video, audio, dst, bitrate) : MuxVideoAmrNb(video, audio, dst, bitrate);
        } catch (...) {
            FFmpegOnError = shown;
            throw;
        }
        FFmpegOnError = shown;
    }
    return amr || MuxVideoAac(video, audio, dst, std::max(bitrate, 16000), wideBand ? 16000 : 8000, 1);
}

bool MuxVideoCopyAudio(const QString& video, const QString& audio, const QString& dst, int, int, int)
{
    return RunMuxJob(video, audio, dst, [](bool) {
        return QStringList{QStringLiteral("-vcodec"), QStringLiteral("copy"), QStringLiteral("-acodec"),
                           QStringLiteral("copy")};
    });
}

bool MuxVideoMp2(const QString& video, const QString& audio, const QString& dst, int bitrate, int sampleRate,
                 int channels)
{
    return RunMuxJob(video, audio, dst,
                     [=](bool) { return MuxAudioOptions(QStringLiteral("mp2"), bitrate, sampleRate, channels); });
}

bool MuxPalSvcd(const QString& video, const QString& audio, const QString& dst)
{
    QStringList args = TwoInputs(video, audio);
    args << QStringLiteral("-target") << QStringLiteral("pal-svcd") << FileArg(dst);
    return RunJob(args, {video, audio}, dst);
}

bool CutAudioClip(const QString& src, const QString& dst, qint64 startMs, qint64 lengthMs)
{
    QStringList args = OneInput(src);
    args << QStringLiteral("-acodec") << QStringLiteral("copy") << QStringLiteral("-ss") << FFmpegTimeText(startMs)
         << QStringLiteral("-t") << FFmpegTimeText(lengthMs) << FileArg(dst);
    return RunJob(args, {src}, dst);
}

bool CutAudioToWav(const QString& src, const QString& dst, qint64 startMs, qint64 endMs)
{
    QStringList args = OneInput(src);
    args << QStringLiteral("-ss") << FFmpegTimeText(startMs) << QStringLiteral("-t")
         << FFmpegTimeText(endMs - startMs) << QStringLiteral("-ab") << QStringLiteral("1411000")
         << QStringLiteral("-ar") << QStringLiteral("44100") << QStringLiteral("-ac") << QStringLiteral("2")
         << FileArg(dst);
    return RunJob(args, {src}, dst);
}

bool ExtractAudioMp3(const QString& src, const QString& dst, int bitrate, int sampleRate, int channels)
{
    QStringList args = OneInput(src);
    args << QStringLiteral("-vn") << QStringLiteral("-acodec") << QStringLiteral("libmp3lame")
         << AudioFormat(bitrate, sampleRate, channels) << FileArg(dst);
    return RunJob(args, {src}, dst);
}

bool RemuxCopy(const QString& video, const QString& audio, const QString& dst)
{
    QStringList args = TwoInputs(video, audio);
    args << QStringLiteral("-vcodec") << QStringLiteral("copy") << QStringLiteral("-acodec") << QStringLiteral("copy")
         << FileArg(dst);
    return RunJob(args, {video, audio}, dst);
}

bool CutVideoToMp4(const QString& src, const QString& dst, qint64 startMs, qint64 lengthMs)
{
    return CutVideoTo(src, dst, startMs, lengthMs, QStringLiteral("mpeg4"), QStringLiteral("mp4"));
}

bool CutVideoToAvi(const QString& src, const QString& dst, qint64 startMs, qint64 lengthMs)
{
    return CutVideoTo(src, dst, startMs, lengthMs, QStringLiteral("libxvid"), QStringLiteral("avi"));
}

bool CompressToX264(const QString& src, const QString& dst)
{
    QStringList args = OneInput(src);
    args << KeepQualityX264() << QStringLiteral("-vcodec") << QStringLiteral("libx264") << FileArg(dst);
    return RunJob(args, {src}, dst);
}

TFFmpegProgressProc PumpingProgress(std::function<void(qint64 ms)> show)
{
    return [show = std::move(show)](double seconds) {
        show(DelphiRound(seconds * 1000));
        PumpMessagesWhenDue();
    };
}

void InstallFFmpegProgram()
{
    FFmpegUseThread = false;
    const QString program = FindFFmpegProgram();
    if (!program.isEmpty())
        FFmpegPath = program;
}
