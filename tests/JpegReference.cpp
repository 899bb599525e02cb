/*
 * Makes JPEG test pictures, damages copies of them in repeatable ways, decodes bytes with libjpeg
 * and words how another decoder's result differs. A test writes a picture from computed pixels,
 * may pass it through the EXIF, row count or damage functions, and hands the same bytes to libjpeg
 * here and to the code under test. The libjpeg result travels as a plain struct of tightly packed
 * rows, which can be turned by orientation or converted to and from a Bitmap before the
 * comparison. No state is shared between calls, so the same arguments give the same bytes on each
 * run.
 */
#include "tests/JpegReference.h"

#include "platform/Bitmap.h"
#include "tests/TestSupport.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <sstream>

#include <jpeglib.h>

namespace {

// A hash of position and component instead of a random generator, so a pixel's value does not
// depend on the order in which pixels are asked for. The unsigned products wrap by design, c + 1
// keeps component 0 from dropping out of the mix, and the low byte is the result.
unsigned char Noise(int x, int y, int c)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u
                      ^ static_cast<std::uint32_t>(c + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<unsigned char>(h);
}

// The component c must be 0 to 2, as it indexes the colour table. Only HalfPlain uses height, and
// with an odd height the plain part is the smaller one: of 5 rows, rows 0 and 1 are plain.
unsigned char Sample(JpegContent content, int x, int y, int c, int height)
{
    static constexpr unsigned char PlainColour[3] = {200, 120, 53};
    const unsigned char plain = PlainColour[c];
    switch (content) {
    case JpegContent::Plain:
        return plain;
    case JpegContent::Noisy:
        return Noise(x, y, c);
    case JpegContent::HalfPlain:
        break;
    }
    if (y < height / 2)
        return plain;
    // Slopes that differ by component, plus steps of 40 in blocks 7 wide and 5 high, wrapped to a
    // byte. For x = 14, y = 10, c = 0: 42 + 50 + ((2 + 2) % 3) * 40 = 132.
    return static_cast<unsigned char>((x * (c + 3) + y * (5 - c) + ((x / 7 + y / 5) % 3) * 40) & 0xFF);
}

// Where the frame header's marker is, the segments before it walked by their
// lengths; -1 when there is none.
qsizetype FrameHeader(const QByteArray& jpeg)
{
    const auto at = [&jpeg](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    // Starts past the two bytes of the start-of-image marker. The walk ends at the first position
    // that does not hold FF, or when fewer than four bytes are left for a marker and its length.
    for (qsizetype pos = 2; pos + 4 <= jpeg.size() && at(pos) == 0xFF;) {
        const unsigned char code = at(pos + 1);
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // conditioning). The nine bytes asked for are marker, length, precision, height and width,
        // so callers may read the height at offsets 5 and 6 unchecked.
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
            return pos + 9 <= jpeg.size() ? pos : -1;
        // A segment's length counts its own two bytes but not the marker's, hence the 2 added.
        // Even a length of 0 moves the walk on, so it ends.
        pos += 2 + ((qsizetype(at(pos + 2)) << 8) | at(pos + 3));
    }
    return -1;
}

// Where the compressed data starts (past the first scan header) and ends
// (before the end-of-image marker, or the end of the bytes).
bool DataSpan(const QByteArray& jpeg, qsizetype& start, qsizetype& end)
{
    const auto at = [&jpeg](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    if (scan < 0 || scan + 4 > jpeg.size())
        return false;
    // The scan header's length leads to the first coded byte: with a length of 12 the data starts
    // 14 bytes after the marker. In a file of several scans the span also takes in the later scan
    // headers and any tables between them.
    start = scan + 2 + ((qsizetype(at(scan + 2)) << 8) | at(scan + 3));
    end = jpeg.size();
    if (end >= 2 && at(end - 2) == 0xFF && at(end - 1) == 0xD9)
        end -= 2;
    return start < end;
}

// Overwrites two bytes in place, so the size and the positions after them stay as they were. The
// caller keeps at + 1 inside the array.
void Put(QByteArray& bytes, qsizetype at, const char* two)
{
    bytes[at] = two[0];
    bytes[at + 1] = two[1];
}

// libjpeg knows only pub, and its error handler casts that pointer back to this struct to reach
// jump. That works only while pub is the first member.
struct ReferenceErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Lives in the caller of Decode, so it is still valid after a longjmp has cut Decode short. The
// created flag tells whether there is a decompressor to destroy.
struct ReferenceJob {
    jpeg_decompress_struct info;
    ReferenceErrors err;
    bool created;
};

// The plain way to decode with libjpeg: every row, then finish.
bool Decode(ReferenceJob* job, const QByteArray& bytes, int eighths, bool fourBytes, LibjpegDecode* out)
{
    // Errors raised by the libjpeg calls below come back here. A longjmp runs no destructors, so
    // this function should hold no local objects that need one; the pixels go into the caller's
    // out.
    if (setjmp(job->err.jump))
        return false;
    jpeg_decompress_struct* info = &job->info;
    // The error manager has to be in place before jpeg_create_decompress, which can itself report
    // an error.
    info->err = jpeg_std_error(&job->err.pub);
    // Silences the printed messages only; libjpeg still counts its warnings in num_warnings, which
    // is read at the end.
    job->err.pub.output_message = [](j_common_ptr) {};
    job->err.pub.error_exit = [](j_common_ptr i) { std::longjmp(reinterpret_cast<ReferenceErrors*>(i->err)->jump, 1); };
    jpeg_create_decompress(info);
    job->created = true;
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    // Reading the header sets the default decode parameters, so the settings below must come after
    // it and before jpeg_start_decompress. The output size is known only after that start.
    jpeg_read_header(info, TRUE);
    // libjpeg rounds a scaled side up: 201 pixels at 4 eighths give 101.
    info->scale_num = static_cast<unsigned int>(eighths);
    info->scale_denom = 8;
    info->dct_method = JDCT_ISLOW;
    info->out_color_space = fourBytes ? JCS_EXT_BGRA : JCS_EXT_BGR;
    jpeg_start_decompress(info);
    out->Width = static_cast<int>(info->output_width);
    out->Height = static_cast<int>(info->output_height);
    out->PixelBytes = fourBytes ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(out->Width) * static_cast<std::size_t>(out->PixelBytes);
    out->Pixels.assign(rowBytes * static_cast<std::size_t>(out->Height), 0);
    while (info->output_scanline < info->output_height) {
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the
        // next row. When the bytes run out, the memory source supplies an end marker with a
        // warning, so a cut file can still yield its full number of rows.
        JSAMPROW row = out->Pixels.data() + rowBytes * info->output_scanline;
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    // Read after the finish, since libjpeg goes on to the end of the image there and may still
    // warn.
    out->Warned = job->err.pub.num_warnings > 0;
    return true;
}

} // namespace

QByteArray WriteStoredJpeg(const StoredJpegLayout& layout, int width, int height, JpegContent content)
{
    // Each component in a scan of its own, every coefficient at once.
    static const jpeg_scan_info OneScanEach[3] = {{1, {0, 0, 0, 0}, 0, 63, 0, 0},
                                                  {1, {1, 0, 0, 0}, 0, 63, 0, 0},
                                                  {1, {2, 0, 0, 0}, 0, 63, 0, 0}};
    const int n = layout.Components;
    return WriteTestJpeg(
        width, height, n, n == 1 ? JCS_GRAYSCALE : JCS_RGB, n == 1 ? JCS_GRAYSCALE : JCS_YCbCr, false,
        layout.Kind == StoredJpegLayout::Progressive,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < n; ++c)
                    row[x * n + c] = Sample(content, x, y, c, height);
        },
        [&](jpeg_compress_struct& info) {
            // Only component 0 gets the layout's sampling factors; the others keep what they had.
            info.comp_info[0].h_samp_factor = layout.LumaH;
            info.comp_info[0].v_samp_factor = layout.LumaV;
            // When restart_in_rows is above 0, libjpeg works out the interval from it and
            // overrides restart_interval, so RestartRows wins if a layout sets both.
            info.restart_in_rows = layout.RestartRows;
            info.restart_interval = static_cast<unsigned int>(layout.RestartMcus);
            info.optimize_coding = layout.Kind == StoredJpegLayout::OptimisedTables ? TRUE : FALSE;
            info.arith_code = layout.Kind == StoredJpegLayout::Arithmetic ? TRUE : FALSE;
            // The script names components 0 to 2, so it fits three components only; a grey picture
            // of this kind is written without it. libjpeg keeps the pointer, not a copy, so the
            // array has to outlive this lambda.
            if (layout.Kind == StoredJpegLayout::ScanPerComponent && n == 3) {
                info.scan_info = OneScanEach;
                info.num_scans = 3;
            }
        });
}

// Any EXIF segment already in the file stays, behind the new one. The TIFF part is 18 + 1 + 7 = 26
// bytes, with the six of the Exif prefix 32, so the segment length, which counts its own two
// bytes, is 34, stored high byte first.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation)
{
    // Little-endian TIFF: header, IFD0 of one entry (Orientation, SHORT, 1).
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    tiff += static_cast<char>(orientation);
    tiff += QByteArray(7, '\0');  // the rest of the value, the next IFD offset
    const QByteArray content = QByteArray("Exif\0\0", 6) + tiff;
    const int length = static_cast<int>(content.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return QByteArray(jpeg).insert(2, segment + content);
}

// Changes only the 16-bit height, high byte first: 600 rows become 02 58. The coded data stays as
// it is, and bytes without a frame header come back unchanged.
QByteArray AnnouncingRows(QByteArray jpeg, int rows)
{
    const qsizetype frame = FrameHeader(jpeg);
    if (frame >= 0) {
        jpeg[frame + 5] = static_cast<char>(rows >> 8);
        jpeg[frame + 6] = static_cast<char>(rows & 0xFF);
    }
    return jpeg;
}

// Collects variants grouped by kind, then flattens the groups or picks one from each. Bytes
// without a frame header, a nonzero row count or scan data give only the whole picture. The number
// of kinds also depends on the restart markers found, so callers should not count on a fixed one.
std::vector<DamagedJpeg> DamagedJpegs(const QByteArray& whole, int turn)
{
    // Each kind of damage with its variants (places, markers).
    std::vector<std::vector<DamagedJpeg>> kinds{{{"whole", whole}}};
    qsizetype start = 0, end = 0;
    const qsizetype frame = FrameHeader(whole);
    const int rows = frame < 0 ? 0
                               : (static_cast<unsigned char>(whole[frame + 5]) << 8)
                                     | static_cast<unsigned char>(whole[frame + 6]);
    if (DataSpan(whole, start, end) && rows > 0) {
        const qsizetype data = end - start;
        // Turns a percentage into a position in the file; the cap at data - 2 leaves room for a
        // two-byte marker. With 1000 bytes of data starting at 600, 50 percent is position 1100.
        const auto into = [&](int percent) { return start + std::min(data - 2, data * percent / 100); };
        const auto percent = [](int p) { return std::to_string(p) + "% of its data"; };
        // A reference into kinds holds only until kinds grows again, so each group is filled
        // before the next one is added.
        auto& cuts = kinds.emplace_back();
        // At least one byte of data is kept: 3 percent of 20 bytes rounds to 0, which would
        // otherwise cut right at the end of the scan header.
        for (const int p : {3, 15, 30, 45, 60, 75, 90, 99})
            cuts.push_back({"cut at " + percent(p), whole.left(std::max(start + 1, into(p)))});
        std::vector<qsizetype> restarts;
        // The mask accepts D0 to D7, the eight restart markers. Within entropy-coded data a byte
        // FF is followed by 00, so it is not mistaken for one.
        for (qsizetype i = start; i + 1 < end; ++i)
            if (static_cast<unsigned char>(whole[i]) == 0xFF && (static_cast<unsigned char>(whole[i + 1]) & 0xF8) == 0xD0)
                restarts.push_back(i);
        // The fourth marker is read below, so four must exist. The offsets count from the marker's
        // first byte: 5 and 11 leave 3 and 9 bytes after the marker itself.
        if (restarts.size() >= 4) {
            auto& afterRestart = kinds.emplace_back();
            for (const std::size_t marker : {std::size_t(1), std::size_t(4)})
                for (const int after : {5, 11})
                    afterRestart.push_back({"cut " + std::to_string(after) + " bytes after restart marker "
                                                + std::to_string(marker),
                                            whole.left(restarts[marker - 1] + after)});
        }
        const QByteArray announcing = AnnouncingRows(whole, rows * 2);
        const std::string more = "announcing " + std::to_string(rows * 2) + " rows";
        // Whole and cut are added as two kinds rather than two variants, so a single turn yields
        // both. The positions from into fit the changed bytes too, as their length is the same.
        kinds.push_back({{more, announcing}});
        kinds.push_back({{more + ", cut at " + percent(50), announcing.left(into(50))}});
        struct Marker {
            const char* What;
            const char* Bytes;
            std::vector<int> Places;
        };
        for (const Marker& m : {Marker{"FF 01", "\xFF\x01", {10, 50}}, Marker{"FF 02", "\xFF\x02", {10, 50}},
                                Marker{"SOS", "\xFF\xDA", {20, 50, 80}}, Marker{"DHT", "\xFF\xC4", {20, 50, 80}},
                                Marker{"EOI", "\xFF\xD9", {20, 50, 80}}}) {
            auto& put = kinds.emplace_back();
            for (const int p : m.Places) {
                // A fresh copy for each place, so one file carries one damage.
                QByteArray damaged = whole;
                Put(damaged, into(p), m.Bytes);
                put.push_back({std::string(m.What) + " put at " + percent(p), damaged});
            }
        }
        // At most a quarter of the data, so that even the removal at 70 percent ends inside it: of
        // 400 bytes, 100 go, from 280 to 380.
        const qsizetype taken = std::min<qsizetype>(200, data / 4);
        auto& takenOut = kinds.emplace_back();
        for (const int p : {20, 40, 70})
            takenOut.push_back({std::to_string(taken) + " bytes taken out at " + percent(p),
                                QByteArray(whole).remove(into(p), taken)});
        // A fixed sequence (11, 48, 85 and so on, modulo 256). None of the 32 bytes is FF, so the
        // junk contains no marker of its own.
        QByteArray junk;
        for (int i = 0; i < 32; ++i)
            junk += static_cast<char>(i * 37 + 11);
        kinds.push_back({{"cut at " + percent(60) + ", then an end marker", whole.left(into(60)) + QByteArray("\xFF\xD9", 2)},
                         {"cut at " + percent(30) + ", then an end marker", whole.left(into(30)) + QByteArray("\xFF\xD9", 2)}});
        kinds.push_back({{"cut at " + percent(60) + ", then junk", whole.left(into(60)) + junk},
                         {"cut at " + percent(30) + ", then junk", whole.left(into(30)) + junk}});
    }
    std::vector<DamagedJpeg> out;
    for (const auto& variants : kinds) {
        // The remainder lets any turn fit groups of any size. Turn 5 picks the sixth of the eight
        // cuts (75 percent), the second FF 01 place (50) and the third SOS place (80).
        if (turn < 0)
            out.insert(out.end(), variants.begin(), variants.end());
        else
            out.push_back(variants[static_cast<std::size_t>(turn) % variants.size()]);
    }
    return out;
}

namespace {

std::vector<DamagedJpeg> KeptFiles(std::initializer_list<const char*> files)
{
    std::vector<DamagedJpeg> kept;
    for (const char* file : files)
        kept.push_back({file, ReadTestFile(TestDataDir() + QLatin1Char('/') + QLatin1String(file))});
    return kept;
}

} // namespace

std::vector<DamagedJpeg> KeptDamagedJpegs()
{
    return KeptFiles({"jpeg-200x300-restart-rows-two-damaged-bytes.jpg", "jpeg-grey-8x300-cut-short.jpg"});
}

// Repeats the names of the damaged files instead of calling KeptDamagedJpegs, so a file added
// there has to be added here as well.
std::vector<DamagedJpeg> KeptJpegs()
{
    return KeptFiles({"jpeg-200x300-restart-rows-two-damaged-bytes.jpg", "jpeg-grey-8x300-cut-short.jpg",
                      "jpeg-sampling-4x2-region-unlike-whole-decode.jpg",
                      "jpeg-809-bytes-sampling-2x4-region-never-returns.jpg"});
}

LibjpegDecode DecodeWithLibjpeg(const QByteArray& bytes, int eighths, bool fourBytes)
{
    LibjpegDecode out;
    ReferenceJob job{};
    out.Ok = Decode(&job, bytes, eighths, fourBytes, &out);
    // Runs after success and failure alike, as an error jump skips the rest of Decode and leaves
    // libjpeg's memory allocated.
    if (job.created)
        jpeg_destroy_decompress(&job.info);
    // A decode given up midway may have left a size and some rows; the reset makes failed results
    // alike.
    if (!out.Ok)
        out = LibjpegDecode{};
    return out;
}

// Walks the shown pixels and looks up the stored one for each, so every output pixel is written
// once. A failed decode, orientation 1 and values outside 1 to 8 come back as they are.
LibjpegDecode TurnedAsShown(const LibjpegDecode& decode, int orientation)
{
    if (!decode.Ok || orientation < 2 || orientation > 8)
        return decode;
    // The copy brings along the flags, the pixel size and a buffer of the right length, since
    // swapping the sides does not change the pixel count.
    LibjpegDecode turned = decode;
    const int w = decode.Width, h = decode.Height, p = decode.PixelBytes;
    // From 5 on, the stored rows stand as the shown columns.
    const bool quarter = orientation >= 5;
    turned.Width = quarter ? h : w;
    turned.Height = quarter ? w : h;
    for (int y = 0; y < turned.Height; ++y)
        for (int x = 0; x < turned.Width; ++x) {
            // The stored pixel shown at (x, y).
            int sx = x, sy = y;
            // For orientation 6 and a stored 3 x 2 picture, the shown one is 2 x 3: shown (1, 0)
            // takes stored (0, 1 - 1) = (0, 0), so the top left corner moves to the top right.
            switch (orientation) {
            case 2:  // mirrored left to right
                sx = w - 1 - x;
                break;
            case 3:  // half a turn
                sx = w - 1 - x, sy = h - 1 - y;
                break;
            case 4:  // mirrored top to bottom
                sy = h - 1 - y;
                break;
            case 5:  // mirrored along the diagonal from the top left
                sx = y, sy = x;
                break;
            case 6:  // a quarter turn clockwise
                sx = y, sy = h - 1 - x;
                break;
            case 7:  // mirrored along the other diagonal
                sx = w - 1 - y, sy = h - 1 - x;
                break;
            case 8:  // a quarter turn anticlockwise
                sx = w - 1 - y, sy = x;
                break;
            }
            // The two sides need different row lengths: the target counts in the turned width, the
            // source in the stored width w.
            std::memcpy(turned.Pixels.data() + (std::size_t(y) * turned.Width + x) * p,
                        decode.Pixels.data() + (std::size_t(sy) * w + sx) * p, std::size_t(p));
        }
    return turned;
}

Bitmap ToBitmap(const LibjpegDecode& decode)
{
    if (!decode.Ok)
        return Bitmap();
    Bitmap picture(decode.Width, decode.Height, decode.PixelBytes == 4 ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    const std::size_t rowBytes = std::size_t(decode.Width) * std::size_t(decode.PixelBytes);
    // Copied row by row through ScanLine, so nothing is assumed about how the bitmap's rows follow
    // each other in memory.
    for (int y = 0; y < decode.Height; ++y)
        std::memcpy(picture.ScanLine(y), decode.Pixels.data() + rowBytes * std::size_t(y), rowBytes);
    return picture;
}

// An empty bitmap or one of another pixel format gives a result with Ok false, the same as a
// decode that failed.
LibjpegDecode FromBitmap(const Bitmap& picture, bool warned)
{
    LibjpegDecode decode;
    if (picture.IsEmpty() || (picture.Format() != PixelFormat::pf24bit && picture.Format() != PixelFormat::pf32bit))
        return decode;
    decode.Ok = true;
    decode.Warned = warned;
    decode.Width = picture.Width();
    decode.Height = picture.Height();
    decode.PixelBytes = picture.Format() == PixelFormat::pf32bit ? 4 : 3;
    const std::size_t rowBytes = std::size_t(decode.Width) * std::size_t(decode.PixelBytes);
    decode.Pixels.resize(rowBytes * std::size_t(decode.Height));
    for (int y = 0; y < decode.Height; ++y)
        std::memcpy(decode.Pixels.data() + rowBytes * std::size_t(y), picture.ScanLine(y), rowBytes);
    return decode;
}

// The checks go from coarse to fine, and a mismatch in outcome, size or pixel format returns at
// once, because the row comparison needs equal row lengths. When both sides refuse, the incomplete
// flag is not looked at.
std::string DifferenceFromLibjpeg(bool decoded, const Bitmap& picture, bool incomplete, const LibjpegDecode& expected)
{
    std::ostringstream why;
    if (decoded != expected.Ok) {
        why << (decoded ? "decoded where libjpeg gives up" : "refused where libjpeg decodes");
        return why.str();
    }
    if (!decoded)
        return {};
    if (picture.Width() != expected.Width || picture.Height() != expected.Height) {
        why << picture.Width() << " x " << picture.Height() << ", libjpeg " << expected.Width << " x " << expected.Height;
        return why.str();
    }
    // Any other format counts as 1, which matches neither 3 nor 4 and so is reported before the
    // pixels are read.
    const int pixelBytes = picture.Format() == PixelFormat::pf32bit ? 4 : picture.Format() == PixelFormat::pf24bit ? 3 : 1;
    if (pixelBytes != expected.PixelBytes) {
        why << pixelBytes << " bytes a pixel, libjpeg " << expected.PixelBytes;
        return why.str();
    }
    const std::size_t rowBytes = std::size_t(expected.Width) * std::size_t(pixelBytes);
    int rows = 0, first = -1;
    for (int y = 0; y < expected.Height; ++y)
        if (std::memcmp(picture.ScanLine(y), expected.Pixels.data() + rowBytes * std::size_t(y), rowBytes) != 0) {
            rows += 1;
            if (first < 0)
                first = y;
        }
    if (rows > 0)
        why << rows << " rows differ, the first " << first;
    // Checked even when rows differ, so one message can hold both findings, joined by a semicolon.
    if (incomplete != expected.Warned)
        why << (rows > 0 ? "; " : "") << (incomplete ? "said incomplete where libjpeg did not warn"
                                                     : "not said incomplete where libjpeg warned");
    return why.str();
}

// The list stops at 40 entries, but the count in the first line covers them all. The text is not
// empty even without differences, so a caller has to test the vector, not this string.
std::string ListedDifferences(const std::vector<std::string>& differences, int decodes)
{
    std::ostringstream listed;
    listed << differences.size() << " of " << decodes << " decodes differ from libjpeg's";
    for (std::size_t i = 0; i < std::min<std::size_t>(differences.size(), 40); ++i)
        listed << "\n  " << differences[i];
    return listed.str();
}
