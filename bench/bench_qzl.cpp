// Loading a layered document (10 layers of 1920 x 1080, version 261) against
// the plain work it stands for: reading the file, decoding each layer's stream
// with QImageReader (one stream held at a time) and laying the layers over
// each other with an integer alpha-over. Run by hand on a Release build.
#include "imaging/kdImageVcl.h"
#include "tests/imaging/QzlFixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, LayerCount = 10, Runs = 5;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The reference: the same bytes read in order, each stream decoded by Qt and
// laid over the canvas by its alpha.
bool PlainLoad(const QString& path, QImage& canvas)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TQzlFileHeader header;
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != sizeof header)
        return false;
    canvas = QImage(header.ImageWidth, header.ImageHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (int i = 0; i < header.LayersCount; ++i) {
        TQzlLayerHead head;
        file.read(reinterpret_cast<char*>(&head), sizeof head);
        file.seek(file.pos() + sizeof(TQzlLayerRcd) - sizeof head);
        QByteArray stream = file.read(head.ColorStreamSize);
        QBuffer buffer(&stream);
        QImageReader reader(&buffer, "BMP");
        const QImage layer = reader.read().convertToFormat(QImage::Format_ARGB32);
        stream.clear();
        if (layer.isNull())
            return false;
        for (int y = 0; y < layer.height(); ++y) {
            const auto* s = reinterpret_cast<const std::uint8_t*>(layer.constScanLine(y));
            auto* d = canvas.scanLine(y);
            for (int x = 0; x < layer.width(); ++x, s += 4, d += 4) {
                const int a = s[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<std::uint8_t>(d[c] + ((s[c] - d[c]) * a + 127) / 255);
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process, so that both sides work on pages
    // it already has: the document keeps 80 MB of layers, the reference one
    // stream, and first touching fresh pages (which the first load shows) is
    // the system's cost, not the reader's. BENCH_QZL_DEFAULT_MALLOC=1 leaves
    // the allocator as a program finds it, so that every load pays that cost.
    const bool defaultAllocator = qEnvironmentVariableIsSet("BENCH_QZL_DEFAULT_MALLOC");
    if (!defaultAllocator) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.qzl"));
    {
        std::vector<qzlfixture::Layer> layers(LayerCount);
        for (int i = 0; i < LayerCount; ++i)
            layers[static_cast<std::size_t>(i)].Colour = qzlfixture::Stream32(W, H, [i](int x, int y) {
                return std::array<std::uint8_t, 4>{std::uint8_t(x + i * 20), std::uint8_t(y * 3 + i),
                                                   std::uint8_t((x ^ y) + i), std::uint8_t((x * 7 + y * 3 + i * 40))};
            });
        TQzlFileHeader h = qzlfixture::Header(261, W, H, LayerCount);
        h.OpaqueBackground = 1;
        QFile out(path);
        const QByteArray bytes = qzlfixture::Document(h, layers);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
        std::printf("document: %d layers of %d x %d, %.1f MB (%s allocator)\n", LayerCount, W, H, bytes.size() / 1e6,
                    defaultAllocator ? "default" : "memory-keeping");
    }
    std::vector<double> ours, plain;
    for (int run = 0; run < Runs; ++run) {
        {
            TkdImageVcl img;
            img.AutoSize = false;
            QElapsedTimer t;
            t.start();
            const bool ok = img.LoadFromFile(path);
            ours.push_back(t.nsecsElapsed() / 1e6);
            if (!ok || img.LayersCount != LayerCount)
                return 2;
        }
        QImage canvas;
        QElapsedTimer t;
        t.start();
        if (!PlainLoad(path, canvas))
            return 3;
        plain.push_back(t.nsecsElapsed() / 1e6);
    }
    const double a = Median(ours), b = Median(plain);
    std::printf("first LoadFromFile, on fresh memory:         %.1f ms\n", ours.front());
    std::printf("LoadFromFile (read, decode, split, compose): %.1f ms\n", a);
    std::printf("QImageReader + plain alpha-over:             %.1f ms\n", b);
    std::printf("ratio %.2f (limit 1.5)\n", a / b);
    return a <= 1.5 * b ? 0 : 4;
}
