#pragma once
// The enhanced album's video export: writes the album data file for the
// renderer, prepares the music, runs the frame loop into the MPEG writer (VCD,
// SVCD, DVD and the containers of the custom formats) or the AVI writer, and
// puts the music into the finished video.
//
// The video is written beside the chosen file and takes its name only when
// whole, so an older file of that name stays as it was until then, and a
// video that fails (a full disk) leaves nothing and is told with the file and
// the system's reason. When only the music cannot be added, the chosen file
// ends up holding the silent video and the failure is shown instead of a
// success. Only written frames count: a video stopped after n frames (Stop,
// Esc, "No" to the disk question) has n frames and music cut to
// round(n / fps x 1000), and the message says it was stopped and how long it
// is; the copies of the music and lyrics go when the video ends, however.
//
// No widgets: the wizard fills Settings from its page and answers the hooks
// (messages, status, the compressor dialog, the renderer).
#include "enhanced/AlbumVideoExport.h"
#include "enhanced/KaraokeAppearance.h"
#include "enhanced/VideoFrameSink.h"
#include "enhanced/VideoLength.h"
#include "media/MusicPreparation.h"
#include "media/TempFiles.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TBesideFile;
class TEnhancedDocument;
class TWizardSettings;

// The formats of the video menu.
enum TEnhancedVideoKind : int {
    VideoKindVcd = 0,
    VideoKindSvcd = 1,
    VideoKindDvd = 2,
    VideoKind3gpNb = 3,
    VideoKind3gpWb = 4,
    VideoKindMp4 = 5,
    VideoKindWmv = 6,
    VideoKindMpg = 7,
    VideoKindMov = 9,
};

// What the export reads of the wizard's video page (component names).
struct TVideoExportSettings {
    QString Edit9 = QStringLiteral("25");  // frame rate text
    int SpinEdit9 = 800;                   // render size
    int SpinEdit10 = 600;
    bool CheckBox23 = false;               // supersampling
    bool CheckBox39 = true;                // the renderer scales to the output size
    bool CaptionShown = false;             // "Show caption"
    int AlbumWidth = 0;                    // the doubled album window of supersampling
    int AlbumHeight = 0;
    bool CheckBox20 = false;               // "Add background music:"
    QString Edit13;                        // music
    bool Ck30 = false;                     // "Add lyrics file:"
    QString Edit14;                        // lyrics
    bool CheckBox25 = true;                // stroke lyrics
    int SpinEdit12 = 1;
    TColor ColorBox5 = 0x000000FF;
    // The synced lyrics' font and distance from the bottom; the karaoke
    // lyrics' look from that font and the karaoke page.
    TDocumentFont LyricFont{QStringLiteral("Tahoma"), 16, 0x00FFFFFF};
    int LyricsMargin = 40;
    TKaraokeAppearance Karaoke;
    bool CheckBox26 = true;                // "Remove excess music by video"
    bool CheckBox27 = true;                // "Extend music by video"
    int ComboBox25 = 0;                    // aspect: 4:3, 16:9, 16:10, scan lines
    bool ChkLR3D = false;
    bool ChkTB3D = false;
    // AVI sound.
    int ComboBox6 = 2;                     // 0 PCM, 1 MP2, 2 MP3
    QString ComboBox7 = QStringLiteral("128 kbps");
    QString ComboBox8 = QStringLiteral("44100 Hz");
    int ComboBox9 = 1;                     // channels - 1
    int ComboBox27 = 0;                    // merge: 0 the AVI writer, 1 a stream copy
    bool CheckBox21 = false;               // re-format a WAV music
    int ComboBox3 = 0;                     // re-format: channels - 1
    int SpinEdit8 = 22050;                 // re-format: rate
    int ComboBox4 = 0;                     // re-format: 0 gives 8 bits, else 16
};
// The page values of settings; the lyrics font and margin of document when
// there is one.
TVideoExportSettings VideoExportSettingsFrom(const TWizardSettings& settings, const TEnhancedDocument* document);

// The resolution text is drawn at in video frames, whatever the screen's, so
// that a font size gives the same pixel height in every video.
constexpr int VideoPixelsPerInch = 96;

// The disc formats' render size for an aspect and the horizontal scale of the
// caption and lyrics; scan lines (or another kind) give the frame size and 1.
QSize DiscRenderSize(int kind, int aspect, float& pixelAspectX);

// What the renderer is asked for.
struct TFrameSourceRequest {
    QString DataFile;
    bool FixedOutputSize = false;
    int FixedOutputWidth = 0;
    int FixedOutputHeight = 0;
    QString LyricFile;
};

enum class TExportMessage { Error, Information };

class TEnhancedVideoExport {
public:
    TVideoExportSettings Settings;
    TVideoExportState State;
    // The frame count and lengths of the album as it stands.
    std::function<TVideoLength()> FrameCount;

    // Writes the album data file (video mode); false with errorText, and
    // with DataWriteReason the system's reason when the file refused a write
    // (a full disk).
    std::function<bool(const QString& datFile, QString& errorText)> SaveAlbumInfo;
    QString DataWriteReason;
    // The renderer of the data file.
    std::function<std::unique_ptr<TAlbumFrameSource>(const TFrameSourceRequest& request)> MakeFrameSource;
    // Runs the loop over the renderer (the renderer's form does, showing its
    // progress and Stop); without it the loop runs over MakeFrameSource's.
    // The form reports a data file it cannot load itself.
    std::function<TAlbumExportResult(const TFrameSourceRequest& request, TAlbumVideoExport& loop)> RunFrameLoop;
    // The caption picture of supersampling (flattened caption page).
    std::function<Bitmap()> MakeCaptionImage;
    // Chooses the AVI compressor into writer.CompressOptions and the merge
    // method (ComboBox27); false when cancelled.
    std::function<bool(TqzAviClass& writer, int& mergeMethod)> ChooseCompressor;

    std::function<void(const QString& text, TExportMessage kind)> OnMessage;
    // The video file could not be written: the text names it with the
    // reason (OnMessage as an error when unset).
    std::function<void(const QString& text)> OnWriteFailure;
    std::function<bool(const QString& question)> OnQuestion;   // Yes: true
    std::function<void(const QString& text)> OnAdvice;         // the music-failure advice
    std::function<void(const QString& text)> OnStatus;
    std::function<void(int position, int maximum)> OnProgress;
    std::function<void()> Pump;
    // Shows where the file is after the question about finding it.
    std::function<void(const QString& fileName)> ShowGeneratedFile;
    // Opens the file's folder after the done message, which names the file,
    // saying nothing more when it cannot.
    std::function<void(const QString& fileName)> OpenGeneratedFolder;
    // Offers another output when the drive is short (CheckDiskSizeForfile).
    TAskOtherOutput AskOtherOutput;
    // The free bytes where a path lies (the drive's own when not set).
    std::function<std::int64_t(const QString& path)> FreeBytes;
    // Locks (false) and unlocks the wizard while the sound is converted.
    std::function<void(bool enabled)> Enb;
    // The loop while it runs (its Stop), and each frame written.
    std::function<void(TAlbumVideoExport& loop)> OnLoopStarted;
    std::function<void(int framesWritten)> OnFrameWritten;
    // Whether the renderer draws the lyrics itself (side-by-side stereo).
    bool LyricsByRenderer() const { return Settings.ChkLR3D || Settings.ChkTB3D; }

    // The MPEG formats. True when the video (with its music where asked) is
    // at outFile and "Video file is generated." was shown.
    bool MakeMPEG(const QString& outFile, const QString& musicFile, bool withAudio, int kind, int width, int height,
                  double fps, int videoBitrate, int audioBitrate, int sampleRate);
    // The AVI road into fileName. True when the video is made (with music
    // when asked).
    bool MakeAVI(const QString& fileName);

    // The frame count of the last rendering and its loop result; whether the
    // user stopped it before its last frame.
    int ExportFrameCount = 0;
    int VideoLengthMs = 0;
    TAlbumExportResult LastResult = TAlbumExportResult::Ok;
    bool Stopped = false;

private:
    void Message(const QString& text, TExportMessage kind = TExportMessage::Error);
    void WriteFailure(const QString& text);
    void Status(const QString& text);
    void Progress(int position, int maximum);
    bool WriteDataFile(const QString& datFile, const QString& errorPrefix, const QString& openFailedText);
    void PrepareLyricStyle();
    // The caption overlay of the frames: shown, supersampled, scaled on the GPU.
    void PrepareCaption(const TVideoExportSettings& settings);
    void LoadLyrics(const QString& lyricFile);
    // Repeats music shorter than the video by more than 5 s (with its
    // lyrics) when asked; m and lyrics name what the export uses.
    void ExtendMusic(const QString& music, const QString& savedLyrics, int bitrate, int sampleRate, QString& m,
                     QString& lyrics);
    // Runs the loop; the result through LastResult and Stopped, a frame's
    // failure in LoopErrorText.
    TAlbumExportResult RunRenderer(const QString& datFile, bool fixedOutput, int fixedWidth, int fixedHeight);
    // Tells of frames that could not be made: a file that refused them
    // (writeRefused) by its name and the reason, else the loop's error.
    void ReportFailedFrames(const QString& out, bool writeRefused, const QString& reason);
    // Puts the finished video made beside out at target (out, or the place
    // the user chose when the drive was short); false with the reason.
    static bool PlaceVideo(TBesideFile& video, const QString& out, const QString& target, QString& reason);
    // The bar at rest, "Ready", and the message of a video made into
    // fileName: doneText, or that it was stopped and how long it is; then its
    // folder opens, unless the stop came before any frame was kept.
    void Finished(const QString& fileName, const QString& doneText, double fps);
    // When the user stopped the video: the message naming fileName and the
    // length kept, and true.
    bool TellStopped(const QString& fileName, double fps);
    // Puts the WAV sound into the silent AVI and leaves the result at dstFile.
    bool MakeAvifileWithWav(TBesideFile& video, const QString& wavFile, const QString& dstFile);
    QString LoopErrorText;
    int MergeMethod = 0;
    // The files of ours the running export makes; gone when it ends.
    TTempCopies Copies;
};
