// The enhanced album's video export.
#include "enhanced/VideoExportDriver.h"

#include "album/Settings.h"
#include "enhanced/AlbumInfoHeader.h"
#include "enhanced/WizardSettings.h"
#include "imaging/Resample.h"
#include "media/FFmpegRunner.h"
#include "media/LyricFiles.h"
#include "media/Mp3ToWav.h"
#include "media/TempFiles.h"
#include "media/VideoOptions.h"
#include "media/VideoOutcome.h"
#include "platform/BesideFile.h"
#include "platform/DelphiMath.h"
#include "platform/OutputFileMode.h"
#include "platform/ShowInFolder.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// The dot is part of the result, so it compares directly with ".mp3" and can serve as the ending
// of a new file: "Song.MP3" gives ".mp3". A name without an extension gives empty text, not a lone
// dot.
QString LowerExt(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

void RemoveFile(const QString& fileName)
{
    if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
        QFile file(fileName);
        // Windows refuses to delete a read-only file, so the write permission is added first.
        // Whether the removal worked is not reported.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
    }
}

bool NonEmptyFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() && info.size() > 0;
}

// The files of ours an export made go when it ends, however it ends.
struct DropAtEnd {
    // A reference, so the TTempCopies must outlive this guard; both users hand it the export
    // object's own member.
    TTempCopies& Copies;
    ~DropAtEnd() { Copies.Drop(); }
};

} // namespace

// Takes a snapshot of the wizard's fields, so that an export reads its own copy and not the
// controls. The document may be null; the lyric font and margin then keep the defaults of
// TVideoExportSettings.
TVideoExportSettings VideoExportSettingsFrom(const TWizardSettings& w, const TEnhancedDocument* document)
{
    TVideoExportSettings s;
    s.Edit9 = w.Edit9;
    s.SpinEdit9 = w.SpinEdit9;
    s.SpinEdit10 = w.SpinEdit10;
    s.CheckBox23 = w.CheckBox23;
    s.CheckBox39 = w.CheckBox39;
    s.CaptionShown = w.Ck1;
    s.CheckBox20 = w.CheckBox20;
    s.Edit13 = w.Edit13;
    s.Ck30 = w.Ck30;
    s.Edit14 = w.Edit14;
    s.CheckBox25 = w.CheckBox25;
    s.SpinEdit12 = w.SpinEdit12;
    s.ColorBox5 = w.ColorBox5;
    if (document) {
        s.LyricFont = document->LyricFont;
        s.LyricsMargin = document->LyricsMargin;
    }
    // Worked out after the lyric font has been set, because the karaoke appearance is derived from
    // that font.
    s.Karaoke = VideoKaraokeAppearance(w, s.LyricFont, VideoPixelsPerInch);
    s.CheckBox26 = w.CheckBox26;
    s.CheckBox27 = w.CheckBox27;
    // A list with nothing chosen has index -1. It counts as the first entry here and in the other
    // lists, since the export uses these numbers as choices and, for ComboBox25, as a table index.
    s.ComboBox25 = std::max(0, w.ComboBox25.ItemIndex);
    s.ChkLR3D = w.ChkLR3D;
    s.ChkTB3D = w.ChkTB3D;
    s.ComboBox6 = std::max(0, w.ComboBox6.ItemIndex);
    s.ComboBox7 = w.ComboBox7.Text;
    s.ComboBox8 = w.ComboBox8.Text;
    s.ComboBox9 = std::max(0, w.ComboBox9.ItemIndex);
    s.ComboBox27 = std::max(0, w.ComboBox27.ItemIndex);
    s.CheckBox21 = w.CheckBox21;
    s.ComboBox3 = std::max(0, w.ComboBox3.ItemIndex);
    s.SpinEdit8 = w.SpinEdit8;
    s.ComboBox4 = std::max(0, w.ComboBox4.ItemIndex);
    return s;
}

// Gives the size at which a disc video is drawn with square pixels, and the factor by which its
// width must then shrink, relative to its height, to fill the disc's frame. The kind and the
// aspect index the tables directly, so both are checked first. On the two early returns
// pixelAspectX is not written, so the caller must give it a starting value.
QSize DiscRenderSize(int kind, int aspect, float& pixelAspectX)
{
    static constexpr QSize Frames[3] = {{352, 288}, {480, 576}, {720, 576}};
    // Rows: VCD, SVCD, DVD; columns: 4:3, 16:9, 16:10.
    static constexpr QSize Sizes[3][3] = {
        {{400, 300}, {512, 288}, {480, 300}},
        {{800, 600}, {1024, 576}, {960, 600}},
        {{800, 600}, {1024, 576}, {960, 600}},
    };
    // A kind that is no disc has no fixed size: the result is an invalid QSize.
    if (kind < VideoKindVcd || kind > VideoKindDvd)
        return {};
    // No aspect chosen: the album is drawn at the disc's frame size itself.
    if (aspect < 0 || aspect > 2)
        return Frames[kind];
    const QSize render = Sizes[kind][aspect];
    const QSize frame = Frames[kind];
    // DVD at 16:9 draws 1024 x 576 for a 720 x 576 frame: (720 / 1024) / (576 / 576) = 0.703. VCD
    // at 4:3 gives (352 / 400) / (288 / 300) = 0.917.
    pixelAspectX = static_cast<float>((double(frame.width()) / render.width())
                                      / (double(frame.height()) / render.height()));
    return render;
}

void TEnhancedVideoExport::Message(const QString& text, TExportMessage kind)
{
    // A message ends the video's work (made, stopped or failed): the bar
    // stands at rest under it.
    Progress(0, 0);
    if (OnMessage)
        OnMessage(text, kind);
}

// Without a handler of its own, a write failure is shown as an ordinary message, so it is not lost
// when OnWriteFailure is unset.
void TEnhancedVideoExport::WriteFailure(const QString& text)
{
    Progress(0, 0);
    if (OnWriteFailure)
        OnWriteFailure(text);
    else
        Message(text);
}

void TEnhancedVideoExport::Status(const QString& text)
{
    if (OnStatus)
        OnStatus(text);
}

void TEnhancedVideoExport::Progress(int position, int maximum)
{
    if (OnProgress)
        OnProgress(position, maximum);
}

// Writes the album data the renderer will read, in two steps: the album itself, then the trailer
// at its end. On false the user has been told and the partial file removed, so a caller just
// returns. The prefix serves the first step and openFailedText the second.
bool TEnhancedVideoExport::WriteDataFile(const QString& datFile, const QString& errorPrefix,
                                         const QString& openFailedText)
{
    QString error;
    // Read again after the callback: a reason left over from an earlier export would turn any
    // failure into a full disk.
    DataWriteReason.clear();
    // An export without a SaveAlbumInfo callback fails here too, with the bare prefix as its
    // message.
    if (!SaveAlbumInfo || !SaveAlbumInfo(datFile, error)) {
        // A disk that takes no more is the video's: told of its file.
        if (!DataWriteReason.isEmpty())
            WriteFailure(WriteFailureText(errorPrefix + error, State.OutputFile, DataWriteReason));
        else
            Message(errorPrefix + error);
        RemoveFile(datFile);
        return false;
    }
    if (!AppendAlbumDataTrailer(datFile, &error)) {
        // The trailer step has no reason field of its own, so its error text is examined to tell a
        // full disk from other failures.
        if (!FullDiskReason(error).isEmpty())
            WriteFailure(WriteFailureText(openFailedText, State.OutputFile, error));
        else
            Message(openFailedText);
        RemoveFile(datFile);
        return false;
    }
    return true;
}

// Must run before the frames are drawn and before MakeMPEG scales the caption picture. The picture
// is made only when the caption is shown and CheckBox23 is set; otherwise CaptionImage stays
// empty, which later code tests for.
void TEnhancedVideoExport::PrepareCaption(const TVideoExportSettings& settings)
{
    State.CaptionOverlay = settings.CaptionShown;
    State.Supersample = settings.CheckBox23;
    State.GpuScaling = settings.CheckBox39;
    // Cleared first, so that a caption from an earlier export cannot reach this video.
    State.CaptionImage = Bitmap();
    if (State.CaptionOverlay && State.Supersample && MakeCaptionImage)
        State.CaptionImage = MakeCaptionImage();
}

// Copies the lyric look from Settings into State, where the frame sink finds it, and starts the
// frame counters again. It runs at the start of each export, before anything reads the frame rate
// or the counters in State.
void TEnhancedVideoExport::PrepareLyricStyle()
{
    State.LrcStroke = Settings.CheckBox25;
    State.LrcStrokeWidth = Settings.SpinEdit12;
    State.LrcStrokeColor = Settings.ColorBox5;
    const TDocumentFont& f = Settings.LyricFont;
    State.LyricFont = QFont(DocumentFontName(f));
    // QFont accepts only point sizes above 0, so a size of 0 or less becomes 1.
    State.LyricFont.setPointSize(std::max(f.Size, 1));
    State.LyricFont.setBold(f.Bold);
    State.LyricFont.setItalic(f.Italic);
    State.LyricFont.setUnderline(f.Underline);
    State.LyricFont.setStrikeOut(f.StrikeOut);
    State.LyricColor = f.Color;
    State.LyricsMargin = Settings.LyricsMargin;
    const TKaraokeAppearance& k = Settings.Karaoke;
    State.VideoKaraokeStyle = k.Style;
    std::copy_n(k.GirlsColors, 2, State.GirlsColors);
    std::copy_n(k.ChorusColors, 2, State.ChorusColors);
    State.LyricRows = k.Rows;
    State.LyricBottom = k.Bottom;
    State.LyricSpacing = k.Spacing;
    State.Line1Indent = k.Line1Indent;
    State.Line1Align = k.Line1Align;
    State.Line2Indent = k.Line2Indent;
    State.Line2Align = k.Line2Align;
    // The rate is a whole number plus a flag: with FpsHundredths set, an FpsValue of 2997 means
    // 29.97 frames a second; without it, 25 means 25.
    VideoFpsValue(Settings.Edit9, State.FpsValue, State.FpsHundredths);
    State.LyricOverlay = !LyricsByRenderer();
    // The stop check, the video's length and the rest of the music are all worked out from these
    // two counters, so a value left from the last video would falsify them.
    State.FramesWritten = 0;
    State.LastFlushFrame = 0;
}

// Empties both lyric stores before any check, so every early return leaves a video without overlay
// lyrics and not with those of the previous one. A file that can be read fills one of the two,
// karaoke or plain.
void TEnhancedVideoExport::LoadLyrics(const QString& lyricFile)
{
    State.VideoLrc = TLRCList{};
    State.VideoKaraoke = TqzKLOKRcd{};
    State.KaraokeLine1 = State.KaraokeLine2 = -1;
    State.LyricFile = lyricFile;
    if (!Settings.Ck30 || lyricFile.isEmpty() || !QFileInfo::exists(lyricFile))
        return;
    // Fewer than 6 bytes are taken as no lyrics; such a file is not opened at all.
    if (QFileInfo(lyricFile).size() < 6)
        return;
    TLyricsRead lyrics;
    ReadLyrics(lyricFile, lyrics);
    if (lyrics.Karaoke())
        State.VideoKaraoke = std::move(lyrics.Klok);
    else
        State.VideoLrc = std::move(lyrics.Lrc);
    // The search for the current line starts at the beginning, whatever position the reader left.
    State.VideoLrc.Cursor = 0;
}

// Runs the frame loop for MakeMPEG and MakeAVI alike. It describes the album in a request, sets up
// the loop with its output file and rate, and passes each frame through a sink into the writer
// that State points to; that pointer must be set before the call. The result is returned and also
// kept in LastResult, while Stopped and LoopErrorText tell how the loop ended.
TAlbumExportResult TEnhancedVideoExport::RunRenderer(const QString& datFile, bool fixedOutput, int fixedWidth,
                                                     int fixedHeight)
{
    // Without a FrameCount callback both the count and the length are the defaults of
    // TVideoLength.
    const TVideoLength length = FrameCount ? FrameCount() : TVideoLength{};
    ExportFrameCount = length.FrameCount;
    Stopped = false;
    LoopErrorText.clear();
    Progress(0, ExportFrameCount);
    TFrameSourceRequest request;
    request.DataFile = datFile;
    request.FixedOutputSize = fixedOutput;
    request.FixedOutputWidth = fixedWidth;
    request.FixedOutputHeight = fixedHeight;
    // LyricFile may name a file while lyrics are switched off, so the switch is tested again here.
    if (Settings.Ck30)
        request.LyricFile = State.LyricFile;
    TAlbumVideoExport loop;
    loop.DataFileName = datFile;
    loop.OutputFileName = State.OutputFile;
    loop.ExportFrameCount = ExportFrameCount;
    loop.FrameRate = State.FpsValue;
    loop.FrameRateInHundredths = State.FpsHundredths;
    loop.AskContinue = OnQuestion;
    loop.FreeBytes = FreeBytes;
    TVideoFrameSink sink(State);
    sink.Pump = Pump;
    sink.OnProgress = [this](int frameNo) { Progress(frameNo, ExportFrameCount); };
    // The frame is reported as written only after the sink has taken it. On a refusal the sink's
    // errorText goes back to the loop with the false.
    loop.FrameSink = [&](const Bitmap& frame, int frameNo, QString& errorText) {
        if (!sink.OnVideoFrame(frame, frameNo, errorText))
            return false;
        if (OnFrameWritten)
            OnFrameWritten(State.FramesWritten);
        return true;
    };
    // The loop lives on this stack frame: a receiver may use it to stop the video, but must not
    // keep the reference past this call.
    if (OnLoopStarted)
        OnLoopStarted(loop);
    if (RunFrameLoop) {
        // A RunFrameLoop callback replaces both the frame source and loop.Run. On this path a
        // Cancel brings no load message from here.
        LastResult = RunFrameLoop(request, loop);
        RemoveFile(datFile);
    } else {
        std::unique_ptr<TAlbumFrameSource> source = MakeFrameSource ? MakeFrameSource(request) : nullptr;
        // No frame source is treated as Cancel, so it ends in the same load error message below as
        // a loop that cancels.
        if (!source) {
            RemoveFile(datFile);
            LastResult = TAlbumExportResult::Cancel;
        } else {
            LastResult = loop.Run(*source);
        }
        if (LastResult == TAlbumExportResult::Cancel)
            Message(QString::fromLatin1(AlbumLoadErrorText));
    }
    // The video is made without a scene that could not be loaded; the user
    // learns which and why rather than finding it missing.
    if (!loop.LeftOut.isEmpty())
        Message(loop.LeftOut.join(QLatin1Char('\n')));
    // Stopped by the user (Stop, Esc, "No" to the disk question) before the
    // last frame: the frames made so far are the video.
    Stopped = LastResult == TAlbumExportResult::Ok && loop.StopRequested && State.FramesWritten < ExportFrameCount;
    // The loop goes when this method returns; its text is kept for ReportFailedFrames.
    LoopErrorText = loop.ErrorText;
    return LastResult;
}

// Called once the frames or the closing of the file have failed. Without a refused write it shows
// LoopErrorText, so RunRenderer must have run before in the same export.
void TEnhancedVideoExport::ReportFailedFrames(const QString& out, bool writeRefused, const QString& reason)
{
    // A file that refused the frames is named with the system's reason; a
    // frame that could not be drawn says why.
    if (writeRefused)
        WriteFailure(WriteFailureText(QStringLiteral("Failed to create a video file: the video could not be written "
                                                     "whole."),
                                      out, reason));
    else
        Message(LoopErrorText);
}

// The video page's Stop ends a video early and keeps it, whole and shorter:
// nothing stops an enhanced video as it takes its name (NoStop).
bool TEnhancedVideoExport::PlaceVideo(TBesideFile& video, const QString& out, const QString& target,
                                      QString& reason)
{
    // The usual case: the frames already lie beside the chosen file, and taking its name finishes
    // the work without a copy.
    if (target == out) {
        if (video.Commit(NoStop))
            return true;
        reason = video.ErrorText;
        return false;
    }
    // Another place the user chose when the drive was short: a copy, made
    // beside it in turn.
    TBesideFile there(target);
    // No name means that no file could be made beside the target; the object's own text says why.
    if (there.FileName().isEmpty()) {
        reason = there.ErrorText;
        return false;
    }
    QFile::remove(there.FileName());
    if (!CopyAsPlainWrite(video.FileName(), there.FileName(), &reason))
        return false;
    // The target takes the new video only after the copy is whole, so a failed copy leaves an
    // older file there as it was.
    if (!there.Commit(NoStop)) {
        reason = there.ErrorText;
        return false;
    }
    return true;
}

// Returns whether the video was stopped, which lets Finished choose between this message and the
// usual one. The length told is that of the frames written: 250 frames at 25 a second give 10000
// ms. The rate must not be 0.
bool TEnhancedVideoExport::TellStopped(const QString& fileName, double fps)
{
    if (!Stopped)
        return false;
    const int lengthMs = static_cast<int>(DelphiRound(State.FramesWritten / static_cast<long double>(fps) * 1000));
    Message(StoppedVideoText(fileName, lengthMs), TExportMessage::Information);
    return true;
}

// Ends both kinds of export with one of three outcomes. A whole video gives the done message and
// opens the folder; a stopped one gives the stop message and opens it too; a video stopped before
// its first frame gives the stop message alone, as there is no file to show.
void TEnhancedVideoExport::Finished(const QString& fileName, const QString& doneText, double fps)
{
    Progress(0, 100);
    Status(QStringLiteral("Ready"));
    // A stop keeps the frames made: that video is shown as a whole one is.
    if (!TellStopped(fileName, fps))
        Message(GeneratedDoneText(doneText, fileName), TExportMessage::Information);
    else if (State.FramesWritten == 0)
        return;
    if (OpenGeneratedFolder)
        OpenGeneratedFolder(fileName);
}

// Repeats music that is too short for the video, and its lyrics with it. The caller sets m and
// lyrics to the original files beforehand; they are changed only where a longer file was made, so
// a failed extension goes on with the original music. VideoLengthMs must be set before the call.
void TEnhancedVideoExport::ExtendMusic(const QString& music, const QString& savedLyrics, int bitrate, int sampleRate,
                                       QString& m, QString& lyrics)
{
    const int musicLength = GetAudioLength(music);
    Progress(0, musicLength);
    // Up to 5 seconds of silence at the end are accepted: for a video of 60000 ms, music of 55000
    // ms stays as it is and music of 54999 ms is extended.
    if (!Settings.CheckBox27 || musicLength >= VideoLengthMs - 5000)
        return;
    const QString loopMusic = Copies.New(QStringLiteral(".mp3"));
    const QString loopLyrics = Copies.New(RepeatedLyricsExt(savedLyrics));
    Status(QStringLiteral("Extending audio..."));
    if (Pump)
        Pump();
    // An empty loopMusic means that no temporary name could be had; the extension is then skipped
    // without a message.
    if (!loopMusic.isEmpty() && LoopAudio(music, savedLyrics, loopMusic, loopLyrics, VideoLengthMs, bitrate, sampleRate)) {
        m = loopMusic;
        Progress(0, GetAudioLength(loopMusic));
        // An empty or absent lyrics result keeps the original lyrics even though the music was
        // extended.
        if (QFileInfo(loopLyrics).size() > 0)
            lyrics = loopLyrics;
    }
}

// ---- MPEG ------------------------------------------------------------------------

bool TEnhancedVideoExport::MakeMPEG(const QString& outFile, const QString& musicFile, bool withAudio, int kind,
                                    int width, int height, double fps, int videoBitrate, int audioBitrate,
                                    int sampleRate)
{
    // The copies of the music and lyrics and the other files of ours this
    // video makes go when it ends, however it ends.
    const DropAtEnd dropCopies{Copies};
    // The paths of this export, fixed now: nothing the user does meanwhile moves them.
    const QString out = QFileInfo(outFile).absoluteFilePath();
    const QString music = musicFile;
    State.OutputFile = out;
    Stopped = false;
    // Comes before anything that can fail, so that State carries this export's rate and zeroed
    // counters from here on.
    PrepareLyricStyle();
    const QString datFile = Copies.New(QStringLiteral(".dat"));
    if (datFile.isEmpty()) {
        Message(QStringLiteral("Saving album data error: ") + QStringLiteral("Create file failed!"));
        return false;
    }
    State.OutputWidth = width;
    State.OutputHeight = height;
    Status(QStringLiteral("Compiling album..."));
    if (!WriteDataFile(datFile, QStringLiteral("Saving album data error: "),
                       QStringLiteral("Saving album data error: failed to open file!")))
        return false;

    // Sets Supersample and GpuScaling in State, which the caption scaling and the choice of the
    // frame size below read.
    PrepareCaption(Settings);

    TqzMpegWrite writer;
    writer.Init();
    // The encoder works on the frames while the renderer draws the next one.
    writer.EncodeOnWorker = true;
    // The three disc kinds take their format from the preset, and the width, height, rate and bit
    // rate passed in are not given to the writer. The other kinds start from preset 6 and set all
    // four, with the bit rate divided by 1000: 1500000 becomes 1500.
    if (kind == VideoKindVcd)
        writer.SetPreset(0);
    else if (kind == VideoKindSvcd)
        writer.SetPreset(2);
    else if (kind == VideoKindDvd)
        writer.SetPreset(4);
    else {
        writer.SetPreset(6);
        writer.SetWidth(width);
        writer.SetHeight(height);
        writer.SetBitRate(static_cast<float>(videoBitrate / 1000.0));
        writer.SetFrameRate(fps);
    }
    const bool disc = kind >= VideoKindVcd && kind <= VideoKindDvd;
    // The range check protects the Ratios table, which has the three rows 4:3, 16:9 and 16:10.
    // Outside it, or for a kind that is no disc, no aspect is written and the frames are not
    // squeezed.
    const bool discAspect = disc && Settings.ComboBox25 >= 0 && Settings.ComboBox25 <= 2;
    if (discAspect) {
        static constexpr std::uint8_t Ratios[3][2] = {{4, 3}, {16, 9}, {16, 10}};
        writer.UseAspect = true;
        writer.AspectX = Ratios[Settings.ComboBox25][0];
        writer.AspectY = Ratios[Settings.ComboBox25][1];
        // The caption picture is scaled by the same pixel aspect as the disc's frames, or it would
        // look too wide or too narrow on playback. At a PixelAspectX of 0.75, a picture 200 wide
        // becomes 150 wide.
        if (State.CaptionOverlay && State.Supersample && !State.CaptionImage.IsEmpty())
            ResizeBitmap(State.CaptionImage,
                         static_cast<int>(DelphiRound(State.CaptionImage.Width() * (long double)State.PixelAspectX)),
                         static_cast<int>(DelphiRound(State.CaptionImage.Height() * (long double)State.PixelAspectY)));
    }
    Progress(0, 0);

    // From here m and lyrics are the files in use, perhaps extended copies, while music and
    // savedLyrics remain the originals.
    QString m = music;
    QString savedLyrics = Settings.Edit14;
    QString lyrics = savedLyrics;
    QString audioFile;
    const TVideoLength length = FrameCount ? FrameCount() : TVideoLength{};
    // Set ahead of ExtendMusic, which compares the music with this length.
    VideoLengthMs = length.VideoLengthMs;
    if (withAudio) {
        ExtendMusic(music, savedLyrics, kind <= VideoKindDvd ? 224000 : 128000,
                    kind == VideoKindDvd ? 48000 : 44100, m, lyrics);
        // Two ways for the music: VCD and DVD have it encoded now and woven in by the writer while
        // the frames are made; the other kinds get a silent video first and the music in a
        // separate step after it.
        if (kind == VideoKindVcd || kind == VideoKindDvd) {
            Progress(0, GetAudioLength(m));
            audioFile = Copies.New(QStringLiteral(".mp2"));
            Status(QStringLiteral("Encoding audio..."));
            if (Pump)
                Pump();
            QString full;
            // If no temporary name could be had, nothing is converted and full stays empty, so the
            // plain message is shown. The sample rate follows the disc: 44100 for VCD, 48000 for
            // DVD.
            if (audioFile.isEmpty()
                || !RunTellingFullDisk(
                    [&] { return ConvertAudioToMp2(m, audioFile, 224000, kind == VideoKindVcd ? 44100 : 48000, 2); },
                    full)) {
                // A disk that takes no more is the video's: told of its file.
                if (!full.isEmpty())
                    WriteFailure(WriteFailureText(QStringLiteral("Encoding audio failed!"), out, full));
                else
                    Message(QStringLiteral("Encoding audio failed!"));
                return false;
            }
            writer.AudioFile = audioFile;
            writer.HasAudio = true;
        }
    }

    // The frames go beside the chosen file, which they replace only as a
    // whole video: an older file of that name stays as it was until then.
    TBesideFile video(out);
    // Two failures share this branch: no file beside the target, or a writer that cannot open it.
    // The reason is taken from whichever one failed.
    if (video.FileName().isEmpty() || !writer.Open(video.FileName())) {
        const QString reason = video.FileName().isEmpty() ? video.ErrorText : writer.WriteReason;
        WriteFailure(WriteFailureText(QStringLiteral("Failed to create a video file: ")
                                          + (writer.ErrorText.isEmpty() ? QStringLiteral("Url_fopen 失败！")
                                                                        : writer.ErrorText),
                                      out, reason));
        writer.Close();
        return false;
    }
    // Read after the music was extended, since the lyrics may now be the repeated copy; the
    // original would end with the first round.
    LoadLyrics(lyrics);
    State.MpegMode = true;
    // The sink reaches the encoder through this pointer to a local object, so it is taken back as
    // soon as the loop has ended.
    State.MpegWriter = &writer;
    State.AviWriter = nullptr;
    State.LyricSupersample = Settings.CheckBox23;
    Status(QStringLiteral("Generating video..."));
    if (Pump)
        Pump();

    // Without a disc aspect, the renderer is asked for the output size itself only when both
    // supersampling and GPU scaling are on.
    bool fixed = State.Supersample && State.GpuScaling;
    int fixedWidth = State.OutputWidth, fixedHeight = State.OutputHeight;
    State.ResampleFrames = false;
    if (discAspect) {
        // Two ways to bring the square-pixel picture to the disc's frame: the renderer delivers
        // width x height at once, or the frames are resampled on their way to the encoder.
        // Supersample is forced on for the second way, after PrepareCaption and the caption
        // scaling have used the user's own setting.
        if (State.GpuScaling) {
            fixed = true;
            fixedWidth = width;
            fixedHeight = height;
        } else {
            State.Supersample = true;
            State.ResampleFrames = true;
            State.OutputWidth = width;
            State.OutputHeight = height;
        }
    }
    const TAlbumExportResult result = RunRenderer(datFile, fixed, fixedWidth, fixedHeight);
    State.MpegWriter = nullptr;
    // WriteReason is read before Close so that it is the reason the frames failed. Failed alone is
    // reported here; for Cancel, RunRenderer has its own message. The beside file is not
    // committed, so the chosen name is not taken.
    if (result != TAlbumExportResult::Ok) {
        const QString reason = writer.WriteReason;
        writer.Close();
        if (result == TAlbumExportResult::Failed)
            ReportFailedFrames(out, !reason.isEmpty(), reason);
        Progress(0, 100);
        return false;
    }
    // SVCD counts as 25 frames a second whatever rate was passed in; the lengths below depend on
    // it.
    const long double rate = kind == VideoKindSvcd ? 25.0L : static_cast<long double>(fps);
    if (Stopped && State.FramesWritten == 0) {
        // Nothing to keep: the older file stays as it was.
        writer.Close();
        Finished(out, QString(), static_cast<double>(rate));
        return false;
    }
    // The music for the frames after LastFlushFrame is still to be written. Ten frames are 400 ms
    // at an FpsValue of 25; at 2997 in hundredths, 10 * 100000 / 2997 gives 334 ms. It has to go
    // in before the encoder is flushed and the file closed.
    if (writer.HasAudio) {
        const long double scale = State.FpsHundredths ? 100000.0L : 1000.0L;
        const int rest = State.FramesWritten - State.LastFlushFrame;
        if (rest > 0)
            writer.CopyAudioUntil(static_cast<int>(DelphiRound(rest * scale / std::max(1, State.FpsValue))));
    }
    writer.FlushEncoder();
    // The last bytes may be refused only now, so a failed Close makes the whole video a failure,
    // even though every frame was accepted.
    if (!writer.Close()) {
        if (!writer.WriteReason.isEmpty())
            ReportFailedFrames(out, true, writer.WriteReason);
        else
            WriteFailure(WriteFailureText(QStringLiteral("Failed to create a video file: ") + writer.ErrorText, out,
                                          QString()));
        Progress(0, 100);
        return false;
    }

    // May move to another place further down, when the drive is too small for the mixed file; out
    // stays the path first chosen.
    QString target = out;
    if (withAudio && kind != VideoKindVcd && kind != VideoKindDvd) {
        Status(QStringLiteral("Mixing audio and video..."));
        // The length of the frames really written, not of the album, so a video stopped early gets
        // equally short music: 750 frames at 25 give 30000 ms.
        const int t = static_cast<int>(DelphiRound(State.FramesWritten / rate * 1000));
        Progress(0, t);
        if (Pump)
            Pump();
        // A disk that takes no more (of the music cut for the video, or of
        // the video with its music): its reason. The runner's own message of
        // it is held back; the video's file is told here.
        QString full;
        const QString b = Copies.New(kind == VideoKindWmv ? QStringLiteral(".wma") : LowerExt(m));
        bool audioReady = false;
        if (!b.isEmpty()) {
            // An MP4's music that is at most 1 second longer than the video is copied uncut: with
            // t 30000, music of 31000 ms is copied and music of 31001 ms is cut.
            if (kind == VideoKindMp4 && GetAudioLength(m) <= t + 1000) {
                // QFile::copy does not overwrite, so a file already standing under the temporary
                // name must go first.
                RemoveFile(b);
                audioReady = QFile::copy(m, b);
            } else {
                audioReady = RunTellingFullDisk(
                    [&] {
                        return kind == VideoKindWmv ? SetAudioLength2(m, b, t, audioBitrate, sampleRate, 2)
                                                    : SetAudioLength(m, b, t);
                    },
                    full);
            }
        }
        const QString v = video.FileName();
        // Needs both files, as their sizes decide whether the drive is large enough. When cutting
        // the music has already filled a disk, the question is not asked.
        if (full.isEmpty())
            CheckDiskSizeForfile(v, b, target, AskOtherOutput, FreeBytes);
        // The music goes into a file beside the target too, which takes its
        // name only when complete.
        TBesideFile muxedFile(target);
        const QString into = muxedFile.FileName();
        // The mix is tried only with the music ready and a name to write to. If the music failed
        // for a reason other than a full disk, full is empty and the silent video is kept below.
        bool muxed = audioReady && !into.isEmpty() && RunTellingFullDisk(
            [&] {
                switch (kind) {
                case VideoKindSvcd: return MuxPalSvcd(v, b, into);
                case VideoKind3gpNb: return MuxVideo3gp(v, b, into, false, audioBitrate);
                case VideoKind3gpWb: return MuxVideo3gp(v, b, into, true, audioBitrate);
                case VideoKindMp4:
                case VideoKindMov: return MuxVideoAac(v, b, into, audioBitrate, sampleRate, 2);
                case VideoKindWmv: return MuxVideoCopyAudio(v, b, into, audioBitrate, sampleRate, 2);
                default: return MuxVideoMp2(v, b, into, audioBitrate, sampleRate, 2);
                }
            },
            full);
        // A mix reported as done but with an empty or absent file counts as failed.
        muxed = muxed && NonEmptyFile(into);
        if (into.isEmpty() || (muxed && !muxedFile.Commit(NoStop)))
            full = FullDiskReason(muxedFile.ErrorText);
        muxed = muxed && full.isEmpty();
        RemoveFile(b);
        if (!muxed) {
            // A disk that took no more keeps nothing of this video: an older
            // file of the name stays as it was. Otherwise the music could not
            // be added, and the silent video takes the chosen name; a name
            // that cannot be taken is told with the file and the reason.
            QString reason = full;
            if (reason.isEmpty())
                PlaceVideo(video, out, target, reason);
            if (!reason.isEmpty())
                WriteFailure(WriteFailureText(QStringLiteral("Mix audio and video failed!"), target, reason));
            else
                Message(QStringLiteral("Mix audio and video failed!"));
            Progress(0, 100);
            Status(QStringLiteral("Ready"));
            // False even when the silent video has taken the name: the caller asked for a video
            // with music.
            return false;
        }
        // The user may have chosen another place, and Finished must name the file where it really
        // is.
        State.OutputFile = target;
    } else if (!video.Commit(NoStop)) {
        WriteFailure(WriteFailureText(QStringLiteral("Failed to create a video file: Url_fopen 失败！"), out,
                                      video.ErrorText));
        Progress(0, 100);
        return false;
    }
    Finished(State.OutputFile, QStringLiteral("Video file is generated."), static_cast<double>(rate));
    return true;
}

// ---- AVI ---------------------------------------------------------------------------

bool TEnhancedVideoExport::MakeAVI(const QString& fileName)
{
    // Declared first and so destroyed last: the writer and the beside file below are gone before
    // the temporary files are deleted, which matters because Windows does not delete a file that
    // is still open.
    const DropAtEnd dropCopies{Copies};
    QString p = QFileInfo(fileName).absoluteFilePath();
    // Any other ending is replaced, not added to, and dots inside the name are kept: "trip.v1.mpg"
    // becomes "trip.v1.avi". The comparison ignores case, so "trip.AVI" stays as it is.
    if (LowerExt(p) != QLatin1String(".avi"))
        p = QFileInfo(p).absolutePath() + QStringLiteral("/") + QFileInfo(p).completeBaseName()
            + QStringLiteral(".avi");
    // Paths and settings of this export, fixed now.
    const TVideoExportSettings settings = Settings;
    const QString music = settings.Edit13;
    State.MpegMode = false;
    State.ResampleFrames = false;
    State.OutputFile = p;
    Stopped = false;
    PrepareLyricStyle();
    const QString datFile = Copies.New(QStringLiteral(".dat"));
    if (datFile.isEmpty()) {
        Message(QStringLiteral("Save the album data error: ") + QStringLiteral("Create file failed!"));
        return false;
    }
    State.OutputWidth = settings.SpinEdit9;
    State.OutputHeight = settings.SpinEdit10;
    Status(QStringLiteral("Compiling album..."));
    if (!WriteDataFile(datFile, QStringLiteral("Save the album data error: "),
                       QStringLiteral("Save the album data error: Failed to open the file!")))
        return false;
    PrepareCaption(settings);

    // The flag decides the unit: 2997 in hundredths is passed as 29.97, a plain 25 as 25. The
    // writer then takes the rate as the pair Rate and Scale.
    const TAviFrameRate rate = AviFrameRate(State.FpsHundredths ? State.FpsValue / 100.0 : State.FpsValue);
    TqzAviClass writer;
    // The encoder works on the frames while the renderer draws the next one.
    writer.EncodeOnWorker = true;
    Progress(0, 0);
    const QString createFailed = QStringLiteral("Creating a video file: ") + p + QStringLiteral(" Failed!");
    // The frames go beside the chosen file, which they replace only as a
    // whole video.
    TBesideFile video(p);
    // The writer is given the beside file's name, but the messages name p, the file the user
    // chose.
    if (video.FileName().isEmpty()
        || !writer.CreateAvi(video.FileName(), settings.SpinEdit9, settings.SpinEdit10, rate.Scale,
                             PixelFormat::pf24bit, rate.Rate)) {
        writer.CloseAvi();
        WriteFailure(WriteFailureText(createFailed, p, video.FileName().isEmpty() ? video.ErrorText : writer.ErrorText));
        return false;
    }
    // Kept in a member because MakeAvifileWithWav reads it after the frames are done.
    MergeMethod = settings.ComboBox27;
    // Without a chooser the export goes on with the writer as it is. A false from the chooser ends
    // it with no message from here.
    if (ChooseCompressor && !ChooseCompressor(writer, MergeMethod)) {
        writer.CloseAvi();
        return false;
    }
    if (!writer.SetCompressor()) {
        writer.CloseAvi();
        Message(QStringLiteral("Call the compression process fails! Please re-select other compression programs."));
        return false;
    }

    // Music that is switched on but whose file does not exist gives a silent video, not an error.
    const bool withMusic = settings.CheckBox20 && QFileInfo::exists(music);
    QString m = music;
    const QString savedLyrics = settings.Edit14;
    QString lyrics = savedLyrics;
    const TVideoLength length = FrameCount ? FrameCount() : TVideoLength{};
    VideoLengthMs = length.VideoLengthMs;
    if (withMusic) {
        ExtendMusic(music, savedLyrics, 128000, 44100, m, lyrics);
    }
    LoadLyrics(lyrics);
    // One writer pointer is set and the other cleared, matching MpegMode; RunRenderer must find
    // them so.
    State.AviWriter = &writer;
    State.MpegWriter = nullptr;
    State.LyricSupersample = settings.CheckBox23;
    Status(QStringLiteral("Generating Video..."));
    if (Pump)
        Pump();
    const TAlbumExportResult result = RunRenderer(datFile, State.Supersample && State.GpuScaling,
                                                  State.OutputWidth, State.OutputHeight);
    State.AviWriter = nullptr;
    // Both are noted before CloseAvi, which may fail in its turn and replace the text that
    // explains the refused frame.
    const bool frameWriteRefused = writer.OutputFailed;
    const QString frameError = writer.ErrorText;
    // The file is closed whatever the loop's result, but a failed close is reported only when the
    // frames themselves went well.
    const bool closed = writer.CloseAvi();
    const double fps = static_cast<double>(VideoFrameRate(settings.Edit9));
    if (result != TAlbumExportResult::Ok) {
        if (result == TAlbumExportResult::Failed)
            ReportFailedFrames(p, frameWriteRefused, frameError);
        Progress(0, 0);
        return false;
    }
    if (!closed) {
        if (writer.OutputFailed)
            ReportFailedFrames(p, true, writer.ErrorText);
        else
            WriteFailure(WriteFailureText(createFailed, p, writer.ErrorText));
        Progress(0, 0);
        return false;
    }
    if (Stopped && State.FramesWritten == 0) {
        // Nothing to keep: the older file stays as it was.
        Finished(p, QString(), fps);
        return false;
    }
    Progress(0, 100);
    // A silent video is finished once it takes its name. It has an ending of its own, with a
    // question about showing the file, and does not go through Finished; a stopped video is
    // therefore told of here.
    if (!withMusic) {
        if (!video.Commit(NoStop)) {
            WriteFailure(WriteFailureText(createFailed, p, video.ErrorText));
            Progress(0, 0);
            return false;
        }
        Status(QStringLiteral("Ready"));
        Progress(0, 0);
        TellStopped(p, fps);
        if (OnQuestion && OnQuestion(QStringLiteral("AVI video has been generated,Do you want to find the file location?"))
            && ShowGeneratedFile)
            ShowGeneratedFile(p);
        return true;
    }

    Progress(0, GetAudioLength(m));
    // The list's text begins with thousands of bits: "128" gives 128000. The sample rate below is
    // taken as it stands.
    const int bitrate = LeadingInteger(settings.ComboBox7) * 1000;
    const int sampleRate = LeadingInteger(settings.ComboBox8);
    // The first entry means one channel, the second two.
    const int channels = settings.ComboBox9 + 1;
    const QString w = Copies.New(QStringLiteral(".wav"));
    Status(QStringLiteral("Encoding audio..."));
    if (Pump)
        Pump();
    bool encoded = false;
    if (!w.isEmpty()) {
        // All three conversions write to the same ".wav" name, whatever encoding is chosen, since
        // the merge expects a sound file of that kind.
        if (settings.ComboBox6 == 0)
            encoded = ConvertAudio(m, w, bitrate, sampleRate, channels);
        else if (settings.ComboBox6 == 1)
            encoded = ConvertAudioToMp2(m, w, bitrate, sampleRate, channels);
        else
            encoded = ConvertAudioToMp3(m, w, bitrate, sampleRate, channels);
    }
    if (encoded) {
        const bool merged = MakeAvifileWithWav(video, w, p);
        Status(QString());
        return merged;
    }

    // The conversion of the runner failed: the music is converted here.
    const QString ext = LowerExt(music);
    const int wantChannels = settings.ComboBox3 + 1;
    const int wantBits = settings.ComboBox4 != 0 ? 16 : 8;
    // A WAV that needs no conversion goes straight into the merge. From this fallback on, the
    // original music is used and not the extended copy in m.
    if (ext == QLatin1String(".wav") && !settings.CheckBox21)
        return MakeAvifileWithWav(video, music, p);
    if (ext != QLatin1String(".mp3") && ext != QLatin1String(".wav")) {
        // Nothing else can take this music: the AVI stays silent.
        QString reason;
        if (!PlaceVideo(video, p, p, reason)) {
            WriteFailure(WriteFailureText(createFailed, p, reason));
            return false;
        }
        return true;
    }
    if (Enb)
        Enb(false);
    // Switches the controls on again at every return below, so a further return cannot leave them
    // locked. It comes after the early returns above, which have locked nothing.
    struct Unlock {
        const std::function<void(bool)>& enb;
        ~Unlock()
        {
            if (enb)
                enb(true);
        }
    } unlock{Enb};
    QString errorText;
    const auto percent = [this](int value) { Progress(value, 100); };
    QString source = music;
    if (ext == QLatin1String(".mp3")) {
        const QString wav = Copies.New(QStringLiteral(".wav"));
        Status(QStringLiteral("Convert MP3 to Wav..."));
        Progress(0, 100);
        if (wav.isEmpty() || !ConvertMp3ToWav(music, wav, percent, errorText)) {
            Message(QStringLiteral("Failed to convert the MP3 to Wav format! Unable to add the background music."));
            Status(QString());
            return false;
        }
        source = wav;
        // CheckBox21 asks for a set sample rate, channel count and sample size. Without it, the
        // WAV made from the MP3 is merged as it came out.
        if (!settings.CheckBox21) {
            const bool merged = MakeAvifileWithWav(video, wav, p);
            Status(QString());
            return merged;
        }
    }
    // By now source is a WAV in either case: the user's own, or the one made from the MP3.
    const QString converted = Copies.New(QStringLiteral(".wav"));
    Status(QStringLiteral("processing wav..."));
    Progress(0, 100);
    ConvertWaveFormat(source, converted, wantChannels, settings.SpinEdit8, wantBits, percent, errorText);
    const bool merged = MakeAvifileWithWav(video, converted, p);
    Status(QString());
    return merged;
}

// Joins the finished silent AVI with a WAV and gives the result the chosen name. It can first cut
// the music to the video's length, then merges by one of two ways, and falls back on the silent
// video if the merge fails for a reason other than a full disk. The writer must have been closed
// before. True means that the music is in the file.
bool TEnhancedVideoExport::MakeAvifileWithWav(TBesideFile& video, const QString& wavFile, const QString& dstFile)
{
    QString wav = wavFile;
    const QString avi = video.FileName();
    if (Settings.CheckBox26) {
        const int audioLength = GetAudioLength(wav);
        // The frames were written at the rate the renderer drew them.
        const long double fps = VideoFrameRate(Settings.Edit9);
        // Replaces the planned length by that of the frames written, so music for a stopped video
        // is cut to what was made: 250 frames at 25 give 10000 ms.
        VideoLengthMs = static_cast<int>(DelphiRound(State.FramesWritten / fps * 1000));
        if (VideoLengthMs < audioLength) {
            const QString cut = Copies.New(QStringLiteral(".wav"));
            Status(QStringLiteral("Removing extra audio...."));
            if (Pump)
                Pump();
            // If the cut fails, the merge goes on with the uncut music; the video is then made all
            // the same.
            if (!cut.isEmpty() && CutSoundtrack(wav, cut, VideoLengthMs))
                wav = cut;
        }
    }
    Progress(0, 100);
    Status(QStringLiteral("mixing video and audio...."));
    const QString createFailed = QStringLiteral("Creating a video file: ") + dstFile + QStringLiteral(" Failed!");
    // The silent video takes the chosen name when no merge is made.
    auto keepSilent = [&] {
        QString reason;
        // Uses the same path for the chosen file and the target, so PlaceVideo renames and does
        // not copy.
        if (PlaceVideo(video, dstFile, dstFile, reason))
            return true;
        WriteFailure(WriteFailureText(createFailed, dstFile, reason));
        return false;
    };
    // The silent video is kept even so, but the result is false, because the music is missing from
    // it.
    if (!QFileInfo::exists(wav)) {
        Message(QStringLiteral("Sound file not found!"));
        keepSilent();
        return false;
    }
    if (!QFileInfo::exists(avi)) {
        Message(QStringLiteral("Video file not found!"));
        return false;
    }
    bool merged = false;
    // A disk that took no more of the merged file: its reason.
    QString full;
    // A merge by the program writes beside the target too.
    const auto remux = [&] {
        TBesideFile into(dstFile);
        const QString name = into.FileName();
        // The runner's success alone is not trusted: the file must also have content and begin as
        // a RIFF file before it may replace an older one.
        const bool ok = !name.isEmpty()
                        && RunTellingFullDisk([&] { return RemuxCopy(avi, wav, name); }, full)
                        && NonEmptyFile(name) && TqzAviClass::IsRiffFile(name);
        if (ok && into.Commit(NoStop))
            return true;
        // A reason found while the runner worked is kept; otherwise the beside file's own error is
        // examined for a full disk.
        if (full.isEmpty())
            full = FullDiskReason(into.ErrorText);
        return false;
    };
    // Method 1 goes straight to the runner's remux. Any other value tries the built-in merger
    // first and turns to the remux if that fails, except on a full disk, where a second attempt
    // would fail the same way.
    if (MergeMethod == 1) {
        merged = remux();
    } else {
        TqzAviClass merger;
        // The merge cannot be stopped from here: cont is set to true on each call. Pump, if set,
        // runs at every step of the progress.
        merger.OnSaveProgress = [this](TqzAviClass*, int percent, bool& cont) {
            Progress(percent, 100);
            cont = true;
            if (Pump)
                Pump();
        };
        merged = merger.OpenMergeSources(avi, wav) && merger.SaveAs(dstFile, NoStop);
        if (!merged && merger.OutputFailed)
            full = FullDiskReason(merger.ErrorText);
        if (!merged && full.isEmpty())
            merged = remux();
    }
    // Whichever way was taken, the file under the chosen name is checked once more before success
    // is told.
    merged = merged && NonEmptyFile(dstFile) && TqzAviClass::IsRiffFile(dstFile);
    if (!merged) {
        if (!full.isEmpty()) {
            // The disk took no more: nothing of this video is kept.
            WriteFailure(WriteFailureText(QStringLiteral("Mix audio and video failed!"), dstFile, full));
        } else {
            // If even the silent video cannot take the name, keepSilent has already told why, and
            // no second message follows.
            if (!keepSilent())
                return false;
            if (OnAdvice)
                OnAdvice(QStringLiteral("Failed to add the background music to the AVI video."));
            Message(QStringLiteral("Mix audio and video failed!"));
        }
        Status(QStringLiteral("Ready"));
        Progress(0, 0);
        return false;
    }
    Status(QStringLiteral("Ready"));
    Progress(0, 0);
    // Comes after the bar and the status have been set to rest, and also handles a stopped video,
    // whose shorter length it tells.
    Finished(dstFile, QStringLiteral("AVI video generated."), static_cast<double>(VideoFrameRate(Settings.Edit9)));
    return true;
}
