// Text layers: RenderTextLayer of a 40-character Latin and Chinese title at
// 72 points (plain, rotated and arc layouts; without and with 4x
// supersampling) against QPainter drawing the same text once onto a grey
// image of the same supersampled size. Target: within 1.5x. Run by hand on a
// Release build (QT_QPA_PLATFORM=offscreen).
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString Title = QStringLiteral("Summer 2026 夏天的相册 Quorvel Album 海边与山的日子");
const QString FontName = QStringLiteral("WenQuanYi Micro Hei");

double MedianMs(const std::function<void()>& work, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// QPainter alone: the text drawn in one go (layouts 0 and 1) or character by
// character along a circle (layout 4) onto a grey image of width × height.
void ReferenceDraw(int layout, int pixelSize, int width, int height, int radius)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    QFont font(FontName);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(font);
    if (layout == 0) {
        painter.drawText(QPointF(0, metrics.ascent()), Title);
    } else if (layout == 1) {
        // Turned 30 degrees about the top-left corner of its cell, which
        // stands where the whole text fits the image, as the layer places it.
        painter.translate(metrics.height() * std::sin(M_PI / 6), 0);
        painter.rotate(30);
        painter.drawText(QPointF(0, metrics.ascent()), Title);
    } else {
        double angle = 0;
        for (const QChar ch : Title) {
            painter.save();
            painter.translate(radius, radius);
            painter.rotate(angle);
            painter.drawText(QPointF(0, -radius + metrics.ascent()), QString(ch));
            painter.restore();
            angle += metrics.horizontalAdvance(ch) * 180.0 / (M_PI * radius);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    CropTextLayers = true;
    TkdImageVcl doc;
    doc.NewImage(true, RgbColor(255, 255, 255), 24, 1920, 1080);
    std::printf("RenderTextLayer of a %lld-character title at 72 pt against QPainter at the same size\n",
                static_cast<long long>(Title.size()));
    bool allWithin = true;
    // BENCH_TEXT_LAYOUT limits the run to one layout (for profiling).
    const int only = qEnvironmentVariableIsSet("BENCH_TEXT_LAYOUT") ? qEnvironmentVariableIntValue("BENCH_TEXT_LAYOUT")
                                                                     : -1;
    for (const int layout : {0, 1, 4}) {
        if (only >= 0 && layout != only)
            continue;
        for (const int smooth : {0, 3}) {
            if (qEnvironmentVariableIsSet("BENCH_TEXT_SMOOTH") && qEnvironmentVariableIntValue("BENCH_TEXT_SMOOTH") != smooth)
                continue;
            TTextLayerRcd info{};
            SetRecordText(info, Title);
            info.FontName.Set(FontName);
            info.Color = RgbColor(20, 40, 200);
            info.Size = 72;
            info.Layout = static_cast<std::uint16_t>(layout);
            info.Smooth = static_cast<std::uint8_t>(smooth);
            info.Spacing = layout == 1 ? 30 : 0;
            doc.AddTextLayer(0, 0, info);
            const int index = doc.LayersCount - 1;
            const int k = smooth == 3 ? 4 : 1;
            // The drawing's size before the reduction.
            Bitmap drawn(1, 1, PixelFormat::pf8bit);
            TTextLayerRcd big = info;
            big.Size *= k;
            if (layout == 4) // the radius grows with the supersampling
                big.Spacing = 0;
            TkdImageVcl::DrawTextLayer(Title, big, drawn, {});
            const int pixelSize = static_cast<int>(std::lround(72.0 * k * 96.0 / 72.0));
            const int runs = smooth == 3 ? 7 : 21;
            const double ours = MedianMs([&] { doc.RenderTextLayer(index); }, runs);
            const double reference = MedianMs(
                [&] { ReferenceDraw(layout, pixelSize, drawn.Width(), drawn.Height(), drawn.Width() / 2); }, runs);
            const double ratio = ours / reference;
            allWithin = allWithin && ratio <= 1.5;
            std::printf("layout %d smooth %d (%d x %d drawn): RenderTextLayer %.2f ms, QPainter %.2f ms, %.2fx %s\n",
                        layout, smooth, drawn.Width(), drawn.Height(), ours, reference, ratio,
                        ratio <= 1.5 ? "ok" : "OVER 1.5x");
        }
    }
    return allWithin ? 0 : 1;
}
