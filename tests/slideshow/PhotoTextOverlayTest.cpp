// The text block of a photo on a slideshow video frame: its lines, its nine
// places and the random ones, and the half-transparent box behind it.
#include "slideshow/PhotoTextOverlay.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QDateTime>

#include <set>

namespace {

TPhotoHeader1 SamplePhoto()
{
    TPhotoHeader1 photo;
    photo.Name.Set("Harbour at dawn");
    photo.Photographer.Set("Lin");
    photo.ShootTime = DateTimeFromQt(QDateTime(QDate(2021, 3, 5), QTime(7, 8, 9)));
    photo.Description.Set("First line\r\nSecond$0000000A");
    return photo;
}

TPhotoTextSettings NameOnly()
{
    TPhotoTextSettings settings;
    settings.ShowName = true;
    settings.FontName = "DejaVu Sans";
    settings.FontSize = 12;
    settings.FontColor = RgbColor(255, 255, 255);
    return settings;
}

Bitmap Black(int w = 320, int h = 240)
{
    Bitmap frame(w, h, PixelFormat::pf24bit);
    frame.Fill(RgbColor(0, 0, 0));
    return frame;
}

} // namespace

TEST(PhotoTextOverlay, Lines)
{
    TPhotoHeader1 photo = SamplePhoto();
    TPhotoTextSettings settings;
    settings.ShowName = settings.ShowPhotographer = settings.ShowShootTime = settings.ShowDescription = true;
    QStringList description;
    QStringList lines = PhotoTextLines(photo, settings, description);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Harbour at dawn");
    EXPECT_EQ(lines[1], "Photographer: Lin");
    EXPECT_EQ(lines[2], "Shooting time: 2021/3/5 07:08:09");
    EXPECT_EQ(description, QStringList({"First line", "Second"}));

    // Twenty characters of photographer fit the 34; the line is cut there.
    photo.Photographer.Set(QString(20, QChar('p')));
    lines = PhotoTextLines(photo, settings, description);
    EXPECT_EQ(lines[1], "Photographer: " + QString(20, QChar('p')));
    photo.Photographer.Set(QString(20, QChar(0x4E2D)).left(6) + QString(14, QChar('q')));
    lines = PhotoTextLines(photo, settings, description);
    EXPECT_LE(lines[1].size(), 34);

    // Only a "$" ninth from the end marks the extension.
    photo.Description.Set("Price $5");
    PhotoTextLines(photo, settings, description);
    EXPECT_EQ(description, QStringList({"Price $5"}));
    photo.Description.Set("$12345678");
    PhotoTextLines(photo, settings, description);
    EXPECT_TRUE(description.isEmpty());

    settings.ShowName = settings.ShowShootTime = false;
    settings.ShowDescription = false;
    lines = PhotoTextLines(photo, settings, description);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_TRUE(description.isEmpty());
}

TEST(PhotoTextOverlay, MeasuresTheBlock)
{
    const TPhotoHeader1 photo = SamplePhoto();
    TPhotoTextSettings settings = NameOnly();
    int w1 = 0, h1 = 0, w = 0, h = 0;
    QRect description;
    AcTextRect(photo, settings, w1, h1, description);
    EXPECT_GT(w1, 40);
    EXPECT_GT(h1, 8);
    EXPECT_TRUE(description.isNull());
    settings.ShowDescription = true;
    AcTextRect(photo, settings, w, h, description);
    EXPECT_EQ(h, 3 * h1);  // the name and two description lines
    EXPECT_EQ(description.height(), 2 * h1);
    EXPECT_EQ(w, std::max(w1, description.width()));

    settings = TPhotoTextSettings{};
    AcTextRect(photo, settings, w, h, description);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// At each of the nine places the ink and the box lie inside the block's
// rectangle, which touches the frame's edges the place names.
TEST(PhotoTextOverlay, NinePlaces)
{
    const TPhotoHeader1 photo = SamplePhoto();
    TPhotoTextSettings settings = NameOnly();
    settings.ShowPhotographer = true;
    settings.Background = true;
    settings.BackgroundColor = RgbColor(0, 200, 0);
    int w = 0, h = 0;
    QRect description;
    AcTextRect(photo, settings, w, h, description);
    const int W = 320, H = 240;
    struct Place {
        int position;
        int left, top;
    };
    const Place places[] = {
        {TextPosMiddle, (W - w) / 2, (H - h) / 2}, {TextPosTop, (W - w) / 2, 0},
        {TextPosTopLeft, 0, 0},                    {TextPosLeft, 0, (H - h) / 2},
        {TextPosBottomLeft, 0, H - h},             {TextPosBottom, (W - w) / 2, H - h},
        {TextPosBottomRight, W - w, H - h},        {TextPosRight, W - w, (H - h) / 2},
        {TextPosTopRight, W - w, 0},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.position);
        settings.Position = p.position;
        Bitmap frame = Black(W, H);
        DrawTextAt(photo, settings, frame);
        const QRect block(p.left, p.top, w, h);
        // Nothing outside the block.
        EXPECT_EQ(CountDifferent(frame, 0, 0, W, block.top(), 0, 0, 0, 0), 0);
        EXPECT_EQ(CountDifferent(frame, 0, block.bottom() + 1, W, H, 0, 0, 0, 0), 0);
        EXPECT_EQ(CountDifferent(frame, 0, 0, block.left(), H, 0, 0, 0, 0), 0);
        EXPECT_EQ(CountDifferent(frame, block.right() + 1, 0, W, H, 0, 0, 0, 0), 0);
        // The box is half the background colour; the letters are white.
        const std::uint8_t* corner = frame.ScanLine(block.top()) + std::size_t(block.left()) * 3;
        EXPECT_EQ(corner[1], 100);
        EXPECT_EQ(corner[2], 0);
        int white = 0;
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                if (frame.ScanLine(y)[x * 3 + 2] > 200)
                    ++white;
        EXPECT_GT(white, 30);
    }
}

// The random places: "Random 1" never takes the middle, left or right
// middle; "Random 2" takes any of the nine.
TEST(PhotoTextOverlay, RandomPlaces)
{
    std::set<int> first, second;
    for (int i = 0; i < 600; ++i) {
        first.insert(ResolveTextPosition(TextPosRandomExceptCenter));
        second.insert(ResolveTextPosition(TextPosRandomAll));
    }
    EXPECT_EQ(first, (std::set<int>{3, 4, 6, 7, 8, 10}));
    EXPECT_EQ(second, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ResolveTextPosition(TextPosRight), TextPosRight);

    // Drawn: the block is never centred vertically.
    const TPhotoHeader1 photo = SamplePhoto();
    TPhotoTextSettings settings = NameOnly();
    settings.Position = TextPosRandomExceptCenter;
    int w = 0, h = 0;
    QRect description;
    AcTextRect(photo, settings, w, h, description);
    for (int i = 0; i < 30; ++i) {
        Bitmap frame = Black();
        DrawTextAt(photo, settings, frame);
        EXPECT_EQ(CountDifferent(frame, 0, (240 - h) / 2, 320, (240 - h) / 2 + h, 0, 0, 0, 0), 0);
    }
}

TEST(PhotoTextOverlay, EmptyBlockAndClipping)
{
    TPhotoHeader1 photo = SamplePhoto();
    TPhotoTextSettings settings;
    settings.Background = true;
    settings.BackgroundColor = RgbColor(255, 0, 0);
    settings.Position = TextPosMiddle;
    Bitmap frame = Black();
    DrawTextAt(photo, settings, frame);
    EXPECT_EQ(CountDifferent(frame, 0, 0, 320, 240, 0, 0, 0, 0), 0);

    // A block wider than the frame at the lower right starts left of it; the
    // box is cut to the frame.
    settings = NameOnly();
    settings.FontSize = 40;
    settings.Background = true;
    settings.BackgroundColor = RgbColor(0, 0, 254);
    settings.Position = TextPosBottomRight;
    Bitmap small = Black(60, 40);
    DrawTextAt(photo, settings, small);
    EXPECT_EQ(small.ScanLine(39)[0], 127);
    EXPECT_EQ(small.ScanLine(39)[59 * 3], 127);
    Bitmap grey(10, 10, PixelFormat::pf8bit);
    DrawTextAt(photo, settings, grey);

    // An index outside the album draws nothing.
    EXPECT_FALSE(DrawTextAt(-1, settings, frame));
    EXPECT_FALSE(DrawTextAt(AlbumHeader.PhotoCount, settings, frame));
}

TEST(PhotoTextOverlay, BackColourMixesHalfAndHalf)
{
    Bitmap frame(4, 1, PixelFormat::pf24bit);
    std::uint8_t* p = frame.ScanLine(0);
    const std::uint8_t values[4] = {101, 103, 255, 0};
    for (int x = 0; x < 4; ++x)
        p[x * 3] = p[x * 3 + 1] = p[x * 3 + 2] = values[x];
    DrawTextBackColor(frame, -5, -5, 3, 10, RgbColor(0, 255, 1));
    // Red with 0: halves go to the even neighbour.
    EXPECT_EQ(p[2], 50);
    EXPECT_EQ(p[5], 52);
    // Blue with 1, green with 255.
    EXPECT_EQ(p[0], 51);
    EXPECT_EQ(p[6], 128);
    EXPECT_EQ(p[7], 255);
    EXPECT_EQ(p[9], 0);  // outside the rectangle
    DrawTextBackColor(frame, 3, 0, 2, 1, RgbColor(255, 255, 255));  // empty
    EXPECT_EQ(p[9], 0);
}
