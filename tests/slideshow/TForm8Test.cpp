#include "slideshow/TForm8.h"
#include "slideshow/TForm34.h"

#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "media/LyricsPreview.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"
#include "platform/ShowInFolder.h"
#include "album/Settings.h"
#include "tests/slideshow/FakeFolderOpener.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"
#include "tests/platform/AnnouncingPictures.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "slideshow/TransitionRenderer.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QElapsedTimer>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The order counts: rows of Lv1 and entries of Photos are addressed by these positions, and the
// output of a generated program is expected to list the photos in this order.
const QStringList ThreePhotos = {QStringLiteral("Beach"), QStringLiteral("Harbour"), QStringLiteral("Sunset")};

// Looks for one library file beside the test program. Tests that need real video clips skip
// themselves when it is absent, in addition to their ffmpeg requirement.
bool HaveVideoLibraries()
{
    return QFileInfo::exists(ProgramFolder() + "libqzVR.so");
}

// Holds one wizard at a time together with its temporary folder and the records its hooks write.
// The hooks capture the fixture, so they may only run while the fixture lives.
class WizardTest : public ::testing::Test {
protected:
    // Runs before any wizard exists. The TForm8 constructor already reads remembered values such
    // as the music list and the background choice, so the registry section has to be empty by then
    // or the default checks would see leftovers.
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("wizard"));
        MakeTestAlbum(QStringLiteral("Summer Holiday"), ThreePhotos);
        DeleteRegSectionValues(ApplicationTitle());
    }
    void TearDown() override
    {
        // The wizard goes before the album it works on is replaced. Freeing it also gives the
        // video size limit back. The registry section is cleared last, so that nothing a test
        // remembered reaches the next one.
        form.reset();
        NewAlbumModel();
        DeleteRegSectionValues(ApplicationTitle());
    }

    // Builds a fresh wizard in the given mode: 0 makes a slideshow program, 1 a screensaver, 2 a
    // video. The returned reference is valid only until the next Make or form.reset(), because the
    // fixture owns a single form.
    TForm8& Make(int tag = 0)
    {
        // The new form is constructed before the assignment destroys the old one, so for a moment
        // both exist.
        form = std::make_unique<TForm8>();
        // The mode is set after construction, so what the constructor fills in does not depend on
        // it. It has to be in place before settings are read or steps are turned.
        form->Tag = tag;
        // The program's own handler is kept before it is replaced, so that a test can put it back
        // and see what really happens with a generated file. Otherwise the hook only notes the
        // path and no file manager is asked.
        programShow = form->ShowGeneratedFile;
        form->ShowGeneratedFile = [this](const QString& file) { shownFiles << file; };
        return *form;
    }

    // Writes the bytes unchanged, whatever the extension claims, so a test can pair a misleading
    // name with other content. An existing file of that name gets the new content.
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + QStringLiteral("/") + name;
        // EXPECT is used in these helpers because ASSERT can only stand in functions that return
        // void. After a failure the path is still returned, and the test goes on with a file that
        // may be missing.
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    // A small picture of its kind (BMP, or JPEG for any other name).
    QString Picture(const QString& name)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir + QStringLiteral("/") + name;
        EXPECT_TRUE(image.save(path, name.endsWith(QStringLiteral(".bmp")) ? "BMP" : "JPG"));
        return path;
    }
    // A second of video of the name's kind, made by ffmpeg.
    QString Video(const QString& name, const QStringList& codec = {})
    {
        const QString path = dir + QStringLiteral("/") + name;
        // The codec options stand after the input, since ffmpeg applies options to the file that
        // follows them; before "-i" they would choose a decoder instead. The clip has 10 frames:
        // 10 a second for one second.
        EXPECT_TRUE(MakeWithFFmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1"} + codec
                                       + QStringList{"-pix_fmt", "yuv420p"},
                                   path));
        return path;
    }

    // The wizard's target file, chosen without a dialog.
    void Target(const QString& name)
    {
        // Needs a wizard from Make, because the hook is set on the current form and is lost with
        // it. Only the path is chosen here; no file is created.
        target = dir + QStringLiteral("/") + name;
        // The path is read when the hook is called, not when it is set. Each call also leaves one
        // entry in filters, made of the filter and the extension, so the number of entries tells
        // how often a name was asked for.
        form->ChooseSaveFile = [this](const QString& filter, const QString& ext) {
            filters << filter + QStringLiteral(" ") + ext;
            return target;
        };
    }

    // The album stored in a written package.
    TAlbumHeader EmbeddedHeader(const QByteArray& package)
    {
        // Finds the header through the package's trailer: it starts at AlbumOffset and is
        // AlbumHeaderSize bytes long. If the package cannot be read, the failure is recorded and
        // the returned header holds nothing to rely on.
        TAlbumExeContents contents;
        QString error;
        EXPECT_TRUE(ReadAlbumExePackage(package, contents, error)) << error.toStdString();
        TAlbumHeader header{};
        EXPECT_TRUE(HeaderFromBytes(package.mid(contents.Trailer.AlbumOffset, AlbumHeaderSize), header));
        return header;
    }

    // Owned here; tests hold plain references to it.
    std::unique_ptr<TForm8> form;
    QString dir;
    QString target;
    QStringList filters;
    // One path for each time the wizard hands over a generated file, in order. It stays empty when
    // generating failed or when programShow has been put back.
    QStringList shownFiles;
    // What the wizard does with a generated file when no test stands in.
    std::function<void(const QString&)> programShow;
};

// Covers a wizard as its constructor leaves it, before ReadAlbumSettings. The photo rows come from
// the album of SetUp; the other values are the wizard's own defaults.
TEST_F(WizardTest, CreationListsPhotosAndEffectsWithTheirDefaults)
{
    TForm8& w = Make();
    ASSERT_EQ(w.Lv1->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.Lv1->topLevelItem(i)->text(0), ThreePhotos[i]);
        EXPECT_EQ(w.Lv1->topLevelItem(i)->text(1), QStringLiteral("Random"));
    }
    ASSERT_EQ(w.Lv3->topLevelItemCount(), 228);
    // One more than the effect list, because "Random" takes index 0. An index in Cb2 is therefore
    // the effect's number, while a row in Lv3 is that number less one.
    ASSERT_EQ(w.Cb2->count(), 229);
    EXPECT_EQ(w.Cb2->itemText(0), QStringLiteral("Random"));
    for (int k = 1; k <= 228; ++k) {
        // These 18 effects start unchecked: 20, 133 and the sixteen from 168 to 183. The other 210
        // start checked.
        const bool off = k == 20 || k == 133 || (k >= 168 && k <= 183);
        const QTreeWidgetItem* row = w.Lv3->topLevelItem(k - 1);
        EXPECT_EQ(row->text(0), QStringLiteral("Effect %1").arg(k));
        EXPECT_EQ(row->text(1), QStringLiteral("1"));
        EXPECT_EQ(row->checkState(0) == Qt::Checked, !off) << k;
        EXPECT_EQ(w.Cb2->itemText(k), QStringLiteral("Effect %1").arg(k));
    }
    EXPECT_EQ(w.Cb1->currentText(), QStringLiteral("Effect 19"));
    EXPECT_EQ(w.CorBox->currentIndex(), 1);
    EXPECT_EQ(w.CorBox->Selected(), RgbColor(0, 0, 0));
    EXPECT_EQ(w.CorBox2->Selected(), RgbColor(255, 0, 0));
    EXPECT_EQ(w.CorBox1->Selected(), RgbColor(0, 0, 0));
    EXPECT_EQ(w.SpinEdit1->value(), 5);
    EXPECT_EQ(w.SpinEdit7->value(), 30);
    EXPECT_EQ(w.SpinEdit9->value(), 20);
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("http://"));
    EXPECT_EQ(w.Cb7->currentText(), QStringLiteral("400 X 300"));
    EXPECT_EQ(w.Cb8->currentIndex(), 4);
    EXPECT_EQ(w.PhotoTextFont.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(w.LyricsFont.Color, 65535u);
    EXPECT_EQ(w.CaptionFont.Size, 25);
    EXPECT_EQ(w.Edit10->text(), ProgramFolder() + DefaultIconName);
    EXPECT_FALSE(w.Panel2->isHidden());
    EXPECT_TRUE(w.Panel3->isHidden());
    EXPECT_EQ(w.Panel1->text(), QStringLiteral(" Step 1: Global settings"));
    // The first step has nothing to go back to, and the two finishing buttons wait for the last
    // step.
    EXPECT_TRUE(w.BitBtn3->isHidden());
    EXPECT_TRUE(w.BitBtn5->isHidden());
    EXPECT_TRUE(w.BitBtn9->isHidden());
}

// Distinct values in every header field the wizard shows.
void FillHeader(TAlbumHeader& h)
{
    h.PlayerSkin = 2;
    // Mixes Chinese and Latin letters, so a title stored in a character set that lacks either
    // would not come back equal.
    h.Title.Set(QStringLiteral("相册 Title"));
    h.SecondsPerPhoto = 7;
    // A system colour constant rather than a mix of red, green and blue. The colour box has to
    // hand back the constant itself, not the colour it stands for on this desktop.
    h.BackgroundColor = clBackground;
    // Modes 0 and 1 belong to Rb1 and Rb3. A higher number means one fixed effect: 7 selects Rb2
    // and comes up as index 5 in Cb1.
    h.TransitionMode = 7;
    h.EnlargeSmallPhotos = 1;
    // These four flags alternate between 1 and 0, so a check box tied to its neighbour's field
    // shows the wrong state.
    h.ShowPhotoNames = 1;
    h.ShowPhotographers = 0;
    h.ShowShootTimes = 1;
    h.ShowDescriptions = 0;
    h.PlayPhotoSounds = 1;
    h.TextPosition = 8;
    h.TextBackground = 1;
    // Three different bytes, so a colour whose parts are swapped on the way does not compare
    // equal.
    h.TextBackgroundColor = 0x123456;
    h.TextFontName.Set(QStringLiteral("Arial"));
    h.TextFontSize = 21;
    h.TextFontColor = 0x00FF00;
    h.TextFontBold = 1;
    h.TextFontItalic = 0;
    h.TextFontUnderline = 1;
    h.TextFontStrikeOut = 0;
    h.RandomPhotoOrder = 1;
    h.RandomMusicOrder = 1;
    for (int k = 1; k < TransitionCount; ++k) {
        // Gives a pattern that can be worked out for any effect: every third one is off, and the
        // intervals run from 1 to 50. Effect 3 is off with interval 4; effect 50 is on with
        // interval 1. Slot 0 is left alone, as effects count from 1.
        h.Transitions[k].Enabled = k % 3 != 0;
        h.Transitions[k].Interval = static_cast<std::uint8_t>(1 + k % 50);
    }
    h.FullScreen = 0;
    h.AdUrl.Set(QStringLiteral("http://example.org/ad"));
    h.ScreensaverShowsAbout = 1;
    h.ProgramName.Set(QStringLiteral("Saver"));
    h.VersionText.Set(QStringLiteral("1.2"));
    h.RightsNotice.Set(QStringLiteral("(c) us"));
    h.CompanyName.Set(QStringLiteral("Company"));
    h.Email.Set(QStringLiteral("a@b.c"));
    h.WebAddress.Set(QStringLiteral("www.b.c"));
    h.ShowCompanyName = 1;
    h.ShowEmail = 0;
    h.ShowWebAddress = 1;
    h.DisplayLyrics = 1;
    h.LyricsFontName.Set(QStringLiteral("Verdana"));
    h.LyricsFontSize = 22;
    h.LyricsColor = 0xABCDEF;
    h.LyricsBold = 0;
    h.LyricsItalic = 1;
    h.LyricsUnderline = 0;
    h.LyricsStrikeOut = 1;
    h.LyricsOutline = 1;
    h.LyricsOutlineColor = 0xFFFFFF;
    h.LyricsOutlineWidth = 3;
    h.LyricsBottomDistance = 44;
    h.DisplayCaption = 1;
    h.CaptionMode = 2;
    h.CaptionMargin = 12;
    h.CaptionFontName.Set(QStringLiteral("Courier"));
    h.CaptionFontSize = 31;
    h.CaptionColor = 0x0000FF;
    h.CaptionBold = 1;
    h.CaptionItalic = 1;
    h.CaptionUnderline = 0;
    h.CaptionStrikeOut = 1;
    h.CaptionOutline = 1;
    h.CaptionOutlineColor = 0x808000;
    h.CaptionOutlineWidth = 4;
    h.CaptionRandomColor = 1;
    h.CaptionShowsMusicName = 1;
    h.AllowExeOutput = 1;
    // These two flags hold the characters '1' and '0', not the numbers. A screensaver's header
    // holds the number 0 here instead, so the two forms must not be mixed up in comparisons.
    h.SetExitAfterPhotosFlag('1');
    h.SetExitAfterMusicFlag('0');
}

// Checks the direction from header to controls. The header is filled with values that differ from
// the wizard's defaults in many places, so a control that was never loaded shows up by its name in
// the table.
TEST_F(WizardTest, AlbumSettingsGoIntoTheirControls)
{
    FillHeader(AlbumHeader);
    // No effect of its own, an ordinary number and the highest number there is: the two ends of
    // the range and a value between.
    Photos[0].Effect = 0;
    Photos[1].Effect = 7;
    Photos[2].Effect = 228;
    TForm8& w = Make(0);
    // In these tests the argument is true for the slideshow program and false for the screensaver
    // and the video.
    w.ReadAlbumSettings(true);

    // QVariant lets numbers, texts and flags share one table. The shown values are read while the
    // table is built, so it must come after ReadAlbumSettings and does not follow later changes to
    // the controls.
    struct ControlCase {
        const char* control;
        QVariant shown;
        QVariant expected;
    };
    // The values follow from FillHeader. For example, row 3 of Lv3 is effect 3: 3 % 3 is 0, so it
    // is unchecked, and its interval is 1 + 3 % 50 = 4.
    const ControlCase cases[] = {
        {"CorBox", w.CorBox->Selected(), clBackground},
        {"Rb2", w.Rb2->isChecked(), true},
        {"Cb1", w.Cb1->currentIndex(), 5},
        {"Ck4", w.Ck4->isChecked(), true},
        {"Ck5", w.Ck5->isChecked(), true},
        {"Ck6", w.Ck6->isChecked(), false},
        {"Ck7", w.Ck7->isChecked(), true},
        {"Ck8", w.Ck8->isChecked(), false},
        {"Ck18", w.Ck18->isChecked(), true},
        {"Cb10", w.Cb10->currentIndex(), 2},
        {"Edit12", w.Edit12->text(), QStringLiteral("相册 Title")},
        {"Cb3", w.Cb3->currentIndex(), 8},
        {"Ck9", w.Ck9->isChecked(), true},
        {"SpinEdit1", w.SpinEdit1->value(), 7},
        {"CorBox1", w.CorBox1->Selected(), 0x123456u},
        {"PhotoTextFont", w.PhotoTextFont.Name, QStringLiteral("Arial")},
        {"PhotoTextFont.Size", w.PhotoTextFont.Size, 21},
        {"PhotoTextFont.Underline", w.PhotoTextFont.Underline, true},
        {"Ck2", w.Ck2->isChecked(), true},
        {"Ck3", w.Ck3->isChecked(), true},
        {"Lv3 row 3", w.Lv3->topLevelItem(2)->checkState(0) == Qt::Checked, false},
        {"Lv3 row 3 interval", w.Lv3->topLevelItem(2)->text(1), QStringLiteral("4")},
        {"Rb5", w.Rb5->isChecked(), true},
        {"Edit3", w.Edit3->text(), QStringLiteral("http://example.org/ad")},
        {"Ck11", w.Ck11->isChecked(), true},
        {"Edit4", w.Edit4->text(), QStringLiteral("Saver")},
        {"Edit9", w.Edit9->text(), QStringLiteral("www.b.c")},
        {"Ck13", w.Ck13->isChecked(), false},
        {"LyricsFont.Italic", w.LyricsFont.Italic, true},
        {"Ck19", w.Ck19->isChecked(), true},
        {"CorBox2", w.CorBox2->Selected(), 0xFFFFFFu},
        {"SpinEdit6", w.SpinEdit6->value(), 3},
        {"SpinEdit7", w.SpinEdit7->value(), 44},
        {"CK21", w.CK21->isChecked(), true},
        {"Cb11", w.Cb11->currentIndex(), 2},
        {"SpinEdit9", w.SpinEdit9->value(), 12},
        {"CorBox3", w.CorBox3->Selected(), 0x808000u},
        {"SpinEdit8", w.SpinEdit8->value(), 4},
        {"Ck23", w.Ck23->isChecked(), true},
        {"CaptionFont.StrikeOut", w.CaptionFont.StrikeOut, true},
        {"Ck24", w.Ck24->isChecked(), true},
        {"Ck25", w.Ck25->isChecked(), true},
        {"CheckBox1", w.CheckBox1->isChecked(), true},
        {"CheckBox2", w.CheckBox2->isChecked(), false},
        {"Lv1 row 1", w.Lv1->topLevelItem(0)->text(1), QStringLiteral("random")},
        {"Lv1 row 2", w.Lv1->topLevelItem(1)->text(1), QStringLiteral("Effect 7")},
        {"Lv1 row 3", w.Lv1->topLevelItem(2)->text(1), QStringLiteral("Effect 228")},
    };
    // EXPECT lets the loop run on, so one run lists all the controls that are wrong.
    for (const ControlCase& c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.control;
}

// Checks the way back: header to controls, then controls to a header that has been overwritten in
// between. Comparing the serialized bytes also catches a field that is written to the wrong place
// or with the wrong width.
TEST_F(WizardTest, ControlsGoBackIntoTheSameHeaderBytes)
{
    FillHeader(AlbumHeader);
    Photos[1].Effect = 7;
    Photos[2].Effect = 228;
    const QByteArray before = HeaderToBytes(AlbumHeader);
    TForm8& w = Make(0);
    w.ReadAlbumSettings(true);

    // Everything the wizard shows comes back byte for byte into a header that
    // held other values.
    SetStartupHeaderDefaults(AlbumHeader);
    // 99 is none of the effects expected below, so a photo that WriteAlbumSettings passes over
    // cannot match by chance.
    for (int i = 0; i < PhotoCount; ++i)
        Photos[i].Effect = 99;
    w.WriteAlbumSettings();
    const QByteArray after = HeaderToBytes(AlbumHeader);

    // Fields the opening commands do not fill (or that are not the wizard's).
    struct Range {
        // A half-open range of byte offsets: {540, 544} leaves out 540 to 543, and the comparison
        // resumes at 544.
        int from, to;
    };
    // The offsets belong to the layout HeaderToBytes writes. If a field is moved or resized there,
    // these ranges have to move with it, or the loop compares bytes the wizard does not fill and
    // passes over ones it does.
    const Range notShown[] = {{0, 12}, {217, 532}, {532, 536}, {540, 544}, {548, 560}, {1072, 1076},
                              {1077, 1088}, {1477, 1478}, {1587, 1592}};
    for (int offset = 0; offset < AlbumHeaderSize; ++offset) {
        bool skipped = false;
        for (const Range& r : notShown)
            skipped = skipped || (offset >= r.from && offset < r.to);
        if (!skipped) {
            // Each differing byte is reported with its offset, which leads back to the field in
            // the header's layout.
            EXPECT_EQ(after[offset], before[offset]) << "header offset " << offset;
        }
    }
    // After loading, this row reads "random" in lower case, while a new wizard writes "Random".
    // Effect 0 has to come back from the lower-case form too.
    EXPECT_EQ(Photos[0].Effect, 0);
    EXPECT_EQ(Photos[1].Effect, 7);
    EXPECT_EQ(Photos[2].Effect, 228);
}

// Covers fields that are not copied from one control but worked out: the build kind from Tag,
// picture kinds and sizes from the files, the music count from the list and the transition mode
// from the radio buttons.
TEST_F(WizardTest, WrittenOnlyFieldsComeFromTheirSources)
{
    TForm8& w = Make(1);
    const QByteArray picture = MakeTestJpeg(40, 30, RgbColor(1, 2, 3));
    w.Ck1->setChecked(true);
    // The name ends in ".JPEG", but the header is expected to say ".jpg", which shows that the
    // extension is not copied from the file name.
    w.Edit1->setText(File("Back.JPEG", picture));
    w.Ck10->setChecked(true);
    // Only the signature has to be real here, since this test builds no program. Six bytes of
    // "GIF89a" and five dots make the size of 11 expected below.
    w.Edit2->setText(File("ad.Gif", "GIF89a....."));
    w.AddMusicFiles({File("a.mp3", MakeTestMp3Bytes()), File("b.wav", MakeTestWavBytes())});
    w.Rb3->setChecked(true);
    w.WriteAlbumSettings();
    const TAlbumHeader& h = AlbumHeader;
    EXPECT_EQ(h.LastBuildWasScreensaver, 1);
    EXPECT_EQ(h.UseBackgroundPicture, 1);
    // The kind the file's bytes are, as the one list names it.
    EXPECT_EQ(h.BackgroundPictureExt.Get(), QStringLiteral(".jpg"));
    EXPECT_EQ(h.BackgroundPictureSize, picture.size());
    EXPECT_EQ(h.ShowAdPicture, 1);
    EXPECT_EQ(h.AdPictureExt.Get(), QStringLiteral(".gif"));
    EXPECT_EQ(h.AdPictureSize, 11);
    EXPECT_EQ(h.MusicFileCount, 2);
    EXPECT_EQ(h.TransitionMode, 1);
    // Rb1 is mode 0 and Rb3 mode 1. The second write on the same wizard shows that the mode is
    // worked out afresh from the buttons.
    w.Rb1->setChecked(true);
    w.WriteAlbumSettings();
    EXPECT_EQ(AlbumHeader.TransitionMode, 0);
}

TEST_F(WizardTest, UnknownStoredEffectsAndIntervalsBecomeUsableOnes)
{
    // Effect 500 and an interval of 0 can only come from a damaged or foreign
    // album; they show as "Random" and "1" and are stored back that way.
    Photos[0].Effect = 500;
    // A negative number is tried as well as one that is too large, since a check against the upper
    // end alone would let it through.
    Photos[1].Effect = -3;
    // Transitions is indexed by effect number and Lv3 by row, so slot 5 is looked up in row 4
    // below.
    AlbumHeader.Transitions[5].Interval = 0;
    TForm8& w = Make(2);
    w.ReadAlbumSettings(false);
    EXPECT_EQ(w.Lv1->topLevelItem(0)->text(1), QStringLiteral("Random"));
    EXPECT_EQ(w.Lv1->topLevelItem(1)->text(1), QStringLiteral("Random"));
    EXPECT_EQ(w.Lv3->topLevelItem(4)->text(1), QStringLiteral("1"));
    // A row can also hold an effect that does not exist. 999 is beyond 228, so it is stored as 0,
    // the value for "Random".
    w.Lv1->topLevelItem(2)->setText(1, QStringLiteral("Effect 999"));
    w.WriteAlbumSettings();
    EXPECT_EQ(Photos[0].Effect, 0);
    EXPECT_EQ(Photos[1].Effect, 0);
    EXPECT_EQ(Photos[2].Effect, 0);
    EXPECT_EQ(AlbumHeader.Transitions[5].Interval, 1);
}

// Both modes load the common settings first and then lay their own over them: ApplyVideoDefaults
// replaces several values outright, while ReadScreensaverSettings fills a second set of caption
// controls from the album.
TEST_F(WizardTest, VideoAndScreensaverStartFromTheirOwnValues)
{
    // The video wizard is expected to show 2 seconds although the album says 5. Run the other way
    // round, ReadAlbumSettings would bring the album's values back over the video defaults.
    AlbumHeader.SecondsPerPhoto = 5;
    AlbumHeader.CaptionMargin = 33;
    AlbumHeader.CaptionOutlineColor = 0x0000FF;
    AlbumHeader.CaptionOutlineWidth = 6;
    AlbumHeader.CaptionOutline = 1;
    AlbumHeader.CaptionRandomColor = 1;
    AlbumHeader.CaptionShowsMusicName = 1;
    {
        TForm8& w = Make(2);
        w.ReadAlbumSettings(false);
        w.ApplyVideoDefaults();
        EXPECT_EQ(w.Tag, 2);
        EXPECT_EQ(w.SpinEdit1->value(), 2);
        EXPECT_TRUE(w.Ck9->isChecked());
        EXPECT_EQ(w.PhotoTextFont.Color, 0u);
        EXPECT_TRUE(w.Ck2->isHidden());
        EXPECT_TRUE(w.Ck3->isHidden());
        EXPECT_TRUE(w.Ck18->isHidden());
        EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("Synchronized lyrics"));
        EXPECT_EQ(w.LyricsFont.Size, 16);
        EXPECT_EQ(w.LyricsFont.Color, 0xFFFFFFu);
        EXPECT_EQ(w.CorBox2->Selected(), 0u);
        EXPECT_EQ(w.SpinEdit7->value(), 32);
    }
    {
        TForm8& w = Make(1);
        w.ReadAlbumSettings(false);
        // The screensaver page has caption controls of its own, filled here from the same header
        // fields the program page uses. The margin of 33, for instance, appears in SpinEdit10.
        w.ReadScreensaverSettings();
        EXPECT_EQ(w.SpinEdit10->value(), 33);
        EXPECT_EQ(w.CorBox4->Selected(), 0x0000FFu);
        EXPECT_EQ(w.SpinEdit11->value(), 6);
        EXPECT_TRUE(w.Ck27->isChecked());
        EXPECT_TRUE(w.Ck28->isChecked());
        EXPECT_TRUE(w.Ck29->isChecked());
        // The screensaver page's caption controls drive the program page's.
        w.SpinEdit10->setValue(77);
        w.SpinEdit11->setValue(2);
        w.Ck28->setChecked(false);
        // setChecked changes the box without a click, so the click handler is called by hand to
        // carry the value over. The two spin boxes above need no such call: changing their value
        // is enough.
        w.Ck28Click();
        w.Ck29->setChecked(false);
        w.Ck29Click();
        w.Ck27->setChecked(false);
        w.Ck27Click();
        w.CorBox4->SetSelected(0x00FF00);
        w.CorBox4Click();
        EXPECT_EQ(w.SpinEdit9->value(), 77);
        EXPECT_EQ(w.SpinEdit8->value(), 2);
        EXPECT_FALSE(w.Ck22->isChecked());
        EXPECT_FALSE(w.Ck23->isChecked());
        EXPECT_FALSE(w.Ck24->isChecked());
        EXPECT_EQ(w.CorBox3->Selected(), 0x00FF00u);
    }
}

// Walks each mode forward to its last step and back again. Choosing effects per photo adds a step,
// and the video wizard leaves out the music step, so the number in a caption depends on the path
// taken.
TEST_F(WizardTest, StepsFollowTheModeAndThePerPhotoChoice)
{
    struct StepCase {
        int tag;
        bool perPhoto;
        std::vector<QString> captions;  // Next from the first step to the last
        // A pointer to member, because each case builds a new wizard and the panel has to be
        // looked up on that one.
        QWidget* TForm8::*output;
    };
    const StepCase cases[] = {
        {0, false, {" Step 1: Global settings", " Step 2: Effect settings", " Step 3: Music settings", " Step 4: Output settings"}, &TForm8::Panel8},
        {0, true, {" Step 1: Global settings", " Step 2: Set the effect of each photo", " Step 3: Effect settings", " Step 4: Music settings", " Step 5: Output settings"}, &TForm8::Panel8},
        {1, false, {" Step 1: Global settings", " Step 2: Effect settings", " Step 3: Music settings", " Step 4: Output settings"}, &TForm8::Panel9},
        {2, false, {" Step 1: Global settings", " Step 2: Effect settings", " Step 3: Output settings"}, &TForm8::Panel10},
        {2, true, {" Step 1: Global settings", " Step 2: Set the effect of each photo", " Step 3: Effect settings", " Step 4: Output settings"}, &TForm8::Panel10},
    };
    for (const StepCase& c : cases) {
        TForm8& w = Make(c.tag);
        // Decided on the first step, before any Next, because it settles whether the step with the
        // photos' own effects is visited.
        w.Rb3->setChecked(c.perPhoto);
        const std::string label = "tag " + std::to_string(c.tag) + (c.perPhoto ? " per photo" : "");
        for (size_t i = 0; i < c.captions.size(); ++i) {
            if (i > 0)
                w.BitBtn4Click();
            EXPECT_EQ(w.Panel1->text(), c.captions[i]) << label << " step " << i;
        }
        // Panel1Tag names the page, not the number shown to the user. A video wizard without
        // per-photo effects ends on "Step 3" and still has 4 here.
        EXPECT_EQ(w.Panel1Tag, 4) << label;
        EXPECT_FALSE((w.*c.output)->isHidden()) << label;
        EXPECT_TRUE(w.BitBtn4->isHidden()) << label;
        EXPECT_EQ(w.BitBtn5->isHidden(), c.tag == 2) << label;
        EXPECT_EQ(w.BitBtn9->isHidden(), c.tag != 2) << label;
        EXPECT_EQ(w.StaticText1->isHidden(), c.tag != 2) << label;
        // Back the same way to the first step.
        for (size_t i = c.captions.size() - 1; i > 0; --i) {
            // With four captions i runs 3, 2, 1 and the captions expected are 2, 1 and 0. Already
            // the first step back has to hide the finishing buttons and bring Next back.
            w.BitBtn3Click();
            EXPECT_EQ(w.Panel1->text(), c.captions[i - 1]) << label << " back to " << i - 1;
            EXPECT_TRUE(w.BitBtn5->isHidden());
            EXPECT_TRUE(w.BitBtn9->isHidden());
            EXPECT_FALSE(w.BitBtn4->isHidden());
        }
        EXPECT_TRUE(w.BitBtn3->isHidden()) << label;
        EXPECT_FALSE(w.Panel2->isHidden()) << label;
    }
}

TEST_F(WizardTest, PreviewRunsThroughTheRendererToThePhoto)
{
    TForm8& w = Make();
    // The row's text is set before the row is selected, because selecting it starts the preview
    // and the effect is taken from that text.
    w.Lv1->topLevelItem(1)->setText(1, QStringLiteral("Effect 21"));
    w.Lv1->setCurrentItem(w.Lv1->topLevelItem(1));
    EXPECT_EQ(w.Lv1Tag, 1);
    EXPECT_EQ(w.Cb2->currentIndex(), 21);
    // The preview runs to its end inside setCurrentItem, so its outcome can be checked at once.
    // Tag is back at 0 when no preview is running.
    EXPECT_EQ(w.Pb1->Tag, 0);
    ASSERT_FALSE(w.Pb1->Frame.isNull());
    // The last step shows the photo as the renderer prepared it.
    EXPECT_EQ(w.Pb1->Frame, w.PicMovie->ToFrame.ToQImage());

    // Choosing another effect for the row stores it and plays it again.
    w.Cb2->setCurrentIndex(42);
    // Setting the index from code does not count as a choice, so the handler is called directly.
    // It writes the effect to the row held in Lv1Tag.
    w.Cb2Click();
    EXPECT_EQ(w.Lv1->topLevelItem(1)->text(1), QStringLiteral("Effect 42"));
}

// The effect preview draws a photo fitted into its box, decoded no larger: an
// ordinary photo far larger than the box stands there within 40 dB of its
// whole decode fitted, and a few hundred bytes announcing 16384 x 16383
// pixels cost what the box shows of them.
TEST_F(WizardTest, PreviewDecodesAPhotoNoLargerThanItsBoxDrawsIt)
{
    const QByteArray ordinary = SmoothPhotoJpeg(1600, 1200);
    Photos[0].Photo = ordinary;
    Photos[1].Photo = picturefixture::AnnouncingJpeg(16384, 16383);
    TForm8& w = Make();
    w.Lv1->setCurrentItem(w.Lv1->topLevelItem(0));
    ASSERT_EQ(w.Pb1->Tag, 0);
    const QSize box = w.Pb1->size();
    const QSize fitted = FittedPictureSize(QSize(1600, 1200), box.width(), box.height());
    // Guards the premise: the fitted picture must be less than half as wide as the photo, or
    // decoding it smaller would hardly be put to the test.
    ASSERT_LT(fitted.width() * 2, 1600);
    // The fitted picture is centred in the box. Only this part is compared, since the margins
    // around it are not part of the photo.
    const QRect place((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2, fitted.width(),
                      fitted.height());
    EXPECT_GE(PsnrAgainstWholeDecode(ordinary, w.Pb1->Frame.copy(place)), 40.0);

    // The peak can only be measured where the system lets it be reset. Elsewhere the memory limit
    // is skipped, and the checks on the finished preview still count.
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    w.Lv1->setCurrentItem(w.Lv1->topLevelItem(1));
    EXPECT_EQ(w.Pb1->Tag, 0);
    EXPECT_EQ(w.Pb1->Frame.size(), box);
    if (measured) {
        // Decoded whole at four bytes a pixel, 16384 x 16383 pixels would take close to 1024 MiB.
        // The limit of 200 MiB lies far below that and still leaves room for the preview's own
        // buffers.
        EXPECT_LT(PeakMemoryMiB() - before, 200.0);
    }
}

// A random pick that kept drawing until it met a checked effect would never return here. With
// nothing checked the pick has to fall back on the plain cross-fade.
TEST_F(WizardTest, RandomPreviewWithEveryEffectOffStillEnds)
{
    TForm8& w = Make();
    for (int i = 0; i < w.Lv3->topLevelItemCount(); ++i)
        w.Lv3->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    // The pick is random, so one right answer proves little; twenty in a row are asked for.
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(w.PickPreviewTransition(), CrossFadeCode);
    // A "Random" row previews and ends.
    w.Lv1->setCurrentItem(w.Lv1->topLevelItem(0));
    EXPECT_EQ(w.Pb1->Tag, 0);
    EXPECT_EQ(w.Pb1->Frame, w.PicMovie->ToFrame.ToQImage());

    // Row 41 is effect 42. With a single effect checked, each pick has only one possible answer.
    w.Lv3->topLevelItem(41)->setCheckState(0, Qt::Checked);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(w.PickPreviewTransition(), 42);
}

TEST_F(WizardTest, EffectListIntervalIsChosenInPlace)
{
    TForm8& w = Make();
    w.Lv3->setCurrentItem(w.Lv3->topLevelItem(9));
    EXPECT_EQ(w.Lv3Tag, 9);
    // Looked up by its text, so the test does not depend on the order of the offered intervals. If
    // "25" were not offered, the row below would keep its old value and the check would fail.
    w.Cb4->setCurrentIndex(w.Cb4->findText(QStringLiteral("25")));
    w.Cb4Click();
    EXPECT_EQ(w.Lv3->topLevelItem(9)->text(1), QStringLiteral("25"));
    // The effect list has a preview box of its own, Pb2, while both boxes share the renderer
    // PicMovie. Choosing an interval plays the effect again, up to the finished frame.
    EXPECT_EQ(w.Pb2->Frame, w.PicMovie->ToFrame.ToQImage());
}

TEST_F(WizardTest, EffectSetRoundTrip)
{
    TForm8& w = Make();
    // Each of the three changes departs from a default: effect 1 starts checked, effect 20
    // unchecked, and effect 6 has interval 1. A load that did nothing would leave the other wizard
    // visibly different.
    w.Lv3->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    w.Lv3->topLevelItem(19)->setCheckState(0, Qt::Checked);
    w.Lv3->topLevelItem(5)->setText(1, QStringLiteral("10"));
    const QString set = dir + "/mine.effset";
    ASSERT_TRUE(w.SaveEffectSet(set));

    // A second wizard that still has the defaults, so whatever matches afterwards came out of the
    // file.
    TForm8 other;
    other.LoadEffectSet(set);
    for (int i = 0; i < 228; ++i) {
        EXPECT_EQ(other.Lv3->topLevelItem(i)->checkState(0), w.Lv3->topLevelItem(i)->checkState(0)) << i;
        EXPECT_EQ(other.Lv3->topLevelItem(i)->text(1), w.Lv3->topLevelItem(i)->text(1)) << i;
    }
    // Missing keys check the effect with the interval "1".
    const QString empty = File("empty.effset", "[Effects]\r\n");
    // This wizard still holds effect 1 unchecked and effect 6 at interval 10 from the first load.
    // The defaults seen next were therefore set by loading, not merely left standing.
    other.LoadEffectSet(empty);
    EXPECT_EQ(other.Lv3->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(other.Lv3->topLevelItem(5)->text(1), QStringLiteral("1"));
}

// Lyrics are found in two ways when music is added: by the music file's own name, and by the
// singer and title in its tag. The finished list then has to survive from one wizard to the next
// through the registry.
TEST_F(WizardTest, MusicListFindsLyricsKeepsOrderAndIsRemembered)
{
    const QString a = File("a.mp3", MakeTestMp3Bytes());
    File("a.lrc", "[00:01.00]a");
    // An MP3 whose tag names the lyric file "Singer - Song.lrc".
    const QByteArray tagged = MakeTestMp3Bytes();
    // An ID3v1 tag is a block of 128 bytes: "TAG" first, the title from byte 3 and the artist from
    // byte 33, with zeros filling the rest.
    QByteArray tag(128, '\0');
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, "Song", 4);
    std::memcpy(tag.data() + 33, "Singer", 6);
    // The tag goes at the very end, where ID3v1 readers look for it. The file is called "track02",
    // so its lyrics cannot be found by file name.
    const QString b = File("track02.mp3", tagged + tag);
    const QString bLyrics = File("Singer - Song.lrc", "[00:01.00]b");
    const QString c = File("quiet.wav", MakeTestWavBytes());

    TForm8& w = Make();
    w.AddMusicFiles({a, b, c});
    ASSERT_EQ(w.Lv2->topLevelItemCount(), 3);
    EXPECT_EQ(w.Lv2->topLevelItem(0)->text(0), QStringLiteral("a.mp3"));
    EXPECT_EQ(w.Lv2->topLevelItem(0)->text(1), dir + "/");
    EXPECT_EQ(w.Lv2->topLevelItem(0)->text(2), dir + "/a.lrc");
    EXPECT_EQ(w.Lv2->topLevelItem(1)->text(2), bLyrics);
    EXPECT_EQ(w.Lv2->topLevelItem(2)->text(2), QString());

    w.Lv2->setCurrentItem(w.Lv2->topLevelItem(2));
    w.Button8Click();
    EXPECT_EQ(w.Lv2->topLevelItem(1)->text(0), QStringLiteral("quiet.wav"));
    // The selection moves with the row. Button9Click relies on that: it takes the selected row
    // down again without the test selecting it anew.
    EXPECT_TRUE(w.Lv2->topLevelItem(1)->isSelected());
    w.Button9Click();
    EXPECT_EQ(w.Lv2->topLevelItem(2)->text(0), QStringLiteral("quiet.wav"));

    w.Lv2->clearSelection();
    // From here to the end of the test, messages are recorded instead of shown.
    ScriptedMessages messages;
    w.LRC1Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text,
              QStringLiteral("Please first select the files you want to remove the lyrics of the music."));
    w.Lv2->setCurrentItem(w.Lv2->topLevelItem(0));
    w.LRC1Click();
    EXPECT_EQ(w.Lv2->topLevelItem(0)->text(2), QString());
    w.SetMusicLyrics(bLyrics);
    EXPECT_EQ(w.Lv2->topLevelItem(0)->text(2), bLyrics);

    // The list is remembered; a music that is gone is not listed again.
    w.WriteRegistrySettings(true);
    // Removed only after the list has been written, so the missing file has to be noticed when the
    // next wizard reads the list.
    QFile::remove(b);
    TForm8 again;
    ASSERT_EQ(again.Lv2->topLevelItemCount(), 2);
    EXPECT_EQ(again.Lv2->topLevelItem(0)->text(0), QStringLiteral("a.mp3"));
    // The lyrics set by hand come back, not a.lrc, which still lies beside the music and would be
    // the result of a new search.
    EXPECT_EQ(again.Lv2->topLevelItem(0)->text(2), bLyrics);
    EXPECT_EQ(again.Lv2->topLevelItem(1)->text(0), QStringLiteral("quiet.wav"));
}

// Follows one program from the wizard's controls to its own run. The settings end up in the global
// AlbumHeader as well as in the file, and both are looked at.
TEST_F(WizardTest, CompleteWritesARunnableSlideshowProgram)
{
    const QString music = File("song.mp3", MakeTestMp3Bytes(5));
    File("song.lrc", "[00:01.00]la la\r\n");
    TForm8& w = Make(0);
    w.ReadAlbumSettings(true);
    w.Edit12->setText(QStringLiteral("Our Trip"));
    w.CheckBox1->setChecked(true);
    w.AddMusicFiles({music});
    w.Ck1->setChecked(true);
    w.Edit1->setText(dir + "/no-such-background.jpg");
    Target("trip.exe");

    ScriptedMessages messages;
    // One click does the whole job: it asks for the target, stores the settings, writes the
    // package and hands the file over to be shown.
    w.BitBtn5Click();
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Exe (*.exe)|*.exe .exe")});
    ASSERT_TRUE(QFileInfo(target).isFile());
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_EQ(shownFiles, QStringList{target});
    // A background picture that is gone is left out.
    EXPECT_FALSE(w.Ck1->isChecked());
    EXPECT_EQ(AlbumHeader.UseBackgroundPicture, 0);
    EXPECT_EQ(AlbumHeader.ExitAfterPhotosFlag(), '1');
    EXPECT_EQ(AlbumHeader.ExitAfterMusicFlag(), '0');
    EXPECT_EQ(AlbumHeader.ClassicExeMarker(), 0);
    EXPECT_EQ(AlbumHeader.LastBuildWasScreensaver, 0);

    QByteArray output;
    // The generated file is started by itself, without arguments, and has to find the album in its
    // own bytes.
    ASSERT_EQ(RunProgram(target, {}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Album: Our Trip\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("Photo: Beach\nPhoto: Harbour\nPhoto: Sunset\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("Music: 1 (with lyrics: 1)")) << output.toStdString();
    // The player stub also takes a package as an argument, so the same file is read by a player
    // that is not part of it.
    EXPECT_EQ(RunProgram(ProgramFolder() + PlayerStubName, {target}, &output), 0) << output.toStdString();
    // Finishing remembers the music list too, including the lyrics that were found when the music
    // was added.
    EXPECT_EQ(ReadRegString(ApplicationTitle(), QStringLiteral("MusicLrc0"), QString()), dir + "/song.lrc");
}

// A background picture kept in the settings that the player could not show
// (a few bytes announcing 20000 x 20000 pixels) is not stored: the program
// is refused naming the picture and why, and nothing is written. With a
// picture the player reads, the same program is made and plays.
TEST_F(WizardTest, AProgramNeverStoresABackgroundItsPlayerCannotShow)
{
    const QString huge = File("huge.png", picturefixture::PngAnnouncing(20000, 20000));
    const QString good = Picture("back.jpg");
    TForm8& w = Make(0);
    w.ReadAlbumSettings(true);
    Target("trip.exe");
    // The order matters: the refused picture comes first, while the target does not exist yet, so
    // its absence proves that nothing was written. The second pass then creates the file.
    for (const QString& background : {huge, good}) {
        SCOPED_TRACE(background.toStdString());
        w.Ck1->setChecked(true);
        w.Edit1->setText(background);
        ScriptedMessages messages;
        w.BitBtn5Click();
        const QString shown = ShownTexts(messages).join(" | ");
        if (background == huge) {
            EXPECT_TRUE(shown.contains(huge)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("20000 x 20000"))) << shown.toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
            continue;
        }
        EXPECT_TRUE(messages.Shown.isEmpty()) << shown.toStdString();
        QByteArray output;
        EXPECT_EQ(RunProgram(ProgramFolder() + PlayerStubName, {target}, &output), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("Package: good")) << output.toStdString();
    }
}

// A picture the program stores encoded again (a photo a camera or a scanner
// stored sideways, turned upright: a JPEG, PNG or WebP by its EXIF
// orientation, a TIFF by its own) is named in the package by what its bytes
// are: a WebP, JPEG or TIFF background as ".jpg", a PNG closing picture as
// ".png", a TIFF closing picture as ".jpg"; a picture stored as its file
// holds it is named by what its bytes are too, whatever its file's name says
// (a PNG named ".jpg", a JPEG without one, a TIFF not turned). Every stored
// picture stands upright.
TEST_F(WizardTest, StoredPicturesAreNamedByWhatTheirBytesAre)
{
    const std::vector<QByteArray> turned = MakeQuadrantTestFiles(60, 80, 6);
    // The files are picked by index below, 0 for JPEG, 1 for PNG and 3 for WebP. This stops the
    // test early if the number of formats changes.
    ASSERT_EQ(turned.size(), PhotoFileFormats().size());
    const QString turnedWebp = File("turned6.webp", turned[3]);
    const QString turnedPng = File("turned6.png", turned[1]);
    const QString turnedJpeg = File("turned6.jpeg", turned[0]);
    const std::vector<QByteArray> plain = MakeQuadrantTestFiles(60, 80, 1);
    const QString plainWebp = File("plain.webp", plain[3]);
    const QString pngNamedJpeg = File("plain-png.jpg", plain[1]);
    const QString jpegUnnamed = File("plain-jpeg", plain[0]);
    // Writes the pixels turned in such a way that applying the orientation gives the upright 60 x
    // 80 picture again. With orientation 1 nothing needs turning.
    const auto tiff = [&](const QString& name, int orientation, picturefixture::TiffLayout layout) {
        layout.Orientation = orientation;
        const QString path = dir + QStringLiteral("/") + name;
        EXPECT_TRUE(picturefixture::WriteTiff(path, StoredToShowAs(QuadrantPicture(60, 80), orientation), layout));
        return path;
    };
    picturefixture::TiffLayout tiles;
    tiles.Tiled = true;
    const QString turnedTiff = tiff("turned6.tif", 6, {}), turnedTiledTiff = tiff("turned8.tiff", 8, tiles);
    const QString plainTiff = tiff("plain.tif", 1, {});
    // Extension and bytes are expected separately, because the header's name and the stored data
    // could each be wrong on their own.
    struct Case {
        QString Background, Ad;
        const char* BackgroundExt;
        PictureFileKind BackgroundBytes;
        const char* AdExt;
        PictureFileKind AdBytes;
    };
    // A picture that has to be turned is encoded again: PNG stays PNG, while WebP and TIFF become
    // JPEG. Pictures already upright keep their bytes and are only named anew, as the PNG called
    // ".jpg" shows.
    const Case cases[] = {
        {turnedWebp, turnedPng, ".jpg", PictureFileKind::Jpeg, ".png", PictureFileKind::Png},
        {turnedJpeg, plainWebp, ".jpg", PictureFileKind::Jpeg, ".webp", PictureFileKind::Webp},
        {pngNamedJpeg, jpegUnnamed, ".png", PictureFileKind::Png, ".jpg", PictureFileKind::Jpeg},
        {turnedTiff, turnedTiledTiff, ".jpg", PictureFileKind::Jpeg, ".jpg", PictureFileKind::Jpeg},
        {plainTiff, turnedTiff, ".tif", PictureFileKind::Tiff, ".jpg", PictureFileKind::Jpeg},
    };
    // One wizard and one target serve all the cases, so each pass overwrites the program of the
    // pass before. Both boxes and both paths are set again each time.
    TForm8& w = Make(0);
    w.ReadAlbumSettings(true);
    Target("named.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Background.toStdString());
        w.Ck1->setChecked(true);
        w.Edit1->setText(c.Background);
        w.Ck10->setChecked(true);
        w.Edit2->setText(c.Ad);
        ScriptedMessages messages;
        w.BitBtn5Click();
        ASSERT_TRUE(messages.Shown.isEmpty()) << ShownTexts(messages).join(" | ").toStdString();
        const QByteArray package = ReadTestFile(target);
        TAlbumExeContents contents;
        QString error;
        ASSERT_TRUE(ReadAlbumExePackage(package, contents, error)) << error.toStdString();
        const TAlbumHeader h = EmbeddedHeader(package);
        EXPECT_EQ(h.BackgroundPictureExt.Get().toStdString(), c.BackgroundExt);
        // The first 16 bytes are enough to recognise the kind, so the picture need not be cut out
        // whole for this.
        EXPECT_EQ(PictureDataKind(package.mid(contents.BackgroundOffset, 16)), c.BackgroundBytes);
        EXPECT_EQ(h.AdPictureExt.Get().toStdString(), c.AdExt);
        EXPECT_EQ(PictureDataKind(package.mid(contents.AdOffset, 16)), c.AdBytes);
        for (const auto& [offset, size] : {std::pair{contents.BackgroundOffset, contents.BackgroundSize},
                                           std::pair{contents.AdOffset, contents.AdSize}}) {
            // QImage::fromData does not apply an EXIF orientation, so the size and colours seen
            // here are those of the stored pixels. A JPEG merely copied with orientation 6 would
            // come out as 80 x 60.
            const QImage stored = QImage::fromData(package.mid(offset, size));
            EXPECT_EQ(stored.size(), QSize(60, 80));
            EXPECT_EQ(QuadrantColours(stored, stored.rect()).toStdString(), "red, blue, green, yellow");
        }
        QByteArray output;
        EXPECT_EQ(RunProgram(ProgramFolder() + PlayerStubName, {target}, &output), 0) << output.toStdString();
    }
}

// The screensaver is built from a changed copy of the settings: the password is dropped and the
// screensaver page's caption takes the place of the program page's. The album itself must not take
// over either change.
TEST_F(WizardTest, ScreensaverCarriesNoPasswordAndItsOwnCaption)
{
    AlbumHeader.PasswordProtected = 1;
    AlbumPassword = QStringLiteral("secret");
    const QByteArray firstPhoto = Photos[0].Photo;
    TForm8& w = Make(1);
    w.ReadAlbumSettings(false);
    w.ReadScreensaverSettings();
    // The program page gets caption off and mode 1, the screensaver page caption on and mode 2.
    // The two headers checked below can then be told apart.
    w.CK21->setChecked(false);
    w.Cb11->setCurrentIndex(1);
    w.Ck26->setChecked(true);
    w.Cb12->setCurrentIndex(2);
    Target("trip.scr");

    ScriptedMessages messages;
    w.BitBtn5Click();
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Screen Saver (*.scr)|*.scr .scr")});
    // No desktop here installs a screensaver: it is shown where it was put.
    EXPECT_EQ(shownFiles, QStringList{target});

    const QByteArray package = ReadTestFile(target);
    const TAlbumHeader embedded = EmbeddedHeader(package);
    EXPECT_EQ(embedded.PasswordProtected, 0);
    EXPECT_EQ(embedded.LastBuildWasScreensaver, 1);
    EXPECT_EQ(embedded.DisplayCaption, 1);
    EXPECT_EQ(embedded.CaptionMode, 2);
    // The number 0, meaning that neither character was written; a slideshow program stores '1' or
    // '0' here.
    EXPECT_EQ(embedded.ExitAfterPhotosFlag(), 0);
    // The photos are stored as they are, not scrambled for a password.
    EXPECT_TRUE(package.contains(firstPhoto));

    // The album keeps its password and the program page's caption.
    EXPECT_EQ(AlbumHeader.PasswordProtected, 1);
    EXPECT_EQ(AlbumHeader.DisplayCaption, 0);
    EXPECT_EQ(AlbumHeader.CaptionMode, 1);

    QByteArray output;
    // "/s" is the argument Windows passes to a screensaver to run it full screen.
    ASSERT_EQ(RunProgram(target, {QStringLiteral("/s")}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Photos: 3\nPhoto: Beach\nPhoto: Harbour\nPhoto: Sunset\n")) << output.toStdString();
}

// A slideshow program or screensaver written opens its folder in the file
// manager; where the desktop opens none, a message names the file instead.
TEST_F(WizardTest, AGeneratedProgramIsShownOrNamed)
{
    struct Case {
        int Tag;
        const char* File;
        int OpenerCode;  // 0: a file manager opened the folder
    };
    for (const Case& c : {Case{0, "shown.exe", 0}, Case{0, "named.exe", 3}, Case{1, "named.scr", 4}}) {
        SCOPED_TRACE(c.File);
        const FakeFolderOpener opener(dir, c.OpenerCode);
        TForm8& w = Make(c.Tag);
        // Puts back the handler that Make set aside. This test is about what the program itself
        // does with the finished file.
        w.ShowGeneratedFile = programShow;
        Target(QString::fromLatin1(c.File));
        ScriptedMessages messages;
        w.BitBtn5Click();
        ASSERT_TRUE(QFileInfo(target).isFile());
        // The folder is what gets asked for, not the file. The request is made in the failing
        // cases too, before the message takes over.
        EXPECT_EQ(opener.Asked().toStdString(), QUrl::fromLocalFile(dir).toString().toStdString());
        EXPECT_EQ(ShownTexts(messages).join(" | ").toStdString(),
                  c.OpenerCode == 0 ? std::string() : GeneratedFileText(target).toStdString());
    }
}

// The same damage has to be noticed twice: by the wizard's check after writing, and by the program
// when it starts.
TEST_F(WizardTest, DamagedPackageIsReportedByTheWizardsCheck)
{
    TForm8& w = Make(0);
    Target("show.exe");
    ScriptedMessages messages;
    w.GenerateExe(target);
    ASSERT_TRUE(messages.Shown.isEmpty());
    QByteArray bytes = ReadTestFile(target);
    // Changing one byte of the stored offset is enough. Adding 1 may wrap around, but it cannot
    // leave the byte as it was.
    bytes[bytes.size() - 12] = static_cast<char>(bytes[bytes.size() - 12] + 1);  // the album offset
    ASSERT_TRUE(WriteTestFile(target, bytes));
    EXPECT_FALSE(w.checkexe(target));
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8(PackageLengthErrorText));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    QByteArray output;
    // The damaged program ends with exit code 1 instead of playing.
    EXPECT_EQ(RunProgram(target, {}, &output), 1) << output.toStdString();
}

// The first message comes from the step that handles the icon, the second from the finishing step
// that learns of the failure, so the order of the two texts is fixed. The target must not exist
// afterwards, not even in part.
TEST_F(WizardTest, UnusableIconIsReportedTwiceAndNothingIsWritten)
{
    TForm8& w = Make(0);
    w.Edit10->setText(File("bad.ico", QByteArray(100, 'x')));
    Target("show.exe");
    ScriptedMessages messages;
    w.BitBtn5Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Error! Please re-set an icon file!"));
    EXPECT_EQ(messages.Shown[1].Text, QStringLiteral("Please re-set an icon file!"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(shownFiles.isEmpty());
}

TEST_F(WizardTest, ShowingTheFormClearsTheBackgroundPicture)
{
    // Has to be written before Make, because the constructor reads it. The box is therefore
    // checked at first, and it is showing the form that clears it.
    WriteRegInt(ApplicationTitle(), QStringLiteral("UseBkImg"), 1);
    TForm8& w = Make(0);
    EXPECT_TRUE(w.Ck1->isChecked());
    w.show();
    EXPECT_FALSE(w.Ck1->isChecked());
    EXPECT_EQ(w.Cb10->currentIndex(), 0);
    w.reject();
}

TEST_F(WizardTest, VideoButtonKeepsTheSettingsAndRefusesAMissingMusic)
{
    TForm8& w = Make(2);
    w.ReadAlbumSettings(false);
    w.ApplyVideoDefaults();
    w.Ck15->setChecked(true);
    w.Edit13->setText(dir + "/gone.mp3");
    // Marks the settings with a value that differs from the video default of 2, so that the album
    // tells whether they were stored. While the music is missing they must not be.
    w.SpinEdit1->setValue(9);
    // The format menu is dismissed: only the settings are looked at here.
    w.ChooseVideoFormat = [](QMenu*, const QPoint&) { return nullptr; };
    ScriptedMessages messages;
    w.BitBtn9Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Please set the right background music file location!\n") + dir
                                          + QStringLiteral("/gone.mp3: No such file or directory"));
    EXPECT_NE(AlbumHeader.SecondsPerPhoto, 9);

    const QString music = File("song.mp3", MakeTestMp3Bytes(40));
    // Lyrics with the music's name and in its folder. SetVideoMusic has to find them and check the
    // boxes that belong to them.
    ASSERT_TRUE(SaveKLOKFile(TqzKLOKRcd(), dir + "/song.qzklok"));
    w.SetVideoMusic(music);
    EXPECT_TRUE(w.Ck15->isChecked());
    EXPECT_TRUE(w.CK16->isChecked());
    EXPECT_EQ(w.Edit14->text(), dir + "/song.qzklok");
    EXPECT_TRUE(w.Ck30->isChecked());
    // The format menu is dismissed again, yet the settings are stored this time. The difference
    // from the first click is that the music now exists.
    w.BitBtn9Click();
    EXPECT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(AlbumHeader.SecondsPerPhoto, 9);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);

    // The two music options exclude each other.
    w.CK17->setChecked(true);
    w.CK17Click();
    w.CheckBox26->setChecked(true);
    w.CheckBox26Click();
    EXPECT_FALSE(w.CK17->isChecked());
    // Size presets fill and lock the size; "Custom" frees it.
    w.Cb7->setCurrentIndex(8);
    w.Cb7Click();
    // The preset at index 8 is 640 x 480. While a preset is chosen the size boxes are locked; the
    // last entry, "Custom", opens them again.
    EXPECT_EQ(w.SpinEdit3->value(), 640);
    EXPECT_EQ(w.SpinEdit4->value(), 480);
    EXPECT_FALSE(w.SpinEdit3->isEnabled());
    w.Cb7->setCurrentIndex(w.Cb7->count() - 1);
    w.Cb7Click();
    EXPECT_TRUE(w.SpinEdit3->isEnabled());
}

// ---- Opening and closing clips ---------------------------------------------------

TEST_F(WizardTest, StartAnimationButtonEditsTheOpeningList)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    const QString title = Picture("title.bmp");
    const QString intro = Video("intro.avi", {"-c:v", "mpeg4"});
    TForm8& w = Make(0);
    EXPECT_TRUE(w.Button13->isEnabled());
    EXPECT_FALSE(w.Button13->isHidden());
    EXPECT_FALSE(w.CheckBox4->isHidden());

    // One entry for each opening of the picker: title, filter, hint and number of rows, joined by
    // "|". It is noted before AddFiles, so the number is what the wizard handed in.
    QStringList seen;
    bool answer = true;
    w.ShowClipPicker = [&](TForm34& picker) {
        seen << picker.windowTitle() + "|" + picker.Filter + "|" + picker.Label1->text() + "|"
                    + QString::number(picker.LV->topLevelItemCount());
        picker.AddFiles({title, intro});
        return answer;
    };
    w.Button13Click();
    EXPECT_TRUE(w.CheckBox4->isChecked());
    EXPECT_EQ(w.StartClips.Count, 2);
    EXPECT_EQ(w.StartClips.FileNames, (QStringList{title, intro}));
    // A still picture gets 5 seconds. A video gets 0, meaning no time of its own, which the player
    // stub prints as "Auto".
    EXPECT_EQ(w.StartClips.Seconds, (std::vector<int>{5, 0}));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0], QStringLiteral("Start animation|所有支持的格式|*.bmp;*.jpg;*.jpeg;*.gif;*.avi;*.mp4;*.mpg;"
                                      "*.mpeg;*.wmv;*.swf||0"));

    // The list comes back as rows; Cancel keeps it.
    answer = false;
    w.CheckBox4->setChecked(false);
    // The picker adds two more rows this time as well, but a cancelled answer throws them away and
    // leaves both the list and the box as they were.
    w.Button13Click();
    EXPECT_EQ(seen.value(1).section('|', -1), QStringLiteral("2"));
    EXPECT_EQ(w.StartClips.Count, 2);
    EXPECT_FALSE(w.CheckBox4->isChecked());

    // Checking the box opens the list; clearing it does not.
    answer = true;
    w.CheckBox4->click();
    EXPECT_EQ(seen.size(), 3);
    // The two stored clips come back as rows and the hook adds the same two again, which makes
    // four. Adding does not remove duplicates.
    EXPECT_EQ(w.StartClips.Count, 4);
    w.CheckBox4->click();
    EXPECT_FALSE(w.CheckBox4->isChecked());
    EXPECT_EQ(seen.size(), 3);

    // The closing list has its own caption, list and box.
    w.Button14Click();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_TRUE(seen[3].startsWith(QStringLiteral("End animation|")));
    EXPECT_EQ(w.EndClips.Count, 2);
    EXPECT_TRUE(w.CheckBox5->isChecked());
    EXPECT_EQ(w.StartClips.Count, 4);
}

// A video's opening list takes what a video can draw: pictures, GIFs and
// the videos the frame reader plays; a Flash movie is named and left out.
TEST_F(WizardTest, VideoOpeningListOffersTheKindsAVideoReads)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    // Three bytes are enough here, since the movie is turned down in any case.
    const QString movie = File("movie.swf", "FWS");
    const QString clip = Video("clip.mp4");
    TForm8& w = Make(2);
    QString filter, hint;
    // The first round is cancelled. The message about the movie appears all the same, as it comes
    // while files are being added.
    bool answer = false;
    w.ShowClipPicker = [&](TForm34& picker) {
        filter = picker.Filter;
        hint = picker.Label1->text();
        picker.AddFiles({movie, clip});
        return answer;
    };
    ScriptedMessages messages;
    w.Button13Click();
    EXPECT_EQ(filter, QStringLiteral("All supported formats|*.bmp;*.jpg;*.jpeg;*.gif;*.avi;*.mp4;*.mpg;*.mpeg;*.wmv"));
    EXPECT_EQ(hint, QStringLiteral("Avi 视频的片头动画支持 Bmp、jpg 格式静态图，Gif 动画，Avi 视频。"));
    EXPECT_FALSE(w.CheckBox4->isChecked());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.endsWith(QStringLiteral(":\n") + movie)) << messages.Shown[0].Text.toStdString();

    answer = true;
    w.Button13Click();
    EXPECT_TRUE(w.CheckBox4->isChecked());
    // The clip stands here once, although it was added in both rounds: the first round was
    // cancelled, so the second began with an empty list.
    EXPECT_EQ(w.StartClips.FileNames, QStringList{clip});
}

TEST_F(WizardTest, ChosenClipsTravelInTheProgram)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    const QString title = Picture("title.bmp");
    const QString logo = Picture("logo.jpg");
    const QString opening = Video("opening.mp4");
    // Kept so that the stored clip can be compared byte for byte. A clip that was encoded again
    // would differ.
    const QByteArray movie = ReadTestFile(opening);
    TForm8& w = Make(0);
    ScriptedMessages messages;
    w.ShowClipPicker = [&](TForm34& picker) {
        picker.AddFiles({title, logo, opening});
        return true;
    };
    w.Button13Click();
    Target("clips.exe");
    w.BitBtn5Click();
    ASSERT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
    QByteArray output;
    ASSERT_EQ(RunProgram(target, {}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Opening clips: 3\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("Closing clips: 0\n")) << output.toStdString();
    // The video travels whole, under its kind, to be played first.
    const QByteArray package = ReadTestFile(target);
    TAlbumExeContents contents;
    QString error;
    ASSERT_TRUE(ReadAlbumExePackage(package, contents, error)) << error.toStdString();
    ASSERT_EQ(contents.StartClips.size(), 3u);
    EXPECT_EQ(contents.StartClips[2].Ext, QStringLiteral(".mp4"));
    EXPECT_EQ(contents.StartClips[2].Seconds, 0u);
    // Offset and size come from the package's own clip table, so this checks the table and the
    // stored bytes together.
    EXPECT_EQ(package.mid(contents.StartClips[2].Offset, contents.StartClips[2].Size), movie);
}

// Clips typed together into the picker's dialog, a text file named ".mp4",
// a short MP4, a GIF and an MKV: one message names the text file with its
// reason and the MKV with the kinds taken, and the program holds the two
// clips that open, as the player stub lists them.
TEST_F(WizardTest, OnlyClipsThatOpenTravelInTheProgram)
{
    REQUIRE_FFMPEG();
    if (!HaveVideoLibraries())
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    const QString clips = dir + QStringLiteral("/clips");
    ASSERT_TRUE(QDir().mkpath(clips));
    ASSERT_TRUE(WriteTestFile(clips + "/broken.mp4", "A text file, not a video.\n"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1", "-pix_fmt", "yuv420p"},
                               clips + "/clip.mp4"));
    // Two seconds long, which is the duration the generated program is expected to print for it.
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=8x8:r=10:d=2"}, clips + "/anim.gif"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1", "-c:v", "libvpx"},
                               clips + "/clip.mkv"));
    TForm8& w = Make(0);
    ScriptedMessages messages;
    w.ShowClipPicker = [&](TForm34& picker) {
        bool opened = false;
        // Has to be arranged before the click: the dialog keeps control until it is closed, so the
        // names must already be waiting when it opens.
        TypeInNextFileDialog(clips, {"broken.mp4", "clip.mp4", "anim.gif", "clip.mkv"}, &opened, 3);
        QTest::mouseClick(picker.Button6, Qt::LeftButton);
        EXPECT_TRUE(opened);
        return true;
    };
    w.Button13Click();
    ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join("; ").toStdString();
    const QString said = messages.Shown[0].Text;
    EXPECT_TRUE(said.contains(QStringLiteral(" or *.swf file:\n") + clips + "/clip.mkv\n")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("cannot be shown as a clip:\n") + clips
                              + "/broken.mp4: its content is not MP4 video"))
        << said.toStdString();
    // The clips that opened keep the order in which they were typed.
    EXPECT_EQ(w.StartClips.FileNames, (QStringList{clips + "/clip.mp4", clips + "/anim.gif"}));

    Target("clips.exe");
    w.BitBtn5Click();
    // The messages are still counted from the picker, so one means that writing the program added
    // none.
    ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join("; ").toStdString();
    QByteArray output;
    ASSERT_EQ(RunProgram(target, {}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Opening clips: 2\n")) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Opening clip 1: .mp4, %1 bytes, Auto\nOpening clip 2: .gif, %2 bytes, 2 s\n")
                                    .arg(QFileInfo(clips + "/clip.mp4").size())
                                    .arg(QFileInfo(clips + "/anim.gif").size())
                                    .toUtf8()))
        << output.toStdString();
}

TEST_F(WizardTest, VideoSizeLimitIsRaisedWhileTheWizardIsOpen)
{
    // A known starting value. It is a global that outlives the form, which is why the wizard has
    // to remember it and give it back.
    MaxVideoSize = 2048;
    {
        TForm8& w = Make(2);
        EXPECT_EQ(w.SavedMaxVideoSize, 2048);
        EXPECT_EQ(MaxVideoSize, 4096);
        w.reject();
        EXPECT_EQ(MaxVideoSize, 2048);
        // Closing has already given the limit back. Freeing the form afterwards must not alter it
        // again.
        form.reset();
        EXPECT_EQ(MaxVideoSize, 2048);
    }
    // A wizard freed without being closed gives it back all the same.
    MaxVideoSize = 1024;
    // 1024 differs from the first value, so the limit returned is shown to be the one saved and
    // not a fixed 2048.
    Make(0);
    EXPECT_EQ(MaxVideoSize, 4096);
    form.reset();
    EXPECT_EQ(MaxVideoSize, 1024);
    MaxVideoSize = 2048;
}

// ---- The lyrics sync preview before a video --------------------------------------

class LyricsPreviewTest : public WizardTest {
protected:
    void TearDown() override
    {
        // The registration holds for the whole process and its function captures this fixture.
        // Left in place, it would be called on a destroyed object by a later test.
        RegisterLyricsPreview({});
        WizardTest::TearDown();
    }

    // A video wizard with music and LRC lyrics set.
    TForm8& VideoWizard()
    {
        // Each call writes both files anew, so a correction made by an earlier case does not carry
        // over into the next wizard.
        TForm8& w = Make(2);
        w.Edit13->setText(File("song.mp3", MakeTestMp3Bytes(40)));
        w.Ck15->setChecked(true);
        // Holds more than plain lines: an unknown tag, word times and spaces. A correction that
        // rebuilt the file from what it understood would lose some of this.
        w.Edit14->setText(File("song.lrc", "[ar:Singer]\r\n[xx:custom]\r\n[00:01.00]<00:01.00> one <00:01.50> un\r\n"
                                           "[00:02.00]two\r\n"));
        w.Ck30->setChecked(true);
        return w;
    }

    // A preview that closes with OK at the given offset.
    void Preview(int offset, bool ok = true)
    {
        // Replaces any earlier registration. The start offset is read from the lyrics file itself,
        // as the wizard has to compare the two offsets to know whether anything was corrected.
        RegisterLyricsPreview([this, offset, ok](QWidget*, const QString& music, const QString& lyrics,
                                                 TLyricsPreviewAnswer& answer) {
            previewed << music + "|" + lyrics;
            TLRCList list;
            ReadLrcFile(lyrics, list);
            answer.StartOffsetMs = list.Offset;
            answer.OffsetMs = offset;
            return ok;
        });
    }

    QStringList previewed;
};

TEST_F(LyricsPreviewTest, ACorrectedOffsetIsKeptForTheVideo)
{
    TForm8& w = VideoWizard();
    const QString music = w.Edit13->text();
    const QString lyrics = w.Edit14->text();
    const QByteArray before = ReadTestFile(lyrics);
    Preview(1500);
    ScriptedMessages messages;
    // No answer is queued, and the preview still opens: the recorder's answer to this question
    // counts as Yes.
    w.CheckMusic();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Do you want to lyrics sync preview and correction in advance?"));
    EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(previewed, QStringList{music + "|" + lyrics});
    // The user's file takes the correction, for this video and later ones,
    // and keeps all else it held; what it held is kept beside it.
    EXPECT_EQ(w.Edit14->text(), lyrics);
    TLRCList corrected;
    ASSERT_TRUE(ReadLrcFile(lyrics, corrected));
    EXPECT_EQ(corrected.Offset, 1500);
    EXPECT_EQ(corrected.Count, 2);
    // The offset is the only line added. It goes in after the artist tag, ahead of the unknown
    // tag, and the remaining text and line ends are as before.
    EXPECT_EQ(ReadTestFile(lyrics), QByteArray("[ar:Singer]\r\n[offset:1500]\r\n[xx:custom]\r\n"
                                               "[00:01.00]<00:01.00> one <00:01.50> un\r\n[00:02.00]two\r\n"));
    EXPECT_EQ(ReadTestFile(lyrics + ".bak"), before);
}

TEST_F(LyricsPreviewTest, NothingIsWrittenWithoutACorrection)
{
    // The number of previews tells the cases apart: answering No never opens one, while an
    // unchanged offset or a cancelled dialog opens one without any effect.
    struct Case { const char* label; MsgResult answer; int offset; bool ok; int previews; };
    // The file has no offset tag, so it starts at 0 and an answer of 0 is no correction. The 900
    // in the other two cases would be one if it were taken.
    for (const Case& c : {Case{"No", MsgResult::No, 900, true, 0}, {"same offset", MsgResult::Yes, 0, true, 1},
                          {"cancelled", MsgResult::Yes, 900, false, 1}}) {
        SCOPED_TRACE(c.label);
        previewed.clear();
        TForm8& w = VideoWizard();
        const QString lyrics = w.Edit14->text();
        Preview(c.offset, c.ok);
        ScriptedMessages messages;
        messages.Queue(c.answer);
        w.CheckMusic();
        EXPECT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(previewed.size(), c.previews);
        EXPECT_EQ(w.Edit14->text(), lyrics);
    }
}

TEST_F(LyricsPreviewTest, AskedOnlyWithMusicLyricsAndAPreview)
{
    // Nothing is asked while the program has no preview dialog.
    {
        // This block has to stay before the call of Preview, as no preview is registered until
        // then.
        TForm8& w = VideoWizard();
        ScriptedMessages messages;
        w.CheckMusic();
        EXPECT_TRUE(messages.Shown.isEmpty());
    }
    Preview(700);
    // Each change takes one condition away from a wizard that otherwise meets them all, so the
    // silence can only be due to that condition.
    struct Case { const char* label; std::function<void(TForm8&)> change; };
    const Case cases[] = {
        {"no music", [](TForm8& w) { w.Ck15->setChecked(false); }},
        {"music gone", [this](TForm8& w) { w.Edit13->setText(dir + "/gone.mp3"); }},
        {"no lyrics", [](TForm8& w) { w.Ck30->setChecked(false); }},
        {"lyrics gone", [this](TForm8& w) { w.Edit14->setText(dir + "/gone.lrc"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TForm8& w = VideoWizard();
        c.change(w);
        ScriptedMessages messages;
        w.CheckMusic();
        EXPECT_TRUE(messages.Shown.isEmpty());
    }
    EXPECT_TRUE(previewed.isEmpty());

    // A video format asks before its options: declining them ends the format.
    TForm8& w = VideoWizard();
    Target("show.3gp");
    w.ChooseVideoOptions = [](TForm8::TVideoOptionsKind, TForm8::TVideoFileOptions&) { return false; };
    ScriptedMessages messages;
    w.N3GP1Click();
    EXPECT_EQ(previewed.size(), 1);
    TLRCList corrected;
    ASSERT_TRUE(ReadLrcFile(dir + "/song.lrc", corrected));
    // The correction is already in the lyrics file, although the options were declined afterwards
    // and no video is made.
    EXPECT_EQ(corrected.Offset, 700);
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A video named in a folder that takes no file is refused as soon as its name
// is chosen, with one message naming the file and the reason: nothing more
// is asked before it (the lyrics sync, the format's options), and nothing is
// left there.
TEST_F(LyricsPreviewTest, AFolderThatTakesNoFileIsNamedBeforeAnythingMoreIsAsked)
{
    // Registered so that the preview could run. Without it, an empty list of previews would prove
    // nothing.
    Preview(700);
    // Pointers to members, since each pass has a new wizard with menu actions of its own.
    for (const auto& [name, format] : {std::pair{"show.mp4", &TForm8::MP41}, {"show.3gp", &TForm8::N3GP1},
                                      {"show.mpg", &TForm8::VCD1}, {"show.avi", &TForm8::AVI1}}) {
        SCOPED_TRACE(name);
        previewed.clear();
        TForm8& w = VideoWizard();
        const QString place = MakeTestDir(QStringLiteral("takesnofile"));
        target = UnwritableTarget(place, QString::fromLatin1(name));
        // Set by hand instead of with Target, which would place the file in the ordinary test
        // folder, where it can be written.
        w.ChooseSaveFile = [this](const QString&, const QString&) { return target; };
        w.ChooseVideoFormat = [&w, format](QMenu*, const QPoint&) { return w.*format; };
        bool optionsAsked = false;
        w.ChooseVideoOptions = [&optionsAsked](TForm8::TVideoOptionsKind, TForm8::TVideoFileOptions&) {
            optionsAsked = true;
            return false;
        };
        ScriptedMessages messages;
        w.BitBtn9Click();
        EXPECT_TRUE(previewed.isEmpty());
        EXPECT_FALSE(optionsAsked);
        ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join(" | ").toStdString();
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        ExpectWriteFailureNamed(messages.Shown[0].Text, place, target);
        // The button has to be usable again after the refusal, so another name can be chosen.
        EXPECT_TRUE(w.BitBtn9->isEnabled());
    }
}

// ---- The album keeps the wizard's settings as a change -----------------------------

TEST_F(WizardTest, FinishingMarksTheAlbumChangedOnlyWhenTheSettingsChanged)
{
    TForm8& w = Make(0);
    w.ReadAlbumSettings(true);
    Target("show.exe");
    ScriptedMessages messages;
    // Cleared after the settings are loaded, so that only what the finishing button does is
    // measured.
    AlbumModified = false;
    w.Edit12->setText(QStringLiteral("A New Title"));
    w.BitBtn5Click();
    EXPECT_TRUE(AlbumModified);
    EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("A New Title"));

    // The same settings once more change nothing.
    AlbumModified = false;
    w.BitBtn5Click();
    EXPECT_FALSE(AlbumModified);
    // A photo's own effect is a setting of the album too.
    w.Lv1->topLevelItem(2)->setText(1, QStringLiteral("Effect 9"));
    w.BitBtn5Click();
    EXPECT_TRUE(AlbumModified);
    EXPECT_EQ(Photos[2].Effect, 9);
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();

    // Generate video stores the settings even when no format is chosen.
    TForm8& v = Make(2);
    v.ReadAlbumSettings(false);
    v.ChooseVideoFormat = [](QMenu*, const QPoint&) { return nullptr; };
    // The first click stores whatever the video wizard shows differently from the album. Only then
    // is the flag cleared, so the second click compares equal settings.
    v.BitBtn9Click();
    AlbumModified = false;
    v.BitBtn9Click();
    EXPECT_FALSE(AlbumModified);
    v.SpinEdit1->setValue(v.SpinEdit1->value() + 1);
    v.BitBtn9Click();
    EXPECT_TRUE(AlbumModified);

    // Cancel leaves the album alone.
    AlbumModified = false;
    // Making this wizard frees the one before it, so v can no longer be used from here on, just as
    // w ended with the making of v.
    TForm8& c = Make(0);
    c.Edit12->setText(QStringLiteral("Never stored"));
    c.reject();
    EXPECT_FALSE(AlbumModified);
    EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("A New Title"));
}

// ---- The transition previews run at the previews' pace -----------------------------

TEST_F(WizardTest, PreviewShowsItsStepsAtThePreviewPace)
{
    TForm8& w = Make();
    w.Lv1->topLevelItem(0)->setText(1, QStringLiteral("Effect 3"));
    QElapsedTimer clock;
    clock.start();
    // The call returns only once the preview has ended, so the clock around it measures the whole
    // run.
    w.Lv1->setCurrentItem(w.Lv1->topLevelItem(0));
    const qint64 perPhoto = clock.elapsed();
    // 100 steps, one every 30 ms.
    EXPECT_GE(perPhoto, 100 * TForm8::PreviewStepMs - 30);
    EXPECT_EQ(w.Pb1->Frame, w.PicMovie->ToFrame.ToQImage());

    // The effect list shows every interval-th step only: 10 steps.
    w.Lv3->topLevelItem(4)->setText(1, QStringLiteral("10"));
    // Effect 5 at interval 10 shows 100 / 10 = 10 steps. The least time allowed is one step short
    // of that: 10 x 30 - 30 = 270 ms, against 2970 ms for the full preview.
    clock.restart();
    w.Lv3->setCurrentItem(w.Lv3->topLevelItem(4));
    const qint64 listed = clock.elapsed();
    EXPECT_GE(listed, 10 * TForm8::PreviewStepMs - 30);
    // The upper limit is the other preview's time rather than a fixed number, so a slow machine
    // does not fail it by itself.
    EXPECT_LT(listed, perPhoto);
}

} // namespace
