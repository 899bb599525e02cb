// A part of a JPEG decoded alone (JpegImage::DecodeRegion) against libjpeg's
// own decode of every row of the whole picture at the same reduction: the same
// pixels inside the part, the same success and the same report of damaged
// data, for every way a picture may be stored and damaged.
#include "platform/JpegImage.h"

#include "platform/UsableCores.h"
#include "tests/JpegReference.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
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

// How the colours of a test picture are stored: every colour space libjpeg
// writes.
struct ColourModel {
    const char* What;
    int Components;
    J_COLOR_SPACE Input, Stored;
    bool Adobe;  // what libjpeg writes for the space
};

// Each component's sampling factors.
struct Sampling {
    int H[4];
    int V[4];
};

// How the data is coded.
struct Storing {
    enum Coding { Baseline, Progressive, ScanEach, Arithmetic };
    const char* What;
    Coding Kind;
    int RestartRows;  // a restart marker every that many rows of MCUs; 0 none
    int RestartMcus;  // or every that many MCUs; 0 none
};

QByteArray WriteStored(const ColourModel& model, const Sampling& sampling, const Storing& storing, int width,
                       int height)
{
    static const jpeg_scan_info OneScanEach[4] = {{1, {0, 0, 0, 0}, 0, 63, 0, 0},
                                                  {1, {1, 0, 0, 0}, 0, 63, 0, 0},
                                                  {1, {2, 0, 0, 0}, 0, 63, 0, 0},
                                                  {1, {3, 0, 0, 0}, 0, 63, 0, 0}};
    const int n = model.Components;
    return WriteTestJpeg(
        width, height, n, model.Input, model.Stored, model.Adobe, storing.Kind == Storing::Progressive,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < n; ++c)
                    row[x * n + c] = static_cast<unsigned char>(
                        (x * (c + 3) + y * (5 - c) + ((x / 7 + y / 5) % 3) * 40 + (x * y) % 11 * 9) & 0xFF);
        },
        [&](jpeg_compress_struct& info) {
            for (int c = 0; c < n; ++c) {
                info.comp_info[c].h_samp_factor = sampling.H[c];
                info.comp_info[c].v_samp_factor = sampling.V[c];
            }
            info.restart_in_rows = storing.RestartRows;
            info.restart_interval = static_cast<unsigned int>(storing.RestartMcus);
            info.arith_code = storing.Kind == Storing::Arithmetic ? TRUE : FALSE;
            if (storing.Kind == Storing::ScanEach) {
                info.scan_info = OneScanEach;
                info.num_scans = n;
            }
        });
}

QByteArray WriteLaidOut(const RegionLayout& layout, int width, int height)
{
    static const ColourModel grey{"grey", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false};
    static const ColourModel colour{"YCbCr", 3, JCS_RGB, JCS_YCbCr, false};
    static const ColourModel cmyk{"CMYK", 4, JCS_CMYK, JCS_CMYK, true};
    const int n = layout.Components;
    return WriteStored(n == 1 ? grey : n == 3 ? colour : cmyk, {{layout.LumaH, 1, 1, 1}, {layout.LumaV, 1, 1, 1}},
                       {"", layout.Progressive ? Storing::Progressive : Storing::Baseline, layout.RestartRows,
                        layout.RestartMcus},
                       width, height);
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

// Empty when the part asked of the picture, decoded alone at scale in 24 or
// 32 bits, is what the whole decode gives there: the same success and word
// on damage, the size of the reduced picture's pixels any pixel of the part
// falls in, and those pixels (every alpha 255); else what differs.
std::string RegionDifference(JpegImage& jpeg, const LibjpegPicture& whole, const QRect& asked, JpegScale scale,
                             bool fourBytes)
{
    std::ostringstream why;
    Bitmap out;
    const bool ok = jpeg.DecodeRegion(out, asked, fourBytes ? PixelFormat::pf32bit : PixelFormat::pf24bit, scale);
    if (ok != whole.Ok) {
        why << (ok ? "decoded where libjpeg gives up" : "refused where libjpeg decodes: " + jpeg.ErrorText.toStdString());
        return why.str();
    }
    if (!ok)
        return {};
    if (jpeg.Incomplete() != whole.Warned)
        why << (whole.Warned ? "not said incomplete where libjpeg warned; " : "said incomplete where libjpeg did not warn; ");
    const int denom = static_cast<int>(scale);
    const QRect within = asked.intersected(QRect(0, 0, jpeg.Width(), jpeg.Height()));
    const QRect part = QRect(QPoint(within.left() / denom, within.top() / denom),
                             QPoint((within.right() + denom) / denom - 1, (within.bottom() + denom) / denom - 1))
                           .intersected(QRect(0, 0, whole.Width, whole.Height));
    if (QSize(out.Width(), out.Height()) != part.size()) {
        why << out.Width() << " x " << out.Height() << " where the part is " << part.width() << " x " << part.height();
        return why.str();
    }
    int different = 0;
    QPoint first(-1, -1);
    const int bytes = fourBytes ? 4 : 3;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            unsigned char expected[3];
            ReferencePixel(whole, part.x() + x, part.y() + y, expected);
            const std::uint8_t* got = out.ScanLine(y) + x * bytes;
            if ((std::memcmp(got, expected, 3) != 0 || (fourBytes && got[3] != 255)) && different++ == 0)
                first = QPoint(part.x() + x, part.y() + y);
        }
    if (different > 0)
        why << different << " pixels differ, the first at " << first.x() << ", " << first.y();
    return why.str();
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
    const PatternedMemory patterned;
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
                            const std::string difference = RegionDifference(jpeg, whole, asked, scale, fourBytes);
                            EXPECT_TRUE(difference.empty()) << difference;
                            if (!whole.Ok)
                                continue;
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 8000) << "the damaged copies mostly decode";
}

namespace {

// A test picture: what it is and its bytes.
struct StoredPicture {
    std::string What;
    QByteArray Bytes;
    int Turn;  // which variant of each kind of damage it meets; every one when negative
};

std::string SamplingName(const Sampling& s, int components)
{
    std::ostringstream name;
    for (int c = 0; c < components; ++c)
        name << (c ? " " : "") << s.H[c] << "x" << s.V[c];
    return name.str();
}

// The samplings of n components libjpeg writes: the first component at 1 to
// 4 each way over the others at 1 x 1, and colour given finer than
// brightness or at two different factors.
std::vector<Sampling> Samplings(int components)
{
    std::vector<Sampling> all;
    for (int h = 1; h <= 4; ++h)
        for (int v = 1; v <= 4; ++v)
            all.push_back({{h, 1, 1, 1}, {v, 1, 1, 1}});
    if (components >= 3)
        for (const Sampling& s : {Sampling{{1, 2, 2, 1}, {1, 2, 2, 1}}, Sampling{{4, 2, 1, 1}, {1, 1, 1, 1}},
                                  Sampling{{1, 1, 1, 1}, {4, 2, 1, 1}}, Sampling{{2, 1, 2, 1}, {2, 2, 1, 1}}})
            all.push_back(s);
    return all;
}

// Whether libjpeg writes the sampling with the coding: a scan holding more
// than one component holds at most 10 blocks an MCU.
bool Writable(const Sampling& s, int components, Storing::Coding coding)
{
    if (components == 1 || coding == Storing::ScanEach)
        return true;
    int blocks = 0;
    for (int c = 0; c < components; ++c)
        blocks += s.H[c] * s.V[c];
    return blocks <= 10;
}

// The damaged copies of a picture (DamagedJpegs) and copies of it with bytes
// of its data changed: one, a few together, and a few spread over it.
std::vector<DamagedJpeg> DamagedAndChanged(const QByteArray& whole, int turn)
{
    std::vector<DamagedJpeg> inputs = DamagedJpegs(whole, turn);
    const qsizetype data = ScanDataStart(whole);
    const qsizetype span = whole.size() - 2 - data;
    if (span < 8)
        return inputs;
    std::mt19937 random(static_cast<unsigned>(turn < 0 ? 7 : turn));
    for (const auto& [what, count, spread] : {std::tuple{"a byte of its data changed", 1, false},
                                             std::tuple{"4 bytes of its data changed together", 4, false},
                                             std::tuple{"6 bytes of its data changed apart", 6, true}}) {
        QByteArray bytes = whole;
        qsizetype at = data + static_cast<qsizetype>(random() % static_cast<unsigned>(span));
        for (int i = 0; i < count; ++i) {
            bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + random() % 255));
            at = spread ? data + static_cast<qsizetype>(random() % static_cast<unsigned>(span)) : std::min(at + 1, data + span - 1);
        }
        inputs.push_back({what, bytes});
    }
    return inputs;
}

// The parts of a w x h picture a region decode is asked for: all of it, its
// corners and edges, its first and last pixel, a window in its middle, a part
// reaching past its bottom-right (clipped), and two at random.
std::vector<QRect> PartsOf(int w, int h, std::mt19937& random)
{
    const int a = std::max(1, w / 3), b = std::max(1, h / 3);
    const int rows = std::min(h, 5), columns = std::min(w, 3);
    std::vector<QRect> parts = {{0, 0, w, h},
                                {0, 0, a, b},
                                {w - a, 0, a, b},
                                {0, h - b, a, b},
                                {w - a, h - b, a, b},
                                {0, 0, w, rows},
                                {0, h - rows, w, rows},
                                {0, 0, columns, h},
                                {w - columns, 0, columns, h},
                                {0, 0, 1, 1},
                                {w - 1, h - 1, 1, 1},
                                {w / 3, h / 3, a, b},
                                {w / 2, h / 2, w, h}};
    for (int i = 0; i < 2; ++i) {
        const int x = static_cast<int>(random() % static_cast<unsigned>(w));
        const int y = static_cast<int>(random() % static_cast<unsigned>(h));
        parts.push_back({x, y, 1 + static_cast<int>(random() % static_cast<unsigned>(w - x)),
                         1 + static_cast<int>(random() % static_cast<unsigned>(h - y))});
    }
    return parts;
}

// Fails the run, naming the decode, when one decode has not returned within
// a minute: a decode that never returns fails instead of stopping the tests.
// A minute is far beyond what a decode of these small pictures takes on any
// machine, however loaded.
class HangWatch {
public:
    explicit HangWatch(std::size_t workers) : slots_(workers), watcher_([this] { Watch(); }) {}
    ~HangWatch()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }
    void Begin(std::size_t worker, std::string what)
    {
        std::lock_guard<std::mutex> hold(lock_);
        slots_[worker].What = std::move(what);
        slots_[worker].Since = Clock::now();
        slots_[worker].Busy = true;
    }
    void End(std::size_t worker)
    {
        std::lock_guard<std::mutex> hold(lock_);
        slots_[worker].Busy = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Limit{60};
    struct Slot {
        bool Busy = false;
        Clock::time_point Since;
        std::string What;
    };
    void Watch()
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (!wake_.wait_for(hold, std::chrono::seconds(1), [this] { return stop_; }))
            for (const Slot& slot : slots_)
                if (slot.Busy && Clock::now() - slot.Since > Limit) {
                    std::fprintf(stderr, "FAILED: a decode did not return within %lld s: %s\n",
                                 static_cast<long long>(Limit.count()), slot.What.c_str());
                    std::fflush(stderr);
                    std::_Exit(1);
                }
    }
    std::vector<Slot> slots_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread watcher_;
};

// Every input made of the picture (DamagedAndChanged) decoded whole by
// libjpeg at 1/1, 1/2, 1/4 and 1/8, and parts of it decoded alone there in 24
// and 32 bits, the parts taking turns so that each input meets a few and
// each part of the picture is met; the differences found.
std::vector<std::string> CompareParts(const StoredPicture& picture, HangWatch& watch, std::size_t worker,
                                      int& decodes)
{
    std::vector<std::string> differences;
    int turn = picture.Turn < 0 ? 0 : picture.Turn;
    for (const DamagedJpeg& input : DamagedAndChanged(picture.Bytes, picture.Turn)) {
        JpegImage jpeg;
        const bool loaded = jpeg.LoadFromBytes(input.Bytes);
        std::mt19937 random(static_cast<unsigned>(turn));
        const std::vector<QRect> parts =
            loaded ? PartsOf(std::max(jpeg.Width(), 1), std::max(jpeg.Height(), 1), random) : std::vector<QRect>{};
        const std::string what = picture.What + ", " + input.What;
        for (const JpegScale scale : {JpegScale::FullSize, JpegScale::Half, JpegScale::Quarter, JpegScale::Eighth}) {
            const int denom = static_cast<int>(scale);
            watch.Begin(worker, what + ", libjpeg's whole decode at 1/" + std::to_string(denom));
            const LibjpegPicture whole = DecodeEveryRow(input.Bytes, 8 / denom);
            watch.End(worker);
            if (!loaded) {
                if (whole.Ok)
                    differences.push_back(what + ": its header is refused where libjpeg decodes it");
                continue;
            }
            for (const bool fourBytes : {false, true})
                for (int k = 0; k < 2; ++k) {
                    const QRect asked = parts[static_cast<std::size_t>(turn++) % parts.size()];
                    std::ostringstream where;
                    where << what << ", part " << asked.x() << "," << asked.y() << " " << asked.width() << " x "
                          << asked.height() << " at 1/" << denom << ", " << (fourBytes ? 32 : 24) << "-bit";
                    watch.Begin(worker, where.str());
                    const std::string difference = RegionDifference(jpeg, whole, asked, scale, fourBytes);
                    watch.End(worker);
                    ++decodes;
                    if (!difference.empty())
                        differences.push_back(where.str() + ": " + difference);
                }
        }
    }
    return differences;
}

}  // namespace

// A part of a picture decoded alone is what libjpeg's whole decode gives
// there, and the decode returns, however the picture is stored: every colour
// space libjpeg writes; its first component sampled 1 to 4 each way over the
// others' 1 x 1, colour sampled finer than brightness, and two colours at
// different factors; baseline, progressive, a scan each component and
// arithmetic coding, with and without restart intervals. The pictures take
// turns over seven sizes (a row and a column of pixels among them). Each
// meets every kind of damage (cuts at many places, changed bytes, markers put
// into its data, more rows announced), the place taking turns over the
// pictures, and each input is decoded at 1/1, 1/2, 1/4 and 1/8 in 24 and 32
// bits over parts taking turns: corners, edges, the first and last pixels,
// the middle, past the edge and at random. The files kept with the tests meet
// every variant of every damage: among them a 4 x 2 picture whose parts
// libjpeg's own cut and skip decode wrong, and a cut 2 x 4 picture on which
// its skip never returns. A decode that does not return fails the run.
TEST(JpegRegion, EveryLayoutDecodesAPartAsTheWholeDecodeGivesItAndReturns)
{
    const ColourModel models[] = {
        {"grey", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false}, {"YCbCr", 3, JCS_RGB, JCS_YCbCr, false},
        {"RGB", 3, JCS_RGB, JCS_RGB, true},               {"CMYK", 4, JCS_CMYK, JCS_CMYK, true},
        {"YCCK", 4, JCS_CMYK, JCS_YCCK, true},
    };
    const Storing storings[] = {
        {"baseline", Storing::Baseline, 0, 0},
        {"baseline, a restart every row of MCUs", Storing::Baseline, 1, 0},
        {"baseline, a restart every 3 MCUs", Storing::Baseline, 0, 3},
        {"progressive", Storing::Progressive, 0, 0},
        {"progressive, a restart every 2 rows of MCUs", Storing::Progressive, 2, 0},
        {"a scan each component", Storing::ScanEach, 0, 0},
        {"arithmetic coding, a restart every row of MCUs", Storing::Arithmetic, 1, 0},
    };
    const QSize sizes[] = {{97, 57}, {40, 300}, {131, 1}, {200, 120}, {1, 77}, {64, 64}, {131, 9}};
    std::vector<StoredPicture> pictures;
    int index = 0;
    for (const ColourModel& model : models)
        for (const Sampling& sampling : Samplings(model.Components))
            for (const Storing& storing : storings) {
                if ((model.Components == 1 && storing.Kind == Storing::ScanEach)
                    || !Writable(sampling, model.Components, storing.Kind))
                    continue;
                const QSize size = sizes[static_cast<std::size_t>(index) % std::size(sizes)];
                std::ostringstream what;
                what << model.What << " " << SamplingName(sampling, model.Components) << ", " << storing.What << ", "
                     << size.width() << " x " << size.height();
                pictures.push_back(
                    {what.str(), WriteStored(model, sampling, storing, size.width(), size.height()), index++});
            }
    for (const DamagedJpeg& file : KeptJpegs()) {
        ASSERT_FALSE(file.Bytes.isEmpty()) << file.What;
        pictures.push_back({file.What, file.Bytes, -1});
    }

    const std::size_t workers = static_cast<std::size_t>(std::clamp(UsableCores(), 1, 4));
    HangWatch watch(workers);
    std::vector<std::vector<std::string>> found(pictures.size());
    std::vector<int> decodes(workers, 0);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < workers; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i; (i = next++) < pictures.size();)
                found[i] = CompareParts(pictures[i], watch, t, decodes[t]);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> differences;
    for (const std::vector<std::string>& f : found)
        differences.insert(differences.end(), f.begin(), f.end());
    int total = 0;
    for (const int d : decodes)
        total += d;
    EXPECT_TRUE(differences.empty()) << ListedDifferences(differences, total);
}

// Of a few bytes announcing 16384 x 16383 pixels only the part is held; a
// part outside the picture, or a picture past the limit on a picture's
// pixels, is refused with a reason, as the whole decode refuses it.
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
    EXPECT_TRUE(jpeg.ErrorText.contains(QLatin1String("a picture may have"))) << jpeg.ErrorText.toStdString();
}
