// The album renderer on albums the wizard's writer made: photos at their
// times, the caption, damaged files.
#include "tests/player/PlayerTestSupport.h"

#include "gl/qzSlideClass.h"
#include "player/LayerTexture.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QFileInfo>

#include <functional>

namespace {

using AlbumRendererTest = PlayerAlbumTest;

TEST_F(AlbumRendererTest, FramesAtEachPhotosMiddleShowThatPhoto)
{
    const QString file = WriteAlbum();
    // Scale 2 draws the same album supersampled; the expected colours must not depend on it.
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(file, scale));
        const int w = album.Target.Width(), h = album.Target.Height();
        // Two rounds: the order wraps after the last photo.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 3; ++i) {
                // Times keep growing past the album's length. Photo 2 in the second round is 5000
                // + 6000 = 11000 ms, which must show the same picture as 5000 ms.
                const int ms = album.Renderer.PhotoMiddleMs(i) + round * album.Renderer.AlbumLengthMs();
                Bitmap frame;
                ASSERT_TRUE(album.FrameAt(ms, frame));
                EXPECT_EQ(frame.Width(), w);
                // The centre and two opposite corners are probed, so a photo that is shifted or
                // does not fill the frame fails too.
                for (auto [x, y] : {std::pair{w / 2, h / 2}, std::pair{4, 4}, std::pair{w - 5, h - 5}})
                    EXPECT_TRUE(PixelNear(frame, x, y, BgrOf(PhotoColours[i]), 12))
                        << "photo " << i << " round " << round << " at " << ms << " ms";
            }
    }
}

TEST_F(AlbumRendererTest, AlbumLengthCountsEveryPhotosTimes)
{
    const QString file = WriteAlbum();
    TAlbumRenderer r;
    // Load alone is enough for the lengths and window size; no render target is set up here.
    ASSERT_TRUE(r.Load(file)) << r.Reason.toStdString();
    // A photo takes 500 ms to enter, 1000 ms to hold and 500 ms to leave. Its middle is the middle
    // of the hold, 500 + 1000 / 2 = 1000 ms after its start, so photo 2 has its middle at 5000 ms.
    EXPECT_EQ(r.AlbumLengthMs(), 3 * (500 + 1000 + 500));
    EXPECT_EQ(r.PhotoMiddleMs(0), 1000);
    EXPECT_EQ(r.PhotoMiddleMs(2), 2 * 2000 + 1000);
    EXPECT_EQ(r.WindowWidth(), 160);
    EXPECT_EQ(r.WindowHeight(), 120);
}

// The export clock of 2997 (29.97 frames a second) and whole rates.
TEST(AlbumRendererClock, ExportFrameTimes)
{
    struct Case {
        int Rate;
        bool Hundredths;
        int Frame;
        int Ms;
    };
    // Times are computed from the frame number and rounded to the nearest millisecond, not summed
    // from rounded steps. Frame 2 at 29.97 is 66.73 ms, so 67, and frame 2997 lands on exactly
    // 100000 ms with no drift.
    for (const Case& c : {Case{2997, true, 0, 0}, {2997, true, 1, 33}, {2997, true, 2, 67}, {2997, true, 3, 100},
                          {2997, true, 2997, 100000}, {25, false, 1, 40}, {30, false, 1, 33}, {30, false, 2, 67}})
        EXPECT_EQ(TAlbumRenderer::FrameTimeMs(c.Frame, c.Rate, c.Hundredths), c.Ms) << c.Rate << " " << c.Frame;
    EXPECT_EQ(TAlbumRenderer::FrameCountFor(6000, 25), 150);
    // The count rounds down, unlike the frame times: 10 s at 29.97 is 299.7 frames, and the part
    // frame is dropped.
    EXPECT_EQ(TAlbumRenderer::FrameCountFor(10000, 2997, true), 299);
}

TEST_F(AlbumRendererTest, CaptionStandsEightPixelsFromTheTopAlsoWhenSupersampled)
{
    // A caption picture of the wizard: a white bar.
    settings.Ck1 = true;
    settings.Edit1 = QStringLiteral("Holiday");
    const QString file = WriteAlbum();
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(file, scale));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
        // The caption's first row differs from the photo; the rows above it do not.
        const int w = album.Target.Width();
        // Stays -1 until a row holds a pixel off the photo's colour by more than the tolerance.
        // The break leaves only the inner loop; the outer one ends through its first < 0
        // condition.
        int first = -1;
        for (int y = 0; y < 40 * scale && first < 0; ++y)
            for (int x = 0; x < w; ++x)
                if (!PixelNear(frame, x, y, BgrOf(PhotoColours[0]), 40)) {
                    first = y;
                    break;
                }
        // Must stop the test here, as -1 would otherwise be compared as if it were a row.
        ASSERT_GE(first, 0) << "no caption drawn";
        // The offset grows with the supersampling: row 8 give or take 2 at scale 1, row 16 give or
        // take 4 at scale 2.
        EXPECT_NEAR(first, 8 * scale, 2 * scale);
    }
}

TEST_F(AlbumRendererTest, DamagedFilesGiveTheLoadingErrorAndNoFrame)
{
    const QString good = WriteAlbum();
    const QByteArray bytes = ReadTestFile(good);
    // The trailer cases capture this length by reference. They write to the last four bytes, where
    // the file keeps its own total size, so one more or one less than the real length must be
    // refused.
    const qsizetype n = bytes.size();
    struct Case {
        const char* Name;
        std::function<void(QByteArray&)> Damage;
    };
    // Overwrites four bytes in the machine's own byte order, with no bounds check, so the offset
    // must lie at least four bytes before the end of the array.
    auto setU32 = [](QByteArray& b, qsizetype at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const Case cases[] = {
        {"truncated", [](QByteArray& b) { b.chop(1000); }},
        {"cut to a few bytes", [](QByteArray& b) { b.truncate(6); }},
        {"trailer total one more", [&](QByteArray& b) { setU32(b, n - 4, static_cast<std::uint32_t>(n + 1)); }},
        {"trailer total one less", [&](QByteArray& b) { setU32(b, n - 4, static_cast<std::uint32_t>(n - 1)); }},
        {"wrong magic", [](QByteArray& b) { b[0] = 'X'; }},
        {"photo count beyond the file", [&](QByteArray& b) { setU32(b, offsetof(TAlbumInfoRcd, PhotoCount), 4000); }},
        {"negative layer count", [&](QByteArray& b) { setU32(b, offsetof(TAlbumInfoRcd, LayerCount), 0xFFFFFFFFu); }},
        {"zero window", [&](QByteArray& b) { setU32(b, offsetof(TAlbumInfoRcd, WindowWidth), 0); }},
        {"scene event beyond the scene files",
         [&](QByteArray& b) {
             // The event count has to become 1 as well, or the loader would have no reason to look
             // at the first event, which is then pointed at scene file 5.
             setU32(b, offsetof(TAlbumInfoRcd, SceneEventCount), 1);
             const qsizetype at = offsetof(TAlbumInfoRcd, SceneEvents);
             setU32(b, at + offsetof(TSceneEventRcd, Kind), 2);
             setU32(b, at + offsetof(TSceneEventRcd, SceneFile), 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // QByteArray shares its data until one copy is written to, so damaging this copy leaves
        // the good bytes intact for the next case.
        QByteArray damaged = bytes;
        c.Damage(damaged);
        const QString file = dir + QStringLiteral("/damaged.dat");
        ASSERT_TRUE(WriteTestFile(file, damaged));
        TAlbumRenderer r;
        EXPECT_FALSE(r.Load(file));
        // The user sees one fixed text whatever the damage; the details go to Reason, which is
        // only required not to be empty.
        EXPECT_EQ(r.ErrorText, QStringLiteral("Electronic album loading error!"));
        EXPECT_FALSE(r.Reason.isEmpty());
        // The target is a working one, so the refusal of SetUp below comes from the failed load
        // and not from a lack of a GL context.
        EglOffscreenTarget target(160, 120);
        ASSERT_TRUE(target.IsValid());
        EXPECT_FALSE(r.SetUp(target));
        EXPECT_FALSE(r.RenderFrameAt(0));
        EXPECT_EQ(r.Engine(), nullptr) << "no engine, no frame";
    }
}

TEST_F(AlbumRendererTest, CloseDeletesItsTemporaryFilesAndTheHandedOverDataFile)
{
    // A picture layer is needed because opening the album then writes a texture file to the
    // temporary folder; the test needs such a file to see it deleted.
    const QString picture = Picture(QStringLiteral("star.bmp"), 40, 30, Qt::yellow);
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.Ext.Set(QStringLiteral(".bmp"));
    layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(picture).size());
    layer.Caption = picture;
    ASSERT_TRUE(doc.AddLayer(layer));
    const QString file = WriteAlbum();
    // Listed after the album is written, so that anything the writer leaves in the folder counts
    // as present before and only the renderer's files make a difference.
    const QStringList before = QDir(PrivateTempFolder()).entryList(QDir::Files);
    {
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(file, 1, [](TAlbumRenderSettings& s) { s.DeleteDataFileOnClose = true; }));
        EXPECT_GT(QDir(PrivateTempFolder()).entryList(QDir::Files).size(), before.size()) << "a texture file";
        album.Renderer.Close();
    }
    // The names are compared, not just the number of files, so deleting a file of someone else in
    // place of its own would fail as well.
    EXPECT_EQ(QDir(PrivateTempFolder()).entryList(QDir::Files), before);
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace

namespace {

TEST_F(AlbumRendererTest, PictureLayersStandAtTheirAnchorsWhileShown)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString bmp = Picture(QStringLiteral("yellow.bmp"), 40, 30, QColor(250, 240, 10));
    struct LayerCase {
        QString File;
        int Anchor;
        QPoint Probe;
        Bgr Colour;
    };
    // The probes are the centres of the 40 x 30 pictures: 20 and 15 pixels in from their corner.
    // Bgr lists blue first, so {10, 240, 250} is the QColor(250, 240, 10) the picture was painted
    // with.
    const std::vector<LayerCase> layers = {
        {bmp, PosTopLeft, QPoint(20, 15), Bgr{10, 240, 250}},
        {bmp, PosBottomRight, QPoint(320 - 20, 240 - 15), Bgr{10, 240, 250}},
    };
    for (const LayerCase& c : layers) {
        TSprinkleEntry layer = AnchoredLayer(c.Anchor);
        layer.Rcd.Ext.Set(SprinkleExt(c.File));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(c.File).size());
        layer.Caption = c.File;
        ASSERT_TRUE(doc.AddLayer(layer));
    }
    // Without a margin the pictures touch the window's corners, which the probe points rely on.
    const QString file = WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; });
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(file));
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(1000, frame));
    for (const LayerCase& c : layers)
        EXPECT_TRUE(PixelNear(frame, c.Probe.x(), c.Probe.y(), c.Colour, 16)) << "shown at its anchor";
    EXPECT_TRUE(PixelNear(frame, 160, 120, BgrOf(PhotoColours[0]), 16)) << "the photo between them";
    // 3000 ms is the middle of the second photo, by which time the layers' show time is over.
    ASSERT_TRUE(album.FrameAt(3000, frame));
    for (const LayerCase& c : layers)
        EXPECT_FALSE(PixelNear(frame, c.Probe.x(), c.Probe.y(), c.Colour, 16)) << "hidden after its time";
}

// Every input that changes the texture file's bytes tells two layers apart;
// what leaves them alike does not.
TEST(PhotoLayerTextureKey, LayersAreAlikeOnlyWhenEverythingTheFileIsMadeFromIs)
{
    // The base turns on the mask and sets a partial opacity, so that a change to either one alone
    // can alter the key.
    TPhotoLayerInputs base;
    base.Photo = 2;
    base.ZoomX = 0.5f;
    base.ZoomY = 0.5f;
    base.UseMask = true;
    base.Mask = QByteArray("BM mask one");
    base.AlphaPercent = 60;
    base.SrcMode = 770;
    base.DstMode = 771;
    base.AreaWidth = 640;
    base.AreaHeight = 480;
    base.MaxTexSide = 4096;
    struct Case {
        const char* Name;
        std::function<void(TPhotoLayerInputs&)> Change;
        bool Alike;
    };
    const Case cases[] = {
        {"the same inputs", [](TPhotoLayerInputs&) {}, true},
        {"another photo", [](TPhotoLayerInputs& in) { in.Photo = 3; }, false},
        {"another zoom across", [](TPhotoLayerInputs& in) { in.ZoomX = 0.25f; }, false},
        {"another zoom down", [](TPhotoLayerInputs& in) { in.ZoomY = 0.25f; }, false},
        {"another mask", [](TPhotoLayerInputs& in) { in.Mask = QByteArray("BM mask two"); }, false},
        {"no mask", [](TPhotoLayerInputs& in) { in.UseMask = false; }, false},
        {"another opacity", [](TPhotoLayerInputs& in) { in.AlphaPercent = 61; }, false},
        {"another blend source", [](TPhotoLayerInputs& in) { in.SrcMode = 1; }, false},
        {"another blend target", [](TPhotoLayerInputs& in) { in.DstMode = 1; }, false},
        {"memory saving", [](TPhotoLayerInputs& in) { in.MemorySaving = true; }, false},
        {"another photo area", [](TPhotoLayerInputs& in) { in.AreaHeight = 360; }, false},
        {"another texture limit", [](TPhotoLayerInputs& in) { in.MaxTexSide = 2048; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts from the base again each time, so exactly one input differs and a failure points
        // to that input.
        TPhotoLayerInputs changed = base;
        c.Change(changed);
        EXPECT_EQ(PhotoLayerTextureKey(changed) == PhotoLayerTextureKey(base), c.Alike);
    }
    // Inputs that make the same file: an unused mask, full opacity either
    // way, a zoom of 0 as 1.
    TPhotoLayerInputs plain;
    // The mask bytes are set but UseMask is left alone, so they must not reach the key.
    plain.Mask = QByteArray("BM ignored");
    TPhotoLayerInputs other = plain;
    other.Mask.clear();
    // An opacity of 0 counts as full, not as invisible, and ZoomY = -1 below shows that a negative
    // zoom is taken as 1 just like 0.
    other.AlphaPercent = 0;
    other.ZoomX = 0;
    other.ZoomY = -1;
    EXPECT_EQ(PhotoLayerTextureKey(plain), PhotoLayerTextureKey(other));
}

// Layers of one album photo made alike (scenes show copies of a photo) share
// one texture file, and so one texture; a layer made otherwise, here at half
// opacity, keeps its own and lets the photo under it through.
TEST_F(AlbumRendererTest, AlbumPhotoLayersMadeAlikeShareOneTextureFile)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    // Only photo 1 is replaced by yellow. The layers copy that one while photo 0 stays red beneath
    // them, so a probe can tell the layer from the photo under it.
    SetPhotos(3, [](int i) {
        return SolidAlbumPhoto(320, 240, i == 1 ? QColor(250, 240, 10) : PhotoColours[i], QStringLiteral("P%1").arg(i));
    });
    struct LayerCase {
        int Anchor;
        int Alpha;
        QPoint Probe;
    };
    const Bgr yellow{10, 240, 250};
    const Bgr red = BgrOf(PhotoColours[0]);   // the album's first photo, under the layers
    const std::vector<LayerCase> layers = {
        {PosTopLeft, 100, QPoint(20, 15)},
        {PosBottomRight, 100, QPoint(320 - 20, 240 - 15)},
        {PosTopRight, 50, QPoint(320 - 20, 15)},
    };
    for (const LayerCase& c : layers) {
        TSprinkleEntry layer = AnchoredLayer(c.Anchor);
        layer.Rcd.Ext.Set(QStringLiteral(".PHO"));
        // PhotoID counts from 0 while the caption counts from 1, so both name the yellow photo.
        layer.Rcd.PhotoID = 1;
        layer.Rcd.ZoomX = 0.125f;   // 40 x 30
        layer.Rcd.ZoomY = 0.125f;
        layer.Rcd.Alpha = c.Alpha;
        layer.Caption = QStringLiteral("Photo #2");
        ASSERT_TRUE(doc.AddLayer(layer));
    }
    const QString file = WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; });
    const QStringList filter{QStringLiteral("*.texdat")};
    // The folder may already hold texture files, so the test compares the growth and not the
    // total.
    const qsizetype before = QDir(PrivateTempFolder()).entryList(filter, QDir::Files).size();
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(file));
    // Three layers give two files: the two at full opacity share one, and the one at 50 has its
    // own.
    EXPECT_EQ(QDir(PrivateTempFolder()).entryList(filter, QDir::Files).size(), before + 2);
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(1000, frame));
    for (const LayerCase& c : layers) {
        SCOPED_TRACE(c.Anchor);
        // At full opacity the probe is plain yellow. At 50 it is a mix of yellow and red, near
        // neither of them, so this check expects a mismatch and the next one still holds.
        EXPECT_EQ(PixelNear(frame, c.Probe.x(), c.Probe.y(), yellow, 16), c.Alpha == 100);
        EXPECT_FALSE(PixelNear(frame, c.Probe.x(), c.Probe.y(), red, 16)) << "the layer shows";
    }
}

// Layers tied to a photo's leaving leave with it, however far apart the
// frames are: a frame may pass both the end of the photo's hold and the next
// photo's entry (a seek, a slow machine), and a photo that has not been shown
// yet has not left.
TEST_F(AlbumRendererTest, LayersLeaveWithTheirPhotoAlsoWhenAFramePassesTheLeaving)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString bmp = Picture(QStringLiteral("yellow.bmp"), 40, 30, QColor(250, 240, 10));
    const Bgr yellow{10, 240, 250};
    struct Case {
        const char* What;
        bool Together;              // photos hide as the next ones show
        int Show;                   // when the layer shows
        // An empty list takes the FrameAt path below instead of drawing fixed times.
        std::vector<int> Frames;    // times of the frames drawn, in order
        bool ShownAtLast;           // the layer at the last frame
    };
    // Photos of 0.5 + 1 + 0.5 s: photo 0 starts to hide at 1.5 s, photo 1
    // shows from 2 s (from 1.5 s when together); after a step that passes
    // both, photo 1 starts to show at that step's time.
    const Case cases[] = {
        {"frames 2 s apart", false, PhotoAppearTiming(0), {0, 1000, 3000, 3600}, false},
        {"25 frames a second", false, PhotoAppearTiming(0), {}, false},
        {"together, frames 2 s apart", true, PhotoAppearTiming(0), {0, 1000, 3000, 3600}, false},
        {"together, shown from the start, still in photo 0", true, TimingAtStart, {0, 500, 1000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The cases share one document, so the layer of the case before has to go first.
        doc.ClearLayers();
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(SprinkleExt(bmp));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(bmp).size());
        layer.Rcd.PosX = PosTopLeft;
        layer.Rcd.ShowTime = c.Show;
        // The layer has no end time of its own: it waits for photo 0 to leave, which is the event
        // a long step can pass over.
        layer.Rcd.HideTime = PhotoDisappearTiming(0);
        layer.Rcd.ShowEff = 0;
        layer.Rcd.HideEff = 0;
        layer.Caption = bmp;
        ASSERT_TRUE(doc.AddLayer(layer));
        const bool together = c.Together;
        const QString file = WriteAlbum([together](TAlbumInfoRcd& h) {
            h.WindowMargin = 0;
            h.HideShowTogether = together ? 1 : 0;
        });
        RenderedAlbum album;
        // Export prepares each photo at once, so the photo switch is not
        // left to a preparing thread's pace.
        ASSERT_TRUE(album.Open(file, 1, [](TAlbumRenderSettings& s) { s.Export = true; }));
        Bitmap frame;
        if (c.Frames.empty()) {
            ASSERT_TRUE(album.FrameAt(1000, frame));
            EXPECT_TRUE(PixelNear(frame, 20, 15, yellow, 16)) << "shown with photo 0";
            ASSERT_TRUE(album.FrameAt(3000, frame));
        } else {
            // Frames are drawn straight at the listed times, so no frame in between hides the
            // jump. Only the last one is read back.
            for (int ms : c.Frames)
                ASSERT_TRUE(album.Renderer.RenderFrameAt(ms)) << album.Renderer.ErrorText.toStdString();
            ASSERT_TRUE(album.Renderer.ReadFrame(frame));
        }
        EXPECT_EQ(PixelNear(frame, 20, 15, yellow, 16), c.ShownAtLast);
        // A layer still shown goes with photo 0, a hidden one with photo 1, so the switch of
        // photos is checked along with the layer.
        EXPECT_TRUE(PixelNear(frame, 160, 120, BgrOf(PhotoColours[c.ShownAtLast ? 0 : 1]), 16)) << "the photo";
    }
}

} // namespace

namespace {

TEST_F(AlbumRendererTest, PasswordOfThePackageIsCheckedByItsValue)
{
    settings.CheckBox28 = true;
    // The text mixes Chinese characters, a space and Latin letters, so a password that lost its
    // non-ASCII part on the way through the file would not match.
    settings.Edit10 = settings.Edit11 = QStringLiteral("春节 secret");
    const QString file = WriteAlbum();
    TAlbumRenderer r;
    ASSERT_TRUE(r.Load(file)) << r.Reason.toStdString();
    EXPECT_TRUE(r.HasPassword());
    // The wrong texts are near misses: another case of one letter, nothing at all, and the last
    // letter left off.
    for (auto [text, good] : {std::pair{QStringLiteral("春节 secret"), true}, {QStringLiteral("春节 Secret"), false},
                              {QString(), false}, {QStringLiteral("春节 secre"), false}})
        EXPECT_EQ(r.PasswordMatches(text), good) << text.toStdString();
}

} // namespace

namespace {

// A sound layer hands its sound to the player when it is due, and stays
// silent in export.
TEST_F(AlbumRendererTest, SoundLayersReachThePlayerOutsideExportOnly)
{
    const QString wav = dir + QStringLiteral("/ding.wav");
    ASSERT_TRUE(MakeTone(wav, 0.3, 22050, 1));
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.Ext.Set(QStringLiteral(".wav"));
    layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(wav).size());
    layer.Caption = wav;
    ASSERT_TRUE(doc.AddLayer(layer));
    const QString file = WriteAlbum();
    for (const bool exporting : {false, true}) {
        SCOPED_TRACE(exporting);
        QStringList played;
        QByteArray bytes;
        RenderedAlbum album;
        // Set before Open so that no sound can be due without a listener. The file is read inside
        // the call, while the album that provides it is still open.
        album.Renderer.OnPlaySound = [&](const QString& soundFile) {
            played << soundFile;
            bytes = ReadTestFile(soundFile);
        };
        ASSERT_TRUE(album.Open(file, 1, [&](TAlbumRenderSettings& s) { s.Export = exporting; }));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(1000, frame));
        if (exporting) {
            EXPECT_TRUE(played.isEmpty());
        } else {
            // One layer must give exactly one call, however many frames are drawn up to 1000 ms.
            // The bytes are then compared with the source, since the player may get a file of
            // another name.
            ASSERT_EQ(played.size(), 1);
            EXPECT_EQ(bytes, ReadTestFile(wav));
        }
    }
}

} // namespace
