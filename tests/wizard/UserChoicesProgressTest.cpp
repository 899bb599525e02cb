// While the album data file is written for a package or a video, the page the
// user is on says which step runs, its bar moves and the window keeps
// handling events.
#include "tests/enhanced/UserPathFixture.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "enhanced/AlbumDataWriter.h"
#include "enhanced/EnhancedRecords.h"
#include "media/VideoReader.h"
#include "wizard/WizardPages.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <set>
#include <utility>

class UserChoicesShowProgress : public UserPathTest {
protected:
    // What the wizard makes: the package of the generate page, or a small MP4
    // of plain frames from the video page; empty when nothing was made.
    QString MakeOutput(bool video)
    {
        if (!video)
            return GenerateProgram();
        UsePlainFrames();
        return ExportVideo([](TWizardPageVideo& page) { return page.MP41; },
                           [](TVideoFileOptions& o) {
                               o.Width = 160;
                               o.Height = 120;
                               o.Fps = 10;
                           });
    }
};

namespace {

// What a page's status label and bar showed while a command ran: the label
// as a timer found it (each tick is an event handled during the command) and
// every position of the bar with its maximum.
class PageWatch {
public:
    PageWatch(QLabel* label, QProgressBar* bar) : label_(label)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++Ticks;
            Statuses.insert(label_->text());
        });
        QObject::connect(bar, &QProgressBar::valueChanged, [this, bar](int value) {
            Positions.insert({value, bar->maximum()});
        });
        timer_.start(0);
    }

    bool SawStatusStarting(const QString& start) const
    {
        for (const QString& s : Statuses)
            if (s.startsWith(start))
                return true;
        return false;
    }

    int Ticks = 0;
    std::set<QString> Statuses;
    std::set<std::pair<int, int>> Positions;   // value, maximum

private:
    QLabel* label_;
    QTimer timer_;
};

} // namespace

// Four photos larger than the album window: the package's generate page and
// the video page both show the photos being scaled and copied, with the bar
// over the photos and over each copy, while a timer of the window ticks.
TEST_F(UserChoicesShowProgress, TheDataFileShowsItsStepsWhileTheWindowLives)
{
    REQUIRE_FFMPEG();
    for (const TWizardMode mode : {TWizardMode::Exe, TWizardMode::Video}) {
        const bool video = mode == TWizardMode::Video;
        SCOPED_TRACE(video ? "video" : "package");
        OpenWizard(mode, 4, 1600, 1200);
        settings.SetValue(&TWizardSettings::SpinEdit1, 320);
        settings.SetValue(&TWizardSettings::SpinEdit2, 240);
        // Below the best video quality photos are scaled to the window.
        settings.SetComboText(&TWizardSettings::ComboBox29, QStringLiteral("Clear"));
        QLabel* label = video ? form->Label67 : form->Label55;
        QProgressBar* bar = video ? form->PB2 : form->Pb1;
        ASSERT_NE(label, nullptr);
        ASSERT_NE(bar, nullptr);
        PageWatch watch(label, bar);
        const QString out = MakeOutput(video);
        EXPECT_FALSE(out.isEmpty()) << messages.join('\n').toStdString();
        for (const char* step : {"Scaling photos(1/4)...", "Scaling photos(4/4)...", "Copying the file data...",
                                 "Writing photos data1/4..."})
            EXPECT_TRUE(watch.SawStatusStarting(QString::fromLatin1(step))) << step;
        EXPECT_TRUE(watch.Positions.count({4, 4})) << "the bar over the photos";
        EXPECT_TRUE(watch.Positions.count({100, 100})) << "the bar over a copy";
        EXPECT_GT(watch.Ticks, 0);
    }
}

// A video layer of a package becomes a QZV file: the generate page's bar runs
// over the source's frames, one by one.
TEST_F(UserChoicesShowProgress, ThePackagesVideoLayerConversionMovesTheBar)
{
    REQUIRE_FFMPEG();
    OpenWizard(TWizardMode::Exe, 2);
    const QString clip = dir + QStringLiteral("/clip.avi");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-c:v", "mpeg4",
                                "-q:v", "5"},
                               clip));
    TqzVideoReader source;
    ASSERT_TRUE(source.Open(clip));
    const int frames = source.TotalFrames;
    source.Close();
    ASSERT_GE(frames, 49);
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.Ext.Set(QStringLiteral(".avi"));
    layer.Rcd.isVideo = 1;
    layer.Rcd.VideoUrl.Set(clip);
    layer.Caption = clip;
    ASSERT_TRUE(doc.AddLayer(layer));
    std::vector<std::pair<int, int>> positions;
    QObject::connect(form->Pb1, &QProgressBar::valueChanged,
                     [&](int value) { positions.push_back({value, form->Pb1->maximum()}); });
    const QString package = GenerateProgram();
    ASSERT_FALSE(package.isEmpty()) << messages.join('\n').toStdString();
    std::vector<int> overFrames;
    for (const auto& [value, max] : positions)
        if (max == frames && value > 0)
            overFrames.push_back(value);
    ASSERT_FALSE(overFrames.empty());
    EXPECT_EQ(overFrames.front(), 1);
    EXPECT_EQ(overFrames.back(), frames);
    EXPECT_TRUE(std::is_sorted(overFrames.begin(), overFrames.end()));
    EXPECT_GE(overFrames.size(), std::size_t(frames / 2)) << "the bar moves frame by frame";
    const QString checked = CheckPackage(package);
    EXPECT_TRUE(checked.contains(QStringLiteral("Layer 1: .qzv"))) << checked.toStdString();
}

// A photo that nothing decodes cannot be scaled for the album data: a package
// and a video both stop with the message naming it, and report nothing made.
TEST_F(UserChoicesShowProgress, APhotoThatCannotBeScaledIsNamedInPackagesAndVideos)
{
    REQUIRE_FFMPEG();
    for (const TWizardMode mode : {TWizardMode::Exe, TWizardMode::Video}) {
        const bool video = mode == TWizardMode::Video;
        SCOPED_TRACE(video ? "video" : "package");
        for (const QString& old : QDir(dir).entryList({QStringLiteral("out.*")}, QDir::Files))
            QFile::remove(dir + '/' + old);
        savedTo.clear();
        OpenWizard(mode, 3, 1600, 1200);
        settings.SetValue(&TWizardSettings::SpinEdit1, 320);
        settings.SetValue(&TWizardSettings::SpinEdit2, 240);
        settings.SetComboText(&TWizardSettings::ComboBox29, QStringLiteral("Clear"));
        Photos[1].Photo = Photos[1].Photo.left(20);  // the rest of the file is lost
        const QString out = MakeOutput(video);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        const QString shown = messages.join('\n');
        EXPECT_TRUE(shown.contains(WritePhotoFailedText(QStringLiteral("Photo 2")))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Video file is generated."))) << shown.toStdString();
    }
}
