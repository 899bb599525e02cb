/*
 * Drives the scanner code against SANE's virtual test devices, then checks the raw frame converter
 * and the source dialog without a scanner. The fixture tests share one path: SetUp writes the
 * backend configuration, OpenWith opens test:0 and sets options, and AcquireAll gathers what the
 * sink receives. A scanner has to be opened before options are set or pictures acquired. The
 * configuration folder belongs to the whole process, so a test that needs another backend setup
 * rewrites its files before making a scanner.
 */
#include "tests/album/SaneScannerTestSupport.h"

#include "album/SaneScanner.h"
#include "album/ScanSourceDialog.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test backend at 50 dpi over 40 x 30 mm.
constexpr int ScanWidth = 78;
// Both sizes are cut to whole pixels: 40 / 25.4 * 50 is 78.7 and gives 78, and 30 / 25.4 * 50 is
// 59.06 and gives 59. They depend on the resolution and corners that UseSaneTestBackend writes, so
// the two places must change together.
constexpr int ScanHeight = 59;

// Every pixel of the picture has the same value in all three channels.
bool AllPixels(const Bitmap& picture, int value)
{
    // Only Width() * 3 bytes of a row are looked at, so padding behind the pixels cannot fail the
    // check. A picture without rows would pass, which is why callers check the size as well.
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width() * 3; ++x)
            if (row[x] != value)
                return false;
    }
    return true;
}

// The sizes are compared first because memcmp takes its length from a alone and would run past the
// rows of a narrower b. Rows are compared one by one, which leaves out padding.
bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3) != 0)
            return false;
    return true;
}

// Keeps the results of the last run for the tests below. The sink stores a picture and its number
// together, so entries at the same index belong together.
class SaneScannerTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no scan starts without the
    // configuration.
    void SetUp() override { ASSERT_TRUE(UseSaneTestBackend(true)); }

    // Opens test:0 and applies the options; the acquired pictures land in pictures.
    bool OpenWith(SaneScanner& scanner, const QList<QPair<QString, QString>>& options)
    {
        if (!scanner.Open(QStringLiteral("test:0")))
            return false;
        // Options are set in list order and the first refusal ends the loop, so the ones before it
        // stay set. The lists here name the mode ahead of the depth.
        for (const auto& option : options)
            if (!scanner.SetOption(option.first, option.second))
                return false;
        return true;
    }
    // Empties the results first, so a failed run cannot be mistaken for an earlier good one. The
    // sink returns true to ask for the next picture; the result is that of Acquire.
    bool AcquireAll(SaneScanner& scanner)
    {
        pictures.clear();
        numbers.clear();
        return scanner.Acquire([this](const Bitmap& picture, int number) {
            pictures << picture;
            numbers << number;
            return true;
        });
    }
    QList<Bitmap> pictures;
    QList<int> numbers;
};

TEST_F(SaneScannerTest, ListsTheDevicesOfTheBackend)
{
    SaneScanner scanner;
    QList<SaneDevice> devices;
    ASSERT_TRUE(scanner.GetDevices(devices)) << scanner.ErrorText.toStdString();
    QStringList names;
    for (const SaneDevice& d : devices) {
        names << d.Name;
        EXPECT_FALSE(d.DisplayName().isEmpty());
    }
    // Membership is tested rather than the whole list, so the order of the devices does not
    // matter.
    EXPECT_TRUE(names.contains(QStringLiteral("test:0"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("test:1")));
}

// The texts go to the backend as option values exactly as written; the depth is turned into text
// first.
struct FrameCase {
    const char* mode;
    int depth;
    const char* picture;
    int expected;  // the value of every channel of every pixel
};

TEST_F(SaneScannerTest, GreyAndColourFramesOfEveryDepthBecome24BitPictures)
{
    // Solid pictures let one number stand for the whole result. Sixteen bit white must come down
    // to 255, and one bit grey has the opposite sense to one bit colour: a set bit is black in
    // grey but full in colour.
    for (const FrameCase c : {FrameCase{"Gray", 8, "Solid white", 255}, {"Gray", 8, "Solid black", 0},
                              {"Gray", 16, "Solid white", 255}, {"Gray", 16, "Solid black", 0},
                              {"Gray", 1, "Solid white", 255}, {"Gray", 1, "Solid black", 0},
                              {"Color", 8, "Solid white", 255}, {"Color", 16, "Solid white", 255},
                              {"Color", 16, "Solid black", 0}, {"Color", 1, "Solid white", 255}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth) + " " + c.picture);
        // A new scanner for each case keeps the options of one case out of the next.
        SaneScanner scanner;
        ASSERT_TRUE(OpenWith(scanner, {{"mode", c.mode},
                                       {"depth", QString::number(c.depth)},
                                       {"test-picture", c.picture}}))
            << scanner.ErrorText.toStdString();
        ASSERT_TRUE(AcquireAll(scanner)) << scanner.ErrorText.toStdString();
        ASSERT_EQ(pictures.size(), 1) << "a flatbed gives one picture a run";
        EXPECT_EQ(numbers, QList<int>{1});
        const Bitmap& p = pictures.first();
        EXPECT_EQ(p.Format(), PixelFormat::pf24bit);
        EXPECT_EQ(p.Width(), ScanWidth);
        EXPECT_EQ(p.Height(), ScanHeight);
        EXPECT_TRUE(AllPixels(p, c.expected));
    }
}

TEST_F(SaneScannerTest, ThreePassColourEqualsOnePassColour)
{
    // Declared outside the block so that it outlives the scanner, which is destroyed before the
    // loop opens the same device again.
    Bitmap onePass;
    {
        SaneScanner scanner;
        ASSERT_TRUE(OpenWith(scanner, {{"mode", "Color"}, {"depth", "8"}, {"test-picture", "Color pattern"}}));
        ASSERT_TRUE(AcquireAll(scanner));
        ASSERT_EQ(pictures.size(), 1);
        onePass = pictures.first();
    }
    // The pattern has colour in it, so the planes really differ.
    bool coloured = false;
    // Looks along the middle row until one pixel has unequal channels. With a grey pattern, planes
    // put into the wrong channels would still compare equal.
    for (int x = 0; x < onePass.Width() && !coloured; ++x) {
        const std::uint8_t* px = onePass.ScanLine(onePass.Height() / 2) + 3 * x;
        coloured = px[0] != px[1] || px[1] != px[2];
    }
    EXPECT_TRUE(coloured);
    // The order changes which plane arrives first, but each plane must still land in its own
    // channel, so all three runs have to match the one-pass picture.
    for (const char* order : {"RGB", "BGR", "GBR"}) {
        SCOPED_TRACE(order);
        SaneScanner scanner;
        ASSERT_TRUE(OpenWith(scanner, {{"mode", "Color"},
                                       {"depth", "8"},
                                       {"test-picture", "Color pattern"},
                                       {"three-pass", "yes"},
                                       {"three-pass-order", order}}))
            << scanner.ErrorText.toStdString();
        ASSERT_TRUE(AcquireAll(scanner)) << scanner.ErrorText.toStdString();
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_TRUE(SamePixels(pictures.first(), onePass));
    }
}

TEST_F(SaneScannerTest, HandScannerOfUnknownHeightIsReadToTheEnd)
{
    SaneScanner scanner;
    // Starts at 0 so that the -1 expected below can only come from a progress report; -1 is the
    // total given while the height is unknown.
    qint64 lastTotal = 0;
    scanner.Progress = [&lastTotal](qint64, qint64 total) { lastTotal = total; };
    ASSERT_TRUE(OpenWith(scanner, {{"mode", "Gray"}, {"depth", "8"}, {"hand-scanner", "yes"}}));
    ASSERT_TRUE(AcquireAll(scanner)) << scanner.ErrorText.toStdString();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(lastTotal, -1);
    // The size is not known beforehand, so only an empty picture is ruled out.
    EXPECT_GT(pictures.first().Width(), 0);
    EXPECT_GT(pictures.first().Height(), 0);
}

TEST_F(SaneScannerTest, DocumentFeederGivesOnePictureASheetUntilEmpty)
{
    {
        SaneScanner scanner;
        ASSERT_TRUE(OpenWith(scanner, {{"source", "Automatic Document Feeder"}})) << scanner.ErrorText.toStdString();
        ASSERT_TRUE(AcquireAll(scanner)) << scanner.ErrorText.toStdString();
        EXPECT_EQ(pictures.size(), 10);
        EXPECT_EQ(scanner.Delivered(), 10);
        // Guards first() and last(), which must not be called on an empty list. Numbers run from
        // 1, and the empty error text below shows that an empty feeder ends a run normally.
        ASSERT_FALSE(numbers.isEmpty());
        EXPECT_EQ(numbers.first(), 1);
        EXPECT_EQ(numbers.last(), 10);
        EXPECT_TRUE(scanner.ErrorText.isEmpty());
    }
    // The sink may stop the run early; that is a normal end.
    SaneScanner scanner;
    ASSERT_TRUE(OpenWith(scanner, {{"source", "Automatic Document Feeder"}}));
    int seen = 0;
    // The sink returns true for sheets one and two and false for the third, so seen stops at 3
    // while Acquire still reports success.
    EXPECT_TRUE(scanner.Acquire([&seen](const Bitmap&, int) { return ++seen < 3; }));
    EXPECT_EQ(seen, 3);
}

TEST_F(SaneScannerTest, DeviceErrorsAndCancellationEndTheRunCleanly)
{
    struct ErrorCase {
        const char* readStatus;
        bool cancelled;
    };
    // Debian's SANE test backend cancels its reader thread asynchronously; a
    // scan cancelled just as that thread starts (as these errors do at the
    // first read) now and then kills it inside the memory allocator, and the
    // backend's cancel then waits for it forever. Each such scan therefore
    // runs in a child process, which is tried again when it hangs.
    enum : int { Acquired = 1, GotPictures = 2, WasCancelled = 4, HasError = 8, OpenFailed = 16 };
    for (const ErrorCase c : {ErrorCase{"SANE_STATUS_IO_ERROR", false}, {"SANE_STATUS_JAMMED", false},
                              {"SANE_STATUS_NO_MEM", false}, {"SANE_STATUS_CANCELLED", true}}) {
        SCOPED_TRACE(c.readStatus);
        // Stays -1 until a child has exited by itself. Exit codes are never negative, so the loop
        // condition tells a finished try from a hung one.
        int outcome = -1;
        for (int attempt = 0; attempt < 8 && outcome < 0; ++attempt) {
            // Empties the output buffers before the fork; otherwise the child would inherit a copy
            // of the pending text and could print it again.
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            // The child reports only through its exit code and leaves by _Exit, so neither
            // destructors nor the rest of the test program run in it.
            if (child == 0) {
                SaneScanner scanner;
                if (!OpenWith(scanner, {{"read-return-value", c.readStatus}}))
                    std::_Exit(OpenFailed);
                const bool acquired = AcquireAll(scanner);
                // The flags are separate bits with a sum of at most 31, which fits the eight bits
                // of an exit status. A device error gives 8, a cancelled scan 4 + 8 = 12.
                std::_Exit((acquired ? Acquired : 0) | (pictures.isEmpty() ? 0 : GotPictures) |
                           (scanner.Cancelled() ? WasCancelled : 0) | (scanner.ErrorText.isEmpty() ? 0 : HasError));
            }
            int status = 0;
            // A scan takes a fraction of a second; a child still running after
            // ten is taken as hung.
            const bool ended = WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000);
            // The killed child is waited for so that it does not remain as a zombie. The outcome
            // is still -1, so the loop starts another try, up to eight.
            if (!ended) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                continue;
            }
            // A child ended by a signal of its own fails the test at once instead of being
            // retried, and WEXITSTATUS has a meaning only after a normal exit.
            ASSERT_TRUE(WIFEXITED(status));
            outcome = WEXITSTATUS(status);
        }
        ASSERT_GE(outcome, 0) << "the backend hung on every try";
        // Comparing the whole value also demands that Acquired and GotPictures are clear: a failed
        // scan must not hand over a partial picture.
        EXPECT_EQ(outcome, (c.cancelled ? WasCancelled : 0) | HasError);
    }
    // Cancelled by the program while reading.
    SaneScanner scanner;
    ASSERT_TRUE(OpenWith(scanner, {{"mode", "Color"}, {"depth", "16"}, {"read-limit", "yes"},
                                   {"read-limit-size", "256"}}));
    // Cancel is called from inside Acquire here, through its progress callback. The colour picture
    // holds 78 * 59 * 6 = 27612 bytes and the reads are small, so the threshold is passed well
    // before the end.
    scanner.Progress = [&scanner](qint64 done, qint64) {
        if (done > 1000)
            scanner.Cancel();
    };
    EXPECT_FALSE(AcquireAll(scanner));
    EXPECT_TRUE(scanner.Cancelled());
    EXPECT_EQ(scanner.ErrorText, QStringLiteral("Scanning was cancelled."));
    EXPECT_TRUE(pictures.isEmpty());
    // The device is usable again afterwards.
    scanner.Progress = nullptr;
    EXPECT_TRUE(AcquireAll(scanner)) << scanner.ErrorText.toStdString();
    EXPECT_EQ(pictures.size(), 1);
}

TEST_F(SaneScannerTest, UnknownDevicesOptionsAndValuesAreRefused)
{
    SaneScanner scanner;
    EXPECT_FALSE(scanner.Open(QStringLiteral("test:99")));
    EXPECT_FALSE(scanner.ErrorText.isEmpty());
    // The null sink is harmless here because the call has to fail before there is a picture to
    // deliver.
    EXPECT_FALSE(scanner.Acquire(nullptr)) << "nothing is open";
    // Name and value are both valid for test:0, so only the missing device can cause the refusal.
    // The same object must still open a device afterwards.
    EXPECT_FALSE(scanner.SetOption(QStringLiteral("mode"), QStringLiteral("Gray")));
    ASSERT_TRUE(scanner.Open(QStringLiteral("test:0")));
    EXPECT_FALSE(scanner.SetOption(QStringLiteral("no-such-option"), QStringLiteral("1")));
    EXPECT_FALSE(scanner.SetOption(QStringLiteral("depth"), QStringLiteral("deep")));
    EXPECT_FALSE(scanner.SetOption(QStringLiteral("mode"), QString(5000, QLatin1Char('x'))));
    // Refused options must not close the device.
    EXPECT_TRUE(scanner.IsOpen());
}

// Uses no fixture, because SetUp would enable the test backend again. UseSaneTestBackend(false)
// leaves dll.conf empty, so SANE has no backend to ask.
TEST(SaneScannerNoDevice, NoDeviceGivesAClearFailure)
{
    ASSERT_TRUE(UseSaneTestBackend(false));
    SaneScanner scanner;
    QList<SaneDevice> devices;
    EXPECT_FALSE(scanner.GetDevices(devices));
    EXPECT_TRUE(devices.isEmpty());
    EXPECT_EQ(scanner.ErrorText, QStringLiteral("No scanner or digital camera was found."));
    EXPECT_FALSE(scanner.Open(QStringLiteral("nosuchbackend:0")));
    EXPECT_TRUE(scanner.ErrorText.startsWith(QStringLiteral("The device \"nosuchbackend:0\" could not be opened")))
        << scanner.ErrorText.toStdString();
}

// One raw frame and its expected result. The cases use frame 0 for grey, 1 for interleaved colour
// and 2 to 4 for single planes; bpl is the distance between rows in data and may exceed what ppl
// pixels need. For refused frames firstPixelBgr stays empty and is not read.
struct RawCase {
    const char* name;
    QByteArray data;
    int frame, depth, ppl, bpl, lines;
    bool ok;
    QList<int> firstPixelBgr;
};

// Takes numbers rather than a string literal, so zero bytes are kept and values above 127 need no
// escapes.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Stores each value in the byte order of the machine, so 0x1234 becomes 34 12 on a little-endian
// one. The converter must therefore read whole words to find the high byte 0x12.
QByteArray Words(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) {
        const std::uint16_t w = static_cast<std::uint16_t>(v);
        b.append(reinterpret_cast<const char*>(&w), 2);
    }
    return b;
}

TEST(SaneFrames, RawFramesAreConvertedOrRefused)
{
    // Some cases worked out: 0xA0 is 1010 0000, and its first three bits 1, 0, 1 are red, green
    // and blue of one pixel. Two lines of 2 bytes need 4 bytes, so 3 are too short. Two colour
    // pixels need 6 bytes, so a row of 4 is refused although the data fills it. The last case is a
    // plane, which needs a picture to write into and gets an empty one.
    const RawCase cases[] = {
        {"grey 8", Bytes({10, 20}), 0, 8, 2, 2, 1, true, {10, 10, 10}},
        {"grey 16 keeps the high byte", Words({0x1234, 0xFFFF}), 0, 16, 2, 4, 1, true, {0x12, 0x12, 0x12}},
        {"grey 1: a set bit is black", Bytes({0x80}), 0, 1, 3, 1, 1, true, {0, 0, 0}},
        {"grey 1: a clear bit is white", Bytes({0x40}), 0, 1, 1, 1, 1, true, {255, 255, 255}},
        {"rgb 8 becomes bgr", Bytes({1, 2, 3, 0}), 1, 8, 1, 4, 1, true, {3, 2, 1}},
        {"rgb 16", Words({0x0100, 0x0200, 0x0300}), 1, 16, 1, 6, 1, true, {3, 2, 1}},
        {"rgb 1: a set bit is full", Bytes({0xA0}), 1, 1, 1, 1, 1, true, {255, 0, 255}},
        {"padded rows", Bytes({5, 99, 99, 99, 6, 99, 99, 99}), 0, 8, 1, 4, 2, true, {5, 5, 5}},
        {"data too short", Bytes({1, 2, 3}), 0, 8, 2, 2, 2, false, {}},
        {"row shorter than its pixels", Bytes({1, 2, 3, 4}), 1, 8, 2, 4, 1, false, {}},
        {"depth 4", Bytes({1, 2}), 0, 4, 1, 2, 1, false, {}},
        {"unknown frame", Bytes({1, 2}), 11, 8, 1, 2, 1, false, {}},
        {"no lines", Bytes({1, 2}), 0, 8, 1, 2, 0, false, {}},
        {"a plane with no picture", Bytes({1, 2}), 2, 8, 2, 2, 1, false, {}},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap picture;
        ASSERT_EQ(SaneFrameToBitmap(c.data, c.frame, c.depth, c.ppl, c.bpl, c.lines, picture), c.ok);
        if (!c.ok)
            continue;
        ASSERT_EQ(picture.Width(), c.ppl);
        ASSERT_EQ(picture.Height(), c.lines);
        const std::uint8_t* px = picture.ScanLine(0);
        EXPECT_EQ((QList<int>{px[0], px[1], px[2]}), c.firstPixelBgr);
    }
    // Planes fill their own channel of the picture the first plane started.
    Bitmap picture(2, 1, PixelFormat::pf24bit);
    // Zeroed so that an unwritten channel shows. Frame 2 puts 200 and 100 into bytes 2 and 5,
    // frame 4 puts 7 and 8 into bytes 0 and 3. The refused plane is 3 pixels wide against 2 and
    // must leave the green bytes 1 and 4 at 0.
    picture.Fill(0);
    ASSERT_TRUE(SaneFrameToBitmap(Bytes({200, 100}), 2, 8, 2, 2, 1, picture));
    ASSERT_TRUE(SaneFrameToBitmap(Bytes({7, 8}), 4, 8, 2, 2, 1, picture));
    EXPECT_FALSE(SaneFrameToBitmap(Bytes({7, 8, 9}), 3, 8, 3, 3, 1, picture)) << "another size";
    const std::uint8_t* px = picture.ScanLine(0);
    EXPECT_EQ((QList<int>{px[0], px[1], px[2], px[3], px[4], px[5]}), (QList<int>{7, 0, 200, 8, 0, 100}));
}

TEST(ScanSourceDialog, OffersTheDevicesAndNeedsASelection)
{
    // The second device has only a name, so its row must fall back to that name.
    const QList<SaneDevice> devices = {{QStringLiteral("test:0"), QStringLiteral("Noname"),
                                        QStringLiteral("frontend-tester"), QStringLiteral("virtual device")},
                                       {QStringLiteral("net:host:x"), QString(), QString(), QString()}};
    TScanSourceDialog dialog(devices);
    ASSERT_EQ(dialog.ListBox1->count(), 2);
    EXPECT_EQ(dialog.ListBox1->item(0)->text(), QStringLiteral("Noname frontend-tester (virtual device)"));
    EXPECT_EQ(dialog.ListBox1->item(1)->text(), QStringLiteral("net:host:x"));
    EXPECT_EQ(dialog.SelectedDevice(), QStringLiteral("test:0")) << "the first device is preselected";
    dialog.ListBox1->clearSelection();
    EXPECT_TRUE(dialog.SelectedDevice().isEmpty());
    EXPECT_FALSE(dialog.Button1->isEnabled());
    // Qt ignores click() on a disabled button, so the dialog's result keeps its starting value of
    // 0.
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), 0) << "Select does nothing without a device";
    dialog.ListBox1->item(1)->setSelected(true);
    EXPECT_TRUE(dialog.Button1->isEnabled());
    EXPECT_EQ(dialog.SelectedDevice(), QStringLiteral("net:host:x"));

    // Run modally: Cancel chooses nothing, Select the selected device.
    auto answer = [](bool select) {
        // Must be queued before SelectScanSource, which blocks until the dialog closes; the timer
        // fires once the dialog's event loop runs. The flag is captured by value because the
        // lambda has returned by then.
        QTimer::singleShot(0, [select] {
            auto* d = qobject_cast<TScanSourceDialog*>(QApplication::activeModalWidget());
            if (d)
                (select ? d->Button1 : d->Button2)->click();
        });
    };
    // Cancel must give an empty name even though the first device is preselected.
    answer(false);
    EXPECT_TRUE(SelectScanSource(nullptr, devices).isEmpty());
    answer(true);
    EXPECT_EQ(SelectScanSource(nullptr, devices), QStringLiteral("test:0"));
}

} // namespace
