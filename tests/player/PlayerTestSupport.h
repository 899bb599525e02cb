#pragma once
// Albums for the renderer's tests, written by the enhanced wizard's own data
// file writer from solid-colour photos; header values the wizard's pages set
// (stereo, lyric fonts, karaoke layout) are then set in the written header.
// The wizard's settings first: their colour names would meet the probes'.
#include "enhanced/WizardSettings.h"

#include "player/AlbumRenderer.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/gl/GlTestSupport.h"

#include "album/AlbumModel.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedPackage.h"
#include "enhanced/EnhancedTables.h"
#include "gl/EglOffscreenTarget.h"
#include "platform/Folders.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPages.h"

#include <QCheckBox>
#include <QPushButton>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>

#include <cstring>
#include <functional>

// Colours of the test photos, in album order.
inline const QColor PhotoColours[] = {QColor(200, 30, 30), QColor(30, 180, 40), QColor(40, 60, 210),
                                      QColor(230, 200, 20)};

inline Bgr BgrOf(const QColor& c) { return Bgr{c.blue(), c.green(), c.red()}; }

// Pixels within tolerance of colour inside the rectangle.
inline int CountNear(const Bitmap& frame, QRect area, Bgr colour, int tolerance = 40)
{
    int n = 0;
    area = area.intersected(QRect(0, 0, frame.Width(), frame.Height()));
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (PixelNear(frame, x, y, colour, tolerance))
                ++n;
    return n;
}

// A song of a music list: ms of a WAV file, and its LRC lyrics.
struct TestSong {
    QString Name;    // the music file's base name
    int Ms;
    QByteArray Lrc;
};

// Pixels of a colour inside an area, and the width of the columns they
// spread over (a lyric line's width).
struct ColourSpread {
    int Pixels = 0;
    int Extent = 0;
};
inline ColourSpread SpreadOf(const Bitmap& frame, QRect area, Bgr colour)
{
    ColourSpread spread;
    area = area.intersected(QRect(0, 0, frame.Width(), frame.Height()));
    int left = area.right() + 1, right = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        const int n = CountNear(frame, QRect(x, area.top(), 1, area.height()), colour);
        spread.Pixels += n;
        if (n > 0) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    spread.Extent = right >= left ? right - left + 1 : 0;
    return spread;
}

// A layer at the anchor, shown from the album's start without an effect and
// hidden hideMs after it.
inline TSprinkleEntry AnchoredLayer(int anchor, int hideMs = 2500)
{
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.PosX = anchor;
    layer.Rcd.ShowTime = TimingAtStart;
    layer.Rcd.HideTime = TimingCustom;
    layer.Rcd.HideTimeValue = hideMs;
    layer.Rcd.ShowEff = 0;
    layer.Rcd.HideEff = 0;
    return layer;
}

class PlayerAlbumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("player"));
        program = dir + QStringLiteral("/program/");
        QDir().mkpath(program + QStringLiteral("Mask"));
        QDir().mkpath(program + QStringLiteral("Embellishment"));
        savedCount = PhotoCount;
        savedPhotos = Photos;
        SetPhotos(3);
        settings.SpinEdit1 = 160;
        settings.SpinEdit2 = 120;
        settings.SpinEdit3 = 100;
        settings.Rb6 = false;
        settings.Ck1 = false;
        settings.Ck12 = false;
    }
    void TearDown() override
    {
        PhotoCount = savedCount;
        Photos = savedPhotos;
    }

    // count photos of PhotoColours (or made by photo), shown 1 s, appearing
    // and hiding in 0.5 s.
    void SetPhotos(int count, const std::function<TPhotoHeader1(int)>& photo = {})
    {
        Photos.resize(static_cast<std::size_t>(std::max<int>(count, static_cast<int>(Photos.size()))));
        QStringList names;
        for (int i = 0; i < count; ++i) {
            Photos[static_cast<std::size_t>(i)] =
                photo ? photo(i) : SolidAlbumPhoto(320, 240, PhotoColours[i % 4], QStringLiteral("Photo %1").arg(i + 1));
            names << QStringLiteral("Photo %1").arg(i + 1);
        }
        PhotoCount = count;
        doc.SetPhotos(names);
        for (TPlaybackRow& row : doc.LV1) {
            row.Duration = QStringLiteral("1 s");
            row.ShowTM = QStringLiteral("0.5 s");
            row.HideTM = QStringLiteral("0.5 s");
            row.ShowEffect = QStringLiteral("Effect 0");
            row.HideEffect = QStringLiteral("Effect 0");
        }
    }

    // A picture file in the test folder.
    QString Picture(const QString& name, int w, int h, const QColor& colour, const char* format = "BMP")
    {
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(colour);
        const QString path = dir + '/' + name;
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    // A layer of the file at the top left, shown from the album's start
    // without an effect and kept for a minute.
    static TSprinkleEntry FileLayer(const QString& file)
    {
        TSprinkleEntry layer = AnchoredLayer(PosTopLeft, 60000);
        layer.Rcd.Ext.Set(SprinkleExt(file));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(file).size());
        layer.Caption = file;
        return layer;
    }

    // Writes the album data file for the video export (mode 1) with its
    // trailer; patch may change the header in the written file.
    QString WriteAlbum(const std::function<void(TAlbumInfoRcd&)>& patch = {}, int mode = 1)
    {
        TAlbumDataWriter writer(doc, settings);
        writer.ProgramFolder = program;
        writer.Screen = QSize(1920, 1080);
        const QString file = dir + QStringLiteral("/~album%1.dat").arg(++files);
        EXPECT_TRUE(writer.SaveAlbumInfo(file, mode)) << writer.ErrorText.toStdString();
        if (patch) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            TAlbumInfoRcd h{};
            EXPECT_EQ(f.read(reinterpret_cast<char*>(&h), sizeof h), qint64(sizeof h));
            patch(h);
            f.seek(0);
            f.write(reinterpret_cast<const char*>(&h), sizeof h);
        }
        QString why;
        EXPECT_TRUE(AppendAlbumDataTrailer(file, &why)) << why.toStdString();
        return file;
    }

    // A player package of the album (patch as in WriteAlbum).
    QString Package(const std::function<void(TAlbumInfoRcd&)>& patch = {}, const QString& name = "album.exe")
    {
        const QString dat = WriteAlbum(patch, 0);
        // The package writer appends its own trailer to the bare album data.
        QFile f(dat);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.resize(f.size() - 8));
        f.close();
        TEnhancedExePackage package;
        const QString exe = dir + '/' + name;
        EXPECT_TRUE(package.MakeExe(exe, QString(), dat)) << package.ErrorText.toStdString();
        return exe;
    }

    // The music page's lyric look (font size 28, bold, lyric colour lyric,
    // also the unsung karaoke colour) and the karaoke page's sung colour, in
    // one row 16 pixels above the bottom.
    void UseLyricLook(TColor lyric, TColor sung)
    {
        settings.SetComboText(&TWizardSettings::Cb11, QStringLiteral("28"));
        settings.SetChecked(&TWizardSettings::CheckBox2, true);
        settings.SetColor(&TWizardSettings::ColorBox2, lyric);
        settings.SetColor(&TWizardSettings::ColorBox6, sung);
        settings.SetValue(&TWizardSettings::SpinEdit20, 1);
        settings.SetValue(&TWizardSettings::SpinEdit19, 16);
    }

    // The album's music: musicMs of a WAV file, with its lyric file
    // lyricName (in the test folder) holding lyrics.
    void UseMusicWithLyrics(const QString& lyricName, const QByteArray& lyrics, int musicMs = 6000)
    {
        const QString music = dir + QStringLiteral("/song.wav");
        EXPECT_TRUE(WriteTestFile(music, MakeTestWavBytes(musicMs)));
        const QString lyricFile = dir + '/' + lyricName;
        EXPECT_TRUE(WriteTestFile(lyricFile, lyrics));
        doc.Lv2 = {MusicRowForFile(music, lyricFile)};
    }

    // The songs as the user adds them on the wizard's music page: picked with
    // "Add..." (each song's ".lrc" lies beside it, so the page takes it as
    // its lyrics), with "Random play music" and "When finished playing music
    // off exit" set by their boxes.
    void AddMusicOnThePage(const std::vector<TestSong>& songs, bool random, bool exitAfterMusic)
    {
        QStringList files;
        for (const TestSong& song : songs) {
            files << dir + '/' + song.Name + QStringLiteral(".wav");
            EXPECT_TRUE(WriteTestFile(files.back(), MakeTestWavBytes(song.Ms)));
            EXPECT_TRUE(WriteTestFile(dir + '/' + song.Name + QStringLiteral(".lrc"), song.Lrc));
        }
        doc.Lv2.clear();
        // The wizard fits the album's window to the screen: the test's size stays.
        const int width = settings.SpinEdit1, height = settings.SpinEdit2;
        TForm21 wizard;
        wizard.SetModel(&doc, &settings);
        wizard.ShowPage(6);
        TWizardPages& page = *wizard.Pages;
        page.ChooseFiles = [&](const QString&, const QString&) { return files; };
        page.Button6->click();
        for (const auto& [name, on] : {std::pair{"CheckBox6", random}, std::pair{"CheckBox14", exitAfterMusic}}) {
            auto* box = qobject_cast<QCheckBox*>(page.Binder.Control(QString::fromLatin1(name)));
            EXPECT_NE(box, nullptr) << name;
            if (box && box->isChecked() != on)
                box->click();
        }
        EXPECT_EQ(settings.CheckBox6, random);
        EXPECT_EQ(settings.CheckBox14, exitAfterMusic);
        EXPECT_EQ(doc.Lv2.size(), songs.size());
        for (const TMusicRow& row : doc.Lv2)
            EXPECT_TRUE(row.Lyrics.endsWith(QStringLiteral(".lrc"))) << row.Lyrics.toStdString();
        settings.SpinEdit1 = width;
        settings.SpinEdit2 = height;
    }

    // A package of the album cut short by three bytes, as runnable as a whole one.
    QString DamagedPackage()
    {
        const QString exe = Package();
        QByteArray bytes = ReadTestFile(exe);
        bytes.chop(3);
        const QString damaged = dir + QStringLiteral("/damaged.exe");
        EXPECT_TRUE(WriteTestFile(damaged, bytes));
        QFile::setPermissions(damaged, QFile::permissions(exe));
        return damaged;
    }

    QString dir, program;
    TEnhancedDocument doc;
    TWizardSettings settings;
    int files = 0;
    int savedCount = 0;
    std::vector<TPhotoHeader1> savedPhotos;
};

// A renderer set up offscreen on an album file, at the album's size (or
// scale times it).
struct RenderedAlbum {
    EglOffscreenTarget Target;   // outlives the renderer bound to it
    TAlbumRenderer Renderer;

    ::testing::AssertionResult Open(const QString& file, int scale = 1,
                                    const std::function<void(TAlbumRenderSettings&)>& settings = {})
    {
        if (settings)
            settings(Renderer.Settings);
        if (!Renderer.Load(file))
            return ::testing::AssertionFailure() << Renderer.Reason.toStdString();
        if (!Target.Create(Renderer.WindowWidth() * scale, Renderer.WindowHeight() * scale))
            return ::testing::AssertionFailure() << Target.ErrorText.toStdString();
        if (!Renderer.SetUp(Target))
            return ::testing::AssertionFailure() << Renderer.ErrorText.toStdString();
        return ::testing::AssertionSuccess();
    }
    // Frames on the export clock at 25 frames a second up to and including
    // the one at ms; the last one read back.
    ::testing::AssertionResult FrameAt(int ms, Bitmap& frame, int rate = 25)
    {
        for (; next <= TAlbumRenderer::FrameCountFor(ms, rate) ; ++next)
            if (!Renderer.RenderFrameAt(TAlbumRenderer::FrameTimeMs(next, rate)))
                return ::testing::AssertionFailure() << Renderer.ErrorText.toStdString();
        if (!Renderer.ReadFrame(frame))
            return ::testing::AssertionFailure() << Renderer.ErrorText.toStdString();
        return ::testing::AssertionSuccess();
    }
    int next = 0;
};
