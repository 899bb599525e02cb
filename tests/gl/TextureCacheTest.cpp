// Raw texture files and the texture cache: sharing by file name, user counts,
// timed release on a frozen clock, bad files failing with nothing left behind.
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
        fileA = WriteRaw(folder, QStringLiteral("~qztmp1.texdat"), 64, 64, 4);
        fileB = WriteRaw(folder, QStringLiteral("~qztmp2.texdat"), 64, 32, 3);
        fileC = WriteRaw(folder, QStringLiteral("~qztmp3.texdat"), 100, 30, 3);
        clock.Freeze(0);
    }

    bool IsTexture(GLuint id)
    {
        GlCurrentGuard guard(target);
        return id != 0 && glIsTexture(id);
    }

    GLuint Acquire(const QString& file, int w, int h, int bpp)
    {
        GLuint id = 0;
        EXPECT_TRUE(cache.AcquireRawTexture(file, w, h, bpp, id)) << cache.ErrorText.toStdString();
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
    const GLuint first = Acquire(fileA, 64, 64, 4);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(cache.TexCacheCount, 1);
    EXPECT_EQ(cache.TexCache[0].RefCount, 1);
    EXPECT_TRUE(cache.TexCache[0].InUse);
    EXPECT_EQ(cache.TexCache[0].ReleaseTime, TqzTextureCache::InUseTime);

    const GLuint second = Acquire(fileA, 64, 64, 4);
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
    EXPECT_EQ(Acquire(fileA, 64, 64, 4), first);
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
    const GLuint first = Acquire(fileA, 64, 64, 4);
    const GLuint second = Acquire(fileA, 64, 64, 4);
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
    const GLuint a = Acquire(fileA, 64, 64, 4);
    const GLuint b = Acquire(fileB, 64, 32, 3);
    const GLuint c = Acquire(fileC, 100, 30, 3);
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
    ASSERT_TRUE(QFile::copy(fileA, upper));
    const GLuint lower = Acquire(fileA, 64, 64, 4);
    const GLuint other = Acquire(upper, 64, 64, 4);
    EXPECT_NE(lower, other);
    EXPECT_EQ(cache.TexCacheCount, 2);
}

TEST_F(TextureCacheTest, DeletedTextureIsNotHandedOut)
{
    const GLuint first = Acquire(fileA, 64, 64, 4);
    {
        GlCurrentGuard guard(target);
        glDeleteTextures(1, &first);  // behind the cache's back
    }
    const GLuint again = Acquire(fileA, 64, 64, 4);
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

TEST_F(TextureCacheTest, UploadedPixelsArriveBottomRowFirst)
{
    // 64 x 64 at 3 bytes: the first file row is the picture's bottom row.
    QByteArray bytes(64 * 64 * 3, '\0');
    for (int x = 0; x < 64; ++x) {
        bytes[x * 3 + 1] = char(255);                      // bottom row green
        bytes[(63 * 64 + x) * 3 + 2] = char(255);          // top row red
    }
    const QString file = folder + QStringLiteral("rows.texdat");
    ASSERT_TRUE(WriteTestFile(file, bytes));
    const GLuint tex = Acquire(file, 64, 64, 3);
    ASSERT_NE(tex, 0u);
    GlCurrentGuard guard(target);
    std::vector<std::uint8_t> texels(64 * 64 * 3);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[1], 255);                 // texture row 0: green
    EXPECT_EQ(texels[(63 * 64) * 3 + 2], 255);  // texture row 63: red
}

TEST_F(TextureCacheTest, BadRawFilesFailCleanly)
{
    struct BadCase {
        const char* name;
        int w, h, bpp;
        qint64 fileW, fileH, fileBpp, delta;  // what is really written
    };
    const BadCase cases[] = {
        {"truncated", 64, 64, 4, 64, 64, 4, -1},
        {"half", 64, 64, 4, 64, 32, 4, 0},
        {"longer", 64, 64, 3, 64, 64, 3, 7},
        {"wrong depth", 64, 64, 4, 64, 64, 3, 0},
        {"empty", 64, 64, 3, 0, 0, 3, 0},
        {"bad depth", 64, 64, 2, 64, 64, 2, 0},
        {"zero width", 0, 64, 3, 64, 64, 3, 0},
        {"negative", -64, -64, 3, 64, 64, 3, 0},
        {"huge", 100000, 100000, 4, 1, 1, 4, 0},
        {"at the size limit", 16384, 16384, 4, 1, 1, 4, 0},
    };
    int n = 0;
    for (const BadCase& c : cases) {
        const QString file = WriteRaw(folder, QStringLiteral("bad%1.texdat").arg(n++), int(c.fileW), int(c.fileH),
                                      int(c.fileBpp), c.delta);
        std::vector<std::uint8_t> pixels{1, 2, 3};
        QString error;
        EXPECT_FALSE(ReadRawTextureFile(file, c.w, c.h, c.bpp, pixels, error)) << c.name;
        EXPECT_TRUE(pixels.empty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;

        GLuint id = 12345;
        EXPECT_FALSE(cache.AcquireRawTexture(file, c.w, c.h, c.bpp, id)) << c.name;
        EXPECT_EQ(id, 0u) << c.name;
        EXPECT_EQ(cache.TexCacheCount, 0) << c.name;
    }
    // Missing files and folders fail the same way.
    std::vector<std::uint8_t> pixels;
    QString error;
    EXPECT_FALSE(ReadRawTextureFile(folder + QStringLiteral("missing.texdat"), 4, 4, 3, pixels, error));
    EXPECT_FALSE(ReadRawTextureFile(folder, 4, 4, 3, pixels, error));
    GLuint id = 0;
    EXPECT_FALSE(cache.AcquireRawTexture(folder + QStringLiteral("missing.texdat"), 64, 64, 3, id));
    EXPECT_EQ(cache.TexCacheCount, 0);
    // The good file still reads.
    ASSERT_TRUE(ReadRawTextureFile(fileB, 64, 32, 3, pixels, error)) << error.toStdString();
    EXPECT_EQ(pixels.size(), 64u * 32 * 3);
    EXPECT_EQ(pixels[5], 5);
}

TEST_F(TextureCacheTest, FailedTextureIsReleased)
{
    // A maker that makes a texture but reports failure: the texture must go.
    GLuint made = 0;
    auto failingMaker = [&](const std::uint8_t*, int, int, int, GLuint& texId) {
        texId = CreateTexture(target, 64, 64, GL_BGRA, nullptr);
        made = texId;
        return false;
    };
    GLuint id = 0;
    EXPECT_FALSE(cache.AcquireRawTexture(fileA, 64, 64, 4, id, failingMaker));
    ASSERT_NE(made, 0u);
    EXPECT_FALSE(IsTexture(made));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(cache.TexCacheCount, 0);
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
    // A full table refuses a raw file too, and makes no texture for it.
    const GLuint last = target.LastTextureId;
    GLuint id = 0;
    EXPECT_FALSE(cache.AcquireRawTexture(fileA, 64, 64, 4, id));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(target.LastTextureId, last);
    // A name that is not a texture is never entered.
    cache.FreeCache();
    EXPECT_EQ(cache.TexCacheCount, 0);
    EXPECT_FALSE(glIsTexture(ids[0]));
    EXPECT_FALSE(cache.AddCachedTexture(QStringLiteral("none"), 0));
    glDeleteTextures(1, &ids.back());
}
