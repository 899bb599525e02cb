#pragma once
// Filling the header of the album data file from the wizard's settings, the
// enhanced document and the album. The fill is a pure function: the writer
// measures the media files first (size, kind and frame layout), hands those facts
// in, and applies the page changes and registry values that the fill reports
// back. So a write that fails can leave the settings as they were, and tests can
// fill a header without files, windows or registry.
#include "enhanced/AlbumInfoRecord.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedRecords.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardSettings.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// What the writer measured of one media file before the header is filled.
struct TMediaFacts {
    QString Path;             // the file the page names (or the converted copy the write uses)
    bool Exists = false;
    std::uint32_t Size = 0;   // low 32 bits of the file's size
    int Kind = MediaKindBmp;  // MediaKindOfFile: a picture by its bytes, else by extension
    int Delay = 0;            // frame delay in ms declared in the file name
    int FrameW = 0;           // frame width declared in the file name
    int FrameH = 0;           // frame height declared in the file name
    std::int64_t FullSize = 0;  // the whole size: stored sizes hold 32 bits

    // A file the header cannot describe: its size does not fit the stored field.
    bool TooLarge() const { return FullSize > 0xFFFFFFFFLL; }
};

// Path, presence and size of a media file; the kind and frame layout are the
// caller's (they follow from the file name).
TMediaFacts MeasureMediaFile(const QString& path);

// The font the wizard's own texts use; a document font without a name is this one.
inline constexpr char WizardFontName[] = "Tahoma";
// The name a document font is drawn with.
QString DocumentFontName(const TDocumentFont& font);

// The stereo depths of the document and their base values.
struct TStereoDepths {
    float Back = -0.5f, Photo = -1.3f, Sprinkle = 1.5f, Lrc = 0.1f, Scene = 0.13f;
};
inline constexpr TStereoDepths StereoDepthBase{};

struct TAlbumInfoInputs {
    bool VideoWrite = false;       // the write is for video (ranks of kinds 4 and 5 differ)
    int PhotoCount = 0;            // the album's photo count
    QSize Screen{1920, 1080};      // screen size in pixels
    int ScreenPixelsPerInch = 96;
    TMediaFacts Loading;           // Edit2
    TMediaFacts StartAnim;         // Edit3
    TMediaFacts Background;        // Edit4 (after a CMYK picture was converted)
    TMediaFacts StartScene;        // the scene file of ListBox1's Hint
    int MusicFontSize = 0;         // the music page's size box Cb11 as a font size
    TDocumentFont VideoLyricFont;  // the video page's lyrics font
    TDocumentFont OverlayFont;     // the text drawn into every photo
    TStereoDepths Depths;
    std::vector<std::uint32_t> SceneFileSizes;
    std::vector<TSceneEventRcd> SceneEvents;
    TAddSceneRcd StartAddScene{};  // the start animation's additional scene
    int LayerCount = 0;            // layers stored, those the writer adds included
    int MusicCount = 0;            // music rows whose file exists
    int MaskCount = 0;             // distinct photo masks stored
    std::int32_t PasswordCode = 0; // code of the password in Edit10
};

// What the fill asks of its caller besides the header.
struct TAlbumInfoEffects {
    // Page changes: switches whose content is missing are turned off.
    bool UncheckCk1 = false;
    bool UncheckCk7 = false;
    bool UncheckCK8 = false;
    // Video mode: the music list is emptied (the export adds the music itself).
    bool ClearMusicList = false;
    // Video mode with anti-aliasing: the album window size of the export, whether
    // its frames must be resampled, and the overlay font's new size.
    bool Supersampled = false;
    bool ResampleFrames = false;
    int AlbumWidth = 0;
    int AlbumHeight = 0;
    int OverlayFontSize = 0;
    // Registry values "Back3DValue", "Photo3DValue", "Sprinkle3DValue",
    // "Lrc3DValue", "Scene3DValue" of section "Application": whole percentages.
    int DepthPercent[5] = {};
};

inline constexpr const char* DepthRegistryNames[5] = {"Back3DValue", "Photo3DValue", "Sprinkle3DValue", "Lrc3DValue",
                                                       "Scene3DValue"};

// The album window size in video mode: the video page's size, doubled for
// anti-aliasing below 640 pixels and then fitted to the screen when the export
// renders in a window.
struct TVideoWindowSize {
    int Width = 0;
    int Height = 0;
    bool Supersampled = false;
    bool Reduced = false;
};
TVideoWindowSize VideoWindowSize(int width, int height, bool antiAlias, bool renderInWindow, QSize screen);

// Corner colours of the gradient in the presentation engine's order
// (bottom-left, bottom-right, top-right, top-left) for the gradient kind of Cb4
// (-1 none selected).
void GradientCorners(int kind, const TColor colors[4], TColor corners[4]);

// 0 plain colour, 1 gradient, 2 drifting gradient, 3 + layout for a picture.
int BackgroundTypeOf(bool gradient, bool drifting, bool picture, int layout);

// The stereo output of the first ticked box (red-blue, red-green, yellow-blue,
// left-right, top-bottom), 0 for none.
std::int32_t StereoModeOf(const TWizardSettings& settings);

// A font size in points as the pixel height Windows gives it (a negative size is
// already a height).
int FontHeightOfSize(int size, int pixelsPerInch);

// Lower-case extension with its dot ("" when none), for paths with either separator.
QString LowerExtension(const QString& path);

// The media kind and frame layout of a file from its name: (file, kind, frame
// width, frame height, delay); it leaves what it does not determine.
using TActImageInfo = std::function<void(const QString&, int&, int&, int&, int&)>;

// The inputs that come from the document and the album: scene tables with the
// sizes of the scene files, depths, the overlay font, layer and music counts.
void AlbumInfoInputsFromDocument(const TEnhancedDocument& document, int photoCount, TAlbumInfoInputs& in);
// The media the pages name (loading and start animation, background, the start
// animation's additional scene), measured.
void AlbumInfoMediaFromSettings(const TWizardSettings& settings, const TActImageInfo& actImageInfo,
                                TAlbumInfoInputs& in);

void FillAlbumInfo(const TWizardSettings& settings, const TAlbumInfoInputs& in, TAlbumInfoRcd& rcd,
                   TAlbumInfoEffects& effects);

// The page changes the fill reports (switches turned off in the settings).
void ApplyAlbumInfoPageChanges(TWizardSettings& settings, const TAlbumInfoEffects& effects);

// Keeps the stereo depths for the next wizard, as whole percentages of their
// bases in section "Application"; a failure there is ignored.
void StoreStereoDepths(const TAlbumInfoEffects& effects);
