#pragma once
// Helpers shared by the tests of every folder.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>

class QFileDialog;
class QRegularExpression;

#include <functional>
#include <vector>

class QImage;
class QRect;
struct jpeg_compress_struct;

class ScriptedMessages;
// The texts of the messages a scripted responder logged, in order.
QStringList ShownTexts(const ScriptedMessages& messages);

// The private root of this test process (see TestMain.cpp).
QString TestRoot();
// A fresh empty folder below the test root, unique for each call.
QString MakeTestDir(const QString& name);
// The folder of small binary fixtures kept with the tests.
QString TestDataDir();
// The program's own sources (.cpp and .h) under root, the source tree: every
// folder built into the program, not the tests, benchmarks, fuzzers, tools,
// data or scripts.
QStringList ProgramSourceFiles(const QString& root);
// A program source's text (path relative to the source tree) with its line
// comments taken out, so that a name a comment mentions is not taken for code.
QString ProgramCode(const QString& source);
// The program's .cpp files whose code (as ProgramCode gives it) keeps or
// matches pattern, by their paths relative to the source tree, sorted.
QStringList ProgramFilesWhere(const std::function<bool(const QString& code)>& keep);
QStringList ProgramFilesMatching(const QRegularExpression& pattern);
// Writes a file; false on failure.
bool WriteTestFile(const QString& path, const QByteArray& bytes);
QByteArray ReadTestFile(const QString& path);
// The permission bits of a file (07777 when it cannot be read).
unsigned FilePermissions(const QString& path);
// The process's file creation mask for the life of the object (the outputs
// the program makes are compared with what a plain write gives under it).
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    unsigned old_;
};

// A window manager (openbox) for the window tests on a virtual display, for
// the life of the object: windows are placed, framed and activated by it, and
// a window made anew is placed again. Start is false when it did not come.
class TestWindowManager {
public:
    TestWindowManager();
    ~TestWindowManager();
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;
    bool Start();

private:
    class QProcess* process_;
};

// Every native window the program's windows were given while the log lives,
// by window: a window whose list is not empty was made anew.
class NativeWindowLog : public QObject {
public:
    NativeWindowLog();
    ~NativeWindowLog() override;
    QList<WId> MadeFor(const QObject* window) const;
    // The windows by object name.
    QList<WId> MadeFor(const QString& objectName) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QList<std::pair<QPointer<QObject>, QString>> windows_;
    QList<WId> ids_;
};

// Runs a program with an argument list; returns its exit code (-1 when it did not run).
int RunProgram(const QString& program, const QStringList& args, QByteArray* output = nullptr, int timeoutMs = 60000);

// The process's peak resident memory starts again from what it holds now;
// false where the system does not allow it.
bool ResetPeakMemory();
// The process's peak resident memory in MiB since the last reset (-1 unknown).
double PeakMemoryMiB();
// The processor time this process has used so far, all its threads, in
// seconds: the work done, which a busy machine does not stretch as it does
// the clock.
double ProcessCpuSeconds();

// Files written by this process (and the programs it starts) end at limit
// bytes, as on a full disk; a write beyond fails instead of raising a signal.
// Undone when destroyed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long OldSoft = 0;
    void (*OldHandler)(int) = nullptr;
};

// How long a test waits at most for something that must happen: a busy
// machine fires timers and ends workers and programs late, never early.
constexpr int WaitLimitMs = 30000;
// How long a test waits at most for a program it starts as a process (the
// player, the program itself) to show its first window, to draw or to end:
// loading its libraries, fonts and GL takes many times longer on a busy
// machine than on an idle one.
constexpr int ProgramWaitLimitMs = 10 * WaitLimitMs;

// Runs the events until done holds, for at most limitMs; true when it came.
// Tests wait for what must happen, never for a fixed time.
bool WaitUntil(const std::function<bool()>& done, int limitMs = WaitLimitMs);

// Hands the active modal widget to answer on a timer tick 50 ms from now, and
// again on later ticks (at most tries in all) while answer returns false: a
// modal loop a test starts right after this call is then answered from
// inside it.
void OnNextModalWidget(std::function<bool(QWidget*)> answer, int tries);
// Ticks enough for a dialog to come within WaitLimitMs.
constexpr int ModalTries = WaitLimitMs / 50;

// Answers the next file dialog as the user does: it shows folder, the names
// are typed into its name box (each in double quotes) and it is accepted.
// opened, when given, is set once that happened. With listed (0 or more),
// the names are typed once the dialog's list shows that many files of the
// folder, so that typing selects those it shows, as it does for a user.
void TypeInNextFileDialog(const QString& folder, const QStringList& names, bool* opened = nullptr, int listed = -1);

// The files a file dialog lists in the folder it shows, as the user sees them
// now: its current filter applied, folders left out.
QStringList ListedFileNames(const QFileDialog& dialog);

// Runs action on the next modal dialog of type T once it is open (and, with
// ready, once ready says its start-up is over), then accepts or rejects it;
// opened, when given, is set when that happened.
template <typename T>
void OnNextDialog(std::function<void(T&)> action, bool accept, bool* opened = nullptr, int tries = ModalTries,
                  std::function<bool(T&)> ready = {})
{
    OnNextModalWidget(
        [action, accept, opened, ready](QWidget* widget) {
            auto* dialog = qobject_cast<T*>(widget);
            if (!dialog || (ready && !ready(*dialog)))
                return false;
            if (opened)
                *opened = true;
            action(*dialog);
            accept ? dialog->accept() : dialog->reject();
            return true;
        },
        tries);
}

// Short silent sounds that every reader takes for sound, as file bytes: a
// 16-bit mono PCM WAV of ms milliseconds at 8,000 Hz, and MPEG-1 layer III
// frames of 128 kbit/s at 44,100 Hz.
QByteArray MakeTestWavBytes(int ms = 100);
QByteArray MakeTestMp3Bytes(int frames = 4);

// A JPEG written by libjpeg directly, row by row, for pictures our encoder does
// not make (CMYK, YCCK, greyscale, progressive) or that are too large to hold
// whole: fillRow(y, row) fills row y of width x components samples in the
// input colour space. The colour spaces are libjpeg's J_COLOR_SPACE values;
// the quality is 95. adjust (when given) changes the encoder's settings last,
// before the picture is written (sampling, restart markers).
QByteArray WriteTestJpeg(int width, int height, int components, int inputColorSpace, int storedColorSpace,
                         bool adobeMarker, bool progressive, const std::function<void(int, unsigned char*)>& fillRow,
                         const std::function<void(jpeg_compress_struct&)>& adjust = {});

// A photo as a camera held sideways stores it: a JPEG of width x height, red
// on its left half and blue on its right, tagged by exiftool with the EXIF
// orientation (6: shown turned a quarter clockwise, so that the red half is on
// top). Empty when it cannot be made.
QByteArray MakeTurnedTestJpeg(int width, int height, int orientation);

// A picture of width x height with a red quarter at its top left, blue at
// its top right, green at its bottom left and yellow at its bottom right
// (QuadrantColours: "red, blue, green, yellow"): a mirror or a turn moves a
// colour.
QImage QuadrantPicture(int width, int height);
// The picture to store so that a viewer shows it as shown under an
// orientation of 1 to 8, as TIFF and EXIF define it (2 mirrored, 3 half a
// turn, 4 upside down, 5 the transpose, 6 a quarter turn clockwise, 7 the
// transverse, 8 a quarter turn anticlockwise): written pixel by pixel, apart
// from the program's own turn.
QImage StoredToShowAs(const QImage& shown, int orientation);
// A photo that, shown as its EXIF orientation (1 to 8) turns it, is
// shownWidth x shownHeight with a red quarter at its top left, blue at its
// top right, green at its bottom left and yellow at its bottom right; stored
// turned the other way, as a camera held so writes it. Empty when it cannot
// be made.
QByteArray MakeQuadrantTestJpeg(int shownWidth, int shownHeight, int orientation);
// A kind of picture file a photo arrives in, as ImageMagick writes it.
struct PhotoFileFormat {
    const char* What;
    const char* Suffix;   // of the file's name
    QStringList Options;  // ImageMagick's, ahead of the output name
    const char* Prefix;   // ImageMagick's format prefix of the output name ("PNG32:"), or ""
    bool Alpha;           // the file keeps an alpha channel
};
// JPEG; PNG and WebP (lossy and lossless) with and without alpha.
const std::vector<PhotoFileFormat>& PhotoFileFormats();
// Photo files, one of each of PhotoFileFormats (in its order), that, shown
// as their EXIF orientation (1 to 8) turns them, are shownWidth x shownHeight
// with the quarters of MakeQuadrantTestJpeg and a marker square at the top
// left (from a sixteenth of each side to three sixteenths): white, or
// transparent where the format keeps alpha. ImageMagick draws each (with a
// little noise where the picture is small, so that no file is tiny) and
// stores it turned the other way, as a camera held so writes it; exiftool
// writes the orientation, a SHORT, which is then given another integer type
// where type says (1 BYTE, 4 LONG, 6 SBYTE, 8 SSHORT, 9 SLONG: exiftool writes
// none of them). Empty when they cannot be made.
std::vector<QByteArray> MakeQuadrantTestFiles(int shownWidth, int shownHeight, int orientation, unsigned type = 3);
// The colour name (as QuadrantColours names them) at the middle of that
// marker square of area in image: "white" where the photo above stands upright.
QString QuadrantMarkerColour(const QImage& image, const QRect& area);

// The colours at the middles of the quarters of area in image, as "top left,
// top right, bottom left, bottom right", each "red", "blue", "green",
// "yellow", "white" or "other": "red, blue, green, yellow" where the photo
// above stands upright.
QString QuadrantColours(const QImage& image, const QRect& area);
// The smallest box of the image's colourful pixels (a channel at least 100
// above another): where a thumbnail or a frame shows such a photo.
QRect ColourfulBox(const QImage& image);

// A small JPEG (width x height, red on its left half and blue on its right)
// whose header carries an EXIF orientation in one of the ways writers place
// it, with the orientation a viewer turns it by: the first orientation of the
// main picture's directory (IFD0) that is one integer of 1..8 (of any
// integer type), in the EXIF blocks ahead of the frame header.
struct OrientationLayout {
    const char* What;
    int Orientation;  // 1 (as stored) to 8
    QByteArray Jpeg;
};
std::vector<OrientationLayout> MakeOrientationLayouts(int width, int height);

// A place no output can be written to, root or not: a name in a "folder"
// that is a regular file of folder (made by this call). A writer aimed there
// fails with the system's reason UnwritableReason.
QString UnwritableTarget(const QString& folder, const QString& name);
inline const QString UnwritableReason = QStringLiteral("Not a directory");
// Checks that message names target and the system's reason, and that folder
// holds nothing but the file UnwritableTarget made there, unchanged.
void ExpectWriteFailureNamed(const QString& message, const QString& folder, const QString& target);

// Forgets where the user saved each kind of file, and any save still waiting
// to be seen written: the save dialogs start as on a first run.
void ForgetSaveFolders();
