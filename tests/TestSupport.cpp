/*
 * Gives tests the surroundings and fixtures they run on: scratch folders, pictures and sounds made
 * on the spot, limits and gauges of the process, answers to modal dialogs, and a view of the
 * program's own sources. Most fixtures meet in MakeTestDir, whose folders lie under the root that
 * the test executable's main puts in the environment, and the picture makers chain drawing,
 * encoding and tagging by exiftool or ImageMagick. A step that fails hands on an empty result,
 * which the next one passes along, so a caller tests the end product alone. The guards for umask
 * and file size and the window log change state of the whole process and undo it in their
 * destructors.
 */
#include "tests/TestSupport.h"

#include "tests/ExifChunkFixture.h"
#include "tests/LibjpegWriter.h"

#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileSystemModel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

// The root comes from QZ_TEST_ROOT, which main sets before any test runs; without it the system's
// temporary folder serves.
QString TestRoot()
{
    const char* root = std::getenv("QZ_TEST_ROOT");
    return root ? QString::fromLocal8Bit(root) : QDir::tempPath();
}

// Each call gives a new, empty folder, even for a name used before: the counter is raised first,
// so "photo" becomes "photo.1", then "photo.2". It starts again with each process, so under a
// shared root a folder of an earlier run can bear the same name, and is cleared away before use.
QString MakeTestDir(const QString& name)
{
    static std::atomic<int> counter{0};
    const QString path = TestRoot() + "/" + name + "." + QString::number(++counter);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// QZ_TEST_DATA overrules the folder compiled in. SourceTree starts from this folder too, so the
// variable also moves the tree that the source checks read.
QString TestDataDir()
{
    const char* dir = std::getenv("QZ_TEST_DATA");
    return dir ? QString::fromLocal8Bit(dir) : QStringLiteral(QZ_TEST_DATA_DIR);
}

// Replaces what the file held. The folder must exist already, as opening does not make it; a short
// or failed write (-1) differs from the size and gives false.
bool WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty one both give an empty array; the picture makers below
// take either as failure.
QByteArray ReadTestFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The mask drops the file type, so a regular file of mode 0100600 gives 0600. When stat fails
// every bit is set, so a check that some permission is absent fails for a missing file instead of
// passing.
unsigned FilePermissions(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The umask belongs to the whole process: other threads and programs started meanwhile get it as
// well. Nested guards must end in reverse order, as each puts back the mask it found.
ScopedUmask::ScopedUmask(unsigned mask) : old_(::umask(mask)) {}

ScopedUmask::~ScopedUmask()
{
    ::umask(old_);
}

// Gives the exit code, or -1 when the program does not start, runs past timeoutMs or crashes.
// Error output is merged into standard output, and output is written only once the program has
// finished, so after a failed start or a timeout it keeps its old value.
int RunProgram(const QString& program, const QStringList& args, QByteArray* output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(WaitLimitMs))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before its QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = p.readAll();
    // After a crash the exit code means nothing, so it is not passed on.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Makes writes past limit bytes fail as on a full disk. Going over RLIMIT_FSIZE raises SIGXFSZ,
// which by default ends the process; with the signal ignored, the write returns an error instead,
// so the signal is set before the limit.
FileSizeLimit::FileSizeLimit(unsigned long long limit)
{
    rlimit now{};
    ::getrlimit(RLIMIT_FSIZE, &now);
    OldSoft = now.rlim_cur;
    OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, because a process without privileges
    // could not raise it again in the destructor.
    now.rlim_cur = static_cast<rlim_t>(limit);
    ::setrlimit(RLIMIT_FSIZE, &now);
}

// Undoes the constructor in reverse: the limit is lifted while the signal is still ignored, and
// only then does the old handler return.
FileSizeLimit::~FileSizeLimit()
{
    rlimit now{};
    ::getrlimit(RLIMIT_FSIZE, &now);
    now.rlim_cur = static_cast<rlim_t>(OldSoft);
    ::setrlimit(RLIMIT_FSIZE, &now);
    std::signal(SIGXFSZ, OldHandler);
}

// Writing 5 to clear_refs makes Linux set the peak resident size back to the present one, so that
// PeakMemoryMiB measures from here on. The flush matters: QFile buffers the byte, and a refusal by
// the kernel would otherwise go unseen.
bool ResetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1 && file.flush();
}

// Reads the peak resident size from the VmHWM line, which Linux gives in kB: "VmHWM:   20480 kB"
// loses its six-character label, is trimmed and cut at the space, and 20480 / 1024 gives 20. The
// result is -1 when there is no reading.
double PeakMemoryMiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Processor time of all threads together, not time on the clock, so only the difference of two
// readings is of use. 2 s and 500,000,000 ns give 2.5; a failed reading gives -1.
double ProcessCpuSeconds()
{
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0)
        return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Events are handled while waiting, so timers and queued calls that done depends on can run; a
// plain sleep would block them. False means the limit passed first.
bool WaitUntil(const std::function<bool()>& done, int limitMs)
{
    return QTest::qWaitFor(done, limitMs);
}

// Call this before the code that opens the dialog: a modal dialog blocks its caller, and the timer
// fires inside the dialog's own event loop. Every 50 ms answer gets the active modal widget, or
// null when there is none, and returns false to be asked again. It is asked at least once; after
// the last try it is dropped without a word, so callers need a sign of their own that it ran.
void OnNextModalWidget(std::function<bool(QWidget*)> answer, int tries)
{
    QTimer::singleShot(50, [answer = std::move(answer), tries]() mutable {
        if (!answer(QApplication::activeModalWidget()) && tries > 1)
            OnNextModalWidget(std::move(answer), tries - 1);
    });
}

// Arranges the answer ahead of the dialog, by way of OnNextModalWidget. Folder and names are
// copied into the answer, but opened is kept as a pointer and must live until the dialog has been
// answered. A negative listed skips the wait for the file list.
void TypeInNextFileDialog(const QString& folder, const QStringList& names, bool* opened, int listed)
{
    OnNextModalWidget(
        [folder, names, opened, listed](QWidget* modal) {
            // Another modal widget, or none yet, counts as not answered, so the next try looks
            // again.
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            dialog->setDirectory(folder);
            // A list that never comes shows in what the caller receives.
            if (listed >= 0)
                WaitUntil([&] { return ListedFileNames(*dialog).size() == listed; });
            // Several names in one field are told apart by their quotes, as in "a.jpg" "b.jpg";
            // quoting also keeps a name with spaces whole.
            QStringList quoted;
            for (const QString& name : names)
                quoted << QLatin1Char('"') + name + QLatin1Char('"');
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(quoted.join(QLatin1Char(' ')));
            // Set before accepting, so the caller, which goes on once the dialog closes, finds it
            // true.
            if (opened)
                *opened = true;
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs and takes up the typed names.
            static_cast<QDialog*>(dialog)->accept();
            return true;
        },
        ModalTries);
}

// The names of the files, without folders, that can be chosen at this moment. QFileSystemModel
// reads a folder in the background, so a call soon after setDirectory can find few or none;
// TypeInNextFileDialog therefore polls it until the expected number is there.
QStringList ListedFileNames(const QFileDialog& dialog)
{
    QStringList names;
    const auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return names;
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        // A file the filter leaves out is hidden, or shown greyed where the
        // platform's dialogs do so.
        if (!model->isDir(index) && (model->flags(index) & Qt::ItemIsEnabled))
            names.append(model->fileName(index));
    }
    return names;
}

QStringList ShownTexts(const ScriptedMessages& messages)
{
    QStringList texts;
    for (const ShownMessage& m : messages.Shown)
        texts << m.Text;
    return texts;
}

// A silent WAV file, 16-bit mono at 8,000 samples a second. 250 ms make 2,000 samples, so 4,000
// bytes of data behind 44 of header.
QByteArray MakeTestWavBytes(int ms)
{
    const std::uint32_t data = static_cast<std::uint32_t>(8000 * ms / 1000) * 2;
    QByteArray out;
    // RIFF numbers are little-endian, so the lowest byte goes first whatever the machine: 8000,
    // which is 0x1F40, becomes 40 1F 00 00.
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    out.append("RIFF");
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data chunk's header make 36, then the samples.
    put(36 + data, 4);
    out.append("WAVEfmt ");
    put(16, 4);
    put(1, 2);        // PCM
    put(1, 2);        // mono
    put(8000, 4);     // samples a second
    put(16000, 4);    // bytes a second
    put(2, 2);        // block
    put(16, 2);       // bits
    out.append("data");
    put(data, 4);
    // In signed 16-bit samples zero is the middle line, hence silence.
    out.append(QByteArray(static_cast<qsizetype>(data), '\0'));
    return out;
}

QByteArray MakeTestMp3Bytes(int frames)
{
    // 144 * 128,000 / 44,100 = 417 bytes a frame without padding; side
    // information of zeros is silence.
    QByteArray frame(417, '\0');
    // The four header bytes must agree with the 417 bytes above: they set the sync bits, MPEG-1
    // Layer III, 128 kbit/s, 44,100 Hz and no padding. With another rate or a padding bit, a
    // decoder would look for the next header at the wrong place. A frame holds 1,152 samples,
    // about 26 ms, so 10 frames last some 261 ms.
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0x00);
    return frame.repeated(frames);
}

// The colour spaces arrive as plain ints and are cast unchecked, so they must be values of
// libjpeg's J_COLOR_SPACE.
QByteArray WriteTestJpeg(int width, int height, int components, int inputColorSpace, int storedColorSpace,
                         bool adobeMarker, bool progressive, const std::function<void(int, unsigned char*)>& fillRow,
                         const std::function<void(jpeg_compress_struct&)>& adjust)
{
    return libjpegwriter::Write(width, height, components, static_cast<J_COLOR_SPACE>(inputColorSpace),
                                static_cast<J_COLOR_SPACE>(storedColorSpace), adobeMarker, progressive, 95, fillRow,
                                adjust);
}

namespace {

// jpeg with its EXIF orientation set by exiftool; empty when that fails.
QByteArray TaggedByExiftool(const QByteArray& jpeg, int orientation)
{
    // A fresh folder for each call keeps one photo.jpg from meeting another. An empty jpeg, the
    // mark of a failed encoding, stops here before anything is written or run. The # in the option
    // makes exiftool take the orientation as its number rather than as descriptive text.
    const QString file = MakeTestDir(QStringLiteral("turned")) + QStringLiteral("/photo.jpg");
    if (jpeg.isEmpty() || !WriteTestFile(file, jpeg) ||
        RunProgram(QStringLiteral("exiftool"),
                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                    QStringLiteral("-Orientation#=%1").arg(orientation), file}) != 0)
        return QByteArray();
    return ReadTestFile(file);
}

// A picture red on its left half and blue on its right.
Bitmap RedBlueBitmap(int width, int height)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // With an odd width the extra column is blue: of 5 columns, 2 are red and 3 blue.
            const bool left = x < width / 2;
            // Pixels are three bytes each, blue first. 20 and 220 stay well inside the bounds by
            // which ColourNameAt tells red from blue, which leaves room for JPEG losses.
            row[3 * x] = left ? 20 : 220;      // blue
            row[3 * x + 1] = 20;               // green
            row[3 * x + 2] = left ? 220 : 20;  // red
        }
    }
    return bitmap;
}

// A failed encoding becomes an empty array, which TaggedByExiftool and SplicedAroundFrame both
// answer with another empty array.
QByteArray Encoded(const Bitmap& bitmap)
{
    JpegImage jpeg;
    return jpeg.Encode(bitmap, 90) ? jpeg.Bytes() : QByteArray();
}

// One directory entry, written as 12 bytes: 2 of tag, 2 of type, 4 of count and 4 of value. The
// offset of IFD1 in TestTiff counts on that size.
struct IfdEntry {
    unsigned Tag;
    unsigned Type;  // 2 ASCII (its value 4 bytes), else one of an integer type: 1 BYTE, 3 SHORT, 4 LONG,
                    // 6 SBYTE, 8 SSHORT, 9 SLONG, or another type given a value as a LONG's
    std::uint32_t Count;
    std::uint32_t Value;  // held in the entry
};

// A TIFF block with IFD0 of ifd0 and, when there are any, IFD1 of ifd1.
QByteArray TestTiff(bool little, const std::vector<IfdEntry>& ifd0, const std::vector<IfdEntry>& ifd1 = {})
{
    QByteArray t;
    // Writes two bytes in the block's order: 0x0112 becomes 12 01 when little-endian and 01 12
    // when big-endian.
    const auto u16 = [&](unsigned v) {
        little ? t.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF))
               : t.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
    };
    // Built from two u16 halves, the low one first when little-endian; the comma operator fixes
    // their order.
    const auto u32 = [&](std::uint32_t v) { little ? (u16(v & 0xFFFF), u16(v >> 16)) : (u16(v >> 16), u16(v & 0xFFFF)); };
    // A directory is its number of entries, the entries, then the offset of the next directory,
    // where 0 ends the chain.
    const auto ifd = [&](const std::vector<IfdEntry>& entries, std::uint32_t next) {
        u16(unsigned(entries.size()));
        for (const IfdEntry& e : entries) {
            u16(e.Tag);
            u16(e.Type);
            u32(e.Count);
            // An integer value shorter than four bytes has to sit in the field as its type and the
            // byte order demand, so its bytes are made for that type rather than written as one
            // 32-bit number.
            if (e.Type != 2)
                t += exifchunk::EntryValueBytes(e.Type, e.Value, !little);
            else
                u32(e.Value);
        }
        u32(next);
    };
    t.append(little ? "II" : "MM");
    u16(42);
    // IFD0 follows straight on the 8-byte header: two letters of byte order, the number 42 and
    // this offset.
    u32(8);
    // IFD1 begins where IFD0 ends: 8 of header, 2 of count, 12 an entry and 4 of next offset. With
    // one entry that is 26.
    ifd(ifd0, ifd1.empty() ? 0 : std::uint32_t(8 + 2 + 12 * ifd0.size() + 4));
    if (!ifd1.empty())
        ifd(ifd1, 0);
    return t;
}

// The length of a JPEG segment counts its own two bytes but not the marker: a body of 32 bytes
// gives 34, stored as 00 22. It must fit 16 bits, so a body may have at most 65,533 bytes.
QByteArray App1(const QByteArray& body)
{
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF\xE1", 2).append(char(length >> 8)).append(char(length & 0xFF)).append(body);
}

// The size of 6 is given because the text ends in two zero bytes, which a plain C string would
// lose. Offsets inside tiff count from behind these six bytes.
QByteArray ExifApp1(const QByteArray& tiff)
{
    return App1(QByteArray("Exif\0\0", 6) + tiff);
}

// jpeg with segments put just ahead of its frame header and just behind it.
QByteArray SplicedAroundFrame(const QByteArray& jpeg, const QByteArray& before, const QByteArray& after)
{
    // char may be signed, and 0xFF would then read as -1 and match no marker.
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(jpeg[at]); };
    // Starts behind the two bytes that open a JPEG and steps from segment to segment.
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && byte(pos) == 0xFF) {
        const unsigned marker = byte(pos + 1);
        const qsizetype length = (qsizetype(byte(pos + 2)) << 8) | byte(pos + 3);
        // 0xC0 to 0xCF are frame headers but for 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
        // (arithmetic coding conditions). The header itself is copied whole, marker and length
        // included, between before and after.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return jpeg.left(pos) + before + jpeg.mid(pos, 2 + length) + after + jpeg.mid(pos + 2 + length);
        // A segment of length 16 at offset 2 puts the next marker at 20.
        pos += 2 + length;
    }
    // No frame header was met, or the bytes stopped being segments; a jpeg too short to hold one
    // ends here as well.
    return QByteArray();
}

} // namespace

// Width and height are those of the stored pixels, which are not turned: only the tag says how to
// show them. With orientation 6 a viewer thus shows a picture height wide and width high.
QByteArray MakeTurnedTestJpeg(int width, int height, int orientation)
{
    return TaggedByExiftool(Encoded(RedBlueBitmap(width, height)), orientation);
}

// Red and blue above, green and yellow below. Four different colours give each of the eight
// orientations an arrangement of its own, which two halves could not. With odd sides the right and
// lower quarters take the extra pixel.
QImage QuadrantPicture(int width, int height)
{
    QImage shown(width, height, QImage::Format_RGB32);
    QPainter painter(&shown);
    const int halfW = width / 2, halfH = height / 2;
    painter.fillRect(0, 0, halfW, halfH, QColor(220, 20, 20));
    painter.fillRect(halfW, 0, width - halfW, halfH, QColor(20, 20, 220));
    painter.fillRect(0, halfH, halfW, height - halfH, QColor(20, 200, 20));
    painter.fillRect(halfW, halfH, width - halfW, height - halfH, QColor(230, 230, 20));
    return shown;
}

// The inverse of what a viewer does: the result, shown by orientation, looks like shown again.
// Orientations 5 to 8 swap the sides. Each case maps shown pixels one to one onto stored ones, so
// no pixel of the new image, which starts uninitialised, is left unset. Values outside 2 to 8 copy
// it as it is.
QImage StoredToShowAs(const QImage& shown, int orientation)
{
    const bool quarter = orientation >= 5 && orientation <= 8;
    const int w = quarter ? shown.height() : shown.width(), h = quarter ? shown.width() : shown.height();
    QImage stored(w, h, QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // The stored pixel a viewer shows at x, y.
            const QPoint from = orientation == 2   ? QPoint(w - 1 - x, y)
                                : orientation == 3 ? QPoint(w - 1 - x, h - 1 - y)
                                : orientation == 4 ? QPoint(x, h - 1 - y)
                                : orientation == 5 ? QPoint(y, x)
                                : orientation == 6 ? QPoint(y, h - 1 - x)
                                : orientation == 7 ? QPoint(w - 1 - y, h - 1 - x)
                                : orientation == 8 ? QPoint(w - 1 - y, x)
                                                   : QPoint(x, y);
            stored.setPixel(from, shown.pixel(x, y));
        }
    return stored;
}

// The size is the one to be shown, unlike in MakeTurnedTestJpeg. The pixels are turned one way and
// the tag turns them back, so a reader that heeds the tag gets the same picture for every
// orientation from 1 to 8, and one that ignores it gets the quarters out of place.
QByteArray MakeQuadrantTestJpeg(int shownWidth, int shownHeight, int orientation)
{
    const QImage stored = StoredToShowAs(QuadrantPicture(shownWidth, shownHeight), orientation);
    return TaggedByExiftool(Encoded(Bitmap::FromQImage(stored, PixelFormat::pf24bit)), orientation);
}

namespace {

// The name of the colour at a point of image, "other" outside it.
QString ColourNameAt(const QImage& image, QPoint at)
{
    // Outside the image the colour is an invalid QColor, which reads as 0, 0, 0 and so falls
    // through to "other".
    const QColor c = image.valid(at) ? image.pixelColor(at) : QColor();
    const int r = c.red(), g = c.green(), b = c.blue();
    // The ranges exclude one another and are wide enough for lossy files: 230, 230, 20 is yellow,
    // and its green of 230 keeps it from being red.
    return QString::fromLatin1(r > 200 && g > 200 && b > 200   ? "white"
                               : r > 180 && g > 180 && b < 100 ? "yellow"
                               : r > 150 && g < 100 && b < 100 ? "red"
                               : b > 150 && r < 100 && g < 100 ? "blue"
                               : g > 150 && r < 100 && b < 100 ? "green"
                                                               : "other");
}

// The marker square of a quadrant photo of that size: from a sixteenth of
// each side to three sixteenths, off the middles of the quarters.
QRect QuadrantMarker(QSize shown)
{
    // A QRect made of two points includes both, hence the -1: for a width of 160 it runs from 10
    // to 29, 20 pixels. QuadrantMarkerColour looks at 160 / 8 = 20, inside the square, while
    // QuadrantColours looks at 40, clear of it.
    return QRect(QPoint(shown.width() / 16, shown.height() / 16),
                 QPoint(shown.width() * 3 / 16 - 1, shown.height() * 3 / 16 - 1));
}

// ImageMagick's operation that stores a shown picture as a camera held for
// the orientation writes it: the inverse of the turn a viewer applies.
QStringList StoredTurn(int orientation)
{
    // Only 6 and 8 differ from what the viewer does: 6 is shown by a quarter turn clockwise, so it
    // is stored turned by 270 degrees, and 8 the other way round. The mirrorings and the half turn
    // are their own inverses. This must agree with StoredToShowAs.
    switch (orientation) {
    case 2: return {QStringLiteral("-flop")};
    case 3: return {QStringLiteral("-rotate"), QStringLiteral("180")};
    case 4: return {QStringLiteral("-flip")};
    case 5: return {QStringLiteral("-transpose")};
    case 6: return {QStringLiteral("-rotate"), QStringLiteral("270")};
    case 7: return {QStringLiteral("-transverse")};
    case 8: return {QStringLiteral("-rotate"), QStringLiteral("90")};
    default: return {};
    }
}

} // namespace

// Names the colours at the middles of the four quarters in reading order; a width of 200 is
// sampled at 50 and 150. An upright QuadrantPicture gives "red, blue, green, yellow".
QString QuadrantColours(const QImage& image, const QRect& area)
{
    QStringList names;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            names << ColourNameAt(image, QPoint(area.x() + area.width() * (1 + 2 * column) / 4,
                                                area.y() + area.height() * (1 + 2 * row) / 4));
    return names.join(QStringLiteral(", "));
}

// Area must cover the whole picture as shown, since the eighth is measured from its corner. A
// photo without the marker gives the red of its first quarter.
QString QuadrantMarkerColour(const QImage& image, const QRect& area)
{
    return ColourNameAt(image, QPoint(area.x() + area.width() / 8, area.y() + area.height() / 8));
}

// The order counts: MakeQuadrantTestFiles returns its files in the same one, so a file is matched
// to its format by index. The PNG prefixes force the kind of pixel, which ImageMagick would
// otherwise choose by the picture's content.
const std::vector<PhotoFileFormat>& PhotoFileFormats()
{
    const QStringList lossy{QStringLiteral("-define"), QStringLiteral("webp:lossless=false"), QStringLiteral("-quality"),
                            QStringLiteral("90")};
    const QStringList lossless{QStringLiteral("-define"), QStringLiteral("webp:lossless=true")};
    static const std::vector<PhotoFileFormat> formats{
        {"JPEG", "jpg", {QStringLiteral("-quality"), QStringLiteral("92")}, "", false},
        {"PNG", "png", {}, "PNG24:", false},
        {"PNG with alpha", "png", {}, "PNG32:", true},
        {"WebP lossy", "webp", lossy, "", false},
        {"WebP lossy with alpha", "webp", lossy, "", true},
        {"WebP lossless", "webp", lossless, "", false},
        {"WebP lossless with alpha", "webp", lossless, "", true},
    };
    return formats;
}

// One file for each entry of PhotoFileFormats, or an empty vector as soon as any step fails, so a
// caller does not get a partial set. The picture is drawn as shown, then turned for storing, then
// tagged.
std::vector<QByteArray> MakeQuadrantTestFiles(int shownWidth, int shownHeight, int orientation, unsigned type)
{
    const int halfW = shownWidth / 2, halfH = shownHeight / 2;
    const auto box = [](int x0, int y0, int x1, int y1) {
        return QStringLiteral("rectangle %1,%2 %3,%4").arg(x0).arg(y0).arg(x1).arg(y1);
    };
    // The canvas is red from the start and the other three quarters are painted over it.
    // ImageMagick's rectangles include both corners, hence the -1 at each far edge.
    QStringList picture{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(shownWidth).arg(shownHeight),
                        QStringLiteral("xc:rgb(220,20,20)"),
                        QStringLiteral("-fill"), QStringLiteral("rgb(20,20,220)"),
                        QStringLiteral("-draw"), box(halfW, 0, shownWidth - 1, halfH - 1),
                        QStringLiteral("-fill"), QStringLiteral("rgb(20,200,20)"),
                        QStringLiteral("-draw"), box(0, halfH, halfW - 1, shownHeight - 1),
                        QStringLiteral("-fill"), QStringLiteral("rgb(230,230,20)"),
                        QStringLiteral("-draw"), box(halfW, halfH, shownWidth - 1, shownHeight - 1)};
    // Pictures under 100,000 pixels get noise: 320 by 240 (76,800) does, 400 by 250 does not. The
    // fixed seed keeps it the same from run to run, and qint64 keeps the product from overflowing.
    if (qint64(shownWidth) * shownHeight < 100000)
        picture << QStringLiteral("-seed") << QStringLiteral("7") << QStringLiteral("-attenuate")
                << QStringLiteral("0.4") << QStringLiteral("+noise") << QStringLiteral("Gaussian");
    const QRect marker = QuadrantMarker(QSize(shownWidth, shownHeight));
    const QString dir = MakeTestDir(QStringLiteral("turned-files"));
    QStringList files;
    for (const PhotoFileFormat& format : PhotoFileFormats()) {
        QStringList args = picture;
        // The region limits the change of alpha to the marker; +region then widens it to the whole
        // picture again, without which the turn that follows would touch the marker alone.
        if (format.Alpha)
            args << QStringLiteral("-alpha") << QStringLiteral("set") << QStringLiteral("-region")
                 << QStringLiteral("%1x%2+%3+%4").arg(marker.width()).arg(marker.height()).arg(marker.x()).arg(marker.y())
                 << QStringLiteral("-alpha") << QStringLiteral("transparent") << QStringLiteral("+region");
        else
            args << QStringLiteral("-fill") << QStringLiteral("white") << QStringLiteral("-draw")
                 << box(marker.left(), marker.top(), marker.right(), marker.bottom());
        // The number keeps the files apart, since several formats share a suffix: photo1.png is
        // plain and photo2.png has alpha.
        files << dir + QStringLiteral("/photo%1.").arg(files.size()) + QLatin1String(format.Suffix);
        // The turn comes after all drawing, because the marker is placed in the coordinates of the
        // shown picture.
        args << StoredTurn(orientation) << format.Options << QLatin1String(format.Prefix) + files.back();
        if (RunProgram(QStringLiteral("convert"), args) != 0)
            return {};
    }
    if (RunProgram(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                           QStringLiteral("-Orientation#=%1").arg(orientation)} +
                                                   files) != 0)
        return {};
    std::vector<QByteArray> made;
    for (const QString& file : files) {
        // Type 3 is SHORT, the type the EXIF standard gives the tag and exiftool writes, so those
        // files stay as they are; for other types the tag is rewritten.
        made.push_back(type == 3 ? ReadTestFile(file) : exifchunk::WithOrientationType(ReadTestFile(file), type));
        if (made.back().isEmpty())
            return {};
    }
    return made;
}

// The smallest rectangle around all pixels whose strongest and weakest channel lie 100 or more
// apart. 220, 20, 20 counts with 200, while white, black and greys do not. Without such a pixel
// the rectangle is null.
QRect ColourfulBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) >= 100)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The same red and blue picture under differently placed metadata. The number in each layout is
// the orientation to be found, 1 where none applies.
std::vector<OrientationLayout> MakeOrientationLayouts(int width, int height)
{
    const QByteArray plain = Encoded(RedBlueBitmap(width, height));
    // Orientation 6 as cameras store it: tag 0x0112, one SHORT. Behind a decoy it is the entry a
    // reader should arrive at.
    const IfdEntry turn{0x0112, 3, 1, 6};
    const IfdEntry maker{0x010F, 2, 4, 0};  // an empty maker name, to hold a place
    const QByteArray exif = ExifApp1(TestTiff(true, {turn}));
    // The zero that ends the XMP name is added on its own, as a literal holding it would be cut
    // there. The packet says 3 where its layout expects 6, so a reader that trusts it is found
    // out.
    const QByteArray xmp = App1(
        "http://ns.adobe.com/xap/1.0/" + QByteArray(1, '\0') +
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"3\"/></rdf:RDF></x:xmpmeta>");
    const auto ahead = [&](const QByteArray& segments) { return SplicedAroundFrame(plain, segments, QByteArray()); };
    // In most pairs the first entry must be passed over, giving the 6 of the second; the LONG of 8
    // ahead of a SHORT is valid itself and wins. The negative values are written as their bits:
    // 0xFFF8 is -8 as an SSHORT, and a reader that drops the sign or cuts it down must not make an
    // orientation of it.
    return {
        {"an EXIF block", 6, ahead(exif)},
        {"an XMP packet saying otherwise ahead of the EXIF block", 6, ahead(xmp + exif)},
        {"another maker's block ahead of the EXIF block", 6, ahead(App1(QByteArray("Maker\0notes", 11)) + exif)},
        {"an EXIF block without orientation ahead of one with it", 6,
         ahead(ExifApp1(TestTiff(true, {maker})) + exif)},
        {"a LONG orientation ahead of a SHORT one", 8, ahead(ExifApp1(TestTiff(true, {{0x0112, 4, 1, 8}, turn})))},
        // Each integer type in both byte orders, as cameras and libraries write it.
        {"a BYTE orientation", 6, ahead(ExifApp1(TestTiff(true, {{0x0112, 1, 1, 6}})))},
        {"a big-endian BYTE orientation", 8, ahead(ExifApp1(TestTiff(false, {{0x0112, 1, 1, 8}})))},
        {"an SBYTE orientation", 8, ahead(ExifApp1(TestTiff(true, {{0x0112, 6, 1, 8}})))},
        {"a big-endian SSHORT orientation", 6, ahead(ExifApp1(TestTiff(false, {{0x0112, 8, 1, 6}})))},
        {"a big-endian LONG orientation", 6, ahead(ExifApp1(TestTiff(false, {{0x0112, 4, 1, 6}})))},
        {"an SLONG orientation", 6, ahead(ExifApp1(TestTiff(true, {{0x0112, 9, 1, 6}})))},
        {"a big-endian SLONG orientation", 8, ahead(ExifApp1(TestTiff(false, {{0x0112, 9, 1, 8}})))},
        // Out of range as their types read them (a reader of two bytes would
        // take the LONG for 8), or of no integer type: passed over.
        {"a negative SSHORT ahead of a SHORT", 6, ahead(ExifApp1(TestTiff(true, {{0x0112, 8, 1, 0xFFF8}, turn})))},
        {"a LONG out of range whose first bytes read 8, ahead of a SHORT", 6,
         ahead(ExifApp1(TestTiff(true, {{0x0112, 4, 1, 0x00010008}, turn})))},
        {"an SLONG of -8 ahead of a SHORT", 6, ahead(ExifApp1(TestTiff(false, {{0x0112, 9, 1, 0xFFFFFFF8}, turn})))},
        {"an orientation of one undefined byte ahead of a SHORT", 6,
         ahead(ExifApp1(TestTiff(true, {{0x0112, 7, 1, 8}, turn})))},
        {"two SHORTs of orientation ahead of one", 6, ahead(ExifApp1(TestTiff(true, {{0x0112, 3, 2, 3}, turn})))},
        {"an orientation out of range ahead of one in range", 6,
         ahead(ExifApp1(TestTiff(true, {{0x0112, 3, 1, 9}, turn})))},
        {"a big-endian EXIF block", 8, ahead(ExifApp1(TestTiff(false, {{0x0112, 3, 1, 8}})))},
        {"an orientation in the thumbnail's directory only", 1, ahead(ExifApp1(TestTiff(true, {maker}, {turn})))},
        {"the EXIF block behind the frame header", 1, SplicedAroundFrame(plain, QByteArray(), exif)},
        {"no EXIF block", 1, plain},
    };
}

namespace {

// Shared by UnwritableTarget, which makes this file, and ExpectWriteFailureNamed, which expects to
// find it unchanged.
constexpr char NotAFolderName[] = "not-a-folder";
constexpr char NotAFolderBytes[] = "a file where a folder is expected";

} // namespace

// The path leads through a regular file, so neither opening nor creating it can succeed, not even
// for root, whom a folder without write permission would not stop.
QString UnwritableTarget(const QString& folder, const QString& name)
{
    const QString blocker = folder + QLatin1Char('/') + QLatin1String(NotAFolderName);
    EXPECT_TRUE(WriteTestFile(blocker, NotAFolderBytes));
    return blocker + QLatin1Char('/') + name;
}

// Use it after a failed save to UnwritableTarget in the same folder, which must have been empty
// before: the blocker has to be the only entry left.
void ExpectWriteFailureNamed(const QString& message, const QString& folder, const QString& target)
{
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(target))) << message.toStdString();
    EXPECT_TRUE(message.contains(UnwritableReason)) << message.toStdString();
    // Hidden entries are listed too, so a temporary file whose name starts with a dot counts as
    // left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QLatin1String(NotAFolderName)})
        << "something was left behind in " << folder.toStdString();
    EXPECT_EQ(ReadTestFile(folder + QLatin1Char('/') + QLatin1String(NotAFolderName)), QByteArray(NotAFolderBytes));
}

// Keeps one test's saves from steering the next through what the program remembers. When the key
// cannot be opened there is nothing to delete.
void ForgetSaveFolders()
{
    Registry reg;
    if (!reg.OpenKey(QStringLiteral("\\Software\\") + ApplicationTitle() + QStringLiteral("\\History"), false))
        return;
    for (const char* name : {"LastSaveFolder", "LastTempletFolder", "PendingSaveFile", "PendingSaveStamp",
                             "PendingTempletFile", "PendingTempletStamp"})
        reg.DeleteValue(QLatin1String(name));
}

// Takes the top folders that have a CMakeLists.txt, searched to any depth, less those named here
// and those starting with a dot. A new program folder is thus included by itself, while files
// lying directly in root are not. The order is that of the directory, so callers needing a fixed
// one must sort.
QStringList ProgramSourceFiles(const QString& root)
{
    const QDir tree(root);
    const QStringList besides = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("fuzz"),
                                 QStringLiteral("tools"), QStringLiteral("data"), QStringLiteral("scripts")};
    QStringList files;
    for (const QString& folder : tree.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (besides.contains(folder) || folder.startsWith(QLatin1Char('.')) || !tree.exists(folder + "/CMakeLists.txt"))
            continue;
        QDirIterator it(tree.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

namespace {

// Two levels above the test data; the path is shortened as text, so /src/tests/data gives /src.
QString SourceTree()
{
    return QDir::cleanPath(TestDataDir() + QStringLiteral("/../.."));
}

} // namespace

// Line comments go, so that a check does not match words in them, but line breaks and block
// comments stay. A file that cannot be read gives empty code.
QString ProgramCode(const QString& source)
{
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    return QString::fromUtf8(ReadTestFile(SourceTree() + QLatin1Char('/') + source)).remove(comment);
}

// Headers are passed over. The paths are relative to the tree and sorted, so a test can compare
// them with a fixed list on every machine.
QStringList ProgramFilesWhere(const std::function<bool(const QString& code)>& keep)
{
    const QDir root(SourceTree());
    QStringList found;
    for (const QString& file : ProgramSourceFiles(root.path())) {
        const QString source = root.relativeFilePath(file);
        if (source.endsWith(QLatin1String(".cpp")) && keep(ProgramCode(source)))
            found << source;
    }
    found.sort();
    return found;
}

QStringList ProgramFilesMatching(const QRegularExpression& pattern)
{
    return ProgramFilesWhere([&pattern](const QString& code) { return code.contains(pattern); });
}

TestWindowManager::TestWindowManager() : process_(new QProcess) {}

// Waits for the end after killing, so the window manager no longer holds the display when the next
// test starts.
TestWindowManager::~TestWindowManager()
{
    process_->kill();
    process_->waitForFinished();
    delete process_;
}

// A started process does not yet manage windows, so wmctrl is asked again and again until it
// succeeds, which it does once a window manager answers. Each of the two waits has the full limit
// to itself.
bool TestWindowManager::Start()
{
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    return process_->waitForStarted(ProgramWaitLimitMs) &&
           WaitUntil([] { return RunProgram(QStringLiteral("wmctrl"), {QStringLiteral("-m")}) == 0; },
                     ProgramWaitLimitMs);
}

// A filter on the application sees the events of the other objects in its thread, so windows made
// later are caught too. Those made before this point are missing from the log.
NativeWindowLog::NativeWindowLog()
{
    qApp->installEventFilter(this);
}

NativeWindowLog::~NativeWindowLog()
{
    qApp->removeEventFilter(this);
}

bool NativeWindowLog::eventFilter(QObject* object, QEvent* event)
{
    // The event also comes when a widget loses its native window; the id is then 0 and is not
    // logged. internalWinId only reads the id, whereas winId would create a window and so falsify
    // the log.
    if (event->type() == QEvent::WinIdChange)
        if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow() && widget->internalWinId()) {
            // windows_ and ids_ grow together, and an index means the same window in both. The
            // QPointer turns null when the widget is destroyed, so a later object at the same
            // address is not taken for it; the name is copied and outlives the widget.
            windows_.append({QPointer<QObject>(object), object->objectName()});
            ids_.append(widget->internalWinId());
        }
    // False lets the event go on to its receiver; the log only watches.
    return false;
}

// Lists the ids in the order they came; more than one means the native window was made anew. It
// finds only widgets that still live.
QList<WId> NativeWindowLog::MadeFor(const QObject* window) const
{
    QList<WId> made;
    for (qsizetype i = 0; i < windows_.size(); ++i)
        if (windows_[i].first == window)
            made << ids_[i];
    return made;
}

// Finds windows already destroyed as well, by the object name they had when the native window was
// made; a name set or changed afterwards does not count.
QList<WId> NativeWindowLog::MadeFor(const QString& objectName) const
{
    QList<WId> made;
    for (qsizetype i = 0; i < windows_.size(); ++i)
        if (windows_[i].second == objectName)
            made << ids_[i];
    return made;
}
