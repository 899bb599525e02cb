// Opening the add and change embellishment dialogs from the wizard's layer
// page with 30 album photos of 4000 x 3000, against the reference of what
// opening used to cost: every album photo decoded at full size and scaled to
// its 32 x 32 icon. The wizard itself (which draws its photo list once) is
// built before the clock starts and timed apart.
// Target: each dialog open within 500 ms.
//
// Usage: bench_sprinkledialog [opens]   (default 5 of each; medians reported)
#include "album/AlbumModel.h"
#include "bench/BenchPicture.h"
#include "dialogs/TForm37.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageSprinkles.h"
#include "enhanced/WizardSettings.h"
#include "platform/JpegImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int PhotoW = 4000;
constexpr int PhotoH = 3000;
constexpr int Photos30 = 30;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // One photo encoded once; each album photo holds its own copy of the bytes.
    JpegImage jpeg;
    if (!jpeg.Encode(MakeBenchPicture(PhotoW, PhotoH), 90)) {
        std::fprintf(stderr, "cannot encode the test photo\n");
        return 1;
    }
    const QByteArray bytes = jpeg.Bytes();
    Photos.clear();
    QStringList names;
    for (int i = 0; i < Photos30; ++i) {
        TPhotoHeader1 photo;
        photo.Photo = QByteArray(bytes.constData(), bytes.size());
        photo.Width = PhotoW;
        photo.Height = PhotoH;
        Photos.push_back(photo);
        names << QStringLiteral("photo%1").arg(i + 1);
    }
    PhotoCount = Photos30;

    // The reference: what opening a dialog decoded before.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Photos30; ++i) {
        QImage picture;
        picture.loadFromData(Photos[static_cast<std::size_t>(i)].Photo);
        const QImage icon = picture.scaled(LayerIconSize, LayerIconSize);
        if (icon.isNull())
            return 1;
    }
    const double referenceMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos(names);
    clock.restart();
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    wizard.show();
    wizard.ShowPage(11);
    const double wizardMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    TWizardPageSprinkles* page = wizard.SprinklePage;
    TSprinkleDialogResult layer;
    layer.MediaCaption = QStringLiteral("Photo #1");
    QString error;
    if (page->AddLayer(layer, error) != 1) {
        std::fprintf(stderr, "cannot add a layer: %s\n", qPrintable(error));
        return 1;
    }
    page->SelectRow(0);

    // The page builds the dialog's set-up as for the user; the clock runs
    // over the dialog's creation only.
    std::vector<double> addMs, changeMs, bareMs;
    std::vector<double>* into = nullptr;
    TSprinkleDialogSetup seen;
    page->RunSprinkleDialog = [&](const TSprinkleDialogSetup& setup, TSprinkleDialogResult&) {
        QElapsedTimer dialogClock;
        dialogClock.start();
        {
            TForm37 dialog(setup, &wizard);
            into->push_back(static_cast<double>(dialogClock.nsecsElapsed()) / 1e6);
        }
        seen = setup;
        return false;
    };
    for (int k = 0; k < opens; ++k) {
        into = &addMs;
        page->N12Click();
        into = &changeMs;
        page->N17Click();
    }
    // The same dialog without the wizard's thumbnails: the icons are drawn
    // after it is up.
    seen.PhotoThumbnail = nullptr;
    for (int k = 0; k < opens; ++k) {
        clock.restart();
        TForm37 dialog(seen);
        bareMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }

    const double add = Median(addMs), change = Median(changeMs), bare = Median(bareMs);
    std::printf("%d photos of %d x %d\n", Photos30, PhotoW, PhotoH);
    std::printf("wizard opening (photo list drawn once): %8.1f ms\n", wizardMs);
    std::printf("reference: full decodes + scale       : %8.1f ms\n", referenceMs);
    std::printf("add dialog opening                    : %8.1f ms  (%.3fx)\n", add, add / referenceMs);
    std::printf("change dialog opening                 : %8.1f ms  (%.3fx)\n", change, change / referenceMs);
    std::printf("dialog without the wizard's thumbnails: %8.1f ms  (%.3fx)\n", bare, bare / referenceMs);
    const bool ok = add < 500 && change < 500 && bare < 500;
    std::printf("target < 500 ms: %s\n", ok ? "met" : "NOT met");
    return 0;
}
