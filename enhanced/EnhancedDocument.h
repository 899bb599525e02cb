#pragma once
// The enhanced album document: everything the enhanced album wizard keeps about
// one enhanced album beyond the album's photos. Layers and their list rows are
// one entry each, so the records and the rows of the layer list cannot drift;
// the per-photo rows of the playback, mask and music lists are kept as the
// texts the lists show, which is what their readers rely on.
#include "enhanced/EnhancedRecords.h"
#include "enhanced/ParticleRecords.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// One embellishment layer: its record and its row of the layer list.
struct TSprinkleEntry {
    TSprinkleRcd Rcd{};
    QString Caption;        // media path (relative to the embellishment folder), or "Photo #" + number
    QString ShowTimeText;   // timing list text of ShowTime
    QString HideTimeText;   // timing list text of HideTime
    QString Memo;
    QImage Icon;            // 32 x 32 list picture; null when there is none
};

// One row of the playback list: a photo's playback values as the list shows them.
struct TPlaybackRow {
    QString Caption;                              // the photo's name
    QString Duration = QStringLiteral("5 s");     // whole seconds + " s"
    QString ShowEffect = QStringLiteral("Random"); // "Random" or "Effect " + n
    QString HideEffect = QStringLiteral("Random");
    QString ShowTM = QStringLiteral("1.5 s");     // decimal seconds + " s"
    QString HideTM = QStringLiteral("1.5 s");
    QString Scaling = QStringLiteral("100%");     // whole percent + "%"

    // Sub-items 0..5 in column order; "" for another index.
    QString SubItem(int index) const;
    void SetSubItem(int index, const QString& text);
};

// One row of the mask list.
inline constexpr char NoMaskText[] = "No mask";
struct TMaskRow {
    QString Caption;                              // the photo's name
    QString Mask = QString::fromLatin1(NoMaskText); // mask name without folder and extension
    int MaskImage = -1;                           // image index of the mask's thumbnail
};

// One row of the music list.
struct TMusicRow {
    QString Caption;   // the music file's name without folder
    QString Path;      // its folder, with a trailing separator
    QString Lyrics;    // full path of the lyrics file, or ""
    QString MusicFile() const { return Path + Caption; }
};
TMusicRow MusicRowForFile(const QString& fileName, const QString& lyricsFile = QString());
// What the user is told of a music that is not there and goes from the album:
// "File: " + the file + " not found, the music and its lyrics are left out of
// the album."
QString MusicLeftOutText(const QString& musicFile);

// The readers' side of the playback list texts.
inline constexpr int PlaybackEffectCount = 556;       // "Effect 1" .. "Effect 556"
inline constexpr int DefaultEffectTimeMs = 1500;
// Leading decimal integer x 1000 ("5 s" -> 5000); defined with the video length.
int PlaybackDurationMs(const QString& text);
// Position in the effect list: "Random" 0, "Effect n" n; any other text 0.
int PlaybackEffectIndex(const QString& text);
QString PlaybackEffectText(int index);
// The list of the effect combo boxes: "Random", "Effect 1" ... "Effect 556".
QStringList PlaybackEffectList();
// An effect duration: a text that is exactly " s" becomes "1.5 s" (in place);
// then the number before the first " s", in seconds, as ms (rounded); 1500
// when the text has no " s" or no readable number.
int PlaybackEffectTimeMs(QString& text);
// What an effect time's editor holds once the user leaves it: the text typed
// when it reads as seconds (digits with at most one point, " s" after them or
// not), else "1.5 s", the time every reader takes for it, so that a row never
// shows a time other than the one it counts.
QString FinishedEffectTimeText(const QString& editorText);
// Leading decimal integer ("100%" -> 100).
int PlaybackScaling(const QString& text);
// A playback row as numbers, read by the rules above; an effect duration
// that reads " s" becomes "1.5 s" in the row.
struct TPlaybackValues {
    int DurationMs = 0;
    int ShowEffect = 0;     // effect list position: 0 random, n = effect id n - 1
    int HideEffect = 0;
    int ShowTMMs = DefaultEffectTimeMs;
    int HideTMMs = DefaultEffectTimeMs;
    int Scaling = 0;        // percent
};
TPlaybackValues ReadPlaybackRow(TPlaybackRow& row);
// Shortest decimal text of ms / 1000 ("1.5", "3", "0.25").
QString SecondsText(int ms);

// What AddMediaLayer and the paste need from outside the document: the album
// window the scene builders lay out against, the folders, the photo table and
// the frame layout a media file's name declares.
struct TMediaLayerContext {
    int SceneWindowWidth = 800;
    int SceneWindowHeight = 600;
    QString ProgramFolder;      // with a trailing separator; the "Embellishment" folder lies in it
    QString SettingsFolder;     // with a trailing separator; "errpic" pictures
    bool AutoScalePhoto = true;
    // Pixel size of album photo index (0 x 0 for none).
    std::function<QSize(int)> PhotoSize;
    // Thumbnail of album photo index (any size; scaled to the list picture).
    std::function<QImage(int)> PhotoThumbnail;
    // (file, kind, frame width, frame height, delay): the media kind and the
    // frame layout from a picture's name; leaves what it does not determine.
    std::function<void(const QString&, int&, int&, int&, int&)> ActImageInfo;
};
// A context bound to the open album (photo table, program and settings
// folders, the program's AutoScalePhoto); the caller supplies the window size
// and the frame-layout routine.
TMediaLayerContext AlbumMediaLayerContext(int sceneWindowWidth, int sceneWindowHeight);

inline constexpr int LayerIconSize = 32;
// The list picture of a file that shows no picture: white with "Video".
QImage VideoLayerIcon();
// The list picture of a layer's file as a template load makes it: ".bmpex"
// "AC", a sound file "Sound", a video the video picture, a 3D scene its
// thumbnail, any other picture stretched over the square; null for a file
// that is missing or cannot be loaded.
QImage LayerFileIcon(const QString& path);

// The clipboard block of a layer (without its memo), 4,348 bytes.
QByteArray SprinkleClipBytes(const TSprinkleEntry& entry);
// The layer of a clipboard block; false with errorText for a block shorter than
// a whole block or of another kind (bytes past the block are ignored). The keyframe count is kept to the room a record has.
bool SprinkleFromClipBytes(const QByteArray& bytes, TSprinkleEntry& entry, QString* errorText = nullptr);

// A layer record that looks plain: one copy at natural size, opaque, normal
// blending, no keyframes; every other field 0.
TSprinkleRcd PlainSprinkleRcd(int layerId);

// A font of the document's text pictures, as the templates and the data file
// store it.
struct TDocumentFont {
    QString Name;           // "" for the wizard's own font
    int Size = 12;          // points
    TColor Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The warning of a refused new layer.
QString TooManySprinklesText(int count);

class TEnhancedDocument {
public:
    TEnhancedDocument();

    // --- Layers (numbered 1..SprinkleCount(); row i of the layer list is layer i + 1)
    int SprinkleCount() const { return static_cast<int>(layers_.size()); }
    TSprinkleRcd& Sprinkles(int index) { return Layer(index).Rcd; }
    const TSprinkleRcd& Sprinkles(int index) const { return Layer(index).Rcd; }
    TSprinkleEntry& Layer(int index);
    const TSprinkleEntry& Layer(int index) const;
    const std::vector<TSprinkleEntry>& Layers() const { return layers_; }
    // Appends a layer; false (nothing added) when every slot is used.
    bool AddLayer(const TSprinkleEntry& entry);
    // Removes layer index; the layers after it move down one.
    void DeleteLayer(int index);
    void ClearLayers();
    // Whether a command that refuses from refuseFrom layers on may add one;
    // otherwise the warning to show.
    bool CanAddLayer(int refuseFrom, QString* warning = nullptr) const;

    // One layer for a picture, video or 3D scene file, or an album photo given
    // as "pho" + index, as the scene builders add it (FromScene 1, fading in
    // and out over a second); a picture is sized and named (Ext) by what its
    // bytes are, whatever its name says. ShowAt and HideAt are timing list
    // indexes; a negative one is a custom time. Returns the new layer's
    // number, 0 when no slot is left.
    int AddMediaLayer(const TMediaLayerContext& context, const QString& fileName, int showAt, int showValueMs,
                      int hideAt, int hideValueMs, const QString& caption);

    // The clipboard block of layer index.
    QByteArray CopyLayerBlock(int index) const;
    // Appends the layer of a clipboard block with an empty memo: a file layer's
    // Size is measured again, its icon made from the file (".bmpex": "AC"), a
    // photo layer's icon from the photo. Returns the new layer's number; 0 with
    // errorText when the block is unusable or the layer limit is reached.
    int PasteLayerBlock(const QByteArray& block, const TMediaLayerContext& context, QString* errorText = nullptr);

    // The full path of a layer caption (a relative caption lies in the
    // embellishment folder); "" for a photo caption.
    static QString CaptionPath(const QString& caption, const QString& programFolder);
    // The photo index of a "Photo #" + number caption; -1 for another caption.
    static int CaptionPhotoIndex(const QString& caption);

    // --- Photos: the playback and mask lists hold one row per album photo.
    // Rebuilds both lists with their defaults for these photo names, sizes
    // PhotoUsedByScene to match and clears PhotoSceneLock.
    void SetPhotos(const QStringList& names);
    int PhotoCount() const { return static_cast<int>(LV1.size()); }
    // The timing list of this album.
    QStringList TimingList() const;

    std::vector<TPlaybackRow> LV1;   // playback list
    std::vector<TMaskRow> LV3;       // mask list
    std::vector<TMusicRow> Lv2;      // music list, in play order

    // --- Ready-made scenes
    std::vector<TSceneEventRcd> SceneEvents;   // at most SceneEventMax
    QStringList SceneFiles;                    // at most SceneFileMax
    int SceneEventCount() const { return static_cast<int>(SceneEvents.size()); }
    int SceneFileCount() const { return static_cast<int>(SceneFiles.size()); }
    // Records a scene's data file and its two events (the scene starts at its
    // first photo, ends at its last). False, and nothing recorded, when either
    // table is full.
    bool AddSceneFile(const QString& fileName, int firstPhoto, int lastPhoto, int sceneType);
    std::vector<std::uint8_t> PhotoUsedByScene;  // one per album photo
    std::vector<std::uint8_t> PhotoSceneLock;    // one per album photo
    // Marks photos first..first + count - 1 that exist as used by a scene.
    void MarkPhotosUsedByScene(int first, int count);
    bool PhotoLocked(int photo) const;
    // Any photo of the album can be locked; a number outside it is ignored.
    void SetPhotoLock(int photo, bool locked);

    // --- Particle effects as the templates store them, in the order added.
    std::vector<TParticleItem> ParticleList;
    int ParticleListCount() const { return static_cast<int>(ParticleList.size()); }

    // --- Additional scenes of the start and end animations, stereo depths, templates
    TAddSceneRcd PTAddScene{};
    TAddSceneRcd PWAddScene{};
    float Back3DValue = -0.5f;
    float Photo3DValue = -1.3f;
    float Sprinkle3DValue = 1.5f;
    float Lrc3DValue = 0.1f;
    float Scene3DValue = 0.13f;
    // The depths from percentages of their bases (100 gives the base).
    void SetDepthPercents(int back, int photo, int sprinkle, int lrc, int scene);
    // The same from the percentages the registry keeps (100 when missing).
    void LoadDepthPercents();

    // The text drawn into every photo, and the four photo texts (name,
    // description, shooting time, photographer).
    TDocumentFont OverlayTextFont{QString(), 16, 0x0000FF, true};
    TDocumentFont PhotoTitFont{QStringLiteral("Tahoma"), 18, 0x0000FF, true};
    TDocumentFont PhotoMemoFont{QStringLiteral("Tahoma"), 12, 0x000000};
    TDocumentFont PhotoTimeFont{QStringLiteral("Tahoma"), 12, 0xFF0000};
    TDocumentFont PhotoPszFont{QStringLiteral("Tahoma"), 12, 0x000000};
    // The font of a video's synced lyrics, white 16 points when the wizard is
    // made; the video page's "Set lyrics font..." menu changes it. Karaoke
    // lyrics take its name, size, colour (of the words not yet sung) and style.
    TDocumentFont LyricFont{QStringLiteral("Tahoma"), 16, 0xFFFFFF};
    // Pixels between the bottom of a video frame and its synced lyrics: 40
    // when the wizard is shown, then the karaoke page's "Lyrics margins:"
    // whenever the pages around the end animation page are left.
    int LyricsMargin = 40;
    std::uint8_t UseTemplet = 0;
    std::int32_t TempletIndex = 0;

    // Per-photo playback table, filled by the data file writer.
    std::vector<TPhotoInfoRcd> PhotoInfos;

    // --- Undo of a failed operation: a copy of everything above.
    class Snapshot;
    Snapshot TakeSnapshot() const;
    void Restore(const Snapshot& snapshot);
    void Restore(Snapshot&& snapshot);

private:
    std::vector<TSprinkleEntry> layers_;
};

class TEnhancedDocument::Snapshot {
public:
    explicit Snapshot(const TEnhancedDocument& document) : copy_(document) {}

private:
    friend class TEnhancedDocument;
    TEnhancedDocument copy_;
};

// Puts the document back as it was when the guard was made, on every way out
// of the scope, unless Keep() was called.
class TEnhancedDocumentGuard {
public:
    explicit TEnhancedDocumentGuard(TEnhancedDocument& document)
        : document_(document), snapshot_(document.TakeSnapshot())
    {
    }
    ~TEnhancedDocumentGuard()
    {
        if (!keep_)
            document_.Restore(std::move(snapshot_));
    }
    TEnhancedDocumentGuard(const TEnhancedDocumentGuard&) = delete;
    TEnhancedDocumentGuard& operator=(const TEnhancedDocumentGuard&) = delete;
    void Keep() { keep_ = true; }

private:
    TEnhancedDocument& document_;
    TEnhancedDocument::Snapshot snapshot_;
    bool keep_ = false;
};
