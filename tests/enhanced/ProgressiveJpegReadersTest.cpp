// A progressive JPEG from outside through every reader of pictures: a few
// hundred bytes announcing 65500 x 4096 pixels would make libjpeg hold 768 MB
// of coefficients, whatever size the picture is decoded at; every reader
// refuses it with the decoder's reason before holding anything, and reads an
// ordinary progressive photo as before.
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PackagedPhoto.h"
#include "album/PhotoImport.h"
#include "album/PictureRoutines.h"
#include "enhanced/PictureLoader.h"
#include "gl/BackgroundLayer.h"
#include "gl/PhotoDecodeJob.h"
#include "platform/JpegImage.h"
#include "tests/JpegReference.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QImage>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// One reader of pictures: whether it read the file (its bytes given too), and
// its reason when it gives one.
struct Reader {
    const char* What;
    bool GivesReason;
    // Gets the picture both as a file and as its bytes, because some readers open a path and
    // others take data already in memory. Each entry uses the one it needs.
    std::function<bool(const QString& file, const QByteArray& bytes, QString& why)> Read;
};

// Each entry reduces its reader to the same answer, read or not, so one loop can test them all.
// The limits given are for the size a picture is drawn at, which does not lower what a progressive
// JPEG's coefficients need.
const Reader Readers[] = {
    {"the Add command", true,
     [](const QString& file, const QByteArray&, QString& why) {
         PhotoImportResult result;
         // The outcome for each file comes through the callback. With a single file in the list,
         // the result kept here is that file's.
         AddPictures({file}, true, [&](int, const PhotoImportResult& r) { result = r; });
         why = result.ErrorText;
         return result.Ok;
     }},
    {"the photo a package stores (PackagedPhoto)", true,
     [](const QString&, const QByteArray& bytes, QString& why) {
         // This reader has no success flag: an empty array is its refusal.
         return !PackagedPhoto(bytes, nullptr, &why).isEmpty();
     }},
    {"the enhanced wizard's pictures (LoadPicture within 4,096)", true,
     [](const QString& file, const QByteArray&, QString& why) {
         Bitmap picture;
         return LoadPicture(file, picture, DrawnWithin(BackCanvasLimit), &why);
     }},
    {"the package writer's pictures (LoadImageGdiPlus within 4,096)", false,
     [](const QString& file, const QByteArray&, QString&) {
         Bitmap picture;
         return LoadImageGdiPlus(file, picture, false, PackagePictureSide);
     }},
    {"the photo list's thumbnail", false,
     [](const QString&, const QByteArray& bytes, QString&) {
         QImage thumbnail;
         return DrawThumbnail(bytes, 96, true, thumbnail);
     }},
    {"a scene's or layer's picture (DecodeJpegForDrawing within 4,096)", true,
     [](const QString&, const QByteArray& bytes, QString& why) {
         Bitmap picture;
         return DecodeJpegForDrawing(bytes, DrawnWithin(4096), picture, JpegImage::Turn::Upright, nullptr, &why);
     }},
    {"the players' background, loading picture and start animation", true,
     [](const QString&, const QByteArray& bytes, QString& why) {
         JpegImage jpeg;
         Bitmap picture;
         // The decoding runs only if the bytes were loaded. The reason is taken from the same
         // object afterwards, so it is there whichever of the two steps failed.
         const bool read = jpeg.LoadFromBytes(bytes) && DecodeBackgroundJpeg(jpeg, picture);
         why = jpeg.ErrorText;
         return read;
     }},
    {"the players' album photo", true,
     [](const QString&, const QByteArray& bytes, QString& why) {
         TPhotoJobInput input;
         input.Jpeg = bytes;
         input.AreaWidth = 1280;
         input.AreaHeight = 720;
         Bitmap decoded;
         TPreparedPhotoInfo info;
         const bool made = DecodePhoto(input, decoded, info);
         why = info.ErrorText;
         // Both are asked for: the job's own return value and the note that the photo was really
         // decoded.
         return made && info.Decoded;
     }},
};

} // namespace

TEST(ProgressiveJpegReaders, EveryReaderRefusesAPictureWhoseCoefficientsPassTheBudgetSayingWhy)
{
    // Starts from an empty album, since the Add command puts its photo into the shared model and
    // the count at the end must be this test's own.
    NewAlbumModel();
    AutoScalePhoto = true;
    const QString dir = MakeTestDir(QStringLiteral("progressivereaders"));
    const QString huge = dir + QStringLiteral("/progressive-65500x4096.jpg");
    // The size in the expected message fits 1.5 coefficients of two bytes for each pixel: 65500 x
    // 4096 x 3 = 804,864,000 bytes, or about 768 MB counted in units of 1024 x 1024.
    const QByteArray hugeBytes = picturefixture::AnnouncingProgressiveJpeg(65500, 4096);
    ASSERT_GE(hugeBytes.size(), 500) << "past the Add command's floor";
    ASSERT_LT(hugeBytes.size(), 1000);
    ASSERT_TRUE(WriteTestFile(huge, hugeBytes));
    const QString photo = dir + QStringLiteral("/progressive-800x600.jpg");
    const QByteArray photoBytes =
        WriteStoredJpeg({3, 2, 2, StoredJpegLayout::Progressive, 0, 0}, 800, 600, JpegContent::Noisy);
    ASSERT_TRUE(WriteTestFile(photo, photoBytes));

    for (const Reader& reader : Readers) {
        SCOPED_TRACE(reader.What);
        QString why;
        // The peak stays up after memory is freed, so it is reset before each reader. Otherwise an
        // earlier reader's peak could hide a later one's. Where it cannot be reset, the memory
        // check is skipped.
        const bool measured = ResetPeakMemory();
        const double before = PeakMemoryMiB();
        EXPECT_FALSE(reader.Read(huge, hugeBytes, why));
        if (measured) {
            // Far below the 768 MB the picture would take, with some room for what a reader needs
            // anyway. Memory taken and given back before the refusal would still show here.
            EXPECT_LT(PeakMemoryMiB() - before, 32.0);
        }
        if (reader.GivesReason) {
            EXPECT_TRUE(why.contains(QLatin1String("65500 x 4096 pixels would hold 768 MB"))) << why.toStdString();
        }
        why.clear();
        // The ordinary photo comes after the refused one, through the same reader. It shows that
        // progressive files are not refused as such, and that a refusal does not spoil the next
        // read.
        EXPECT_TRUE(reader.Read(photo, photoBytes, why)) << why.toStdString();
    }
    EXPECT_EQ(PhotoCount, 1) << "the ordinary photo added, the other not";
    // Empties the shared model again, so the photo added here does not reach the tests that
    // follow.
    NewAlbumModel();
}
