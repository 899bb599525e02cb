// The lyrics the user chooses for an enhanced video, read back from the
// finished MP4: karaoke lines coloured by the karaoke page as they are sung,
// and synced lines in the font, colour and margin the user set.
#include "tests/enhanced/UserPathFixture.h"

#include "wizard/WizardPages.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "platform/ModalDialog.h"
#include "platform/TextCodec.h"
#include "platform/WizardControls.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

using S = TWizardSettings;

constexpr int VideoWidth = 320;
constexpr int VideoHeight = 240;
constexpr int VideoFps = 25;

// Pure colours that neither the album's photos nor its white background have.
bool IsCyan(int b, int g, int r) { return r < 100 && g > 180 && b > 180; }
bool IsYellow(int b, int g, int r) { return r > 180 && g > 180 && b < 100; }
bool IsMagenta(int b, int g, int r) { return r > 180 && g < 100 && b > 180; }

// The box of the pixels wanted at or below row top.
QRect BoxBelow(const Bitmap& frame, int top, bool (*wanted)(int b, int g, int r))
{
    QRect box;
    for (int y = std::max(top, 0); y < frame.Height(); ++y) {
        const std::uint8_t* p = frame.ScanLine(y);
        for (int x = 0; x < frame.Width(); ++x, p += 3)
            if (wanted(p[0], p[1], p[2]))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// A karaoke file of two lines of eight blocks sung 500 ms each: a female
// line from 0.5 s and a male one from 5 s, with the singers told apart.
QByteArray TwoSingersKaraoke(const QString& dir)
{
    TqzKLOKRcd rcd;
    rcd.Mode = 2;
    for (const auto& [singer, begin] : {std::pair{1, 500}, std::pair{0, 5000}}) {
        TqzKLOKLineRcd line;
        line.Singer = static_cast<std::uint8_t>(singer);
        line.BeginTime = begin;
        line.EndTime = begin + 4000;
        for (int k = 0; k < 8; ++k) {
            line.Words.push_back(TqzKLOKWordRcd{QStringLiteral("█"), 500});
            line.Text += QStringLiteral("█");
        }
        line.WordCount = 8;
        rcd.Lines.push_back(line);
    }
    rcd.LineCount = 2;
    const QString file = dir + QStringLiteral("/two.qzklok");
    if (!SaveKLOKFile(rcd, file))
        return QByteArray();
    return ReadTestFile(file);
}

struct LyricsCase {
    const char* Name;
    QString FileName;     // the lyrics file beside the music
    // Its bytes: a text stored in the album code page, or a file made in dir.
    std::function<QByteArray(const QString& dir)> Bytes;
    // What the user sets on the pages before exporting.
    std::function<void(TForm21& form, TWizardSettings& settings)> Choose;
    int FrameIndex;       // the decoded picture to look at (frame number - 1)
    std::function<void(const Bitmap& frame)> Check;
};

// Chooses item of the video page's "Set lyrics font..." menu.
void UseLyricFontMenu(TWizardPageVideo& page, QAction* item)
{
    page.ChooseLyricFontItem = [item](QMenu*, const QPoint&) { return item; };
    page.Button14->click();
}

// "Set Color..." of that menu, the colour dialog answered with colour.
void ChooseLyricColour(TForm21& form, TColor colour)
{
    form.Pages->ChooseColor = [colour](TColor& c) {
        c = colour;
        return true;
    };
    UseLyricFontMenu(*form.VideoPage, form.VideoPage->N35);
}

// One synced line of blocks from 0.5 s.
QByteArray OneSyncedLine(const QString&)
{
    return EncodeLocal(QStringLiteral("[ar:A]\r\n[ti:B]\r\n[00:00.50]████\r\n"));
}

// The margin is taken when the karaoke page is left for the end animation
// page and that for the video page.
void WalkFromKaraokeToVideoPage(TForm21& form)
{
    ScriptedMessages answers;
    answers.Queue(MsgResult::No);
    form.ShowPage(15);
    form.NextButton(15)->click();
    ASSERT_EQ(form.CurrentPage(), 12);
    form.NextButton(12)->click();
    ASSERT_EQ(form.CurrentPage(), 14);
}

// A 440 Hz tone of the given length as a WAV file.
bool MakeTone(const QString& file, int seconds)
{
    return RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                 QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-ar", "44100", file})
           == 0;
}

} // namespace

using UserChoicesReachTheOutput = UserPathTest;

TEST_F(UserChoicesReachTheOutput, LyricsAndKaraoke)
{
    REQUIRE_FFMPEG();
    const QString music = dir + QStringLiteral("/song.wav");
    ASSERT_TRUE(MakeTone(music, 20));

    const LyricsCase cases[] = {
        // One karaoke row of eight blocks, each sung for 500 ms from 0.5 s.
        // At 2,520 ms four blocks and a little are sung: the left half takes
        // the karaoke page's single-voice colour, the rest the lyrics font's.
        {"karaoke", QStringLiteral("song.ksc"),
         [](const QString&) {
             return EncodeLocal(QStringLiteral("karaoke.add('00:00.500', '00:04.500', '████████', "
                                               "'500,500,500,500,500,500,500,500');\r\n"));
         },
         [](TForm21& form, TWizardSettings& s) {
             s.SetColor(&S::ColorBox6, RgbColor(0, 255, 255));  // "Single color:"
             s.SetValue(&S::SpinEdit20, 1);                      // "Display rows:"
             s.SetValue(&S::SpinEdit19, 30);                     // "Lyrics margins:"
             s.SetComboIndex(&S::ComboBox19, 0);                 // "Left-aligned"
             s.SetValue(&S::SpinEdit22, 12);                     // "First-line indent:"
             ChooseLyricColour(form, RgbColor(255, 255, 0));
         },
         62,
         [](const Bitmap& frame) {
             const QRect sung = BoxOfPixels(frame, IsCyan);
             const QRect unsung = BoxOfPixels(frame, IsYellow);
             ASSERT_FALSE(sung.isEmpty()) << "no sung characters";
             ASSERT_FALSE(unsung.isEmpty()) << "no unsung characters";
             // Sung on the left, unsung on the right, about half each.
             EXPECT_LT(sung.right(), unsung.left() + 3);
             EXPECT_NEAR(double(sung.width()) / unsung.width(), 1.0, 0.3);
             // Left-aligned at the indent (plus the outline's margin), and the
             // line's bottom the lyrics margin above the frame's bottom.
             EXPECT_NEAR(sung.left(), 12 + 2, 3);
             EXPECT_NEAR(VideoHeight - 1 - sung.bottom(), 30 + 2, 4);
             EXPECT_NEAR(sung.bottom(), unsung.bottom(), 1);
         }},
        // A synced line from 0.5 s, in the font size and colour chosen
        // through the lyrics font menu, its bottom SpinEdit19's 50 pixels up.
        {"synced", QStringLiteral("song.lrc"), OneSyncedLine,
         [](TForm21& form, TWizardSettings& s) {
             s.SetValue(&S::SpinEdit19, 50);
             form.Pages->ChooseFont = [](TFontSettings& f) {
                 f.Size = 28;
                 return true;
             };
             UseLyricFontMenu(*form.VideoPage, form.VideoPage->N33);
             ChooseLyricColour(form, RgbColor(255, 0, 255));
             WalkFromKaraokeToVideoPage(form);
         },
         49,
         [](const Bitmap& frame) {
             const QRect text = BoxOfPixels(frame, IsMagenta);
             ASSERT_FALSE(text.isEmpty()) << "no lyrics in the chosen colour";
             // 28 points at 96 dpi: blocks about 37 pixels high (16 points
             // would give about 21).
             EXPECT_GT(text.height(), 32);
             EXPECT_LT(text.height(), 48);
             EXPECT_NEAR(text.left() + text.right(), VideoWidth, 4) << "centred";
             EXPECT_NEAR(VideoHeight - 1 - text.bottom(), 50, 6);
         }},
        // The wizard on screen, minimised and restored after the margin was
        // taken: a restore is no new showing, so the margin stays the user's
        // (before, the show steps ran again and put back 40).
        {"synced, minimised and restored", QStringLiteral("song.lrc"), OneSyncedLine,
         [](TForm21& form, TWizardSettings& s) {
             ScriptedDialogs notices;  // the video page's notice about the graphics card, closed
             form.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
             s.SetValue(&S::SpinEdit19, 80);
             ChooseLyricColour(form, RgbColor(255, 0, 255));
             ASSERT_NO_FATAL_FAILURE(WalkFromKaraokeToVideoPage(form));
             form.showMinimized();
             ASSERT_TRUE(form.isMinimized());
             form.showNormal();
             ASSERT_FALSE(form.isMinimized());
         },
         49,
         [](const Bitmap& frame) {
             const QRect text = BoxOfPixels(frame, IsMagenta);
             ASSERT_FALSE(text.isEmpty()) << "no lyrics in the chosen colour";
             EXPECT_NEAR(VideoHeight - 1 - text.bottom(), 80, 6);
         }},
        // Two rows: while the female line is sung, the male line that begins
        // within three seconds waits below it. The female line's sung part
        // (and its singer label) take "Girls color:", the male line's label
        // "Single color:", the unsung blocks of both the lyrics font's colour.
        {"two singers", QStringLiteral("song.qzklok"), TwoSingersKaraoke,
         [](TForm21& form, TWizardSettings& s) {
             s.SetColor(&S::ColorBox8, RgbColor(0, 255, 255));  // "Girls color:"
             s.SetColor(&S::ColorBox6, RgbColor(255, 0, 255));  // "Single color:"
             s.SetValue(&S::SpinEdit20, 2);
             s.SetValue(&S::SpinEdit19, 20);
             s.SetValue(&S::SpinEdit21, 10);                     // "Line spacing:"
             ChooseLyricColour(form, RgbColor(255, 255, 0));
         },
         62,
         [](const Bitmap& frame) {
             const QRect girls = BoxOfPixels(frame, IsCyan);
             ASSERT_FALSE(girls.isEmpty()) << "the female line is not in its singer's colour";
             const QRect upperUnsung = BoxOfPixels(frame, IsYellow);
             const QRect male = BoxBelow(frame, girls.bottom() + 1, IsMagenta);
             ASSERT_FALSE(male.isEmpty()) << "no male line below the female one";
             const QRect lowerUnsung = BoxBelow(frame, girls.bottom() + 1, IsYellow);
             ASSERT_FALSE(lowerUnsung.isEmpty());
             // No male colour in the upper row, half of its blocks still unsung.
             EXPECT_TRUE(BoxBelow(frame, 0, IsMagenta).top() > girls.bottom());
             EXPECT_LT(upperUnsung.top(), girls.bottom()) << "the female line's second half is not unsung";
             // The rows: the lower line's bottom the margin (and its outline)
             // above the frame's bottom, the upper one the spacing (and both
             // outlines) above the lower one.
             EXPECT_NEAR(VideoHeight - 1 - lowerUnsung.bottom(), 20 + 2, 4);
             EXPECT_GE(lowerUnsung.top() - girls.bottom(), 10 + 4);
             EXPECT_LE(lowerUnsung.top() - girls.bottom(), 10 + 12);
         }},
    };

    for (const LyricsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWizard(TWizardMode::Video, 3, VideoWidth, VideoHeight, 2);
        const QString lyrics = dir + '/' + c.FileName;
        const QByteArray bytes = c.Bytes(dir);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(WriteTestFile(lyrics, bytes));
        TWizardPageVideo& page = *form->VideoPage;
        page.CheckBox20->setChecked(true);
        page.Edit13->setText(music);
        page.Ck30->setChecked(true);
        page.Edit14->setText(lyrics);
        ASSERT_NO_FATAL_FAILURE(c.Choose(*form, settings));
        for (const QString& old : QDir(dir).entryList({QStringLiteral("out.*")}, QDir::Files))
            QFile::remove(dir + '/' + old);

        const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; },
                                          [](TVideoFileOptions& o) {
                                              o.Width = VideoWidth;
                                              o.Height = VideoHeight;
                                              o.Fps = VideoFps;
                                              o.VideoKbps = 3000;
                                              o.AudioKbps = 128;
                                              o.SampleRate = 44100;
                                          });
        ASSERT_FALSE(video.isEmpty()) << messages.join(" | ").toStdString();
        EXPECT_FALSE(messages.filter(QStringLiteral("Video file is generated.")).isEmpty()) << messages.join(" | ").toStdString();
        const Bitmap frame = DecodeVideoFrame(video, VideoWidth, VideoHeight, dir, c.FrameIndex);
        ASSERT_FALSE(frame.IsEmpty());
        c.Check(frame);
    }
}

// Music far shorter than the video is repeated with its lyrics. Lyrics that
// are no lyrics the program reads are not repeated with it: copies of them
// would be headings over nothing, drawn as a stray "-" on every frame. The
// renderer is handed the user's file, which gives it no lyrics, the file
// stays as it is, and the video is made with the repeated music.
TEST_F(UserChoicesReachTheOutput, UnreadableLyricsOfRepeatedMusic)
{
    REQUIRE_FFMPEG();
    const QString music = dir + QStringLiteral("/short.wav");
    ASSERT_TRUE(MakeTone(music, 2));
    struct Case {
        const char* Name;
        QString FileName;
        QByteArray Bytes;
        std::function<void(const QString& repeated)> Check;
    };
    const Case cases[] = {
        {"karaoke", QStringLiteral("short.qzklok"), QByteArray("no karaoke here\r\n"),
         [](const QString& seen) {
             TqzKLOKRcd rcd;
             EXPECT_FALSE(LoadKLOKFile(rcd, seen));
         }},
        {"synced", QStringLiteral("short.lrc"), QByteArray("\x01\x02\x00\xff no lyrics\r\n", 16),
         [](const QString& seen) {
             TLRCList list;
             EXPECT_FALSE(ReadLrcFile(seen, list));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWizard(TWizardMode::Video, 4, 160, 120, 3);
        UsePlainFrames();
        // What the renderer is handed as the lyrics, read while it draws.
        QString lyricsSeen;
        QByteArray lyricsBytes;
        const auto plain = form->VideoPage->MakeFrameSource;
        form->VideoPage->MakeFrameSource = [&, plain](const TFrameSourceRequest& request) {
            lyricsSeen = request.LyricFile;
            lyricsBytes = ReadTestFile(request.LyricFile);
            return plain(request);
        };
        const QString lyrics = dir + '/' + c.FileName;
        ASSERT_TRUE(WriteTestFile(lyrics, c.Bytes));
        TWizardPageVideo& page = *form->VideoPage;
        page.CheckBox20->setChecked(true);
        page.Edit13->setText(music);
        page.Ck30->setChecked(true);
        page.Edit14->setText(lyrics);
        page.CheckBox27->setChecked(true);  // "Extend music by video"
        for (const QString& old : QDir(dir).entryList({QStringLiteral("out.*")}, QDir::Files))
            QFile::remove(dir + '/' + old);

        const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; },
                                          [](TVideoFileOptions& o) {
                                              o.Width = 160;
                                              o.Height = 120;
                                              o.Fps = 10;
                                              o.SampleRate = 44100;
                                          });
        ASSERT_FALSE(video.isEmpty()) << messages.join(" | ").toStdString();
        EXPECT_FALSE(messages.filter(QStringLiteral("Video file is generated.")).isEmpty()) << messages.join(" | ").toStdString();
        ASSERT_FALSE(lyricsSeen.isEmpty());
        EXPECT_EQ(QFileInfo(lyricsSeen).absoluteFilePath(), QFileInfo(lyrics).absoluteFilePath());
        const QString copy = dir + QStringLiteral("/seen") + QFileInfo(lyricsSeen).suffix().prepend('.');
        ASSERT_TRUE(WriteTestFile(copy, lyricsBytes));
        c.Check(copy);
        EXPECT_EQ(ReadTestFile(lyrics), c.Bytes) << "the user's file stays as it is";
        // The music was repeated: it lasts as long as the video, not 2 s.
        EXPECT_GT(DecodedAudioMs(video), 8000.0);
    }
}
