// Draws the templates the program ships into "templet/" beside it: for each,
// a description file (".templet") naming its title, preview picture,
// description and settings file, and the Flash wizard's settings file written
// by the wizard's own writer. Every path in a description file is relative
// to "templet/", so the program folder may lie anywhere.
#include "flash/FlashSettingsFile.h"
#include "flash/FlashWizardModel.h"
#include "platform/Bitmap.h"
#include "platform/IniFile.h"
#include "platform/JpegImage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

QString g_root;  // the program folder
bool g_failed = false;

void Fail(const QString& what)
{
    std::fprintf(stderr, "make_templet_material: cannot write %s\n", qPrintable(what));
    g_failed = true;
}

struct TempletSpec {
    const char* Name;   // file names under "templet/" and "templet/Flash/"
    const char* Title;
    const char* Tip;    // the description's one paragraph
    std::vector<int> ShowEffects;  // indexes into the wizard's effect lists, cycled over the photos
    std::vector<int> HideEffects;
    int HoldSeconds;
    const char* EffectSeconds;
    // Background: a gradient from one colour to another (vertical when set),
    // or one colour when both are the same.
    TColor From, To;
    bool Vertical;
};

// How many photo rows a template describes; photos beyond keep the wizard's own.
constexpr int PhotoRows = 60;

QImage Preview(const TempletSpec& spec)
{
    QImage image(128, 128, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, spec.Vertical ? 0 : 128, spec.Vertical ? 128 : 0);
    gradient.setColorAt(0, QColor(ColorRed(spec.From), ColorGreen(spec.From), ColorBlue(spec.From)));
    gradient.setColorAt(1, QColor(ColorRed(spec.To), ColorGreen(spec.To), ColorBlue(spec.To)));
    p.fillRect(image.rect(), gradient);
    // Three photo cards, the way the movie shows one after another.
    const QColor cards[] = {QColor(240, 200, 120), QColor(130, 190, 240), QColor(170, 230, 150)};
    for (int i = 0; i < 3; ++i) {
        const QRect r(18 + i * 14, 22 + i * 14, 64, 48);
        p.fillRect(r.adjusted(-3, -3, 3, 3), Qt::white);
        p.fillRect(r, cards[i]);
    }
    return image;
}

void SaveJpeg(const QString& path, const QImage& image)
{
    JpegImage jpeg;
    QFile file(path);
    if (!jpeg.Encode(Bitmap::FromQImage(image, PixelFormat::pf24bit), 90) || !file.open(QIODevice::WriteOnly) ||
        file.write(jpeg.Bytes()) != jpeg.Bytes().size())
        Fail(path);
}

void SaveText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        Fail(path);
}

void MakeTemplet(const TempletSpec& spec)
{
    const QString name = QString::fromLatin1(spec.Name);
    const QString folder = g_root + QStringLiteral("/templet/");
    const QString flash = folder + QStringLiteral("Flash/");

    TFlashWizardModel model;
    QStringList rows;
    for (int i = 1; i <= PhotoRows; ++i)
        rows << QString::number(i);
    InitFlashPhotoRows(model, rows);
    const QString hold = QString::number(spec.HoldSeconds) + QStringLiteral(" 秒");
    const QString effect = QString::fromLatin1(spec.EffectSeconds) + QStringLiteral(" 秒");
    for (int i = 0; i < PhotoRows; ++i) {
        TFlashListRow& row = model.LV1[static_cast<std::size_t>(i)];
        const std::size_t k = static_cast<std::size_t>(i);
        row.SetSubItem(0, hold);
        row.SetSubItem(1, model.Cb5.value(spec.ShowEffects[k % spec.ShowEffects.size()]));
        row.SetSubItem(2, model.Cb6.value(spec.HideEffects[k % spec.HideEffects.size()]));
        row.SetSubItem(3, effect);
        row.SetSubItem(4, effect);
    }
    model.Ck11 = spec.From != spec.To;
    model.Ck12 = false;
    model.CorBox4 = spec.From;
    model.CorBox5 = spec.From;
    model.CorBox6 = spec.To;
    model.Cb4 = spec.Vertical ? 1 : 0;

    const QString settings = flash + name + QStringLiteral(".albumtemplet");
    QFile::remove(settings);
    QString error;
    if (!SaveFlashSettings(model, settings, error)) {
        Fail(settings + QStringLiteral(": ") + error);
        return;
    }
    // The album's own title, music and pictures stay the wizard's: a
    // template sets the look, not the content.
    {
        IniFile ini(settings, IniDuplicates::FirstWins, IniWriteMode::Buffered);
        for (const char* key : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit7", "MusicCount", "SpinEdit1", "SpinEdit2"})
            ini.DeleteKey(FlashSettingsSection, QString::fromLatin1(key));
        if (!ini.UpdateFile())
            Fail(settings);
    }
    SaveJpeg(flash + name + QStringLiteral(".jpg"), Preview(spec));
    SaveText(flash + name + QStringLiteral(".rtf"),
             QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Sans;}}\\f0\\fs20 ") + spec.Tip + "\\par}\r\n");

    const QString templet = folder + name + QStringLiteral(".templet");
    QFile::remove(templet);
    IniFile ini(templet, IniDuplicates::FirstWins, IniWriteMode::Buffered);
    const QString t = QStringLiteral("Templet"), f = QStringLiteral("File");
    const QString relative = QStringLiteral("Flash\\") + name;
    bool ok = ini.WriteString(t, QStringLiteral("Tit"), QString::fromLatin1(spec.Title));
    ok = ini.WriteString(t, QStringLiteral("Zoom"), relative + QStringLiteral(".jpg")) && ok;
    ok = ini.WriteString(t, QStringLiteral("Tip"), relative + QStringLiteral(".rtf")) && ok;
    for (const char* kind : {"EXE", "Video", "SCR"})
        ok = ini.WriteString(t, QString::fromLatin1(kind), QStringLiteral("0")) && ok;
    ok = ini.WriteString(t, QStringLiteral("Flash"), QStringLiteral("1")) && ok;
    ok = ini.WriteString(f, QStringLiteral("Flash"), relative + QStringLiteral(".albumtemplet")) && ok;
    if (!ok || !ini.UpdateFile())
        Fail(templet);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_templet_material <program folder> [<stamp file>]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // painting
    g_root = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_root + QStringLiteral("/templet/Flash"))) {
        Fail(g_root + QStringLiteral("/templet/Flash"));
        return 1;
    }
    // Effect indexes: 1 fade; 2-9 move in from the eight sides; 10-17 fade
    // and move; 18-26 zoom from a place; 27-35 fade and zoom.
    const TempletSpec templets[] = {
        {"Flash-GentleFades", "Flash: gentle fades",
         "Each photo fades in over a blue evening sky, stays six seconds and fades away.", {1}, {1}, 6, "2",
         RgbColor(16, 32, 96), RgbColor(120, 180, 240), true},
        {"Flash-SlideShow", "Flash: photos slide in",
         "Photos slide in from every side in turn on a light grey background.", {2, 3, 4, 5, 6, 7, 8, 9},
         {6, 7, 8, 9, 2, 3, 4, 5}, 4, "1.2", RgbColor(235, 235, 235), RgbColor(190, 190, 200), false},
        {"Flash-ZoomAndFade", "Flash: zoom and fade",
         "Photos grow out of the dark from changing places and fade out again.", {27, 28, 29, 30, 31, 32, 33, 34, 35},
         {35, 27, 33, 29, 31}, 5, "1.5", RgbColor(0, 0, 0), RgbColor(0, 0, 0), false},
    };
    for (const TempletSpec& spec : templets)
        MakeTemplet(spec);
    if (g_failed)
        return 1;
    if (argc == 3) {
        QFile stamp(QString::fromLocal8Bit(argv[2]));
        if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
    }
    return 0;
}
