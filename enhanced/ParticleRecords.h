#pragma once
// A particle effect as the wizard keeps it: the option that the layer builder
// turns into one layer per particle, and the stored definition (option, preset,
// timing, name) that templates write and read back. The field names are the
// template keys.
#include <QString>

#include <cstdint>

struct TParticleOption {
    QString filename;              // the particle picture
    std::int32_t LayerID = 7;
    float StartZoomX = 0, StartZoomY = 0;   // fractions of the album window
    float EndZoomX = 0, EndZoomY = 0;
    std::int32_t Cnt = 16;
    std::int32_t Set = 0;          // motion
    std::int32_t XRc1 = 0, YRc1 = 0, ZRc1 = 0;
    std::int32_t XRc2 = 0, YRc2 = 0, ZRc2 = 0;
    std::int32_t TimeLen = 1500;   // ms
    std::int32_t RndTimeLen = 6500;
    std::int32_t MoveLen = 0;
    std::uint8_t RndZoom = 0;
    std::uint8_t ZoomChange = 0;
    std::uint8_t RndAlpha = 0;
    std::int32_t StartAlpha = 70, EndAlpha = 70;
    std::uint8_t RndXRc = 0, RndYRc = 0, RndZRc = 0;
    std::uint8_t RndMove = 0;
    std::int32_t RndPosLen = 980;  // percent x 10
    std::int32_t StartPos = -1000, StartPosRndLen = 1000;
    std::int32_t EndPos = 1000, EndPosRndLen = 1000;
    std::int32_t PartCnt = 0;
    std::uint8_t AlphaChange = 0;
    friend bool operator==(const TParticleOption&, const TParticleOption&) = default;
};

struct TParticleItem {
    TParticleOption Option;
    std::int32_t Type = 0;         // preset index
    std::int32_t showtimeID = 0;   // appear event, timing list index
    std::int32_t showtimeValue = 0; // ms
    std::int32_t hidetimeID = 0;
    std::int32_t hidetimeValue = 0;
    QString Memo;                  // the preset's name
    friend bool operator==(const TParticleItem&, const TParticleItem&) = default;
};

// Room of the particle list.
inline constexpr int ParticleListMax = 901;
