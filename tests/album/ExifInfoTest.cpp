/*
 * Compares what TExifInfo reads from JPEG files with two kinds of reference. One test needs
 * exiftool: a small photo is encoded, tagged in each byte order, then read by exiftool and by
 * TExifInfo, field against field. The others build the TIFF block byte by byte, wrap it with
 * ExifJpeg() and check what comes of loops, wild offsets, odd integer types and floats no integer
 * can hold. The file must be complete on disk, and OnReadError set, before SetImageFileName(),
 * since that call does the reading.
 */
#include "platform/Bitmap.h"
#include "album/ExifInfo.h"
#include "platform/ExifOrientation.h"
#include "platform/JpegImage.h"
#include "tests/ExifChunkFixture.h"
#include "tests/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Gives an empty string when encoding or writing fails. The 64 x 48 pixels match the
// ExifImageWidth and ExifImageHeight that kTags writes.
QString MakeJpeg(const QString& path)
{
    Bitmap bmp(64, 48, PixelFormat::pf24bit);
    bmp.Fill(0x336699);
    JpegImage jpeg;
    if (!jpeg.Encode(bmp, 90) || !WriteTestFile(path, jpeg.Bytes()))
        return {};
    return path;
}

// Tags written by exiftool itself, then read back by exiftool (numbers with -n).
QJsonObject ExifToolTags(const QString& path)
{
    QByteArray out;
    // With -j exiftool prints an array of one object per file, so the single path is its first
    // element. A failed run gives an empty object, which the caller must check: missing keys would
    // read as empty strings and zeros.
    if (RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-j"), path}, &out) != 0)
        return {};
    return QJsonDocument::fromJson(out).array().first().toObject();
}

bool WriteTags(const QString& path, const QStringList& tags)
{
    QStringList args{QStringLiteral("-q"), QStringLiteral("-overwrite_original")};
    args << tags << path;
    return RunProgram(QStringLiteral("exiftool"), args) == 0;
}

// GTEST_SKIP in SetUp keeps the test body from running where the tool is missing. The tests on
// hand-made files are plain TESTs and run without it.
class ExifInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            GTEST_SKIP() << "exiftool is not installed";
        dir = MakeTestDir(QStringLiteral("exif"));
    }
    QString dir;
};

// A # after a tag name makes exiftool take the value as the stored number instead of its printed
// wording, so -Orientation#=6 stores 6.
const QStringList kTags = {
    QStringLiteral("-DateTimeOriginal=2021:05:06 07:08:09"),
    QStringLiteral("-CreateDate=2021:05:06 07:08:10"),
    QStringLiteral("-ModifyDate=2022:01:02 03:04:05"),
    QStringLiteral("-Make=Quorvel Camera"),
    QStringLiteral("-Model=QC-100"),
    QStringLiteral("-Software=Firmware 1.2"),
    QStringLiteral("-ImageDescription=Harbour at dawn"),
    QStringLiteral("-Copyright=Ann Example"),
    QStringLiteral("-ExposureTime=1/125"),
    QStringLiteral("-FNumber=5.6"),
    QStringLiteral("-ISO=200"),
    QStringLiteral("-ExposureProgram#=3"),
    QStringLiteral("-MeteringMode#=5"),
    QStringLiteral("-LightSource#=1"),
    QStringLiteral("-EXIF:Flash#=1"),
    QStringLiteral("-FocalLength=35"),
    QStringLiteral("-Orientation#=6"),
    QStringLiteral("-XResolution=300"),
    QStringLiteral("-YResolution=300"),
    QStringLiteral("-ResolutionUnit#=2"),
    QStringLiteral("-ExposureCompensation=-0.5"),
    QStringLiteral("-ColorSpace#=1"),
    QStringLiteral("-ExifImageWidth=64"),
    QStringLiteral("-ExifImageHeight=48"),
    QStringLiteral("-SubSecTimeOriginal=42"),
    QStringLiteral("-UserComment=hello there"),
    QStringLiteral("-SensingMethod#=2"),
    QStringLiteral("-FocalPlaneResolutionUnit#=3"),
    QStringLiteral("-FocalPlaneXResolution=1000"),
    QStringLiteral("-ExposureIndex=100"),
};

TEST_F(ExifInfoTest, AgreesWithExifToolInBothByteOrders)
{
    for (const QString& order : {QStringLiteral("II"), QStringLiteral("MM")}) {
        const QString path = MakeJpeg(dir + "/" + order + ".jpg");
        ASSERT_FALSE(path.isEmpty());
        QStringList tags = kTags;
        tags << QStringLiteral("-ExifByteOrder=%1").arg(order == "II" ? "Little-endian" : "Big-endian");
        ASSERT_TRUE(WriteTags(path, tags));
        const QJsonObject ref = ExifToolTags(path);
        ASSERT_FALSE(ref.isEmpty());
        // Makes sure the file really has the order asked for, or both rounds could pass on the
        // same one. The length 4 is explicit because each signature holds a zero byte.
        ASSERT_GE(ReadTestFile(path).indexOf(order == "II" ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)), 0);

        TExifInfo exif;
        bool error = false;
        exif.OnReadError = [&] { error = true; };
        exif.SetImageFileName(path);
        SCOPED_TRACE(order.toStdString());
        ASSERT_FALSE(error);
        ASSERT_TRUE(exif.HasExif());
        EXPECT_EQ(exif.DateTimeOriginal, ref["DateTimeOriginal"].toString());
        // The literal backs up the comparison before it: a key missing from ref reads as an empty
        // string, which a field left empty would match.
        EXPECT_EQ(exif.DateTimeOriginal, QStringLiteral("2021:05:06 07:08:09"));
        EXPECT_EQ(exif.DateTimeDigitized, ref["CreateDate"].toString());
        EXPECT_EQ(exif.DateTime, ref["ModifyDate"].toString());
        EXPECT_EQ(exif.Make, ref["Make"].toString());
        EXPECT_EQ(exif.Model, ref["Model"].toString());
        EXPECT_EQ(exif.Software, ref["Software"].toString());
        EXPECT_EQ(exif.ImageDescription, ref["ImageDescription"].toString());
        EXPECT_EQ(exif.Copyright, ref["Copyright"].toString());
        EXPECT_NEAR(exif.ExposureTime.Value, ref["ExposureTime"].toDouble(), 1e-9);
        EXPECT_EQ(exif.ExposureTime.Text, QStringLiteral("1/125"));
        EXPECT_NEAR(exif.FNumber.Value, ref["FNumber"].toDouble(), 1e-9);
        EXPECT_EQ(exif.ISOSpeedRatings, ref["ISO"].toInt());
        EXPECT_EQ(exif.ExposureProgram, ref["ExposureProgram"].toInt());
        EXPECT_EQ(exif.ExposureProgramText, QStringLiteral("孔径优先级"));
        EXPECT_EQ(exif.MeteringMode, ref["MeteringMode"].toInt());
        EXPECT_EQ(exif.MeteringModeText, QStringLiteral("图案"));
        EXPECT_EQ(exif.LightSource, ref["LightSource"].toInt());
        EXPECT_EQ(exif.LightSourceText, QStringLiteral("日光"));
        EXPECT_EQ(exif.Flash, ref["Flash"].toInt());
        EXPECT_EQ(exif.FlashText, QStringLiteral("有闪光"));
        EXPECT_NEAR(exif.FocalLength.Value, ref["FocalLength"].toDouble(), 1e-9);
        EXPECT_EQ(exif.Orientation[0], ref["Orientation"].toInt());
        EXPECT_NEAR(exif.XResolution[0].Value, ref["XResolution"].toDouble(), 1e-9);
        EXPECT_NEAR(exif.YResolution[0].Value, ref["YResolution"].toDouble(), 1e-9);
        EXPECT_EQ(exif.ResolutionUnit[0], ref["ResolutionUnit"].toInt());
        EXPECT_EQ(exif.ResolutionUnitText[0], QStringLiteral("inch"));
        EXPECT_NEAR(exif.ExposureBiasValue.Value, ref["ExposureCompensation"].toDouble(), 1e-9);
        EXPECT_EQ(exif.ColorSpace, ref["ColorSpace"].toInt());
        EXPECT_EQ(exif.ColorSpaceText, QStringLiteral("sRGB"));
        EXPECT_EQ(exif.PixelXDimension, ref["ExifImageWidth"].toInt());
        EXPECT_EQ(exif.PixelYDimension, ref["ExifImageHeight"].toInt());
        // exiftool can print a value made of digits as a JSON number, for which QJsonValue's
        // toString() is empty; going through QVariant takes numbers and strings alike.
        EXPECT_EQ(exif.SubSecTimeOriginal, ref["SubSecTimeOriginal"].toVariant().toString());
        EXPECT_EQ(exif.UserComments, QStringList{ref["UserComment"].toString()});
        EXPECT_EQ(exif.SensingMethod, ref["SensingMethod"].toInt());
        EXPECT_EQ(exif.FocalPlaneResolutionUnit, ref["FocalPlaneResolutionUnit"].toInt());
        EXPECT_EQ(exif.FocalPlaneResolutionUnitText, QStringLiteral("cm"));
        EXPECT_NEAR(exif.FocalPlaneXResolution.Value, ref["FocalPlaneXResolution"].toDouble(), 1e-9);
        EXPECT_EQ(exif.ExposureIndex, static_cast<int>(std::lround(ref["ExposureIndex"].toDouble())));
        EXPECT_EQ(exif.ExifVersion, ref["ExifVersion"].toVariant().toString());
    }
}

} // namespace

// Hand-made files for what a camera never writes.
namespace {

// Wraps a TIFF block as the APP1 segment of a JPEG without a picture. Offsets inside tiff count
// from its own first byte, so the bytes in before shift the segment without spoiling them.
QByteArray ExifJpeg(const QByteArray& tiff, const QByteArray& before = QByteArray())
{
    QByteArray file("\xFF\xD8", 2);
    file += before;
    // The length counts its own 2 bytes and the 6 of the identifier, not the marker: the 50-byte
    // block of the loop test gives 58, stored as 0x00 0x3A. Being 16 bits wide, it allows a block
    // of at most 65527 bytes.
    const int length = 2 + 6 + static_cast<int>(tiff.size());
    file += QByteArray("\xFF\xE1", 2);
    file += char(length >> 8);
    file += char(length & 0xFF);
    file += QByteArray("Exif\0\0", 6);
    file += tiff;
    file += QByteArray("\xFF\xD9", 2);
    return file;
}

// Both helpers append the low byte first, as the II signature of the blocks below demands.
void Put16(QByteArray& b, int v) { b += char(v & 0xFF); b += char((v >> 8) & 0xFF); }
void Put32(QByteArray& b, quint32 v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); }

TEST(ExifInfoHostile, LoopsAndOffsetsOutsideTheBlockAreSafe)
{
    const QString dir = MakeTestDir(QStringLiteral("exifbad"));
    // IFD0 at 8 with a Make entry, an out-of-range value and a next pointer to itself.
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    Put16(tiff, 3);
    // Four bytes fit the entry's value field, so the string stands there itself. The next entry
    // claims 100 bytes, so its value field is an offset instead.
    Put16(tiff, 271); Put16(tiff, 2); Put32(tiff, 4); tiff += QByteArray("Cam\0", 4);
    Put16(tiff, 272); Put16(tiff, 2); Put32(tiff, 100); Put32(tiff, 0x7FFFFFF0);  // model far outside
    // This entry and the next pointer both lead back to offset 8; a reader that followed either
    // without noticing would never finish.
    Put16(tiff, 34665); Put16(tiff, 4); Put32(tiff, 1); Put32(tiff, 8);          // EXIF IFD = IFD0 again
    Put32(tiff, 8);                                                              // next IFD = itself
    const QString loop = dir + QStringLiteral("/loop.jpg");
    ASSERT_TRUE(WriteTestFile(loop, ExifJpeg(tiff)));
    TExifInfo exif;
    exif.SetImageFileName(loop);
    EXPECT_TRUE(exif.HasExif());
    EXPECT_EQ(exif.Make, QStringLiteral("Cam"));
    EXPECT_TRUE(exif.Model.isEmpty());

    struct Case { const char* name; QByteArray data; };
    // Each case must end in OnReadError with no EXIF data. The 40 zero bytes put the APP1 marker
    // at offset 42. The truncated file stops after the 8-byte TIFF header while its length field
    // still promises 58. The last one is a complete segment, 16 bytes by its own length, whose
    // identifier is not Exif.
    const Case cases[] = {
        {"not a jpeg", QByteArray("GIF89a....")},
        {"empty", QByteArray()},
        {"APP1 beyond the search range", ExifJpeg(tiff, QByteArray(40, '\0'))},
        {"truncated segment", ExifJpeg(tiff).left(20)},
        {"not exif", QByteArray("\xFF\xD8\xFF\xE1\x00\x10XMP\0\0\0abcdefgh", 20)},
    };
    for (const Case& c : cases) {
        const QString path = dir + QStringLiteral("/bad.jpg");
        ASSERT_TRUE(WriteTestFile(path, c.data));
        TExifInfo reader;
        bool error = false;
        reader.OnReadError = [&] { error = true; };
        reader.SetImageFileName(path);
        EXPECT_TRUE(error) << c.name;
        EXPECT_FALSE(reader.HasExif()) << c.name;
        EXPECT_TRUE(reader.DateTimeOriginal.isEmpty()) << c.name;
    }
}

// The orientation is a number of any integer type, read in the block's byte
// order and sign as every reader of the program reads it: where it is 1..8,
// the album's EXIF information holds the orientation the photo is turned by;
// out of range, it holds the number as stored while nothing turns.
TEST(ExifInfoOrientation, EveryIntegerTypeReadsAsThePhotoIsTurned)
{
    struct Case {
        const char* What;
        unsigned Type;
        int Value;
        int Turn;  // the orientation the photo is turned by
    };
    // 65542 is 65536 + 6: cut to 16 bits it would read as 6 and turn the photo. In the same way -6
    // in an SSHORT must stay -6 and not become 65530. A Turn of 1 leaves the photo as it is.
    const Case cases[] = {
        {"BYTE", 1, 6, 6},    {"SBYTE", 6, 8, 8},   {"SHORT", 3, 5, 5},        {"SSHORT", 8, 7, 7},
        {"LONG", 4, 3, 3},    {"SLONG", 9, 6, 6},   {"negative SSHORT", 8, -6, 1}, {"negative SLONG", 9, -8, 1},
        {"LONG out of range", 4, 65542, 1},
    };
    const QString path = MakeTestDir(QStringLiteral("exiftypes")) + QStringLiteral("/typed.jpg");
    for (const Case& c : cases)
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (big ? ", big-endian" : ", little-endian"));
            const QByteArray jpeg = ExifJpeg(exifchunk::OrientationBlock(c.Value, big, false, c.Type));
            ASSERT_TRUE(WriteTestFile(path, jpeg));
            TExifInfo exif;
            exif.SetImageFileName(path);
            ASSERT_TRUE(exif.HasExif());
            EXPECT_EQ(exif.Orientation[0], c.Value);
            EXPECT_EQ(exif::JpegOrientation(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                            std::size_t(jpeg.size())),
                      c.Turn);
        }
}

// Floats and doubles can hold what no integer field can: NaN, infinities,
// huge values. Those are kept as text, their integer 0; ordinary ones round.
TEST(ExifInfoHostile, FloatValuesBeyondTheIntegersAreTextOnly)
{
    // Copies the bit pattern; a cast to quint64 would convert the number instead, which is
    // undefined for 1e300 and infinity.
    auto doubleBits = [](double d) {
        quint64 bits = 0;
        std::memcpy(&bits, &d, 8);
        return bits;
    };
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    const int entries = 6;
    // Header 8, count 2, six entries of 12 and the next pointer 4 put the first double at 86, the
    // others at 94 and 102. A float fits its entry's value field; a double does not, so its entry
    // holds one of these offsets. An added entry must be counted in entries, or the offsets go
    // wrong.
    const quint32 data = 8 + 2 + 12 * entries + 4;  // the doubles follow the IFD
    Put16(tiff, entries);
    Put16(tiff, 256); Put16(tiff, 11); Put32(tiff, 1); Put32(tiff, 0x7FC00000);     // float NaN
    Put16(tiff, 257); Put16(tiff, 11); Put32(tiff, 1); Put32(tiff, 0x40200000);     // float 2.5
    Put16(tiff, 37510); Put16(tiff, 11); Put32(tiff, 1); Put32(tiff, 0x7F800000);   // float +inf
    Put16(tiff, 282); Put16(tiff, 12); Put32(tiff, 1); Put32(tiff, data);           // double 1e300
    Put16(tiff, 283); Put16(tiff, 12); Put32(tiff, 1); Put32(tiff, data + 8);       // double -inf
    Put16(tiff, 41493); Put16(tiff, 12); Put32(tiff, 1); Put32(tiff, data + 16);    // double 3e9
    Put32(tiff, 0);
    for (double d : {1e300, -HUGE_VAL, 3e9}) {
        const quint64 bits = doubleBits(d);
        Put32(tiff, static_cast<quint32>(bits));
        Put32(tiff, static_cast<quint32>(bits >> 32));
    }
    const QString path = MakeTestDir(QStringLiteral("exiffloat")) + QStringLiteral("/float.jpg");
    ASSERT_TRUE(WriteTestFile(path, ExifJpeg(tiff)));
    TExifInfo exif;
    exif.SetImageFileName(path);
    ASSERT_TRUE(exif.HasExif());
    EXPECT_EQ(exif.ImageWidth, 0);
    // 2.5 gives 2, not the 3 that std::lround would give.
    EXPECT_EQ(exif.ImageLength, 2);
    EXPECT_EQ(exif.UserComments, QStringList{QStringLiteral("inf")});
    EXPECT_EQ(exif.XResolution[0].Text, QStringLiteral("1e+300"));
    EXPECT_EQ(exif.XResolution[0].Value, 1e300);
    EXPECT_EQ(exif.YResolution[0].Text, QStringLiteral("-inf"));
    // The zero for values out of range concerns int fields; a resolution keeps the double itself
    // beside its text.
    EXPECT_TRUE(std::isinf(exif.YResolution[0].Value));
    // 3e9 is finite but above 2147483647, the largest int, so it gives 0 as well.
    EXPECT_EQ(exif.ExposureIndex, 0);
}

} // namespace
