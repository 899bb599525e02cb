#include "platform/JpegImage.h"

#include "platform/FileBytes.h"
#include "platform/PictureOrientation.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours jumps back to the setjmp of the function that started the libjpeg call.
// Those functions hold only plain data, no C++ object with a destructor lives
// between the setjmp and a jump, and every libjpeg structure they touch lives
// in a job record owned by the caller, which releases it afterwards.
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char firstWarning[JMSG_LENGTH_MAX];
    int warnings;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning: damaged or missing data that the decoder fills in.
    // Trace messages (level >= 0) are of no interest.
    if (level >= 0)
        return;
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    if (err->warnings == 0)
        (*info->err->format_message)(info, err->firstWarning);
    ++err->warnings;
    ++info->err->num_warnings;
}

void OutputMessage(j_common_ptr) {}

void InitErrorManager(ErrorManager* err)
{
    std::memset(err, 0, sizeof(*err));
    jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.emit_message = EmitMessage;
    err->pub.output_message = OutputMessage;
}

struct DecodeJob {
    jpeg_decompress_struct info;
    ErrorManager err;
    bool created;
};

struct EncodeJob {
    jpeg_compress_struct info;
    ErrorManager err;
    bool created;
    unsigned char* buffer;
    unsigned long size;
};

// Reads the header and, with scaleNum / scaleDenom, works out the output size.
bool ReadHeader(DecodeJob* job, const unsigned char* data, unsigned long size, unsigned int scaleNum,
                unsigned int scaleDenom, bool fourBytes)
{
    if (setjmp(job->err.jump))
        return false;
    job->info.err = &job->err.pub;
    jpeg_create_decompress(&job->info);
    job->created = true;
    // libjpeg's own limit: what a picture within the pixel limit takes.
    job->info.mem->max_memory_to_use = static_cast<long>(JpegImage::MaxLibraryBytes);
    jpeg_mem_src(&job->info, data, size);
    jpeg_read_header(&job->info, TRUE);
    job->info.scale_num = scaleNum;
    job->info.scale_denom = scaleDenom;
    job->info.dct_method = JDCT_ISLOW;
    if (job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK)
        job->info.out_color_space = JCS_CMYK;
    else
        job->info.out_color_space = fourBytes ? JCS_EXT_BGRA : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&job->info);
    return true;
}

std::uint8_t Product255(unsigned a, unsigned b)
{
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// One row of CMYK as decoded into B, G, R (and 255 with fourBytes). Pictures
// with an Adobe marker hold CMYK inverted (0 = full ink), the usual convention
// of CMYK JPEG files.
void ConvertCmykRow(const unsigned char* src, unsigned char* dest, JDIMENSION width, bool inverted, bool fourBytes)
{
    const int pixelBytes = fourBytes ? 4 : 3;
    for (JDIMENSION x = 0; x < width; ++x, src += 4, dest += pixelBytes) {
        unsigned c = src[0], m = src[1], y = src[2], k = src[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        dest[0] = Product255(y, k);
        dest[1] = Product255(m, k);
        dest[2] = Product255(c, k);
        if (fourBytes)
            dest[3] = 0xFF;
    }
}

// The bytes libjpeg holds for a picture whose data comes in several scans
// (progressive, or one component a scan): every coefficient of every block,
// whatever size it is decoded at, 64 of 2 bytes a block, each component's
// blocks rounded up to whole MCUs. None for a picture in one scan, which is
// decoded a row of blocks at a time.
qint64 ScanBufferBytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components)
        return 0;
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        const auto roundUp = [](qint64 n, int to) { return (n + to - 1) / to * to; };
        bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) * roundUp(comp.height_in_blocks, comp.v_samp_factor)
                 * qint64(DCTSIZE2 * sizeof(JCOEF));
    }
    return bytes;
}

// The 8 x 8 blocks of every component: each takes a code of at least a bit
// in the picture's first scan of it.
qint64 BlockCount(const jpeg_decompress_struct& info)
{
    qint64 blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += qint64(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return blocks;
}

// True when the started decoder gives the components a row is read in: B, G,
// R (and A with fourBytes), or C, M, Y, K; else the job's message says why.
bool ComponentsAsAsked(DecodeJob* job, bool fourBytes)
{
    const bool cmyk = job->info.out_color_space == JCS_CMYK;
    if (job->info.output_components == (cmyk ? 4 : fourBytes ? 4 : 3))
        return true;
    std::snprintf(job->err.message, sizeof(job->err.message), "Unexpected number of colour components");
    return false;
}

// Whether libjpeg's own cut of columns (jpeg_crop_scanline) and skip of rows
// (jpeg_skip_scanlines) give a started decode's rows exactly as decoding
// every row does: when every sampling factor is 1 or 2 (grey, 4:4:4, 4:2:0,
// 4:2:2, 4:4:0 and their likes, in every colour space, coding, restart
// interval and reduction, whole or damaged), as JpegRegionTest proves. With
// a factor of 3 or 4 the library's cut blends in colour samples it never
// decoded, at 1/2 and 1/4, and its skip can go round in a circle for ever on
// a picture sampled 2 x 4 or 1 x 4; such a picture is decoded a row at a
// time.
bool LibraryCutsAsWholeDecode(const jpeg_decompress_struct& info)
{
    return info.max_h_samp_factor <= 2 && info.max_v_samp_factor <= 2;
}

bool StoppedEarly(DecodeJob* job)
{
    std::snprintf(job->err.message, sizeof(job->err.message), "Decoder stopped before the last row");
    return false;
}

// Decodes the rows top .. top + height - 1 of the columns left .. left +
// width - 1 into rows of B, G, R bytes (B, G, R, 255 with fourBytes)
// starting at pixels, reading the data to its end as a whole decode does, so
// that the picture gives exactly what libjpeg gives it decoding every row,
// damaged or cut short ones included (grey where the data ran out, a refusal
// where the data ends in a way libjpeg does not take). With cuts, libjpeg
// decodes only what the region needs: the columns are cut with
// jpeg_crop_scanline three iMCUs wider than the region on each side (the
// upsampler blends a pixel with its neighbours' colour samples, and a
// progressive picture whose later scans are missing has its blocks smoothed
// from two blocks around, so the cut keeps every pixel the region draws on as
// a whole decode has it); the rows above are skipped, those below skipped but
// for the last, which is read so that the decoder goes on to the end of the
// data (a skip to the end would stop reading there). Without, every row is
// decoded whole and only the region's rows kept. Either way one row is held
// besides the region.
bool ReadRows(DecodeJob* job, unsigned char* pixels, long stride, bool fourBytes, JDIMENSION left, JDIMENSION top,
              JDIMENSION width, JDIMENSION height, bool region)
{
    if (setjmp(job->err.jump))
        return false;
    j_decompress_ptr info = &job->info;
    jpeg_start_decompress(info);
    if (!ComponentsAsAsked(job, fourBytes))
        return false;
    const bool cut = region && LibraryCutsAsWholeDecode(*info);
    const bool cmyk = info->out_color_space == JCS_CMYK;
    const int pixelBytes = fourBytes ? 4 : 3;
    JDIMENSION cutLeft = 0;
    if (cut) {
        const JDIMENSION margin =
            3 * static_cast<JDIMENSION>(std::max(1, info->max_h_samp_factor * info->min_DCT_scaled_size));
        cutLeft = left > margin ? left - margin : 0;
        JDIMENSION cutWidth = std::min(info->output_width, left + width + margin) - cutLeft;
        if (cutWidth < info->output_width)
            jpeg_crop_scanline(info, &cutLeft, &cutWidth);
    }
    const std::size_t skipBytes = std::size_t(left - cutLeft) * static_cast<std::size_t>(info->output_components);
    // Rows of the region that are whole rows of the picture as it is
    // delivered go straight into place.
    const bool straight = !cmyk && skipBytes == 0 && width == info->output_width;
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                               info->output_width * static_cast<JDIMENSION>(info->output_components), 1);
    const bool inverted = info->saw_Adobe_marker;
    // Passes over count rows without keeping them.
    const auto pass = [&](JDIMENSION count) {
        if (cut)
            return jpeg_skip_scanlines(info, count) == count;
        for (JDIMENSION i = 0; i < count; ++i)
            if (jpeg_read_scanlines(info, row, 1) != 1)
                return false;
        return true;
    };
    if (top > 0 && !pass(top))
        return StoppedEarly(job);
    // The bytes that pad each row to whole words, white as in a new bitmap.
    const std::size_t rowBytes = std::size_t(width) * pixelBytes;
    const std::size_t padding = std::size_t(stride) - rowBytes;
    while (info->output_scanline < top + height) {
        unsigned char* dest = pixels + stride * static_cast<long>(info->output_scanline - top);
        JSAMPROW target = straight ? dest : row[0];
        if (jpeg_read_scanlines(info, &target, 1) != 1)
            return StoppedEarly(job);
        if (cmyk)
            ConvertCmykRow(row[0] + skipBytes, dest, width, inverted, fourBytes);
        else if (!straight)
            std::memcpy(dest, row[0] + skipBytes, rowBytes);
        if (padding > 0)
            std::memset(dest + rowBytes, 0xFF, padding);
    }
    const JDIMENSION below = info->output_height - info->output_scanline;
    if (below > 1 && !pass(below - 1))
        return StoppedEarly(job);
    if (info->output_scanline < info->output_height && jpeg_read_scanlines(info, row, 1) != 1)
        return StoppedEarly(job);
    jpeg_finish_decompress(info);
    return true;
}

bool Compress(EncodeJob* job, const unsigned char* pixels, long stride, int width, int height, int components,
              J_COLOR_SPACE space, int quality)
{
    if (setjmp(job->err.jump))
        return false;
    job->info.err = &job->err.pub;
    jpeg_create_compress(&job->info);
    job->created = true;
    jpeg_mem_dest(&job->info, &job->buffer, &job->size);
    job->info.image_width = static_cast<JDIMENSION>(width);
    job->info.image_height = static_cast<JDIMENSION>(height);
    job->info.input_components = components;
    job->info.in_color_space = space;
    jpeg_set_defaults(&job->info);
    jpeg_set_quality(&job->info, quality, TRUE);
    jpeg_start_compress(&job->info, TRUE);
    while (job->info.next_scanline < job->info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels + stride * static_cast<long>(job->info.next_scanline));
        jpeg_write_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_compress(&job->info);
    return true;
}

// Releases the libjpeg state of a job on every path.
struct DecodeJobGuard {
    DecodeJob* job;
    ~DecodeJobGuard()
    {
        if (job->created)
            jpeg_destroy_decompress(&job->info);
    }
};

struct EncodeJobGuard {
    EncodeJob* job;
    ~EncodeJobGuard()
    {
        if (job->created)
            jpeg_destroy_compress(&job->info);
        std::free(job->buffer);
    }
};

QString JpegMessage(const char* text)
{
    return QStringLiteral("JPEG error: ") + QString::fromLocal8Bit(text);
}

} // namespace

bool JpegImage::IsJpegData(const QByteArray& head)
{
    return head.size() >= 3 && static_cast<unsigned char>(head[0]) == 0xFF
        && static_cast<unsigned char>(head[1]) == 0xD8 && static_cast<unsigned char>(head[2]) == 0xFF;
}

bool JpegImage::IsJpegFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && IsJpegData(file.read(3));
}

bool JpegImage::LoadFromBytes(const QByteArray& bytes)
{
    ErrorText.clear();
    incomplete_ = false;
    bytes_ = bytes;
    orientation_.reset();
    width_ = height_ = 0;
    cmyk_ = gray_ = false;
    if (bytes.isEmpty()) {
        ErrorText = QStringLiteral("JPEG error: no data");
        return false;
    }
    DecodeJob job{};
    InitErrorManager(&job.err);
    DecodeJobGuard guard{&job};
    if (!ReadHeader(&job, reinterpret_cast<const unsigned char*>(bytes_.constData()),
                    static_cast<unsigned long>(bytes_.size()), 1, 1, false)) {
        ErrorText = JpegMessage(job.err.message);
        return false;
    }
    width_ = static_cast<int>(job.info.image_width);
    height_ = static_cast<int>(job.info.image_height);
    cmyk_ = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
    gray_ = job.info.jpeg_color_space == JCS_GRAYSCALE;
    return true;
}

int JpegImage::Orientation() const
{
    if (!orientation_)
        orientation_ = PictureOrientation(bytes_);
    return *orientation_;
}

QImageIOHandler::Transformations JpegImage::ExifTurn() const
{
    return OrientationTurn(Orientation());
}

int JpegImage::UprightWidth() const
{
    return ExifTurn().testFlag(QImageIOHandler::TransformationRotate90) ? height_ : width_;
}

int JpegImage::UprightHeight() const
{
    return ExifTurn().testFlag(QImageIOHandler::TransformationRotate90) ? width_ : height_;
}

void JpegImage::TurnUpright(Bitmap& picture, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone || picture.IsEmpty())
        return;
    picture = Bitmap::FromQImage(TurnedUpright(picture.ToQImage(), turn), picture.Format());
}

bool JpegImage::DecodeUpright(Bitmap& dest, JpegScale scale, PixelFormat format)
{
    const int denom = static_cast<int>(scale);
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8) {
        ErrorText = QStringLiteral("JPEG error: unsupported scale");
        return false;
    }
    if (!DecodeScaled(dest, 8 / denom, format))
        return false;
    TurnUpright(dest, ExifTurn());
    return true;
}

bool JpegImage::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        bytes_.clear();
        width_ = height_ = 0;
        cmyk_ = gray_ = incomplete_ = false;
        ErrorText = QStringLiteral("Cannot open file: ") + fileName;
        return false;
    }
    QByteArray bytes;
    ReadDeviceBytes(file, AnyDeviceSize, bytes);
    return LoadFromBytes(bytes);
}

bool JpegImage::Decode(Bitmap& dest, JpegScale scale)
{
    const auto denom = static_cast<unsigned int>(scale);
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8) {
        ErrorText = QStringLiteral("JPEG error: unsupported scale");
        return false;
    }
    return DecodeScaled(dest, 8 / static_cast<int>(denom));
}

bool JpegImage::DecodeScaled(Bitmap& dest, int eighths, PixelFormat format)
{
    ErrorText.clear();
    incomplete_ = false;
    if (bytes_.isEmpty()) {
        ErrorText = QStringLiteral("JPEG error: no data");
        return false;
    }
    if (eighths < 1 || eighths > 8) {
        ErrorText = QStringLiteral("JPEG error: unsupported scale");
        return false;
    }
    if (format == PixelFormat::pf8bit) {
        ErrorText = QStringLiteral("JPEG error: unsupported pixel format");
        return false;
    }
    return DecodeRows(dest, eighths, format, nullptr);
}

bool JpegImage::DecodeRows(Bitmap& dest, int eighths, PixelFormat format, const QRect* region)
{
    const bool fourBytes = format == PixelFormat::pf32bit;
    DecodeJob job{};
    InitErrorManager(&job.err);
    DecodeJobGuard guard{&job};
    if (!ReadHeader(&job, reinterpret_cast<const unsigned char*>(bytes_.constData()),
                    static_cast<unsigned long>(bytes_.size()), static_cast<unsigned int>(eighths), 8, fourBytes)) {
        ErrorText = JpegMessage(job.err.message);
        return false;
    }
    const qint64 outWidth = job.info.output_width;
    const qint64 outHeight = job.info.output_height;
    if (!WithinPixelLimit(job.info.image_width, job.info.image_height)) {
        ErrorText = QString::fromStdString(PixelLimitFault(job.info.image_width, job.info.image_height));
        return false;
    }
    if (outWidth <= 0 || outHeight <= 0) {
        ErrorText = QStringLiteral("JPEG error: picture too large (%1 x %2)").arg(outWidth).arg(outHeight);
        return false;
    }
    // libjpeg would hold every coefficient of a picture in several scans,
    // whatever size it is decoded at: a file too short for its first scan
    // may not make it hold much.
    const qint64 held = ScanBufferBytes(job.info);
    const qint64 blocks = BlockCount(job.info);
    if (held > MaxCutScanBufferBytes && qint64(bytes_.size()) * 8 < blocks) {
        ErrorText = QStringLiteral("JPEG error: the picture is stored in several scans, so decoding its %1 x %2 "
                                   "pixels would hold %3 MB at once, yet its %4 bytes cannot hold a bit for each "
                                   "of its %5 blocks: the file ends long before its picture does")
                        .arg(job.info.image_width)
                        .arg(job.info.image_height)
                        .arg((held + (1 << 20) - 1) >> 20)
                        .arg(bytes_.size())
                        .arg(blocks);
        return false;
    }
    QRect part(0, 0, static_cast<int>(outWidth), static_cast<int>(outHeight));
    if (region) {
        // The region in the reduced picture: every pixel that a pixel of it
        // falls in.
        const auto down = [eighths](qint64 v) { return static_cast<int>(v * eighths / 8); };
        const auto up = [eighths](qint64 v) { return static_cast<int>((v * eighths + 7) / 8); };
        part = QRect(QPoint(down(region->left()), down(region->top())),
                     QPoint(up(qint64(region->right()) + 1) - 1, up(qint64(region->bottom()) + 1) - 1))
                   .intersected(part);
    }
    // Not filled first: a decode that returns has written every row of the
    // part (and one that stops leaves no picture).
    Bitmap picture = Bitmap::Unfilled(part.width(), part.height(), format);
    if (picture.IsEmpty()) {
        ErrorText = QStringLiteral("JPEG error: out of memory");
        return false;
    }
    const bool read = ReadRows(&job, picture.ScanLine(0), picture.BytesPerLine(), fourBytes,
                               static_cast<JDIMENSION>(part.x()), static_cast<JDIMENSION>(part.y()),
                               static_cast<JDIMENSION>(part.width()), static_cast<JDIMENSION>(part.height()),
                               region != nullptr);
    if (!read) {
        ErrorText = JpegMessage(job.err.message);
        return false;
    }
    if (job.err.warnings > 0) {
        incomplete_ = true;
        ErrorText = JpegMessage(job.err.firstWarning);
    }
    dest = picture;
    return true;
}

bool JpegImage::Encode(const Bitmap& source, int quality)
{
    ErrorText.clear();
    incomplete_ = false;
    if (source.IsEmpty()) {
        ErrorText = QStringLiteral("JPEG error: empty picture");
        return false;
    }
    Bitmap converted;
    const Bitmap* input = &source;
    if (source.Format() == PixelFormat::pf8bit) {
        converted = source;
        converted.SetPixelFormat(PixelFormat::pf24bit);
        input = &converted;
    }
    const bool four = input->Format() == PixelFormat::pf32bit;
    EncodeJob job{};
    InitErrorManager(&job.err);
    EncodeJobGuard guard{&job};
    if (!Compress(&job, input->ScanLine(0), input->BytesPerLine(), input->Width(), input->Height(), four ? 4 : 3,
                  four ? JCS_EXT_BGRX : JCS_EXT_BGR, std::clamp(quality, 1, 100))) {
        ErrorText = JpegMessage(job.err.message);
        return false;
    }
    const QByteArray encoded(reinterpret_cast<const char*>(job.buffer), static_cast<qsizetype>(job.size));
    if (!LoadFromBytes(encoded))
        return false;
    return true;
}

JpegScale JpegImage::ScaleToCover(int width, int height, int targetWidth, int targetHeight)
{
    for (const JpegScale s : {JpegScale::Eighth, JpegScale::Quarter, JpegScale::Half}) {
        const qint64 d = static_cast<int>(s);
        if ((width + d - 1) / d >= targetWidth && (height + d - 1) / d >= targetHeight)
            return s;
    }
    return JpegScale::FullSize;
}

bool JpegImage::DecodeCovering(Bitmap& dest, int width, int height, Turn turn, PixelFormat format)
{
    const bool upright = turn == Turn::Upright;
    const JpegScale scale = ScaleToCover(upright ? UprightWidth() : width_, upright ? UprightHeight() : height_,
                                         std::max(width, 1), std::max(height, 1));
    if (upright)
        return DecodeUpright(dest, scale, format);
    return DecodeScaled(dest, 8 / static_cast<int>(scale), format);
}

bool JpegImage::DecodeRegion(Bitmap& dest, const QRect& region, PixelFormat format, JpegScale scale)
{
    ErrorText.clear();
    incomplete_ = false;
    if (bytes_.isEmpty()) {
        ErrorText = QStringLiteral("JPEG error: no data");
        return false;
    }
    const int denom = static_cast<int>(scale);
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8) {
        ErrorText = QStringLiteral("JPEG error: unsupported scale");
        return false;
    }
    if (format == PixelFormat::pf8bit) {
        ErrorText = QStringLiteral("JPEG error: unsupported pixel format");
        return false;
    }
    const QRect stored = region.intersected(QRect(0, 0, width_, height_));
    if (stored.isEmpty()) {
        ErrorText = QStringLiteral("JPEG error: the region lies outside the picture");
        return false;
    }
    return DecodeRows(dest, 8 / denom, format, &stored);
}
