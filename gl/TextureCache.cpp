/*
 * Reads headerless pixel files into memory and keeps the GL textures made from them in a fixed
 * array, filled from the front without gaps. A user of a file asks FindCachedTexture first; a hit
 * is followed by AddUser, a miss by making the texture and entering it with AddCachedTexture.
 * ReleaseCachedTexture takes users away again, and ReleaseUnusedTextures later removes what has
 * stayed unused long enough. Removals go through RemoveEntry, which reorders the array, so an
 * index holds only until the next removal.
 */
#include "gl/TextureCache.h"

#include "gl/GlHelpers.h"
#include "platform/BitmapMemory.h"

#include <QFile>
#include <QFileInfo>

#include <new>

namespace {

// Reads until count bytes are in or the file has no more; the bytes read.
std::int64_t ReadUpTo(QFile& file, std::uint8_t* dest, std::int64_t count)
{
    std::int64_t done = 0;
    while (done < count) {
        const qint64 got = file.read(reinterpret_cast<char*>(dest) + done, count - done);
        // Zero is the end of the file and a negative count is an error; both end the loop, and the
        // caller keeps what was read so far.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

bool RawTextureSizeAllowed(int width, int height, int bytesPerPixel, QString& errorText)
{
    if (width <= 0 || height <= 0 || width > RawTextureMaxSide || height > RawTextureMaxSide
        || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        errorText = QStringLiteral("Invalid raw texture size %1 x %2 x %3.").arg(width).arg(height).arg(bytesPerPixel);
        return false;
    }
    // The product is taken in 64 bits, and the limit itself passes: 16384 x 16384 x 4 is exactly
    // 2^30 bytes.
    if (std::int64_t(width) * height * bytesPerPixel > RawTextureMaxBytes) {
        errorText = QStringLiteral("A raw texture of %1 x %2 is too large.").arg(width).arg(height);
        return false;
    }
    return true;
}

bool ReadRawTextureZeroFilled(const QString& fileName, int width, int height, int bytesPerPixel,
                              std::vector<std::uint8_t>& pixels, QString& errorText)
{
    pixels.clear();
    if (!RawTextureSizeAllowed(width, height, bytesPerPixel, errorText))
        return false;
    const std::int64_t expected = std::int64_t(width) * height * bytesPerPixel;
    try {
        // A large texture read anew: its fresh memory takes huge pages before
        // it is first written.
        if (pixels.capacity() < static_cast<std::size_t>(expected)) {
            // Clearing kept the old block, which is freed here before the larger one is reserved,
            // so the two are not held at once.
            std::vector<std::uint8_t>().swap(pixels);
            pixels.reserve(static_cast<std::size_t>(expected));
            AdviseHugePages(pixels.data(), pixels.capacity());
        }
        pixels.assign(static_cast<std::size_t>(expected), 0);
    } catch (const std::bad_alloc&) {
        pixels.clear();
        errorText = QStringLiteral("Not enough memory for the raw texture \"%1\".").arg(fileName);
        return false;
    }
    QFile file(fileName);
    // A missing file still succeeds: the caller gets the stated size in zeros, which with 4 bytes
    // a pixel is a fully transparent picture.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return true;
    // The count read is not needed. Rows run from the bottom up, so a short file leaves the top of
    // the picture zero.
    ReadUpTo(file, pixels.data(), expected);
    return true;
}

// --- TqzTextureCache ---

TqzTextureCache::TqzTextureCache(GlTarget& target, TqzPlayClock& clock)
    : target_(target)
    , clock_(clock)
{
}

bool TqzTextureCache::FindCachedTexture(const QString& fileName, GLuint& texId, int& index)
{
    if (TexCacheCount == 0 || AlwaysNewTex)
        return false;
    GlCurrentGuard guard(target_);
    if (!guard)
        return false;
    for (int i = 0; i < TexCacheCount; ++i) {
        const TTextureItemInfo& entry = TexCache[i];
        // glIsTexture needs the context the guard made current. An entry whose texture was deleted
        // elsewhere is passed over, and a later one with the same name can still match.
        if (entry.FileName == fileName && glIsTexture(entry.TexId)) {
            texId = entry.TexId;
            index = i;
            return true;
        }
    }
    return false;
}

void TqzTextureCache::AddUser(int index)
{
    if (index < 0 || index >= TexCacheCount)
        return;
    ++TexCache[index].RefCount;
    TexCache[index].ReleaseTime = InUseTime;
}

bool TqzTextureCache::AddCachedTexture(const QString& fileName, GLuint texId)
{
    // The name is not checked for an earlier entry. On failure the texture is not deleted and
    // stays with the caller.
    if (TexCacheCount >= Capacity) {
        ErrorText = QStringLiteral("The texture cache is full.");
        return false;
    }
    GlCurrentGuard guard(target_);
    if (!guard || !glIsTexture(texId)) {
        ErrorText = QStringLiteral("Not a texture.");
        return false;
    }
    TTextureItemInfo& entry = TexCache[TexCacheCount];
    entry.TexId = texId;
    entry.FileName = fileName;
    entry.RefCount = 1;
    entry.InUse = true;
    entry.ReleaseTime = InUseTime;
    entry.Opaque = {};
    ++TexCacheCount;
    return true;
}

// Closes the gap with the last entry: removing 1 of 5 copies entry 4 into place 1, clears place 4
// and leaves a count of 4. The index must be below TexCacheCount. Without a current context only
// the entry goes, since GL cannot be called.
void TqzTextureCache::RemoveEntry(int index, bool glCurrent)
{
    TTextureItemInfo& entry = TexCache[index];
    if (glCurrent && entry.TexId != 0 && entry.TexId != KeepOnRemove && glIsTexture(entry.TexId))
        glDeleteTextures(1, &entry.TexId);
    const int last = TexCacheCount - 1;
    entry = index != last ? TexCache[last] : TTextureItemInfo();
    TexCache[last] = TTextureItemInfo();
    --TexCacheCount;
}

bool TqzTextureCache::Holds(GLuint texId) const
{
    for (int i = 0; i < TexCacheCount; ++i)
        if (TexCache[i].TexId == texId)
            return true;
    return false;
}

void TqzTextureCache::SetOpaqueBox(GLuint texId, const TTexOpaqueBox& box)
{
    // Every entry with this id is written, so OpaqueBoxOf, which stops at the first, gives the
    // same answer whichever that is.
    for (int i = 0; i < TexCacheCount; ++i)
        if (TexCache[i].TexId == texId)
            TexCache[i].Opaque = box;
}

TTexOpaqueBox TqzTextureCache::OpaqueBoxOf(GLuint texId) const
{
    if (texId == 0)
        return {};
    for (int i = 0; i < TexCacheCount; ++i)
        if (TexCache[i].TexId == texId)
            return TexCache[i].Opaque;
    return {};
}

void TqzTextureCache::ReleaseCachedTexture(GLuint texId)
{
    for (int i = 0; i < TexCacheCount; ++i) {
        TTextureItemInfo& entry = TexCache[i];
        if (entry.TexId != texId)
            continue;
        if (entry.RefCount > 0)
            --entry.RefCount;
        if (entry.RefCount > 0)
            return;
        entry.ReleaseTime = clock_.GetPlayMs(0);
        if (AlwaysNewTex) {
            GlCurrentGuard guard(target_);
            // The last entry may now stand at i, so the loop must not go on from here; the return
            // below sees to that.
            RemoveEntry(i, guard.IsCurrent());
        }
        return;
    }
}

void TqzTextureCache::ReleaseUnusedTextures()
{
    if (TexCacheCount == 0)
        return;
    GlCurrentGuard guard(target_);
    const std::int32_t now = clock_.GetPlayMs(0);
    int i = 0;
    // A removal moves the last entry into the freed position, which is then
    // examined in its turn; positions beyond the count are never looked at.
    while (i < TexCacheCount) {
        const TTextureItemInfo& entry = TexCache[i];
        // Released at 5000 with the clock now back at 200, the difference wraps to 4294962496, far
        // above KeepUnusedMs.
        const std::uint32_t age = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(entry.ReleaseTime);
        if (entry.RefCount <= 0 && age >= KeepUnusedMs)
            RemoveEntry(i, guard.IsCurrent());
        else
            ++i;
    }
}

void TqzTextureCache::FreeCache()
{
    GlCurrentGuard guard(target_);
    // Taken from the end, no entry has to be moved. Users are not asked: entries go whatever their
    // RefCount.
    while (TexCacheCount > 0)
        RemoveEntry(TexCacheCount - 1, guard.IsCurrent());
}
