#include "app/AlbumDialogs.h"
#include "app/AlbumModel.h"
#include "app/AppState.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "app/PhotoImport.h"
#include "app/TForm1.h"
#include "tests/TestSupport.h"
#include "app/kdStatusBar.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray NoisyJpeg(int w, int h, int seed)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = static_cast<std::uint8_t>((x * 7 + y * 13 + seed * 31 + (x * y) % 11) & 0xFF);
    }
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

// Answers the next modal dialog that opens: types text into its Edit1 and accepts.
void AnswerNextDialog(const QString& text, bool accept = true)
{
    QTimer::singleShot(50, [text, accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1")))
            edit->setText(text);
        accept ? dialog->accept() : dialog->reject();
    });
}

class MainWindowAlbumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        AutoScalePhoto = true;
        dir = MakeTestDir(QStringLiteral("mainalbum"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
        AutoScalePhoto = true;
    }
    QStringList PhotoFiles(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString path = dir + QStringLiteral("/photo%1.jpg").arg(i);
            EXPECT_TRUE(WriteTestFile(path, NoisyJpeg(120 + 10 * i, 90, i)));
            files << path;
        }
        return files;
    }
    QString dir;
    std::unique_ptr<TForm1> window;
};

TEST_F(MainWindowAlbumTest, AddSaveCloseAndOpenAgainLosesNothing)
{
    ScriptedMessages messages;
    const QStringList files = PhotoFiles(3);
    window->AddFiles(files, true);
    ASSERT_EQ(PhotoCount, 3);
    ASSERT_EQ(window->LV2->count(), 3);
    EXPECT_FALSE(window->LV2->item(0)->icon().isNull());
    EXPECT_EQ(window->LV2->item(2)->text(), QStringLiteral("photo2"));
    EXPECT_EQ(window->kdStb->PanelText(1), QStringLiteral("A total of 3 photos"));
    Photos[1].Description.Set(QStringLiteral("middle"));

    const QString album = dir + QStringLiteral("/trip.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));
    EXPECT_FALSE(AlbumModified);
    ASSERT_TRUE(window->NewAlbum());
    EXPECT_EQ(window->LV2->count(), 0);

    ASSERT_TRUE(window->LoadAlbumFromfile(album));
    ASSERT_EQ(PhotoCount, 3);
    EXPECT_EQ(window->LV2->count(), 3);
    EXPECT_EQ(Photos[1].Description.Get(), QStringLiteral("middle"));
    EXPECT_EQ(Photos[0].Photo, ReadTestFile(files[0])) << "a small JPEG keeps its bytes through the album";
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(MainWindowAlbumTest, PasswordAlbumAsksAndRefusesAWrongOne)
{
    window->AddFiles(PhotoFiles(1), true);
    ApplyAlbumPassword(QStringLiteral("open sesame"));
    const QString album = dir + QStringLiteral("/locked.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));

    ScriptedMessages messages;
    AnswerNextDialog(QStringLiteral("wrong"));
    EXPECT_FALSE(window->LoadAlbumFromfile(album));
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Wrong password!"));
    EXPECT_EQ(PhotoCount, 0);

    AnswerNextDialog(QStringLiteral("open sesame"));
    EXPECT_TRUE(window->LoadAlbumFromfile(album));
    EXPECT_EQ(PhotoCount, 1);
    EXPECT_EQ(window->LV2->count(), 1);

    AnswerNextDialog(QString(), false);
    EXPECT_FALSE(window->LoadAlbumFromfile(album)) << "a cancelled prompt opens nothing";
    EXPECT_EQ(PhotoCount, 0);
}

TEST_F(MainWindowAlbumTest, UnreadablePhotosAreDroppedWhenThumbnailsAreBuilt)
{
    for (int i = 0; i < 4; ++i) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("p%1").arg(i));
        photo.Photo = (i == 1 || i == 2) ? QByteArray(300, 'x') : NoisyJpeg(40, 30, i);
        photo.Width = 40;
        photo.Height = 30;
        AppendPhoto(std::move(photo));
    }
    ScriptedMessages messages;
    EXPECT_TRUE(window->UpdateZooms());
    EXPECT_EQ(PhotoCount, 2);
    ASSERT_EQ(window->LV2->count(), 2);
    EXPECT_EQ(window->LV2->item(0)->text(), QStringLiteral("p0"));
    EXPECT_EQ(window->LV2->item(1)->text(), QStringLiteral("p3"));
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("1th photo data read fail!")));
}

TEST_F(MainWindowAlbumTest, FailedFilesAreReportedAndTheRestAdded)
{
    QStringList files = PhotoFiles(2);
    const QString bad = dir + QStringLiteral("/bad.png");
    ASSERT_TRUE(WriteTestFile(bad, QByteArray(700, 'q')));
    files.insert(1, bad);
    ScriptedMessages messages;
    window->AddFiles(files, true);
    EXPECT_EQ(PhotoCount, 2);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Failed to add photo ：") + bad);

    // Dropped files fail silently.
    ScriptedMessages quiet;
    window->FinishDropped({bad, files[0]});
    EXPECT_EQ(PhotoCount, 3);
    EXPECT_TRUE(quiet.Shown.isEmpty());
    EXPECT_TRUE(AlbumModified);
}

TEST_F(MainWindowAlbumTest, PicturesAreTakenByTheirContent)
{
    const QString pngAsJpg = dir + QStringLiteral("/png.jpg");
    QImage png(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            png.setPixelColor(x, y, QColor(x * 2, y * 3, (x * y) % 256));
    ASSERT_TRUE(png.save(pngAsJpg, "PNG"));
    const QString text = dir + QStringLiteral("/text.jpg");
    ASSERT_TRUE(WriteTestFile(text, QByteArray(700, 'q')));
    ScriptedMessages messages;
    window->AddFiles({pngAsJpg, text}, true);
    EXPECT_EQ(PhotoCount, 1);
    // The file that is no picture gets one message, naming it.
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Failed to add photo ：") + text);
}

TEST_F(MainWindowAlbumTest, LargePhotosAreScaledWhenTheUserAgrees)
{
    AutoScalePhoto = false;
    const QString big = dir + QStringLiteral("/big.jpg");
    ASSERT_TRUE(WriteTestFile(big, NoisyJpeg(2600, 1300, 3)));
    window->AddFiles({big}, true);
    ASSERT_EQ(Photos[0].Width, 2600);
    {
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        window->CheckPhotoSize();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(Photos[0].Width, 2600);
    }
    ScriptedMessages messages;
    messages.Queue(MsgResult::Yes);
    window->CheckPhotoSize();
    const QSize fitted = FitToLimit(2600, 1300, PhotoSizeLimit());
    EXPECT_EQ(QSize(Photos[0].Width, Photos[0].Height), fitted);
    JpegImage stored;
    ASSERT_TRUE(stored.LoadFromBytes(Photos[0].Photo));
    EXPECT_EQ(stored.Width(), fitted.width());
    // Small photos only: nothing is asked.
    ScriptedMessages none;
    window->CheckPhotoSize();
    EXPECT_TRUE(none.Shown.isEmpty());
}

TEST_F(MainWindowAlbumTest, CommandLineAlbumOpensShortlyAfterTheWindowShows)
{
    window->AddFiles(PhotoFiles(2), true);
    const QString album = dir + QStringLiteral("/cmd.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));
    window.reset();
    NewAlbumModel();
    window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum"), album});
    window->show();
    EXPECT_EQ(PhotoCount, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return PhotoCount == 2; }, 3000));
    EXPECT_EQ(window->LV2->count(), 2);
    EXPECT_EQ(window->kdStb->PanelText(0), QStringLiteral("Ready"));
}

} // namespace
