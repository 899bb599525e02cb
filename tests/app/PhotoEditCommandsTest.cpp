/*
 * Drives the main window's photo commands as a user would and checks what they leave in the album:
 * the automatic scaling switch, the adjustment dialog and the round trip through an external
 * editor. The fixture gives each test an empty album and its own window; the commands then work on
 * the global album state, so the checks read Photos, PhotoCount and AlbumModified directly.
 * Dialogs are answered by a hook that must be set before the command that opens them. The editor
 * is a shell script registered in the registry, and the tests call the window's timer handler by
 * hand to control when its result is looked at.
 */
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/Settings.h"
#include "app/TForm1.h"
#include "album/TForm27.h"
#include "album/kdImageView.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Left half dark blue-grey, right half light orange: flat areas that survive
// JPEG, halving and negation with known values.
Bitmap TwoToneBitmap(int w, int h)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            // Integer division sets the edge: for w = 80, columns 0 to 39 are left and 40 to 79
            // right.
            const bool left = x < w / 2;
            p[0] = left ? 120 : 40;   // blue
            p[1] = left ? 60 : 160;   // green
            p[2] = left ? 30 : 230;   // red
        }
    }
    return bmp;
}

// An encoding failure comes back as an empty array.
QByteArray TwoToneJpeg(int w, int h)
{
    JpegImage jpeg;
    return jpeg.Encode(TwoToneBitmap(w, h), 95) ? jpeg.Bytes() : QByteArray();
}

// The index is not checked, so it must be below PhotoCount; bmp is only meaningful when this
// returns true.
bool DecodePhoto(int index, Bitmap& bmp)
{
    JpegImage jpeg;
    return jpeg.LoadFromBytes(Photos[index].Photo) && jpeg.Decode(bmp);
}

// The size of the photo's JPEG as ffprobe reads it ("WxH").
QString ProbedSize(const QByteArray& jpeg, const QString& dir)
{
    const QString file = dir + QStringLiteral("/probe.jpg");
    if (!WriteTestFile(file, jpeg))
        return QString();
    QByteArray out;
    // Asks a program other than the album's own decoder, so a wrong header can't go unnoticed by
    // both sides. With x as separator and the section name left out, a 36 by 30 picture prints
    // "36x30"; either failure gives text that matches no expected size.
    const int rc = RunProgram(QStringLiteral("ffprobe"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                               QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                               QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                               QStringLiteral("csv=s=x:p=0"), file},
                              &out);
    return rc == 0 ? QString::fromLatin1(out).trimmed() : QStringLiteral("ffprobe failed");
}

// Holds the window under test and a folder for its files. The album model is global, so it is
// emptied both before the window is created and after it is destroyed.
class PhotoEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("photoedit"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        Registry registry;
        // Forgets the editor that InstallEditor registered; otherwise the test that expects no
        // editor to be found would depend on which tests ran before it.
        registry.DeleteKey(QStringLiteral("\\Software\\Quorvel图像处理系统"));
        NewAlbumModel();
    }
    // Appends a photo and leaves it as the list's only selected item, so the next command acts on
    // it. The sizes are stored as given, not read from the JPEG, and must match it.
    void AddPhoto(const QByteArray& jpeg, int w, int h)
    {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("p"));
        photo.Photo = jpeg;
        photo.Width = w;
        photo.Height = h;
        ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        ASSERT_TRUE(window->UpdateZooms());
        window->LV2->clearSelection();
        window->LV2->item(window->LV2->count() - 1)->setSelected(true);
        // Cleared last, so that a later true can only come from the command being tested.
        AlbumModified = false;
    }
    void InstallEditor(const QString& script)
    {
        const QString program = dir + QStringLiteral("/editor.sh");
        ASSERT_TRUE(WriteTestFile(program, script.toUtf8()));
        // The script is run as a program through its first line, which needs the execute
        // permission.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Quorvel图像处理系统\\Path"), true));
        ASSERT_TRUE(registry.WriteString(QStringLiteral("AppEXE"), program));
    }
    // Waits until the exchange file was rewritten by the editor. It runs no
    // events, so the window's timer only runs where the test calls it.
    bool WaitForEdit(const QString& file, const QByteArray& before)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < WaitLimitMs) {
            const QByteArray now = ReadTestFile(file);
            // An empty file may be one the editor is still rewriting, so it doesn't count. When
            // before is empty, any content passes the comparison, and the .done mark is what shows
            // that the editor has finished.
            if (!now.isEmpty() && now != before && QFileInfo(file + QStringLiteral(".done")).exists())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    QString dir;
    std::unique_ptr<TForm1> window;
};

TEST_F(PhotoEditTest, AutoScaleSwitchSetsBothItemsAndTheIniKey)
{
    const QString ini = SettingsFolder + QStringLiteral("qzalbum.ini");
    const bool start = AutoScalePhoto;
    EXPECT_EQ(window->N130->isChecked(), start);
    // Two rounds cover both directions whatever the setting was at the start: the first ends at
    // !start, the second back at start.
    for (int round = 1; round <= 2; ++round) {
        window->N130Click();
        const bool now = round == 1 ? !start : start;
        EXPECT_EQ(AutoScalePhoto, now);
        EXPECT_EQ(window->N130->isChecked(), now);
        EXPECT_EQ(window->N135->isChecked(), now);
        // The default of 7 is neither 0 nor 1, so a key that was never written fails the check.
        EXPECT_EQ(ReadIniInt(QStringLiteral("Application"), QStringLiteral("AutoScalePhoto"), 7, ini), now ? 1 : 0);
    }
    // The twin in the list's menu flips the same switch.
    window->N135->trigger();
    EXPECT_EQ(AutoScalePhoto, !start);
    EXPECT_EQ(window->N130->isChecked(), !start);
    EXPECT_EQ(window->N135->isChecked(), !start);
    // The switch outlives the window, so it is put back: the trigger above left it at !start, and
    // this click returns it to start.
    window->N130Click();
}

TEST_F(PhotoEditTest, AdjustmentNeedsADecodablePhoto)
{
    ScriptedMessages messages;
    window->ToolButton23Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Please select a photo."));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);

    // A photo whose bytes are not a picture opens no dialog and stays as it was.
    AddPhoto(TwoToneJpeg(40, 30), 40, 30);
    // The 26 bytes are 4 that look like the start of a JPEG, 21 of text and the literal's closing
    // zero.
    const QByteArray garbage = QByteArray("\xFF\xD8\xFF\xE0 not a picture at all", 26);
    // Swapped in after AddPhoto, so the list was filled from a good picture and only the command
    // meets the bad bytes.
    Photos[0].Photo = garbage;
    bool opened = false;
    OnNextDialog<TForm27>([](TForm27&) {}, true, &opened, 1);
    window->ToolButton23Click();
    QElapsedTimer clock;
    clock.start();
    // Runs events for a while, so that a dialog opening late would still be caught before the
    // check.
    while (clock.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(opened);
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[1].Text,
              QStringLiteral("0th photo data read fail!\nPhoto data may be corrupted or incorrectly formatted."));
    EXPECT_EQ(messages.Shown[1].Icon, MsgIcon::Error);
    EXPECT_EQ(PhotoCount, 1);
    EXPECT_EQ(Photos[0].Photo, garbage);
    EXPECT_FALSE(AlbumModified);
}

TEST_F(PhotoEditTest, AdjustmentCropsThePhotoOnOkOnly)
{
    AddPhoto(TwoToneJpeg(80, 60), 80, 60);
    const QByteArray before = Photos[0].Photo;
    // Used for both runs, so Cancel and OK differ only in how the dialog is closed.
    auto crop = [](TForm27& form) {
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Adjustment - [View scaling: ")))
            << form.windowTitle().toStdString();
        // The drag below is in photo pixels, whatever size the loaded machine
        // gave the view when it was fitted.
        form.kdImg->ZoomValue = 1.0;
        form.kdImg->ApplyZoom();
        form.ToolButton1->setChecked(true);
        form.ToolButton1Click();
        form.kdImgMouseDown(Qt::LeftButton, Qt::NoModifier, 20, 10);
        form.kdImgMouseMove(Qt::NoModifier, 40, 30);
        // The release point decides the crop, not the move before it, and both corners belong to
        // it: 55 - 20 + 1 = 36 wide and 39 - 10 + 1 = 30 high.
        form.kdImgMouseUp(Qt::LeftButton, Qt::NoModifier, 55, 39);
        form.BitBtn3Click();
        EXPECT_EQ(form.kdImg->ImageWidth, 36);
        EXPECT_EQ(form.kdImg->ImageHeight, 30);
    };
    // Cancel: the bytes stay exactly as they were.
    // The view is fitted by a queued call once the form is shown; the crop
    // starts after it.
    auto fitted = [](TForm27& form) {
        return form.windowTitle().startsWith(QStringLiteral("Adjustment - [View scaling: "));
    };
    OnNextDialog<TForm27>(crop, false, nullptr, ModalTries, fitted);
    window->ToolButton23Click();
    EXPECT_EQ(Photos[0].Photo, before);
    EXPECT_FALSE(AlbumModified);

    bool opened = false;
    OnNextDialog<TForm27>(crop, true, &opened, ModalTries, fitted);
    window->ToolButton23Click();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(AlbumModified);
    EXPECT_EQ(Photos[0].Width, 36);
    EXPECT_EQ(Photos[0].Height, 30);
    EXPECT_EQ(ProbedSize(Photos[0].Photo, dir), QStringLiteral("36x30"));
    // The crop spans both halves: column 19 of the crop is the photo's 39 (left), 20 its 40 (right).
    Bitmap out;
    ASSERT_TRUE(DecodePhoto(0, out));
    // Offset 2 is the red byte. Crop columns 5 and 30 are the photo's 25 and 50, well away from
    // the edge between the tones; the tolerance of 6 allows for JPEG loss.
    EXPECT_NEAR(out.ScanLine(15)[5 * 3 + 2], 30, 6);
    EXPECT_NEAR(out.ScanLine(15)[30 * 3 + 2], 230, 6);
}

TEST_F(PhotoEditTest, EditorRoundTripReplacesThePhoto)
{
    // The editor negates and halves the picture in place, then leaves a mark.
    InstallEditor(QStringLiteral("#!/bin/sh\n/usr/bin/convert \"$1\" -negate -resize 50% \"$1\" && touch \"$1.done\"\n"));
    AddPhoto(TwoToneJpeg(80, 60), 80, 60);
    bool foreground = true;
    // Stands in for the window system, so the test decides when the user leaves the album and
    // comes back.
    window->IsForegroundWindow = [&foreground] { return foreground; };
    ScriptedMessages messages;
    window->N23Click();
    ASSERT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    const QString file = window->ImageEditFile();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("IMAGE_EDIT.bmp"));
    EXPECT_EQ(QFileInfo(file).absolutePath() + '/', PrivateTempFolder());
    ASSERT_TRUE(window->Timer1->isActive());
    // The photo went out whole: the exchange file decodes to its pixels.
    const QImage handed(file);
    EXPECT_EQ(handed.size(), QSize(80, 60));

    // Nothing happens while the user has not left the album window.
    window->Timer1Timer();
    EXPECT_TRUE(window->Timer1->isActive());
    foreground = false;
    window->Timer1Timer();
    // The tick has noted that the user left; only a tick after the return reads the file back. The
    // wait for the editor therefore sits between the two.
    EXPECT_EQ(window->Timer1Tag, 2);
    ASSERT_TRUE(WaitForEdit(file, QByteArray()));
    foreground = true;
    window->Timer1Timer();
    EXPECT_FALSE(window->Timer1->isActive());

    EXPECT_TRUE(AlbumModified);
    EXPECT_EQ(Photos[0].Width, 40);
    EXPECT_EQ(Photos[0].Height, 30);
    EXPECT_EQ(ProbedSize(Photos[0].Photo, dir), QStringLiteral("40x30"));
    Bitmap out;
    ASSERT_TRUE(DecodePhoto(0, out));
    ASSERT_EQ(out.Width(), 40);
    // Negated: left half (30, 60, 120) -> (225, 195, 135), right (230, 160, 40) -> (25, 95, 215).
    const std::uint8_t* left = out.ScanLine(15) + 8 * 3;
    const std::uint8_t* right = out.ScanLine(15) + 32 * 3;
    EXPECT_NEAR(left[2], 225, 6);
    EXPECT_NEAR(left[1], 195, 6);
    EXPECT_NEAR(left[0], 135, 6);
    EXPECT_NEAR(right[2], 25, 6);
    EXPECT_NEAR(right[1], 95, 6);
    EXPECT_NEAR(right[0], 215, 6);
    EXPECT_FALSE(QFileInfo::exists(file));
    // The mark lies beside the exchange file, outside the test's own folder. Left behind, it would
    // make a later test believe its editor had already finished.
    QFile::remove(file + QStringLiteral(".done"));
}

TEST_F(PhotoEditTest, EditorClosedWithoutSavingChangesNothing)
{
    // This editor only leaves its mark and never writes the picture.
    InstallEditor(QStringLiteral("#!/bin/sh\ntouch \"$1.done\"\n"));
    AddPhoto(TwoToneJpeg(80, 60), 80, 60);
    const QByteArray before = Photos[0].Photo;
    bool foreground = false;
    window->IsForegroundWindow = [&foreground] { return foreground; };
    window->N23Click();
    const QString file = window->ImageEditFile();
    const QByteArray handed = ReadTestFile(file);
    window->Timer1Timer();
    QElapsedTimer clock;
    clock.start();
    // Watches the mark alone: WaitForEdit with the handed bytes would run to its time limit, since
    // they never change.
    while (!QFileInfo::exists(file + QStringLiteral(".done")) && clock.elapsed() < WaitLimitMs)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral(".done"))) << "the editor did not end";
    foreground = true;
    window->Timer1Timer();
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(Photos[0].Photo, before);
    EXPECT_FALSE(AlbumModified);
    EXPECT_EQ(ReadTestFile(file), handed);  // left in place
    QFile::remove(file + QStringLiteral(".done"));
}

TEST_F(PhotoEditTest, EditorCommandRefusesWithoutPhotoOrEditor)
{
    ScriptedMessages messages;
    window->N23Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("请首先选中要编辑的相片。"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    AddPhoto(TwoToneJpeg(40, 30), 40, 30);
    window->N23Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[1].Text, QStringLiteral("未找到《Quorvel图像处理系统》。"));
    // A refused command must not leave the timer waiting for an editor that was never started.
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(AlbumModified);
}

} // namespace
