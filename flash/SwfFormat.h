#pragma once
// The choices our SWF writer makes, in one place: the file's version and
// signature, the frame rate, the tags it writes and the limits it holds to.
// The reader of the tests uses the same numbers.
#include <cstdint>

namespace swf {

// The file: zlib-compressed after the 8-byte header, version 8 (PlaceObject3
// with blend modes, bitmap smoothing).
inline constexpr char CompressedSignature[3] = {'C', 'W', 'S'};
inline constexpr char PlainSignature[3] = {'F', 'W', 'S'};
inline constexpr std::uint8_t Version = 8;
inline constexpr int FrameRate = 25;
inline constexpr int TwipsPerPixel = 20;
// The stage of a movie is at most this many pixels a side (the wizard allows 1600 × 1200).
inline constexpr int MaxStageSide = 4096;

// Tag codes.
enum Tag : std::uint16_t {
    TagEnd = 0,
    TagShowFrame = 1,
    TagDefineShape = 2,
    TagRemoveObject = 5,
    TagDefineBits = 6,
    TagSetBackgroundColor = 9,
    TagDefineSound = 14,
    TagStartSound = 15,
    TagDefineBitsLossless = 20,
    TagDefineBitsJPEG2 = 21,
    TagDefineShape2 = 22,
    TagPlaceObject2 = 26,
    TagRemoveObject2 = 28,
    TagDefineShape3 = 32,
    TagDefineBitsJPEG3 = 35,
    TagDefineBitsLossless2 = 36,
    TagDefineSprite = 39,
    TagFrameLabel = 43,
    TagDoAction = 12,
    TagFileAttributes = 69,
    TagPlaceObject3 = 70,
    TagDefineShape4 = 83,
};

// Actions of the preloader: the only code in our movies.
enum Action : std::uint8_t {
    ActionEnd = 0x00,
    ActionPlay = 0x06,
    ActionGotoFrame = 0x81,
    ActionWaitForFrame = 0x8A,
    ActionJump = 0x99,
};

// Fill style types.
inline constexpr std::uint8_t FillSolid = 0x00;
inline constexpr std::uint8_t FillLinearGradient = 0x10;
inline constexpr std::uint8_t FillRepeatingBitmap = 0x40;
inline constexpr std::uint8_t FillClippedBitmap = 0x41;

// Blend modes of PlaceObject3 that embellishments use: the wizard's additive
// pair (source alpha, one) is "add"; its colour pair (source colour, one minus
// source colour) comes closest to "screen".
inline constexpr std::uint8_t BlendNormal = 1;
inline constexpr std::uint8_t BlendScreen = 4;
inline constexpr std::uint8_t BlendAdd = 8;

// DefineBitsLossless(2) format 5: 32 bits a pixel (alpha or pad, red, green, blue).
inline constexpr std::uint8_t LosslessFormat32 = 5;
// zlib level of the movie's compression (every picture is compressed once, by it).
inline constexpr int CompressionLevel = 6;
// Quality of the JPEG pictures written when the movie asks for JPEG compression.
inline constexpr int JpegQuality = 85;

// Sound formats of DefineSound: MP3 (2) at 11, 22 or 44 kHz (rate codes 1, 2, 3), 16 bits.
inline constexpr int SoundFormatMp3 = 2;

// The timeline.
// Two frames of preloader: frame 1 shows the loading animation, frame 2 waits
// for the last frame and goes back to frame 1 until it has arrived.
inline constexpr int PreloaderFrames = 2;
// A one-frame opening picture is shown this long; an animation runs once.
inline constexpr int OpeningStillMs = 3000;
// Depths of the display list.
inline constexpr std::uint16_t DepthBackColor = 1;
inline constexpr std::uint16_t DepthBackPicture = 2;   // up to DepthBackPicture + MaxBackTiles - 1
inline constexpr int MaxBackTiles = 96;
inline constexpr std::uint16_t DepthPhoto = 200;
inline constexpr std::uint16_t DepthSprinkle = 300;    // one a embellishment, up to MaxSprinkles
inline constexpr int MaxSprinkles = 1000;
inline constexpr std::uint16_t DepthTitle = 1400;
inline constexpr std::uint16_t DepthLyric = 1500;
inline constexpr std::uint16_t DepthScreen = 1600;      // loading and opening pages
inline constexpr std::uint16_t DepthScreenPicture = 1601;
// A lyric line stands this far above the bottom of the movie.
inline constexpr int LyricBottomMargin = 8;
// Character ids run from 1 up to this.
inline constexpr int MaxCharacterId = 65535;

} // namespace swf
