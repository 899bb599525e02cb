/*
 * Settles how large a picture is held when it is drawn smaller than stored, and brings its pixels
 * to that size. DrawnPictureSize gives the target for both FitDrawnSize, which takes a picture
 * already decoded, and DecodeJpegDrawn, which has the decoder reduce first; both finish in
 * ResizeBitmap. CoveringReduction and ScaleToDrawn are the pair for pictures read at a
 * whole-number reduction: the first picks the factor, the second averages the reduced pixels over
 * the area of each drawn pixel.
 */
#include "imaging/DrawnPicture.h"

#include "imaging/Resample.h"
#include "platform/Bitmap.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <vector>

QSize DrawnPictureSize(QSize size, int maxSide)
{
    // A maxSide below 1 means no limit. Empty sizes leave here too, so the divisions below have no
    // zero divisor.
    if (size.isEmpty() || maxSide < 1 || (size.width() <= maxSide && size.height() <= maxSide))
        return size;
    // The smaller ratio wins, so both sides fit: 4000 x 3000 with maxSide 1000 gives min(0.25,
    // 0.333) and so 1000 x 750.
    const double scale = std::min(double(maxSide) / size.width(), double(maxSide) / size.height());
    // A very thin picture would round to nothing: 4000 x 1 at scale 0.25 gives a height of 0,
    // which the lower bound lifts to 1.
    auto side = [&](int s) { return std::clamp(static_cast<int>(std::lround(s * scale)), 1, maxSide); };
    return QSize(side(size.width()), side(size.height()));
}

int CoveringReduction(QSize stored, QSize drawn)
{
    if (stored.isEmpty() || drawn.isEmpty())
        return 1;
    // ceil(s / k) >= d holds exactly while k <= (s - 1) / (d - 1) for d > 1,
    // and for every k <= s when d = 1.
    const auto largest = [](qint64 s, qint64 d) { return d <= 1 ? s : std::max<qint64>(1, (s - 1) / (d - 1)); };
    // Stored 1000 for a drawn 150 asks for 300 pixels: 999 / 299 = 3, and ceil(1000 / 3) = 334 is
    // enough where a factor of 4 would leave 250. The side that allows less decides.
    qint64 k =
        std::min(largest(stored.width(), 2 * qint64(drawn.width())), largest(stored.height(), 2 * qint64(drawn.height())));
    // A picture stored at a whole multiple of its drawn size on both sides
    // is drawn by that reduction itself: each drawn pixel the average of
    // the block it covers exactly, with no step after it.
    const qint64 whole = stored.width() / drawn.width();
    // For 4000 x 3000 drawn at 1000 x 750, k is 2 so far, but 4 divides both sides exactly and
    // replaces it.
    if (whole > k && stored.width() == whole * drawn.width() && stored.height() == whole * drawn.height())
        k = whole;
    return static_cast<int>(std::clamp<qint64>(k, 1, std::max(stored.width(), stored.height())));
}

namespace {

// The weights of the source pixels [first, first + count) that the interval
// [from, to) covers.
struct Span {
    // Weights[i] belongs to source pixel First + i.
    int First = 0;
    std::vector<double> Weights;
};

// Splits extent into drawnSize equal intervals and records how much of each source pixel they
// cover. An extent of 10 over 4 drawn pixels has step 2.5; the second interval, 2.5 to 5, gets
// First = 2 and the weights 0.5, 1, 1.
std::vector<Span> Spans(double extent, int sourceSize, int drawnSize)
{
    std::vector<Span> spans(static_cast<std::size_t>(drawnSize));
    const double step = extent / drawnSize;
    for (int i = 0; i < drawnSize; ++i) {
        const double from = i * step, to = std::min(extent, (i + 1) * step);
        Span& span = spans[static_cast<std::size_t>(i)];
        // The clamps keep the indices inside the source row or column even where rounding puts an
        // interval's end slightly past it.
        span.First = std::clamp(static_cast<int>(std::floor(from)), 0, sourceSize - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(to)) - 1, span.First, sourceSize - 1);
        for (int k = span.First; k <= last; ++k)
            span.Weights.push_back(std::max(0.0, std::min<double>(to, k + 1) - std::max<double>(from, k)));
    }
    return spans;
}

} // namespace

QImage ScaleToDrawn(const QImage& picture, QSizeF covered, QSize drawn)
{
    if (picture.isNull() || drawn.isEmpty() || picture.size() == drawn)
        return picture;
    // The tolerance lets a covered size that differs from the picture's by rounding alone count as
    // not reduced.
    const bool reduced = covered.width() < picture.width() - 1e-9 || covered.height() < picture.height() - 1e-9;
    if (!reduced || covered.width() < drawn.width() || covered.height() < drawn.height())
        return picture.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool opaque = !picture.hasAlphaChannel();
    // Averaging premultiplied values weights colour by its alpha, so transparent pixels don't tint
    // their neighbours.
    const QImage in = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(drawn, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    const std::vector<Span> columns = Spans(covered.width(), in.width(), drawn.width());
    const std::vector<Span> rows = Spans(covered.height(), in.height(), drawn.height());
    // Four channel sums for each source column, refilled for each drawn row; the horizontal step
    // then reads these sums and not the source pixels.
    std::vector<double> line(static_cast<std::size_t>(in.width()) * 4);
    for (int oy = 0; oy < drawn.height(); ++oy) {
        // The rows this drawn row covers, weighted, then the columns.
        std::fill(line.begin(), line.end(), 0.0);
        const Span& r = rows[static_cast<std::size_t>(oy)];
        double rowWeight = 0;
        for (std::size_t k = 0; k < r.Weights.size(); ++k) {
            const double w = r.Weights[k];
            rowWeight += w;
            const auto* source = reinterpret_cast<const QRgb*>(in.constScanLine(r.First + static_cast<int>(k)));
            for (int x = 0; x < in.width(); ++x) {
                double* c = &line[static_cast<std::size_t>(x) * 4];
                c[0] += w * qRed(source[x]);
                c[1] += w * qGreen(source[x]);
                c[2] += w * qBlue(source[x]);
                c[3] += w * qAlpha(source[x]);
            }
        }
        auto* target = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int ox = 0; ox < drawn.width(); ++ox) {
            const Span& col = columns[static_cast<std::size_t>(ox)];
            double sum[4] = {0, 0, 0, 0}, weight = 0;
            for (std::size_t k = 0; k < col.Weights.size(); ++k) {
                const double w = col.Weights[k];
                weight += w;
                const double* c = &line[(static_cast<std::size_t>(col.First) + k) * 4];
                for (int i = 0; i < 4; ++i)
                    sum[i] += w * c[i];
            }
            // Dividing by the weight gathered, not by a fixed area, keeps the brightness right
            // where an interval was cut short at the edge.
            const double total = weight * rowWeight;
            auto value = [&](int i) {
                return total > 0 ? std::clamp(static_cast<int>(std::lround(sum[i] / total)), 0, 255) : 0;
            };
            const int a = value(3);
            // A premultiplied colour may not exceed its alpha, so the cap holds whatever the
            // rounding did.
            target[ox] = qRgba(std::min(value(0), a), std::min(value(1), a), std::min(value(2), a), a);
        }
    }
    // Alpha is 255 throughout here, so the bytes already suit RGB32 and only the format label
    // changes.
    if (opaque)
        out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
}

bool FitDrawnSize(Bitmap& picture, int maxSide)
{
    if (picture.IsEmpty())
        return false;
    const QSize drawn = DrawnPictureSize(QSize(picture.Width(), picture.Height()), maxSide);
    return ResizeBitmap(picture, drawn.width(), drawn.height());
}

bool DecodeJpegDrawn(JpegImage& jpeg, int maxSide, Bitmap& out, JpegImage::Turn turn, PixelFormat format)
{
    const bool upright = turn == JpegImage::Turn::Upright;
    // The limit has to be applied to the sides as they will be decoded, since a turn can swap
    // width and height.
    const QSize stored = upright ? QSize(jpeg.UprightWidth(), jpeg.UprightHeight()) : QSize(jpeg.Width(), jpeg.Height());
    const QSize drawn = DrawnPictureSize(stored, maxSide);
    Bitmap decoded;
    if (!jpeg.DecodeCovering(decoded, drawn.width(), drawn.height(), turn, format) || decoded.IsEmpty()
        || !ResizeBitmap(decoded, drawn.width(), drawn.height()))
        return false;
    // Decoding into a local bitmap and moving it last is what leaves out unchanged on failure.
    out = std::move(decoded);
    return true;
}

bool DecodeJpegDrawn(const QByteArray& bytes, int maxSide, Bitmap& out, JpegImage::Turn turn, PixelFormat format)
{
    JpegImage jpeg;
    return jpeg.LoadFromBytes(bytes) && DecodeJpegDrawn(jpeg, maxSide, out, turn, format);
}
