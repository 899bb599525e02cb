// The media the user chooses in the enhanced wizard reach what it writes: a
// start video and a background video go into the package in the player's own
// format once the conversion dialog's OK was pressed; a video export with a
// start 3D scene lasts the scene's whole length; the end animation ends with
// the music that lengthens the video.
#include "tests/enhanced/UserPathFixture.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "media/VideoConversionDialogs.h"
#include "tools/SceneFileWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using UserChoicesReachTheOutput = UserPathTest;

namespace {

using S = TWizardSettings;

// Answers the video conversion dialog whenever it shows: its OK ("Start
// Convert", which converts and closes it) or its Cancel. Keeps the labels it
// showed.
class ConversionAnswers {
public:
    explicit ConversionAnswers(bool ok)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, ok] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<TForm63*>(w);
                if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
                    continue;
                dialog->setProperty("answered", true);
                Prompts << dialog->Label2->text();
                (ok ? dialog->BitBtn1 : dialog->BitBtn2)->click();
            }
        });
        poll_.start(10);
    }
    QStringList Prompts;

private:
    QTimer poll_;
};

// A line of what `exe5.exe --check` printed, "" when there is none.
QString CheckLine(const QString& printed, const QString& start)
{
    for (const QString& line : printed.split(QLatin1Char('\n')))
        if (line.startsWith(start))
            return line.trimmed();
    return QString();
}

QString SolidBmp(const QString& path, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image.save(path, "BMP") ? path : QString();
}

bool Near(const std::uint8_t* bgr, int r, int g, int b)
{
    return std::abs(bgr[2] - r) < 40 && std::abs(bgr[1] - g) < 40 && std::abs(bgr[0] - b) < 40;
}

}  // namespace

TEST_F(UserChoicesReachTheOutput, PackageAndVideoCarryTheirMedia)
{
    REQUIRE_FFMPEG();
    // A yellow start video and a magenta background video of the window's size.
    const QString startVideo = dir + QStringLiteral("/opening.mp4");
    const QString backVideo = dir + QStringLiteral("/behind.mp4");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=yellow:size=320x240:rate=25:duration=2", "-pix_fmt",
                                "yuv420p"},
                               startVideo));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=magenta:size=320x240:rate=25:duration=4", "-pix_fmt",
                                "yuv420p"},
                               backVideo));

    // ---- The package: the conversion offered for each video, OK or Cancel.
    struct PackageCase {
        const char* name;
        bool start, background, ok;
        QStringList prompts;
        QString startLine, backLine;
    };
    const QString startPrompt = QStringLiteral("Source video file (you setted the start animation):");
    const QString backPrompt = QStringLiteral("Source video file (you setted the background video):");
    const PackageCase packages[] = {
        {"start video converted", true, false, true, {startPrompt}, "Start animation: stored", "Background: none"},
        {"background video converted", false, true, true, {backPrompt}, "Start animation: none", "Background: stored"},
        {"both declined", true, true, false, {startPrompt, backPrompt}, "Start animation: none", "Background: none"},
    };
    for (const PackageCase& c : packages) {
        SCOPED_TRACE(c.name);
        for (const char* qzv : {"/opening.qzv", "/behind.qzv"})
            QFile::remove(dir + QLatin1String(qzv));
        OpenWizard(TWizardMode::Exe, 3, 64, 48);
        settings.SetChecked(&S::Rb6, false);
        settings.SetValue(&S::SpinEdit1, 320);
        settings.SetValue(&S::SpinEdit2, 240);
        settings.SetChecked(&S::Ck9, true);  // the start animation fills the window
        settings.SetText(&S::Edit3, startVideo);
        settings.SetChecked(&S::CK8, c.start);
        settings.SetText(&S::Edit4, backVideo);
        settings.SetChecked(&S::Ck10, false);
        settings.SetChecked(&S::Ck11, false);
        settings.SetChecked(&S::Ck12, c.background);
        ConversionAnswers answers(c.ok);
        const QString package = GenerateProgram({MsgResult::Yes});
        ASSERT_FALSE(package.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(answers.Prompts, c.prompts);
        // The chosen files stay the user's choice for the next generation.
        EXPECT_EQ(settings.Edit3, startVideo);
        EXPECT_EQ(settings.Edit4, backVideo);

        int code = -1;
        const QString printed = CheckPackage(package, &code);
        EXPECT_EQ(code, 0) << printed.toStdString();
        EXPECT_TRUE(CheckLine(printed, "Start animation:").startsWith(c.startLine)) << printed.toStdString();
        EXPECT_TRUE(CheckLine(printed, "Background:").startsWith(c.backLine)) << printed.toStdString();

        // The package plays its own copies: the sources and the converted
        // files are gone when the player draws it.
        const QString moved = dir + QStringLiteral("/elsewhere.exe");
        QFile::remove(moved);
        ASSERT_TRUE(QFile::rename(package, moved));
        for (const char* gone : {"/opening.qzv", "/behind.qzv"})
            QFile::remove(dir + QLatin1String(gone));
        const QString keptStart = dir + QStringLiteral("/opening.keep");
        const QString keptBack = dir + QStringLiteral("/behind.keep");
        ASSERT_TRUE(QFile::rename(startVideo, keptStart));
        ASSERT_TRUE(QFile::rename(backVideo, keptBack));
        if (c.start && c.ok) {
            const Bitmap first = RenderPackageFrame(moved, 12);  // 0.5 s into the start video
            ASSERT_FALSE(first.IsEmpty());
            EXPECT_TRUE(Near(first.ScanLine(120) + 3 * 160, 255, 255, 0)) << "the start video plays";
        }
        if (c.background && c.ok) {
            // Beside the small photos, while the album plays.
            const Bitmap frame = RenderPackageFrame(moved, 40);
            ASSERT_FALSE(frame.IsEmpty());
            const QRect magenta = BoxOfPixels(frame, [](int b, int g, int r) { return r > 200 && b > 200 && g < 60; });
            EXPECT_GT(magenta.width() * magenta.height(), 320 * 240 / 4) << "the background video plays";
        }
        ASSERT_TRUE(QFile::rename(keptStart, startVideo));
        ASSERT_TRUE(QFile::rename(keptBack, backVideo));
    }

    // ---- The video: 3 photos of 0.5 + 1 + 0.5 s at 25 frames a second.
    auto videoOptions = [](TVideoFileOptions& o) {
        o.Width = 320;
        o.Height = 240;
        o.Fps = 25;
    };
    // A background picture that cannot be read stops the export before
    // anything is made; one that is gone is left out.
    const QString damaged = dir + QStringLiteral("/damaged.jpg");
    ASSERT_TRUE(WriteTestFile(damaged, "not a picture"));
    struct BackgroundCase {
        QString file;
        bool made;
    };
    const QString unreadable = QStringLiteral(
        "You set the background image file, the file may be corrupted or incorrectly formatted and unreadable "
        "correct, replace it with another background image.");
    for (const BackgroundCase& c : {BackgroundCase{damaged, false}, {dir + QStringLiteral("/gone.jpg"), true}}) {
        SCOPED_TRACE(c.file.toStdString());
        OpenWizard(TWizardMode::Video, 1, 64, 48);
        settings.SetText(&S::Edit4, c.file);
        settings.SetChecked(&S::Ck12, true);
        const QString made = ExportVideo([](TWizardPageVideo& p) { return p.MP41; }, videoOptions);
        EXPECT_EQ(!made.isEmpty(), c.made);
        EXPECT_EQ(messages.contains(unreadable), !c.made) << messages.join('|').toStdString();
        EXPECT_EQ(settings.Ck12, !c.made);
        if (!made.isEmpty())
            QFile::remove(made);
    }

    // A start animation of two 250 ms frames under a 3D scene of 4 s: the
    // video lasts the scene, then the 6 s of photos.
    const QString scene = dir + QStringLiteral("/opening.qz3ds");
    ASSERT_TRUE(WriteTestFile(scene, WriteSceneFile(NewSceneSpec(4000))));
    const QString startSheet = SolidBmp(dir + QStringLiteral("/start_32x32_250.bmp"), 64, 32, QColor(0, 200, 200));
    ASSERT_FALSE(startSheet.isEmpty());
    OpenWizard(TWizardMode::Video, 3, 64, 48);
    settings.SetChecked(&S::CheckBox30, false);
    settings.SetValue(&S::ListBox1ItemIndex, 1);
    settings.SetText(&S::ListBox1Hint, scene);
    settings.SetText(&S::Edit3, startSheet);
    settings.SetChecked(&S::CK8, true);
    QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; }, videoOptions);
    ASSERT_FALSE(video.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(ProbeValue(video, "stream=nb_frames", "v:0").toInt(), (4000 + 6000) * 25 / 1000);
    QFile::remove(video);

    // An end animation of two yellow 500 ms frames after the photos, and 9 s
    // of music with "Extend video by music": the video lasts the music and
    // the end animation plays in its last second, not right after the photos.
    const QString music = dir + QStringLiteral("/music.wav");
    ASSERT_TRUE(MakeTone(music, 9));
    const QString endSheet = SolidBmp(dir + QStringLiteral("/end_32x32_500.bmp"), 64, 32, QColor(255, 255, 0));
    ASSERT_FALSE(endSheet.isEmpty());
    OpenWizard(TWizardMode::Video, 3, 64, 48);
    settings.SetChecked(&S::CheckBox30, false);
    settings.SetComboText(&S::ComboBox28, endSheet);
    settings.SetChecked(&S::CheckBox42, true);
    TWizardPageVideo& page = *form->VideoPage;
    page.Edit13->setText(music);
    page.CheckBox20->setChecked(true);
    page.CheckBox22->setChecked(true);
    video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; }, videoOptions);
    ASSERT_FALSE(video.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(ProbeValue(video, "stream=nb_frames", "v:0").toInt(), 9 * 25);
    auto yellowAt = [&](int frameIndex) {
        const Bitmap frame = DecodeVideoFrame(video, 320, 240, dir, frameIndex);
        EXPECT_FALSE(frame.IsEmpty()) << frameIndex;
        return !frame.IsEmpty() && !BoxOfPixels(frame, [](int b, int g, int r) {
                                        return r > 200 && g > 200 && b < 80;
                                    }).isEmpty();
    };
    EXPECT_FALSE(yellowAt(6 * 25)) << "the photos go on after the last one";
    EXPECT_TRUE(yellowAt(8 * 25 + 12)) << "the end animation in the music's last second";
}
