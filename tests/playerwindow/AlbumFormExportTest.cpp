// The renderer's form while it exports: the progress it shows, Esc, the
// panel's layout, "Minimize" and the corner icon of full-screen albums.
#include "tests/player/PlayerTestSupport.h"

#include "enhanced/AlbumVideoExport.h"
#include "platform/MessageBox.h"
#include "playerwindow/Tqz3DAlbumForm1.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QWindow>

namespace {

using AlbumFormExport = PlayerAlbumTest;

// The form's controls after frame n was handed to the sink.
struct Shown {
    QString Label1, Label3;
    int PB = -1, PBMax = -1;
    bool Visible = false;
    std::vector<QRect> Row;   // Label1 to Label4
    bool Label1Whole = false; // its text fits its width
};

// The form runs the export's loop over its own renderer: Label1 counts the
// frames, PB follows them, and Label3 gives the speed and the time left from
// frame 301 on, never before.
TEST_F(AlbumFormExport, ShowsTheFrameCountProgressAndSpeed)
{
    constexpr int Total = 302;
    Tqz3DAlbumForm1 form;
    form.DataFileName = WriteAlbum();
    form.ExportFrameCount = Total;
    TAlbumVideoExport loop;
    loop.DataFileName = form.DataFileName;
    loop.ExportFrameCount = Total;
    std::vector<Shown> shown;
    std::vector<std::uint8_t> reds;
    loop.FrameSink = [&](const Bitmap& frame, int, QString&) {
        shown.push_back({form.Label1->text(), form.Label3->text(), form.PB->value(), form.PB->maximum(),
                         form.isVisible(),
                         {form.Label1->geometry(), form.Label2->geometry(), form.Label3->geometry(),
                          form.Label4->geometry()},
                         form.Label1->width() >= form.Label1->fontMetrics().horizontalAdvance(form.Label1->text())});
        reds.push_back(frame.ScanLine(frame.Height() / 2)[3 * (frame.Width() / 2) + 2]);
        return true;
    };
    TAlbumExportResult result = TAlbumExportResult::Failed;
    form.ExportLoop = [&](Tqz3DAlbumForm1& f) { result = f.RunExport(loop); };
    EXPECT_EQ(form.exec(), AlbumFormOk);
    EXPECT_EQ(result, TAlbumExportResult::Ok);
    ASSERT_EQ(int(shown.size()), Total);
    for (const int n : {1, 2, 150, 300, 301, 302}) {
        SCOPED_TRACE(n);
        const Shown& s = shown[std::size_t(n - 1)];
        EXPECT_EQ(s.Label1, QStringLiteral("Generating video(%1/%2)...").arg(n).arg(Total));
        EXPECT_EQ(s.PB, n - 1) << "the bar shows the frames finished before this one";
        EXPECT_EQ(s.PBMax, Total);
        EXPECT_TRUE(s.Visible);
        // The row's texts stand whole, side by side, inside the panel.
        EXPECT_TRUE(s.Label1Whole);
        for (std::size_t a = 0; a < s.Row.size(); ++a) {
            EXPECT_TRUE(QRect(0, 0, 524, 39).contains(s.Row[a])) << a;
            for (std::size_t b = a + 1; b < s.Row.size(); ++b)
                EXPECT_FALSE(s.Row[a].intersects(s.Row[b])) << "Label" << a + 1 << " and Label" << b + 1;
        }
        if (n <= 301) {
            EXPECT_TRUE(s.Label3.isEmpty()) << s.Label3.toStdString();
        }
    }
    const QRegularExpression speed(QStringLiteral("^FPS:\\d+(\\.\\d)?,Still:0:0:\\d+$"));
    EXPECT_TRUE(speed.match(shown.back().Label3).hasMatch()) << shown.back().Label3.toStdString();
    EXPECT_EQ(form.PB->value(), Total);
    // The renderer drew the album: photo 1 at frame 20.
    EXPECT_NEAR(reds[19], PhotoColours[0].red(), 16);
}

// However narrow the panel, the frame line never runs under the speed, nor
// the speed under "Stop": where the row is short the frame line loses its
// start, keeps its frame numbers, and gives its whole text as a tip.
TEST_F(AlbumFormExport, TheFrameLineGivesWayToTheSpeedInANarrowPanel)
{
    constexpr int Total = 302;
    Tqz3DAlbumForm1 form;
    form.DataFileName = WriteAlbum();
    form.ExportFrameCount = Total;
    TAlbumVideoExport loop;
    loop.DataFileName = form.DataFileName;
    loop.ExportFrameCount = Total;
    const QString line = QStringLiteral("Generating video(%1/%1)...").arg(Total);
    int checked = 0;
    loop.FrameSink = [&](const Bitmap&, int frameNo, QString&) {
        if (frameNo != Total)
            return true;
        EXPECT_FALSE(form.Label3->text().isEmpty());
        for (const int width : {524, 420, 360, 524}) {
            SCOPED_TRACE(width);
            form.resize(width, 62);
            QApplication::processEvents();
            const QLabel* row[] = {form.Label1, form.Label3, form.Label2, form.Label4};
            for (std::size_t a = 0; a + 1 < std::size(row); ++a)
                EXPECT_LT(row[a]->geometry().right(), row[a + 1]->geometry().left())
                    << row[a]->objectName().toStdString() << " runs under " << row[a + 1]->objectName().toStdString();
            const QString shown = form.Label1->text();
            if (shown == line) {
                EXPECT_TRUE(form.Label1->toolTip().isEmpty());
            } else {
                EXPECT_EQ(form.Label1->toolTip(), line);
                EXPECT_TRUE(line.endsWith(shown.mid(1))) << shown.toStdString();
            }
            EXPECT_GE(form.Label1->width(), form.Label1->fontMetrics().horizontalAdvance(shown));
            ++checked;
        }
        return true;
    };
    form.ExportLoop = [&](Tqz3DAlbumForm1& f) { f.RunExport(loop); };
    EXPECT_EQ(form.exec(), AlbumFormOk);
    EXPECT_EQ(checked, 4);
}

// Esc while frames are made keeps the form up and asks; No goes on, Yes ends
// the loop after the frame, as "Stop" does, and the export ends as a success.
TEST_F(AlbumFormExport, EscAsksBeforeItStopsTheExport)
{
    struct Case {
        MsgResult answer;
        int framesMade;
    };
    for (const Case c : {Case{MsgResult::No, 20}, Case{MsgResult::Yes, 5}}) {
        SCOPED_TRACE(c.answer == MsgResult::Yes ? "Yes" : "No");
        ScriptedMessages messages;
        messages.Queue(c.answer);
        Tqz3DAlbumForm1 form;
        form.DataFileName = WriteAlbum();
        form.ExportFrameCount = 20;
        TAlbumVideoExport loop;
        loop.DataFileName = form.DataFileName;
        loop.ExportFrameCount = 20;
        int frames = 0;
        bool visibleAfterEsc = true;
        loop.FrameSink = [&](const Bitmap&, int frameNo, QString&) {
            frames = frameNo;
            if (frameNo == 5) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&form, &esc);
                QApplication::processEvents();
            }
            visibleAfterEsc = visibleAfterEsc && form.isVisible();
            return true;
        };
        TAlbumExportResult result = TAlbumExportResult::Failed;
        form.ExportLoop = [&](Tqz3DAlbumForm1& f) { result = f.RunExport(loop); };
        EXPECT_EQ(form.exec(), AlbumFormOk);
        EXPECT_EQ(result, TAlbumExportResult::Ok);
        EXPECT_EQ(frames, c.framesMade);
        EXPECT_TRUE(visibleAfterEsc);
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QString::fromLatin1(Tqz3DAlbumForm1::StopExportQuestion));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Question);
        EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
    }
}

// Esc while the album loads ends the form before the loop: no frame, the
// cancel result, and the data file deleted.
TEST_F(AlbumFormExport, EscWhileLoadingCancelsWithoutAFrame)
{
    const QString picture = Picture(QStringLiteral("star.bmp"), 40, 30, Qt::yellow);
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.Ext.Set(QStringLiteral(".bmp"));
    layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(picture).size());
    layer.Caption = picture;
    ASSERT_TRUE(doc.AddLayer(layer));
    const QString file = WriteAlbum();
    ScriptedMessages messages;
    bool loopRan = false;
    {
        Tqz3DAlbumForm1 form;
        form.DataFileName = file;
        form.ExportFrameCount = 10;
        form.LoadProgress = [&form](int, int) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&form, &esc);
        };
        form.ExportLoop = [&](Tqz3DAlbumForm1&) { loopRan = true; };
        EXPECT_EQ(form.exec(), AlbumFormCancel);
        // Nothing starts the loop later either.
        QApplication::processEvents();
    }
    EXPECT_FALSE(loopRan);
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// The export form is its panel: 524 x 62, and however wide it becomes,
// "Minimize" stays at the right edge and the bar spans the bottom.
TEST_F(AlbumFormExport, PanelKeepsItsControlsAtTheEdges)
{
    Tqz3DAlbumForm1 form;
    form.DataFileName = WriteAlbum();
    form.ExportLoop = [](Tqz3DAlbumForm1& f) {
        EXPECT_EQ(f.size(), QSize(524, 62));
        for (const int width : {524, 800, 400}) {
            SCOPED_TRACE(width);
            f.resize(width, 62);
            QApplication::processEvents();
            EXPECT_EQ(f.Label4->geometry().right(), width - 1);
            EXPECT_EQ(f.PB->geometry(), QRect(0, 39 - 16, width, 16));
            EXPECT_EQ(f.Panel1->geometry(), QRect(0, 62 - 39, width, 39));
        }
    };
    EXPECT_EQ(form.exec(), AlbumFormOk);
}

// "Minimize" puts the program away with the form on top while the export
// goes on; the pointer over the form again makes it an ordinary window.
TEST_F(AlbumFormExport, MinimizeKeepsTheFormOnTopUntilThePointerReturns)
{
    QWidget wizard;
    wizard.show();
    Tqz3DAlbumForm1 form(&wizard);
    form.DataFileName = WriteAlbum();
    form.ExportLoop = [&wizard](Tqz3DAlbumForm1& f) {
        ASSERT_TRUE(f.windowHandle());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), f.Label4->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Label4, &press);
        EXPECT_TRUE(f.Minimized);
        EXPECT_TRUE(f.isMinimized());
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(wizard.isMinimized());
        EXPECT_TRUE(f.windowHandle()->flags() & Qt::WindowStaysOnTopHint);

        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), f.Panel1->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.Panel1, &move);
        EXPECT_FALSE(f.Minimized);
        EXPECT_FALSE(f.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    };
    EXPECT_EQ(form.exec(), AlbumFormOk);
}

// The icon in the corner of a full-screen album is a white cross on a dark
// translucent tile, clear around it.
TEST(AlbumFormCornerIcon, IsACloseCrossOnADarkTile)
{
    const Bitmap icon = Tqz3DAlbumForm1::CornerIconBitmap();
    ASSERT_EQ(icon.Width(), 64);
    ASSERT_EQ(icon.Height(), 64);
    ASSERT_EQ(icon.Format(), PixelFormat::pf32bit);
    struct Probe {
        int x, y;
        int minAlpha, maxAlpha;
        int minGrey, maxGrey;
    };
    for (const Probe p : {Probe{32, 32, 250, 255, 240, 255},   // where the strokes cross
                          Probe{25, 25, 250, 255, 240, 255},   // on a stroke
                          Probe{32, 14, 120, 180, 0, 40},      // the tile
                          Probe{14, 32, 120, 180, 0, 40},
                          Probe{1, 1, 0, 0, 0, 255},           // outside the rounded tile
                          Probe{62, 62, 0, 0, 0, 255}}) {
        const QColor c = icon.Image().pixelColor(p.x, p.y);
        EXPECT_GE(c.alpha(), p.minAlpha) << p.x << "," << p.y;
        EXPECT_LE(c.alpha(), p.maxAlpha) << p.x << "," << p.y;
        if (c.alpha() > 0) {
            EXPECT_GE(c.red(), p.minGrey) << p.x << "," << p.y;
            EXPECT_LE(c.red(), p.maxGrey) << p.x << "," << p.y;
        }
    }
}

} // namespace
