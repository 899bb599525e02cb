#pragma once
// One embellishment of a Flash movie as the wizard keeps it. The movie writer
// reads the record from byte 20 (PosX) to the end, so the layout is binding
// byte for byte; the settings file stores the fields under their names.
#include "platform/ShortStr.h"

#include <cstddef>
#include <cstdint>

struct TFlashSprinkleRcd {
    std::int32_t Size;            // 0: file size (low 32 bits), 0 when missing or an album photo
    ShortStr<5> Ext;              // 4: ".jpg", ".bmpe" (cut ".bmpex"), ".PHO" for an album photo
    std::uint8_t Pad10[2];
    std::int32_t Type;            // 12: shape, 0 flat
    std::int32_t ShowCount;       // 16: copies, 1
    std::int32_t PosX;            // 20: position choice 0..9 (9 custom)
    std::int32_t PosY;            // 24: custom position round(x*1000)*65536 + round(y*1000)
    std::uint8_t AutoZoom;        // 28
    std::uint8_t AutoZoomEx;      // 29
    std::uint8_t Pad30[2];
    std::int32_t ShowTime;        // 32: 0 start, 1 custom, 2+2(N-1) photo N appears, 3+2(N-1) disappears
    std::int32_t ShowTimeValue;   // 36: ms
    std::int32_t HideTime;        // 40
    std::int32_t HideTimeValue;   // 44: ms
    std::int32_t ShowEff;         // 48
    std::int32_t HideEff;         // 52
    std::int32_t ShowEffTM;       // 56: ms
    std::int32_t HideEffTM;       // 60: ms
    std::uint8_t ShowWithAlpha;   // 64
    std::uint8_t ShowWithXRc;     // 65
    std::uint8_t ShowWithYRc;     // 66
    std::uint8_t ShowWithZRc;     // 67
    std::uint8_t HideWithAlpha;   // 68
    std::uint8_t HideWithXRc;     // 69
    std::uint8_t HideWithYRc;     // 70
    std::uint8_t HideWithZRc;     // 71
    std::int32_t ImgType;         // 72: 0 bmp, 1 jpg, 2 gif, 3 bmpex
    std::int32_t ImgW;            // 76: sprite frame width, 0 one frame
    std::int32_t ImgH;            // 80
    std::int32_t ImgTM;           // 84: frame delay ms
    std::int32_t SrcMode;         // 88: OpenGL source blend factor
    std::int32_t DstMode;         // 92: OpenGL destination blend factor
    std::int32_t PhotoID;         // 96: album photo index from 0
    std::uint8_t AutoHide;        // 100
    std::uint8_t Pad101[3];
    std::int32_t nCommand;        // 104: click action
    ShortStr<255> Url;            // 108
    std::int32_t tmpfileid;       // 364
    std::int32_t UrlV;            // 368
    std::uint8_t HideOnMouseOut;  // 372
    std::uint8_t HideOnMouseClick; // 373
    std::uint8_t Pad374[2];
    float ZoomX;                  // 376
    float ZoomY;                  // 380
    std::int32_t Alpha;           // 384: opacity 1..100
};
static_assert(sizeof(TFlashSprinkleRcd) == 388);
static_assert(offsetof(TFlashSprinkleRcd, Ext) == 4);
static_assert(offsetof(TFlashSprinkleRcd, Type) == 12);
static_assert(offsetof(TFlashSprinkleRcd, ShowCount) == 16);
static_assert(offsetof(TFlashSprinkleRcd, PosX) == 20);
static_assert(offsetof(TFlashSprinkleRcd, PosY) == 24);
static_assert(offsetof(TFlashSprinkleRcd, AutoZoom) == 28);
static_assert(offsetof(TFlashSprinkleRcd, AutoZoomEx) == 29);
static_assert(offsetof(TFlashSprinkleRcd, ShowTime) == 32);
static_assert(offsetof(TFlashSprinkleRcd, ShowTimeValue) == 36);
static_assert(offsetof(TFlashSprinkleRcd, HideTime) == 40);
static_assert(offsetof(TFlashSprinkleRcd, HideTimeValue) == 44);
static_assert(offsetof(TFlashSprinkleRcd, ShowEff) == 48);
static_assert(offsetof(TFlashSprinkleRcd, HideEff) == 52);
static_assert(offsetof(TFlashSprinkleRcd, ShowEffTM) == 56);
static_assert(offsetof(TFlashSprinkleRcd, HideEffTM) == 60);
static_assert(offsetof(TFlashSprinkleRcd, ShowWithAlpha) == 64);
static_assert(offsetof(TFlashSprinkleRcd, HideWithZRc) == 71);
static_assert(offsetof(TFlashSprinkleRcd, ImgType) == 72);
static_assert(offsetof(TFlashSprinkleRcd, ImgW) == 76);
static_assert(offsetof(TFlashSprinkleRcd, ImgH) == 80);
static_assert(offsetof(TFlashSprinkleRcd, ImgTM) == 84);
static_assert(offsetof(TFlashSprinkleRcd, SrcMode) == 88);
static_assert(offsetof(TFlashSprinkleRcd, DstMode) == 92);
static_assert(offsetof(TFlashSprinkleRcd, PhotoID) == 96);
static_assert(offsetof(TFlashSprinkleRcd, AutoHide) == 100);
static_assert(offsetof(TFlashSprinkleRcd, nCommand) == 104);
static_assert(offsetof(TFlashSprinkleRcd, Url) == 108);
static_assert(offsetof(TFlashSprinkleRcd, tmpfileid) == 364);
static_assert(offsetof(TFlashSprinkleRcd, UrlV) == 368);
static_assert(offsetof(TFlashSprinkleRcd, HideOnMouseOut) == 372);
static_assert(offsetof(TFlashSprinkleRcd, HideOnMouseClick) == 373);
static_assert(offsetof(TFlashSprinkleRcd, ZoomX) == 376);
static_assert(offsetof(TFlashSprinkleRcd, ZoomY) == 380);
static_assert(offsetof(TFlashSprinkleRcd, Alpha) == 384);

// The part of the record the movie writer receives: bytes 20 to 387.
inline constexpr std::size_t FlashSprinkleWriterOffset = offsetof(TFlashSprinkleRcd, PosX);
