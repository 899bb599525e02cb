// Raw texture files and the texture cache: sharing by file name, user counts,
// timed release on a frozen clock, short and bad files read the way the
// embellishments read them.
#include "gl/EglOffscreenTarget.h"
#include "platform/Folders.h"
#include "gl/GlHelpers.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/TestSupport.h"
#include "gl/TextureCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Writes a raw texture of w x h x bpp bytes (value = low byte of the index).
QString WriteRaw(const QString& folder, const QString& name, int w, int h, int bpp, qint64 sizeDelta = 0)
{
    QByteArray bytes(static_cast<qsizetype>(qint64(w) * h * bpp + sizeDelta), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i & 0xFF);
    const QString path = folder + name;
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
        folder = IncludeTrailingSlash(MakeTestDir(QStringLiteral("texdat")));
        fileA = folder + QStringLiteral("~qztmp1.texdat");
        fileB = folder + QStringLiteral("~qztmp2.texdat");
        fileC = folder + QStringLiteral("~qztmp3.texdat");
        clock.Freeze(0);
    }

    bool IsTexture(GLuint id)
    {
        GlCurrentGuard guard(target);
        return id != 0 && glIsTexture(id);
    }

    // The texture of a file as the embellishments take it: a cached one
    // gains a user, otherwise a new one is made and entered.
    GLuint Acquire(const QString& file)
    {
        GLuint id = 0;
        int index = -1;
        if (cache.FindCachedTexture(file, id, index)) {
            cache.AddUser(index);
            return id;
        }
        const std::vector<std::uint8_t> pixels(64 * 64 * 3, 0);
        GlCurrentGuard guard(target);
        id = CreateTexture(target, 64, 64, GL_BGR, pixels.data());
        EXPECT_TRUE(cache.AddCachedTexture(file, id)) << cache.ErrorText.toStdString();
        return id;
    }

    EglOffscreenTarget target{160, 120};
    TqzPlayClock clock;
    TqzTextureCache cache{target, clock};
    QString folder, fileA, fileB, fileC;
};

} // namespace

TEST_F(TextureCacheTest, SharedTextureCountsItsUsers)
{
    const GLuint first = Acquire(fileA);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(cache.TexCacheCount, 1);
    EXPECT_EQ(cache.TexCache[0].RefCount, 1);
    EXPECT_TRUE(cache.TexCache[0].InUse);
    EXPECT_EQ(cache.TexCache[0].ReleaseTime, TqzTextureCache::InUseTime);

    const GLuint second = Acquire(fileA);
    EXPECT_EQ(second, first);
    EXPECT_EQ(cache.TexCacheCount, 1);
    EXPECT_EQ(cache.TexCache[0].RefCount, 2);

    // Both users leave: the entry waits with no users, stamped with the time.
    clock.Freeze(5000);
    cache.ReleaseCachedTexture(first);
    EXPECT_EQ(cache.TexCache[0].RefCount, 1);
    EXPECT_EQ(cache.TexCache[0].ReleaseTime, TqzTextureCache::InUseTime);
    cache.ReleaseCachedTexture(first);
    EXPECT_EQ(cache.TexCache[0].RefCount, 0);
    EXPECT_EQ(cache.TexCache[0].ReleaseTime, 5000);
    EXPECT_TRUE(IsTexture(first));

    // A third user takes the texture back before it expires.
    clock.Freeze(5500);
    cache.ReleaseUnusedTextures();
    ASSERT_EQ(cache.TexCacheCount, 1);
    EXPECT_EQ(Acquire(fileA), first);
    EXPECT_EQ(cache.TexCache[0].RefCount, 1);
    EXPECT_EQ(cache.TexCache[0].ReleaseTime, TqzTextureCache::InUseTime);

    // Released again; a photo change 1000 ms later removes it and its texture.
    clock.Freeze(6000);
    cache.ReleaseCachedTexture(first);
    clock.Freeze(6999);
    cache.ReleaseUnusedTextures();
    EXPECT_EQ(cache.TexCacheCount, 1);
    clock.Freeze(7000);
    cache.ReleaseUnusedTextures();
    EXPECT_EQ(cache.TexCacheCount, 0);
    EXPECT_FALSE(IsTexture(first));
    EXPECT_FALSE(cache.TexCache[0].InUse);
    EXPECT_TRUE(cache.TexCache[0].FileName.isEmpty());

    // An id nobody holds changes nothing.
    cache.ReleaseCachedTexture(first);
    EXPECT_EQ(cache.TexCacheCount, 0);
}

TEST_F(TextureCacheTest, AlwaysNewTexNeverShares)
{
    cache.AlwaysNewTex = true;
    const GLuint first = Acquire(fileA);
    const GLuint second = Acquire(fileA);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(cache.TexCacheCount, 2);
    // The last user leaving deletes at once.
    cache.ReleaseCachedTexture(first);
    EXPECT_FALSE(IsTexture(first));
    EXPECT_TRUE(IsTexture(second));
    EXPECT_EQ(cache.TexCacheCount, 1);
    EXPECT_EQ(cache.TexCache[0].TexId, second);
    GLuint found = 0;
    int index = -1;
    EXPECT_FALSE(cache.FindCachedTexture(fileA, found, index));
}

TEST_F(TextureCacheTest, OnePassRemovesEveryExpiredEntry)
{
    // A (expired), B (in use), C (expired), in this order.
    const GLuint a = Acquire(fileA);
    const GLuint b = Acquire(fileB);
    const GLuint c = Acquire(fileC);
    ASSERT_EQ(cache.TexCacheCount, 3);
    cache.ReleaseCachedTexture(a);
    cache.ReleaseCachedTexture(c);
    clock.Freeze(1000);
    cache.ReleaseUnusedTextures();
    ASSERT_EQ(cache.TexCacheCount, 1);
    EXPECT_EQ(cache.TexCache[0].TexId, b);
    EXPECT_EQ(cache.TexCache[0].FileName, fileB);
    EXPECT_FALSE(IsTexture(a));
    EXPECT_FALSE(IsTexture(c));
    EXPECT_TRUE(IsTexture(b));
    // The slots behind the count are cleared.
    EXPECT_EQ(cache.TexCache[1].TexId, 0u);
    EXPECT_EQ(cache.TexCache[2].TexId, 0u);

    // Age is an unsigned difference: a release stamped "later" than now (the
    // clock was reset) counts as old.
    cache.ReleaseCachedTexture(b);
    EXPECT_EQ(cache.TexCache[0].ReleaseTime, 1000);
    clock.Freeze(10);
    cache.ReleaseUnusedTextures();
    EXPECT_EQ(cache.TexCacheCount, 0);
}

TEST_F(TextureCacheTest, NamesCompareWithLetterCase)
{
    QString upper = fileA;
    upper.replace(QStringLiteral("qztmp"), QStringLiteral("QZTMP"));
    const GLuint lower = Acquire(fileA);
    const GLuint other = Acquire(upper);
    EXPECT_NE(lower, other);
    EXPECT_EQ(cache.TexCacheCount, 2);
}

TEST_F(TextureCacheTest, DeletedTextureIsNotHandedOut)
{
    const GLuint first = Acquire(fileA);
    {
        GlCurrentGuard guard(target);
        glDeleteTextures(1, &first);  // behind the cache's back
    }
    const GLuint again = Acquire(fileA);
    EXPECT_NE(again, first);
    EXPECT_TRUE(IsTexture(again));
    EXPECT_EQ(cache.TexCacheCount, 2);
    // The stale entry goes once its user leaves and its time is up.
    cache.ReleaseCachedTexture(first);
    clock.Freeze(2000);
    cache.ReleaseUnusedTextures();
    ASSERT_EQ(cache.TexCacheCount, 1);
    EXPECT_EQ(cache.TexCache[0].TexId, again);
}

// The embellishments' reader: a short, long, empty or missing file gives the
// stated size with zeros where the file has no bytes; only a size out of
// range is refused.
TEST(RawTextureFile, ShortFilesReadAsZerosBadSizesAreRefused)
{
    const QString folder = IncludeTrailingSlash(MakeTestDir(QStringLiteral("texdat")));
    struct RawCase {
        const char* name;
        int w, h, bpp;
        qint64 fileW, fileH, fileBpp, delta;  // what is really written
        bool read;
    };
    const RawCase cases[] = {
        {"whole", 64, 32, 3, 64, 32, 3, 0, true},
        {"truncated", 64, 64, 4, 64, 64, 4, -1, true},
        {"half", 64, 64, 4, 64, 32, 4, 0, true},
        {"longer", 64, 64, 3, 64, 64, 3, 7, true},
        {"empty", 64, 64, 3, 0, 0, 3, 0, true},
        {"bad depth", 64, 64, 2, 64, 64, 2, 0, false},
        {"zero width", 0, 64, 3, 64, 64, 3, 0, false},
        {"negative", -64, -64, 3, 64, 64, 3, 0, false},
        {"huge", 100000, 100000, 4, 1, 1, 4, 0, false},
    };
    int n = 0;
    for (const RawCase& c : cases) {
        const QString file = WriteRaw(folder, QStringLiteral("raw%1.texdat").arg(n++), int(c.fileW), int(c.fileH),
                                      int(c.fileBpp), c.delta);
        std::vector<std::uint8_t> pixels{1, 2, 3};
        QString error;
        ASSERT_EQ(ReadRawTextureZeroFilled(file, c.w, c.h, c.bpp, pixels, error), c.read) << c.name;
        if (!c.read) {
            EXPECT_TRUE(pixels.empty()) << c.name;
            EXPECT_FALSE(error.isEmpty()) << c.name;
            continue;
        }
        const std::size_t stated = std::size_t(c.w) * std::size_t(c.h) * std::size_t(c.bpp);
        const std::size_t inFile = std::min<std::size_t>(stated, std::size_t(std::max<qint64>(
                                                                     0, c.fileW * c.fileH * c.fileBpp + c.delta)));
        ASSERT_EQ(pixels.size(), stated) << c.name;
        for (std::size_t i = 0; i < stated; ++i)
            ASSERT_EQ(pixels[i], i < inFile ? (i & 0xFF) : 0u) << c.name << " byte " << i;
    }
    // A missing file and a folder read as zeros.
    for (const QString& missing : {folder + QStringLiteral("missing.texdat"), folder}) {
        std::vector<std::uint8_t> pixels;
        QString error;
        ASSERT_TRUE(ReadRawTextureZeroFilled(missing, 4, 4, 3, pixels, error));
        EXPECT_EQ(pixels, std::vector<std::uint8_t>(48, 0));
    }
}

TEST_F(TextureCacheTest, TableIsBoundedAtItsCapacity)
{
    GlCurrentGuard guard(target);
    std::vector<GLuint> ids(TqzTextureCache::Capacity + 1);
    glGenTextures(static_cast<GLsizei>(ids.size()), ids.data());
    for (GLuint id : ids) {
        glBindTexture(GL_TEXTURE_2D, id);  // makes each name a texture
    }
    for (int i = 0; i < TqzTextureCache::Capacity; ++i)
        ASSERT_TRUE(cache.AddCachedTexture(QStringLiteral("f%1").arg(i), ids[i])) << i;
    EXPECT_EQ(cache.TexCacheCount, TqzTextureCache::Capacity);
    EXPECT_FALSE(cache.AddCachedTexture(QStringLiteral("one more"), ids.back()));
    EXPECT_EQ(cache.TexCacheCount, TqzTextureCache::Capacity);
    // A name that is not a texture is never entered.
    cache.FreeCache();
    EXPECT_EQ(cache.TexCacheCount, 0);
    EXPECT_FALSE(glIsTexture(ids[0]));
    EXPECT_FALSE(cache.AddCachedTexture(QStringLiteral("none"), 0));
    glDeleteTextures(1, &ids.back());
}
