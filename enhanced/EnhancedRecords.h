#pragma once
// The records of the enhanced album document. They are written byte for byte
// into the album data file (and an embellishment layer onto the clipboard), and
// the album player reads them back, so every offset and padding byte below is
// part of a format. Padding and reserved bytes are written as zero.
#include "platform/DelphiMath.h"
#include "platform/ShortStr.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Room in the document; the arrays are this size whatever the album holds.
inline constexpr int SprinkleMax = 3901;          // layers, numbered 1..3901
inline constexpr int SprinkleStateMax = 30;       // keyframes of one layer
inline constexpr int SceneEventMax = 1001;
inline constexpr int SceneFileMax = 601;
inline constexpr int SceneListMax = 901;          // stored scenes and particle effects
// The embellishment commands refuse a new layer from this count on; the
// particle command from the second one. Ready-made scenes may fill every slot.
inline constexpr int SprinkleAddRefuseFrom = 3601;
inline constexpr int ParticleAddRefuseFrom = 3001;

// One keyframe of a layer: the way from the previous keyframe to this one.
struct TSprinkleStateRcd {
    std::int32_t _Time;          // 0: ms from the previous keyframe
    std::int32_t _Alpha;         // 4: opacity in percent
    std::int32_t _XRc;           // 8: degrees
    std::int32_t _YRc;           // 12
    std::int32_t _ZRc;           // 16
    float _ScaleX;               // 20: factor of the layer's base size
    float _ScaleY;               // 24
    float _ScaleXByWnd;          // 28: fraction of the window width
    float _ScaleYByWnd;          // 32: fraction of the window height
    std::int32_t _PosX;          // 36: position choice 0..9
    std::int32_t _PosY;          // 40: packed custom position
    std::uint8_t _Tween;         // 44: 1 interpolate from the previous keyframe
    std::uint8_t Pad45[3];
};
static_assert(sizeof(TSprinkleStateRcd) == 48);
static_assert(offsetof(TSprinkleStateRcd, _Time) == 0);
static_assert(offsetof(TSprinkleStateRcd, _Alpha) == 4);
static_assert(offsetof(TSprinkleStateRcd, _XRc) == 8);
static_assert(offsetof(TSprinkleStateRcd, _YRc) == 12);
static_assert(offsetof(TSprinkleStateRcd, _ZRc) == 16);
static_assert(offsetof(TSprinkleStateRcd, _ScaleX) == 20);
static_assert(offsetof(TSprinkleStateRcd, _ScaleY) == 24);
static_assert(offsetof(TSprinkleStateRcd, _ScaleXByWnd) == 28);
static_assert(offsetof(TSprinkleStateRcd, _ScaleYByWnd) == 32);
static_assert(offsetof(TSprinkleStateRcd, _PosX) == 36);
static_assert(offsetof(TSprinkleStateRcd, _PosY) == 40);
static_assert(offsetof(TSprinkleStateRcd, _Tween) == 44);
static_assert(std::is_trivially_copyable_v<TSprinkleStateRcd>);

// One embellishment layer. Members whose key names start with a digit
// ("3DPhotoID") carry a leading underscore here.
struct TSprinkleRcd {
    std::int32_t Size;                // 0: media bytes; 0 for an album-photo layer
    ShortStr<5> Ext;                  // 4: ".png", ".jpg", ".PHO" (album photo) ...
    std::uint8_t Pad10[2];
    std::int32_t Type;                // 12: shape 0..5
    std::int32_t ShowCount;           // 16: 1
    std::int32_t PosX;                // 20: position choice 0..9
    std::int32_t PosY;                // 24: packed custom position (choice 9)
    std::uint8_t AutoZoom;            // 28
    std::uint8_t AutoZoomEx;          // 29
    std::uint8_t Pad30[2];
    std::int32_t ShowTime;            // 32: timing list index
    std::int32_t ShowTimeValue;       // 36: ms
    std::int32_t HideTime;            // 40
    std::int32_t HideTimeValue;       // 44: ms
    std::int32_t ShowEff;             // 48: 0..16
    std::int32_t HideEff;             // 52: 0..16
    std::int32_t ShowEffTM;           // 56: ms
    std::int32_t HideEffTM;           // 60: ms
    std::uint8_t ShowWithAlpha;       // 64
    std::uint8_t ShowWithXRc;         // 65
    std::uint8_t ShowWithYRc;         // 66
    std::uint8_t ShowWithZRc;         // 67
    std::uint8_t ShowWithZ1;          // 68
    std::uint8_t ShowWithZ2;          // 69
    std::uint8_t HideWithAlpha;       // 70
    std::uint8_t HideWithXRc;         // 71
    std::uint8_t HideWithYRc;         // 72
    std::uint8_t HideWithZRc;         // 73
    std::uint8_t HideWithZ1;          // 74
    std::uint8_t HideWithZ2;          // 75
    std::int32_t ImgType;             // 76: media kind 0..5
    std::int32_t ImgW;                // 80: frame width px
    std::int32_t ImgH;                // 84
    std::int32_t ImgTM;               // 88: frame delay ms
    std::int32_t SrcMode;             // 92: GL blend factors
    std::int32_t DstMode;             // 96
    std::int32_t PhotoID;             // 100
    std::uint8_t AutoHide;            // 104
    std::uint8_t Pad105[3];
    std::int32_t nCommand;            // 108: click action 0..30
    ShortStr<255> Url;                // 112
    std::int32_t tmpfileid;           // 368
    std::int32_t UrlV;                // 372
    std::uint8_t HideOnMouseOut;      // 376
    std::uint8_t HideOnMouseClick;    // 377
    std::uint8_t Pad378[2];
    float ZoomX;                      // 380
    float ZoomY;                      // 384
    std::int32_t Alpha;               // 388: percent, 100 opaque
    std::int32_t XRc;                 // 392
    std::int32_t YRc;                 // 396
    std::int32_t ZRc;                 // 400
    std::int32_t XRcSpeed;            // 404: degrees per second
    std::int32_t YRcSpeed;            // 408
    std::int32_t ZRcSpeed;            // 412
    std::uint8_t UseMask;             // 416
    std::uint8_t Pad417[3];
    std::int32_t MaskSize;            // 420
    ShortStr<200> MaskFile;           // 424
    std::uint8_t Pad625[3];
    std::int32_t LoopCnt;             // 628
    std::int32_t ShowPosX;            // 632: thousandths of the window
    std::int32_t ShowPosY;            // 636
    std::int32_t HidePosX;            // 640
    std::int32_t HidePosY;            // 644
    std::int32_t ShowXRc;             // 648
    std::int32_t ShowYRc;             // 652
    std::int32_t ShowZRc;             // 656
    std::int32_t HideXRc;             // 660
    std::int32_t HideYRc;             // 664
    std::int32_t HideZRc;             // 668
    std::int32_t LayerID;             // 672: drawing order 0..9
    std::uint8_t Reserved676;         // 676: set by a hidden option; readers ignore it
    std::uint8_t HideRelative;        // 677
    std::uint8_t Pad678[2];
    std::int32_t HideDelay;           // 680: negative ms
    std::uint8_t ShowRelative;        // 684
    std::uint8_t Pad685[3];
    std::int32_t ShowEvent;           // 688
    std::int32_t ShowDelay;           // 692: negative ms
    std::int32_t StateCount;          // 696: 0..30
    TSprinkleStateRcd State[SprinkleStateMax]; // 700
    std::uint8_t Reserved2140[56];    // 2140
    std::uint8_t LoopStateS;          // 2196
    std::uint8_t ScaleByWindow;       // 2197
    std::uint8_t Pad2198[2];
    float ScaleX;                     // 2200: fraction of the window width
    float ScaleY;                     // 2204
    std::uint8_t Reserved2208[4];     // 2208
    std::uint8_t UseDy;               // 2212: mirror image
    std::uint8_t Pad2213[3];
    std::int32_t DyBL;                // 2216: mirror height percent
    std::uint8_t isVideo;             // 2220
    ShortStr<255> VideoUrl;           // 2221
    std::uint8_t Pad2477[3];
    float PosZ;                       // 2480
    float ScenePosX;                  // 2484
    float ScenePosY;                  // 2488
    ShortStr<64> FontName[8];         // 2492
    std::uint8_t FontStyle[8];        // 3012: 1 bold, 2 italic, 4 underline, 8 strikeout
    std::uint8_t FontCharset[8];      // 3020
    TColor FontColor[8];              // 3028
    ShortStr<64> Text[8];             // 3060
    std::uint8_t TextReSet[8];        // 3580
    float TextDepth[8];               // 3588
    std::int32_t _3DPhotoID[16];      // 3620: photo per slot; a video layer's sound length in slot 0
    std::uint8_t _3DPhotoSet[16];     // 3684
    std::uint8_t FromScene;           // 3700
    std::uint8_t Pad3701[3];
    std::int32_t EdgeMargin;          // 3704
};
static_assert(sizeof(TSprinkleRcd) == 3708);
static_assert(offsetof(TSprinkleRcd, Size) == 0);
static_assert(offsetof(TSprinkleRcd, Ext) == 4);
static_assert(offsetof(TSprinkleRcd, Type) == 12);
static_assert(offsetof(TSprinkleRcd, ShowCount) == 16);
static_assert(offsetof(TSprinkleRcd, PosX) == 20);
static_assert(offsetof(TSprinkleRcd, PosY) == 24);
static_assert(offsetof(TSprinkleRcd, AutoZoom) == 28);
static_assert(offsetof(TSprinkleRcd, AutoZoomEx) == 29);
static_assert(offsetof(TSprinkleRcd, ShowTime) == 32);
static_assert(offsetof(TSprinkleRcd, ShowTimeValue) == 36);
static_assert(offsetof(TSprinkleRcd, HideTime) == 40);
static_assert(offsetof(TSprinkleRcd, HideTimeValue) == 44);
static_assert(offsetof(TSprinkleRcd, ShowEff) == 48);
static_assert(offsetof(TSprinkleRcd, HideEff) == 52);
static_assert(offsetof(TSprinkleRcd, ShowEffTM) == 56);
static_assert(offsetof(TSprinkleRcd, HideEffTM) == 60);
static_assert(offsetof(TSprinkleRcd, ShowWithAlpha) == 64);
static_assert(offsetof(TSprinkleRcd, ShowWithZ2) == 69);
static_assert(offsetof(TSprinkleRcd, HideWithAlpha) == 70);
static_assert(offsetof(TSprinkleRcd, HideWithZ2) == 75);
static_assert(offsetof(TSprinkleRcd, ImgType) == 76);
static_assert(offsetof(TSprinkleRcd, ImgW) == 80);
static_assert(offsetof(TSprinkleRcd, ImgH) == 84);
static_assert(offsetof(TSprinkleRcd, ImgTM) == 88);
static_assert(offsetof(TSprinkleRcd, SrcMode) == 92);
static_assert(offsetof(TSprinkleRcd, DstMode) == 96);
static_assert(offsetof(TSprinkleRcd, PhotoID) == 100);
static_assert(offsetof(TSprinkleRcd, AutoHide) == 104);
static_assert(offsetof(TSprinkleRcd, nCommand) == 108);
static_assert(offsetof(TSprinkleRcd, Url) == 112);
static_assert(offsetof(TSprinkleRcd, tmpfileid) == 368);
static_assert(offsetof(TSprinkleRcd, UrlV) == 372);
static_assert(offsetof(TSprinkleRcd, HideOnMouseOut) == 376);
static_assert(offsetof(TSprinkleRcd, HideOnMouseClick) == 377);
static_assert(offsetof(TSprinkleRcd, ZoomX) == 380);
static_assert(offsetof(TSprinkleRcd, ZoomY) == 384);
static_assert(offsetof(TSprinkleRcd, Alpha) == 388);
static_assert(offsetof(TSprinkleRcd, XRc) == 392);
static_assert(offsetof(TSprinkleRcd, YRc) == 396);
static_assert(offsetof(TSprinkleRcd, ZRc) == 400);
static_assert(offsetof(TSprinkleRcd, XRcSpeed) == 404);
static_assert(offsetof(TSprinkleRcd, YRcSpeed) == 408);
static_assert(offsetof(TSprinkleRcd, ZRcSpeed) == 412);
static_assert(offsetof(TSprinkleRcd, UseMask) == 416);
static_assert(offsetof(TSprinkleRcd, MaskSize) == 420);
static_assert(offsetof(TSprinkleRcd, MaskFile) == 424);
static_assert(offsetof(TSprinkleRcd, LoopCnt) == 628);
static_assert(offsetof(TSprinkleRcd, ShowPosX) == 632);
static_assert(offsetof(TSprinkleRcd, ShowPosY) == 636);
static_assert(offsetof(TSprinkleRcd, HidePosX) == 640);
static_assert(offsetof(TSprinkleRcd, HidePosY) == 644);
static_assert(offsetof(TSprinkleRcd, ShowXRc) == 648);
static_assert(offsetof(TSprinkleRcd, ShowYRc) == 652);
static_assert(offsetof(TSprinkleRcd, ShowZRc) == 656);
static_assert(offsetof(TSprinkleRcd, HideXRc) == 660);
static_assert(offsetof(TSprinkleRcd, HideYRc) == 664);
static_assert(offsetof(TSprinkleRcd, HideZRc) == 668);
static_assert(offsetof(TSprinkleRcd, LayerID) == 672);
static_assert(offsetof(TSprinkleRcd, Reserved676) == 676);
static_assert(offsetof(TSprinkleRcd, HideRelative) == 677);
static_assert(offsetof(TSprinkleRcd, HideDelay) == 680);
static_assert(offsetof(TSprinkleRcd, ShowRelative) == 684);
static_assert(offsetof(TSprinkleRcd, ShowEvent) == 688);
static_assert(offsetof(TSprinkleRcd, ShowDelay) == 692);
static_assert(offsetof(TSprinkleRcd, StateCount) == 696);
static_assert(offsetof(TSprinkleRcd, State) == 700);
static_assert(offsetof(TSprinkleRcd, Reserved2140) == 2140);
static_assert(offsetof(TSprinkleRcd, LoopStateS) == 2196);
static_assert(offsetof(TSprinkleRcd, ScaleByWindow) == 2197);
static_assert(offsetof(TSprinkleRcd, ScaleX) == 2200);
static_assert(offsetof(TSprinkleRcd, ScaleY) == 2204);
static_assert(offsetof(TSprinkleRcd, Reserved2208) == 2208);
static_assert(offsetof(TSprinkleRcd, UseDy) == 2212);
static_assert(offsetof(TSprinkleRcd, DyBL) == 2216);
static_assert(offsetof(TSprinkleRcd, isVideo) == 2220);
static_assert(offsetof(TSprinkleRcd, VideoUrl) == 2221);
static_assert(offsetof(TSprinkleRcd, PosZ) == 2480);
static_assert(offsetof(TSprinkleRcd, ScenePosX) == 2484);
static_assert(offsetof(TSprinkleRcd, ScenePosY) == 2488);
static_assert(offsetof(TSprinkleRcd, FontName) == 2492);
static_assert(offsetof(TSprinkleRcd, FontStyle) == 3012);
static_assert(offsetof(TSprinkleRcd, FontCharset) == 3020);
static_assert(offsetof(TSprinkleRcd, FontColor) == 3028);
static_assert(offsetof(TSprinkleRcd, Text) == 3060);
static_assert(offsetof(TSprinkleRcd, TextReSet) == 3580);
static_assert(offsetof(TSprinkleRcd, TextDepth) == 3588);
static_assert(offsetof(TSprinkleRcd, _3DPhotoID) == 3620);
static_assert(offsetof(TSprinkleRcd, _3DPhotoSet) == 3684);
static_assert(offsetof(TSprinkleRcd, FromScene) == 3700);
static_assert(offsetof(TSprinkleRcd, EdgeMargin) == 3704);
static_assert(std::is_trivially_copyable_v<TSprinkleRcd>);

// The additional 3D scene of the start or the end animation: text lines and
// photo slots that replace those of a 3D scene file. As in the layer record,
// names that start with a digit carry a leading underscore.
struct TAddSceneRcd {
    ShortStr<64> FontName[8];         // 0
    std::uint8_t FontStyle[8];        // 520
    std::uint8_t FontCharSet[8];      // 528
    TColor FontColor[8];              // 536
    ShortStr<64> Text[8];             // 568
    std::uint8_t TextSet[8];          // 1088
    float TextDepth[8];               // 1096
    ShortStr<16> TextName[8];         // 1128
    std::int32_t _3DSetCnt;           // 1264
    std::int32_t PhotoID[16];         // 1268
    std::uint8_t _3DPhotoSet[16];     // 1332
    ShortStr<16> PhotoName[16];       // 1348
    std::int32_t _3DPhotoSetCnt;      // 1620
};
static_assert(sizeof(TAddSceneRcd) == 1624);
static_assert(offsetof(TAddSceneRcd, FontName) == 0);
static_assert(offsetof(TAddSceneRcd, FontStyle) == 520);
static_assert(offsetof(TAddSceneRcd, FontCharSet) == 528);
static_assert(offsetof(TAddSceneRcd, FontColor) == 536);
static_assert(offsetof(TAddSceneRcd, Text) == 568);
static_assert(offsetof(TAddSceneRcd, TextSet) == 1088);
static_assert(offsetof(TAddSceneRcd, TextDepth) == 1096);
static_assert(offsetof(TAddSceneRcd, TextName) == 1128);
static_assert(offsetof(TAddSceneRcd, _3DSetCnt) == 1264);
static_assert(offsetof(TAddSceneRcd, PhotoID) == 1268);
static_assert(offsetof(TAddSceneRcd, _3DPhotoSet) == 1332);
static_assert(offsetof(TAddSceneRcd, PhotoName) == 1348);
static_assert(offsetof(TAddSceneRcd, _3DPhotoSetCnt) == 1620);
static_assert(std::is_trivially_copyable_v<TAddSceneRcd>);

// The playback values of one album photo, in album order.
struct TPhotoInfoRcd {
    std::int32_t FilePos;             // 0: written 0; the player keeps the photo's position here
    std::uint32_t JpegSize;           // 4
    std::int32_t MaskIndex;           // 8: position in the list of masks, -1 none
    std::int32_t Duration;            // 12: display ms
    std::int32_t ShowEff;             // 16: list index, 0 random, n = effect n - 1
    std::int32_t HideEff;             // 20
    std::int32_t ShowTM;              // 24: appear ms
    std::int32_t HideTM;              // 28: disappear ms
    std::int32_t Zoom;                // 32: percent
    std::int32_t ShowEnd;             // 36: appear ms + display ms
    std::int32_t FillScale;           // 40: percent
    std::uint8_t Reserved44[16];      // 44
};
static_assert(sizeof(TPhotoInfoRcd) == 60);
static_assert(offsetof(TPhotoInfoRcd, FilePos) == 0);
static_assert(offsetof(TPhotoInfoRcd, JpegSize) == 4);
static_assert(offsetof(TPhotoInfoRcd, MaskIndex) == 8);
static_assert(offsetof(TPhotoInfoRcd, Duration) == 12);
static_assert(offsetof(TPhotoInfoRcd, ShowEff) == 16);
static_assert(offsetof(TPhotoInfoRcd, HideEff) == 20);
static_assert(offsetof(TPhotoInfoRcd, ShowTM) == 24);
static_assert(offsetof(TPhotoInfoRcd, HideTM) == 28);
static_assert(offsetof(TPhotoInfoRcd, Zoom) == 32);
static_assert(offsetof(TPhotoInfoRcd, ShowEnd) == 36);
static_assert(offsetof(TPhotoInfoRcd, FillScale) == 40);
static_assert(offsetof(TPhotoInfoRcd, Reserved44) == 44);
static_assert(std::is_trivially_copyable_v<TPhotoInfoRcd>);

// One music of the album.
struct TMusicInfoRcd {
    std::uint8_t HasLyrics;           // 0
    std::uint8_t Pad1[3];
    std::uint32_t FilePos;            // 4: written 0; the player keeps the music's position here
    std::uint32_t MusicSize;          // 8
    std::uint32_t LyricsSize;         // 12
    ShortStr<6> MusicExt;             // 16: lower case
    ShortStr<8> LyricsExt;            // 23: lower case
};
static_assert(sizeof(TMusicInfoRcd) == 32);
static_assert(offsetof(TMusicInfoRcd, HasLyrics) == 0);
static_assert(offsetof(TMusicInfoRcd, FilePos) == 4);
static_assert(offsetof(TMusicInfoRcd, MusicSize) == 8);
static_assert(offsetof(TMusicInfoRcd, LyricsSize) == 12);
static_assert(offsetof(TMusicInfoRcd, MusicExt) == 16);
static_assert(offsetof(TMusicInfoRcd, LyricsExt) == 23);
static_assert(std::is_trivially_copyable_v<TMusicInfoRcd>);

// Scene event kinds.
inline constexpr std::int32_t SceneEventStart = 2;
inline constexpr std::int32_t SceneEventEnd = 3;

// One event of a ready-made scene; the scene builders add them in pairs.
struct TSceneEventRcd {
    std::int32_t StartTime;           // 0: 0 as the scene builders write it
    std::int32_t PhotoIndex;          // 4: album photo from 0
    std::uint8_t FirstPhoto;          // 8: event at the scene's first photo
    std::uint8_t LastPhoto;           // 9: event at the scene's last photo
    std::uint8_t Pad10[2];
    std::int32_t Kind;                // 12: 2 the scene starts, 3 it ends
    std::int32_t SceneFile;           // 16: index into SceneFiles
    std::int32_t SceneType;           // 20: a value of the scene's options
};
static_assert(sizeof(TSceneEventRcd) == 24);
static_assert(offsetof(TSceneEventRcd, StartTime) == 0);
static_assert(offsetof(TSceneEventRcd, PhotoIndex) == 4);
static_assert(offsetof(TSceneEventRcd, FirstPhoto) == 8);
static_assert(offsetof(TSceneEventRcd, LastPhoto) == 9);
static_assert(offsetof(TSceneEventRcd, Kind) == 12);
static_assert(offsetof(TSceneEventRcd, SceneFile) == 16);
static_assert(offsetof(TSceneEventRcd, SceneType) == 20);
static_assert(std::is_trivially_copyable_v<TSceneEventRcd>);

// The name of the clipboard format that carries one layer between albums and
// between running instances of the program.
inline constexpr char SprinkleClipboardFormatName[] = "qzAlbum_Sprinkle";
// The bytes "TSZQ" read as a little-endian 32-bit number.
inline constexpr std::uint32_t SprinkleClipMagic = 0x515A5354;

// The clipboard block of one layer: its list row (without the memo), then the
// record itself.
struct TSprinkleClipRcd {
    std::uint32_t Magic;              // 0: "TSZQ"
    ShortStr<255> Caption;            // 4: the row's caption
    ShortStr<60> ShowTimeText;        // 260: the row's appear-time text
    ShortStr<60> HideTimeText;        // 321: the row's disappear-time text
    std::uint8_t Reserved382[258];    // 382
    TSprinkleRcd Sprinkle;            // 640
};
static_assert(sizeof(TSprinkleClipRcd) == 4348);
static_assert(offsetof(TSprinkleClipRcd, Magic) == 0);
static_assert(offsetof(TSprinkleClipRcd, Caption) == 4);
static_assert(offsetof(TSprinkleClipRcd, ShowTimeText) == 260);
static_assert(offsetof(TSprinkleClipRcd, HideTimeText) == 321);
static_assert(offsetof(TSprinkleClipRcd, Reserved382) == 382);
static_assert(offsetof(TSprinkleClipRcd, Sprinkle) == 640);
static_assert(std::is_trivially_copyable_v<TSprinkleClipRcd>);
inline constexpr int SprinkleClipHeaderSize = static_cast<int>(offsetof(TSprinkleClipRcd, Sprinkle));
