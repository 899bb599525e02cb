/*
 * Turns a list of scene items into the bytes of a combination file and back, and words the photo
 * counts for display. Loading reads the file up to a size limit, then parses and checks it; saving
 * builds all the bytes first and hands them over in one piece. Both directions clear the list
 * reference, and reading also limits each photo count by asking the catalogue for that scene's
 * defaults.
 */
#include "scenes/SceneCombination.h"

#include "platform/FileBytes.h"
#include "platform/WriteFailure.h"


#include <algorithm>
#include <cstring>

namespace {

// Lowest byte first on any host: 300 becomes 2C 01 00 00.
void PutU32(QByteArray& bytes, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    bytes.append(b, 4);
}

// Does no bounds check, so the caller makes sure that four bytes exist at this offset. Reading
// them as unsigned keeps bytes from 0x80 up from being sign-extended.
std::uint32_t GetU32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The largest photo count the catalogue allows for scene index.
int CatalogueMaxPicCnt(int index)
{
    // Only MaxPicCnt is used, so an empty program folder will do. The result is at least 1,
    // because std::clamp needs an upper bound that is not below its lower one.
    TSceneOption defaults{};
    InitSceneOptions(index, defaults, QString());
    return std::max(1, defaults.MaxPicCnt);
}

} // namespace

void CopySceneOption(const TSceneOption& src, TSceneOption& dst)
{
    dst = src;
    dst.Set1Items = 0;
}

QByteArray SceneCombinationBytes(const std::vector<TSceneItem>& items, int photosSet)
{
    QByteArray bytes;
    bytes.reserve(SceneCombinationHeaderSize + static_cast<qsizetype>(items.size() * sizeof(TSceneItem)));
    PutU32(bytes, SceneCombinationMagic);
    PutU32(bytes, static_cast<std::uint32_t>(items.size()));
    PutU32(bytes, static_cast<std::uint32_t>(photosSet));
    for (const TSceneItem& item : items) {
        TSceneItem copy = item;
        copy.Option.Set1Items = 0;
        bytes.append(reinterpret_cast<const char*>(&copy), sizeof copy);
    }
    return bytes;
}

bool ParseSceneCombination(const QByteArray& bytes, std::vector<TSceneItem>& items, int& photosSet)
{
    if (bytes.size() < SceneCombinationHeaderSize || GetU32(bytes, 0) != SceneCombinationMagic)
        return false;
    const std::uint32_t count = GetU32(bytes, 4);
    // Checked before the count is used to size the list. Two items, for example, must make exactly
    // 12 + 2 x 1,668 = 3,348 bytes.
    if (count > static_cast<std::uint32_t>(MaxSceneCombinationItems))
        return false;
    if (bytes.size() != SceneCombinationHeaderSize + static_cast<qsizetype>(count) * qsizetype(sizeof(TSceneItem)))
        return false;
    // Filled aside, so that a bad item halfway leaves the caller's list alone.
    std::vector<TSceneItem> read(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        TSceneItem& item = read[i];
        std::memcpy(&item, bytes.constData() + SceneCombinationHeaderSize + qsizetype(i) * qsizetype(sizeof item),
                    sizeof item);
        // Must precede the clamp below, which looks the scene up by this number.
        if (item.SceneIndex < 0 || item.SceneIndex >= SceneCount)
            return false;
        item.Option.Set1Items = 0;
        item.Option.PicCnt = std::clamp(item.Option.PicCnt, 1, CatalogueMaxPicCnt(item.SceneIndex));
    }
    items = std::move(read);
    photosSet = static_cast<int>(GetU32(bytes, 8));
    return true;
}

bool LoadSceneCombination(const QString& fileName, std::vector<TSceneItem>& items, int& photosSet,
                          QString& errorText)
{
    constexpr qint64 largest =
        SceneCombinationHeaderSize + qint64(MaxSceneCombinationItems) * qint64(sizeof(TSceneItem));
    QByteArray bytes;
    if (ReadFileBytes(fileName, largest, bytes) != FileBytesResult::Read
        || !ParseSceneCombination(bytes, items, photosSet)) {
        errorText = LoadingSceneFailedText;
        return false;
    }
    return true;
}

bool SaveSceneCombination(const QString& fileName, const std::vector<TSceneItem>& items, int photosSet,
                          QString& errorText)
{
    QString error;
    if (!SaveWholeFile(fileName, SceneCombinationBytes(items, photosSet), error)) {
        errorText = QStringLiteral("Saving the scene settings failed: ") + error;
        return false;
    }
    return true;
}

// A count of 3 after 5 photos in an album of 20 gives "3 (6-8/20)".
QString ScenePhotoRangeText(int count, int photosBefore, int albumPhotoCount)
{
    return QStringLiteral("%1 (%2-%3/%4)")
        .arg(count)
        .arg(photosBefore + 1)
        .arg(photosBefore + count)
        .arg(albumPhotoCount);
}

QString ScenePhotoSummaryText(int albumPhotoCount, int photosSet)
{
    return QStringLiteral("A total %1 photos,%2 Has been set, The remaining %3 can be used to add scenes (of course "
                          "also can no longer add scenes)")
        .arg(albumPhotoCount)
        .arg(photosSet)
        .arg(albumPhotoCount - photosSet);
}

// Sums in long long, so that many large counts do not overflow int. An item whose FrParticleCnt is
// 0 adds just its PicCnt: 10 + 200 and 4 + 0 make 214.
long long SceneParticleLoad(const std::vector<TSceneItem>& items)
{
    long long sum = 0;
    for (const TSceneItem& item : items)
        sum += static_cast<long long>(item.Option.PicCnt) + item.Option.FrParticleCnt;
    return sum;
}
