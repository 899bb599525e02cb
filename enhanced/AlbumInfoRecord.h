/*
 * Fixes the binary layout of the album header in one plain struct and proves it at compile time.
 * Single flags, counts and sizes tell a reader which of the other fields carry meaning, because
 * fields of a feature that is off are mostly left zero. Gaps are spelled out as Pad and Reserved
 * members instead of being left to the compiler, and the checks at the end pin the total size and
 * the field offsets. A change to a member type, to a slot count or to a record nested in it
 * therefore stops the build rather than silently shifting the file format.
 */
#pragma once
// The header of the album data file: every playback setting of an enhanced
// album, the document's scene tables, and the counts and sizes a reader needs to
// walk the sections that follow it. The record is written byte for byte and read
// by the album player, so each offset and padding byte is part of the format.
// The writer starts from an all-zero record.
#include "enhanced/EnhancedRecords.h"
#include "platform/DelphiMath.h"
#include "platform/ShortStr.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Four characters without a terminating zero, so it must be compared and copied by length and not
// as a C string.
inline constexpr char AlbumInfoMagic[4] = {'M', 'A', 'Z', 'Q'};
inline constexpr std::uint16_t AlbumInfoVersion = 256;
// Part of the format, not just a limit: 1001 sizes of 4 bytes fill 4004 bytes, which takes the
// table from 1140 to 5144.
inline constexpr int AlbumInfoSceneFileSlots = 1001;
// Also fixed by the format: 1001 events of 24 bytes fill 24024 bytes, from 5148 to 29172.
inline constexpr int AlbumInfoSceneEventSlots = 1001;

// Members stand in file order, and the number after each is its byte offset. Pad and Reserved
// members carry their own offset in their name. Multi-byte values are stored in the memory order
// of the machine that writes them.
struct TAlbumInfoRcd {
    char Magic[4];                        // 0
    std::uint16_t Version;                // 4
    // A ShortStr takes one byte more than its capacity, for the length: 6 + 101 ends at 107.
    ShortStr<100> Caption;                // 6
    // Brings the next 32-bit field to a multiple of four.
    std::uint8_t Pad107;
    // The final window size; for a supersampled video it is the enlarged one, not the size entered
    // on the page.
    std::int32_t WindowWidth;             // 108
    std::int32_t WindowHeight;            // 112
    // Derived from the window size by a percentage, so it changes along with it.
    std::int32_t ViewWidth;               // 116
    std::int32_t ViewHeight;              // 120
    std::uint8_t RandomOrder;             // 124
    // Written as 0 in video mode whatever the page says.
    std::uint8_t FullScreen;              // 125
    std::uint8_t AllowFullScreen;         // 126
    std::uint8_t Pad127;
    std::int32_t PhotoCount;              // 128
    std::int32_t MaskCount;               // 132
    // Stored even when a gradient or picture covers the plain colour; BackgroundType says which
    // one applies.
    TColor BackColor;                     // 136
    // When 0, the size, kind, delay and frame fields of the loading animation are zero, but
    // LoadingBackColor is still set.
    std::uint8_t ShowLoading;             // 140
    std::uint8_t Pad141[3];
    std::uint32_t LoadingSize;            // 144
    std::uint8_t LoadingKind;             // 148
    std::uint8_t Pad149[3];
    std::int32_t LoadingDelay;            // 152
    std::int32_t LoadingFrameH;           // 156
    std::int32_t LoadingFrameW;           // 160
    TColor LoadingBackColor;              // 164
    // Already in corner order; the colour boxes of the page are rearranged by GradientCorners
    // before they get here.
    TColor GradientColor[4];              // 168: bottom-left, bottom-right, top-right, top-left
    // Also 0 when the picture was chosen but its file is missing. Check it before the size, kind,
    // delay and frame fields, which then hold zeros and no real values.
    std::uint8_t ShowBackPicture;         // 184
    std::uint8_t Pad185[3];
    // A size of 0 together with ShowBackPicture 1 occurs for a video.
    std::uint32_t BackPictureSize;        // 188
    std::uint8_t BackPictureKind;         // 192
    std::uint8_t Pad193[3];
    std::int32_t BackPictureDelay;        // 196
    std::int32_t BackPictureFrameH;       // 200
    std::int32_t BackPictureFrameW;       // 204
    // Ranges from 0 to 2 and is stored even without a picture.
    std::uint8_t BackPictureLayout;       // 208
    // Ranges from 0 to 5, where 3 to 5 are a picture with layout 0 to 2. It repeats the layout, so
    // both fields must be changed together.
    std::uint8_t BackgroundType;          // 209
    std::uint8_t ShowStartAnim;           // 210
    std::uint8_t Pad211;
    TColor StartAnimBackColor;            // 212
    std::uint8_t StartAnimStretch;        // 216
    // Seven bytes with the length, which end exactly at 224, so no padding is needed before the
    // next 32-bit field.
    ShortStr<6> StartAnimExt;             // 217
    // A size of 0 while ShowStartAnim is 1 marks an animation whose bytes are not in the album;
    // StartAnimFile then names the file to open.
    std::uint32_t StartAnimSize;          // 224
    std::int32_t StartAnimDelay;          // 228
    std::int32_t StartAnimFrameH;         // 232
    std::int32_t StartAnimFrameW;         // 236
    std::uint8_t CaptionPosition;         // 240
    // A double needs an offset that is a multiple of eight, hence seven bytes to reach 248.
    std::uint8_t Pad241[7];
    // This pair keeps the 0.0 of the cleared record.
    double CaptionX;                      // 248
    double CaptionY;                      // 256
    // Can be 0 although the user ticked the caption: when the text is blank, or when a
    // supersampled video has it drawn elsewhere.
    std::uint8_t ShowCaption;             // 264
    std::uint8_t Pad265[3];
    // Written as 0 for video, even if the document lists music.
    std::int32_t MusicCount;              // 268
    std::uint8_t RandomMusic;             // 272
    std::uint8_t ShowPhotoName;           // 273
    std::uint8_t ShowPhotographer;        // 274
    std::uint8_t ShowShootingTime;        // 275
    std::uint8_t ShowDescription;         // 276
    std::uint8_t PlaySoundDescription;    // 277
    std::uint8_t TextBackground;          // 278
    std::uint8_t Pad279;
    TColor TextBackColor;                 // 280
    std::uint8_t TextPosition;            // 284
    // Starts at an odd offset, which is fine for a type made of single bytes; the two bytes of
    // padding after it restore the alignment.
    ShortStr<60> LyricFontName;           // 285
    std::uint8_t Pad346[2];
    // Holds a font size for a normal album but the height of the karaoke style for video, so the
    // two modes cannot be read alike.
    std::int32_t LyricFontSize;           // 348
    TColor LyricColor;                    // 352
    // Bit set with 1 bold, 2 italic, 4 underline and 8 strike-out; bold italic is 3.
    std::uint8_t LyricStyle;              // 356
    std::uint8_t LyricOutline;            // 357
    std::uint8_t Pad358[2];
    TColor LyricOutlineColor;             // 360
    // A single byte, so widths are limited to 0 to 255, unlike OverlayOutlineWidth with its 32
    // bits.
    std::uint8_t LyricOutlineWidth;       // 364
    std::uint8_t Show3DObjects;           // 365
    std::uint8_t Use3DFlat;               // 366
    std::uint8_t Use3DCube;               // 367
    std::uint8_t Use3DSphere;             // 368
    std::uint8_t Use3DCone;               // 369
    std::uint8_t Pad370[2];
    std::int32_t Object3DCount;           // 372
    std::uint8_t ExitAfterMusic;          // 376
    std::uint8_t CloseAfterPhotos;        // 377
    // Set by the same tag value that suppresses the password, so this flag and HasPassword are not
    // both 1.
    std::uint8_t IsScreenSaver;           // 378
    // Not needed for alignment, as a byte follows, but it keeps AllowPhotoExport at 380.
    std::uint8_t Reserved379;
    std::uint8_t AllowPhotoExport;        // 380
    std::uint8_t Pad381[3];
    std::int32_t LayerCount;              // 384
    std::uint8_t HasPhotoTexts;           // 388
    std::uint8_t PlayPhotoSounds;         // 389
    ShortStr<60> OverlayFontName;         // 390
    std::uint8_t Pad451;
    // A negative value is a pixel height: 12 points at 96 pixels per inch are stored as -16. For
    // supersampled video it is based on the enlarged size.
    std::int32_t OverlayFontHeight;       // 452
    TColor OverlayColor;                  // 456
    // The overlay font uses one byte per style, where the lyric and karaoke fonts pack theirs into
    // bits.
    std::uint8_t OverlayBold;             // 460
    std::uint8_t OverlayItalic;           // 461
    std::uint8_t OverlayUnderline;        // 462
    std::uint8_t OverlayStrikeOut;        // 463
    std::uint8_t OverlayOutline;          // 464
    std::uint8_t Pad465[3];
    TColor OverlayOutlineColor;           // 468
    std::int32_t OverlayOutlineWidth;     // 472
    // The index of the list entry, with no selection stored as 0.
    std::int32_t OverlayPosition;         // 476
    std::uint8_t EnlargeSmall;            // 480
    std::uint8_t HideShowTogether;        // 481
    // The two paths take 256 bytes each, length included: 482 to 738 and 738 to 994. They are
    // stored even when the picture or animation is not shown, so a path here does not prove that
    // the file exists.
    ShortStr<255> BackPictureFile;        // 482
    ShortStr<255> StartAnimFile;          // 738
    // A second switch, independent of StartAnimStretch at 216.
    std::uint8_t StartAnimStretch2;       // 994
    // Keeps the font name at 996; the bytes of a ShortStr would not need the gap themselves.
    std::uint8_t Pad995;
    // From here to KaraokeAlign2 the fields are written in both modes by FillKaraoke, from the
    // video font or from the music page.
    ShortStr<60> KaraokeFontName;         // 996
    std::uint8_t Pad1057[3];
    std::int32_t KaraokeFontHeight;       // 1060
    TColor KaraokeColor;                  // 1064
    std::uint8_t KaraokeStyle;            // 1068
    std::uint8_t KaraokeOutline;          // 1069
    std::uint8_t KaraokeOutlineWidth;     // 1070
    std::uint8_t Pad1071;
    TColor KaraokeOutlineColor;           // 1072
    // Three pairs follow, each with the text colour before the outline colour: the general sung
    // colours, then the female and the chorus ones.
    TColor SungColor;                     // 1076
    TColor SungOutlineColor;              // 1080
    TColor FemaleSungColor;               // 1084
    TColor FemaleSungOutlineColor;        // 1088
    TColor ChorusSungColor;               // 1092
    TColor ChorusSungOutlineColor;        // 1096
    std::int32_t KaraokeRows;             // 1100
    std::int32_t KaraokeMargin;           // 1104
    std::int32_t KaraokeLineSpacing;      // 1108
    // Indent and alignment exist for two lines only, whatever KaraokeRows says.
    std::int32_t KaraokeIndent1;          // 1112
    std::uint8_t KaraokeAlign1;           // 1116
    std::uint8_t Pad1117[3];
    std::int32_t KaraokeIndent2;          // 1120
    std::uint8_t KaraokeAlign2;           // 1124
    // The next member is a byte and would fit at 1125; these three bytes exist because the format
    // puts it at 1128.
    std::uint8_t Pad1125[3];
    std::uint8_t NoThreadBuffer;          // 1128
    std::uint8_t NoSplitEffects;          // 1129
    std::uint8_t Pad1130[2];
    std::int32_t WindowMargin;            // 1132
    // Says how many entries of the table are filled. The table itself has a fixed length, and the
    // slots past the count are zero.
    std::int32_t SceneFileCount;          // 1136
    std::uint32_t SceneFileSizes[AlbumInfoSceneFileSlots];    // 1140
    // Works like SceneFileCount and is at most 1001; surplus events are dropped before the count
    // is taken.
    std::int32_t SceneEventCount;         // 5144
    TSceneEventRcd SceneEvents[AlbumInfoSceneEventSlots];     // 5148
    // Zero unless the picture switch is on, but it does not depend on the picture file being
    // there.
    std::int32_t StageStyle;              // 29172
    // The extension and size that follow are filled only when this is 1, whereas StartScene is
    // copied in either case.
    std::uint8_t StartAnimHasScene;       // 29176
    // Eleven bytes with the length: 29177 + 11 gives 29188, already a multiple of four.
    ShortStr<10> StartSceneExt;           // 29177
    std::uint32_t StartSceneSize;         // 29188
    TAddSceneRcd StartScene;              // 29192
    std::uint8_t Reserved30816[4];
    // Zero means no stereo output; other values come from StereoModeOf.
    std::int32_t StereoMode;              // 30820
    // When 0, the five depths below are zero because the base depths apply; the zeros are not
    // depths themselves.
    std::int32_t CustomDepths;            // 30824
    // Like the four depths after it, a signed count of ten-thousandths: -0.5 is -5000.
    std::int32_t BackDepth;               // 30828
    std::int32_t PhotoDepth;              // 30832
    std::int32_t SprinkleDepth;           // 30836
    std::int32_t LyricDepth;              // 30840
    std::int32_t SceneDepth;              // 30844
    std::uint8_t Reserved30848[4];
    // Takes four bytes for a value of 0 or 1. PasswordCode is 0 when this is 0.
    std::int32_t HasPassword;             // 30852
    std::int32_t PasswordCode;            // 30856
    // Fills the record up to its full length: 30860 + 36 = 30896.
    std::uint8_t Reserved30860[36];
};

// Has to stay a multiple of eight because of the two doubles, and it is: 8 × 3862. Otherwise the
// compiler would add bytes at the end.
inline constexpr int AlbumInfoSize = 30896;

// Catches a change that moves no earlier field, such as a different length of the last reserved
// block.
static_assert(sizeof(TAlbumInfoRcd) == AlbumInfoSize);
// Required for clearing the record with memset and for treating it as raw bytes.
static_assert(std::is_trivially_copyable_v<TAlbumInfoRcd>);
// Makes offsetof well defined for the checks that follow.
static_assert(std::is_standard_layout_v<TAlbumInfoRcd>);
// The checks run in member order, so the first one that fails points close to the member that
// changed. A new or moved field needs its line here as well as its offset comment above.
static_assert(offsetof(TAlbumInfoRcd, Magic) == 0);
static_assert(offsetof(TAlbumInfoRcd, Version) == 4);
static_assert(offsetof(TAlbumInfoRcd, Caption) == 6);
static_assert(offsetof(TAlbumInfoRcd, Pad107) == 107);
static_assert(offsetof(TAlbumInfoRcd, WindowWidth) == 108);
static_assert(offsetof(TAlbumInfoRcd, WindowHeight) == 112);
static_assert(offsetof(TAlbumInfoRcd, ViewWidth) == 116);
static_assert(offsetof(TAlbumInfoRcd, ViewHeight) == 120);
static_assert(offsetof(TAlbumInfoRcd, RandomOrder) == 124);
static_assert(offsetof(TAlbumInfoRcd, FullScreen) == 125);
static_assert(offsetof(TAlbumInfoRcd, AllowFullScreen) == 126);
static_assert(offsetof(TAlbumInfoRcd, PhotoCount) == 128);
static_assert(offsetof(TAlbumInfoRcd, MaskCount) == 132);
static_assert(offsetof(TAlbumInfoRcd, BackColor) == 136);
static_assert(offsetof(TAlbumInfoRcd, ShowLoading) == 140);
static_assert(offsetof(TAlbumInfoRcd, LoadingSize) == 144);
static_assert(offsetof(TAlbumInfoRcd, LoadingKind) == 148);
static_assert(offsetof(TAlbumInfoRcd, LoadingDelay) == 152);
static_assert(offsetof(TAlbumInfoRcd, LoadingFrameH) == 156);
static_assert(offsetof(TAlbumInfoRcd, LoadingFrameW) == 160);
static_assert(offsetof(TAlbumInfoRcd, LoadingBackColor) == 164);
static_assert(offsetof(TAlbumInfoRcd, GradientColor) == 168);
static_assert(offsetof(TAlbumInfoRcd, ShowBackPicture) == 184);
static_assert(offsetof(TAlbumInfoRcd, BackPictureSize) == 188);
static_assert(offsetof(TAlbumInfoRcd, BackPictureKind) == 192);
static_assert(offsetof(TAlbumInfoRcd, BackPictureDelay) == 196);
static_assert(offsetof(TAlbumInfoRcd, BackPictureFrameH) == 200);
static_assert(offsetof(TAlbumInfoRcd, BackPictureFrameW) == 204);
static_assert(offsetof(TAlbumInfoRcd, BackPictureLayout) == 208);
static_assert(offsetof(TAlbumInfoRcd, BackgroundType) == 209);
static_assert(offsetof(TAlbumInfoRcd, ShowStartAnim) == 210);
static_assert(offsetof(TAlbumInfoRcd, StartAnimBackColor) == 212);
static_assert(offsetof(TAlbumInfoRcd, StartAnimStretch) == 216);
static_assert(offsetof(TAlbumInfoRcd, StartAnimExt) == 217);
static_assert(offsetof(TAlbumInfoRcd, StartAnimSize) == 224);
static_assert(offsetof(TAlbumInfoRcd, StartAnimDelay) == 228);
static_assert(offsetof(TAlbumInfoRcd, StartAnimFrameH) == 232);
static_assert(offsetof(TAlbumInfoRcd, StartAnimFrameW) == 236);
static_assert(offsetof(TAlbumInfoRcd, CaptionPosition) == 240);
// Also guards the seven padding bytes before it: 248 is 31 × 8.
static_assert(offsetof(TAlbumInfoRcd, CaptionX) == 248);
static_assert(offsetof(TAlbumInfoRcd, CaptionY) == 256);
static_assert(offsetof(TAlbumInfoRcd, ShowCaption) == 264);
static_assert(offsetof(TAlbumInfoRcd, MusicCount) == 268);
static_assert(offsetof(TAlbumInfoRcd, RandomMusic) == 272);
static_assert(offsetof(TAlbumInfoRcd, ShowPhotoName) == 273);
static_assert(offsetof(TAlbumInfoRcd, ShowPhotographer) == 274);
static_assert(offsetof(TAlbumInfoRcd, ShowShootingTime) == 275);
static_assert(offsetof(TAlbumInfoRcd, ShowDescription) == 276);
static_assert(offsetof(TAlbumInfoRcd, PlaySoundDescription) == 277);
static_assert(offsetof(TAlbumInfoRcd, TextBackground) == 278);
static_assert(offsetof(TAlbumInfoRcd, TextBackColor) == 280);
static_assert(offsetof(TAlbumInfoRcd, TextPosition) == 284);
static_assert(offsetof(TAlbumInfoRcd, LyricFontName) == 285);
static_assert(offsetof(TAlbumInfoRcd, LyricFontSize) == 348);
static_assert(offsetof(TAlbumInfoRcd, LyricColor) == 352);
static_assert(offsetof(TAlbumInfoRcd, LyricStyle) == 356);
static_assert(offsetof(TAlbumInfoRcd, LyricOutline) == 357);
static_assert(offsetof(TAlbumInfoRcd, LyricOutlineColor) == 360);
static_assert(offsetof(TAlbumInfoRcd, LyricOutlineWidth) == 364);
static_assert(offsetof(TAlbumInfoRcd, Show3DObjects) == 365);
static_assert(offsetof(TAlbumInfoRcd, Use3DFlat) == 366);
static_assert(offsetof(TAlbumInfoRcd, Use3DCube) == 367);
static_assert(offsetof(TAlbumInfoRcd, Use3DSphere) == 368);
static_assert(offsetof(TAlbumInfoRcd, Use3DCone) == 369);
static_assert(offsetof(TAlbumInfoRcd, Object3DCount) == 372);
static_assert(offsetof(TAlbumInfoRcd, ExitAfterMusic) == 376);
static_assert(offsetof(TAlbumInfoRcd, CloseAfterPhotos) == 377);
static_assert(offsetof(TAlbumInfoRcd, IsScreenSaver) == 378);
static_assert(offsetof(TAlbumInfoRcd, Reserved379) == 379);
static_assert(offsetof(TAlbumInfoRcd, AllowPhotoExport) == 380);
static_assert(offsetof(TAlbumInfoRcd, LayerCount) == 384);
static_assert(offsetof(TAlbumInfoRcd, HasPhotoTexts) == 388);
static_assert(offsetof(TAlbumInfoRcd, PlayPhotoSounds) == 389);
static_assert(offsetof(TAlbumInfoRcd, OverlayFontName) == 390);
static_assert(offsetof(TAlbumInfoRcd, OverlayFontHeight) == 452);
static_assert(offsetof(TAlbumInfoRcd, OverlayColor) == 456);
static_assert(offsetof(TAlbumInfoRcd, OverlayBold) == 460);
static_assert(offsetof(TAlbumInfoRcd, OverlayItalic) == 461);
static_assert(offsetof(TAlbumInfoRcd, OverlayUnderline) == 462);
static_assert(offsetof(TAlbumInfoRcd, OverlayStrikeOut) == 463);
static_assert(offsetof(TAlbumInfoRcd, OverlayOutline) == 464);
static_assert(offsetof(TAlbumInfoRcd, OverlayOutlineColor) == 468);
static_assert(offsetof(TAlbumInfoRcd, OverlayOutlineWidth) == 472);
static_assert(offsetof(TAlbumInfoRcd, OverlayPosition) == 476);
static_assert(offsetof(TAlbumInfoRcd, EnlargeSmall) == 480);
static_assert(offsetof(TAlbumInfoRcd, HideShowTogether) == 481);
static_assert(offsetof(TAlbumInfoRcd, BackPictureFile) == 482);
static_assert(offsetof(TAlbumInfoRcd, StartAnimFile) == 738);
static_assert(offsetof(TAlbumInfoRcd, StartAnimStretch2) == 994);
static_assert(offsetof(TAlbumInfoRcd, KaraokeFontName) == 996);
static_assert(offsetof(TAlbumInfoRcd, KaraokeFontHeight) == 1060);
static_assert(offsetof(TAlbumInfoRcd, KaraokeColor) == 1064);
static_assert(offsetof(TAlbumInfoRcd, KaraokeStyle) == 1068);
static_assert(offsetof(TAlbumInfoRcd, KaraokeOutline) == 1069);
static_assert(offsetof(TAlbumInfoRcd, KaraokeOutlineWidth) == 1070);
static_assert(offsetof(TAlbumInfoRcd, KaraokeOutlineColor) == 1072);
static_assert(offsetof(TAlbumInfoRcd, SungColor) == 1076);
static_assert(offsetof(TAlbumInfoRcd, SungOutlineColor) == 1080);
static_assert(offsetof(TAlbumInfoRcd, FemaleSungColor) == 1084);
static_assert(offsetof(TAlbumInfoRcd, FemaleSungOutlineColor) == 1088);
static_assert(offsetof(TAlbumInfoRcd, ChorusSungColor) == 1092);
static_assert(offsetof(TAlbumInfoRcd, ChorusSungOutlineColor) == 1096);
static_assert(offsetof(TAlbumInfoRcd, KaraokeRows) == 1100);
static_assert(offsetof(TAlbumInfoRcd, KaraokeMargin) == 1104);
static_assert(offsetof(TAlbumInfoRcd, KaraokeLineSpacing) == 1108);
static_assert(offsetof(TAlbumInfoRcd, KaraokeIndent1) == 1112);
static_assert(offsetof(TAlbumInfoRcd, KaraokeAlign1) == 1116);
static_assert(offsetof(TAlbumInfoRcd, KaraokeIndent2) == 1120);
static_assert(offsetof(TAlbumInfoRcd, KaraokeAlign2) == 1124);
static_assert(offsetof(TAlbumInfoRcd, NoThreadBuffer) == 1128);
static_assert(offsetof(TAlbumInfoRcd, NoSplitEffects) == 1129);
static_assert(offsetof(TAlbumInfoRcd, WindowMargin) == 1132);
static_assert(offsetof(TAlbumInfoRcd, SceneFileCount) == 1136);
static_assert(offsetof(TAlbumInfoRcd, SceneFileSizes) == 1140);
static_assert(offsetof(TAlbumInfoRcd, SceneEventCount) == 5144);
static_assert(offsetof(TAlbumInfoRcd, SceneEvents) == 5148);
// Fails if TSceneEventRcd is no longer 24 bytes, since 5148 + 1001 × 24 = 29172.
static_assert(offsetof(TAlbumInfoRcd, StageStyle) == 29172);
static_assert(offsetof(TAlbumInfoRcd, StartAnimHasScene) == 29176);
static_assert(offsetof(TAlbumInfoRcd, StartSceneExt) == 29177);
static_assert(offsetof(TAlbumInfoRcd, StartSceneSize) == 29188);
static_assert(offsetof(TAlbumInfoRcd, StartScene) == 29192);
// Fails if TAddSceneRcd is no longer 1624 bytes, the distance from 29192 to 30816.
static_assert(offsetof(TAlbumInfoRcd, Reserved30816) == 30816);
static_assert(offsetof(TAlbumInfoRcd, StereoMode) == 30820);
static_assert(offsetof(TAlbumInfoRcd, CustomDepths) == 30824);
static_assert(offsetof(TAlbumInfoRcd, BackDepth) == 30828);
static_assert(offsetof(TAlbumInfoRcd, PhotoDepth) == 30832);
static_assert(offsetof(TAlbumInfoRcd, SprinkleDepth) == 30836);
static_assert(offsetof(TAlbumInfoRcd, LyricDepth) == 30840);
static_assert(offsetof(TAlbumInfoRcd, SceneDepth) == 30844);
static_assert(offsetof(TAlbumInfoRcd, Reserved30848) == 30848);
static_assert(offsetof(TAlbumInfoRcd, HasPassword) == 30852);
static_assert(offsetof(TAlbumInfoRcd, PasswordCode) == 30856);
static_assert(offsetof(TAlbumInfoRcd, Reserved30860) == 30860);
