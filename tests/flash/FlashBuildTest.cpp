/*
 * Checks how a Flash movie is built from the wizard's model and the open album, and how the web
 * page beside it is written. A recording writer takes the place of the real one, so the tests
 * compare the names, order and arguments of its calls instead of a movie file. PlainModel first
 * replaces the album, which all the tests share, and returns a model with the optional parts off;
 * a test switches on what it needs, and RunBuild runs MakeFlash and gathers calls, messages,
 * opened pages and left-out items in a BuildRun. Some tests call GetPhotoBmpEx directly to look at
 * a single photo's stream.
 */
#include "flash/FlashBuild.h"

#include "flash/BmpEx.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"
#include "tests/flash/RecordingFlashWriter.h"
#include "album/AlbumModel.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The unit with no number before it, as a time cell looks when its number is absent.
const QString Sec = QStringLiteral(" 秒");

// Replaces the shared album, so photos of an earlier test or loop pass are gone. It returns
// nothing because the ASSERT macros need a void function; after a failed one the caller still goes
// on.
void MakeAlbum(int photos, int width = 64, int height = 48)
{
    NewAlbumModel();
    const QByteArray jpeg = JpegBytes(SolidBitmap(width, height, RgbColor(30, 60, 90)));
    for (int i = 0; i < photos; ++i) {
        TPhotoHeader1 p;
        p.Photo = jpeg;
        p.Width = width;
        p.Height = height;
        ASSERT_GE(AppendPhoto(std::move(p)), 0);
    }
}

// The cells are, in order, display time, show effect, hide effect, show time and hide time. Both
// effects are the first entry of their lists.
TFlashListRow PhotoRow(const QString& display, const QString& show, const QString& hide)
{
    return {QStringLiteral("p"), {display, QStringLiteral("随机选择"), QStringLiteral("随机选择"), show, hide}};
}

// A model of photos photos (5 s, 1.5 s effects) and nothing else switched on.
TFlashWizardModel PlainModel(int photos)
{
    MakeAlbum(photos);
    TFlashWizardModel m;
    // Switches off the loading animation, the title, the opening animation and the background
    // picture, which would otherwise add calls or need files.
    m.Ck7 = m.Ck1 = m.CK8 = m.Ck12 = false;
    // The writer gets an effect as its place in these lists, so their order matters: in the first
    // one "淡入" is 1 and "左移" is 2.
    m.Cb5 = QStringList{QStringLiteral("随机选择"), QStringLiteral("淡入"), QStringLiteral("左移")};
    m.Cb6 = QStringList{QStringLiteral("随机选择"), QStringLiteral("淡出")};
    // Each photo lasts 5 + 1.5 + 1.5 = 8 seconds, which the tests on music length count with.
    for (int i = 0; i < photos; ++i)
        m.LV1.push_back(PhotoRow(QStringLiteral("5 秒"), QStringLiteral("1.5 秒"), QStringLiteral("1.5 秒")));
    return m;
}

// Messages is not handed to the build, yet it collects what the build shows, so a BuildRun has to
// be alive while the build runs. LeftOut and Page are copies, as the build object itself ends with
// RunBuild.
struct BuildRun {
    TRecordingFlashWriter Writer;
    ScriptedMessages Messages;
    QStringList Opened;
    bool Result = false;
    QStringList LeftOut;
    QString Page;

    QStringList Texts() const
    {
        QStringList t;
        for (const ShownMessage& m : Messages.Shown)
            t.append(m.Text);
        return t;
    }
};

// The model is not const because a build may fill in a time cell that lacks its number.
void RunBuild(TFlashWizardModel& model, BuildRun& run, const QString& movie = {})
{
    const QString file = movie.isEmpty() ? MakeTestDir("movie") + "/album.swf" : movie;
    TFlashBuild build(model, run.Writer);
    // Stands in for opening the page, so no browser starts during the tests; true reports that it
    // opened.
    build.OpenPage = [&run](const QString& page) {
        run.Opened.append(page);
        return true;
    };
    run.Result = build.MakeFlash(file);
    run.LeftOut = build.LeftOut;
    run.Page = build.WebPageFile;
}

}  // namespace

TEST(FlashBuild, CallsTheWriterInOrder)
{
    const QString dir = MakeTestDir("build");
    TFlashWizardModel m = PlainModel(2);
    // The photo area is this percentage of the movie: 75 % of 800 x 600 is the 600 x 450 expected
    // below.
    m.SpinEdit3 = 75;
    m.CheckBox15 = true;
    m.Ck7 = m.CK8 = m.Ck12 = m.Ck1 = true;
    ASSERT_TRUE(WriteTestGif(dir + "/load.gif", 4, 8, 8));
    // 30 x 10 pixels with a frame size of 10 x 10 in the name make three frames of 50 ms.
    ASSERT_TRUE(SaveBmpFile(SolidBitmap(30, 10, RgbColor(1, 2, 3)), dir + "/open_10x10_50.bmp"));
    ASSERT_TRUE(WriteJpegFile(dir + "/back.jpg", SolidBitmap(20, 20, RgbColor(9, 9, 9))));
    // Three bytes are enough: the build passes on the file's path, and the recording writer does
    // not play it.
    ASSERT_TRUE(WriteTestFile(dir + "/song.mp3", "ID3"));
    m.Edit2 = dir + "/load.gif";
    m.Edit3 = dir + "/open_10x10_50.bmp";
    m.Edit4 = dir + "/back.jpg";
    m.TitlePicture = SolidBitmap(40, 10, RgbColor(255, 0, 0), PixelFormat::pf32bit);
    // The row holds the file name, and its cells hold the folder with a closing slash and the
    // lyrics file.
    m.Lv2.push_back({QStringLiteral("song.mp3"), {dir + "/", dir + "/song.lrc"}});
    TFlashSprinkleDialogValues v;
    v.ItemCaption = dir + "/load.gif";
    AddFlashSprinkle(m, v);

    BuildRun run;
    RunBuild(m, run);
    ASSERT_TRUE(run.Result) << run.Texts().join('\n').toStdString();
    // The order is part of the contract with the writer: the movie is created first, the sounds
    // and embellishments come before the photos, and the object is freed after the file is
    // written.
    EXPECT_EQ(run.Writer.Names(),
              (QStringList{"CreateFlash", "CreateLoading", "CreateTitle", "CreatePTDH", "CreateBackGround",
                           "AddSound", "CreateSound", "AddSprinkle", "AddPhoto", "AddPhoto", "FlashToFile",
                           "FreeFlashObj"}));
    EXPECT_EQ(run.Writer.ArgsOf("CreateFlash"), (QStringList{"800", "600", "600", "450", "1"}));
    EXPECT_TRUE(run.Texts().isEmpty()) << run.Texts().join('\n').toStdString();
    // Every picture arrives as a bmpex stream.
    for (const char* call : {"CreateLoading", "CreateTitle", "CreatePTDH", "CreateBackGround", "AddSprinkle", "AddPhoto"})
        EXPECT_TRUE(IsValidBmpEx(run.Writer.Find(call)->Data)) << call;
    EXPECT_EQ(run.Writer.ArgsOf("CreatePTDH")[0], QString::number(RgbColor(255, 255, 255)));
    QByteArray opening;
    // Converting the same file directly must give the same bytes, which shows that the build
    // passes the stream on unchanged.
    ASSERT_TRUE(MakeBmpEx(m.Edit3, opening));
    EXPECT_EQ(run.Writer.Find("CreatePTDH")->Data, opening) << "three frames of 10 x 10";
}

TEST(FlashBuild, PhotoAreaAndCaptionPlace)
{
    struct Case {
        int width, height, percent;
        int captionWidth;
        QStringList create;
        QString left;
    };
    // The caption is centred: (800 - 300) / 2 = 250, and 250.5 for a width of 801 also gives 250.
    // A caption wider than the movie gets a negative left edge, (320 - 400) / 2 = -40, and is not
    // shrunk.
    const Case cases[] = {
        {800, 600, 75, 300, {"800", "600", "600", "450", "0"}, "250"},
        {801, 601, 100, 300, {"801", "601", "801", "601", "0"}, "250"},
        {320, 240, 10, 400, {"320", "240", "32", "24", "0"}, "-40"},
        {333, 333, 50, 1, {"333", "333", "166", "166", "0"}, "166"},  // 166.5 rounds to even
    };
    for (const Case& c : cases) {
        TFlashWizardModel m = PlainModel(1);
        m.SpinEdit1 = c.width;
        m.SpinEdit2 = c.height;
        m.SpinEdit3 = c.percent;
        m.Ck1 = true;
        // The visible caption is cut from a wider transparent picture.
        m.TitlePicture = Bitmap::Filled(c.captionWidth + 40, 30, PixelFormat::pf32bit, 0);
        // Marks two pixels fewer than the caption is wide, because the cut keeps a margin of one
        // pixel on each side: for 300, the pixels 21 to 318 are opaque. For a width of 1 the loop
        // does not run.
        for (int x = 21; x < 21 + c.captionWidth - 2; ++x)
            m.TitlePicture.ScanLine(15)[x * 4 + 3] = 255;
        if (c.captionWidth == 1)
            m.TitlePicture = Bitmap();  // nothing at all: a 1 x 1 caption
        BuildRun run;
        RunBuild(m, run);
        EXPECT_TRUE(run.Result);
        EXPECT_EQ(run.Writer.ArgsOf("CreateFlash"), c.create) << c.width;
        // The first argument is the caption's stream; only its place is compared, and the top is 8
        // whatever the size.
        EXPECT_EQ(run.Writer.ArgsOf("CreateTitle").mid(1), (QStringList{c.left, "8"})) << c.width;
    }
}

TEST(FlashBuild, BackgroundChoices)
{
    const QString dir = MakeTestDir("build");
    ASSERT_TRUE(WriteJpegFile(dir + "/b.jpg", SolidBitmap(20, 20, RgbColor(9, 9, 9))));
    ASSERT_TRUE(WriteTestFile(dir + "/b.png", "x"));
    // The colours a new model starts with: white for the plain background, red to yellow for the
    // gradient.
    const QString c4 = QString::number(RgbColor(255, 255, 255)), c5 = QString::number(RgbColor(255, 0, 0)),
                  c6 = QString::number(RgbColor(255, 255, 0));
    struct Case {
        bool gradient, picture;
        QString file;
        std::vector<QStringList> calls;  // colour 1, colour 2, kind, size > 0, mode
    };
    const QStringList plain{c4, c4, "0", "0", "0"}, grad{c5, c6, "1", "0", "0"}, pic{c4, c4, "0", "1", "2"};
    // With both choices on, the gradient is sent first and the picture after it. A picture that is
    // missing or gives no stream falls back to the plain colour, and the build goes on.
    const Case cases[] = {
        {false, false, dir + "/b.jpg", {plain}},
        {true, false, dir + "/b.jpg", {grad}},
        {false, true, dir + "/b.jpg", {pic}},
        {true, true, dir + "/b.jpg", {grad, pic}},
        {false, true, dir + "/gone.jpg", {plain}},
        {false, true, dir + "/b.png", {plain}},  // nothing to convert: the plain colour
    };
    for (const Case& c : cases) {
        TFlashWizardModel m = PlainModel(1);
        m.Ck11 = c.gradient;
        m.Ck12 = c.picture;
        m.Edit4 = c.file;
        BuildRun run;
        RunBuild(m, run);
        ASSERT_TRUE(run.Result);
        // Stops here on a wrong count, as the loop below asks for each call by its number.
        ASSERT_EQ(run.Writer.Count("CreateBackGround"), static_cast<int>(c.calls.size())) << c.file.toStdString();
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            QStringList args = run.Writer.ArgsOf("CreateBackGround", static_cast<int>(i));
            // The length of the converted picture is no matter here, so it is reduced to "some
            // bytes" or "none".
            args[3] = args[3] == "0" ? "0" : "1";
            EXPECT_EQ(args, c.calls[i]) << c.gradient << c.picture << " " << i;
        }
    }
}

TEST(FlashBuild, MusicRows)
{
    const QString dir = MakeTestDir("build");
    ASSERT_TRUE(WriteTestFile(dir + "/a.mp3", "ID3"));
    struct Case {
        QStringList files;
        int addSound;
        QString createSound;
    };
    // CreateSound gets the number of rows, not of files added: with gone.mp3 missing, one AddSound
    // is made but 2 is passed. Without rows there is no call, which ArgsOf answers with "<no
    // call>".
    for (const Case& c : {Case{{}, 0, "<no call>"}, {{"a.mp3"}, 1, "1"}, {{"gone.mp3", "a.mp3"}, 1, "2"}}) {
        TFlashWizardModel m = PlainModel(1);
        for (const QString& f : c.files)
            m.Lv2.push_back({f, {dir + "/", dir + "/a.lrc"}});
        m.CheckBox3 = true;
        BuildRun run;
        RunBuild(m, run);
        ASSERT_TRUE(run.Result);
        EXPECT_EQ(run.Writer.Count("AddSound"), c.addSound) << c.files.join(',').toStdString();
        EXPECT_EQ(run.Writer.ArgsOf("CreateSound").first(), c.createSound);
        if (c.addSound > 0) {
            // The path is the folder cell and the file name joined as they are, which is why the
            // cell needs its closing slash. The font and colours are those of a new model.
            EXPECT_EQ(run.Writer.ArgsOf("AddSound"),
                      (QStringList{dir + "/a.mp3", dir + "/a.lrc", QStringLiteral("楷体_GB2312"), "14" /* 四号 in points */,
                                   QString::number(RgbColor(255, 255, 0)), "0", "1", "0", "0", "1", "1",
                                   QString::number(RgbColor(255, 0, 0))}));
        }
    }
}

TEST(FlashBuild, PhotoValuesFromTheRows)
{
    struct Case {
        QString display, showName, hideName, show, hide;
        QStringList sent;  // display, show effect, its ms, hide effect, its ms
        QString showAfter;
    };
    // A time without a usable number, or without the unit as in "3", becomes 1500 ms, and an
    // unreadable display time becomes 0. A comma works as a decimal point, and 0.0004 s rounds to
    // 0 ms. An effect that is not in the list is sent as 0.
    const Case cases[] = {
        {"5 秒", "淡入", "淡出", "1.5 秒", "2.25 秒", {"5000", "1", "1500", "1", "2250"}, "1.5 秒"},
        {"12 秒", "左移", "无此效果", Sec, Sec, {"12000", "2", "1500", "0", "1500"}, "1.5 秒"},
        {"x", "随机选择", "随机选择", "abc 秒", "3", {"0", "0", "1500", "0", "1500"}, "abc 秒"},
        {" 7 秒", "", "", "2,5 秒", "0.0004 秒", {"7000", "0", "2500", "0", "0"}, "2,5 秒"},
    };
    for (const Case& c : cases) {
        TFlashWizardModel m = PlainModel(1);
        m.LV1[0] = {QStringLiteral("p"), {c.display, c.showName, c.hideName, c.show, c.hide}};
        BuildRun run;
        RunBuild(m, run);
        ASSERT_TRUE(run.Result);
        EXPECT_EQ(run.Writer.ArgsOf("AddPhoto").mid(0, 5), c.sent) << c.display.toStdString();
        // Only a cell with the unit but no number is filled in; text such as "abc 秒" stays as
        // typed although 1500 ms were sent.
        EXPECT_EQ(m.LV1[0].SubItem(3), c.showAfter) << c.display.toStdString();
        // The photo text's style of a wizard no settings file changed: red, 14 pixels (11 points).
        EXPECT_EQ(run.Writer.ArgsOf("AddPhoto").mid(8, 3), (QStringList{"宋体", "11", "16711680"}));
    }
}

TEST(FlashBuild, PhotosAreSentAgainWhileTheMusicLasts)
{
    struct Case {
        bool loop;
        int videoMs, audioMs;
        QString display, effect;
        int photosSent;
    };
    // Ten photos of 8 seconds fill the 80,000 ms of video. While more than 8 seconds of music are
    // left, one more photo is sent and its length taken off: 40 s needs four, and 170 s needs 21,
    // which ends at 2 s.
    const Case cases[] = {
        {true, 80000, 120000, "5 秒", "1.5 秒", 14},   // 40 s left: four photos of 8 s bring it to 8 s
        {true, 80000, 88000, "5 秒", "1.5 秒", 10},    // 8 s left is not above the threshold
        {true, 80000, 88001, "5 秒", "1.5 秒", 11},
        {true, 80000, 250000, "5 秒", "1.5 秒", 31},   // 170 s: two whole passes and a part
        {false, 80000, 120000, "5 秒", "1.5 秒", 10},
        {true, 0, 60000, "0 秒", "0 秒", 20},          // photos of no length: one more pass, then stop
    };
    for (const Case& c : cases) {
        TFlashWizardModel m = PlainModel(10);
        for (TFlashListRow& r : m.LV1)
            r = PhotoRow(c.display, c.effect, c.effect);
        m.ChkLoopPic = c.loop;
        m.VideoLengthMs = c.videoMs;
        m.AudioLengthMs = c.audioMs;
        // The second build uses the same model; had the first one counted the music down in the
        // model itself, fewer photos would be sent here.
        for (int build = 0; build < 2; ++build) {
            BuildRun run;
            RunBuild(m, run);
            ASSERT_TRUE(run.Result);
            EXPECT_EQ(run.Writer.Count("AddPhoto"), c.photosSent) << c.audioMs << " build " << build;
            EXPECT_EQ(m.AudioLengthMs, c.audioMs) << "the lengths stay for the next build";
        }
    }
}

TEST(FlashBuild, EmbellishmentsThatCannotBeSentAreLeftOutAndNamed)
{
    const QString dir = MakeTestDir("build");
    ASSERT_TRUE(WriteTestGif(dir + "/star.gif", 2, 8, 8));
    ASSERT_TRUE(WriteTestFile(dir + "/notes.png", "x"));
    TFlashWizardModel m = PlainModel(3);
    // The two fractions are kept as thousandths in one number, 250 in the upper 16 bits and 500 in
    // the lower, which is the PosY expected below.
    auto add = [&](const QString& caption, int blend, bool hideOnMouseOut) {
        TFlashSprinkleDialogValues v;
        v.ItemCaption = caption;
        v.Blend = blend;
        v.HideOnMouseOut = hideOnMouseOut;
        v.PosX = 9;
        v.CustomPosX = 0.25;
        v.CustomPosY = 0.5;
        v.Alpha = 100;
        AddFlashSprinkle(m, v);
    };
    // Of the five, only the two stars can be sent. The missing file and the album photo go on the
    // left-out list, though the album does have a second photo, and the unreadable PNG is reported
    // on its own.
    add(dir + "/star.gif", 1, true);
    add(dir + "/gone.gif", 0, false);
    add(QStringLiteral("相册中的相片 2"), 0, false);
    add(dir + "/notes.png", 0, false);
    add(dir + "/star.gif", 2, false);

    BuildRun run;
    RunBuild(m, run);
    ASSERT_TRUE(run.Result);
    ASSERT_EQ(run.Writer.Count("AddSprinkle"), 2);
    EXPECT_EQ(run.Writer.ArgsOf("AddSprinkle", 0)[14], "1");  // screen: additive
    EXPECT_EQ(run.Writer.ArgsOf("AddSprinkle", 0)[4], "1");   // hiding on mouse-out plays once
    EXPECT_EQ(run.Writer.ArgsOf("AddSprinkle", 1)[14], "2");
    // The writer reads the record from PosX on, as the wizard holds it.
    const TRecordedCall* first = run.Writer.Find("AddSprinkle");
    // Compares the 76 bytes from offset 24 up to 100; the first 24 and the last 288 bytes of the
    // 388 are left out of the comparison.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&first->Record) + 24,
                          reinterpret_cast<const char*>(&m.FlashSprinkles[0]) + 24, 388 - 24 - 288),
              0);
    EXPECT_EQ(first->Record.PosY, 250 * 65536 + 500);
    EXPECT_EQ(m.FlashSprinkles[0].AutoHide, 0) << "the wizard's record is not changed by a build";

    // The PNG is not in this list, as it already had its own message.
    EXPECT_EQ(run.LeftOut, (QStringList{dir + "/gone.gif", QStringLiteral("相册中的相片 2")}));
    ASSERT_EQ(run.Messages.Shown.size(), 2);
    // The failed conversion is reported while the build runs; the message that names the left-out
    // items comes after it.
    EXPECT_EQ(run.Messages.Shown[0].Text, QStringLiteral("处理点缀：") + dir + QStringLiteral("/notes.png 失败！"));
    EXPECT_EQ(run.Messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(run.Messages.Shown[1].Text.contains(QStringLiteral("相册中的相片 2")));
    EXPECT_TRUE(run.Messages.Shown[1].Text.contains(dir + "/gone.gif"));
}

TEST(FlashBuild, FailuresStopOrGoOnAndTheWriterIsAlwaysReleased)
{
    const QString dir = MakeTestDir("build");
    ASSERT_TRUE(WriteTestGif(dir + "/a.gif", 2, 8, 8));
    ASSERT_TRUE(WriteTestFile(dir + "/a.mp3", "ID3"));
    struct Case {
        const char* failing;
        bool result;
        QString message;
    };
    // The first five calls are ones a movie cannot do without, so their failure ends the build. A
    // title, sound, embellishment or photo that fails is reported, and the movie is still written.
    const Case cases[] = {
        {"CreateFlash", false, QStringLiteral("创建Flash失败！")},
        {"CreateLoading", false, QStringLiteral("创建载入动画失败！")},
        {"CreatePTDH", false, QStringLiteral("创建片头动画失败！")},
        {"CreateBackGround", false, QStringLiteral("创建背景失败！")},
        {"FlashToFile", false, QStringLiteral("写入Flash到文件失败！ %1")},  // %1: the movie
        {"CreateTitle", true, QStringLiteral("添加标题失败！")},
        {"AddSound", true, QStringLiteral("添加音乐：a.mp3 失败！")},
        {"CreateSound", true, QStringLiteral("添加背景音乐失败！")},
        {"AddSprinkle", true, QStringLiteral("处理点缀：") + dir + QStringLiteral("/a.gif 失败！")},
        {"AddPhoto", true, QStringLiteral("添加第 1 幅相片失败！")},
    };
    for (const Case& c : cases) {
        TFlashWizardModel m = PlainModel(2);
        m.Ck7 = m.CK8 = m.Ck1 = true;
        m.Edit2 = m.Edit3 = dir + "/a.gif";
        m.TitlePicture = SolidBitmap(4, 4, RgbColor(1, 1, 1), PixelFormat::pf32bit);
        m.Lv2.push_back({QStringLiteral("a.mp3"), {dir + "/", QString()}});
        TFlashSprinkleDialogValues v;
        v.ItemCaption = dir + "/a.gif";
        AddFlashSprinkle(m, v);
        const QString movie = MakeTestDir("movie") + "/album.swf";
        BuildRun run;
        // Makes each call of this name fail. For AddPhoto that is both photos, and the result is
        // true even then.
        run.Writer.FailingCalls.insert(QString::fromLatin1(c.failing));
        RunBuild(m, run, movie);
        EXPECT_EQ(run.Result, c.result) << c.failing;
        // value(0) gives an empty text when no message was shown, so a missing one fails the
        // comparison instead of reading past the list. The movie's path is filled in only where
        // the text has a place for it.
        EXPECT_EQ(run.Texts().value(0), c.message.contains(QLatin1String("%1")) ? c.message.arg(movie) : c.message)
            << c.failing;
        EXPECT_EQ(run.Messages.Shown.value(0).Icon, MsgIcon::Error) << c.failing;
        // Holds even when CreateFlash itself fails: the writer is freed once, after all other
        // calls.
        EXPECT_EQ(run.Writer.Names().last(), "FreeFlashObj") << c.failing;
        EXPECT_EQ(run.Writer.Count("FreeFlashObj"), 1) << c.failing;
        // The file is written when the build goes on to its end, and the attempt also counts when
        // writing is the call that fails.
        EXPECT_EQ(run.Writer.Count("FlashToFile"), c.result || QString(c.failing) == "FlashToFile" ? 1 : 0)
            << c.failing;
        // The page is written and opened only after a successful build, so a failed one leaves no
        // page that points to a missing movie.
        EXPECT_EQ(QFile::exists(QString(movie).replace(".swf", ".html")), c.result) << c.failing;
        EXPECT_EQ(run.Opened.size(), c.result ? 1 : 0) << c.failing;
    }
    // Only the failing photo is reported; the others are still sent.
    TFlashWizardModel m = PlainModel(3);
    BuildRun run;
    // Counts from 1 and lets just this one call fail, unlike FailingCalls above.
    run.Writer.FailAddPhotoNumber = 2;
    RunBuild(m, run);
    EXPECT_TRUE(run.Result);
    EXPECT_EQ(run.Texts(), QStringList{QStringLiteral("添加第 2 幅相片失败！")});
    // Three calls were made, the failed one included.
    EXPECT_EQ(run.Writer.Count("AddPhoto"), 3);
}

// The page would overwrite a movie that carries its name: such a movie is
// refused with a message before anything is built or written.
TEST(FlashBuild, AMovieNamedAsItsPageIsRefused)
{
    const QString dir = MakeTestDir("movie-as-page");
    TFlashWizardModel m = PlainModel(2);
    BuildRun run;
    RunBuild(m, run, dir + "/album.html");
    EXPECT_FALSE(run.Result);
    ASSERT_EQ(run.Messages.Shown.size(), 1);
    EXPECT_TRUE(run.Messages.Shown[0].Text.contains(dir + "/album.html")) << run.Messages.Shown[0].Text.toStdString();
    EXPECT_EQ(run.Messages.Shown[0].Icon, MsgIcon::Error);
    // Not even FreeFlashObj is called, so the refusal comes before the writer is touched.
    EXPECT_TRUE(run.Writer.Calls.empty());
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(run.Opened.isEmpty());
}

TEST(FlashBuild, PhotosAreFittedToThePhotoArea)
{
    struct Case {
        int w, h, percent;
        bool enlarge;
        int outW, outH;
    };
    // The smaller of the two scale factors is used, so the shape is kept: 1000 x 200 in an area of
    // 400 x 300 is scaled by 0.4 to 400 x 80, and 300 x 900 in 800 x 600 by 2/3 to 200 x 600. A
    // photo smaller than the area grows only when enlarging is on.
    for (const Case& c : {Case{1600, 1200, 100, false, 800, 600}, {400, 300, 100, false, 400, 300},
                          {400, 300, 100, true, 800, 600}, {1000, 200, 50, false, 400, 80},
                          {300, 900, 100, false, 200, 600}}) {
        MakeAlbum(1, c.w, c.h);
        TFlashWizardModel m;
        m.SpinEdit3 = c.percent;
        m.CheckBox19 = c.enlarge;
        QByteArray stream;
        ASSERT_TRUE(GetPhotoBmpEx(m, 0, stream));
        ASSERT_TRUE(IsValidBmpEx(stream));
        std::int32_t fw = 0, fh = 0;
        std::memcpy(&fw, stream.constData(), 4);
        std::memcpy(&fh, stream.constData() + 4, 4);
        EXPECT_EQ(fw, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(fh, c.outH) << c.w << "x" << c.h;
        Bitmap sheet;
        // One frame has one delay, so the BMP starts at 12 + 2 = 14.
        ASSERT_TRUE(ReadBmpStream(stream.mid(14), sheet));
        EXPECT_EQ(sheet.Format(), PixelFormat::pf24bit) << "no mask: opaque";
        // The red byte of the middle pixel; the album's photos have red 30, and the tolerance
        // covers JPEG and scaling.
        EXPECT_NEAR(sheet.ScanLine(fh / 2)[fw / 2 * 3 + 2], 30, 6);
    }
    QByteArray stream("old");
    TFlashWizardModel m;
    // The album still holds the single photo of the last loop pass, so index 1 lies just past its
    // end.
    EXPECT_FALSE(GetPhotoBmpEx(m, 1, stream));
    EXPECT_TRUE(stream.isEmpty());
}

TEST(FlashBuild, WebPageBesideTheMovie)
{
    const QString dir = MakeTestDir("page");
    TFlashWizardModel m = PlainModel(1);
    m.SpinEdit1 = 640;
    m.SpinEdit2 = 480;
    // The name has characters that mean something in HTML or in a link, so that each kind of
    // escaping is needed to get it right.
    const QString movie = dir + QStringLiteral("/我的<相册>&\"1\" #2.swf");
    BuildRun run;
    RunBuild(m, run, movie);
    ASSERT_TRUE(run.Result);
    const QString page = dir + QStringLiteral("/我的<相册>&\"1\" #2.html");
    EXPECT_EQ(run.Page, page);
    EXPECT_EQ(run.Opened, QStringList{page});
    const QByteArray bytes = ReadTestFile(page);
    const QList<QByteArray> lines = bytes.split('\n');
    // The line break after the eighth line leaves an empty ninth piece, which shows that the last
    // line is ended as well.
    ASSERT_EQ(lines.size(), 9);  // eight lines, each ended by CR LF
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    const QString text = QString::fromUtf8(bytes);
    // Invalid bytes would be replaced while decoding and would not come back the same.
    EXPECT_EQ(text.toUtf8(), bytes) << "valid UTF-8";
    EXPECT_TRUE(lines[1].contains("charset=utf-8"));
    EXPECT_TRUE(text.contains(QStringLiteral("<title>我的&lt;相册&gt;&amp;&quot;1&quot; #2.swf</title>")));
    // The links name the file itself, whatever characters its name has.
    const QString link = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("我的<相册>&\"1\" #2.swf")));
    EXPECT_TRUE(text.contains(QStringLiteral("<param name=\"movie\" value=\"") + link + "\""));
    EXPECT_TRUE(text.contains(QStringLiteral("<embed src=\"") + link + "\""));
    // Decoding the link must give the whole name; an unescaped "#" would start a fragment and cut
    // the name off before it.
    EXPECT_EQ(QUrl(QStringLiteral("http://h/") + link).fileName(), QStringLiteral("我的<相册>&\"1\" #2.swf"));
    EXPECT_TRUE(text.contains("width=\"640\" height=\"480\" id=\"Flash1\""));
    EXPECT_TRUE(text.contains("codebase=\"/pub/shockwave/cabs/flash/swflash.cab#version=8,0,0,0\""));
    EXPECT_TRUE(text.contains("pluginspage=\"/go/getflashplayer\""));
    EXPECT_TRUE(lines[7].startsWith("</object></body></html>"));

    const QString withHost = QString::fromUtf8(FlashWebPage(QStringLiteral("a.swf"), 1, 2, "https://plugins.example/"));
    // The host given as the last argument goes in front of both paths, and its closing slash is
    // not doubled.
    EXPECT_TRUE(withHost.contains("codebase=\"https://plugins.example/pub/shockwave/"));
    EXPECT_TRUE(withHost.contains("pluginspage=\"https://plugins.example/go/getflashplayer\""));
}

TEST(FlashBuild, ABuildDoesNotStartInsideARunningOne)
{
    TFlashWizardModel m = PlainModel(2);
    TRecordingFlashWriter writer, second;
    ScriptedMessages messages;
    int nested = 0;
    // Starts as true so that the test also fails when ProcessMessages is never called.
    bool nestedResult = true;
    TFlashBuildUi ui;
    // Called in the middle of the outer build, where a user's click could start another one. Only
    // the first call tries it.
    ui.ProcessMessages = [&] {
        if (nested++ == 0) {
            TFlashBuild inner(m, second);
            nestedResult = inner.MakeFlash(MakeTestDir("movie") + "/inner.swf");
        }
    };
    TFlashBuild build(m, writer, ui);
    build.OpenPage = [](const QString&) { return true; };
    EXPECT_TRUE(build.MakeFlash(MakeTestDir("movie") + "/outer.swf"));
    EXPECT_FALSE(nestedResult);
    // The inner build is a separate object with its own writer and is still refused, so the lock
    // is shared between builds and is checked before any writer call.
    EXPECT_TRUE(second.Calls.empty());
    EXPECT_EQ(writer.Count("AddPhoto"), 2);
    // Once it has ended, the next build runs.
    TFlashBuild again(m, second);
    again.OpenPage = [](const QString&) { return true; };
    // Fails if the outer build kept its lock after it ended.
    EXPECT_TRUE(again.MakeFlash(MakeTestDir("movie") + "/again.swf"));
}

// A photo with a mask is cut out by it: the mask's grey level becomes alpha.
TEST(FlashBuild, MaskedPhotosCarryAlpha)
{
    MakeAlbum(1, 80, 60);
    // A shipped mask whose left part is black and right part white, so that
    // no test writes into the material other tests list.
    const QString maskName = QStringLiteral("MASK009_1");
    // Without the mask file the checks below would say nothing about masking, so the test stops
    // here.
    ASSERT_FALSE(FlashMaskFile(maskName).isEmpty());
    TFlashWizardModel m;
    // The first row belongs to photo 0, and its first cell names the mask.
    m.LV3.push_back({"p", {maskName}});
    QByteArray stream;
    const bool made = GetPhotoBmpEx(m, 0, stream);
    ASSERT_TRUE(made);
    Bitmap sheet;
    // The single delay puts the BMP at byte 14 here too.
    ASSERT_TRUE(ReadBmpStream(stream.mid(14), sheet));
    ASSERT_EQ(sheet.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(sheet.Width(), 80);
    // Pixel 5 of 80 lies under the black part of the mask and pixel 70 under the white part. Black
    // gives alpha 0 and white gives 255, where the photo's red of 30 stays as it was.
    EXPECT_EQ(sheet.ScanLine(30)[5 * 4 + 3], 0) << "left half masked out";
    EXPECT_EQ(sheet.ScanLine(30)[5 * 4 + 2], 0) << "premultiplied";
    EXPECT_EQ(sheet.ScanLine(30)[70 * 4 + 3], 255);
    EXPECT_NEAR(sheet.ScanLine(30)[70 * 4 + 2], 30, 6);
}
