#pragma once
// The value tables of the enhanced album document: layer positions and their
// packed custom form, the timing list, appear and disappear effects, click
// actions, blend modes and media kinds.
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>

// Position choices of a layer (PosX) or a keyframe (_PosX).
inline constexpr int PosCentre = 0;
inline constexpr int PosTopLeft = 1;
inline constexpr int PosLeft = 2;
inline constexpr int PosBottomLeft = 3;
inline constexpr int PosBottom = 4;
inline constexpr int PosBottomRight = 5;
inline constexpr int PosRight = 6;
inline constexpr int PosTopRight = 7;
inline constexpr int PosTop = 8;
inline constexpr int PosCustom = 9;

struct TLayerPositionRow {
    int Value;
    const char* Place;
};
inline constexpr std::array<TLayerPositionRow, 10> LayerPositions{{
    {PosCentre, "centred"},
    {PosTopLeft, "top-left corner"},
    {PosLeft, "left edge, centred vertically"},
    {PosBottomLeft, "bottom-left corner"},
    {PosBottom, "bottom edge, centred horizontally"},
    {PosBottomRight, "bottom-right corner"},
    {PosRight, "right edge, centred vertically"},
    {PosTopRight, "top-right corner"},
    {PosTop, "top edge, centred horizontally"},
    {PosCustom, "custom"},
}};

// A custom position: the layer's left and top in thousandths of the window.
struct TPackedPos {
    int X;
    int Y;
    friend constexpr bool operator==(const TPackedPos&, const TPackedPos&) = default;
};

// x * 65536 + y in one 32-bit value; a negative y borrows one from x.
constexpr std::int32_t PackPosThousandths(int x, int y)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * 65536u + static_cast<std::uint32_t>(y));
}

constexpr TPackedPos UnpackPos(std::int32_t packed)
{
    const int lo = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(packed) & 0xFFFFu));
    int hi = packed >> 16;
    if (lo < 0)
        ++hi;
    return {hi, lo};
}

// Fractions of the window width and height, each rounded to thousandths
// (halves to even).
std::int32_t PackPos(double x, double y);

// Timing list: what ShowTime and HideTime index.
inline constexpr int TimingAtStart = 0;
inline constexpr int TimingCustom = 1;
// Photos counted from 0.
constexpr int PhotoAppearTiming(int photo) { return 2 + 2 * photo; }
constexpr int PhotoDisappearTiming(int photo) { return 3 + 2 * photo; }
// The list entry of an index ("When start playing", "Specify a custom time",
// "When the 3th photo appear", ...); a negative index reads as a custom time.
QString TimingText(int index);
// The whole list for an album of photoCount photos.
QStringList TimingList(int photoCount);

struct TSprinkleRcd;
// The delays a negative time value stands for: a negative HideTimeValue is a
// delay after appearing (HideRelative, HideDelay); a negative ShowTimeValue of
// a photo event a delay after that event (ShowRelative, ShowEvent, ShowDelay).
void SetLayerTimingDelays(TSprinkleRcd& layer);

// Appear effects (ShowEff) and disappear effects (HideEff).
struct TLayerEffectRow {
    int Value;
    const char* Appear;
    const char* Disappear;
};
inline constexpr int LayerEffectToPoint = 16;
inline constexpr std::array<TLayerEffectRow, 17> LayerEffects{{
    {0, "at once", "at once"},
    {1, "fade in", "fade out"},
    {2, "from the upper-left corner", "to the upper-left corner"},
    {3, "from the left", "to the left"},
    {4, "from the lower-left corner", "to the lower-left corner"},
    {5, "from the bottom", "to the bottom"},
    {6, "from the lower-right corner", "to the lower-right corner"},
    {7, "from the right", "to the right"},
    {8, "from the upper-right corner", "to the upper-right corner"},
    {9, "from the top edge", "to the top edge"},
    {10, "from far to near", "from near to far"},
    {11, "from near to far", "from far to near"},
    {12, "from top to bottom", "from bottom to top"},
    {13, "from bottom to top", "from top to bottom"},
    {14, "from left to right", "from right to left"},
    {15, "from right to left", "from left to right"},
    {LayerEffectToPoint, "from the appear point", "into the disappear point"},
}};

// Click actions of a layer in the player (nCommand).
struct TClickActionRow {
    int Value;
    const char* Action;
    bool UsesUrlV;   // photo or music number in UrlV
    bool UsesUrl;    // file or web address in Url
};
inline constexpr std::array<TClickActionRow, 31> ClickActions{{
    {0, "nothing", false, false},
    {1, "continue playing the album", false, false},
    {2, "pause the album", false, false},
    {3, "continue the photos", false, false},
    {4, "pause the photos", false, false},
    {5, "continue the music", false, false},
    {6, "pause the music", false, false},
    {7, "show the first photo", false, false},
    {8, "show the previous photo", false, false},
    {9, "show the next photo", false, false},
    {10, "show the last photo", false, false},
    {11, "show the photo numbered UrlV", true, false},
    {12, "let the viewer pick a photo", false, false},
    {13, "play the previous music", false, false},
    {14, "play the next music", false, false},
    {15, "play the music numbered UrlV", true, false},
    {16, "let the viewer pick a music", false, false},
    {17, "play or pause the album", false, false},
    {18, "export the album's photos", false, false},
    {19, "open the file or web address Url", false, true},
    {20, "close the album", false, false},
    {21, "playback control of 4 buttons", false, false},
    {22, "playback control of 5 buttons", false, false},
    {23, "playback control of 6 buttons", false, false},
    {24, "playback control of 7 buttons", false, false},
    {25, "playback control of 8 buttons", false, false},
    {26, "playback control of 9 buttons", false, false},
    {27, "playback control of 10 buttons", false, false},
    {28, "red-blue 3D mode on or off", false, false},
    {29, "red-green 3D mode on or off", false, false},
    {30, "yellow-blue 3D mode on or off", false, false},
}};

// OpenGL blend factors as stored in SrcMode and DstMode.
inline constexpr int GlOne = 1;
inline constexpr int GlSrcColor = 768;
inline constexpr int GlOneMinusSrcColor = 769;
inline constexpr int GlSrcAlpha = 770;
inline constexpr int GlOneMinusSrcAlpha = 771;
inline constexpr int GlDstAlpha = 772;
inline constexpr int GlDstColor = 774;
inline constexpr int GlOneMinusDstColor = 775;

// The eight blend modes the embellishment dialog offers, in its list order
// (the names are the list's items).
struct TBlendModeRow {
    const char* Name;
    int SrcMode;
    int DstMode;
};
inline constexpr std::array<TBlendModeRow, 8> BlendModes{{
    {"正常", GlSrcAlpha, GlOneMinusSrcAlpha},
    {"相加", GlSrcAlpha, GlOne},
    {"差值", GlSrcColor, GlOneMinusSrcColor},
    {"源色", GlSrcAlpha, GlSrcColor},
    {"目标色", GlDstAlpha, GlDstColor},
    {"ALPHA", GlSrcAlpha, GlDstAlpha},
    {"目标反色", GlSrcAlpha, GlOneMinusDstColor},
    {"通道混合", GlSrcAlpha, GlDstColor},
}};
// The list position of a pair; -1 for a pair the list does not offer.
constexpr int BlendModeIndex(int srcMode, int dstMode)
{
    for (int i = 0; i < static_cast<int>(BlendModes.size()); ++i)
        if (BlendModes[static_cast<std::size_t>(i)].SrcMode == srcMode
            && BlendModes[static_cast<std::size_t>(i)].DstMode == dstMode)
            return i;
    return -1;
}

// Media kinds of a layer (ImgType).
inline constexpr int ImgTypeBmp = 0;
inline constexpr int ImgTypeJpg = 1;
inline constexpr int ImgTypeGif = 2;
inline constexpr int ImgTypeBmpex = 3;
inline constexpr int ImgTypeVideo = 4;
inline constexpr int ImgTypeQzv = 5;

// The Ext of a layer's media file: of a picture, the kind its bytes are
// (FileKindExtension: ".jpg" of a JPEG, whatever its name says; a file named
// ".jpeg" that is gone as ".jpg"); of any other file its extension in lower
// case with the dot, cut to the field's five characters (".bmpex" -> ".bmpe",
// ".qz3ds" -> ".qz3d"); "" for a name without one.
QString SprinkleExt(const QString& fileName);

// Shapes of a layer (Type).
inline constexpr int ShapePlane = 0;
inline constexpr int ShapeRotatingPlane = 1;
inline constexpr int ShapeBox = 2;
inline constexpr int ShapeRotatingBox = 3;
inline constexpr int ShapeSphere = 4;
inline constexpr int ShapeRotatingSphere = 5;
