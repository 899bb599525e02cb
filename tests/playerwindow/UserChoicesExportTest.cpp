// Video exports started from the video page as a user starts them, drawn by
// the album renderer in its own form, and read back with ffprobe and ffmpeg.
#include "platform/ShowInFolder.h"
#include "tests/enhanced/UserPathFixture.h"

#include "playerwindow/Tqz3DAlbumForm1.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/media/WriterProbe.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include <cstdlib>
#include <optional>
#include <random>

namespace {

using UserChoicesReachTheOutput = UserPathTest;

// What the user sees after a frame has been written.
struct SeenFrame {
    int FrameNo = 0;
    QString Label1;            // the renderer form's frame line (its tip when shortened)
    QString Label1Shown;       // what of it the form shows
    int PB = -1, PBMax = -1;   // the renderer form's bar
    int FormHeight = 0;
    bool FormVisible = false;
    QColor Shown;              // the middle of the frame the form shows, if it shows one
    int PB2 = -1, PB2Max = -1; // the video page's bar
    QString LengthLine;        // the video page's "Video length: ..." line
};

// Every picture of a video, 24 bits, top row first.
std::vector<Bitmap> DecodeAllFrames(const QString& file, int width, int height, const QString& workDir)
{
    const QString raw = workDir + QStringLiteral("/all.bgr");
    std::vector<Bitmap> frames;
    if (RunProgram("ffmpeg", {"-v", "error", "-y", "-i", file, "-f", "rawvideo", "-pix_fmt", "bgr24", raw}) != 0)
        return frames;
    const QByteArray bytes = ReadTestFile(raw);
    const qsizetype frameBytes = qsizetype(width) * height * 3;
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        Bitmap frame(width, height, PixelFormat::pf24bit);
        for (int y = 0; y < height; ++y)
            std::memcpy(frame.ScanLine(y), bytes.constData() + at + qsizetype(y) * width * 3, std::size_t(width) * 3);
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool Near(const std::uint8_t* bgr, const QColor& colour, int tolerance)
{
    return std::abs(bgr[2] - colour.red()) <= tolerance && std::abs(bgr[1] - colour.green()) <= tolerance
           && std::abs(bgr[0] - colour.blue()) <= tolerance;
}

// The MP4 command of the video page, rendered by the renderer's form: every
// frame of the album reaches the file, each photo shows in its own colour and
// in album order, and while it renders the form counts the frames on its line
// and bar, the page's bar follows, the length line keeps its text and the
// form covers its panel, and with window rendering (the default) the frame
// above it, showing each frame as it is written. The finished file is then
// shown.
TEST_F(UserChoicesReachTheOutput, VideoExportThroughTheRenderer)
{
    REQUIRE_FFMPEG();
    for (const bool inWindow : {true, false}) {
        SCOPED_TRACE(inWindow ? "window rendering" : "no window rendering");
        OpenWizard(TWizardMode::Video);
        settings.SpinEdit1 = 320;
        settings.SpinEdit2 = 240;
        settings.CheckBox24 = inWindow;
        TWizardPageVideo& page = *form->VideoPage;
        const QString lengthLine = page.StaticText1->text();
        std::vector<SeenFrame> seen;
        page.Export.OnFrameWritten = [&](int framesWritten) {
            SeenFrame s;
            s.FrameNo = framesWritten;
            if (auto* renderer = qobject_cast<Tqz3DAlbumForm1*>(QApplication::activeModalWidget())) {
                s.Label1Shown = renderer->Label1->text();
                s.Label1 = renderer->Label1->toolTip().isEmpty() ? s.Label1Shown : renderer->Label1->toolTip();
                s.PB = renderer->PB->value();
                s.PBMax = renderer->PB->maximum();
                s.FormHeight = renderer->height();
                s.FormVisible = renderer->isVisible();
                if (renderer->FrameView && !renderer->FrameView->pixmap().isNull())
                    s.Shown = renderer->FrameView->pixmap().toImage().pixelColor(160, 120);
            }
            s.PB2 = form->PB2->value();
            s.PB2Max = form->PB2->maximum();
            s.LengthLine = page.StaticText1->text();
            seen.push_back(s);
        };
        // "Video file is generated.", then the file is shown where it is.
        const QString video = ExportVideo(
            [](TWizardPageVideo& p) { return p.MP41; },
            [](TVideoFileOptions& o) {
                o.Width = 320;
                o.Height = 240;
                o.Fps = 25;
                o.VideoKbps = 2000;
            },
            {MsgResult::Ok});
        ASSERT_FALSE(video.isEmpty()) << messages.join(" | ").toStdString();
        EXPECT_EQ(messages, QStringList{GeneratedDoneText("Video file is generated.", video)});
        EXPECT_EQ(shownFile, video);

        const int total = page.VideoLength().FrameCount;
        ASSERT_GT(total, 50);
        const QJsonArray streams = ProbeStreams(video);
        ASSERT_FALSE(streams.isEmpty());
        EXPECT_EQ(streams[0].toObject().value("nb_read_frames").toString().toInt(), total);
        EXPECT_EQ(streams[0].toObject().value("width").toInt(), 320);

        // Each photo in its colour, red before green before blue.
        const std::vector<Bitmap> frames = DecodeAllFrames(video, 320, 240, dir);
        ASSERT_EQ(int(frames.size()), total);
        int last = -1;
        for (int photo = 0; photo < 3; ++photo) {
            int found = -1;
            for (int i = last + 1; i < total && found < 0; ++i)
                if (Near(frames[std::size_t(i)].ScanLine(120) + 3 * 160, PhotoColour(photo), 24)
                    && Near(frames[std::size_t(i)].ScanLine(200) + 3 * 60, PhotoColour(photo), 24))
                    found = i;
            EXPECT_GE(found, 0) << "photo " << photo + 1 << " never fills the middle after frame " << last;
            if (found < 0)
                break;
            last = found;
        }

        // The progress, as it stood after each frame was written.
        ASSERT_EQ(int(seen.size()), total);
        for (const SeenFrame& s : seen) {
            SCOPED_TRACE(s.FrameNo);
            EXPECT_EQ(s.Label1, QStringLiteral("Generating video(%1/%2)...").arg(s.FrameNo).arg(total));
            // A window as narrow as the frame shortens the line from its
            // start; the frame numbers stay.
            EXPECT_TRUE(s.Label1Shown.endsWith(QStringLiteral("(%1/%2)...").arg(s.FrameNo).arg(total)))
                << s.Label1Shown.toStdString();
            EXPECT_EQ(s.PB, s.FrameNo - 1);
            EXPECT_EQ(s.PBMax, total);
            EXPECT_TRUE(s.FormVisible);
            EXPECT_EQ(s.FormHeight, inWindow ? 240 + 39 : 62);
            // The frame shown is the frame written: compared where the picture
            // stands still, as the encoder blurs a passing effect's edge.
            const std::size_t i = std::size_t(s.FrameNo - 1);
            const std::uint8_t* middle = frames[i].ScanLine(120) + 3 * 160;
            const auto colourAt = [&](std::size_t f) {
                const std::uint8_t* p = frames[f].ScanLine(120) + 3 * 160;
                return QColor(p[2], p[1], p[0]);
            };
            const bool still = i > 0 && i + 1 < frames.size() && Near(middle, colourAt(i - 1), 6)
                               && Near(middle, colourAt(i + 1), 6);
            if (!inWindow) {
                EXPECT_FALSE(s.Shown.isValid());
            } else if (still) {
                EXPECT_TRUE(Near(middle, s.Shown, 24)) << s.Shown.name().toStdString();
            }
            EXPECT_EQ(s.PB2, s.FrameNo);
            EXPECT_EQ(s.PB2Max, total);
            EXPECT_EQ(s.LengthLine, lengthLine);
            if (HasFailure())
                break;
        }
        EXPECT_EQ(form->Label67->text(), "Ready");
    }
}

// A drive that fills while the frames are written: the encoder's failure,
// met on its own thread, stops the export and is shown with the file and the
// reason; the video is never reported as made. The frames are noise, so every
// one is large.
TEST_F(UserChoicesReachTheOutput, ADriveThatFillsDuringTheVideoIsReportedNotMade)
{
    REQUIRE_FFMPEG();
    class NoiseFrames : public TAlbumFrameSource {
    public:
        NoiseFrames(int width, int height, std::optional<FileSizeLimit>& full)
            : width_(width), height_(height), full_(full) {}
        // The album data is written by now: only the video meets the full drive.
        bool Load(const QString&) override
        {
            full_.emplace(200 * 1024);
            return true;
        }
        bool RenderFrame(int ms, Bitmap& frame) override
        {
            frame = Bitmap(width_, height_, PixelFormat::pf24bit);
            std::mt19937 random(static_cast<unsigned>(ms) + 1);
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_ * 3; ++x)
                    frame.ScanLine(y)[x] = static_cast<std::uint8_t>(random());
            return true;
        }

    private:
        int width_, height_;
        std::optional<FileSizeLimit>& full_;
    };
    struct Case { const char* name; QAction* TWizardPageVideo::* format; };
    const Case cases[] = {{"MP4", &TWizardPageVideo::MP41}, {"DVD", &TWizardPageVideo::DVD1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWizard(TWizardMode::Video, 3, 320, 240, 2);
        std::optional<FileSizeLimit> full;
        form->VideoPage->MakeFrameSource = [&](const TFrameSourceRequest& request) {
            const int w = request.FixedOutputSize ? request.FixedOutputWidth : settings.SpinEdit9;
            const int h = request.FixedOutputSize ? request.FixedOutputHeight : settings.SpinEdit10;
            return std::unique_ptr<TAlbumFrameSource>(std::make_unique<NoiseFrames>(w, h, full));
        };
        int written = 0;
        form->VideoPage->Export.OnFrameWritten = [&](int framesWritten) { written = framesWritten; };
        ExportVideo([&c](TWizardPageVideo& p) { return p.*c.format; },
                    [](TVideoFileOptions& o) {
                        o.Width = 320;
                        o.Height = 240;
                        o.Fps = 25;
                        o.VideoKbps = 4000;
                    },
                    {MsgResult::Ok});
        full.reset();
        const int total = form->VideoPage->VideoLength().FrameCount;
        ASSERT_GT(total, 100);
        EXPECT_TRUE(messages.filter(QStringLiteral("Video file is generated.")).isEmpty())
            << messages.join(" | ").toStdString();
        // One message, the writer's words first, names the file and the reason.
        const QStringList failed = messages.filter(QStringLiteral("File too large"));
        ASSERT_EQ(failed.size(), 1) << messages.join(" | ").toStdString();
        EXPECT_TRUE(failed[0].startsWith(QStringLiteral("Failed to create a video file:"))) << failed[0].toStdString();
        EXPECT_TRUE(failed[0].contains(QStringLiteral("Cannot write the file "))) << failed[0].toStdString();
        EXPECT_TRUE(shownFile.isEmpty());
        // The export stopped at the failure rather than rendering to the end.
        EXPECT_LT(written, total);
    }
}

} // namespace
