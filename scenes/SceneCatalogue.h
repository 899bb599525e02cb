#pragma once
// The ready-made scenes: their names and descriptions, and the option record
// that says how one scene is to be built. The record is stored byte for byte
// in the scene combination files, so its layout is a file format.
#include "platform/ShortStr.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int SceneCount = 38;   // scenes 0 .. 37

// "" for an index outside 0 .. 37.
QString GetSceneName(int index);
QString GetSceneDescription(int index);

struct TSceneOption {
    std::int32_t PicCnt;                 // 0: photos the scene takes
    std::uint8_t UseBkPic;               // 4
    ShortStr<255> BkPic;                 // 5: background picture or video (full path)
    std::uint8_t UseFrame;               // 261
    ShortStr<255> Frame;                 // 262: frame picture (full path)
    ShortStr<255> Set1Caption;           // 518: caption of the list option
    std::uint8_t Pad774[2];
    // 776: a live list reference in the original layout, meaningless in a
    // file: always written 0 and ignored on reading. The entries of the list
    // option are the catalogue's (SceneSet1Items), looked up by scene number.
    std::uint32_t Set1Items;
    std::int32_t Set1Value;              // 780: chosen entry of the list option
    ShortStr<255> Set2Caption;           // 784: caption of the check option
    std::uint8_t Set2Checked;            // 1040
    std::uint8_t BkPicVisible;           // 1041
    std::uint8_t FrameVisible;           // 1042
    std::uint8_t Set1Visible;            // 1043
    std::uint8_t Set2Visible;            // 1044
    std::uint8_t Pad1045[3];
    std::int32_t MaxPicCnt;              // 1048
    std::int32_t MinPicCnt;              // 1052: below 1 counts as 1
    std::uint8_t BkParticleVisible;      // 1056
    std::uint8_t UseBkParticle;          // 1057
    std::uint8_t Pad1058[2];
    std::int32_t BkParticleType;         // 1060
    ShortStr<255> BkParticleFilename;    // 1064
    std::int32_t BkParticleCnt;          // 1320
    std::uint8_t FrParticleVisible;      // 1324
    std::uint8_t UseFrParticle;          // 1325
    std::uint8_t Pad1326[2];
    std::int32_t FrParticleType;         // 1328: particle preset 0 .. 19
    ShortStr<255> FrParticleFilename;    // 1332
    std::int32_t FrParticleCnt;          // 1588: 0 = the preset's own count
    std::uint8_t BkPicLocked;            // 1592
    std::uint8_t FrameLocked;            // 1593
    std::uint8_t FrParticleXRc;          // 1594
    std::uint8_t FrParticleYRc;          // 1595
    std::uint8_t FrParticleZRc;          // 1596
    std::uint8_t Pad1597[3];
    std::int32_t FrParticelMaxRcValue;   // 1600: degrees
    std::uint8_t FrParticleRndRc;        // 1604
    std::uint8_t FrParticleMoveChange;   // 1605
    std::uint8_t FrBackHide;             // 1606
    std::uint8_t Pad1607;
    std::uint32_t BackColor;             // 1608: TColor
    std::uint32_t BackColor2;            // 1612
    std::uint32_t DeskCor1;              // 1616
    std::uint32_t DeskCor2;              // 1620
    std::int32_t DeskAlpha;              // 1624: percent
    std::int32_t BackType;               // 1628: 0 .. 4
    std::int32_t RcSpeed;                // 1632: degrees per second
    std::uint8_t BackColorVisible;       // 1636
    std::uint8_t BackStyleVisible;       // 1637
    std::uint8_t DeskVisible;            // 1638
    std::uint8_t RcSpeedVisible;         // 1639
    std::uint8_t Reserved1640;           // 1640: 1 in the 3D scenes' defaults, never read
    std::uint8_t PreviewVisible;         // 1641
    std::uint8_t Pad1642[2];
    std::int32_t Scene3DID;              // 1644
    std::uint8_t ShowAllPhoto;           // 1648
    std::uint8_t ShowAllPhotoVisible;    // 1649
    std::uint8_t Pad1650[2];
    std::int32_t ShowStyle;              // 1652: 0 .. 3
    std::uint8_t ShowStyleVisible;       // 1656
    std::uint8_t Pad1657[3];
};
static_assert(sizeof(TSceneOption) == 1660);
static_assert(std::is_trivially_copyable_v<TSceneOption>);
static_assert(offsetof(TSceneOption, PicCnt) == 0);
static_assert(offsetof(TSceneOption, UseBkPic) == 4);
static_assert(offsetof(TSceneOption, BkPic) == 5);
static_assert(offsetof(TSceneOption, UseFrame) == 261);
static_assert(offsetof(TSceneOption, Frame) == 262);
static_assert(offsetof(TSceneOption, Set1Caption) == 518);
static_assert(offsetof(TSceneOption, Set1Items) == 776);
static_assert(offsetof(TSceneOption, Set1Value) == 780);
static_assert(offsetof(TSceneOption, Set2Caption) == 784);
static_assert(offsetof(TSceneOption, Set2Checked) == 1040);
static_assert(offsetof(TSceneOption, BkPicVisible) == 1041);
static_assert(offsetof(TSceneOption, FrameVisible) == 1042);
static_assert(offsetof(TSceneOption, Set1Visible) == 1043);
static_assert(offsetof(TSceneOption, Set2Visible) == 1044);
static_assert(offsetof(TSceneOption, MaxPicCnt) == 1048);
static_assert(offsetof(TSceneOption, MinPicCnt) == 1052);
static_assert(offsetof(TSceneOption, BkParticleVisible) == 1056);
static_assert(offsetof(TSceneOption, UseBkParticle) == 1057);
static_assert(offsetof(TSceneOption, BkParticleType) == 1060);
static_assert(offsetof(TSceneOption, BkParticleFilename) == 1064);
static_assert(offsetof(TSceneOption, BkParticleCnt) == 1320);
static_assert(offsetof(TSceneOption, FrParticleVisible) == 1324);
static_assert(offsetof(TSceneOption, UseFrParticle) == 1325);
static_assert(offsetof(TSceneOption, FrParticleType) == 1328);
static_assert(offsetof(TSceneOption, FrParticleFilename) == 1332);
static_assert(offsetof(TSceneOption, FrParticleCnt) == 1588);
static_assert(offsetof(TSceneOption, BkPicLocked) == 1592);
static_assert(offsetof(TSceneOption, FrameLocked) == 1593);
static_assert(offsetof(TSceneOption, FrParticleXRc) == 1594);
static_assert(offsetof(TSceneOption, FrParticleYRc) == 1595);
static_assert(offsetof(TSceneOption, FrParticleZRc) == 1596);
static_assert(offsetof(TSceneOption, FrParticelMaxRcValue) == 1600);
static_assert(offsetof(TSceneOption, FrParticleRndRc) == 1604);
static_assert(offsetof(TSceneOption, FrParticleMoveChange) == 1605);
static_assert(offsetof(TSceneOption, FrBackHide) == 1606);
static_assert(offsetof(TSceneOption, BackColor) == 1608);
static_assert(offsetof(TSceneOption, BackColor2) == 1612);
static_assert(offsetof(TSceneOption, DeskCor1) == 1616);
static_assert(offsetof(TSceneOption, DeskCor2) == 1620);
static_assert(offsetof(TSceneOption, DeskAlpha) == 1624);
static_assert(offsetof(TSceneOption, BackType) == 1628);
static_assert(offsetof(TSceneOption, RcSpeed) == 1632);
static_assert(offsetof(TSceneOption, BackColorVisible) == 1636);
static_assert(offsetof(TSceneOption, BackStyleVisible) == 1637);
static_assert(offsetof(TSceneOption, DeskVisible) == 1638);
static_assert(offsetof(TSceneOption, RcSpeedVisible) == 1639);
static_assert(offsetof(TSceneOption, Reserved1640) == 1640);
static_assert(offsetof(TSceneOption, PreviewVisible) == 1641);
static_assert(offsetof(TSceneOption, Scene3DID) == 1644);
static_assert(offsetof(TSceneOption, ShowAllPhoto) == 1648);
static_assert(offsetof(TSceneOption, ShowAllPhotoVisible) == 1649);
static_assert(offsetof(TSceneOption, ShowStyle) == 1652);
static_assert(offsetof(TSceneOption, ShowStyleVisible) == 1656);

// The entries of scene index's list option, in list order; empty for a scene
// without one.
QStringList SceneSet1Items(int index);

// Fills option with the defaults of scene index: first the common defaults,
// then the scene's own values. Fields neither names keep what they held.
// Background pictures are looked up under programFolder; a missing one, or a
// path too long for its field, leaves the background unset.
void InitSceneOptions(int index, TSceneOption& option, const QString& programFolder);

// A full path into a 255-byte path field of the record. A path longer than
// the field in the album code page is refused (false, field unchanged), never
// cut.
bool SetScenePath(ShortStr<255>& field, const QString& path);
