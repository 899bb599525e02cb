#pragma once
// The enhanced album renderer: plays an album data file (the video export's
// file or a player package) frame by frame through the presentation engine on
// any GL target. No widgets: the player window, the player program and the
// video export drive it.
//
// Order every owner follows:
//   TAlbumRenderer r;  r.Settings = ...;  r.OnLoadProgress = ...;
//   r.Load(file, mode)                  the header and every section checked
//   r.SetUp(target)                     engine bound, media prepared, first step
//   r.RenderFrameAt(ms) / RenderFrameNow()   one playback step and frame each
//   r.ReadFrame(bitmap)                 the finished frame, top row first
//   r.Close()                           temporary files deleted, engine freed
//
// Export renders on a frozen clock: frame i of a video at rate f is drawn at
// album time FrameTimeMs(i, f) however long it takes. The window player runs
// the clock from the monotonic tick instead.
#include "enhanced/AlbumDataReader.h"
#include "enhanced/AlbumVideoExport.h"
#include "enhanced/AlbumInfoRecord.h"
#include "enhanced/EnhancedRecords.h"
#include "player/AlbumMusicPlan.h"
#include "platform/Bitmap.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GlTarget;
class TqzSlideClass;

// The message of a data file that cannot be played.
extern const char* const AlbumLoadErrorText;   // "Electronic album loading error!"
// The message of a file whose sections cannot be read after a good header.
extern const char* const AlbumReadErrorText;   // "Read album data error!"

// Why the header's values cannot be played: a size or count past what the
// player holds, a text whose length passes its field, a scene event of no
// known kind. Empty when they can. The package check and Load both refuse
// such a header with this reason.
QString AlbumHeaderFault(const TAlbumInfoRcd& header);

// AppendAlbumDataTrailer, the trailer the video export appends: enhanced/AlbumVideoExport.h.

struct TAlbumRenderSettings {
    // Export: frozen clock stepped by the caller, every photo prepared at
    // once, "close after one round" ignored, sound layers silent. Otherwise
    // the clock runs, photos are prepared on the engine's worker (unless the
    // album asks for none) and sound layers play.
    bool Export = true;
    // Layer textures keep the picture's own size instead of powers of two.
    bool MemorySaving = false;
    // Nearest-neighbour texture filtering instead of linear.
    bool NearestFilter = false;
    // Smoothed edges: the engine draws with multisampling where the target
    // has samples (the owner makes it so).
    bool AntiAlias = false;
    // The lyric file of the album's music (".qzklok", ".ksc" or LRC). The
    // renderer draws lyrics itself only in the side-by-side stereo modes
    // (DrawsLyrics), or in every mode when LyricsInEveryMode is set (the
    // player has no frame sink to draw them). With LyricsInEveryMode and no
    // file named, the lyrics stored with the song that MusicSchedule plays at
    // the album time are drawn, timed from that song's start (a package
    // carries them; lyrics that do not read show nothing).
    QString LyricFileName;
    bool LyricsInEveryMode = false;
    // Delete the data file in Close (the video export hands over a temporary file).
    bool DeleteDataFileOnClose = false;
};

class TAlbumRenderer {
public:
    TAlbumRenderer();
    ~TAlbumRenderer();   // Close()
    TAlbumRenderer(const TAlbumRenderer&) = delete;
    TAlbumRenderer& operator=(const TAlbumRenderer&) = delete;

    TAlbumRenderSettings Settings;
    // Called after each layer is loaded: the layer count and the 1-based
    // number of the one just loaded.
    std::function<void(int total, int current)> OnLoadProgress;
    // Called while SetUp reads the sections of an album with a loading
    // picture, each time that picture was drawn into the target (before the
    // first layer and after each): a window owner shows the frame then.
    std::function<void()> OnLoadingFrame;

    // Opens fileName and checks it whole: the trailer's total against the
    // file's length, the header and its magic, every count against its table
    // and every section against the file's end (mode: a package holds its
    // video layers' QZV bytes, the video export's file only their masks).
    // False with ErrorText = AlbumLoadErrorText and Reason saying what is
    // wrong; nothing is kept then.
    bool Load(const QString& fileName, albumdata::WriteMode mode = albumdata::WriteMode::Video);

    // Binds the engine to target (at the target's size), reads the sections
    // (layer textures into private temporary files, masks, background,
    // caption), sets up background, stereo and depths and runs the first
    // playback step at album time 0. False with ErrorText when the engine
    // cannot be bound or the sections cannot be read (AlbumReadErrorText).
    bool SetUp(GlTarget& target);

    // One playback step at album time albumMs (counted from the start of
    // the export, start animation included) on the frozen clock, then the
    // frame. False with ErrorText when not set up or the frame fails.
    bool RenderFrameAt(std::int32_t albumMs);
    // One playback step at the running clock's time.
    bool RenderFrameNow();
    // The last frame, 24 bits, the target's size, top row first.
    bool ReadFrame(Bitmap& frame);

    // Time of export frame i (0-based) at rate frames a second, or hundredths
    // of frames a second (29.97 as 2997).
    static std::int32_t FrameTimeMs(std::int64_t frameIndex, int rate, bool rateInHundredths = false);
    // Frames a video of durationMs has at the rate.
    static int FrameCountFor(std::int64_t durationMs, int rate, bool rateInHundredths = false);
    // One round of the album: the start animation (when loaded), then every
    // photo's show, display and hide time (hide overlapping the next show
    // when the album shows and hides together).
    int AlbumLengthMs() const;
    // Album time of the middle of photo index's display (first round).
    int PhotoMiddleMs(int index) const;

    // Header, window size and flags of the loaded album.
    const TAlbumInfoRcd& Header() const { return header_; }
    int WindowWidth() const { return header_.WindowWidth; }
    int WindowHeight() const { return header_.WindowHeight; }
    bool IsFullScreen() const { return header_.FullScreen != 0; }
    bool IsScreenSaver() const { return header_.IsScreenSaver != 0; }
    bool HasPassword() const { return header_.HasPassword != 0; }
    // True when password (in the album's code page) gives the header's check value.
    bool PasswordMatches(const QString& password) const;
    // The caption of the album.
    QString Caption() const;
    // True when the stereo mode packs two views into each frame: the renderer
    // then draws the lyrics itself.
    bool IsSideBySide() const;
    bool DrawsLyrics() const;
    // Album time at which the start animation ended (0 without one).
    std::int32_t StartOffsetMs() const { return startOffsetMs_; }
    // Playback reached the end of the album and the album asks to close
    // (after one round of photos; never in export).
    bool CloseRequested() const { return closeRequested_; }
    // The music of the album (position in the file and size) for the player.
    using TMusicSpan = TAlbumMusicSpan;
    const std::vector<TMusicSpan>& Music() const { return music_; }
    // The songs of Music() as the player plays them on the album's clock: the
    // owner appends each song as it starts (the window player) or the songs
    // up to the last frame it draws (frames on the export clock).
    TMusicSchedule MusicSchedule;
    // The running clock's album time (what RenderFrameNow draws); 0 before SetUp.
    std::int32_t ClockMs() const;
    // Called outside export when a sound layer is due, with its sound file
    // (WAV bytes in a private temporary file); set before SetUp.
    std::function<void(const QString& soundFile)> OnPlaySound;
    // Called when a scene of the album cannot be loaded and the album plays
    // on without it, with a text naming the scene, the file and the reason
    // (once a scene). May be set before or after SetUp.
    std::function<void(const QString& text)> OnSceneLeftOut;
    // Those texts since Load, in the order they came.
    const QStringList& ScenesLeftOut() const { return scenesLeftOut_; }
    const QString& FileName() const { return fileName_; }

    // Full-screen close corners and hover icon (64 x 64 each, client
    // coordinates): the corner index 0..3 at x, y, or -1.
    static int CornerAt(int x, int y, int width, int height);
    // Moves the engine's corner icon to that corner, or hides it for -1.
    void ShowCornerIcon(int corner, int width, int height);

    TqzSlideClass* Engine() { return engine_.get(); }
    bool IsSetUp() const { return setUp_; }

    // Deletes the temporary files (and the data file when asked), frees the
    // engine and lets the clock run again. Safe to call twice.
    void Close();

    QString ErrorText;
    QString Reason;

    struct Impl;

private:
    // One playback step at album time albumMs.
    void Step(std::int32_t albumMs);
    // The lyrics come with the songs of MusicSchedule (the player's way).
    bool SongsCarryLyrics() const;
    // The lyrics of the song playing at albumMs, at its own time.
    void StepSongLyrics(std::int32_t albumMs);
    // The album part begins (background, floating objects, first layers).
    void StartAlbumPart(std::int32_t now);
    void StartAlbum();
    bool PreparePhoto(int index);
    // The album's loading picture on the background, over its own colour;
    // false (and nothing shown) when the album has none or it cannot be read.
    bool ShowLoading();
    // One frame of the loading picture at the time spent loading.
    void DrawLoadingFrame();
    // The loading picture leaves the background before the album starts.
    void EndLoading();

    TAlbumInfoRcd header_{};
    Bitmap captionBitmap_;
    QString fileName_;
    QStringList scenesLeftOut_;
    std::unique_ptr<TqzSlideClass> engine_;
    std::unique_ptr<Impl> d_;
    std::vector<TMusicSpan> music_;
    std::int32_t startOffsetMs_ = 0;
    bool closeRequested_ = false;
    bool setUp_ = false;
};
