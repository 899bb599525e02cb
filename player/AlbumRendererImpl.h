#pragma once
// The renderer's private state, shared by its source files (loading, layer
// textures, playback, layers, lyrics).
#include "player/AlbumRenderer.h"
#include "player/AlbumPlayTables.h"
#include "player/LayerTexture.h"

#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/VideoReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRect>

#include <map>
#include <random>
#include <set>

// What one layer became at load time.
struct TqzAniTms {
    std::vector<std::uint16_t> Delays;
    int FrameCount = 1;
    int PicWidth = 0;     // the sheet
    int PicHeight = 0;
    int TexWidth = 0;
    int TexHeight = 0;
    int Bpp = 3;
    int State = 0;        // 0 not shown, 1 shown (or sound played), 2 hiding
    bool Shown = false;
    QRect Rect;
    // Where the layer's plane stands in the drawing order of its sub-layer:
    // each show appends a new plane, drawn after those shown before it.
    int DrawOrder = 0;
    // Moved back behind a flat layer drawn over it.
    bool MovedBack = false;
    QString TexFile;      // "" when the layer has no texture
    // How much the layer's zoom grew because its picture is held smaller
    // than stored; a layer sharing the picture grows its own zoom as much.
    float HeldZoomX = 1;
    float HeldZoomY = 1;
    QString VideoFile;    // the video a video layer plays
    Bitmap VideoMask;     // 8-bit, the frame's size; empty for none
    int DurationMs = 0;   // a video's or a 3D scene's length
    // Album times of the show and hide triggers of the last round: a
    // repeated layer keeps their distance as its span on every round.
    std::int32_t ShowMoment = 0;
    std::int32_t HideMoment = 0;
};

struct TAlbumRenderer::Impl {
    QFile File;
    albumdata::WriteMode Mode = albumdata::WriteMode::Video;
    albumdata::Sections Sections;
    std::vector<TPhotoInfoRcd> Photos;
    std::vector<TSprinkleRcd> Layers;
    std::vector<TqzAniTms> Anis;
    std::vector<Bitmap> Masks;
    std::vector<QByteArray> PhotoTexts;
    QStringList TempFiles;          // ours, deleted by Close
    // Album photo layers made alike give byte-identical texture files: each
    // made file by the inputs it was made from (PhotoLayerTextureKey), so
    // that the layers after the first share its file and, through the
    // engine's texture cache, one texture.
    QHash<QByteArray, QString> PhotoLayerFiles;
    QString StartAnimFile;
    QString StartSceneFile;
    QString BackVideoFile;          // a package's own copy of its video background
    // A video start animation and a video background play from their own
    // files, their frames uploaded onto the background texture.
    std::unique_ptr<TqzVideoReader> StartVideo;
    std::unique_ptr<TqzVideoReader> BackVideo;
    std::vector<std::uint8_t> VideoPixels;
    qint64 VideoFrameKey = 0;       // the picture of the frame last written to the background
    bool OpeningScene = false;      // the start animation has its 3D scene
    std::function<void(const QString&)> PlaySound;   // the renderer's OnPlaySound
    std::function<void(const QString&)> SceneLeftOut;   // calls the renderer's OnSceneLeftOut
    // The scene files already reported left out: a round of photos that
    // meets one again does not say it again.
    std::set<int> ScenesLeftOut;

    GlTarget* Target = nullptr;
    double Scale = 1;               // output pixels per album window pixel
    int AreaW = 0, AreaH = 0;       // the photo area in output pixels

    // Playback.
    int Phase = 0;                  // 1 start animation, 2 album
    std::int32_t PhaseStart = 0;
    int StartAnimMs = 0;
    int Current = 0, Next = 0, ShownCount = 0;
    std::int32_t PhotoStart = 0;
    bool PhotoPending = false;
    std::int32_t EventBase = 0;
    int LastShown = -1;
    int LastNotified = -1;
    std::int32_t LastNotifiedMs = -100000;
    int UploadFailures = 0;
    int ShowSequence = 0;           // shows so far: the layers' DrawOrder
    // The shape the album part draws its background picture in (0 flat,
    // 1..4 the moving shapes): the header's choice, changed by stage events.
    int StageValue = 0;
    std::vector<TSceneEventRcd> Events;
    std::mt19937 Rng{std::random_device{}()};
    int Random(int n) { return n <= 0 ? 0 : static_cast<int>(Rng() % static_cast<unsigned>(n)); }

    QElapsedTimer Running;
    QElapsedTimer Loading;          // since the loading picture was shown

    // Lyrics.
    bool LyricsOn = false;
    bool Karaoke = false;
    TLRCList Lrc;
    TqzKLOKRcd Klok;
    TKaraokeSlots Slots;
    int Cached[2] = {-1000, -1000};
    Bitmap Unsung[2], Sung[2];
    QString LastLyric;
    // The schedule's song whose lyrics are loaded (its Sequence; -1 none yet)
    // and each song's stored lyrics once written out ("" when it has none).
    int LyricSong = -1;
    std::map<int, QString> SongLyrics;

    // Reads count bytes at offset of the data file; false when they are not there.
    bool ReadAt(std::uint64_t offset, std::uint64_t count, QByteArray& bytes);
    // The bytes in a fresh private file "prefix" + n + ext (NewPrivateTempFile),
    // deleted by Close; "" (and no file left) when it cannot be made or written.
    QString WriteTempCopy(const QString& prefix, const QString& ext, const QByteArray& bytes, int limit);
    QByteArray PhotoBytes(int index);
};

// A stored stage value the engine can draw (0..4), else fallback.
inline int UsableStageValue(std::int32_t value, int fallback)
{
    return value >= 0 && value <= 4 ? value : fallback;
}

// A fresh file "prefix" + n + ext in our private temporary folder (n the first
// free of 0..limit), created exclusively; "" when none can be made.
QString NewPrivateTempFile(const QString& prefix, const QString& ext, int limit);

// The extension a file of ours copied out of a package is named with: the
// stored one (in lower case) when it is one of known, else fallback. A
// package's bytes only pick among names we chose, so no NUL, separator or
// other stray character reaches a file name.
QString KnownExtension(const QString& stored, const QStringList& known, const QString& fallback);
// The extensions of the music the album plays, and of the videos its readers
// open from a file.
const QStringList& MusicExtensions();
const QStringList& VideoExtensions();
