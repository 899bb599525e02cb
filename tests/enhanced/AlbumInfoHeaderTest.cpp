/*
 * Builds album headers from small, fully specified inputs and checks what lands in them, from
 * single fields up to the raw bytes. TSmallAlbum holds wizard settings and measured inputs that a
 * test adjusts before calling Fill, which runs FillAlbumInfo and hands back the record and, on
 * request, the effects. Effects carry what the fill wants done elsewhere, such as unticking a
 * switch or storing depth percentages, and take hold only through ApplyAlbumInfoPageChanges or
 * StoreStereoDepths. Pure helpers such as GradientCorners and VideoWindowSize are called directly
 * with tables of cases. The last two tests use real files, and one of them also writes registry
 * values, which it deletes again.
 */
#include "enhanced/AlbumInfoHeader.h"

#include "album/Settings.h"
#include "platform/TextCodec.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

namespace {

using S = TWizardSettings;

// Copies the record's memory as it stands, padding included, so byte comparisons also depend on
// every gap having a fixed value.
QByteArray Bytes(const TAlbumInfoRcd& rcd)
{
    return QByteArray(reinterpret_cast<const char*>(&rcd), sizeof rcd);
}

// The rows of 16 bytes that hold anything but zeros, as "offset: hex": a
// compact picture of a mostly empty 30,896-byte header.
QString NonZeroRows(const QByteArray& bytes)
{
    QString out;
    // The header size divides evenly into 1931 rows. For another size, mid() would return a
    // shorter last row, and comparing the zero count with the row's own length would still work.
    for (int row = 0; row < bytes.size(); row += 16) {
        const QByteArray line = bytes.mid(row, 16);
        if (line.count('\0') == line.size())
            continue;
        out += QString::number(row) + ": " + QString::fromLatin1(line.toHex(' ')) + "\n";
    }
    return out;
}

// Exists is set to true here. A test that needs a missing file clears the flag afterwards, which
// leaves size and kind filled in and so shows that the fill ignores them.
TMediaFacts Media(const char* path, std::uint32_t size, int kind, int delay = 0, int w = 0, int h = 0)
{
    return TMediaFacts{QString::fromUtf8(path), true, size, kind, delay, w, h};
}

// A small album: two photos, everything else as the wizard starts, a few
// switches changed so that most groups of fields show up.
struct TSmallAlbum {
    // Both members are open to the tests: each one changes just the fields it is about and then
    // calls Fill, so the rest keeps the values set below.
    S Settings;
    TAlbumInfoInputs In;

    TSmallAlbum()
    {
        Settings.SetText(&S::Edit1, "Trip");
        Settings.SetChecked(&S::Ck1, true);
        // Nothing has to exist at these paths. What the fill knows about a file comes from the
        // facts put into In further down, which repeat the same paths.
        Settings.SetText(&S::Edit2, "/p/Loading animation/08.gif");
        Settings.SetText(&S::Edit3, "/p/Start animation/a_64x32_100.jpg");
        Settings.SetChecked(&S::CK8, true);
        // The upper-case ending is deliberate test data: the golden rows show the path stored with
        // its case kept, while extensions are stored in lower case.
        Settings.SetText(&S::Edit4, "/p/Background/b.GIF");
        Settings.SetChecked(&S::ChkGreen3D, true);
        Settings.SetChecked(&S::Ck13, true);
        In.PhotoCount = 2;
        In.Loading = Media("/p/Loading animation/08.gif", 0x100, MediaKindGif);
        In.StartAnim = Media("/p/Start animation/a_64x32_100.jpg", 0x200, MediaKindJpeg, 100, 64, 32);
        In.Background = Media("/p/Background/b.GIF", 0x300, MediaKindGif);
        In.MusicFontSize = 16;
        // The font has no name, and the header then gets "Tahoma". Size 16 becomes the height -21
        // in the golden rows.
        In.OverlayFont = TDocumentFont{QString(), 16, WizardColors::Red, true};
        In.LayerCount = 3;
        In.MusicCount = 1;
        In.MaskCount = 1;
        In.StartAddScene._3DSetCnt = 1;
        // Value-initialised, so that the event fields not set below are zero, as the golden rows
        // expect.
        TSceneEventRcd e{};
        e.PhotoIndex = 1;
        e.Kind = SceneEventStart;
        In.SceneEvents.push_back(e);
        // One size for the one scene file; 0x1234 is easy to spot as "34 12" in the little-endian
        // rows.
        In.SceneFileSizes.push_back(0x1234);
    }

    TAlbumInfoRcd Fill(TAlbumInfoEffects* effects = nullptr)
    {
        TAlbumInfoRcd rcd;
        // FillAlbumInfo needs somewhere to write its effects even when the test does not want
        // them, so a local takes them and is copied out only on request. A caller's old effects
        // are replaced as a whole, which lets one variable serve several fills.
        TAlbumInfoEffects e;
        FillAlbumInfo(Settings, In, rcd, e);
        if (effects)
            *effects = e;
        return rcd;
    }
};

TEST(AlbumInfoHeaderTest, SmallHeaderMatchesItsGoldenBytes)
{
    // Pins the on-disk layout. Numbers are little-endian and strings are a length byte followed by
    // their characters: "04 54 72 69 70" is the caption "Trip", "20 03 00 00" is 800 and "eb ff ff
    // ff" is -21.
    TSmallAlbum album;
    const TAlbumInfoRcd rcd = album.Fill();
    // Stops at once when the size is wrong, since the rows would then be shifted and the long
    // comparison below would say little.
    ASSERT_EQ(Bytes(rcd).size(), AlbumInfoSize);
    const char* golden =
        // "MAZQ", version 256, caption "Trip"
        "0: 4d 41 5a 51 00 01 04 54 72 69 70 00 00 00 00 00\n"
        // window and view 800 x 600; full-screen switching allowed
        "96: 00 00 00 00 00 00 00 00 00 00 00 00 20 03 00 00\n"
        "112: 58 02 00 00 20 03 00 00 58 02 00 00 00 00 01 00\n"
        // 2 photos, 1 mask, white background; loading animation shown, 0x100 bytes, kind 2
        "128: 02 00 00 00 01 00 00 00 ff ff ff 00 01 00 00 00\n"
        "144: 00 01 00 00 02 00 00 00 00 00 00 00 00 00 00 00\n"
        // vertical gradient corners: yellow, yellow, red, red; picture shown, 0x300 bytes, kind 2
        "160: 00 00 00 00 00 00 00 00 ff ff 00 00 ff ff 00 00\n"
        "176: ff 00 00 00 ff 00 00 00 01 00 00 00 00 03 00 00\n"
        "192: 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        // stretched, type 4; start animation shown on white, ".jpg", 0x200 bytes, 100 ms, 64 x 32
        "208: 01 04 01 00 ff ff ff 00 00 04 2e 6a 70 67 00 00\n"
        "224: 00 02 00 00 64 00 00 00 20 00 00 00 40 00 00 00\n"
        // caption shown, one music, photo names shown, lyrics font "Tahoma"
        "256: 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00\n"
        "272: 00 01 00 00 00 00 00 00 00 00 00 00 00 06 54 61\n"
        "288: 68 6f 6d 61 00 00 00 00 00 00 00 00 00 00 00 00\n"
        // lyrics 16 pt, yellow, stroked red 1 px; one cube among 6 objects
        "336: 00 00 00 00 00 00 00 00 00 00 00 00 10 00 00 00\n"
        "352: ff ff 00 00 00 01 00 00 ff 00 00 00 01 00 00 01\n"
        "368: 00 00 00 00 06 00 00 00 00 00 00 00 01 00 00 00\n"
        // 3 layers; overlay font "Tahoma", height -21, red, bold; outline width 1
        "384: 03 00 00 00 00 00 06 54 61 68 6f 6d 61 00 00 00\n"
        "448: 00 00 00 00 eb ff ff ff ff 00 00 00 01 00 00 00\n"
        "464: 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00\n"
        // background and start animation paths
        "480: 00 00 13 2f 70 2f 42 61 63 6b 67 72 6f 75 6e 64\n"
        "496: 2f 62 2e 47 49 46 00 00 00 00 00 00 00 00 00 00\n"
        "736: 00 00 22 2f 70 2f 53 74 61 72 74 20 61 6e 69 6d\n"
        "752: 61 74 69 6f 6e 2f 61 5f 36 34 78 33 32 5f 31 30\n"
        "768: 30 2e 6a 70 67 00 00 00 00 00 00 00 00 00 00 00\n"
        // karaoke: "Tahoma", -21 px, yellow, stroked 1 px red; sung blue/white,
        // fuchsia/white, green/white; 2 rows, margin 40, spacing 6, indents -36 and 36, centred
        "992: 00 00 00 00 06 54 61 68 6f 6d 61 00 00 00 00 00\n"
        "1056: 00 00 00 00 eb ff ff ff ff ff 00 00 00 01 01 00\n"
        "1072: ff 00 00 00 00 00 ff 00 ff ff ff 00 ff 00 ff 00\n"
        "1088: ff ff ff 00 00 80 00 00 ff ff ff 00 02 00 00 00\n"
        "1104: 28 00 00 00 06 00 00 00 dc ff ff ff 01 00 00 00\n"
        "1120: 24 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00\n"
        // one scene file of 0x1234 bytes; one scene event (photo 1, scene starts)
        "1136: 01 00 00 00 34 12 00 00 00 00 00 00 00 00 00 00\n"
        "5136: 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00\n"
        "5152: 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00\n"
        // the start animation's additional scene: one text line set
        "30448: 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00\n"
        // red-green stereo
        "30816: 00 00 00 00 00 ff 00 00 00 00 00 00 00 00 00 00\n";
    // A row left out of the golden text is a claim as well: its 16 bytes must be zero. A stray
    // value anywhere adds a row and fails the test, and a new field that is set for this album
    // needs its row added here.
    EXPECT_EQ(NonZeroRows(Bytes(rcd)).toStdString(), golden);
}

TEST(AlbumInfoHeaderTest, RecordRoundTripsThroughBytes)
{
    TSmallAlbum album;
    const TAlbumInfoRcd rcd = album.Fill();
    const QByteArray bytes = Bytes(rcd);
    TAlbumInfoRcd back;
    // Copying raw bytes into a record is valid only while the type stays trivially copyable, so a
    // member that owns memory, such as a QString, must not be added to it.
    std::memcpy(&back, bytes.constData(), sizeof back);
    EXPECT_EQ(Bytes(back), bytes);
    // The fields checked here lie far apart, from the caption in the first row to the additional
    // scene near the end, so a shift in between would show.
    EXPECT_EQ(back.Caption.Get(), "Trip");
    EXPECT_EQ(back.StartAnimExt.Get(), ".jpg");
    EXPECT_EQ(back.SceneEvents[0].Kind, SceneEventStart);
    EXPECT_EQ(back.StartScene._3DSetCnt, 1);
}

TEST(AlbumInfoHeaderTest, CaptionIsCutToItsBytesOnACharacterBoundary)
{
    struct TCase {
        const char* Name;
        QString Caption;
        QString Stored;
    };
    // This character takes two bytes in the header's text encoding, not the three it has in UTF-8.
    // That is why 60 of them, 120 bytes, are cut to 50.
    const QString han = QString::fromUtf8("相");
    // The third case is the one that matters: 99 bytes plus a two-byte character make 101, and
    // cutting at 100 would leave half a character. The whole character goes and 99 bytes remain.
    const TCase cases[] = {
        {"ascii", QString(120, u'a'), QString(100, u'a')},
        {"two-byte characters", han.repeated(60), han.repeated(50)},
        {"split character dropped", QString(99, u'b') + han, QString(99, u'b')},
        {"fits", QStringLiteral("Trip"), QStringLiteral("Trip")},
    };
    for (const auto& c : cases) {
        TSmallAlbum album;
        album.Settings.SetText(&S::Edit1, c.Caption);
        const TAlbumInfoRcd rcd = album.Fill();
        EXPECT_EQ(rcd.Caption.Get(), c.Stored) << c.Name;
        // The length byte is checked apart from the text, as decoding alone might hide a dangling
        // half character.
        EXPECT_LE(rcd.Caption.Len, 100) << c.Name;
    }
}

TEST(AlbumInfoHeaderTest, GradientCornersFollowTheKind)
{
    // Four distinct values, so that each expected corner shows which colour it was taken from.
    const TColor c[4] = {1, 2, 3, 4};
    struct TCase {
        int Kind;
        TColor Corners[4];  // bottom-left, bottom-right, top-right, top-left
    };
    // Kind 0 runs from the first colour on the left to the second on the right, and kind 1 from
    // the first at the top to the second at the bottom. Kind 2 gives each corner its own colour,
    // clockwise from the top left. With -1 the colours are passed through in the order given.
    const TCase cases[] = {
        {0, {1, 2, 2, 1}},
        {1, {2, 2, 1, 1}},
        {2, {4, 3, 2, 1}},
        {-1, {1, 2, 3, 4}},
    };
    for (const auto& t : cases) {
        TColor corners[4];
        GradientCorners(t.Kind, c, corners);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(corners[i], t.Corners[i]) << "kind " << t.Kind << " corner " << i;
    }
}

TEST(AlbumInfoHeaderTest, BackgroundTypeAndStageStyle)
{
    struct TCase {
        const char* Name;
        bool Gradient, Drifting, Picture, FileThere;
        int Layout;
        int Type;
        int StageStyle;  // with "Extensible Style 2" chosen
    };
    // A picture's type is 3 plus its layout, so layouts 0, 1 and 2 give 3, 4 and 5. Without a
    // picture the type is 0, or 1 for a gradient and 2 for a drifting one. The stage style follows
    // the picture switch alone, so it stays 2 when the picture's file is missing.
    const TCase cases[] = {
        {"plain", false, false, false, true, 1, 0, 0},
        {"drift alone is plain", false, true, false, true, 1, 0, 0},
        {"gradient", true, false, false, true, 1, 1, 0},
        {"drifting gradient", true, true, false, true, 1, 2, 0},
        {"centred picture", false, false, true, true, 0, 3, 2},
        {"stretched picture", false, false, true, true, 1, 4, 2},
        {"tiled picture", false, false, true, true, 2, 5, 2},
        {"missing picture falls back to plain", false, false, true, false, 2, 0, 2},
    };
    for (const auto& c : cases) {
        TSmallAlbum album;
        S& s = album.Settings;
        s.SetComboIndex(&S::ComboBox26, 2);
        // Assigned directly instead of through SetChecked, so that the three switches hold exactly
        // the combination of the case.
        s.Ck11 = c.Gradient;
        s.Ck10 = c.Drifting;
        s.Ck12 = c.Picture;
        s.SetComboIndex(&S::ComboBox1, c.Layout);
        album.In.Background.Exists = c.FileThere;
        const TAlbumInfoRcd rcd = album.Fill();
        EXPECT_EQ(rcd.BackgroundType, c.Type) << c.Name;
        EXPECT_EQ(rcd.ShowBackPicture, c.Picture && c.FileThere ? 1 : 0) << c.Name;
        EXPECT_EQ(rcd.StageStyle, c.StageStyle) << c.Name;
        // The path is stored even when no picture is shown or its file is missing, so readers of
        // the header must go by ShowBackPicture and not by a non-empty path.
        EXPECT_EQ(rcd.BackPictureFile.Get(), album.In.Background.Path) << c.Name;
        if (!rcd.ShowBackPicture) {
            EXPECT_EQ(rcd.BackPictureSize, 0u) << c.Name;
        }
    }
}

TEST(AlbumInfoHeaderTest, ViewSizeRoundsHalvesToEven)
{
    struct TCase {
        int W, H, Percent, ViewW, ViewH;
    };
    // The 400.5 case tells this rounding from rounding halves up, which would give 401, and the
    // 301.5 case tells it from cutting off, which would give 301.
    const TCase cases[] = {
        {800, 600, 100, 800, 600},
        {801, 603, 50, 400, 302},  // 400.5 -> 400, 301.5 -> 302
        {1024, 768, 33, 338, 253}, // 337.92 -> 338, 253.44 -> 253
        {20, 15, 10, 2, 2},        // 1.5 -> 2
    };
    for (const auto& c : cases) {
        TSmallAlbum album;
        album.Settings.SetValue(&S::SpinEdit1, c.W);
        album.Settings.SetValue(&S::SpinEdit2, c.H);
        album.Settings.SetValue(&S::SpinEdit3, c.Percent);
        const TAlbumInfoRcd rcd = album.Fill();
        EXPECT_EQ(rcd.ViewWidth, c.ViewW) << c.W << "x" << c.H << " " << c.Percent;
        EXPECT_EQ(rcd.ViewHeight, c.ViewH) << c.W << "x" << c.H << " " << c.Percent;
    }
}

TEST(AlbumInfoHeaderTest, VideoWindowSizeDoublesAndFitsTheScreen)
{
    struct TCase {
        const char* Name;
        int W, H;
        bool AntiAlias, InWindow;
        QSize Screen;
        int OutW, OutH;
        bool Supersampled, Reduced;
    };
    // A width of 640 is kept while 600 is doubled. In the fifth case 480 x 576 becomes 960 x 1152,
    // which is too high for 720 lines, so the width shrinks in proportion: 960 x 720 / 1152 = 600.
    // In the fourth, 1200 x 600 is limited by the width: 600 x 1024 / 1200 = 512.
    const TCase cases[] = {
        {"no anti-aliasing", 352, 288, false, true, {1920, 1080}, 352, 288, false, false},
        {"640 is not doubled", 640, 480, true, true, {1920, 1080}, 640, 480, false, false},
        {"doubled, fits", 352, 288, true, true, {1920, 1080}, 704, 576, true, false},
        {"too wide, width fills", 600, 300, true, true, {1024, 768}, 1024, 512, true, true},
        {"too high, height fills", 480, 576, true, true, {1280, 720}, 600, 720, true, true},
        {"not in a window: no reduction", 480, 576, true, false, {1280, 720}, 960, 1152, true, false},
    };
    for (const auto& c : cases) {
        const TVideoWindowSize v = VideoWindowSize(c.W, c.H, c.AntiAlias, c.InWindow, c.Screen);
        EXPECT_EQ(v.Width, c.OutW) << c.Name;
        EXPECT_EQ(v.Height, c.OutH) << c.Name;
        EXPECT_EQ(v.Supersampled, c.Supersampled) << c.Name;
        EXPECT_EQ(v.Reduced, c.Reduced) << c.Name;
    }
}

TEST(AlbumInfoHeaderTest, VideoModeRules)
{
    TSmallAlbum album;
    S& s = album.Settings;
    // The reset comes before the setters below, so that the values chosen here are the ones the
    // fill sees; the caption and its switch are therefore set again.
    s.ResetForMode(TWizardMode::Video);
    s.SetText(&S::Edit1, "Trip");
    s.SetChecked(&S::Ck1, true);
    s.SetChecked(&S::Rb6, true);
    // The start animation is on, so the zero StartAnimSize expected below comes from its kind and
    // not from a switch that is off.
    s.SetChecked(&S::CK8, true);
    s.SetChecked(&S::Ck17, true);  // photo sounds follow
    s.SetValue(&S::SpinEdit9, 480);
    s.SetValue(&S::SpinEdit10, 576);
    s.SetValue(&S::SpinEdit3, 50);
    s.SetChecked(&S::CheckBox23, true);
    // The write target is an input of its own, separate from the mode of the settings; the media
    // kinds test sets it on an album whose mode was not changed.
    album.In.VideoWrite = true;
    album.In.Screen = QSize(1280, 720);
    album.In.OverlayFont.Size = 16;
    album.In.ScreenPixelsPerInch = 96;
    album.In.Background = Media("/p/bg.qzv", 5000, MediaKindQzv);
    album.In.StartAnim = Media("/p/start.qzv", 6000, MediaKindQzv);
    // Differs from the yellow "Tahoma" lyrics of the golden header in name, size and colour, so it
    // is clear which page the lyrics font was taken from.
    album.In.VideoLyricFont = TDocumentFont{"Arial", 20, WizardColors::Blue, false, true};

    TAlbumInfoEffects effects;
    const TAlbumInfoRcd rcd = album.Fill(&effects);
    // 480 x 576 is doubled to 960 x 1152 and then reduced to the height of the 1280 x 720 screen.
    // The view is half of the reduced window, 300 x 360, not half of the size entered.
    EXPECT_EQ(rcd.WindowWidth, 600);
    EXPECT_EQ(rcd.WindowHeight, 720);
    EXPECT_EQ(rcd.ViewWidth, 300);
    EXPECT_EQ(rcd.ViewHeight, 360);
    EXPECT_TRUE(effects.ResampleFrames);
    EXPECT_EQ(effects.AlbumWidth, 600);
    EXPECT_EQ(effects.AlbumHeight, 720);
    // The overlay text is scaled with the window so that it keeps its proportion to the picture.
    // The effects carry the new size, and the header holds the height worked out from it.
    EXPECT_EQ(effects.OverlayFontSize, 20);  // 16 x 600 / 480
    EXPECT_EQ(rcd.OverlayFontHeight, FontHeightOfSize(20, 96));
    // The inputs still have a caption, a loading animation and one music file. A video write drops
    // all three and asks for the matching page changes through the effects.
    EXPECT_EQ(rcd.ShowCaption, 0);
    EXPECT_TRUE(effects.UncheckCk1);
    EXPECT_EQ(rcd.FullScreen, 0);
    EXPECT_EQ(rcd.ShowLoading, 0);
    EXPECT_EQ(rcd.LoadingSize, 0u);
    EXPECT_TRUE(effects.UncheckCk7);
    EXPECT_EQ(rcd.MusicCount, 0);
    EXPECT_TRUE(effects.ClearMusicList);
    EXPECT_EQ(rcd.PlayPhotoSounds, 0);
    // For a video write, a qzv background is stored as a video with size 0, while its path is
    // kept.
    EXPECT_EQ(rcd.BackPictureKind, MediaKindVideo);
    EXPECT_EQ(rcd.BackPictureSize, 0u);
    EXPECT_EQ(rcd.BackPictureFile.Get(), "/p/bg.qzv");
    EXPECT_EQ(rcd.StartAnimSize, 0u);
    // Lyrics come from the video page.
    EXPECT_EQ(rcd.LyricFontName.Get(), "Arial");
    // 20 pt at 96 pixels per inch is 26.67 pixels, rounded to 27 and stored negative. The karaoke
    // font gets the same value.
    EXPECT_EQ(rcd.LyricFontSize, -27);
    EXPECT_EQ(rcd.LyricColor, WizardColors::Blue);
    EXPECT_EQ(rcd.LyricStyle, 2);
    EXPECT_EQ(rcd.KaraokeFontName.Get(), "Arial");
    EXPECT_EQ(rcd.KaraokeFontHeight, -27);
    EXPECT_EQ(rcd.LyricOutline, 1);
    EXPECT_EQ(rcd.LyricOutlineColor, s.ColorBox5);

    // Until this call the settings still have both ticks; the fill only reports that they should
    // go.
    ApplyAlbumInfoPageChanges(s, effects);
    EXPECT_FALSE(s.Ck1);
    EXPECT_FALSE(s.Ck7);
}

TEST(AlbumInfoHeaderTest, StoredMediaKindsDependOnTheWrite)
{
    struct TCase {
        const char* Name;
        bool VideoWrite;
        int Kind;
        std::uint32_t StartSize, BackSize;
        int BackKind;
    };
    // A size of 0 goes with media stored as video. Only qzv depends on the target: in a package it
    // keeps its size and kind, in a video write it counts as video.
    const TCase cases[] = {
        {"package, gif", false, MediaKindGif, 100, 100, MediaKindGif},
        {"package, video", false, MediaKindVideo, 0, 0, MediaKindVideo},
        {"package, qzv", false, MediaKindQzv, 100, 100, MediaKindQzv},
        {"video, qzv", true, MediaKindQzv, 0, 0, MediaKindVideo},
        {"video, video", true, MediaKindVideo, 0, 0, MediaKindVideo},
    };
    for (const auto& c : cases) {
        TSmallAlbum album;
        album.In.VideoWrite = c.VideoWrite;
        // The ending ".x" says nothing about the format, so the expected values can come only from
        // the kind in the facts.
        album.In.StartAnim = Media("/p/s.x", 100, c.Kind);
        album.In.Background = Media("/p/b.x", 100, c.Kind);
        const TAlbumInfoRcd rcd = album.Fill();
        EXPECT_EQ(rcd.StartAnimSize, c.StartSize) << c.Name;
        EXPECT_EQ(rcd.BackPictureSize, c.BackSize) << c.Name;
        EXPECT_EQ(rcd.BackPictureKind, c.BackKind) << c.Name;
    }
}

TEST(AlbumInfoHeaderTest, MissingFilesClearTheirSwitches)
{
    TSmallAlbum album;
    // A caption of nothing but spaces counts as no caption, although its switch is on.
    album.Settings.SetText(&S::Edit1, "   ");
    album.In.Loading.Exists = false;
    album.In.StartAnim.Exists = false;
    TAlbumInfoEffects effects;
    const TAlbumInfoRcd rcd = album.Fill(&effects);
    EXPECT_EQ(rcd.ShowCaption, 0);
    EXPECT_EQ(rcd.ShowLoading, 0);
    EXPECT_EQ(rcd.LoadingSize, 0u);
    // The loading kind is cleared along with the size, even though the facts still name a gif of
    // 0x100 bytes.
    EXPECT_EQ(rcd.LoadingKind, 0);
    EXPECT_EQ(rcd.ShowStartAnim, 0);
    EXPECT_EQ(rcd.StartAnimSize, 0u);
    EXPECT_EQ(rcd.StartAnimHasScene, 0);
    EXPECT_TRUE(effects.UncheckCk1 && effects.UncheckCk7 && effects.UncheckCK8);
    // The fill itself changes nothing; the caller applies the changes.
    EXPECT_TRUE(album.Settings.Ck1 && album.Settings.Ck7 && album.Settings.CK8);
    ApplyAlbumInfoPageChanges(album.Settings, effects);
    EXPECT_FALSE(album.Settings.Ck1 || album.Settings.Ck7 || album.Settings.CK8);
}

TEST(AlbumInfoHeaderTest, AdditionalStartSceneNeedsItsEntryAndFile)
{
    struct TCase {
        const char* Name;
        bool Shown;
        int Index;
        bool FileThere;
        bool HasScene;
    };
    // Three things must hold together: the start animation is shown, an entry after the first is
    // chosen, and the scene's file exists. Each of the other cases breaks just one of them.
    const TCase cases[] = {
        {"chosen", true, 2, true, true},
        {"first entry means none", true, 0, true, false},
        {"file missing", true, 2, false, false},
        {"start animation off", false, 2, true, false},
    };
    for (const auto& c : cases) {
        TSmallAlbum album;
        album.Settings.CK8 = c.Shown;
        album.Settings.ListBox1ItemIndex = c.Index;
        album.In.StartScene = Media("/p/Additional scenes/Cube.QZ3DS", 777, MediaKindBmp);
        album.In.StartScene.Exists = c.FileThere;
        const TAlbumInfoRcd rcd = album.Fill();
        EXPECT_EQ(rcd.StartAnimHasScene, c.HasScene ? 1 : 0) << c.Name;
        // Without a scene, size and extension are emptied too, so no leftovers of an unused file
        // reach the header. With one, ".QZ3DS" is stored in lower case.
        EXPECT_EQ(rcd.StartSceneSize, c.HasScene ? 777u : 0u) << c.Name;
        EXPECT_EQ(rcd.StartSceneExt.Get(), c.HasScene ? QString(".qz3ds") : QString()) << c.Name;
    }
}

TEST(AlbumInfoHeaderTest, StereoPasswordAndDepths)
{
    // The first ticked box wins, in the order of the header's table.
    struct TStereo {
        std::vector<bool S::*> Ticked;
        std::int32_t Mode;
    };
    // Each pair ticks two boxes, which shows the precedence between them: green wins over yellow,
    // yellow over left-right, and left-right over top-bottom. The last row ticks only the lowest
    // of these, and the first ticks none and gives 0.
    const TStereo stereo[] = {
        {{}, 0},
        {{&S::ChkBlue3D, &S::ChkTB3D}, 0xFF0000},
        {{&S::ChkGreen3D, &S::ChkYellow3D}, 0x00FF00},
        {{&S::ChkYellow3D, &S::ChkLR3D}, 0x0000FF},
        {{&S::ChkLR3D, &S::ChkTB3D}, 0xFF00FF},
        {{&S::ChkTB3D}, 0xF0000F},
    };
    for (const auto& t : stereo) {
        S s;
        // Cleared explicitly, so that the result depends on the ticked list alone and not on the
        // state a new settings object starts with.
        s.ChkGreen3D = false;
        for (auto m : t.Ticked)
            s.*m = true;  // bypasses the group rule, as a hand-made template could
        EXPECT_EQ(StereoModeOf(s), t.Mode);
    }

    struct TPassword {
        bool Checked;
        int Mode;  // BitBtn55Tag
        std::int32_t Has, Code;
    };
    // The code is stored only when the box is ticked and the mode is 0. In mode 1 the header is
    // marked as a screen saver, and the password is dropped although the box is ticked.
    const TPassword passwords[] = {{true, 0, 1, 4711}, {true, 1, 0, 0}, {false, 0, 0, 0}};
    for (const auto& p : passwords) {
        TSmallAlbum album;
        album.Settings.CheckBox28 = p.Checked;
        album.Settings.BitBtn55Tag = p.Mode;
        album.In.PasswordCode = 4711;
        const TAlbumInfoRcd rcd = album.Fill();
        EXPECT_EQ(rcd.HasPassword, p.Has);
        EXPECT_EQ(rcd.PasswordCode, p.Code);
        EXPECT_EQ(rcd.IsScreenSaver, p.Mode);
    }

    TSmallAlbum album;
    TAlbumInfoEffects effects;
    TAlbumInfoRcd rcd = album.Fill(&effects);
    // With the depths left at their defaults the header holds zeros and no custom flag, while the
    // effects report 100 percent for each depth.
    EXPECT_EQ(rcd.CustomDepths, 0);
    EXPECT_EQ(rcd.BackDepth, 0);
    EXPECT_EQ(rcd.SceneDepth, 0);
    for (int percent : effects.DepthPercent)
        EXPECT_EQ(percent, 100);

    // One changed depth sets the flag, and the others are then written with their default values
    // instead of zeros. Depths are stored times 10,000, so -2.6 becomes -26000, which is 200
    // percent of the default -1.3.
    album.In.Depths.Photo = -2.6f;
    rcd = album.Fill(&effects);
    EXPECT_EQ(rcd.CustomDepths, 1);
    EXPECT_EQ(rcd.BackDepth, -5000);
    EXPECT_EQ(rcd.PhotoDepth, -26000);
    EXPECT_EQ(rcd.SprinkleDepth, 15000);
    EXPECT_EQ(rcd.LyricDepth, 1000);
    EXPECT_EQ(rcd.SceneDepth, 1300);
    EXPECT_EQ(effects.DepthPercent[1], 200);
    EXPECT_EQ(effects.DepthPercent[0], 100);
}

TEST(AlbumInfoHeaderTest, SceneTablesAreBoundedByTheirSlots)
{
    TSmallAlbum album;
    // Both counts must stay above the slot constants. If the tables grow past 1200 files or 1500
    // events, these numbers have to grow as well, or the limits are no longer exercised.
    album.In.SceneFileSizes.assign(1200, 7);
    album.In.SceneEvents.resize(1500);
    album.In.SceneEvents.back().Kind = SceneEventEnd;
    const TAlbumInfoRcd rcd = album.Fill();
    EXPECT_EQ(rcd.SceneFileCount, AlbumInfoSceneFileSlots);
    // The last slot must be filled, which rules out a limit that stops one entry too early.
    EXPECT_EQ(rcd.SceneFileSizes[AlbumInfoSceneFileSlots - 1], 7u);
    EXPECT_EQ(rcd.SceneEventCount, AlbumInfoSceneEventSlots);
    EXPECT_EQ(rcd.StageStyle, 0);  // the bytes after the tables are untouched
}

TEST(AlbumInfoHeaderTest, FontHeightsAndExtensions)
{
    struct TFont {
        int Size, Ppi, Height;
    };
    // The height is size x ppi / 72, rounded and negated: 16 at 96 gives 21.33, so -21, and at 120
    // gives 26.67, so -27. A negative size is taken as a height already and passes unchanged, and
    // zero stays zero.
    const TFont fonts[] = {{16, 96, -21}, {12, 96, -16}, {9, 96, -12}, {-16, 96, -16}, {0, 96, 0}, {16, 120, -27}};
    for (const auto& f : fonts)
        EXPECT_EQ(FontHeightOfSize(f.Size, f.Ppi), f.Height) << f.Size << " at " << f.Ppi;

    struct TExt {
        const char* Path;
        const char* Ext;
    };
    // A dot in a folder name does not start an extension, with either kind of slash, and a long
    // ending such as ".bmpex" is kept whole rather than cut to three letters.
    const TExt exts[] = {{"/a/b.JPG", ".jpg"},    {"C:\\x.y\\anim", ""}, {"/a.b/anim", ""},
                         {"/a/b.bmpex", ".bmpex"}, {"", ""},              {"c:\\a\\b.Gif", ".gif"}};
    for (const auto& e : exts)
        EXPECT_EQ(LowerExtension(QString::fromUtf8(e.Path)), QString::fromUtf8(e.Ext)) << e.Path;
}

TEST(AlbumInfoHeaderTest, DepthsAreKeptAsPercentagesAndFilesAreMeasured)
{
    TSmallAlbum album;
    // Half the default -0.5 gives 50 percent, and twice the default 0.13 gives 200. The photo
    // depth is left alone and must come out as 100.
    album.In.Depths.Back = -0.25f;
    album.In.Depths.Scene = 0.26f;
    TAlbumInfoEffects effects;
    album.Fill(&effects);
    StoreStereoDepths(effects);
    // The fallback of -1 is no valid percentage here, so a value that was never written fails the
    // check instead of passing by chance.
    EXPECT_EQ(ReadRegInt("Application", "Back3DValue", -1), 50);
    EXPECT_EQ(ReadRegInt("Application", "Photo3DValue", -1), 100);
    EXPECT_EQ(ReadRegInt("Application", "Scene3DValue", -1), 200);
    // The checks above do not end the test when they fail, so this cleanup still runs. It has to
    // stay ahead of the ASSERT below, which does.
    for (const char* name : DepthRegistryNames)
        DeleteRegValue("Application", name);  // other tests read the depths back

    const QString dir = MakeTestDir("album_info_media");
    const QString file = dir + "/anim_8x4_90.gif";
    ASSERT_TRUE(WriteTestFile(file, QByteArray(37, 'x')));
    const TMediaFacts there = MeasureMediaFile(file);
    EXPECT_TRUE(there.Exists);
    EXPECT_EQ(there.Size, 37u);
    EXPECT_FALSE(there.TooLarge());
    // A missing file, a folder and an empty path are all treated as absent, with size 0.
    for (const QString& missing : {dir + "/none.gif", dir, QString()}) {
        const TMediaFacts none = MeasureMediaFile(missing);
        EXPECT_FALSE(none.Exists) << missing.toStdString();
        EXPECT_EQ(none.Size, 0u);
    }
    TMediaFacts huge;
    // 2 to the power of 32, the first size that no longer fits the 32-bit Size field. Setting the
    // wider field by hand avoids creating a file of 4 GB.
    huge.FullSize = 0x100000000LL;
    EXPECT_TRUE(huge.TooLarge());
}

TEST(AlbumInfoHeaderTest, InputsComeFromTheDocumentAndThePages)
{
    const QString dir = MakeTestDir("album_info_inputs");
    ASSERT_TRUE(WriteTestFile(dir + "/scene1.dat", QByteArray(11, 's')));
    ASSERT_TRUE(WriteTestFile(dir + "/song.mp3", QByteArray(5, 'm')));
    ASSERT_TRUE(WriteTestFile(dir + "/load.gif", QByteArray(21, 'g')));
    ASSERT_TRUE(WriteTestFile(dir + "/cube.qz3ds", QByteArray(33, 'q')));

    TEnhancedDocument doc;
    doc.SetPhotos({"a", "b", "c"});
    ASSERT_TRUE(doc.AddSceneFile(dir + "/scene1.dat", 0, 1, 7));
    // This scene file was never written to disk, yet the document accepts it. It keeps its place
    // in the size table with size 0.
    ASSERT_TRUE(doc.AddSceneFile(dir + "/gone.dat", 1, 2, 8));
    doc.Lv2.push_back(MusicRowForFile(dir + "/song.mp3"));
    doc.Lv2.push_back(MusicRowForFile(dir + "/gone.mp3"));
    TSprinkleEntry layer;
    layer.Caption = "x.png";
    ASSERT_TRUE(doc.AddLayer(layer));
    doc.Photo3DValue = -2.6f;
    doc.PTAddScene._3DPhotoSetCnt = 2;
    doc.OverlayTextFont.Size = 24;
    doc.LyricFont = TDocumentFont{"Arial", 22, WizardColors::Blue, true};

    TAlbumInfoInputs in;
    AlbumInfoInputsFromDocument(doc, 3, in);
    EXPECT_EQ(in.PhotoCount, 3);
    // The two lists treat missing files differently. A missing scene file stays as a 0 entry, so
    // the positions of the sizes still match the document's scene files, whereas the missing song
    // is left out of the count.
    EXPECT_EQ(in.SceneFileSizes, (std::vector<std::uint32_t>{11, 0}));
    EXPECT_EQ(in.SceneEvents.size(), doc.SceneEvents.size());
    EXPECT_EQ(in.MusicCount, 1);
    EXPECT_EQ(in.LayerCount, 1);
    EXPECT_EQ(in.Depths.Photo, -2.6f);
    EXPECT_EQ(in.StartAddScene._3DPhotoSetCnt, 2);
    EXPECT_EQ(in.OverlayFont.Size, 24);
    // A video's lyrics are drawn in the font chosen on the video page.
    EXPECT_EQ(in.VideoLyricFont.Name, "Arial");
    EXPECT_EQ(in.VideoLyricFont.Size, 22);
    EXPECT_EQ(in.VideoLyricFont.Color, WizardColors::Blue);
    EXPECT_TRUE(in.VideoLyricFont.Bold);

    TWizardSettings s;
    s.SetText(&S::Edit2, dir + "/load.gif");
    s.SetText(&S::Edit3, dir + "/none_8x4_90.jpg");
    s.ListBox1Hint = dir + "/cube.qz3ds";
    // Stands in for the image reader, so no real pictures are needed: the kind follows the ending,
    // and size and delay are set only for names with "_8x4_90". For other files the caller's
    // values stay as they were.
    const TActImageInfo info = [](const QString& file, int& kind, int& w, int& h, int& delay) {
        kind = file.endsWith(".gif") ? MediaKindGif : MediaKindJpeg;
        if (file.contains("_8x4_90")) {
            w = 8;
            h = 4;
            delay = 90;
        }
    };
    // Adds the file facts to the same inputs that the document call filled; the two calls together
    // supply what the fill at the end uses.
    AlbumInfoMediaFromSettings(s, info, in);
    EXPECT_TRUE(in.Loading.Exists);
    EXPECT_EQ(in.Loading.Size, 21u);
    EXPECT_EQ(in.Loading.Kind, MediaKindGif);
    // The file is absent, but its frame size and delay are still filled in, because the reader is
    // asked about the path even then. Exists is therefore the field to test, not the dimensions.
    EXPECT_FALSE(in.StartAnim.Exists);
    EXPECT_EQ(in.StartAnim.FrameW, 8);
    EXPECT_EQ(in.StartAnim.Delay, 90);
    EXPECT_EQ(in.StartScene.Size, 33u);
    EXPECT_EQ(in.Background.Path, s.Edit4);

    // The overlay font without a name is the wizard's own font.
    TAlbumInfoRcd rcd;
    TAlbumInfoEffects effects;
    FillAlbumInfo(s, in, rcd, effects);
    EXPECT_EQ(rcd.OverlayFontName.Get(), "Tahoma");
    // 24 x 96 / 72 = 32. The resolution was never set in this test, so the result also relies on
    // 96 as the starting value of the inputs.
    EXPECT_EQ(rcd.OverlayFontHeight, -32);
    // The count includes the scene file that is missing, in line with its 0 entry in the sizes.
    EXPECT_EQ(rcd.SceneFileCount, 2);
    EXPECT_EQ(rcd.SceneFileSizes[0], 11u);
}

}  // namespace
