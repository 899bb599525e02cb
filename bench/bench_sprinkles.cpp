// Times deleting the first of 3,600 embellishment layers, record and list row
// together, against the reference of moving the 3,599 bare records down one
// slot in a plain array (what the album's own record table does).
// Target: at most 50 ms for the delete.
//
// Usage: bench_sprinkles [rounds]
#include "enhanced/EnhancedDocument.h"
#include "enhanced/SprinkleEditing.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double Ms(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    constexpr int Layers = 3600;
    double worst = 0, total = 0, reference = 0;
    for (int round = 0; round < rounds; ++round) {
        TEnhancedDocument document;
        TSprinkleEntry entry;
        entry.Memo = QStringLiteral("memo");
        entry.ShowTimeText = QStringLiteral("When start playing");
        entry.HideTimeText = QStringLiteral("Specify a custom time");
        entry.Icon = QImage(32, 32, QImage::Format_RGB888);
        for (int i = 0; i < Layers; ++i) {
            entry.Caption = QStringLiteral("Embellishment %1.png").arg(i);
            entry.Rcd.LayerID = i % 10;
            document.AddLayer(entry);
        }
        auto start = std::chrono::steady_clock::now();
        DeleteSprinkle(document, 1, QString());
        const double ms = Ms(start);
        worst = std::max(worst, ms);
        total += ms;

        std::vector<TSprinkleRcd> records(Layers + 1);
        start = std::chrono::steady_clock::now();
        std::memmove(&records[0], &records[1], sizeof(TSprinkleRcd) * (Layers - 1));
        std::memset(&records[Layers - 1], 0, sizeof(TSprinkleRcd));
        reference += Ms(start);
    }
    std::printf("delete first of %d layers: mean %.3f ms, worst %.3f ms (target <= 50 ms)\n", Layers, total / rounds,
                worst);
    std::printf("reference record move:     mean %.3f ms\n", reference / rounds);
    return worst <= 50 ? 0 : 1;
}
