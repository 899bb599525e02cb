// The enhanced album's video export.
#include "enhanced/VideoExportDriver.h"

#include "album/Settings.h"
#include "enhanced/AlbumInfoHeader.h"
#include "enhanced/WizardSettings.h"
#include "imaging/Resample.h"
#include "media/FFmpegRunner.h"
#include "media/Mp3ToWav.h"
#include "media/TempFiles.h"
#include "media/VideoOptions.h"
#include "platform/DelphiMath.h"
#include "platform/OutputFileMode.h"
#include "platform/ShowInFolder.h"
#include "platform/WriteFailure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

namespace {

QString LowerExt(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

void RemoveFile(const QString& fileName)
{
    if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
        QFile file(fileName);
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
    }
}

// A new empty file beside target, named after it: base + tag + random + ext.
// Made exclusively, so two exports into one folder never share it.
QString BesideName(const QString& target, const QString& tag, const QString& ext)
{
    const QFileInfo info(target);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/") + info.completeBaseName() + tag
                        + QStringLiteral("XXXXXX") + ext);
    temp.setAutoRemove(false);
    if (!temp.open())
        return QString();
    return temp.fileName();
}

// Moves src over dst (dst replaced) with the permissions a plain write of dst
// leaves, whatever src had; false when it did not arrive.
bool MoveOver(const QString& src, const QString& dst)
{
    if (src == dst)
        return QFileInfo::exists(dst);
    RemoveFile(dst);
    GivePlainWriteMode(src, dst);
    if (!QFile::rename(src, dst)) {
        if (!CopyAsPlainWrite(src, dst))
            return false;
        QFile::remove(src);
    }
    return QFileInfo::exists(dst);
}

bool NonEmptyFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() && info.size() > 0;
}

QString NewTemp(const QString& ext)
{
    QString name;
    if (!NewTempFileName(ext, name))
        return QString();
    return name;
}

} // namespace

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
    s.Karaoke = VideoKaraokeAppearance(w, s.LyricFont, VideoPixelsPerInch);
    s.CheckBox26 = w.CheckBox26;
    s.CheckBox27 = w.CheckBox27;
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

QSize DiscRenderSize(int kind, int aspect, float& pixelAspectX)
{
    static constexpr QSize Frames[3] = {{352, 288}, {480, 576}, {720, 576}};
    // Rows: VCD, SVCD, DVD; columns: 4:3, 16:9, 16:10.
    static constexpr QSize Sizes[3][3] = {
        {{400, 300}, {512, 288}, {480, 300}},
        {{800, 600}, {1024, 576}, {960, 600}},
        {{800, 600}, {1024, 576}, {960, 600}},
    };
    if (kind < VideoKindVcd || kind > VideoKindDvd)
        return {};
    if (aspect < 0 || aspect > 2)
        return Frames[kind];
    const QSize render = Sizes[kind][aspect];
    const QSize frame = Frames[kind];
    pixelAspectX = static_cast<float>((double(frame.width()) / render.width())
                                      / (double(frame.height()) / render.height()));
    return render;
}

void TEnhancedVideoExport::Message(const QString& text, TExportMessage kind)
{
    if (OnMessage)
        OnMessage(text, kind);
}

void TEnhancedVideoExport::WriteFailure(const QString& text)
{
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

bool TEnhancedVideoExport::WriteDataFile(const QString& datFile, const QString& errorPrefix,
                                         const QString& openFailedText)
{
    QString error;
    if (!SaveAlbumInfo || !SaveAlbumInfo(datFile, error)) {
        Message(errorPrefix + error);
        RemoveFile(datFile);
        return false;
    }
    if (!AppendAlbumDataTrailer(datFile)) {
        Message(openFailedText);
        RemoveFile(datFile);
        return false;
    }
    return true;
}

void TEnhancedVideoExport::PrepareCaption(const TVideoExportSettings& settings)
{
    State.CaptionOverlay = settings.CaptionShown;
    State.Supersample = settings.CheckBox23;
    State.GpuScaling = settings.CheckBox39;
    State.CaptionImage = Bitmap();
    if (State.CaptionOverlay && State.Supersample && MakeCaptionImage)
        State.CaptionImage = MakeCaptionImage();
}

void TEnhancedVideoExport::PrepareLyricStyle()
{
    State.LrcStroke = Settings.CheckBox25;
    State.LrcStrokeWidth = Settings.SpinEdit12;
    State.LrcStrokeColor = Settings.ColorBox5;
    const TDocumentFont& f = Settings.LyricFont;
    State.LyricFont = QFont(DocumentFontName(f));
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
    VideoFpsValue(Settings.Edit9, State.FpsValue, State.FpsHundredths);
    State.LyricOverlay = !LyricsByRenderer();
    State.FramesWritten = 0;
    State.LastFlushFrame = 0;
}

void TEnhancedVideoExport::LoadLyrics(const QString& lyricFile)
{
    State.VideoLrc = TLRCList{};
    State.VideoKaraoke = TqzKLOKRcd{};
    State.KaraokeLine1 = State.KaraokeLine2 = -1;
    State.LyricFile = lyricFile;
    if (!Settings.Ck30 || lyricFile.isEmpty() || !QFileInfo::exists(lyricFile))
        return;
    if (QFileInfo(lyricFile).size() < 6)
        return;
    const QString ext = LowerExt(lyricFile);
    if (ext == QLatin1String(".ksc"))
        LoadKscFile(State.VideoKaraoke, lyricFile);
    else if (ext == QLatin1String(".qzklok"))
        LoadKLOKFile(State.VideoKaraoke, lyricFile);
    else
        ReadLrcFile(lyricFile, State.VideoLrc);
    State.VideoLrc.Cursor = 0;
}

TAlbumExportResult TEnhancedVideoExport::RunRenderer(const QString& datFile, bool fixedOutput, int fixedWidth,
                                                     int fixedHeight)
{
    const TVideoLength length = FrameCount ? FrameCount() : TVideoLength{};
    ExportFrameCount = length.FrameCount;
    Progress(0, ExportFrameCount);
    TFrameSourceRequest request;
    request.DataFile = datFile;
    request.FixedOutputSize = fixedOutput;
    request.FixedOutputWidth = fixedWidth;
    request.FixedOutputHeight = fixedHeight;
    if (Settings.Ck30)
        request.LyricFile = State.LyricFile;
    TAlbumVideoExport loop;
    loop.DataFileName = datFile;
    loop.OutputFileName = State.OutputFile;
    loop.ExportFrameCount = ExportFrameCount;
    loop.FrameRate = State.FpsValue;
    loop.FrameRateInHundredths = State.FpsHundredths;
    loop.AskContinue = OnQuestion;
    TVideoFrameSink sink(State);
    sink.Pump = Pump;
    sink.OnProgress = [this](int frameNo) { Progress(frameNo, ExportFrameCount); };
    loop.FrameSink = [&](const Bitmap& frame, int frameNo, QString& errorText) {
        if (!sink.OnVideoFrame(frame, frameNo, errorText))
            return false;
        if (OnFrameWritten)
            OnFrameWritten(State.FramesWritten);
        return true;
    };
    if (OnLoopStarted)
        OnLoopStarted(loop);
    if (RunFrameLoop) {
        LastResult = RunFrameLoop(request, loop);
        RemoveFile(datFile);
    } else {
        std::unique_ptr<TAlbumFrameSource> source = MakeFrameSource ? MakeFrameSource(request) : nullptr;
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
    if (LastResult == TAlbumExportResult::Failed)
        Message(loop.ErrorText);
    return LastResult;
}

void TEnhancedVideoExport::ExtendMusic(const QString& music, const QString& savedLyrics, int bitrate, int sampleRate,
                                       QString& m, QString& lyrics)
{
    const int musicLength = GetAudioLength(music);
    Progress(0, musicLength);
    if (!Settings.CheckBox27 || musicLength >= VideoLengthMs - 5000)
        return;
    const QString loopMusic = NewTemp(QStringLiteral(".mp3"));
    const QString loopLyrics = NewTemp(IsVideoKaraokeFile(savedLyrics) ? QStringLiteral(".qzklok")
                                                                       : QStringLiteral(".lrc"));
    Status(QStringLiteral("Extending audio..."));
    if (Pump)
        Pump();
    if (!loopMusic.isEmpty() && LoopAudio(music, savedLyrics, loopMusic, loopLyrics, VideoLengthMs, bitrate, sampleRate)) {
        RegisterTempFile(loopMusic);
        m = loopMusic;
        Progress(0, GetAudioLength(loopMusic));
        if (QFileInfo(loopLyrics).size() > 0) {
            lyrics = loopLyrics;
            return;
        }
    }
    RemoveFile(loopLyrics);
}

// ---- MPEG ------------------------------------------------------------------------

bool TEnhancedVideoExport::MakeMPEG(const QString& outFile, const QString& musicFile, bool withAudio, int kind,
                                    int width, int height, double fps, int videoBitrate, int audioBitrate,
                                    int sampleRate)
{
    // The paths of this export, fixed now: nothing the user does meanwhile moves them.
    const QString out = QFileInfo(outFile).absoluteFilePath();
    const QString music = musicFile;
    State.OutputFile = out;
    PrepareLyricStyle();
    const QString datFile = NewTemp(QStringLiteral(".dat"));
    if (datFile.isEmpty()) {
        Message(QStringLiteral("Saving album data error: ") + QStringLiteral("Create file failed!"));
        return false;
    }
    RegisterTempFile(datFile);
    State.OutputWidth = width;
    State.OutputHeight = height;
    Status(QStringLiteral("Compiling album..."));
    if (!WriteDataFile(datFile, QStringLiteral("Saving album data error: "),
                       QStringLiteral("Saving album data error: failed to open file!")))
        return false;

    PrepareCaption(Settings);

    TqzMpegWrite writer;
    writer.Init();
    // The encoder works on the frames while the renderer draws the next one.
    writer.EncodeOnWorker = true;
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
    const bool discAspect = disc && Settings.ComboBox25 >= 0 && Settings.ComboBox25 <= 2;
    if (discAspect) {
        static constexpr std::uint8_t Ratios[3][2] = {{4, 3}, {16, 9}, {16, 10}};
        writer.UseAspect = true;
        writer.AspectX = Ratios[Settings.ComboBox25][0];
        writer.AspectY = Ratios[Settings.ComboBox25][1];
        if (State.CaptionOverlay && State.Supersample && !State.CaptionImage.IsEmpty())
            ResizeBitmap(State.CaptionImage,
                         static_cast<int>(DelphiRound(State.CaptionImage.Width() * (long double)State.PixelAspectX)),
                         static_cast<int>(DelphiRound(State.CaptionImage.Height() * (long double)State.PixelAspectY)));
    }
    Progress(0, 0);

    QString m = music;
    QString savedLyrics = Settings.Edit14;
    QString lyrics = savedLyrics;
    QString audioFile;
    const TVideoLength length = FrameCount ? FrameCount() : TVideoLength{};
    VideoLengthMs = length.VideoLengthMs;
    if (withAudio) {
        ExtendMusic(music, savedLyrics, kind <= VideoKindDvd ? 224000 : 128000,
                    kind == VideoKindDvd ? 48000 : 44100, m, lyrics);
        if (kind == VideoKindVcd || kind == VideoKindDvd) {
            Progress(0, GetAudioLength(m));
            audioFile = NewTemp(QStringLiteral(".mp2"));
            RegisterTempFile(audioFile);
            Status(QStringLiteral("Encoding audio..."));
            if (Pump)
                Pump();
            if (audioFile.isEmpty()
                || !ConvertAudioToMp2(m, audioFile, 224000, kind == VideoKindVcd ? 44100 : 48000, 2)) {
                Message(QStringLiteral("Encoding audio failed!"));
                RemoveFile(datFile);
                return false;
            }
            writer.AudioFile = audioFile;
            writer.HasAudio = true;
        }
    }

    if (!writer.Open(out)) {
        WriteFailure(
            WriteFailureText(QStringLiteral("Failed to create a video file: ") + writer.ErrorText, out, QString()));
        writer.Close();
        RemoveFile(datFile);
        return false;
    }
    LoadLyrics(lyrics);
    State.MpegMode = true;
    State.MpegWriter = &writer;
    State.AviWriter = nullptr;
    State.LyricSupersample = Settings.CheckBox23;
    Status(QStringLiteral("Generating video..."));
    if (Pump)
        Pump();

    bool fixed = State.Supersample && State.GpuScaling;
    int fixedWidth = State.OutputWidth, fixedHeight = State.OutputHeight;
    State.ResampleFrames = false;
    if (discAspect) {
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
    if (lyrics != savedLyrics)
        RemoveFile(lyrics);
    if (result != TAlbumExportResult::Ok) {
        writer.Close();
        RemoveFile(datFile);
        return false;
    }
    if (writer.HasAudio) {
        const long double scale = State.FpsHundredths ? 100000.0L : 1000.0L;
        const int rest = State.FramesWritten - State.LastFlushFrame;
        if (rest > 0)
            writer.CopyAudioUntil(static_cast<int>(DelphiRound(rest * scale / std::max(1, State.FpsValue))));
    }
    writer.FlushEncoder();
    if (!writer.Close()) {
        WriteFailure(
            WriteFailureText(QStringLiteral("Failed to create a video file: ") + writer.ErrorText, out, QString()));
        RemoveFile(datFile);
        return false;
    }

    bool muxed = true;
    if (withAudio && kind != VideoKindVcd && kind != VideoKindDvd) {
        Status(QStringLiteral("Mixing audio and video..."));
        const long double rate = kind == VideoKindSvcd ? 25.0L : static_cast<long double>(fps);
        const int t = static_cast<int>(DelphiRound(State.FramesWritten / rate * 1000));
        Progress(0, t);
        if (Pump)
            Pump();
        const QString b = NewTemp(kind == VideoKindWmv ? QStringLiteral(".wma") : LowerExt(m));
        bool audioReady = false;
        if (!b.isEmpty()) {
            if (kind == VideoKindWmv) {
                audioReady = SetAudioLength2(m, b, t, audioBitrate, sampleRate, 2);
            } else if (kind == VideoKindMp4 && GetAudioLength(m) <= t + 1000) {
                RemoveFile(b);
                audioReady = QFile::copy(m, b);
            } else {
                audioReady = SetAudioLength(m, b, t);
            }
        }
        QString v = BesideName(out, QString::number(QDateTime::currentMSecsSinceEpoch()),
                               kind == VideoKindMp4 ? QStringLiteral(".mp4") : QStringLiteral(".mpg"));
        QString target = out;
        if (v.isEmpty() || !MoveOver(out, v)) {
            muxed = false;
            v.clear();
        } else {
            RegisterTempFile(v);
            CheckDiskSizeForfile(v, b, target, AskOtherOutput, FreeBytes);
            bool ran = false;
            if (audioReady) {
                switch (kind) {
                case VideoKindSvcd: ran = MuxPalSvcd(v, b, target); break;
                case VideoKind3gpNb: ran = MuxVideo3gp(v, b, target, false, audioBitrate); break;
                case VideoKind3gpWb: ran = MuxVideo3gp(v, b, target, true, audioBitrate); break;
                case VideoKindMp4:
                case VideoKindMov: ran = MuxVideoAac(v, b, target, audioBitrate, sampleRate, 2); break;
                case VideoKindWmv: ran = MuxVideoCopyAudio(v, b, target, audioBitrate, sampleRate, 2); break;
                default: ran = MuxVideoMp2(v, b, target, audioBitrate, sampleRate, 2); break;
                }
            }
            muxed = ran && NonEmptyFile(target);
            if (!muxed) {
                // The silent video goes back to the chosen name.
                RemoveFile(target);
                MoveOver(v, target);
            }
        }
        RemoveFile(b);
        RemoveFile(v);
        if (!muxed) {
            RemoveFile(datFile);
            Message(QStringLiteral("Mix audio and video failed!"));
            Status(QStringLiteral("Ready"));
            return false;
        }
        State.OutputFile = target;
    }
    RemoveFile(datFile);
    Progress(0, 100);
    Status(QStringLiteral("Ready"));
    Message(GeneratedDoneText(QStringLiteral("Video file is generated."), State.OutputFile), TExportMessage::Information);
    if (OpenGeneratedFolder)
        OpenGeneratedFolder(State.OutputFile);
    return true;
}

// ---- AVI ---------------------------------------------------------------------------

bool TEnhancedVideoExport::MakeAVI(const QString& fileName)
{
    QString p = QFileInfo(fileName).absoluteFilePath();
    if (LowerExt(p) != QLatin1String(".avi"))
        p = QFileInfo(p).absolutePath() + QStringLiteral("/") + QFileInfo(p).completeBaseName()
            + QStringLiteral(".avi");
    // Paths and settings of this export, fixed now.
    const TVideoExportSettings settings = Settings;
    const QString music = settings.Edit13;
    State.MpegMode = false;
    State.ResampleFrames = false;
    State.OutputFile = p;
    PrepareLyricStyle();
    const QString datFile = NewTemp(QStringLiteral(".dat"));
    if (datFile.isEmpty()) {
        Message(QStringLiteral("Save the album data error: ") + QStringLiteral("Create file failed!"));
        return false;
    }
    RegisterTempFile(datFile);
    State.OutputWidth = settings.SpinEdit9;
    State.OutputHeight = settings.SpinEdit10;
    Status(QStringLiteral("Compiling album..."));
    if (!WriteDataFile(datFile, QStringLiteral("Save the album data error: "),
                       QStringLiteral("Save the album data error: Failed to open the file!")))
        return false;
    PrepareCaption(settings);

    const TAviFrameRate rate = AviFrameRate(State.FpsHundredths ? State.FpsValue / 100.0 : State.FpsValue);
    TqzAviClass writer;
    // The encoder works on the frames while the renderer draws the next one.
    writer.EncodeOnWorker = true;
    Progress(0, 0);
    if (!writer.CreateAvi(p, settings.SpinEdit9, settings.SpinEdit10, rate.Scale, PixelFormat::pf24bit, rate.Rate)) {
        writer.CloseAvi();
        RemoveFile(datFile);
        WriteFailure(WriteFailureText(QStringLiteral("Creating a video file: ") + p + QStringLiteral(" Failed!"), p,
                                 writer.ErrorText));
        return false;
    }
    MergeMethod = settings.ComboBox27;
    if (ChooseCompressor && !ChooseCompressor(writer, MergeMethod)) {
        writer.CloseAvi();
        RemoveFile(datFile);
        return false;
    }
    if (!writer.SetCompressor()) {
        writer.CloseAvi();
        RemoveFile(datFile);
        Message(QStringLiteral("Call the compression process fails! Please re-select other compression programs."));
        return false;
    }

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
    State.AviWriter = &writer;
    State.MpegWriter = nullptr;
    State.LyricSupersample = settings.CheckBox23;
    Status(QStringLiteral("Generating Video..."));
    if (Pump)
        Pump();
    const TAlbumExportResult result = RunRenderer(datFile, State.Supersample && State.GpuScaling,
                                                  State.OutputWidth, State.OutputHeight);
    State.AviWriter = nullptr;
    if (lyrics != savedLyrics)
        RemoveFile(lyrics);
    const bool closed = writer.CloseAvi();
    RemoveFile(datFile);
    if (result != TAlbumExportResult::Ok)
        return false;
    if (!closed) {
        WriteFailure(WriteFailureText(QStringLiteral("Creating a video file: ") + p + QStringLiteral(" Failed!"), p,
                                 writer.ErrorText));
        return false;
    }
    Progress(0, 100);
    if (!withMusic) {
        Status(QStringLiteral("Ready"));
        Progress(0, 0);
        if (OnQuestion && OnQuestion(QStringLiteral("AVI video has been generated,Do you want to find the file location?"))
            && ShowGeneratedFile)
            ShowGeneratedFile(p);
        return true;
    }

    Progress(0, GetAudioLength(m));
    const int bitrate = LeadingInteger(settings.ComboBox7) * 1000;
    const int sampleRate = LeadingInteger(settings.ComboBox8);
    const int channels = settings.ComboBox9 + 1;
    const QString w = NewTemp(QStringLiteral(".wav"));
    Status(QStringLiteral("Encoding audio..."));
    if (Pump)
        Pump();
    bool encoded = false;
    if (!w.isEmpty()) {
        if (settings.ComboBox6 == 0)
            encoded = ConvertAudio(m, w, bitrate, sampleRate, channels);
        else if (settings.ComboBox6 == 1)
            encoded = ConvertAudioToMp2(m, w, bitrate, sampleRate, channels);
        else
            encoded = ConvertAudioToMp3(m, w, bitrate, sampleRate, channels);
    }
    if (encoded) {
        RegisterTempFile(w);
        const bool merged = MakeAvifileWithWav(p, w, p);
        Status(QString());
        RemoveFile(w);
        return merged;
    }
    RemoveFile(w);

    // The conversion of the runner failed: the music is converted here.
    const QString ext = LowerExt(music);
    const int wantChannels = settings.ComboBox3 + 1;
    const int wantBits = settings.ComboBox4 != 0 ? 16 : 8;
    if (ext == QLatin1String(".wav") && !settings.CheckBox21)
        return MakeAvifileWithWav(p, music, p);
    if (ext != QLatin1String(".mp3") && ext != QLatin1String(".wav"))
        return true;  // nothing else can take this music: the AVI stays silent
    if (Enb)
        Enb(false);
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
        PackWavFile = NewTemp(QStringLiteral(".wav"));
        Status(QStringLiteral("Convert MP3 to Wav..."));
        Progress(0, 100);
        if (PackWavFile.isEmpty() || !ConvertMp3ToWav(music, PackWavFile, percent, errorText)) {
            RemoveFile(PackWavFile);
            Message(QStringLiteral("Failed to convert the MP3 to Wav format! Unable to add the background music."));
            Status(QString());
            return false;
        }
        source = PackWavFile;
        if (!settings.CheckBox21) {
            const bool merged = MakeAvifileWithWav(p, PackWavFile, p);
            Status(QString());
            return merged;
        }
    }
    const QString converted = NewTemp(QStringLiteral(".wav"));
    Status(QStringLiteral("processing wav..."));
    Progress(0, 100);
    ConvertWaveFormat(source, converted, wantChannels, settings.SpinEdit8, wantBits, percent, errorText);
    if (source == PackWavFile)
        RemoveFile(PackWavFile);
    PackWavFile = converted;
    const bool merged = MakeAvifileWithWav(p, converted, p);
    Status(QString());
    return merged;
}

bool TEnhancedVideoExport::MakeAvifileWithWav(const QString& aviFile, const QString& wavFile, const QString& dstFile)
{
    QString wav = wavFile;
    QString avi = aviFile;
    QString cut;
    if (Settings.CheckBox26) {
        const int audioLength = GetAudioLength(wav);
        // The frames were written at the rate the renderer drew them.
        const long double fps = VideoFrameRate(Settings.Edit9);
        VideoLengthMs = static_cast<int>(DelphiRound(State.FramesWritten / fps * 1000));
        if (VideoLengthMs < audioLength) {
            cut = NewTemp(QStringLiteral(".wav"));
            Status(QStringLiteral("Removing extra audio...."));
            if (Pump)
                Pump();
            if (!cut.isEmpty() && CutSoundtrack(wav, cut, VideoLengthMs)) {
                RegisterTempFile(cut);
                wav = cut;
            }
        }
    }
    Progress(0, 100);
    Status(QStringLiteral("mixing video and audio...."));
    if (avi == dstFile && QFileInfo::exists(avi)) {
        const QString silent = BesideName(dstFile, QStringLiteral("_"), QStringLiteral(".avi"));
        if (silent.isEmpty() || !MoveOver(avi, silent)) {
            RemoveFile(silent);
            Message(QStringLiteral("Video file not found!"));
            return false;
        }
        avi = silent;
    }
    // The silent video goes back to the chosen name when no merge is made.
    auto keepSilent = [&] {
        if (avi != dstFile && QFileInfo::exists(avi))
            MoveOver(avi, dstFile);
    };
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
    if (MergeMethod == 1) {
        merged = RemuxCopy(avi, wav, dstFile);
    } else {
        TqzAviClass merger;
        merger.OnSaveProgress = [this](TqzAviClass*, int percent, bool& cont) {
            Progress(percent, 100);
            cont = true;
            if (Pump)
                Pump();
        };
        merged = merger.OpenMergeSources(avi, wav) && merger.SaveAs(dstFile);
        if (!merged)
            merged = RemuxCopy(avi, wav, dstFile);
    }
    merged = merged && NonEmptyFile(dstFile) && TqzAviClass::IsRiffFile(dstFile);
    RemoveFile(PackWavFile);
    PackWavFile.clear();
    RemoveFile(cut);
    if (!merged) {
        RemoveFile(dstFile);
        keepSilent();
        if (OnAdvice)
            OnAdvice(QStringLiteral("Failed to add the background music to the AVI video."));
        Message(QStringLiteral("Mix audio and video failed!"));
        Status(QStringLiteral("Ready"));
        return false;
    }
    if (avi != dstFile)
        RemoveFile(avi);
    Status(QStringLiteral("Ready"));
    Progress(0, 0);
    Message(GeneratedDoneText(QStringLiteral("AVI video generated."), dstFile), TExportMessage::Information);
    if (OpenGeneratedFolder)
        OpenGeneratedFolder(dstFile);
    return true;
}
