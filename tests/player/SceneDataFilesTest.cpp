/*
 * Checks the temporary files that carry a scene's photos and background to the drawing engine, in
 * two layouts: WriteStageFile with an entry and optional mask per photo, and WriteSceneFile with
 * square textures. The fixture fills an album and an option, the writers produce a file,
 * ParseScene takes it apart, and ffmpeg decodes the embedded pictures so that single pixels can be
 * checked. Both writers start at a photo index passed by reference and move it past the photos
 * they stored. The last test hands the files to the engine's own loaders.
 */
#include "scenes/SceneDataFiles.h"

#include "tests/player/PlayerTestSupport.h"

#include "gl/qzSlideClass.h"
#include "media/GifFrames.h"
#include "album/AppState.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardFlow.h"
#include "enhanced/WizardSettings.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

// ParseScene copies file bytes straight over these two structs, so their layout has to equal the
// file's. The entry is five 4-byte fields; the odd size 349 means the record has no padding.
static_assert(sizeof(TScenePhotoEntry) == 20);
static_assert(offsetof(TScenePhotoEntry, JpegSize) == 0);
static_assert(offsetof(TScenePhotoEntry, Width) == 4);
static_assert(offsetof(TScenePhotoEntry, Height) == 8);
static_assert(offsetof(TScenePhotoEntry, HasMask) == 12);
static_assert(offsetof(TScenePhotoEntry, MaskSize) == 16);
static_assert(sizeof(TSceneBackRecord) == 349);

namespace {

// A scene data file taken apart again; Whole is false when a part is cut
// short or bytes are left over.
struct ParsedScene {
    bool Whole = false;
    TSceneBackRecord Record{};
    QByteArray Media;
    struct Photo {
        TScenePhotoEntry Entry{};
        QByteArray Jpeg;
        QByteArray Mask;
    };
    std::vector<Photo> Photos;
};

// Reads the fixed record, then the media bytes, then ImageCount photos. On the first part that
// does not fit it returns what it has so far with Whole still false, so callers check Whole before
// relying on the photos.
ParsedScene ParseScene(const QByteArray& bytes, bool stage)
{
    ParsedScene p;
    qsizetype at = 0;
    // Copies and moves on only if the whole part is there; a failed call leaves the position
    // alone.
    auto take = [&](void* dest, qsizetype size) {
        if (size < 0 || at + size > bytes.size())
            return false;
        std::memcpy(dest, bytes.constData() + at, static_cast<std::size_t>(size));
        at += size;
        return true;
    };
    auto takeBytes = [&](qsizetype size, QByteArray& out) {
        if (size < 0 || at + size > bytes.size())
            return false;
        out = bytes.mid(at, size);
        at += size;
        return true;
    };
    if (!take(&p.Record, sizeof p.Record))
        return p;
    // A background kept by name has HasMedia 1 but MediaSize 0, and then the photos follow the
    // record directly.
    if (p.Record.HasMedia == 1 && p.Record.MediaSize > 0 && !takeBytes(p.Record.MediaSize, p.Media))
        return p;
    for (std::uint32_t i = 0; i < p.Record.ImageCount; ++i) {
        ParsedScene::Photo photo;
        if (stage) {
            // Stage layout per photo: the 20-byte entry, the JPEG, then the mask. Without a mask
            // its size is 0 and nothing is taken.
            if (!take(&photo.Entry, sizeof photo.Entry) || !takeBytes(photo.Entry.JpegSize, photo.Jpeg)
                || !takeBytes(photo.Entry.MaskSize, photo.Mask))
                return p;
        } else {
            // Square layout per photo: only a 4-byte size and the JPEG.
            std::uint32_t size = 0;
            if (!take(&size, sizeof size) || !takeBytes(size, photo.Jpeg))
                return p;
        }
        p.Photos.push_back(photo);
    }
    // Leftover bytes count as an error too, so a wrong size field cannot go unnoticed at the end
    // of the file.
    p.Whole = at == bytes.size();
    return p;
}

// A file that cannot be opened gives an empty array, which ParseScene then reports as not whole
// because the record is missing.
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture decoded by ffmpeg into raw pixels of pixFmt ("rgb24", "gray").
struct Decoded {
    int Width = 0;
    int Height = 0;
    int Channels = 3;
    QByteArray Pixels;
    // Rows lie end to end without padding, so pixel (x, y) starts at (y x Width + x) x Channels.
    // The uchar casts matter where char is signed: a channel of 200 would otherwise turn negative.
    // Coordinates are not checked and must lie inside the picture.
    QColor At(int x, int y) const
    {
        const char* p = Pixels.constData() + (static_cast<qsizetype>(y) * Width + x) * Channels;
        if (Channels == 1)
            return QColor(static_cast<uchar>(p[0]), static_cast<uchar>(p[0]), static_cast<uchar>(p[0]));
        return QColor(static_cast<uchar>(p[0]), static_cast<uchar>(p[1]), static_cast<uchar>(p[2]));
    }
    // At copies the single grey channel to red, green and blue, so red alone is enough.
    int Grey(int x, int y) const { return At(x, y).red(); }
};

::testing::AssertionResult FfmpegDecode(const QString& dir, const QByteArray& bytes, const QString& ext, bool grey,
                                        Decoded& out)
{
    // A running number gives each decode its own file name, so several pictures can be decoded in
    // one test without overwriting each other.
    static int n = 0;
    const QString file = dir + QStringLiteral("/decode%1").arg(++n) + ext;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
    f.close();
    QByteArray probe;
    // Asks for the size first, because the raw pixels that follow carry none. The answer is one
    // line such as 512,256.
    if (RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                               "stream=width,height", "-of", "csv=p=0", file},
                   &probe)
        != 0)
        return ::testing::AssertionFailure() << "ffprobe refuses " << file.toStdString();
    const QList<QByteArray> wh = probe.trimmed().split(',');
    if (wh.size() != 2)
        return ::testing::AssertionFailure() << "ffprobe says " << probe.toStdString();
    out.Width = wh[0].toInt();
    out.Height = wh[1].toInt();
    out.Channels = grey ? 1 : 3;
    // Takes one frame and writes it to standard output, where it is collected in Pixels.
    if (RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                                              "-pix_fmt", grey ? "gray" : "rgb24", "-"},
                   &out.Pixels)
        != 0)
        return ::testing::AssertionFailure() << "ffmpeg cannot decode " << file.toStdString();
    // At relies on this exact size: a 512 x 256 picture in rgb24 must give 512 x 256 x 3 = 393216
    // bytes.
    if (out.Pixels.size() != static_cast<qsizetype>(out.Width) * out.Height * out.Channels)
        return ::testing::AssertionFailure() << "ffmpeg gave " << out.Pixels.size() << " bytes for " << out.Width
                                             << " x " << out.Height;
    return ::testing::AssertionSuccess();
}

// The default tolerance of 12 per channel absorbs what JPEG changes in a flat colour.
bool Near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor PadWhite(255, 255, 255);
const QColor PhotoRed(200, 30, 30);

class SceneDataFilesTest : public PlayerAlbumTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the album is filled on top of its setup. Each test
        // then starts with 12 photos, a zeroed option and 4 photos wanted.
        PlayerAlbumTest::SetUp();
        SetPhotos(12);
        option = TSceneOption{};
        option.PicCnt = 4;
    }

    QString File(const QString& name = QStringLiteral("scene.tmp")) const { return dir + QLatin1Char('/') + name; }

    // Photos of the given sizes, red.
    void SizedPhotos(std::initializer_list<QSize> sizes)
    {
        std::vector<QSize> s(sizes);
        SetPhotos(static_cast<int>(s.size()), [&](int i) {
            return SolidAlbumPhoto(s[static_cast<std::size_t>(i)].width(), s[static_cast<std::size_t>(i)].height(),
                                   PhotoRed, QStringLiteral("Photo %1").arg(i + 1));
        });
        // The count follows the album, so a write from index 0 stores every one of these photos.
        option.PicCnt = static_cast<int>(s.size());
    }

    // Writes with the no-dialog flag set, so an animated background is not offered for conversion
    // here; tests about the offer call WriteStageFile themselves. The moved index stays local.
    // Failures are recorded but do not stop the caller, which still gets the parsed remains.
    ParsedScene WriteStage(int start = 0, bool withMask = true, const TSceneFileHooks& hooks = {})
    {
        int index = start;
        EXPECT_TRUE(WriteStageFile(File(), option, withMask, true, index, hooks));
        ParsedScene p = ParseScene(ReadAll(File()), true);
        EXPECT_TRUE(p.Whole);
        return p;
    }
    // The square counterpart of WriteStage, parsed with the shorter photo layout.
    ParsedScene WriteSquare(int start = 0)
    {
        int index = start;
        EXPECT_TRUE(WriteSceneFile(File(), option, index, true, TSceneFileHooks{}));
        ParsedScene p = ParseScene(ReadAll(File()), false);
        EXPECT_TRUE(p.Whole);
        return p;
    }

    // A still background picture of w x h under the test folder.
    QString Background(const QString& name, int w, int h, QImage::Format format = QImage::Format_RGB888)
    {
        const QString path = File(name);
        QImage image(w, h, format);
        image.fill(QColor(90, 90, 90));
        if (name.endsWith(QLatin1String(".bmp")))
            EXPECT_TRUE(SaveBmpFile(Bitmap::FromQImage(image, format == QImage::Format_ARGB32 ? PixelFormat::pf32bit
                                                                                               : PixelFormat::pf24bit),
                                    path));
        else
            EXPECT_TRUE(image.save(path, name.endsWith(QLatin1String(".png")) ? "PNG" : "JPG", 90));
        return path;
    }
    // An animated GIF of two frames.
    QString AnimatedGif(int w, int h)
    {
        const QString path = File(QStringLiteral("moving.gif"));
        EXPECT_EQ(RunProgram(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-y", "-f", "lavfi", "-i",
                              QStringLiteral("testsrc=size=%1x%2:rate=5:duration=0.4").arg(w).arg(h), path}),
                  0);
        return path;
    }

    TSceneOption option{};
};

}  // namespace

// Reads the fields at literal byte offsets and not through the struct, so a field moved in
// TSceneBackRecord shows up here even if the writer moves with it.
TEST_F(SceneDataFilesTest, RecordFieldsComeFromTheOptionAtTheirOffsets)
{
    option.BackColor = 0x00112233;
    option.BackColor2 = 0x00445566;
    option.DeskAlpha = 50;
    option.DeskCor1 = 0x00778899;
    option.DeskCor2 = 0x00AABBCC;
    option.BackType = 0x0103;
    option.RcSpeed = -30;
    option.FrBackHide = 1;
    option.PicCnt = 8;
    // Starting at photo 9 of 12 leaves 3, although the option asks for 8; the index ends at 12.
    int index = 9;
    ASSERT_TRUE(WriteStageFile(File(), option, true, true, index, TSceneFileHooks{}));
    EXPECT_EQ(index, 12);
    const QByteArray bytes = ReadAll(File());
    ASSERT_GE(bytes.size(), 349);
    // Copies the four bytes because some fields, such as the one at 69, do not lie on a 4-byte
    // boundary.
    auto u32 = [&](int at) {
        std::uint32_t v;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    EXPECT_EQ(u32(0), 0x00112233u);
    EXPECT_EQ(u32(4), 0x00445566u);
    float alpha;
    std::memcpy(&alpha, bytes.constData() + 32, 4);
    // The option holds a percentage and the file a fraction: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(alpha, 0.5f);
    EXPECT_EQ(u32(36), 0x00778899u);
    EXPECT_EQ(u32(40), 0x00AABBCCu);
    // Only the low byte of 0x0103 goes into the file, which is 3.
    EXPECT_EQ(static_cast<uchar>(bytes[68]), 3);
    EXPECT_EQ(static_cast<std::int32_t>(u32(69)), -30);
    EXPECT_EQ(bytes[73], 0);   // no background
    EXPECT_EQ(bytes[74], 1);
    EXPECT_EQ(u32(345), 3u);   // three photos were left
    // The colour components are the reader's: zero in the file, as is all the media part.
    for (int at : {8, 20, 31, 44, 56, 67, 75, 79, 83, 84, 85, 89, 200, 344})
        EXPECT_EQ(bytes[at], 0) << at;
    const ParsedScene p = ParseScene(bytes, true);
    EXPECT_TRUE(p.Whole);
    EXPECT_EQ(p.Photos.size(), 3u);
}

TEST_F(SceneDataFilesTest, PhotoCountIsClippedToTheAlbumAndMovesTheIndex)
{
    struct Case {
        int Start, PicCnt, Count, After;
    };
    // The stored count is the smaller of PicCnt and the photos left: from 9 that is 12 - 9 = 3,
    // and from 5 the 7 wanted fit exactly. Starting at 12, the end of the album, is valid and
    // gives a whole file with no photos.
    for (const Case c : {Case{9, 8, 3, 12}, {0, 4, 4, 4}, {5, 7, 7, 12}, {12, 4, 0, 12}, {3, 0, 0, 3}}) {
        option.PicCnt = c.PicCnt;
        for (bool stage : {false, true}) {
            int index = c.Start;
            const bool ok = stage ? WriteStageFile(File(), option, true, true, index, TSceneFileHooks{})
                                  : WriteSceneFile(File(), option, index, true, TSceneFileHooks{});
            ASSERT_TRUE(ok) << c.Start << " " << c.PicCnt;
            EXPECT_EQ(index, c.After) << c.Start << " " << c.PicCnt;
            const ParsedScene p = ParseScene(ReadAll(File()), stage);
            EXPECT_TRUE(p.Whole);
            EXPECT_EQ(p.Record.ImageCount, static_cast<std::uint32_t>(c.Count));
        }
    }
}

TEST_F(SceneDataFilesTest, WritersFailWithoutTouchingTheIndex)
{
    int index = 2;
    EXPECT_FALSE(WriteStageFile(dir + QStringLiteral("/no/such/folder/s.tmp"), option, true, true, index, {}));
    EXPECT_FALSE(WriteSceneFile(dir + QStringLiteral("/no/such/folder/s.tmp"), option, index, true, {}));
    EXPECT_EQ(index, 2);
    index = -1;
    EXPECT_FALSE(WriteStageFile(File(), option, true, true, index, {}));
    // 12 would still be accepted as the end of the album, so 13 is the first start too high, as -1
    // is the first too low.
    index = 13;
    EXPECT_FALSE(WriteSceneFile(File(), option, index, true, {}));
    EXPECT_EQ(index, 13);
}

TEST_F(SceneDataFilesTest, ProgressCountsEveryPhotoAndAFailingDisplayIsIgnored)
{
    std::vector<std::pair<int, int>> seen;
    TSceneFileHooks hooks;
    hooks.Progress = [&](int done, int total) {
        seen.emplace_back(done, total);
        // Thrown after the call has been noted, on each call. The write must still succeed and
        // keep reporting.
        throw std::runtime_error("no progress bar");
    };
    option.PicCnt = 3;
    int index = 0;
    ASSERT_TRUE(WriteStageFile(File(), option, true, true, index, hooks));
    // Three photos give four calls: one with 0 before the first photo is done, then one after
    // each.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

// Under the program's scaling setting; the stage test below takes both.
TEST_F(SceneDataFilesTest, SquareTexturesCropOrPadThePhoto)
{
    struct Case {
        QSize Photo;
        bool ShowAll;
        int Side;
        int WhiteTop;   // rows of padding at the top of the texture
    };
    // With the whole photo shown, 400 x 300 fills 512 across and 300 x 512 / 400 = 384 down, which
    // leaves (512 - 384) / 2 = 64 white rows above and below. The side is not simply the longer
    // edge rounded up: 200 x 100 gives 256, but 1100 x 1024 gives 1024 and not 2048.
    for (const Case c : {Case{{400, 300}, true, 512, 64}, Case{{400, 300}, false, 512, 0},
                         Case{{300, 400}, true, 512, 0}, Case{{1600, 1050}, false, 2048, 0},
                         Case{{200, 100}, false, 256, 0}, Case{{1100, 1024}, false, 1024, 0}}) {
        SizedPhotos({c.Photo});
        option.ShowAllPhoto = c.ShowAll ? 1 : 0;
        const ParsedScene p = WriteSquare();
        ASSERT_EQ(p.Photos.size(), 1u);
        Decoded d;
        ASSERT_TRUE(FfmpegDecode(dir, p.Photos[0].Jpeg, QStringLiteral(".jpg"), false, d));
        EXPECT_EQ(d.Width, c.Side) << c.Photo.width() << "x" << c.Photo.height();
        EXPECT_EQ(d.Height, c.Side);
        const int mid = c.Side / 2;
        EXPECT_TRUE(Near(d.At(mid, mid), PhotoRed)) << c.Photo.width();
        if (c.WhiteTop > 0) {
            // Samples lie 4 pixels to either side of the edge, because JPEG blurs the edge itself.
            // For 64 rows these are row 60, row 68 and, at the bottom, row 452, where the padding
            // starts at 448.
            EXPECT_TRUE(Near(d.At(mid, c.WhiteTop - 4), PadWhite));
            EXPECT_TRUE(Near(d.At(mid, c.WhiteTop + 4), PhotoRed));
            EXPECT_TRUE(Near(d.At(mid, c.Side - c.WhiteTop + 4), PadWhite));
        } else if (c.ShowAll) {
            // A portrait photo is padded at the sides.
            EXPECT_TRUE(Near(d.At(4, mid), PadWhite));
            EXPECT_TRUE(Near(d.At(mid, 4), PhotoRed));
        } else {
            // When cropped, the photo reaches into the corner, so there is no padding.
            EXPECT_TRUE(Near(d.At(2, 2), PhotoRed));
        }
    }
}

TEST_F(SceneDataFilesTest, StageTexturesArePowersOfTwoWithTheTallerHeightBound)
{
    struct Case {
        QSize Photo, Texture;
    };
    // Widths go up to the next power of two, so 1025 becomes 2048. Heights do the same except just
    // above 1024: 1050 and 1080 stay at 1024, and 1081 is the first here to take 2048.
    for (const Case c : {Case{{1600, 1050}, {2048, 1024}}, Case{{300, 200}, {512, 256}},
                         Case{{1024, 1080}, {1024, 1024}}, Case{{1025, 1081}, {2048, 2048}},
                         Case{{256, 257}, {256, 512}}}) {
        SizedPhotos({c.Photo});
        const ParsedScene p = WriteStage();
        ASSERT_EQ(p.Photos.size(), 1u);
        const TScenePhotoEntry& e = p.Photos[0].Entry;
        // The entry keeps the photo's own size, because the texture is stretched: 1600 x 1050 is
        // stored as 2048 x 1024 and its true proportions could not be recovered from that.
        EXPECT_EQ(e.Width, c.Photo.width());
        EXPECT_EQ(e.Height, c.Photo.height());
        EXPECT_EQ(e.JpegSize, static_cast<std::uint32_t>(p.Photos[0].Jpeg.size()));
        EXPECT_EQ(e.HasMask, 1);
        Decoded d;
        ASSERT_TRUE(FfmpegDecode(dir, p.Photos[0].Jpeg, QStringLiteral(".jpg"), false, d));
        EXPECT_EQ(QSize(d.Width, d.Height), c.Texture) << c.Photo.width() << "x" << c.Photo.height();
        EXPECT_TRUE(Near(d.At(d.Width / 2, d.Height / 2), PhotoRed));
        // The rim mask is the texture's size: a black 3-pixel rim round white.
        Decoded m;
        ASSERT_TRUE(FfmpegDecode(dir, p.Photos[0].Mask, QStringLiteral(".gif"), true, m));
        EXPECT_EQ(QSize(m.Width, m.Height), c.Texture);
        const int w = m.Width;
        const int h = m.Height;
        // The outermost and the third pixel are taken on all four sides. Grey values are not
        // negative, so a sum of 0 means that all four are black.
        for (int i : {0, 2})
            EXPECT_EQ(m.Grey(i, h / 2) + m.Grey(w - 1 - i, h / 2) + m.Grey(w / 2, i) + m.Grey(w / 2, h - 1 - i), 0);
        // 3 and w - 4 are the first pixels inside the rim, so this fixes its width at exactly 3.
        for (QPoint at : {QPoint(3, 3), QPoint(w - 4, h - 4), QPoint(w / 2, h / 2), QPoint(3, h - 4)})
            EXPECT_EQ(m.Grey(at.x(), at.y()), 255) << at.x() << "," << at.y();
    }
}

TEST_F(SceneDataFilesTest, WhiteBorderOnlyWhenTheCheckOptionIsShownAndChecked)
{
    SizedPhotos({{500, 400}});
    struct Case {
        int Visible, Checked;
        bool Border;
    };
    // Both ways of scaling to the texture: smooth drawing and the cubic shrink.
    const bool saved = AutoScalePhoto;
    for (bool smooth : {true, false}) {
        AutoScalePhoto = smooth;
        SCOPED_TRACE(smooth ? "smooth drawing" : "cubic shrink");
        // Either flag alone must not draw the border.
        for (const Case c : {Case{1, 1, true}, {0, 1, false}, {1, 0, false}}) {
            option.Set2Visible = static_cast<std::uint8_t>(c.Visible);
            option.Set2Checked = static_cast<std::uint8_t>(c.Checked);
            const ParsedScene p = WriteStage();
            ASSERT_EQ(p.Photos.size(), 1u);
            Decoded d;
            ASSERT_TRUE(FfmpegDecode(dir, p.Photos[0].Jpeg, QStringLiteral(".jpg"), false, d));
            ASSERT_EQ(QSize(d.Width, d.Height), QSize(512, 512));
            // b = trunc(500 x 0.02 + 0.5) = 10 photo pixels, about 10 texture pixels across, 13 down.
            EXPECT_EQ(Near(d.At(4, 256), PadWhite), c.Border) << c.Visible << c.Checked;
            EXPECT_EQ(Near(d.At(256, 6), PadWhite), c.Border);
            EXPECT_TRUE(Near(d.At(20, 256), PhotoRed));
            EXPECT_TRUE(Near(d.At(256, 256), PhotoRed));
        }
    }
    AutoScalePhoto = saved;
}

TEST_F(SceneDataFilesTest, PhotoThatCannotBePreparedIsStoredUnchanged)
{
    SizedPhotos({{64, 48}, {64, 48}});
    const QByteArray broken("not a picture at all");
    // Replaces only the second photo's bytes; the first stays good and shows that one bad photo
    // does not spoil the rest.
    Photos[1].Photo = broken;
    const ParsedScene stage = WriteStage();
    ASSERT_EQ(stage.Photos.size(), 2u);
    EXPECT_EQ(stage.Photos[1].Jpeg, broken);
    EXPECT_EQ(stage.Photos[1].Entry.JpegSize, static_cast<std::uint32_t>(broken.size()));
    // Masks were asked for, but a photo stored unchanged gets none, so its entry must not announce
    // one.
    EXPECT_EQ(stage.Photos[1].Entry.HasMask, 0);
    EXPECT_EQ(stage.Photos[1].Entry.MaskSize, 0u);
    const ParsedScene square = WriteSquare();
    ASSERT_EQ(square.Photos.size(), 2u);
    EXPECT_EQ(square.Photos[1].Jpeg, broken);
    // Without masks the entry's mask bytes stay 0.
    const ParsedScene plain = WriteStage(0, false);
    EXPECT_EQ(plain.Photos[0].Entry.HasMask, 0);
    EXPECT_TRUE(plain.Photos[0].Mask.isEmpty());
}

// Photos are made ready on worker threads, several at once, while the file
// is written in album order: the bytes are those of one photo at a time, and
// a photo that cannot be prepared keeps its place, stored as it was.
TEST_F(SceneDataFilesTest, WorkersWriteTheSameFileInAlbumOrder)
{
    // The sizes are mixed so that photos take different times to prepare. The empty size marks the
    // photo that will hold bytes no decoder accepts.
    const QSize sizes[] = {{640, 480}, {300, 200}, {0, 0}, {1200, 900}, {257, 513}, {520, 300}, {90, 60}, {1025, 700}};
    const QByteArray broken("no picture in here");
    SetPhotos(static_cast<int>(std::size(sizes)), [&](int i) {
        const QSize s = sizes[i];
        // An empty size is raised to 1 x 1 so that a photo can be built at all before its bytes
        // are replaced. Hues 40 degrees apart, from 0 to 280, let each texture be told from its
        // neighbours.
        TPhotoHeader1 photo = SolidAlbumPhoto(std::max(s.width(), 1), std::max(s.height(), 1),
                                              QColor::fromHsv(i * 40, 200, 200), QStringLiteral("Photo %1").arg(i + 1));
        if (s.isEmpty())
            photo.Photo = broken;
        return photo;
    });
    option.PicCnt = static_cast<int>(std::size(sizes));
    struct Case {
        const char* name;
        bool stage, smooth, border, mask, showAll;
    };
    const Case cases[] = {
        {"stage, smooth, border, masks", true, true, true, true, false},
        {"stage, cubic, no border, no masks", true, false, false, false, false},
        {"square, smooth, whole photo", false, true, false, false, true},
        {"square, cubic, centre", false, false, false, false, false},
    };
    const bool saved = AutoScalePhoto;
    for (const Case& c : cases) {
        AutoScalePhoto = c.smooth;
        option.Set2Visible = c.border ? 1 : 0;
        option.Set2Checked = c.border ? 1 : 0;
        option.ShowAllPhoto = c.showAll ? 1 : 0;
        QByteArray files[2];
        // The run with 0 workers is the reference and goes to files[0]; the run with 3 goes to
        // files[1].
        for (int workers : {0, 3}) {
            TSceneFileHooks hooks;
            hooks.Workers = static_cast<std::size_t>(workers);
            std::vector<int> done;
            // The list has no lock, so this depends on progress calls not overlapping even when
            // workers are running.
            hooks.Progress = [&](int d, int) { done.push_back(d); };
            int index = 0;
            const bool written = c.stage ? WriteStageFile(File(), option, c.mask, true, index, hooks)
                                         : WriteSceneFile(File(), option, index, true, hooks);
            ASSERT_TRUE(written) << c.name << ", workers " << workers;
            EXPECT_EQ(index, option.PicCnt) << c.name;
            // Eight photos give 0 to 8 without gaps or swaps, and the photo that cannot be
            // prepared counts like the others.
            EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << c.name << ", workers " << workers;
            files[workers > 0] = ReadAll(File());
        }
        // Compared inside EXPECT_TRUE so that a failure does not print two whole files.
        EXPECT_TRUE(files[0] == files[1]) << c.name;
        const ParsedScene p = ParseScene(files[1], c.stage);
        ASSERT_TRUE(p.Whole) << c.name;
        ASSERT_EQ(p.Photos.size(), std::size(sizes)) << c.name;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            if (sizes[i].isEmpty()) {
                EXPECT_EQ(p.Photos[i].Jpeg, broken) << c.name;
                continue;
            }
            if (c.stage) {
                EXPECT_EQ(QSize(p.Photos[i].Entry.Width, p.Photos[i].Entry.Height), sizes[i]) << c.name << " " << i;
                EXPECT_EQ(p.Photos[i].Entry.HasMask, c.mask ? 1 : 0) << c.name << " " << i;
            }
            // Each texture holds its own photo's colour.
            Decoded d;
            ASSERT_TRUE(FfmpegDecode(dir, p.Photos[i].Jpeg, QStringLiteral(".jpg"), false, d)) << c.name << " " << i;
            // The centre is free of border, padding and cropping in all four cases.
            EXPECT_TRUE(Near(d.At(d.Width / 2, d.Height / 2), QColor::fromHsv(static_cast<int>(i) * 40, 200, 200)))
                << c.name << " " << i;
        }
    }
    AutoScalePhoto = saved;
}

TEST_F(SceneDataFilesTest, StillBackgroundsBecomeEmbeddedTextures)
{
    struct Case {
        QString Name;
        QSize Size;
        QImage::Format Format;
        int TextureReady;
        QString StoredExt;
        QSize Texture;
    };
    // Tile differs between 300 x 299, which has 89700 pixels, and 300 x 300 with 90000, yet the
    // longer 700 x 100 with 70000 still gets 1. JPEG and 24-bit BMP are stored as .jpg, while a
    // 32-bit BMP stays .bmp. Each side of the texture goes up to a power of two: 33 x 31 becomes
    // 64 x 32.
    const Case cases[] = {
        {"back.jpg", {300, 299}, QImage::Format_RGB888, 1, ".jpg", {512, 512}},
        {"back2.jpg", {300, 300}, QImage::Format_RGB888, 0, ".jpg", {512, 512}},
        {"back.jpeg", {40, 20}, QImage::Format_RGB888, 1, ".jpg", {64, 32}},
        {"back24.bmp", {700, 100}, QImage::Format_RGB888, 1, ".jpg", {1024, 128}},
        {"back32.bmp", {33, 31}, QImage::Format_ARGB32, 1, ".bmp", {64, 32}},
    };
    for (const Case& c : cases) {
        const QString path = Background(c.Name, c.Size.width(), c.Size.height(), c.Format);
        option.UseBkPic = 1;
        ASSERT_TRUE(option.BkPic.Set(path));
        const ParsedScene p = WriteStage();
        const TSceneBackRecord& r = p.Record;
        EXPECT_EQ(r.HasMedia, 1) << c.Name.toStdString();
        EXPECT_EQ(r.Tile, c.TextureReady) << c.Name.toStdString();
        EXPECT_EQ(r.IsVideo, 0);
        // The record keeps the size of the source picture, not that of the embedded texture.
        EXPECT_EQ(r.MediaWidth, c.Size.width());
        EXPECT_EQ(r.MediaHeight, c.Size.height());
        EXPECT_EQ(r.MediaSize, static_cast<std::uint32_t>(p.Media.size()));
        const QString stored = r.MediaName.Get();
        EXPECT_TRUE(stored.endsWith(c.StoredExt)) << stored.toStdString();
        // Only the extension may change; folder and base name stay those of the source.
        EXPECT_EQ(stored.left(stored.lastIndexOf('.')), path.left(path.lastIndexOf('.')));
        Decoded d;
        ASSERT_TRUE(FfmpegDecode(dir, p.Media, c.StoredExt, false, d));
        EXPECT_EQ(QSize(d.Width, d.Height), c.Texture) << c.Name.toStdString();
        EXPECT_TRUE(Near(d.At(d.Width / 2, d.Height / 2), QColor(90, 90, 90)));
    }
}

TEST_F(SceneDataFilesTest, BackgroundsThatCannotBeUsedAreDropped)
{
    const QString png = File(QStringLiteral("back.png"));
    ASSERT_TRUE(WriteTestFile(png, "not a picture, whatever its name"));
    QFile broken(File(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Opens with the two bytes that start a JPEG, so a look at the first bytes alone would take it
    // for one.
    broken.write("\xFF\xD8 this is not a JPEG");
    broken.close();
    for (const QString& path : {png, File(QStringLiteral("missing.jpg")), broken.fileName(), QString()}) {
        option.UseBkPic = 1;
        ASSERT_TRUE(option.BkPic.Set(path));
        const ParsedScene p = WriteStage();
        EXPECT_EQ(p.Record.HasMedia, 0) << path.toStdString();
        EXPECT_EQ(p.Record.MediaSize, 0u);
        EXPECT_TRUE(p.Record.MediaName.Get().isEmpty());
        // A background that cannot be used does not fail the write: the record reports none and
        // the four photos are still stored.
        EXPECT_EQ(p.Photos.size(), 4u);
    }
    // Not used at all: nothing measured even for a good picture.
    option.UseBkPic = 0;
    ASSERT_TRUE(option.BkPic.Set(Background(QStringLiteral("good.jpg"), 40, 30)));
    const ParsedScene p = WriteStage();
    EXPECT_EQ(p.Record.HasMedia, 0);
    // The picture is 40 x 30, so a width of 0 shows that it was not looked at.
    EXPECT_EQ(p.Record.MediaWidth, 0);
}

TEST_F(SceneDataFilesTest, AnimatedBackgroundsAreReferencedOrConverted)
{
    const QString gif = AnimatedGif(128, 64);
    option.UseBkPic = 1;
    ASSERT_TRUE(option.BkPic.Set(gif));
    // This stands for the result of a conversion. The block around the writing closes the file, so
    // that all 1234 bytes are on disk before the scene is written.
    const QString qzv = File(QStringLiteral("converted.qzv"));
    {
        QFile f(qzv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'v'));
    }
    struct Case {
        bool NoDialog;
        int Answer;   // -1 no dialog installed, 0 closed, 1 converted, 2 converted under a name too long,
                      // 3 not offered (the wizard exports video)
        int HasMedia;
        QString Name;
        std::uint32_t Size;
    };
    const QString longName = dir + QLatin1Char('/') + QString(300, QLatin1Char('q')) + QStringLiteral(".qzv");
    // An unconverted GIF is kept by name alone, with size 0. A converted file is embedded, so its
    // 1234 bytes follow the record, and ParseScene finds the file whole only if they do. A closed
    // dialog or a name that does not fit the record leaves no background, but the write itself
    // succeeds.
    const Case cases[] = {
        {true, 1, 1, gif, 0},   // the preview never asks
        {false, -1, 1, gif, 0}, // nobody to ask
        {false, 0, 0, "", 0},
        {false, 1, 1, qzv, 1234},
        {false, 2, 0, "", 0},
        {false, 3, 1, gif, 0},
    };
    for (const Case& c : cases) {
        int asked = 0;
        TSceneFileHooks hooks;
        // For -1 the hook stays empty, which must count as nobody to ask and not as a failure.
        if (c.Answer >= 0)
            hooks.ConvertVideo = [&](const QString& source, QString& target) {
                ++asked;
                EXPECT_EQ(source, gif);
                // The writer proposes a target with the source's base name and the extension .qzv;
                // the hook may replace it.
                EXPECT_TRUE(target.endsWith(QLatin1String("moving.qzv"))) << target.toStdString();
                if (c.Answer == 3)
                    return TVideoOffer::NotOffered;
                target = c.Answer == 2 ? longName : qzv;
                return c.Answer == 0 ? TVideoOffer::Declined : TVideoOffer::Converted;
            };
        int index = 0;
        ASSERT_TRUE(WriteStageFile(File(), option, true, c.NoDialog, index, hooks));
        const ParsedScene p = ParseScene(ReadAll(File()), true);
        ASSERT_TRUE(p.Whole);
        // Asked once when a dialog is allowed and installed, otherwise not at all. In the first
        // case the hook is installed and must still not be called.
        EXPECT_EQ(asked, c.NoDialog || c.Answer < 0 ? 0 : 1);
        EXPECT_EQ(p.Record.HasMedia, c.HasMedia) << c.Answer;
        EXPECT_EQ(p.Record.MediaName.Get(), c.Name) << c.Answer;
        EXPECT_EQ(p.Record.MediaSize, c.Size);
        // These fields come from the GIF itself and are set even when the background was dropped.
        EXPECT_EQ(p.Record.IsVideo, 1);
        EXPECT_EQ(p.Record.Tile, 1);   // 128 x 64
        EXPECT_EQ(p.Record.MediaWidth, 128);
    }
    // Sides that are not 32 .. 256 powers of two are not texture-ready.
    ASSERT_TRUE(option.BkPic.Set(AnimatedGif(100, 64)));
    // 100 is not a power of two, although 64 is; both sides have to qualify.
    EXPECT_EQ(WriteStage().Record.Tile, 0);
}

// While the enhanced wizard makes a video, a scene built in it keeps its
// animated background by name without asking: the renderer plays it from its
// file. Outside video mode the same background is offered for conversion.
TEST_F(SceneDataFilesTest, TheVideoWizardKeepsAnimatedBackgroundsByName)
{
    const QString gif = AnimatedGif(128, 64);
    option.UseBkPic = 1;
    ASSERT_TRUE(option.BkPic.Set(gif));
    TForm21 wizard;
    // Video mode is set before the write. It is what decides here, because the call below allows a
    // dialog and passes no hooks.
    wizard.Settings->Tag = WizardVideoTag;
    int index = 0;
    ASSERT_TRUE(WriteStageFile(File(), option, true, false, index));
    const ParsedScene p = ParseScene(ReadAll(File()), true);
    ASSERT_TRUE(p.Whole);
    EXPECT_EQ(p.Record.HasMedia, 1);
    EXPECT_EQ(p.Record.MediaName.Get(), gif);
    EXPECT_EQ(p.Record.MediaSize, 0u);
    EXPECT_EQ(p.Record.IsVideo, 1);
}

TEST_F(SceneDataFilesTest, MediaSizesOfPicturesAndVideos)
{
    const QString avi = File(QStringLiteral("clip.avi"));
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                    "testsrc=size=96x48:rate=10:duration=0.5", "-c:v", "mjpeg", avi}),
              0);
    struct Case {
        QString File;
        bool Ok;
        QSize Size;
        bool Animated;
    };
    // The files are made while this table is filled. The last two names are not created, and their
    // sizes are placeholders that the loop does not compare.
    const Case cases[] = {
        {Background(QStringLiteral("m.jpg"), 30, 20), true, {30, 20}, false},
        {Background(QStringLiteral("m.bmp"), 31, 21), true, {31, 21}, false},
        {AnimatedGif(64, 32), true, {64, 32}, true},
        {avi, true, {96, 48}, true},
        {Background(QStringLiteral("m.png"), 30, 20), true, {30, 20}, false},
        {File(QStringLiteral("none.png")), false, {0, 0}, false},
        {File(QStringLiteral("none.avi")), false, {0, 0}, false},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the call really filled in both sides.
        int w = -1;
        int h = -1;
        bool animated = false;
        EXPECT_EQ(GetMediaSize(c.File, w, h, animated), c.Ok) << c.File.toStdString();
        if (c.Ok) {
            EXPECT_EQ(QSize(w, h), c.Size) << c.File.toStdString();
            EXPECT_EQ(animated, c.Animated) << c.File.toStdString();
        }
    }
}

TEST_F(SceneDataFilesTest, TheEnginesLoadersReadTheWrittenFiles)
{
    SizedPhotos({{400, 300}, {300, 400}, {1600, 1050}});
    option.UseBkPic = 1;
    ASSERT_TRUE(option.BkPic.Set(Background(QStringLiteral("b.jpg"), 100, 50)));
    option.RcSpeed = 45;
    // The loaders create textures, so a rendering target and a started engine have to exist before
    // the first load.
    EglOffscreenTarget target(64, 48);
    ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString();
    TqzSlideClass engine;
    ASSERT_TRUE(engine.InitRender(target)) << engine.ErrorText.toStdString();

    int index = 0;
    ASSERT_TRUE(WriteStageFile(File(QStringLiteral("stage.tmp")), option, true, true, index, {}));
    // The scene may sit anywhere in a larger file: here at its start.
    ASSERT_TRUE(LoadStageBackground(engine, File(QStringLiteral("stage.tmp")), 0)) << engine.ErrorText.toStdString();
    // Held by reference, so the checks after the second load see the new scene through the same
    // name.
    TqzSceneState& s = SceneStateOf(engine);
    ASSERT_EQ(s.StageImageCount, 3);
    EXPECT_EQ(s.StageImages[2].Width, 1600);
    EXPECT_EQ(s.StageImages[2].Height, 1050);
    // The engine reports 2048 x 1024 for the texture while the image keeps 1600 x 1050. The
    // background of 100 x 50 likewise arrives 128 wide.
    EXPECT_EQ(s.StageTextureInfo[2].PictureWidth, 2048);
    EXPECT_EQ(s.StageTextureInfo[2].PictureHeight, 1024);
    EXPECT_EQ(s.StageTextureInfo[0].PictureWidth, 512);
    EXPECT_TRUE(s.StageBackdrop.HasMedia);
    EXPECT_EQ(s.SceneMediaInfo.PictureWidth, 128);
    EXPECT_EQ(s.SceneRecord.SpinSpeed, 45);

    // The first write moved the index to 3, the end of this album. Without the reset the second
    // file would hold no photos.
    index = 0;
    ASSERT_TRUE(WriteSceneFile(File(QStringLiteral("cube.tmp")), option, index, true, {}));
    // Loaded over the stage scene without freeing it first, so a count of 3 and not 6 shows that
    // the old images were replaced.
    ASSERT_TRUE(LoadSceneBackground(engine, File(QStringLiteral("cube.tmp")), 0)) << engine.ErrorText.toStdString();
    ASSERT_EQ(s.StageImageCount, 3);
    EXPECT_EQ(s.StageTextureInfo[2].PictureWidth, 2048);
    EXPECT_EQ(s.StageTextureInfo[2].PictureHeight, 2048);
    EXPECT_EQ(s.StageTextureInfo[0].PictureWidth, 512);
    // The scene is released while the renderer still runs, and the renderer is shut down after it.
    FreeSceneBackground(engine);
    engine.FreeRender();
}
