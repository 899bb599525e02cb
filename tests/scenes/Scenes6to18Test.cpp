// The layers, keyframes and playback rows scenes 6 to 18 write, on the
// worked examples, and the masks of scenes 16 and 17.
#include "tests/player/SceneRenderSupport.h"

#include "enhanced/EnhancedTables.h"
#include "enhanced/WizardHelpers.h"
#include "scenes/SceneBuilders6to18.h"

namespace {

// Builds scenes 6 to 18 through the fixture's Build and reads back what each wrote: the sprinkle
// layers, the playback and mask rows, the marks of used photos, and nextPhoto. Build takes the
// scene, a photo count, an option setter and the index of the first photo. Photos count from 0 and
// Sprinkles from 1, while captions and remarks name photo i as i + 1. In the time codes checked
// here 2 * i + 2 is the moment photo i's slide appears and 2 * i + 3 the moment it leaves. Cases
// sharing one test clear the layers before they build again.
class Scenes6to18Test : public SceneRenderTest {
protected:
    // The layers whose remark is memo, in the order added.
    std::vector<const TSprinkleRcd*> WithMemo(const QString& memo) const
    {
        // The result points into the document's own layer entries, so it has to be fetched again
        // after the layers are cleared or rebuilt, as the background test of scene 16 does.
        std::vector<const TSprinkleRcd*> found;
        for (const TSprinkleEntry& e : doc.Layers())
            if (e.Memo == memo)
                found.push_back(&e.Rcd);
        return found;
    }
    QStringList Memos() const
    {
        QStringList memos;
        for (const TSprinkleEntry& e : doc.Layers())
            memos << e.Memo;
        return memos;
    }
    // The slide of photo i is hidden and its timing locked.
    ::testing::AssertionResult SlideHidden(int i) const
    {
        // Both parts must hold, and the result carries the photo index and the mask found, so a
        // failure inside a loop still tells which photo broke it.
        if (doc.LV3[static_cast<std::size_t>(i)].Mask != QStringLiteral("Hidden"))
            return ::testing::AssertionFailure() << "photo " << i << " has the mask "
                                                 << doc.LV3[static_cast<std::size_t>(i)].Mask.toStdString();
        if (!doc.PhotoLocked(i))
            return ::testing::AssertionFailure() << "photo " << i << " is not locked";
        return ::testing::AssertionSuccess();
    }
    // The order is the time the slide stands, then its appearing time, then its leaving time. The
    // strings are compared as written, so "0.8 s" and "800 ms" would differ.
    QStringList Durations(int i) const
    {
        const TPlaybackRow& row = doc.LV1[static_cast<std::size_t>(i)];
        return {row.Duration, row.ShowTM, row.HideTM};
    }
};

// PosY carries both coordinates packed into one value. PosX is compared with named places such as
// PosRight and so gives no coordinate here.
TPackedPos At(const TSprinkleRcd& r) { return UnpackPos(r.PosY); }

TEST_F(Scenes6to18Test, Scene6CardsTurnAndTheLastPhotoOfTheAlbumHasNoNextCard)
{
    // Five photos are asked for from index 9, but the album ends at 11, so only 9, 10 and 11 are
    // taken and nextPhoto stops at 12 instead of 14.
    ASSERT_TRUE(Build(6, 5, {}, 9));
    EXPECT_EQ(nextPhoto, 12);
    // Curve border, then photo, card and next card for 9 and 10; photo and card for 11.
    EXPECT_EQ(Memos(), QStringList({"Curve border", "Photo 10", "Photo 10", "Photo 10", "Photo 11", "Photo 11",
                                    "Photo 11", "Photo 12", "Photo 12"}));
    // The curve border spans the whole scene: 20 is 2 * 9 + 2, where photo 9's slide appears, and
    // 25 is 2 * 11 + 3, where photo 11's leaves.
    const TSprinkleRcd& curve = doc.Sprinkles(1);
    EXPECT_EQ(curve.LayerID, 5);
    EXPECT_EQ(curve.AutoZoomEx, 1);
    EXPECT_EQ(curve.ShowTime, 20);
    EXPECT_EQ(curve.HideTime, 25);

    struct Card { int Layer; int Photo; int Type; int X, Y; int Alpha; float Zoom, ScaleX, ScaleY; };
    // A card's longer side is 118 in a 320 x 240 window. A landscape photo gets 118 / 320 on both
    // axes, which is 118 x 88.5. A portrait one gets 118 / 240 in height and 0.5625 of that in
    // width, since 0.5625 * 118 / 240 * 320 is again 88.5.
    const float wide = 118.0f / 320, tall = 118.0f / 240;
    for (const Card& c : {Card{3, 9, 1, 170, 30, 100, 128.0f / 240, tall * 0.5625f, tall},
                          Card{4, 10, 3, 720, 830, 60, 128.0f / 320, wide, wide},
                          Card{6, 10, 1, 170, 30, 100, 128.0f / 320, wide, wide},
                          Card{7, 11, 3, 720, 830, 60, 128.0f / 240, tall * 0.5625f, tall},
                          Card{9, 11, 1, 170, 30, 100, 128.0f / 240, tall * 0.5625f, tall}}) {
        SCOPED_TRACE(c.Layer);
        const TSprinkleRcd& r = doc.Sprinkles(c.Layer);
        // The caption follows the picture a card shows, while the remark follows the photo whose
        // slide it belongs to. Layer 4 is therefore captioned "Photo #11" but has the remark
        // "Photo 10".
        EXPECT_EQ(doc.Layer(c.Layer).Caption, QStringLiteral("Photo #%1").arg(c.Photo + 1));
        EXPECT_EQ(r.Type, c.Type);
        EXPECT_EQ(r.LayerID, 6);
        EXPECT_EQ(At(r).X, c.X);
        EXPECT_EQ(At(r).Y, c.Y);
        EXPECT_EQ(r.HideTimeValue, -5000);
        EXPECT_EQ(r.HideDelay, -5000);
        EXPECT_EQ(r.HideRelative, 1);
        EXPECT_EQ(r.Alpha, c.Alpha);
        EXPECT_FLOAT_EQ(r.ZoomX, c.Zoom);
        EXPECT_FLOAT_EQ(r.ScaleX, c.ScaleX);
        EXPECT_FLOAT_EQ(r.ScaleY, c.ScaleY);
        EXPECT_EQ(r.ScaleByWindow, 1);
    }
    // The next card turns against the card before it.
    for (int card : {3, 6}) {
        const TSprinkleRcd& a = doc.Sprinkles(card);
        const TSprinkleRcd& b = doc.Sprinkles(card + 1);
        EXPECT_GE(a.XRcSpeed, 10);
        EXPECT_LT(a.ZRcSpeed, 40);
        EXPECT_EQ(b.XRcSpeed, -a.XRcSpeed);
        EXPECT_EQ(b.YRcSpeed, -a.YRcSpeed);
        EXPECT_EQ(b.ZRcSpeed, -a.ZRcSpeed);
    }
    // The photo itself lasts for its own slide only, from 20 to 21, unlike the border that runs on
    // to 25.
    const TSprinkleRcd& photo = doc.Sprinkles(2);
    EXPECT_EQ(photo.ShowEff, 7);
    EXPECT_EQ(photo.HideEff, 3);
    EXPECT_EQ(photo.ShowEffTM, 4000);
    EXPECT_EQ(photo.ShowWithAlpha, 0);
    EXPECT_EQ(photo.ShowTime, 20);
    EXPECT_EQ(photo.HideTime, 21);
    EXPECT_EQ(Durations(9), QStringList({"3 s", "1 s", "1 s"}));
    EXPECT_EQ(Durations(11), QStringList({"3 s", "1 s", "3 s"}));
    for (int i = 9; i < 12; ++i)
        EXPECT_TRUE(SlideHidden(i));
    // Marks past the album's last photo are not made; earlier photos keep theirs.
    EXPECT_EQ(doc.PhotoUsedByScene.size(), 12u);
    // Index 8 lies just before the first photo taken and 11 is the last one, so the two checks
    // catch a range of marks shifted by one.
    EXPECT_EQ(doc.PhotoUsedByScene[8], 0);
    EXPECT_EQ(doc.PhotoUsedByScene[11], 1);
    EXPECT_FALSE(settings.CheckBox30);
}

TEST_F(Scenes6to18Test, Scene7PhotosLeaveAtCustomTimesCountedFromTheEnd)
{
    // HideValues holds one leaving time per photo, in milliseconds before the end. The last photo
    // leaves at -2000 and each one before it 4000 earlier, so three photos give -2000 - 2 * 4000 =
    // -10000, then -6000, then -2000.
    struct Case { int Count; bool FirstFromFar; std::vector<int> HideValues; QString LastHide; };
    for (const Case& c : {Case{1, true, {-2000}, QString()}, Case{3, true, {-10000, -6000, -2000}, "2 s"},
                          Case{3, false, {-10000, -6000, -2000}, "3 s"}}) {
        SCOPED_TRACE(c.Count);
        doc.ClearLayers();
        ASSERT_TRUE(Build(7, c.Count, [&](TSceneOption& o) { o.Set2Checked = c.FirstFromFar; }, 2));
        EXPECT_EQ(nextPhoto, 2 + c.Count);
        ASSERT_EQ(doc.SprinkleCount(), c.Count);
        for (int k = 0; k < c.Count; ++k) {
            const TSprinkleRcd& r = doc.Sprinkles(k + 1);
            // Set2Checked changes the first photo only. That photo gets its own effects, the other
            // Z flag and a narrower range of tilt, and the rest keep the common values.
            const bool far = c.FirstFromFar && k == 0;
            EXPECT_EQ(r.ShowTime, 2 * (2 + k) + 2);
            // HideTime stays 1 for every photo instead of following the 2 * i + 3 code, because
            // the leaving moment comes from HideTimeValue, counted from the end when HideRelative
            // is 1.
            EXPECT_EQ(r.HideTime, 1);
            EXPECT_EQ(r.HideTimeValue, c.HideValues[static_cast<std::size_t>(k)]) << k;
            EXPECT_EQ(r.HideDelay, r.HideTimeValue);
            EXPECT_EQ(r.HideRelative, 1);
            EXPECT_EQ(r.ShowEff, far ? 1 : 2);
            EXPECT_EQ(r.HideEff, far ? 3 : 1);
            EXPECT_EQ(r.ShowWithZ1, far ? 1 : 0);
            EXPECT_EQ(r.ShowWithZ2, far ? 0 : 1);
            EXPECT_EQ(r.UseMask, 1);
            EXPECT_EQ(r.MaskFile.Get(), ResolveMaterialPath(program, QStringLiteral("Mask\\Antialiasing.bmp")));
            EXPECT_LE(std::abs(r.ZRc), far ? 29 : 59);
            EXPECT_TRUE(SlideHidden(2 + k));
        }
        // The last row's leaving time depends on the option, 2 s with the first photo from afar
        // and 3 s without. A single photo is both first and last, and gets 1 s in all three
        // columns.
        if (!c.LastHide.isEmpty())
            EXPECT_EQ(Durations(2 + c.Count - 1), QStringList({"2 s", "1 s", c.LastHide}));
        else
            EXPECT_EQ(Durations(2), QStringList({"1 s", "1 s", "1 s"}));
    }
}

TEST_F(Scenes6to18Test, Scene8ThumbnailsSpanTheSceneAndPairTheirWays)
{
    // Four photos from index 3 give eight layers, a thumbnail followed by its photo each time.
    // Without the background picture no layer comes before them, so the pairs start at layer 1.
    ASSERT_TRUE(Build(8, 4, [](TSceneOption& o) { o.UseBkPic = 0; }, 3));
    ASSERT_EQ(doc.SprinkleCount(), 8);
    for (int k = 0; k < 4; ++k) {
        const TSprinkleRcd& t = doc.Sprinkles(2 * k + 1);
        const TSprinkleRcd& p = doc.Sprinkles(2 * k + 2);
        EXPECT_EQ(doc.Layer(2 * k + 1).Memo, QStringLiteral("Photo %1 Thumbnail").arg(4 + k));
        // All thumbnails share the scene's span: 8 is 2 * 3 + 2 for the first photo, 3, and 15 is
        // 2 * 6 + 3 for the last, 6. The large photos below keep to their own slides.
        EXPECT_EQ(t.ShowTime, 8);
        EXPECT_EQ(t.HideTime, 15);
        EXPECT_EQ(t.Type, 3);
        EXPECT_EQ(t.Alpha, 30);
        EXPECT_GE(t.ShowEff, 12);
        EXPECT_LE(t.ShowEff, 15);
        // The ways form the pairs 12 with 13 and 14 with 15. An odd way leaves by the one below it
        // and an even way by the one above, so 13 leaves by 12 and 14 by 15.
        EXPECT_EQ(t.HideEff, t.ShowEff % 2 ? t.ShowEff - 1 : t.ShowEff + 1);
        EXPECT_GE(At(t).X, 0);
        EXPECT_LT(At(t).X, 360);
        EXPECT_GE(At(t).Y, 160);
        EXPECT_LT(At(t).Y, 560);
        EXPECT_EQ(p.ShowTime, 2 * (3 + k) + 2);
        EXPECT_EQ(p.HideTime, 2 * (3 + k) + 3);
        EXPECT_EQ(p.PosX, PosRight);
        EXPECT_EQ(p.YRcSpeed, 72);
        EXPECT_EQ(p.LayerID, 1);
        EXPECT_EQ(p.ShowEffTM, 800);
        // Only the larger of the two scales is fixed at 0.45. The other depends on the photo's
        // shape, so the check holds for portrait and landscape alike.
        EXPECT_FLOAT_EQ(std::max(p.ScaleX, p.ScaleY), 0.45f);
        EXPECT_EQ(Durations(3 + k), QStringList({"5 s", "0.8 s", "0.8 s"}));
    }
}

TEST_F(Scenes6to18Test, Scene12VariousPatternsTurnRoundTheAxes)
{
    // Way 0 goes through the eight patterns in turn. Ten photos are needed to see the ninth start
    // again at pattern 1, and at five layers a photo they make 50.
    ASSERT_TRUE(Build(12, 10, [](TSceneOption& o) { o.Set1Value = 0; }));
    ASSERT_EQ(doc.SprinkleCount(), 50);
    // Patterns 1..8 then 1, 2: X, Y, Z flags of each photo's five layers.
    const char* flags[] = {"", "X", "Y", "Z", "XY", "XZ", "YZ", "XYZ", "", "X"};
    for (int i = 0; i < 10; ++i)
        for (int j = 1; j <= 5; ++j) {
            const TSprinkleRcd& r = doc.Sprinkles(5 * i + j);
            QString got;
            // A letter is added only when the flag is set for both appearing and leaving, so an
            // axis turned on for just one of the two is missing from the string and fails the
            // comparison.
            if (r.ShowWithXRc && r.HideWithXRc)
                got += 'X';
            if (r.ShowWithYRc && r.HideWithYRc)
                got += 'Y';
            if (r.ShowWithZRc && r.HideWithZRc)
                got += 'Z';
            EXPECT_EQ(got, QLatin1String(flags[i])) << i << " " << j;
            // The five layers of a photo are staggered by 100 ms, from 2000 for j = 1 to 2400 for
            // j = 5.
            EXPECT_EQ(r.ShowEffTM, 1900 + 100 * j);
            EXPECT_EQ(r.HideEffTM, r.ShowEffTM);
            EXPECT_EQ(r.ShowEff, 11);
        }
    doc.ClearLayers();
    // Any other way fixes one pattern for all photos. Pattern 6 is the sixth entry of the list
    // above, "XZ", so the 15 layers of three photos turn round X and Z but not Y.
    ASSERT_TRUE(Build(12, 3, [](TSceneOption& o) { o.Set1Value = 6; }));
    for (int n = 1; n <= 15; ++n)
        EXPECT_TRUE(doc.Sprinkles(n).ShowWithXRc && !doc.Sprinkles(n).ShowWithYRc && doc.Sprinkles(n).ShowWithZRc);
}

TEST_F(Scenes6to18Test, Scene14PhotosStayUntilTheLastHasAppeared)
{
    ASSERT_TRUE(Build(14, 6, [](TSceneOption& o) { o.UseBkPic = 0; }, 1));
    ASSERT_EQ(doc.SprinkleCount(), 6);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const TSprinkleRcd& r = doc.Sprinkles(k + 1);
        EXPECT_EQ(r.ShowTime, 2 * (1 + k) + 2);
        // The scene takes photos 1 to 6, and 15 is also 2 * 6 + 3, the leaving of the last slide.
        // Every layer therefore ends at the same moment however early it appeared.
        EXPECT_EQ(r.HideTime, 2 * 7 + 1);
        // No leaving effect is set because the last state does that work, fading the layer to
        // alpha 0 in its 1000 ms.
        EXPECT_EQ(r.HideEff, 0);
        ASSERT_EQ(r.StateCount, 3);
        EXPECT_EQ(r.LoopStateS, 0);
        EXPECT_EQ(r.State[0]._Time, 1000);
        // The middle state is the wait for the photos still to come, 3000 ms each, which is what
        // photo 1's row of 1 s, 1 s and 1 s adds up to. The first photo waits for five others,
        // 15000 ms, and the last for none.
        EXPECT_EQ(r.State[1]._Time, (6 - k - 1) * 3000);
        EXPECT_EQ(r.State[2]._Time, 1000);
        EXPECT_EQ(r.State[2]._Alpha, 0);
        EXPECT_EQ(r.State[1]._Tween, 0);
        // Angle, place and scale are the same in all three states, so the photo lies still between
        // appearing and fading.
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(r.State[s]._ZRc, r.State[0]._ZRc);
            EXPECT_EQ(r.State[s]._PosY, r.State[0]._PosY);
            EXPECT_FLOAT_EQ(r.State[s]._ScaleX, 0.6f);
        }
        // The window sizes keep the photo's aspect with its limiting side half the window.
        const bool wide = (1 + k) % 2 == 0;
        EXPECT_FLOAT_EQ(r.State[0]._ScaleXByWnd, wide ? 0.5f : 0.5f * 0.5625f);
        EXPECT_FLOAT_EQ(r.State[0]._ScaleYByWnd, 0.5f);
        EXPECT_LE(std::abs(r.State[0]._ZRc), 179);
        EXPECT_LT(At(r).X, 600);
        EXPECT_EQ(r.UseMask, 1);
    }
    EXPECT_EQ(doc.Sprinkles(1).State[1]._Time, 15000);
    EXPECT_EQ(doc.Sprinkles(6).State[1]._Time, 0);
    EXPECT_EQ(Durations(1), QStringList({"1 s", "1 s", "1 s"}));
    EXPECT_EQ(Durations(6), QStringList({"1 s", "2 s", "0 s"}));
}

TEST_F(Scenes6to18Test, Scene15ParticlesHeartsAndMaterials)
{
    struct Case { int Particles; bool Heart; int Lights, Flashes, Hearts; };
    for (const Case& c : {Case{12, true, 50, 10, 2}, Case{0, false, 0, 0, 0}, Case{7, false, 75, 0, 0}}) {
        SCOPED_TRACE(c.Particles);
        doc.ClearLayers();
        ASSERT_TRUE(Build(15, 4, [&](TSceneOption& o) {
            o.Set1Value = c.Particles;
            o.Set2Checked = c.Heart;
            o.UseBkPic = 0;
        }));
        // Lights and flashes are told apart by the caption, which is the material's file name,
        // while the hearts are found by their remark.
        int lights = 0, flashes = 0;
        for (const TSprinkleEntry& e : doc.Layers()) {
            lights += e.Caption == QStringLiteral("Points of light.bmp") ? 1 : 0;
            flashes += e.Caption == QStringLiteral("Flash points.bmp") ? 1 : 0;
        }
        EXPECT_EQ(lights, c.Lights);
        EXPECT_EQ(flashes, c.Flashes);
        EXPECT_EQ(static_cast<int>(WithMemo(QStringLiteral("Heart")).size()), c.Hearts);
        // Photos side by side: even places in the left half, odd in the right.
        const auto photos = WithMemo(QStringLiteral("Photo 2"));
        ASSERT_EQ(photos.size(), 1u);
        // Photo 2 has index 1, an odd place, so it must lie in the right half.
        EXPECT_GE(At(*photos[0]).X, 500);
        EXPECT_EQ(photos[0]->ShowTime, 3);   // as photo 1's slide leaves
        EXPECT_EQ(photos[0]->HideTime, 7);   // until photo 3's slide leaves
    }
    // Without the heart its picture is not needed; the flash points always are.
    QFile::remove(ResolveMaterialPath(program, QStringLiteral("Embellishment\\Heart02.bmp")));
    doc.ClearLayers();
    EXPECT_TRUE(Build(15, 2, [](TSceneOption& o) { o.Set2Checked = 0; }));
    QFile::remove(ResolveMaterialPath(program, QStringLiteral("Embellishment\\Flash points.bmp")));
    doc.ClearLayers();
    messages.clear();
    // The start at 12 lies past the last of the album's 12 photos. The missing picture is reported
    // all the same, so the check of the material does not depend on a photo being left to show.
    EXPECT_FALSE(Build(15, 2, [](TSceneOption& o) { o.Set2Checked = 0; }, 12));
    EXPECT_EQ(messages, QStringList(MissingMaterialText(QStringLiteral("Embellishment\\Flash points.bmp"))));
    EXPECT_EQ(doc.SprinkleCount(), 0);
}

TEST_F(Scenes6to18Test, Scene16AppearWaysAndTheLastPhotoLeavingWithItsSlide)
{
    struct Case { int Way; std::vector<int> Effects; };
    // Way 0 takes the nine effects in turn, so the tenth and eleventh photos get 1 and 2 again.
    // Any other way is used for every photo, as 4 is here.
    for (const Case& c : {Case{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2}}, Case{4, std::vector<int>(11, 4)}}) {
        SCOPED_TRACE(c.Way);
        doc.SetPhotos(QStringList(12, QStringLiteral("p")));
        doc.ClearLayers();
        ASSERT_TRUE(Build(16, 11, [&](TSceneOption& o) { o.Set1Value = c.Way; o.UseBkPic = 0; }));
        ASSERT_EQ(doc.SprinkleCount(), 11);
        for (int i = 0; i < 11; ++i) {
            const TSprinkleRcd& r = doc.Sprinkles(i + 1);
            EXPECT_EQ(r.ShowEff, c.Effects[static_cast<std::size_t>(i)]) << i;
            // Neighbours overlap. From the second photo on, a photo appears as the slide before it
            // leaves, 2 * (i - 1) + 3 = 2 * i + 1, and it stays until the next slide appears, 2 *
            // (i + 1) + 2 = 2 * i + 4.
            EXPECT_EQ(r.ShowTime, i == 0 ? 2 : 2 * i + 1);
            // The scene's last photo has no successor in the scene to overlap with, so it leaves
            // with its own slide at 2 * 10 + 3 = 23, in 1000 ms instead of 2000, and its row says
            // 1 s to match.
            EXPECT_EQ(r.HideTime, i == 10 ? 2 * i + 3 : 2 * i + 4);
            EXPECT_EQ(r.HideEffTM, i == 10 ? 1000 : 2000);
            EXPECT_EQ(r.LayerID, 1);
            EXPECT_EQ(Durations(i), QStringList({"2 s", "2 s", i == 10 ? "1 s" : "2 s"}));
        }
    }
}

// The negative of a mask, made grey first; what scene 16's background gets.
TEST_F(Scenes6to18Test, InvertedMasksOfGreyAndColourPictures)
{
    // Grey is the expected level before inversion, and -1 asks for it to be worked out from the
    // colour.
    struct Case { const char* Name; PixelFormat Format; QColor Colour; int Grey; };
    for (const Case& c : {Case{"grey.bmp", PixelFormat::pf8bit, QColor(200, 200, 200), 200},
                          Case{"colour.bmp", PixelFormat::pf24bit, QColor(0, 0, 255), -1},
                          Case{"alpha.bmp", PixelFormat::pf32bit, QColor(255, 255, 255), 255}}) {
        SCOPED_TRACE(c.Name);
        QImage image(10, 6, QImage::Format_RGB32);
        image.fill(c.Colour);
        // One black corner in a plain picture gives a pixel that must turn white. It also shows
        // that the rows and columns keep their order, since a flipped result would have its 255
        // elsewhere.
        image.setPixel(0, 0, qRgb(0, 0, 0));
        const QString path = dir + '/' + QLatin1String(c.Name);
        ASSERT_TRUE(SaveBmpFile(Bitmap::FromQImage(image, c.Format), path));
        const QString inverted = MakeInvertedMask(path);
        ASSERT_FALSE(inverted.isEmpty());
        EXPECT_TRUE(inverted.endsWith(QStringLiteral(".bmp")));
        Bitmap b;
        ASSERT_TRUE(LoadBmpFile(inverted, b));
        EXPECT_EQ(b.Format(), PixelFormat::pf8bit);
        EXPECT_EQ(b.Width(), 10);
        // For pure blue qGray gives 255 * 5 / 32 = 39, so the inverted pixel is about 216. The
        // tolerance of 1 below allows for a different rounding of the grey.
        const int grey = c.Grey >= 0 ? c.Grey : qGray(c.Colour.rgb());
        EXPECT_NEAR(b.ScanLine(3)[5], 255 - grey, 1);
        EXPECT_EQ(b.ScanLine(0)[0], 255);
    }
    // A file with the right first letters but no valid header, an empty file and, below, a file
    // that does not exist must each give an empty path, which callers can test for.
    for (const QByteArray& bytes : {QByteArray("BM not a bitmap"), QByteArray()}) {
        const QString bad = dir + QStringLiteral("/bad.bmp");
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_TRUE(MakeInvertedMask(bad).isEmpty());
    }
    EXPECT_TRUE(MakeInvertedMask(dir + QStringLiteral("/none.bmp")).isEmpty());
}

TEST_F(Scenes6to18Test, Scene16BackgroundTakesTheNegativeOrNoMask)
{
    ASSERT_TRUE(Build(16, 3));
    auto back = WithMemo(QStringLiteral("Background"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->LayerID, 3);
    EXPECT_EQ(back[0]->UseMask, 1);
    Bitmap mask;
    ASSERT_TRUE(LoadBmpFile(back[0]->MaskFile.Get(), mask));
    EXPECT_EQ(mask.ScanLine(0)[0], 0);   // the stand-in mask is white
    // The recorded size is that of the inverted file, not of the mask it was made from.
    EXPECT_EQ(back[0]->MaskSize, QFileInfo(back[0]->MaskFile.Get()).size());

    // An unreadable mask: the background shows whole and the scene goes on.
    QFile f(ResolveMaterialPath(program, QStringLiteral("Mask\\MASK003.bmp")));
    // Truncating replaces the mask's content but keeps the file, so the build finds its material
    // present and fails only when it reads it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("BM broken");
    f.close();
    doc.ClearLayers();
    ASSERT_TRUE(Build(16, 3));
    back = WithMemo(QStringLiteral("Background"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->UseMask, 0);
    EXPECT_EQ(back[0]->MaskFile.Get(), QString());
    EXPECT_EQ(back[0]->MaskSize, 0);
    // The background layer is still there, unmasked, along with the three photos.
    EXPECT_EQ(doc.SprinkleCount(), 4);
}

TEST_F(Scenes6to18Test, Scene17MasksSizesAndAFailureLeavesTheAlbumAsItWas)
{
    ASSERT_TRUE(Build(17, 3, {}, 9));
    // Background, then A and B for photos 9 and 10, A alone for the album's last.
    EXPECT_EQ(Memos(), QStringList({"Background", "Photo 10", "Photo 11", "Photo 11", "Photo 12", "Photo 12"}));
    // Layers 2 and 3 are A and B of photo 9. B shows the next photo, and here its remark names
    // that photo, so layer 3 is "Photo 11".
    Bitmap back, small;
    ASSERT_TRUE(LoadBmpFile(doc.Sprinkles(1).MaskFile.Get(), back));
    EXPECT_EQ(back.Width(), SceneWindowW);
    EXPECT_EQ(back.Height(), SceneWindowH);
    EXPECT_EQ(back.ScanLine(10)[10], 0);      // the negative of the white mask at the left
    EXPECT_EQ(back.ScanLine(10)[300], 255);   // white where the canvas was widened
    const TSprinkleRcd& b = doc.Sprinkles(3);
    ASSERT_TRUE(LoadBmpFile(b.MaskFile.Get(), small));
    EXPECT_EQ(small.Width(), 128);           // half of 0.8 x 320
    EXPECT_EQ(small.Height(), 144);          // 0.6 x 240
    EXPECT_EQ(b.PosX, PosTopRight);
    EXPECT_EQ(b.LayerID, 4);
    // B belongs to the slide of the A before it, so both must appear and leave together although
    // they show different photos.
    EXPECT_EQ(b.ShowTime, doc.Sprinkles(2).ShowTime);
    EXPECT_EQ(b.HideTime, doc.Sprinkles(2).HideTime);
    // The last A leaves with its slide.
    EXPECT_EQ(doc.Sprinkles(6).HideTime, 2 * 11 + 3);
    EXPECT_EQ(doc.Sprinkles(6).HideEffTM, 1000);

    // A mask that cannot be read: nothing is added, the photo index stays.
    doc.ClearLayers();
    // This is a copy, taken because the first build has already marked photos 9 to 11. The failed
    // build has to leave exactly these marks, not an empty list.
    const std::vector<std::uint8_t> used = doc.PhotoUsedByScene;
    QFile f(ResolveMaterialPath(program, QStringLiteral("Mask\\MASK009_1.bmp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("BM broken");
    f.close();
    messages.clear();
    // Unlike scene 16, which drops an unreadable background mask, this scene fails as a whole. The
    // start at 2 uses photos the first build did not touch, so the mask row of photo 2 must still
    // be unset.
    EXPECT_FALSE(Build(17, 3, {}, 2));
    EXPECT_EQ(nextPhoto, 2);
    EXPECT_EQ(doc.SprinkleCount(), 0);
    EXPECT_EQ(doc.PhotoUsedByScene, used);
    EXPECT_EQ(doc.LV3[2].Mask, QString::fromLatin1(NoMaskText));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(Scenes6to18Test, Scene18PhotosCrossOneAfterAnother)
{
    // X9 and YRc9 are the place and turn in the tenth and last state. Jump tells whether the photo
    // goes 100 up and then 100 down at the start, and Hidden whether the slide underneath is
    // hidden.
    struct Case { int Way; int X9; int YRc9; bool Jump; bool Hidden; };
    for (const Case& c : {Case{0, -800, 0, false, true}, Case{7, 1000, 1620, true, true},
                          Case{5, 1000, 0, true, false}}) {
        SCOPED_TRACE(c.Way);
        // The third case expects slides that are not hidden, on the same photos the second case
        // hid, so the photo rows must start anew for each case.
        doc.SetPhotos(QStringList(12, QStringLiteral("p")));
        doc.ClearLayers();
        ASSERT_TRUE(Build(18, 3, [&](TSceneOption& o) {
            o.Set1Value = c.Way;
            o.Set2Checked = !c.Hidden;
            o.UseFrParticle = 0;
        }));
        ASSERT_EQ(doc.SprinkleCount(), 3);
        for (int k = 0; k < 3; ++k) {
            const TSprinkleRcd& r = doc.Sprinkles(k + 1);
            ASSERT_EQ(r.StateCount, 10);
            EXPECT_EQ(r.LoopStateS, 0);
            // All layers live for the whole scene, from 2 to 7, and the first state's length keeps
            // the photos apart: 300, 3400 and 6500 ms. The step of 3100 is the sum of the first
            // row's 1.1 s, 1 s and 1 s.
            EXPECT_EQ(r.State[0]._Time, 3100 * k + 300);
            EXPECT_EQ(UnpackPos(r.State[9]._PosY).X, c.X9);
            EXPECT_EQ(r.State[9]._YRc, c.YRc9);
            const int y0 = UnpackPos(r.State[0]._PosY).Y;
            EXPECT_EQ(UnpackPos(r.State[1]._PosY).Y, c.Jump ? y0 - 100 : y0);
            EXPECT_EQ(UnpackPos(r.State[2]._PosY).Y, c.Jump ? y0 + 100 : y0);
            EXPECT_EQ(r.ShowTime, 2);
            EXPECT_EQ(r.HideTime, 7);
            // The timing is locked in every case, and only the mask follows the option. That is
            // why SlideHidden, which asks for both, is not used here.
            EXPECT_TRUE(doc.PhotoLocked(k));
            EXPECT_EQ(doc.LV3[static_cast<std::size_t>(k)].Mask == QStringLiteral("Hidden"), c.Hidden);
        }
        EXPECT_EQ(Durations(0), QStringList({"1.1 s", "1 s", "1 s"}));
        EXPECT_EQ(Durations(2), QStringList({"7 s", "1 s", "1 s"}));
    }
}

// A scene that cannot land whole adds nothing: the layer table filling up
// halfway, or a mask path longer than its field.
TEST_F(Scenes6to18Test, AFailedSceneLeavesTheAlbumAsItWas)
{
    TSprinkleEntry filler;
    filler.Caption = QStringLiteral("filler");
    // Two nested folder names of 120 and 80 characters make the path too long for the mask field
    // while each name alone is still one the file system takes.
    const QString deep = dir + '/' + QString(120, QLatin1Char('d')) + '/' + QString(80, QLatin1Char('e')) + '/';
    ASSERT_TRUE(DrawStandInMaterial(deep));
    struct Case { const char* Name; int Scene; int Prefill; bool Deep; QString Message; };
    // Scene 12 adds five layers a photo, so with seven places free the first photo fits and the
    // second runs out after two layers. The scene thus fails with seven layers already added,
    // which have to be taken back.
    const Case cases[] = {
        {"table full", 12, SprinkleMax - 7, false, TooManySprinklesText(SprinkleMax)},
        {"long mask path", 9, 3, true,
         QStringLiteral("The path is too long: ") + ResolveMaterialPath(deep, QStringLiteral("Mask\\MASK003.bmp"))},
        {"long mask path of the photos", 14, 0, true,
         QStringLiteral("The path is too long: ") + ResolveMaterialPath(deep, QStringLiteral("Mask\\Antialiasing.bmp"))},
    };
    const QString standIn = program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        doc.ClearLayers();
        doc.SetPhotos(QStringList(12, QStringLiteral("p")));
        for (int i = 0; i < c.Prefill; ++i)
            ASSERT_TRUE(doc.AddLayer(filler));
        // Only the material folder changes between the cases. It is put back after the loop.
        program = c.Deep ? deep : standIn;
        messages.clear();
        EXPECT_FALSE(Build(c.Scene, 4, [](TSceneOption& o) { o.UseFrParticle = 0; }, 3));
        EXPECT_EQ(nextPhoto, 3);
        // The layers that were there before must all remain, so the count returns to Prefill and
        // not to 0.
        EXPECT_EQ(doc.SprinkleCount(), c.Prefill);
        EXPECT_EQ(messages, QStringList(c.Message));
        // All twelve photos are checked, not just the four from index 3 that the scene would have
        // claimed, so a mark on a wrong photo is found too.
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(doc.PhotoUsedByScene[static_cast<std::size_t>(i)], 0) << i;
            EXPECT_FALSE(doc.PhotoLocked(i)) << i;
            EXPECT_EQ(doc.LV1[static_cast<std::size_t>(i)].Duration, QStringLiteral("5 s")) << i;
        }
    }
    program = standIn;
}

// The mask column of a claimed photo shows the picture the wizard's own mask
// chooser gives "Hidden", whichever builder claimed it.
TEST_F(Scenes6to18Test, ClaimedPhotosTakeTheMaskPictureOfTheWizardsChooser)
{
    // With the stand-in material's masks ("Hidden" among them).
    for (const char* chooser : {"Mask\\Mask01.bmp", "Mask\\Mask02.bmp"})
        ASSERT_TRUE(DrawMaskMaterial(program, QLatin1String(chooser), 8, 8, [](int, int) { return 255; }));
    // The scenes stand for different builders, two of them from outside 6 to 18, which must all
    // give a claimed photo the same mask picture.
    for (int scene : {9, 12, 19, 21}) {
        SCOPED_TRACE(scene);
        doc.ClearLayers();
        doc.SetPhotos(QStringList(12, QStringLiteral("p")));
        ASSERT_TRUE(Build(scene, 3, [](TSceneOption& o) { o.UseFrParticle = 0; }, 2));
        const int wizards = GetMaskIndex(program, doc.PhotoCount(), QStringLiteral("Hidden"));
        // With 12 photos the index has to be 13 or more, which keeps it apart from the numbers up
        // to the photo count.
        ASSERT_GT(wizards, doc.PhotoCount());
        for (int k = 2; k < 5; ++k) {
            ASSERT_TRUE(SlideHidden(k));
            EXPECT_EQ(doc.LV3[static_cast<std::size_t>(k)].MaskImage, wizards) << k;
        }
    }
}

} // namespace
