// The picture files the program reads by their own libraries (PNG, GIF, TIFF,
// WebP): every refusal says why; the size a file announces is the size it
// reads; a reduced read is the whole read averaged over its blocks, exactly,
// at any size drawn (a WebP too: libwebp scales only pictures of more than a
// megapixel, which are read here only reduced); two whole reads are the same;
// a TIFF of unsigned samples, or a LogLuv or LogL page, is libtiff's whole
// decode where it reads (its RGBA reader takes every sample for unsigned, so
// a page of signed or floating-point samples, read by its samples, shows
// otherwise; its SGILog codec converts LogLuv and LogL pages for it), held as
// a premultiplied picture (no colour above its alpha), but for grey and
// palette pages with extra samples, of which it misreads some layouts: a grey
// page of 8 or 16 bits with one extra sample is the page's own samples.
#include "fuzz/FuzzSupport.h"
#include "platform/PictureFile.h"
#include "tests/platform/PictureFixtures.h"

#include <cmath>
#include <cstdlib>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace picturefixture;
    const QString path = FuzzFile(data, size, QStringLiteral("input.picture"));
    const PictureFileKind kind = PictureFileKindOf(path);
    if (kind != PictureFileKind::Png && kind != PictureFileKind::Gif && kind != PictureFileKind::Tiff &&
        kind != PictureFileKind::Webp)
        return 0;
    QSize announced;
    QString whyAnnounced;
    const bool told = ReadPictureFileSize(path, announced, whyAnnounced);
    Check(told || !whyAnnounced.isEmpty());
    // A picture of more than a megapixel is only read reduced: the checks
    // below go over every pixel a few times.
    const qint64 most = qint64(1) << 20;
    if (told && qint64(announced.width()) * announced.height() > most) {
        QImage reduced;
        QString why;
        QSize stored;
        const int k = int(std::ceil(std::sqrt(double(announced.width()) * announced.height() / double(most))));
        const bool read = ReadPictureFileReduced(path, [k](QSize) { return k; }, reduced, why, &stored);
        Check(read ? stored == announced : !why.isEmpty());
        return 0;
    }
    QImage whole;
    QString why;
    QSize stored, asked;
    const bool read = ReadPictureFileReduced(
        path, [&](QSize s) { return asked = s, 1; }, whole, why, &stored);
    Check(read || !why.isEmpty());
    if (!read)
        return 0;
    Check(whole.size() == stored && asked == stored && told && announced == stored);
    QImage again;
    Check(ReadPictureFileReduced(path, nullptr, again, why) && MaxDifference(again, whole) == 0);
    for (int k : {2, 3, 8}) {
        QImage reduced;
        Check(ReadPictureFileReduced(path, [k](QSize) { return k; }, reduced, why));
        Check(reduced.size() == QSize((stored.width() + k - 1) / k, (stored.height() + k - 1) / k));
        Check(MaxDifference(reduced, BoxAverage(whole, k)) == 0);
        // Drawn at a size no whole factor gives: reduced by k all the same.
        const QSize drawn((stored.width() * 2 + k) / (k + 1), (stored.height() * 2 + k) / (k + 1));
        QImage scaled;
        Check(ReadPictureFileReduced(path, [k](QSize) { return k; }, scaled, why, nullptr, nullptr,
                                     [drawn](QSize) { return drawn; }));
        Check(MaxDifference(scaled, reduced) == 0);
    }
    // libtiff's own whole decode, where its RGBA reader takes the page and
    // the page's samples are what it takes them for.
    if (kind == PictureFileKind::Tiff && LibtiffShowsTheSamples(path)) {
        const QImage library = LibtiffPicture(path);
        if (!library.isNull())
            Check(MaxDifference(whole, library) == 0);
    }
    // A grey page of 8 or 16 bits with one extra sample is the page's own
    // samples, whatever its layout.
    if (kind == PictureFileKind::Tiff && !LibtiffShowsTheSamples(path)) {
        const QImage samples = LibtiffGreySamples(path);
        if (!samples.isNull())
            Check(MaxDifference(whole, samples) == 0);
    }
    return 0;
}
