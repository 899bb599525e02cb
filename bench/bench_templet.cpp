// Times album templates in one run, on a template of 1,000 embellishment
// layers with 12 keyframes each (about 300,000 lines, one small picture as
// their media):
//   load       the template applied to a 3-photo album's settings and
//              document, against reading the same file with IniFile alone
//              (every line of its section);
//   save       the same document written as a template, against writing the
//              same text to a file.
// Targets: each within 1.5 times its reference. Best of five runs.
//
// Usage: bench_templet [layers]
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "templates/TempletFile.h"
#include "templates/TempletReader.h"
#include "templates/TempletWriter.h"
#include "enhanced/WizardSettings.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Wall time, so waiting for the disk counts on both sides of each comparison.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fills the document with layers whose values cycle with n, all showing the one picture. The
// picture must already be on disk, because its size is read here and QFile::size gives 0 for a
// file that does not exist.
void FillDocument(TEnhancedDocument& document, int layers, const QString& picture)
{
    document.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    for (int n = 0; n < layers; ++n) {
        TSprinkleEntry e;
        e.Rcd = PlainSprinkleRcd(n % 8);
        e.Caption = picture;
        e.Rcd.Ext.Set(QStringLiteral(".png"));
        e.Rcd.Size = static_cast<std::int32_t>(QFile(picture).size());
        e.Rcd.PosX = n % 10;
        e.Rcd.ZoomX = 0.1f * static_cast<float>(n % 7 + 1);
        // Show and hide times cycle through 2 to 3, 4 to 5 and 6 to 7, so a layer hides after it
        // shows. The two text fields below are made from the same numbers and have to change with
        // them.
        e.Rcd.ShowTime = 2 + 2 * (n % 3);
        e.Rcd.HideTime = 3 + 2 * (n % 3);
        e.ShowTimeText = TimingText(e.Rcd.ShowTime);
        e.HideTimeText = TimingText(e.Rcd.HideTime);
        // Must equal the number of keyframes the loop fills; the summary line at the end also
        // states 12.
        e.Rcd.StateCount = 12;
        for (int k = 0; k < 12; ++k) {
            TSprinkleStateRcd& s = e.Rcd.State[k];
            // Twelve keyframes at 0, 500 and so on up to 5500, with alpha falling from 100 to 89
            // and scale rising from 0.30 to 0.41.
            s._Time = 500 * k;
            s._Alpha = 100 - k;
            s._ScaleX = 0.3f + 0.01f * static_cast<float>(k);
            s._ScaleY = s._ScaleX;
            s._PosX = k % 10;
            s._Tween = 1;
        }
        document.AddLayer(e);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the QGuiApplication, which picks its platform plugin while it is
    // constructed; offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number reads as 0 and so becomes one layer.
    const int layers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QString picture = dir.path() + QStringLiteral("/dot.png");
    QImage dot(8, 8, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before it is saved.
    dot.fill(Qt::blue);
    dot.save(picture, "PNG");

    TEnhancedDocument document;
    TWizardSettings settings;
    FillDocument(document, layers, picture);
    const std::vector<TSceneItem> scenes;
    const QString file = dir.path() + QStringLiteral("/bench.albumtemplet");
    QString error;
    // This untimed save produces the file that every load below reads, so a failure here ends the
    // program.
    if (!SaveTempletFile(file, document, settings, scenes, {}, error)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
        return 1;
    }
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    // Kept as text because the write reference encodes and writes exactly this content in each
    // run.
    const QString text = DecodeLocal(bytes);
    const qsizetype lines = text.count(QStringLiteral("\r\n"));

    // Larger than any real run, so the first run's time replaces each of them.
    double load = 1e9, read = 1e9, save = 1e9, write = 1e9;
    for (int run = 0; run < 5; ++run) {
        auto t = std::chrono::steady_clock::now();
        {
            // The block makes the destruction of ini part of the measured read.
            const IniFile ini(file, IniDuplicates::LastWins, IniWriteMode::Buffered);
            const QStringList keys = ini.ReadSection(TempletSection);
            // One line fewer than the file has, since the section's header line is not a key.
            if (keys.size() < lines - 1)
                std::fprintf(stderr, "short read\n");
        }
        read = std::min(read, Seconds(t));

        TEnhancedDocument loaded;
        TWizardSettings loadedSettings;
        // The same three photos the template was saved with, set before the clock starts;
        // AlbumPhotoCount below has to agree.
        loaded.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
        std::array<TSceneItem, 901>* list = new std::array<TSceneItem, 901>{};
        int count = 0;
        TTempletLoadContext context;
        // The context holds bare pointers to the document, settings, scene list and count, so all
        // four must live until LoadTemplet returns. SceneListSize repeats the array's 901 and must
        // change with it.
        context.Document = &loaded;
        context.Settings = &loadedSettings;
        context.Paths.ProgramFolder = dir.path() + QStringLiteral("/");
        context.AlbumPhotoCount = 3;
        context.SceneList = list->data();
        context.SceneListSize = 901;
        context.SceneListCount = &count;
        t = std::chrono::steady_clock::now();
        LoadTemplet(file, context);
        load = std::min(load, Seconds(t));
        delete list;
        // Checks that the timed load brought in every layer, as a partial one would make the ratio
        // meaningless.
        if (loaded.SprinkleCount() != layers)
            std::fprintf(stderr, "loaded %d layers of %d\n", loaded.SprinkleCount(), layers);

        const QString out = dir.path() + QStringLiteral("/out.albumtemplet");
        t = std::chrono::steady_clock::now();
        // Same document and settings as the first save, so the work matches the text the reference
        // writes.
        SaveTempletFile(out, document, settings, scenes, {}, error);
        save = std::min(save, Seconds(t));

        const QString plain = dir.path() + QStringLiteral("/plain.txt");
        t = std::chrono::steady_clock::now();
        {
            // QSaveFile writes to a temporary file and puts it in place on commit, so the commit
            // belongs inside the timing. Encoding is timed as well.
            QSaveFile f(plain);
            f.open(QIODevice::WriteOnly);
            f.write(EncodeLocal(text));
            f.commit();
        }
        write = std::min(write, Seconds(t));
    }
    std::printf("template: %d layers x 12 keyframes, %lld lines, %lld bytes\n", layers, static_cast<long long>(lines),
                static_cast<long long>(bytes.size()));
    // Each figure is the best of its own five runs, so the two halves of a ratio may come from
    // different runs.
    std::printf("load  %.3f s   IniFile read %.3f s   ratio %.2f (target <= 1.5)\n", load, read, load / read);
    std::printf("save  %.3f s   text write   %.3f s   ratio %.2f (target <= 1.5)\n", save, write, save / write);
    return 0;
}
