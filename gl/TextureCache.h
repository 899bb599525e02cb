#pragma once
// Raw textures and the embellishment texture cache.
//
// A raw texture file (".texdat") holds width x height pixels of 3 bytes (blue,
// green, red) or 4 bytes (blue, green, red, alpha), rows from the bottom of the
// picture to the top, no header, no padding: its size is exactly
// width x height x bytes per pixel. The size and depth are not in the file; the
// owner that wrote it passes them along.
//
// The cache keeps the textures made from such files, keyed by file name, with
// a count of their users, so that embellishments made from one file share one
// texture, and deletes textures nobody uses any more.
#include "gl/CoveredPieces.h"
#include "gl/GlTarget.h"
#include "gl/PlayClock.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Limits a raw texture's stated size must keep before anything is allocated.
constexpr int RawTextureMaxSide = 16384;
constexpr std::int64_t RawTextureMaxBytes = std::int64_t(1) << 30;

// True when a raw texture of width x height x bytesPerPixel may be read:
// sides of 1 to RawTextureMaxSide, 3 or 4 bytes a pixel, at most
// RawTextureMaxBytes in all; otherwise false with errorText.
bool RawTextureSizeAllowed(int width, int height, int bytesPerPixel, QString& errorText);

// Reads at most width x height x bytesPerPixel bytes of a raw texture file into
// pixels, which is sized to the stated picture first and zero-filled: a
// missing, unreadable or short file leaves zeros where its bytes are missing,
// bytes beyond the stated size are not read. False with errorText (pixels
// empty) only for a size RawTextureSizeAllowed refuses or when the memory
// cannot be had.
bool ReadRawTextureZeroFilled(const QString& fileName, int width, int height, int bytesPerPixel,
                              std::vector<std::uint8_t>& pixels, QString& errorText);

// One entry of the cache.
struct TTextureItemInfo {
    GLuint TexId = 0;            // GL texture id
    QString FileName;            // raw texture file the texture was made from
    std::int32_t RefCount = 0;   // number of users
    bool InUse = false;          // true from the entry's creation until it is cleared
    std::int32_t ReleaseTime = 0;  // play ms at which the last user left; -10 while it has users
    TTexOpaqueBox Opaque;        // where its texels are all opaque, when its maker told
};

class TqzTextureCache {
public:
    static constexpr int Capacity = 901;
    // ReleaseTime of an entry that has users.
    static constexpr std::int32_t InUseTime = -10;
    // How long an entry without users waits before ReleaseUnusedTextures removes it.
    static constexpr std::uint32_t KeepUnusedMs = 1000;

    // The cache of the textures of target's context, timed by clock.
    explicit TqzTextureCache(GlTarget& target, TqzPlayClock& clock = PlayClock());

    // The first entry with exactly this file name (letter case counts) whose
    // texture still exists. False when the cache is empty or AlwaysNewTex is set.
    bool FindCachedTexture(const QString& fileName, GLuint& texId, int& index);
    // Adds a user to entry index (after a hit): RefCount + 1, ReleaseTime -10.
    void AddUser(int index);
    // Enters a texture with one user. False (nothing entered) when texId is not
    // a texture or all Capacity entries are taken.
    bool AddCachedTexture(const QString& fileName, GLuint texId);
    // The first entry holding texId loses a user; with no users left it is
    // stamped with the play time, and removed at once under AlwaysNewTex. An
    // id no entry holds changes nothing.
    void ReleaseCachedTexture(GLuint texId);
    // Removes every entry without users released KeepUnusedMs or more ago (the
    // age taken as an unsigned difference, so a release stamped after a clock
    // reset counts as old).
    void ReleaseUnusedTextures();

    // Deletes every cached texture and empties the cache (before the context
    // goes, or when the owner starts afresh).
    void FreeCache();

    std::array<TTextureItemInfo, Capacity> TexCache;
    int TexCacheCount = 0;
    // Never share a texture; delete one as soon as its last user leaves.
    bool AlwaysNewTex = false;
    // A texture its maker writes again for the next picture of its size: its
    // entry goes as any other, but the texture itself is left to the maker
    // (0: none).
    GLuint KeepOnRemove = 0;
    // Whether an entry holds texId.
    bool Holds(GLuint texId) const;
    // The opaque box of the entry holding texId, as its maker gave it; the box
    // goes with the entry. A texture written again after it was entered
    // (a video) must have its box taken back (an unknown box).
    void SetOpaqueBox(GLuint texId, const TTexOpaqueBox& box);
    TTexOpaqueBox OpaqueBoxOf(GLuint texId) const;

    QString ErrorText;

private:
    void RemoveEntry(int index, bool glCurrent);

    GlTarget& target_;
    TqzPlayClock& clock_;
};
