// The embellishment clipboard on a real X server: another program (xclip)
// reads the layer block we put there and places blocks we paste. Under the
// offscreen platform the test starts itself again on a private Xvfb.
#include "enhanced/SprinkleClipboard.h"
#include "enhanced/EnhancedTables.h"
#include "tests/TestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Runs a program while this process keeps serving the clipboard; its output.
int RunServing(const QString& program, const QStringList& args, QByteArray* output)
{
    // The output pointer may be null. It is left untouched when the program has to be killed, so
    // callers must look at the return code first.
    QProcess process;
    QEventLoop loop;
    // Both signals are connected before the start, so that a program which ends quickly cannot
    // finish unheard. A program that fails to start emits no finished signal, which is why
    // errorOccurred ends the loop too.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(WaitLimitMs, &loop, &QEventLoop::quit);
    process.start(program, args);
    // An event loop runs here instead of a blocking wait: xclip asks this very process for the
    // clipboard data, and Qt answers such requests only while events are processed.
    loop.exec();
    // Still running at this point usually means that the timer ended the loop. The program is
    // killed and reported as -1, which no comparison with 0 accepts.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // A crashed program has no meaningful exit code, so it is mapped to -1 as well.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Lets xclip own the clipboard with a block, until the returned process ends.
std::unique_ptr<QProcess> PlaceWithXclip(const QString& file)
{
    auto process = std::make_unique<QProcess>();
    // With -quiet xclip stays in the foreground. The process held here is therefore the one that
    // owns the selection, and killing it gives the clipboard up.
    process->start(QStringLiteral("xclip"),
                   {"-quiet", "-selection", "clipboard", "-t", SprinkleClipboardFormat(), "-i", file});
    process->waitForStarted(WaitLimitMs);
    // Wait until the server names xclip's block as the clipboard's.
    WaitUntil([] {
        // The TARGETS request lists the formats the clipboard offers, so the block itself need not
        // be fetched. A started process is not enough, since xclip takes the selection some time
        // after its start.
        QByteArray targets;
        return RunProgram(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "TARGETS", "-o"}, &targets,
                          WaitLimitMs) == 0
               && targets.contains(SprinkleClipboardFormat().toLatin1());
    });
    return process;
}

// Accepts a null pointer and a process that has already ended. The wait after the kill makes sure
// one owner is gone before the next xclip is started.
void Stop(std::unique_ptr<QProcess>& process)
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
}

} // namespace

TEST(SprinkleClipboardX11, XclipReadsAndPlacesLayerBlocks)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xclip or xvfb-run is missing";
    // The inner run gets QT_QPA_PLATFORM=xcb through env, so it passes this check and goes on to
    // the real test instead of starting itself once more.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QByteArray output;
        const int rc = RunProgram(QStringLiteral("xvfb-run"),
                                  {"-a", "-s", "-nolisten tcp", "env", "QT_QPA_PLATFORM=xcb",
                                   QCoreApplication::applicationFilePath(),
                                   "--gtest_filter=SprinkleClipboardX11.XclipReadsAndPlacesLayerBlocks"},
                                  &output, 80000);
        EXPECT_EQ(rc, 0) << output.toStdString();
        // The exit code alone proves little: a run whose test is skipped also ends with 0. The
        // summary line shows that one test really passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    const QString dir = MakeTestDir(QStringLiteral("clipx11"));
    TEnhancedDocument document;
    document.SetPhotos({"a", "b", "c"});
    TSprinkleEntry layer;
    layer.Caption = QStringLiteral("Photo #2");
    layer.ShowTimeText = TimingText(4);
    layer.HideTimeText = TimingText(1);
    layer.Memo = QStringLiteral("not copied");
    layer.Rcd = PlainSprinkleRcd(5);
    // Photo numbers in the record count from zero, so 1 belongs to the caption "Photo #2".
    layer.Rcd.PhotoID = 1;
    layer.Rcd.Ext.Set(QStringLiteral(".PHO"));
    layer.Rcd.HideTimeValue = 12345;
    ASSERT_TRUE(document.AddLayer(layer));

    // Copy: the text already on the clipboard stays beside the layer.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept text"));
    // Layers are counted from one: this is the layer just added.
    ASSERT_TRUE(CopySprinkleToClipboard(document, 1));
    QByteArray block;
    ASSERT_EQ(RunServing(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", SprinkleClipboardFormat(), "-o"},
                         &block),
              0);
    // The block is a head of 640 bytes followed by the raw layer record, here 4348 - 640 = 3708
    // bytes. A change to the record's size or layout breaks exchange with other programs.
    ASSERT_EQ(block.size(), 4348);
    EXPECT_EQ(block.left(4), QByteArray("TSZQ"));
    EXPECT_EQ(block.mid(640), QByteArray(reinterpret_cast<const char*>(&layer.Rcd), sizeof layer.Rcd));
    QByteArray text;
    ASSERT_EQ(RunServing(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, &text), 0);
    EXPECT_EQ(text, QByteArray("kept text"));

    // Paste what another program placed.
    const QString good = dir + QStringLiteral("/good.bin");
    ASSERT_TRUE(WriteTestFile(good, block));
    auto owner = PlaceWithXclip(good);
    TMediaLayerContext context;
    QString error;
    const int n = PasteSprinkleFromClipboard(document, context, error);
    // The owner is stopped before the assertions, because a failing ASSERT leaves the test at
    // once.
    Stop(owner);
    // The result is the number of the new layer, 2 after the one already there; a refusal gives 0.
    ASSERT_EQ(n, 2) << error.toStdString();
    EXPECT_EQ(document.Layer(2).Caption, QStringLiteral("Photo #2"));
    EXPECT_EQ(document.Layer(2).ShowTimeText, QStringLiteral("When the 2th photo appear"));
    // The memo set on the copied layer must not travel with the block.
    EXPECT_TRUE(document.Layer(2).Memo.isEmpty());
    EXPECT_EQ(document.Sprinkles(2).HideTimeValue, 12345);

    // Short and foreign blocks are refused; nothing is added.
    QByteArray foreign = block;
    // The length stays right here and the mark alone is wrong, while the 4000 byte block has the
    // right mark and falls short. Each block thus fails for one reason.
    std::memcpy(foreign.data(), "ABCD", 4);
    for (const QByteArray& bad : {block.left(4000), foreign}) {
        const QString file = dir + QStringLiteral("/bad.bin");
        ASSERT_TRUE(WriteTestFile(file, bad));
        auto badOwner = PlaceWithXclip(file);
        EXPECT_EQ(PasteSprinkleFromClipboard(document, context, error), 0);
        Stop(badOwner);
        EXPECT_FALSE(error.isEmpty()) << bad.size();
        EXPECT_EQ(document.SprinkleCount(), 2);
    }
}

TEST(SprinkleClipboard, MimeDataOfAnotherKindPastesNothing)
{
    TEnhancedDocument document;
    TMediaLayerContext context;
    QString error;
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // Clipboard content of another kind is no error: the result is 0 and the message stays empty,
    // unlike for a damaged block of our format.
    EXPECT_EQ(PasteSprinkleFromMimeData(document, &text, context, error), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(PasteSprinkleFromMimeData(document, nullptr, context, error), 0);

    // A block with trailing bytes (clipboards may round a block up) pastes.
    TSprinkleEntry layer;
    layer.Caption = QStringLiteral("star.png");
    QMimeData data;
    // The length of a block is thus a lower bound, and bytes past it are ignored.
    data.setData(SprinkleClipboardFormat(), SprinkleClipBytes(layer) + QByteArray(16, '\0'));
    EXPECT_EQ(PasteSprinkleFromMimeData(document, &data, context, error), 1) << error.toStdString();
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("star.png"));
}
