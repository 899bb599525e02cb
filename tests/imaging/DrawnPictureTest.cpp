/*
 * Compares DecodeJpegDrawn with a reference made apart from it: a libjpeg decode, turned where
 * needed and resampled by ResizeBitmap. Freshly written pictures and kept damaged ones go into one
 * list, DamagedJpegs expands each, and each result is tried at four drawn sizes. A running counter
 * picks the turn, pixel format and overload. Mismatches are gathered as text and reported together
 * at the end.
 */
#include "imaging/DrawnPicture.h"

#include "imaging/Resample.h"
#include "platform/Bitmap.h"
#include "tests/JpegReference.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A JPEG decoded at the size it is drawn is libjpeg's decode of every row at
// the largest halving reduction that still covers that size, resampled to it:
// for pictures stored every way, whole, cut and damaged, as stored and turned
// as shown, in both pixel formats.
TEST(DrawnPicture, DecodeJpegDrawnGivesLibjpegsDecodeResampledToTheDrawnSize)
{
    using Layout = StoredJpegLayout;
    struct Stored {
        const char* What;
        Layout How;
        int Width, Height;
        int Orientation;
    };
    // The last two numbers of a layout are the restart interval in rows and in MCUs. EXIF
    // orientations 6 and 8 swap width and height, 3 keeps them.
    const Stored stored[] = {
        {"grey, restart every row", {1, 1, 1, Layout::OptimisedTables, 1, 0}, 8, 300, 1},
        {"4:2:0, restart every row", {3, 2, 2, Layout::Baseline, 1, 0}, 200, 300, 6},
        {"4:2:2, restart every 3 MCUs", {3, 2, 1, Layout::Baseline, 0, 3}, 97, 57, 1},
        {"4:4:4, progressive", {3, 1, 1, Layout::Progressive, 0, 0}, 40, 300, 8},
        {"4:4:0, a scan each component, restart every 3 rows", {3, 1, 2, Layout::ScanPerComponent, 3, 0}, 200, 300, 3},
    };
    struct Picture {
        std::string What;
        QByteArray Bytes;
        int Orientation;
    };
    std::vector<Picture> pictures;
    for (const Stored& s : stored) {
        QByteArray bytes = WriteStoredJpeg(s.How, s.Width, s.Height, JpegContent::HalfPlain);
        if (s.Orientation != 1)
            bytes = WithExifOrientation(bytes, s.Orientation);
        pictures.push_back({s.What, bytes, s.Orientation});
    }
    for (const DamagedJpeg& kept : KeptDamagedJpegs()) {
        // Stops the test, since an empty array would leave this picture's damage untried.
        ASSERT_FALSE(kept.Bytes.isEmpty()) << kept.What;
        pictures.push_back({kept.What, kept.Bytes, 1});
    }

    std::vector<std::string> differences;
    int compared = 0, turn = 0;
    for (const Picture& picture : pictures)
        for (const DamagedJpeg& input : DamagedJpegs(picture.Bytes))
            for (const int maxSide : {1000, 150, 40, 9}) {
                // The counter's low three bits choose turn, format and overload: 5 is upright,
                // 24-bit, from bytes. With four sizes an input uses half the cycle of eight, so a
                // given size keeps its turn and format while the overload alternates between
                // inputs. Adding or removing a size changes these pairings.
                const bool upright = turn % 2 == 1;
                const bool fourBytes = turn / 2 % 2 == 1;
                const bool throughBytes = turn / 4 % 2 == 1;
                ++turn;
                const JpegImage::Turn how = upright ? JpegImage::Turn::Upright : JpegImage::Turn::AsStored;
                const PixelFormat format = fourBytes ? PixelFormat::pf32bit : PixelFormat::pf24bit;
                JpegImage jpeg;
                LibjpegDecode expected;
                // When loading fails, expected stays as constructed and the routine's result is
                // still compared with it.
                if (jpeg.LoadFromBytes(input.Bytes)) {
                    const QSize size = upright ? QSize(jpeg.UprightWidth(), jpeg.UprightHeight())
                                               : QSize(jpeg.Width(), jpeg.Height());
                    const QSize drawn = DrawnPictureSize(size, maxSide);
                    const JpegScale scale =
                        JpegImage::ScaleToCover(size.width(), size.height(), drawn.width(), drawn.height());
                    // The scale's number divides 8: a scale of 2 asks the reference for 4.
                    expected = DecodeWithLibjpeg(input.Bytes, 8 / static_cast<int>(scale), fourBytes);
                    // Turning comes before resampling because the drawn size was worked out from
                    // the upright sides.
                    if (upright)
                        expected = TurnedAsShown(expected, picture.Orientation);
                    Bitmap resampled = ToBitmap(expected);
                    if (expected.Ok && ResizeBitmap(resampled, drawn.width(), drawn.height()))
                        expected = FromBitmap(resampled, expected.Warned);
                }
                Bitmap out;
                bool decoded = false;
                bool incomplete = expected.Warned;  // the bytes' overload does not tell
                if (throughBytes) {
                    decoded = DecodeJpegDrawn(input.Bytes, maxSide, out, how, format);
                } else {
                    decoded = DecodeJpegDrawn(jpeg, maxSide, out, how, format);
                    // Read after the decode, so that damage met while decoding counts.
                    incomplete = jpeg.Incomplete();
                }
                ++compared;
                const std::string difference = DifferenceFromLibjpeg(decoded, out, incomplete, expected);
                if (!difference.empty())
                    differences.push_back(picture.What + ", " + input.What + ", drawn within "
                                          + std::to_string(maxSide) + (upright ? ", upright, " : ", as stored, ")
                                          + (fourBytes ? "32" : "24") + "-bit: " + difference);
            }
    EXPECT_TRUE(differences.empty()) << ListedDifferences(differences, compared);
}
