// Packs a web album template folder into a ".webtpt" package at build time.
//   make_webtpt <template folder> <output file>
// The folder holds "template.txt" (the header's fields and the file list, one
// "key=value" a line) and the files it lists.
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "slideshow/WebAlbum.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Hands back 1, the process's failure exit code, so each error path in main can report and leave
// in a single return statement.
int Fail(const QString& why)
{
    std::fprintf(stderr, "make_webtpt: %s\n", why.toLocal8Bit().constData());
    return 1;
}

// A small picture of the pages for the template list: a title bar and a row of
// photo frames on the page colour.
QByteArray PreviewJpeg()
{
    Bitmap bitmap(120, 90);
    bitmap.Fill(0xEAF1F4);
    // Fills a half-open rectangle: x1 and y1 are the first column and row left unpainted. Nothing
    // is clipped, so callers must stay inside the 120 x 90 bitmap. Colour bytes are given in
    // memory order: blue, green, red.
    auto box = [&](int x0, int y0, int x1, int y1, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* p = bitmap.ScanLine(y) + x * 3;
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    };
    box(20, 8, 100, 16, 0x33, 0x33, 0x33);
    // Each frame is 28 pixels wide on a step of 36, leaving gaps of 8: the last one spans 82 to
    // 110, in line with the right edge of the panel drawn below. The inner box is inset by 2 on
    // each side, which leaves the grey border.
    for (int i = 0; i < 3; ++i) {
        box(10 + i * 36, 30, 38 + i * 36, 52, 0x66, 0x66, 0x66);
        box(12 + i * 36, 32, 36 + i * 36, 50, 0xC0, 0x90 + i * 20, 0x40 + i * 40);
    }
    box(10, 62, 110, 80, 0xD8, 0xDE, 0xE2);
    JpegImage jpeg;
    jpeg.Encode(bitmap, 85);
    return jpeg.Bytes();
}

} // namespace

// Everything is parsed and loaded into memory before the output is opened, so a bad template stops
// the build without touching an existing package.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return Fail(QStringLiteral("usage: make_webtpt <template folder> <output file>"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QFile manifest(folder + QStringLiteral("/template.txt"));
    if (!manifest.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + manifest.fileName());

    TWebTemplateHeader header{};
    std::vector<TWebTemplateFile> files;
    for (const QString& raw : QString::fromUtf8(manifest.readAll()).split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a file with CRLF line ends. Spaces around
        // the "=" are not removed: "name = x" yields the key "name " and is refused as unknown.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // Takes all that follows the first "=", so "title=a=b" gives the value "a=b".
        const QString value = line.section(QLatin1Char('='), 1);
        // Numbers are read as decimal, the frame colour included. A repeated key overwrites the
        // earlier value, while each "file" line adds an entry.
        if (key == QStringLiteral("name"))
            header.Name.Set(value);
        else if (key == QStringLiteral("title"))
            header.Title.Set(value);
        else if (key == QStringLiteral("seconds"))
            header.Seconds = value.toInt();
        else if (key == QStringLiteral("title-editable"))
            header.TitleEditable = static_cast<std::uint8_t>(value.toInt());
        else if (key == QStringLiteral("effects-editable"))
            header.EffectsEditable = static_cast<std::uint8_t>(value.toInt());
        else if (key == QStringLiteral("seconds-editable"))
            header.SecondsEditable = static_cast<std::uint8_t>(value.toInt());
        else if (key == QStringLiteral("zoom-framed"))
            header.ZoomFramed = static_cast<std::uint8_t>(value.toInt());
        else if (key == QStringLiteral("frame-color"))
            header.FrameColor = value.toUInt();
        else if (key == QStringLiteral("file")) {
            // Empty parts count: "|index.htm|1" still splits into three and gives an empty
            // subfolder.
            const QStringList parts = value.split(QLatin1Char('|'));
            if (parts.size() != 3)
                return Fail(QStringLiteral("bad file line: ") + line);
            TWebTemplateFile file;
            file.SubFolder = parts[0];
            file.FileName = parts[1];
            file.PerPhoto = parts[2] == QStringLiteral("1");
            // The source is looked up directly under the template folder by file name; the
            // subfolder is only recorded in the entry.
            QFile source(folder + QLatin1Char('/') + file.FileName);
            if (!source.open(QIODevice::ReadOnly))
                return Fail(QStringLiteral("cannot read ") + source.fileName());
            file.Contents = source.readAll();
            files.push_back(file);
        } else {
            return Fail(QStringLiteral("unknown key: ") + key);
        }
    }
    QDir().mkpath(QFileInfo(output).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous package in place.
    QSaveFile out(output);
    const QByteArray bytes = WriteWebTemplate(header, PreviewJpeg(), files);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Fail(QStringLiteral("cannot write ") + output);
    return 0;
}
