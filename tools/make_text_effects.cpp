// Writes the layer styles that stand beside the program: "null.style" (no
// effect) and "Text effects/<name>.style" for each shipped text effect.
// Usage: make_text_effects <program folder>
#include "tools/LayerStyleWriter.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_text_effects <program folder>\n");
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString effects = root + QStringLiteral("Text effects/");
    if (!QDir().mkpath(effects)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(effects));
        return 1;
    }
    bool ok = WriteLayerStyleFile(root + QStringLiteral("null.style"), EmptyLayerStyle());
    for (const TShippedTextEffect& e : ShippedTextEffects())
        ok = WriteLayerStyleFile(effects + e.Name + QStringLiteral(".style"), e.Style) && ok;
    if (!ok)
        std::fprintf(stderr, "cannot write the layer styles into %s\n", qPrintable(root));
    return ok ? 0 : 1;
}
