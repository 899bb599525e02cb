#pragma once
// Custom scene combinations: a list of ready-made scenes strung together over
// the album's photos, as the combination dialog keeps it and as its
// ".qzalbumScenes" files store it, with the texts the dialog shows about it.
// Nothing here needs widgets.
#include "scenes/SceneCatalogue.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// One scene of a combination: its number and its options, stored byte for byte.
struct TSceneItem {
    std::int32_t SceneIndex;   // 0: 0 .. 37
    std::int32_t Reserved;     // 4: 0
    TSceneOption Option;       // 8
};
static_assert(sizeof(TSceneItem) == 1668);
static_assert(std::is_trivially_copyable_v<TSceneItem>);
static_assert(offsetof(TSceneItem, SceneIndex) == 0);
static_assert(offsetof(TSceneItem, Reserved) == 4);
static_assert(offsetof(TSceneItem, Option) == 8);

inline constexpr std::uint32_t SceneCombinationMagic = 0x53430100;   // bytes 00 01 43 53
inline constexpr int SceneCombinationHeaderSize = 12;
// A file with more items is refused.
inline constexpr int MaxSceneCombinationItems = 10000;
inline const QString SceneCombinationFilter = QStringLiteral("Scenes setting (*.qzalbumScenes)");
inline const QString SceneCombinationExt = QStringLiteral(".qzalbumScenes");
inline const QString LoadingSceneFailedText = QStringLiteral("Loading scene failed!");

// Copies every field of src into dst. The entries of a list option are the
// catalogue's (SceneSet1Items), so the copy shares nothing with src.
void CopySceneOption(const TSceneOption& src, TSceneOption& dst);

// The file's bytes: magic, item count, photosSet, then each item (list
// references written 0).
QByteArray SceneCombinationBytes(const std::vector<TSceneItem>& items, int photosSet);

// The items and the stored photo count of a file's bytes. Refused (false,
// items and photosSet unchanged) unless the magic matches, the count is at
// most MaxSceneCombinationItems, the bytes are exactly 12 + count x 1,668
// long and every scene number is 0 .. 37. A read item's PicCnt is kept to
// 1 .. its scene's largest count, and its list reference reads 0.
bool ParseSceneCombination(const QByteArray& bytes, std::vector<TSceneItem>& items, int& photosSet);

// The same from a file; false with LoadingSceneFailedText in errorText for a
// file that is missing, unreadable, too large or refused.
bool LoadSceneCombination(const QString& fileName, std::vector<TSceneItem>& items, int& photosSet,
                          QString& errorText);
// Writes the file beside the old one and then puts it in its place, so a
// failure leaves the old file whole; false with the reason in errorText.
bool SaveSceneCombination(const QString& fileName, const std::vector<TSceneItem>& items, int photosSet,
                          QString& errorText);

// A row's "Number of photos": n + " (" + first + "-" + last + "/" + album count + ")",
// the photos counted from 1 after photosBefore.
QString ScenePhotoRangeText(int count, int photosBefore, int albumPhotoCount);
// The summary under the list.
QString ScenePhotoSummaryText(int albumPhotoCount, int photosSet);
// The particles the items ask for: every PicCnt plus every FrParticleCnt.
long long SceneParticleLoad(const std::vector<TSceneItem>& items);
// At this load a new scene may not add particles.
inline constexpr long long SceneParticleLimit = 3000;
