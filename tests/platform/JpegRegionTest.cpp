// A part of a JPEG decoded alone (JpegImage::DecodeRegion) against libjpeg's
// own decode of every row of the whole picture at the same reduction: the same
// pixels inside the part, the same success and the same report of damaged
// data, for every way a picture may be stored and damaged.
#include "platform/JpegImage.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// How a test picture is stored.
struct RegionLayout {
    const char* What;
    int Components;      // 1 grey, 3 colour, 4 CMYK
    int LumaH, LumaV;    // the first component's sampling; the others 1 x 1
    int RestartRows;     // a restart marker every that many rows of MCUs; 0 none
    int RestartMcus;     // or every that many MCUs; 0 none
    bool Progressive;
};

QByteArray WriteLaidOut(const RegionLayout& layout, int width, int height)
{
    const int n = layout.Components;
    const int input = n == 1 ? JCS_GRAYSCALE : n == 3 ? JCS_RGB : JCS_CMYK;
    const int stored = n == 1 ? JCS_GRAYSCALE : n == 3 ? JCS_YCbCr : JCS_CMYK;
    return WriteTestJpeg(
        width, height, n, input, stored, n == 4, layout.Progressive,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < n; ++c)
                    row[x * n + c] = static_cast<unsigned char>(
                        (x * (c + 3) + y * (5 - c) + ((x / 7 + y / 5) % 3) * 40 + (x * y) % 11 * 9) & 0xFF);
        },
        [&](jpeg_compress_struct& info) {
            info.comp_info[0].h_samp_factor = layout.LumaH;
            info.comp_info[0].v_samp_factor = layout.LumaV;
            info.restart_in_rows = layout.RestartRows;
            info.restart_interval = static_cast<unsigned int>(layout.RestartMcus);
        });
}

// libjpeg's decode of every row with the program's settings (JDCT_ISLOW;
// B, G, R rows, or the CMYK samples as stored), at eighths / 8 of the size,
// jpeg_finish_decompress called. Ok false when libjpeg gives up; Warned when
// it met damaged data.
struct LibjpegPicture {
    bool Ok = false;
    bool Warned = false;
    bool Cmyk = false;
    int Width = 0;
    int Height = 0;
    int Components = 3;
    std::vector<unsigned char> Pixels;
};

LibjpegPicture DecodeEveryRow(const QByteArray& bytes, int eighths)
{
    struct Quiet {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
    } err{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&err.pub);
    err.pub.output_message = [](j_common_ptr) {};
    err.pub.error_exit = [](j_common_ptr i) { std::longjmp(reinterpret_cast<Quiet*>(i->err)->jump, 1); };
    LibjpegPicture picture;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = static_cast<unsigned int>(eighths);
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    picture.Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = picture.Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    picture.Width = static_cast<int>(info.output_width);
    picture.Height = static_cast<int>(info.output_height);
    picture.Components = info.output_components;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Components);
    picture.Pixels.resize(rowBytes * static_cast<std::size_t>(picture.Height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.Pixels.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    picture.Warned = err.pub.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    picture.Ok = true;
    return picture;
}

// The pixel at (x, y) of the reference as the program gives it: B, G, R; CMYK
// (stored inverted, as the Adobe marker says) multiplied out.
void ReferencePixel(const LibjpegPicture& p, int x, int y, unsigned char* out)
{
    const unsigned char* s =
        p.Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.Width) + static_cast<std::size_t>(x))
                              * static_cast<std::size_t>(p.Components);
    if (!p.Cmyk) {
        std::memcpy(out, s, 3);
        return;
    }
    auto product = [](unsigned a, unsigned b) { return static_cast<unsigned char>((a * b + 127) / 255); };
    out[0] = product(s[2], s[3]);
    out[1] = product(s[1], s[3]);
    out[2] = product(s[0], s[3]);
}

QByteArray WithFrameRows(QByteArray bytes, int height)
{
    for (qsizetype at = 0; at + 9 <= bytes.size(); ++at)
        if (static_cast<unsigned char>(bytes[at]) == 0xFF
            && (static_cast<unsigned char>(bytes[at + 1]) == 0xC0 || static_cast<unsigned char>(bytes[at + 1]) == 0xC1
                || static_cast<unsigned char>(bytes[at + 1]) == 0xC2)) {
            bytes[at + 5] = static_cast<char>(height >> 8);
            bytes[at + 6] = static_cast<char>(height & 0xFF);
            break;
        }
    return bytes;
}

// Where the entropy-coded data of the first scan starts.
qsizetype ScanDataStart(const QByteArray& bytes)
{
    for (qsizetype at = 0; at + 4 <= bytes.size(); ++at)
        if (static_cast<unsigned char>(bytes[at]) == 0xFF && static_cast<unsigned char>(bytes[at + 1]) == 0xDA)
            return at + 2 + ((static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]));
    return bytes.size();
}

struct Damaged {
    QString What;
    QByteArray Bytes;
};

// The whole picture and the damaged copies of it.
std::vector<Damaged> DamagedCopies(const QByteArray& whole, int height)
{
    std::vector<Damaged> copies{{QStringLiteral("whole"), whole}};
    const qsizetype data = ScanDataStart(whole);
    const qsizetype span = whole.size() - 2 - data;
    for (const int percent : {3, 40, 75, 97})
        copies.push_back({QStringLiteral("cut at %1% of its data").arg(percent), whole.left(data + span * percent / 100)});
    copies.push_back({QStringLiteral("announcing four times its rows"), WithFrameRows(whole, height * 4)});
    for (const char* marker : {"\xFF\x01", "\xFF\x02", "\xFF\xDA", "\xFF\xC4"}) {
        QByteArray bytes = whole;
        bytes.replace(data + span / 3, 2, QByteArray(marker, 2));
        copies.push_back({QStringLiteral("%1 %2 put into its data")
                              .arg(static_cast<unsigned char>(marker[0]), 2, 16)
                              .arg(static_cast<unsigned char>(marker[1]), 2, 16, QLatin1Char('0')),
                          bytes});
    }
    QByteArray shorter = whole;
    shorter.remove(data + span / 2, std::min<qsizetype>(200, span / 4));
    copies.push_back({QStringLiteral("bytes taken out of its data"), shorter});
    return copies;
}

}  // namespace

// Every part of every picture, stored in every layout and damaged in every
// way, decodes alone at every reduction to the pixels libjpeg gives there
// decoding the whole picture, with its success and its report of damage: the
// cut three iMCUs beyond the part keeps the upsampled and smoothed colours at
// its sides, and the data past the part is read to its end.
TEST(JpegRegion, APartDecodesToWhatTheWholeDecodeGivesThere)
{
    const RegionLayout layouts[] = {
        {"grey", 1, 1, 1, 0, 0, false},
        {"4:4:4", 3, 1, 1, 0, 0, false},
        {"4:2:0", 3, 2, 2, 0, 0, false},
        {"4:2:2", 3, 2, 1, 0, 0, false},
        {"4:4:0", 3, 1, 2, 0, 0, false},
        {"4:1:1", 3, 4, 1, 0, 0, false},
        {"4:2:0, restart every row of MCUs", 3, 2, 2, 1, 0, false},
        {"4:2:2, restart every three MCUs", 3, 2, 1, 0, 3, false},
        {"progressive 4:2:0", 3, 2, 2, 0, 0, true},
        {"progressive grey", 1, 1, 1, 0, 0, true},
        {"CMYK", 4, 1, 1, 0, 0, false},
    };
    const QSize sizes[] = {{8, 300}, {40, 57}, {97, 130}, {200, 120}};
    int compared = 0;
    for (const RegionLayout& layout : layouts) {
        for (const QSize size : sizes) {
            const int w = size.width(), h = size.height();
            const QRect parts[] = {
                {0, 0, w, h},                       // all of it
                {0, 0, (w + 1) / 2, (h + 1) / 2},   // the top-left, as a canvas cuts it
                {0, 0, std::min(w, 17), std::min(h, 9)},
                {w / 3, h / 3, std::max(1, w / 3), std::max(1, h / 3)},   // a window in the middle
                {w - 1, h - 1, 1, 1},               // the last pixel
                {w / 2, 0, w, 5},                   // reaching past the right side: clipped
                {0, h - 3, 5, 3},
            };
            for (const Damaged& input : DamagedCopies(WriteLaidOut(layout, w, h), h)) {
                for (const JpegScale scale : {JpegScale::FullSize, JpegScale::Half, JpegScale::Quarter,
                                              JpegScale::Eighth}) {
                    const int denom = static_cast<int>(scale);
                    const LibjpegPicture whole = DecodeEveryRow(input.Bytes, 8 / denom);
                    JpegImage jpeg;
                    if (!jpeg.LoadFromBytes(input.Bytes)) {
                        EXPECT_FALSE(whole.Ok) << layout.What << ", " << input.What.toStdString();
                        continue;
                    }
                    for (const QRect& asked : parts) {
                        for (const bool fourBytes : {false, true}) {
                            SCOPED_TRACE(testing::Message()
                                         << layout.What << ", " << w << " x " << h << ", " << input.What.toStdString()
                                         << ", part " << asked.x() << "," << asked.y() << " " << asked.width() << " x "
                                         << asked.height() << ", 1/" << denom << ", " << (fourBytes ? 32 : 24) << "-bit");
                            Bitmap out;
                            const bool ok = jpeg.DecodeRegion(out, asked, fourBytes ? PixelFormat::pf32bit : PixelFormat::pf24bit,
                                                              scale);
                            ASSERT_EQ(ok, whole.Ok) << jpeg.ErrorText.toStdString();
                            if (!ok)
                                continue;
                            EXPECT_EQ(jpeg.Incomplete(), whole.Warned);
                            // The pixels of the reduced picture that any pixel of the part falls in.
                            const QRect within = asked.intersected(QRect(0, 0, w, h));
                            const QRect part = QRect(QPoint(within.left() / denom, within.top() / denom),
                                                     QPoint((within.right() + denom) / denom - 1,
                                                            (within.bottom() + denom) / denom - 1))
                                                   .intersected(QRect(0, 0, whole.Width, whole.Height));
                            ASSERT_EQ(QSize(out.Width(), out.Height()), part.size());
                            int different = 0;
                            QPoint first(-1, -1);
                            const int bytes = fourBytes ? 4 : 3;
                            for (int y = 0; y < part.height(); ++y)
                                for (int x = 0; x < part.width(); ++x) {
                                    unsigned char expected[3];
                                    ReferencePixel(whole, part.x() + x, part.y() + y, expected);
                                    const std::uint8_t* got = out.ScanLine(y) + x * bytes;
                                    if (std::memcmp(got, expected, 3) != 0 || (fourBytes && got[3] != 255)) {
                                        if (different++ == 0)
                                            first = QPoint(part.x() + x, part.y() + y);
                                    }
                                }
                            EXPECT_EQ(different, 0) << "first at " << first.x() << ", " << first.y();
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 8000) << "the damaged copies mostly decode";
}

// Of a few bytes announcing 16384 x 16383 pixels only the part is held; a
// part outside the picture, or a picture past the decoder's limit, is refused
// with a reason, as the whole decode refuses it.
TEST(JpegRegion, OnlyThePartOfAHugeAnnouncedPictureIsHeld)
{
    const QByteArray small = WriteLaidOut({"4:2:0", 3, 2, 2, 0, 0, false}, 64, 48);
    const auto announcing = [&](int w, int h) {
        QByteArray bytes = WithFrameRows(small, h);
        for (qsizetype at = 0; at + 9 <= bytes.size(); ++at)
            if (static_cast<unsigned char>(bytes[at]) == 0xFF && static_cast<unsigned char>(bytes[at + 1]) == 0xC0) {
                bytes[at + 7] = static_cast<char>(w >> 8);
                bytes[at + 8] = static_cast<char>(w & 0xFF);
                break;
            }
        return bytes;
    };
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(announcing(16384, 16383)));
    Bitmap out;
    ASSERT_TRUE(jpeg.DecodeRegion(out, QRect(0, 0, 4096, 4096))) << jpeg.ErrorText.toStdString();
    EXPECT_EQ(QSize(out.Width(), out.Height()), QSize(4096, 4096));
    EXPECT_TRUE(jpeg.Incomplete()) << "its data ends early";

    Bitmap kept(3, 3);
    EXPECT_FALSE(jpeg.DecodeRegion(kept, QRect(20000, 0, 10, 10)));
    EXPECT_FALSE(jpeg.ErrorText.isEmpty());
    EXPECT_EQ(kept.Width(), 3) << "left as it was";

    ASSERT_TRUE(jpeg.LoadFromBytes(announcing(65500, 65500)));
    EXPECT_FALSE(jpeg.DecodeRegion(kept, QRect(0, 0, 64, 64)));
    EXPECT_TRUE(jpeg.ErrorText.contains(QLatin1String("too large"))) << jpeg.ErrorText.toStdString();
}
