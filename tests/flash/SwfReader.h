#pragma once
// A reader of the movies our SWF writer makes, for the tests: it takes the
// file apart and checks what a forgiving player lets pass: the header and
// FileLength, every tag within its bounds, characters defined once and before
// use, fill and line indexes within their style arrays, placements on depths
// that hold (or do not hold) an object, the frame counts, the End tag, the
// bitmaps' sizes and premultiplied colours, and each sound's sample count
// against its MP3 frames.
#include "flash/SwfBits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct SwfPlaced {
    int Frame = 0;
    std::uint16_t Depth = 0;
    int CharId = -1;       // -1: not given
    bool Move = false;
    bool HasMatrix = false;
    SwfMatrix M;           // pixels (translation divided by 20)
    int AlphaMul = -1;     // -1: no colour transform
    int Blend = -1;        // -1: not given
};

struct SwfSound {
    std::uint16_t Id = 0;
    int Format = 0, RateCode = 0, Channels = 0;
    std::uint32_t SampleCount = 0;
    std::int64_t Mp3Samples = 0; // counted from the frames
};

struct SwfBitmap {
    std::uint16_t Id = 0;
    std::uint16_t Code = 0;
    int Width = 0, Height = 0;
    QByteArray Pixels;  // lossless ones: alpha, red, green, blue a pixel, rows top first
};

struct SwfMovie {
    QByteArray Signature;
    int Version = 0;
    std::uint32_t FileLength = 0;
    int Width = 0, Height = 0; // pixels
    double FrameRate = 0;
    int FrameCount = 0;        // from the header
    int ShownFrames = 0;       // ShowFrame tags of the main timeline
    std::vector<std::uint16_t> TagCodes;          // main timeline, in order
    std::map<std::uint16_t, std::uint16_t> Characters; // id -> defining tag
    std::vector<SwfBitmap> Bitmaps;
    std::vector<SwfPlaced> Placements;            // main timeline
    std::vector<std::pair<int, std::uint16_t>> SoundStarts; // frame, sound id
    std::vector<SwfSound> Sounds;
    std::vector<std::pair<int, QByteArray>> Actions; // frame, action bytes
    std::map<std::uint16_t, int> SpriteFrames;    // sprite id -> frames
    std::set<std::uint16_t> GradientShapes;       // shapes with a gradient fill
    QStringList Problems;
};

// False when the file cannot be read at all or any check fails (Problems says which).
bool ReadSwf(const QByteArray& file, SwfMovie& movie);

// What stands at each depth after frame (from 0) of the main timeline.
std::map<std::uint16_t, SwfPlaced> DisplayListAt(const SwfMovie& movie, int frame);
