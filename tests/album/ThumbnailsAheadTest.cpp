// Thumbnails drawn ahead on worker threads while the photo list is built in
// order must be exactly the thumbnails drawn one at a time, and must follow
// photos that change or go away meanwhile.
#include "album/AlbumModel.h"
#include "platform/JpegImage.h"
#include "album/PhotoImport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray FlatJpeg(int w, int h, TColor colour)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    bmp.Fill(colour);
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

class ThumbnailsAheadTest : public ::testing::Test {
protected:
    static constexpr int Count = 40;  // more than the photos drawn ahead at once
    static constexpr int Broken = 7;
    static constexpr int Side = 100;

    void SetUp() override
    {
        NewAlbumModel();
        for (int i = 0; i < Count; ++i) {
            TPhotoHeader1 photo;
            photo.Width = 60 + i;
            photo.Height = 40 + (i * 7) % 50;
            photo.Photo = i == Broken ? QByteArray(600, 'x')
                                      : FlatJpeg(photo.Width, photo.Height, RgbColor(i * 6, 255 - i * 6, (i * 37) % 256));
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        }
        // One at a time: backwards, so nothing is ever drawn ahead.
        alone.resize(Count);
        for (int i = Count - 1; i >= 1; --i)
            EXPECT_EQ(GetZoomBmp(i, Side, true, alone[i]), i != Broken);
    }
    void TearDown() override { NewAlbumModel(); }

    std::vector<QImage> alone;
};

TEST_F(ThumbnailsAheadTest, InOrderThumbnailsEqualThoseDrawnAlone)
{
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < Count; ++i) {
            QImage thumb;
            ASSERT_EQ(GetZoomBmp(i, Side, true, thumb), i != Broken) << i;
            if (i != 0 && i != Broken) {
                EXPECT_TRUE(thumb == alone[i]) << "photo " << i;
            }
        }
    }
    // Another size draws anew, not from what was drawn ahead at the old one.
    QImage small;
    ASSERT_TRUE(GetZoomBmp(0, 64, true, small));
    ASSERT_TRUE(GetZoomBmp(1, 64, true, small));
    EXPECT_EQ(small.size(), QSize(64, 64));
}

TEST_F(ThumbnailsAheadTest, ChangedAndRemovedPhotosAreNotTakenFromWhatWasDrawnAhead)
{
    QImage thumb;
    ASSERT_TRUE(GetZoomBmp(0, Side, true, thumb));
    ASSERT_TRUE(GetZoomBmp(1, Side, true, thumb));  // photos 2 and on are being drawn ahead
    Photos[2].Photo = FlatJpeg(80, 40, RgbColor(255, 0, 0));
    QImage changed;
    ASSERT_TRUE(GetZoomBmp(2, Side, true, changed));
    const QColor centre = changed.pixelColor(Side / 2, Side / 2);
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green(), 20);
    EXPECT_FALSE(changed == alone[2]);

    // Photo 3 goes; index 3 now holds the former photo 4.
    ASSERT_TRUE(RemovePhoto(3));
    ASSERT_TRUE(GetZoomBmp(3, Side, true, thumb));
    EXPECT_TRUE(thumb == alone[4]);

    // Bytes changed in place (detached from the shared buffer) are drawn anew too.
    ASSERT_TRUE(GetZoomBmp(4, Side, true, thumb));
    // A byte of the entropy-coded data, just before the end marker.
    Photos[5].Photo.data()[Photos[5].Photo.size() - 8] ^= 0x55;
    QImage inPlace;
    GetZoomBmp(5, Side, true, inPlace);
    QImage reference;
    const QByteArray bytes = Photos[5].Photo;
    NewAlbumModel();
    TPhotoHeader1 copy;
    copy.Photo = bytes;
    ASSERT_EQ(AppendPhoto(std::move(copy)), 0);
    GetZoomBmp(0, Side, true, reference);
    EXPECT_TRUE(inPlace == reference);
    EXPECT_FALSE(reference == alone[6]) << "the changed byte shows in the thumbnail";
}

} // namespace
