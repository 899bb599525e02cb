// The scene dialogs headless: adding, reordering, removing, saving and loading
// scene combinations, the add-scene dialog's checks and preview, the preview
// window on an offscreen target, and the wizard building a combination.
#include "enhanced/WizardSettings.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/TForm21_Templet.h"
#include "enhanced/WizardWindowSize.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/PlayClock.h"
#include "gl/SceneBackground.h"
#include "gl/qzSlideClass.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"
#include "scenes/SceneCombination.h"
#include "sceneforms/TForm74.h"
#include "sceneforms/TForm75.h"
#include "scenes/SceneIcons.h"
#include "sceneforms/TForm80.h"
#include "tests/TestSupport.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/gl/SceneTestFiles.h"
#include "tests/player/PlayerTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QHash>
#include <QSet>
#include <QTest>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The album's photo count, put back after each test.
class AlbumCount {
public:
    // The saved count comes back when this goes out of scope. Tests declare it before their
    // dialogs, so it is destroyed after them and they see the test's count for their whole life.
    explicit AlbumCount(int count) : saved_(AlbumHeader.PhotoCount) { AlbumHeader.PhotoCount = count; }
    ~AlbumCount() { AlbumHeader.PhotoCount = saved_; }

private:
    int saved_;
};

// Answers the next add-scene dialog: scene row, photo count, then OK.
void QueueAddScene(ScriptedDialogs& dialogs, int scene, int count, std::function<void(TForm75&)> more = {})
{
    // The three values are captured by copy because the answer runs later, when a dialog is
    // executed, and by then this function has returned.
    dialogs.Queue([scene, count, more](QDialog& d) {
        auto* form = qobject_cast<TForm75*>(&d);
        ASSERT_NE(form, nullptr);
        // The row is chosen before the count: selecting a scene sets the range and value of
        // SpinEdit1 anew, so a count set first would be lost. The extra step runs last before OK
        // for the same reason.
        form->LV->setCurrentRow(scene);
        form->SpinEdit1->setValue(count);
        if (more)
            more(*form);
        form->BitBtn1Click();
    });
}

// Reads the rows from top to bottom as the user sees them, which after a move can differ from the
// order in which the scenes were added.
QStringList RowTexts(const TForm74& form, int column)
{
    QStringList texts;
    for (int i = 0; i < form.LV1->topLevelItemCount(); ++i)
        texts << form.LV1->topLevelItem(i)->text(column);
    return texts;
}

// A stage file of one photo over a plain backdrop of colour.
QByteArray StageFile(TColor backdrop)
{
    // Zeroed first, so the fields not set below go into the file as zeros and not as stack
    // garbage.
    TSceneBackRecord record{};
    record.ColorTop = backdrop;
    record.ColorBottom = backdrop;
    record.FloorAlpha = 1.0f;
    // Must match the number of image entries appended below, here one.
    record.ImageCount = 1;
    const QByteArray jpeg = SolidColorJpeg(64, 48, Bgr{0, 200, 0});
    TStageImageHeader entry{};
    entry.JpegSize = static_cast<std::uint32_t>(jpeg.size());
    entry.Width = 64;
    entry.Height = 48;
    // The structs are copied as raw bytes, in the order the reader expects: the backdrop record,
    // then the image header, then the JPEG data whose length that header gives.
    QByteArray bytes(reinterpret_cast<const char*>(&record), sizeof record);
    bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    bytes.append(jpeg);
    return bytes;
}

// The tip now shown, which must lie within the screen and off the control it
// points at, shaped to its balloon (no square corners over the window).
void ExpectTipBesideControl(const QWidget* control)
{
    const QWidget* tip = CurrentBalloonTip();
    // A failed ASSERT leaves only this helper, not the test that called it; it is here so that a
    // missing tip is not dereferenced below.
    ASSERT_NE(tip, nullptr);
    // Both rectangles are in global screen coordinates. The control's own position is relative to
    // its parent and could not be compared with the tip, which is a window.
    const QRect target(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect screen = control->screen()->availableGeometry();
    EXPECT_FALSE(tip->geometry().intersects(target)) << control->objectName().toStdString();
    EXPECT_TRUE(screen.contains(tip->geometry())) << control->objectName().toStdString();
    const QRegion shape = tip->mask();
    // An empty mask means that the widget has no shape of its own and is drawn as a full
    // rectangle. The opposite corners must lie outside the shape and the centre inside it.
    EXPECT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(tip->width() - 1, tip->height() - 1)));
    EXPECT_TRUE(shape.contains(QPoint(tip->width() / 2, tip->height() / 2)));
}

// How many pixels of rect differ clearly from its most common colour.
int ContrastingPixels(const QImage& image, const QRect& rect)
{
    // First pass: count each exact colour. The most frequent one is taken as the cell's
    // background, so the check works for any palette or selection colour.
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb common = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    int contrasting = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Compares grey levels from 0 to 255. On a background of grey 100, only pixels below
            // 20 or above 180 count, so faint smoothing at the edges of letters does not pass for
            // readable text.
            if (std::abs(qGray(c) - qGray(common)) > 80)
                ++contrasting;
        }
    return contrasting;
}

} // namespace

// The maximum is the smaller of the scene's own limit and the photos left. Scene 34 takes up to
// 11: with 5 left the range is 1 to 5, with 20 left it is 1 to 11. The value starts at the maximum
// in these cases, except for scene 6 with 999 left, which starts at 5.
TEST(AddSceneDialog, PhotoCountFieldFollowsTheSceneAndThePhotosLeft)
{
    struct Case { int Scene; int PhotosLeft; int Min; int Max; int Value; };
    const Case cases[] = {{34, 5, 1, 5, 5}, {34, 20, 1, 11, 11}, {36, 5, 1, 5, 5},
                          {6, 3, 1, 3, 3},  {6, 999, 1, 999, 5}, {35, 4, 1, 4, 4}};
    for (const Case& c : cases) {
        TForm75 form;
        form.PhotosLeft = c.PhotosLeft;
        // The handler is called directly, so the dialog is filled without a window being shown.
        form.FormShow();
        form.LV->setCurrentRow(c.Scene);
        EXPECT_EQ(form.SpinEdit1->minimum(), c.Min) << c.Scene;
        EXPECT_EQ(form.SpinEdit1->maximum(), c.Max) << c.Scene;
        EXPECT_EQ(form.SpinEdit1->value(), c.Value) << c.Scene;
    }
}

TEST(AddSceneDialog, RowsShowWhatTheSceneOffers)
{
    TForm75 form;
    form.PhotosLeft = 30;
    form.FormShow();
    // Rows run from 0 to 37 and the row number is the scene number, which is why the tests can
    // select a scene with setCurrentRow.
    EXPECT_EQ(form.LV->count(), 38);
    EXPECT_EQ(form.LV->item(7)->text(), QStringLiteral("Superposition of multiple photos"));
    EXPECT_EQ(form.LV->item(1)->toolTip(), QStringLiteral("Frame, and there are some bubbles emerge from the bottom"));
    EXPECT_EQ(form.ImageList1.size(), 38u);
    EXPECT_EQ(form.ImageList1[3].size(), QSize(128, 128));

    form.LV->setCurrentRow(12);   // list option "Movement pattern:"
    // isHidden tells whether the panel itself was hidden. isVisible would be false for every child
    // here, because the dialog was never shown.
    EXPECT_FALSE(form.Panel5->isHidden());
    EXPECT_EQ(form.Label3->text(), QStringLiteral("Movement pattern:"));
    EXPECT_EQ(form.ComboBox1->count(), 9);
    EXPECT_TRUE(form.Panel7->isHidden());
    EXPECT_TRUE(form.BitBtn3->isHidden());

    form.LV->setCurrentRow(21);   // a 3D scene: colours, ground, rotation, preview
    EXPECT_FALSE(form.Panel7->isHidden());
    EXPECT_FALSE(form.Panel9->isHidden());
    EXPECT_FALSE(form.Panel10->isHidden());
    EXPECT_FALSE(form.BitBtn3->isHidden());
    EXPECT_EQ(form.SpinEdit5->value(), 60);
    EXPECT_EQ(form.Panel3->height(), 46);

    form.LV->setCurrentRow(15);   // no particle row
    EXPECT_TRUE(form.Panel8->isHidden());
}

TEST(AddSceneDialog, ParticlePresetsSetCountAndRotation)
{
    // Petals leave the rotation as it was.
    struct Case { int Preset; int Count; bool ZBefore; bool Z; bool PictureShown; };
    // One dialog serves all the presets, so each case also starts from what the preset before it
    // left behind.
    TForm75 form;
    form.PhotosLeft = 10;
    form.FormShow();
    form.LV->setCurrentRow(6);
    for (const Case& c : {Case{0, 16, true, true, false}, Case{5, 50, true, false, true},
                          Case{9, 20, false, true, true}, Case{17, 20, false, true, true},
                          Case{18, 30, false, true, true}}) {
        // The box is set to a known state first, so the preset has something to change: preset 5
        // must clear a ticked box, while 9, 17 and 18 must tick a cleared one.
        form.CheckBox7->setChecked(c.ZBefore);
        form.ComboBox3->setCurrentIndex(c.Preset);
        // Called by hand, so the result does not depend on which signal of the combo box reaches
        // the handler.
        form.ComboBox3Click();
        EXPECT_EQ(form.SpinEdit2->value(), c.Count) << c.Preset;
        EXPECT_EQ(form.CheckBox7->isChecked(), c.Z) << c.Preset;
        EXPECT_EQ(!form.Edit4->isHidden(), c.PictureShown) << c.Preset;
    }
}

// Each case spoils or completes one input and then presses OK. A refusal must show exactly one
// error and leave the result unaccepted; an accepted case must show nothing and hand over its
// particle options.
TEST(AddSceneDialog, OkChecksRequiredMaterialAndKeepsTheDialogOpen)
{
    const QString dir = MakeTestDir(QStringLiteral("addscene_ok"));
    const QString picture = dir + QStringLiteral("/spot.bmp");
    // A small but real picture, for the case in which the particle file must be found.
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(picture));
    struct Case {
        const char* What;
        int Scene;
        std::function<void(TForm75&)> Set;
        const char* Message;   // nullptr: accepted
    };
    const Case cases[] = {
        {"a required background that is missing", 16,
         [](TForm75& f) {
             // The program folder ships the scene's own background: name one that is not there.
             f.CheckBox1->setChecked(true);
             f.Edit1->setText(QStringLiteral("/no/such/background.jpg"));
         },
         "The scene must be set a available background image!"},
        {"particles without their picture", 6,
         [](TForm75& f) {
             f.CheckBox5->setChecked(true);
             // Preset 5 is one that shows the picture field, so it needs a file; preset 0, used in
             // the next case, hides the field and needs none.
             f.ComboBox3->setCurrentIndex(5);
             f.Edit4->setText(QStringLiteral("/no/such/spot.bmp"));
         },
         "Please set up a particle picture."},
        {"petals need no picture", 6,
         [](TForm75& f) {
             f.CheckBox5->setChecked(true);
             f.ComboBox3->setCurrentIndex(0);
             f.Edit4->clear();
         },
         nullptr},
        {"particles with their picture", 6,
         [&picture](TForm75& f) {
             f.CheckBox5->setChecked(true);
             f.ComboBox3->setCurrentIndex(5);
             f.Edit4->setText(picture);
         },
         nullptr},
        {"a background path too long for its field", 6,
         [](TForm75& f) {
             f.CheckBox1->setChecked(true);
             // The path has 305 characters: the slash, 300 letters and the extension. The message
             // is matched on two words only, as the text around them is not what is tested.
             f.Edit1->setText(QStringLiteral("/") + QString(300, QLatin1Char('a')) + QStringLiteral(".jpg"));
         },
         "too long"},
    };
    for (const Case& c : cases) {
        // A fresh recorder and a fresh dialog for each case, so neither messages nor settings
        // carry over.
        ScriptedMessages messages;
        TForm75 form;
        form.PhotosLeft = 20;
        form.FormShow();
        form.LV->setCurrentRow(c.Scene);
        // Runs after the row is chosen, so that it overrides the values the selection filled in.
        c.Set(form);
        form.BitBtn1Click();
        if (c.Message) {
            // Guards the index below. As an ASSERT in the test body it also ends the whole test,
            // so the cases after a failed one are not run.
            ASSERT_EQ(messages.Shown.size(), 1) << c.What;
            EXPECT_TRUE(messages.Shown[0].Text.contains(QString::fromUtf8(c.Message))) << c.What;
            EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error) << c.What;
            EXPECT_NE(form.result(), QDialog::Accepted) << c.What;
        } else {
            EXPECT_TRUE(messages.Shown.isEmpty()) << c.What;
            EXPECT_EQ(form.result(), QDialog::Accepted) << c.What;
            // Holds because both accepted cases tick the particle box. A new accepted case without
            // particles would need its own expectation here.
            EXPECT_EQ(form.SceneOption.UseFrParticle, 1) << c.What;
            EXPECT_EQ(form.SceneOption.FrParticleType, form.ComboBox3->currentIndex()) << c.What;
        }
    }
}

// OK must copy the controls that belong to the chosen options and leave out the others, even when
// those still hold values from earlier choices.
TEST(AddSceneDialog, OkTakesOnlyTheRowsShown)
{
    ScriptedMessages messages;
    TForm75 form;
    form.PhotosLeft = 20;
    form.FormShow();
    form.LV->setCurrentRow(22);
    form.CheckBox5->setChecked(false);
    // This choice takes two colours, the first from ColorBox2 and the second from ColorBox3. They
    // get different values so that a swap would be noticed.
    form.RadioButton3->setChecked(true);
    form.ColorBox2->SetSelected(0x0000FF);
    form.ColorBox3->SetSelected(0xFF0000);
    // A negative speed must arrive with its sign.
    form.SpinEdit5->setValue(-30);
    // With the frame box off, not only the flag but also the frame's file name must come out
    // empty.
    form.CheckBox2->setChecked(false);
    form.SpinEdit1->setValue(5);
    form.BitBtn1Click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const TSceneOption& o = form.SceneOption;
    EXPECT_EQ(o.PicCnt, 5);
    EXPECT_EQ(o.BackColor, 0x0000FFu);
    EXPECT_EQ(o.BackColor2, 0xFF0000u);
    EXPECT_EQ(o.RcSpeed, -30);
    EXPECT_EQ(o.UseFrame, 0);
    EXPECT_EQ(o.Frame.Length(), 0);
    EXPECT_EQ(o.Scene3DID, 2);

    // With "Color:" both colours take the one box.
    form.setResult(0);
    form.RadioButton2->setChecked(true);
    // ColorBox2 and ColorBox3 still hold their earlier values. Reading this colour in both fields
    // therefore shows that those two boxes are now ignored.
    form.ColorBox1->SetSelected(0x00FF00);
    form.BitBtn1Click();
    EXPECT_EQ(form.SceneOption.BackColor, 0x00FF00u);
    EXPECT_EQ(form.SceneOption.BackColor2, 0x00FF00u);
}

// CheckPictureFile gives back a path to use or an empty string. A BMP comes back as it is, a PNG
// as the path of a converted BMP, and a missing or unreadable file as the empty string.
TEST(AddSceneDialog, PicturesForFramesAndParticles)
{
    const QString dir = MakeTestDir(QStringLiteral("addscene_pictures"));
    const QString png = dir + QStringLiteral("/frame.png");
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 128));
    ASSERT_TRUE(image.save(png));
    const QString bmp = dir + QStringLiteral("/frame.bmp");
    ASSERT_TRUE(QImage(20, 10, QImage::Format_RGB32).save(bmp));
    const QString broken = dir + QStringLiteral("/broken.jpg");
    // The name has a picture extension but the content is text, so only an attempt to read the
    // file can tell that it is no picture.
    ASSERT_TRUE(WriteTestFile(broken, QByteArray("not a picture")));

    const QString converted = CheckPictureFile(png);
    EXPECT_TRUE(converted.endsWith(QStringLiteral(".bmp"))) << converted.toStdString();
    // Loading the result proves that the converted file was really written; a null image would
    // have size 0 x 0.
    EXPECT_EQ(QImage(converted).size(), QSize(20, 10));
    EXPECT_EQ(CheckPictureFile(bmp), bmp);
    EXPECT_EQ(CheckPictureFile(broken), QString());
    EXPECT_EQ(CheckPictureFile(dir + QStringLiteral("/missing.bmp")), QString());

    // The browse button of the frame: an unreadable picture is refused as it
    // is chosen, the field and its box as they were, and the message names
    // the file and why after the box's own words.
    ScriptedMessages messages;
    TForm75 form;
    form.PhotosLeft = 10;
    form.FormShow();
    form.LV->setCurrentRow(7);
    // Taken after the row is selected, because the selection may fill the frame field. The refused
    // choice is compared with this state.
    const QString before = form.Edit2->text();
    const bool checked = form.CheckBox2->isChecked();
    // Stands in for the file dialog, which would otherwise wait for a user; it ignores its
    // arguments and always picks the broken file.
    form.ChooseOpenFile = [&broken](const QString&, const QString&, const QString&) { return broken; };
    form.Button2Click();
    EXPECT_EQ(form.Edit2->text(), before);
    EXPECT_EQ(form.CheckBox2->isChecked(), checked);
    ASSERT_EQ(messages.Shown.size(), 1);
    const QString shown = messages.Shown[0].Text;
    EXPECT_TRUE(shown.startsWith(
        QStringLiteral("Read frame file data error, please re-select another frame file available.\n")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(broken)) << shown.toStdString();
}

// The preview button has the photos written to a temporary scene file, opens the preview window on
// it and deletes it afterwards. The cases vary the kind of scene, the album's shape and whether
// the writing succeeds.
TEST(AddSceneDialog, PreviewWritesPlaysAndDeletesTheSceneFile)
{
    // Both panel heights fit a width of 610: 610 * 9 / 16 is about 343 for a wide album, and 610 *
    // 3 / 4 is about 457 for a 4:3 one. Failed cases open no window, so their height is not
    // compared.
    struct Case { int Scene; bool Wide; bool Written; int Type; int PanelHeight; bool ButtonAfter; };
    const Case cases[] = {
        {24, true, true, 4, 343, true},     // a stage style in a 16:9 album
        {21, false, true, 1, 457, true},    // a scene background in a 4:3 album
        {21, false, false, 1, 0, true},     // a failed scene file: try again
        {24, false, false, 4, 0, false},    // a failed stage file: the button stays off
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        TForm75 form;
        form.PhotosLeft = 20;
        form.PhotosUsed = 3;
        form.IsWide = c.Wide;
        form.FormShow();
        form.LV->setCurrentRow(c.Scene);
        form.CheckBox5->setChecked(false);
        form.CheckBox2->setChecked(false);
        QString written;
        int startedAt = -1;
        // Notes the photo index it is given, then either fails without touching the disk or writes
        // a small stage file and remembers its name for the checks below.
        auto writer = [&](const QString& file, const TSceneOption&, int& photoIndex) {
            startedAt = photoIndex;
            if (!c.Written)
                return false;
            written = file;
            return WriteTestFile(file, StageFile(0xFF00FF));
        };
        // Both hooks get the same writer, so the test need not know which of the two a scene goes
        // through.
        form.WriteSceneFile = writer;
        form.WriteStageFile = writer;
        int type = -1;
        int height = -1;
        bool existed = false;
        // This runs inside BitBtn3Click, while the preview is open. What can only be seen then,
        // such as the file still being on disk, is copied to locals and checked after the click
        // returns.
        dialogs.Queue([&](QDialog& d) {
            auto* preview = qobject_cast<TForm80*>(&d);
            ASSERT_NE(preview, nullptr);
            type = preview->Tag;
            height = preview->Panel1->height();
            existed = QFileInfo(preview->Hint).isFile() && preview->Hint == written;
            preview->reject();
        });
        form.BitBtn3Click();
        // The index counts from zero, so the 3 photos already used make index 3, the fourth photo,
        // the first one to preview. The writer is reached in the failing cases too.
        EXPECT_EQ(startedAt, 3) << c.Scene;
        EXPECT_EQ(form.BitBtn3->isEnabled(), c.ButtonAfter) << c.Scene;
        if (c.Written) {
            EXPECT_TRUE(messages.Shown.isEmpty()) << c.Scene;
            EXPECT_EQ(type, c.Type) << c.Scene;
            EXPECT_EQ(height, c.PanelHeight) << c.Scene;
            EXPECT_TRUE(existed) << c.Scene;
            // The same file was seen to exist while the preview was open, so its absence now means
            // it was deleted and not that it was never made.
            EXPECT_FALSE(QFileInfo::exists(written)) << c.Scene;
        } else {
            ASSERT_EQ(messages.Shown.size(), 1) << c.Scene;
            EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Create a preview file failed!"));
            // The queued answer stays unused: after a failed write no preview window may open.
            EXPECT_EQ(dialogs.Shown.size(), 0) << c.Scene;
        }
        // Closing the preview must not close the add-scene dialog as if OK had been pressed.
        EXPECT_NE(form.result(), QDialog::Accepted) << c.Scene;
    }
}

// The list shows every scene's own picture, not its number as text, and the
// preview area the selected scene's preview picture (scene 0 has none).
TEST(AddSceneDialog, ShowsEachScenesIconAndItsPreviewPicture)
{
    TForm75 form;
    form.PhotosLeft = 30;
    form.show();
    ASSERT_EQ(form.ImageList1.size(), 38u);
    QSet<QByteArray> distinct;
    for (int i = 0; i < 38; ++i) {
        // A format without alpha, so that the white count and the byte comparison below see
        // colours only.
        const QImage icon = form.ImageList1[static_cast<std::size_t>(i)].convertToFormat(QImage::Format_RGB32);
        int white = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                white += icon.pixel(x, y) == qRgb(255, 255, 255);
        // A tile that only shows text is mostly white. For a picture of 128 x 128 the limit is
        // 4096 white pixels out of 16384.
        EXPECT_LT(white, icon.width() * icon.height() / 4) << "scene " << i << " shows the text tile";
        // The set holds a copy of all the pixel bytes, so two scenes that share a picture would
        // give fewer than 38 entries.
        distinct.insert(QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()));
    }
    EXPECT_EQ(distinct.size(), 38);

    // The plain button colour is what the preview area shows when a scene has no picture.
    const QRgb face = QGuiApplication::palette().color(QPalette::Button).rgb();
    auto previewIsFace = [&] {
        const QImage shown = form.Panel1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.isNull())
            return false;
        // Every fourth pixel in both directions is enough to tell a picture from a plain area and
        // keeps the loop short.
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                if (shown.pixel(x, y) != face)
                    return false;
        return true;
    };
    // Scene 0 comes last, so the test also covers going from a picture back to the empty area,
    // where an old picture could remain.
    for (int scene : {1, 21, 37, 0}) {
        form.LV->setCurrentRow(scene);
        const QImage expected = LoadScenePreview(scene, form.ProgramFolder, form.Panel1->contentsRect().size());
        // Waits instead of comparing at once, as the picture need not be there when the selection
        // returns. The shown image is converted because images of different formats do not compare
        // equal.
        EXPECT_TRUE(WaitUntil([&] {
            return form.Panel1->pixmap().toImage().convertToFormat(QImage::Format_RGB32) == expected;
        })) << scene;
        EXPECT_EQ(previewIsFace(), scene == 0) << scene;
    }
    // The options of a scene with every row fit their box across.
    form.LV->setCurrentRow(21);
    // Lets the pending layout work finish; before that the scroll bar's state would still be that
    // of the previous scene.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.ScrollBox1->horizontalScrollBar()->isVisible());
}

// The particle tip comes a moment after a scene with particles is chosen;
// a click on the dialog or on the photo-count row takes it away again. The
// tip stands beside its check box, not over it.
TEST(AddSceneDialog, AClickOnTheFormOrThePhotoCountRowHidesTheTip)
{
    TForm75 form;
    form.PhotosLeft = 30;
    form.show();
    for (int click = 0; click < 2; ++click) {
        // Both rounds point at the same check box, so the remembered control is cleared to let the
        // tip come up again.
        ForgetLastBalloonControl();
        // Each round picks another row, since selecting the current row again reports no change
        // and would bring no tip.
        form.LV->setCurrentRow(click == 0 ? 1 : 2);
        ASSERT_TRUE(WaitUntil([] { return CurrentBalloonTip() != nullptr; })) << click;
        EXPECT_TRUE(CurrentBalloonTipText().startsWith(QStringLiteral("You can add particles to the scene")));
        ExpectTipBesideControl(form.CheckBox5);
        EXPECT_FALSE(CurrentBalloonTip()->geometry().intersects(
            QRect(form.BitBtn1->mapToGlobal(QPoint(0, 0)), form.BitBtn1->size())))
            << "the tip leaves OK free";
        // The first round clicks the photo-count row near its top right corner, the second the
        // dialog itself at its top left corner.
        if (click == 0)
            QTest::mouseClick(form.Panel2, Qt::LeftButton, {}, QPoint(form.Panel2->width() - 2, 2));
        else
            QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(CurrentBalloonTip(), nullptr) << click;
    }
}

class AddScenePreviewTest : public PlayerAlbumTest {
protected:
    // The preview opened on a frozen clock at 1 s, drawing into a 160 x 120
    // offscreen target (made); the file it was given in file.
    static void ShowPreview(TForm80& preview, TqzPlayClock& clock, EglOffscreenTarget*& made, QString& file)
    {
        // Copied now because the caller checks, after the preview is gone, that this file was
        // deleted.
        file = preview.Hint;
        // From here time moves only when the test steps the clock, so the frames do not depend on
        // the speed of the machine.
        clock.Freeze(1000);
        // The preview keeps a plain pointer, so the clock must live for as long as the preview is
        // ticked.
        preview.Clock = &clock;
        // The hooks are set before FormShow, which creates the target and the engine. The preview
        // owns the target; made is only a view of it for reading frames and must not be used once
        // the preview has let it go.
        preview.MakeTarget = [&made](QWidget*) {
            auto target = std::make_unique<EglOffscreenTarget>(160, 120);
            made = target.get();
            return target;
        };
        preview.FormShow();
    }
};

// Runs the whole path with the real file writer: the free photos are written to a stage file,
// loaded by the preview's engine and looked for in the drawn frame.
TEST_F(AddScenePreviewTest, PreviewPlaysTheFreePhotosOfTheAlbum)
{
    SetPhotos(4);
    AlbumCount album(4);
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TForm75 form;
    // Two photos used and two left make up the album of 4. The scene could take up to 10 but gets
    // only those two.
    form.PhotosLeft = 2;
    form.PhotosUsed = 2;
    form.FormShow();
    form.LV->setCurrentRow(24);   // a stage of up to 10 photos
    form.CheckBox2->setChecked(false);
    int images = -1;
    int type = -1;
    long long bluePixels = 0;
    QString file;
    dialogs.Queue([&](QDialog& d) {
        auto* preview = qobject_cast<TForm80*>(&d);
        ASSERT_NE(preview, nullptr);
        TqzPlayClock clock;
        EglOffscreenTarget* made = nullptr;
        ShowPreview(*preview, clock, made, file);
        ASSERT_NE(preview->Engine, nullptr);
        EXPECT_TRUE(preview->ErrorText.isEmpty()) << preview->ErrorText.toStdString();
        type = preview->Engine->SceneType;
        images = SceneStateOf(*preview->Engine).StageImageCount;
        // 100 steps of 40 ms take the clock from 1 s to 5 s, which gives the stage time to bring a
        // photo into view.
        for (int step = 0; step < 100; ++step) {
            clock.Step(40);
            preview->Timer1Timer();
        }
        Bitmap frame;
        ASSERT_TRUE(made->ReadFrameBGR(frame));
        // Looks for the third photo's colour over the whole frame, because its place on the stage
        // is not fixed here. One matching pixel is enough, within a tolerance of 30.
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x)
                bluePixels += PixelNear(frame, x, y, BgrOf(PhotoColours[2]), 30) ? 1 : 0;
        preview->reject();
    });
    form.BitBtn3Click();
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_EQ(type, 4);
    EXPECT_EQ(images, 2);   // photos 3 and 4: the ones not given to scenes yet
    EXPECT_GT(bluePixels, 0);
    // Checked first, because a name that was never captured would also count as a file that does
    // not exist.
    EXPECT_FALSE(file.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A scene file the engine refuses (its mask would cost more to read than it
// allows) opens the preview on its background alone, and a message says why
// the scene is not on it.
TEST_F(AddScenePreviewTest, APreviewThatCannotLoadItsSceneSaysWhy)
{
    SetPhotos(4);
    AlbumCount album(4);
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TForm75 form;
    form.PhotosLeft = 2;
    form.PhotosUsed = 2;
    form.FormShow();
    form.LV->setCurrentRow(24);
    form.CheckBox2->setChecked(false);
    // The photos become a stage file the engine will not read.
    form.WriteStageFile = [](const QString& fileName, const TSceneOption&, int& photoIndex) {
        // Advances the index as a writer that used one photo would, so the dialog takes the file
        // for a success and the refusal comes only from the engine.
        photoIndex += 1;
        return WriteTestFile(fileName, RefusedMaskStageFile());
    };
    QString file;
    int type = -1;
    bool backgroundShown = false;
    dialogs.Queue([&](QDialog& d) {
        auto* preview = qobject_cast<TForm80*>(&d);
        ASSERT_NE(preview, nullptr);
        TqzPlayClock clock;
        EglOffscreenTarget* made = nullptr;
        ShowPreview(*preview, clock, made, file);
        ASSERT_NE(preview->Engine, nullptr);
        type = preview->Engine->SceneType;
        Bitmap frame;
        ASSERT_TRUE(made->ReadFrameBGR(frame));
        // One pixel in from the top left corner, where the background is red. With type 0 above,
        // this shows that the engine runs without a scene.
        backgroundShown = PixelNear(frame, 1, 1, Bgr{0, 0, 255}, 40);
        preview->reject();
    });
    form.BitBtn3Click();
    EXPECT_EQ(type, 0);
    EXPECT_TRUE(backgroundShown);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    const QString text = messages.Shown[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The scene cannot be previewed."))) << text.toStdString();
    // The preview's own file is no name for the user: the scene is the one chosen.
    EXPECT_FALSE(text.contains(file)) << text.toStdString();
    // The engine's own reason must follow the general sentence, down to which picture and how much
    // decoding was refused.
    EXPECT_TRUE(text.contains(QStringLiteral("The scene cannot be loaded: the mask of picture 1")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("rows of 16384 pixels would have to be decoded"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// The rows decide the order and the photo ranges, while SceneItems keeps every scene ever added.
// The test moves and removes rows and checks that the ranges follow but the items stay.
TEST(SceneCombinationDialog, AddReorderRemoveAndTheRangesFollow)
{
    AlbumCount album(20);
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TForm74 form;
    // Answers are used in the order they are queued, one for each click on Button1.
    QueueAddScene(dialogs, 6, 6);
    QueueAddScene(dialogs, 7, 5);
    QueueAddScene(dialogs, 11, 4);
    form.Button1Click();
    form.Button1Click();
    form.Button1Click();
    EXPECT_EQ(RowTexts(form, 0), (QStringList{QStringLiteral("Horizontal curve frame"),
                                              QStringLiteral("Superposition of multiple photos"),
                                              QStringLiteral("Alternately into and out")}));
    // Each range starts after the one before it: 6 photos are 1-6, the next 5 are 7-11 and the
    // last 4 are 12-15, which leaves 5 of the 20.
    EXPECT_EQ(RowTexts(form, 1),
              (QStringList{QStringLiteral("6 (1-6/20)"), QStringLiteral("5 (7-11/20)"), QStringLiteral("4 (12-15/20)")}));
    EXPECT_EQ(form.PhotosSet, 15);
    EXPECT_TRUE(form.StaticText1->text().startsWith(QStringLiteral("A total 20 photos,15 Has been set, The remaining 5")));
    EXPECT_EQ(form.ImageList1.size(), 3u);
    EXPECT_EQ(form.ImageList1[0].size(), QSize(64, 64));

    // The last row moves up: the ranges are counted again.
    form.LV1->setCurrentItem(form.LV1->topLevelItem(2));
    form.Button3Click();
    EXPECT_EQ(RowTexts(form, 1),
              (QStringList{QStringLiteral("6 (1-6/20)"), QStringLiteral("4 (7-10/20)"), QStringLiteral("5 (11-15/20)")}));
    // The chosen scenes come in row order, so scene 11, added last, is now second.
    const std::vector<TSceneItem> chosen = form.ChosenScenes();
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[1].SceneIndex, 11);
    EXPECT_EQ(chosen[2].SceneIndex, 7);

    // Down at the last row does nothing; remove keeps the item.
    form.LV1->setCurrentItem(form.LV1->topLevelItem(2));
    form.Button4Click();
    EXPECT_EQ(form.LV1->topLevelItem(2)->text(0), QStringLiteral("Superposition of multiple photos"));
    form.LV1->setCurrentItem(form.LV1->topLevelItem(0));
    form.Button2Click();
    // Without the first row the ranges start at 1 again, 4 photos as 1-4 and 5 as 5-9. Three items
    // remain, but only the 9 photos of the listed rows count as set.
    EXPECT_EQ(RowTexts(form, 1), (QStringList{QStringLiteral("4 (1-4/20)"), QStringLiteral("5 (5-9/20)")}));
    EXPECT_EQ(form.SceneItemCount(), 3);
    EXPECT_EQ(form.PhotosSet, 9);
}

// The selected row keeps its texts readable, and the "Add Scene" tip stands
// off the button wherever the dialog is on the screen.
TEST(SceneCombinationDialog, SelectedRowStaysReadableAndTheTipLeavesTheButtonFree)
{
    AlbumCount album(20);
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TForm74 form;
    QueueAddScene(dialogs, 8, 3);
    form.Button1Click();
    form.show();
    QTreeWidgetItem* row = form.LV1->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    form.LV1->setCurrentItem(row);
    // Without a selected row the picture below would only prove that ordinary rows are readable.
    ASSERT_TRUE(row->isSelected());
    // Only the viewport is grabbed, without the header, so the item and column positions used
    // below fit the image as they are.
    const QImage shot = form.LV1->viewport()->grab().toImage();
    for (int column : {1, 2}) {
        // The row's rectangle is cut with the column's vertical strip, which leaves the one cell.
        const QRect cell = form.LV1->visualItemRect(row).intersected(
            QRect(form.LV1->columnViewportPosition(column), 0, form.LV1->columnWidth(column), shot.height()));
        ASSERT_FALSE(cell.isEmpty());
        // The cell is shrunk by 2 pixels on each side so that borders and a focus line do not
        // count as text.
        EXPECT_GT(ContrastingPixels(shot, cell.adjusted(2, 2, -2, -2)), 20) << "column " << column;
    }

    const QRect screen = form.screen()->availableGeometry();
    // The two extreme places for the dialog: against the top left and against the bottom right of
    // the usable screen, where a tip has the least room on one side.
    for (const QPoint corner : {screen.topLeft(), screen.bottomRight() - QPoint(form.width(), form.height())}) {
        form.move(corner);
        ForgetLastBalloonControl();
        form.ShowInfo(false);
        ExpectTipBesideControl(form.Button1);
    }
    // The tip is shared by the whole program, so it is taken down here and does not stay up for
    // later tests.
    HideBalloonTip();
}

// Two limits are tested in turn: adding is refused when no photo is free, and particles are no
// longer offered when the album already has too many.
TEST(SceneCombinationDialog, NoFreePhotoAndTheParticleLimit)
{
    AlbumCount album(8);
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    TForm74 form;
    bool particlesOffered = true;
    // Sees each add-scene dialog the form opens and notes whether particles can still be chosen in
    // it.
    form.OnAddSceneDialog = [&](TForm75& d) { particlesOffered = d.CheckBox5->isEnabled(); };

    // A removed scene still counts towards the particles.
    QueueAddScene(dialogs, 6, 8, [](TForm75& d) {
        d.CheckBox5->setChecked(true);
        d.ComboBox3->setCurrentIndex(0);
        // Set after the preset, whose handler writes a count of its own, 16 for preset 0.
        d.SpinEdit2->setValue(300);
    });
    form.Button1Click();
    EXPECT_TRUE(particlesOffered);
    EXPECT_EQ(form.SceneItems[0].Option.FrParticleCnt, 300);
    form.Button1Click();   // all 8 photos are taken
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("All photos have been set up scenes.")));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);

    // The item is changed directly, which brings the album to its limit without adding scene after
    // scene.
    form.SceneItems[0].Option.FrParticleCnt = 2992;   // 8 photos + 2,992 particles
    form.LV1->setCurrentItem(form.LV1->topLevelItem(0));
    // Removing the row frees its 8 photos, so the next add gets past the photo check and meets the
    // particle limit.
    form.Button2Click();
    QueueAddScene(dialogs, 6, 2);
    form.Button1Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[1].Text, QStringLiteral("Have an excessive number of particles added to the album, the "
                                                     "new scene no longer allows adding particle!"));
    EXPECT_FALSE(particlesOffered);
    EXPECT_EQ(form.SceneItems.back().Option.UseFrParticle, 0);
}

TEST(SceneCombinationDialog, SaveAndLoadSettings)
{
    const QString dir = MakeTestDir(QStringLiteral("scenecombination_dialog"));
    const QString file = dir + QStringLiteral("/mine.qzalbumScenes");
    ScriptedMessages messages;
    {
        // The inner scope ends the saving dialog and puts the old photo count back, so the load
        // below starts with nothing but the file.
        AlbumCount album(20);
        ScriptedDialogs dialogs;
        TForm74 form;
        QueueAddScene(dialogs, 34, 11);
        QueueAddScene(dialogs, 12, 6, [](TForm75& d) { d.ComboBox1->setCurrentIndex(3); });
        form.Button1Click();
        form.Button1Click();
        form.LV1->setCurrentItem(form.LV1->topLevelItem(1));
        // The second scene moves up before saving, so the file shows whether it follows the rows
        // or the order of adding.
        form.Button3Click();
        form.ChooseSaveFile = [&file] { return file; };
        form.Label1Click();
        EXPECT_TRUE(messages.Shown.isEmpty());
    }
    const QByteArray saved = ReadTestFile(file);
    // A header of 12 bytes and 1668 bytes for each scene, 3348 in all.
    ASSERT_EQ(saved.size(), 12 + 2 * 1668);
    // Numbers are stored with the low byte first: hex 11 is 17, from 6 and 11 photos. The first
    // record follows the header and starts with its scene number, hex 0c for 12.
    EXPECT_EQ(saved.mid(8, 4).toHex(), QByteArray("11000000"));   // 17 photos set
    EXPECT_EQ(saved.mid(12, 4).toHex(), QByteArray("0c000000"));  // scene 12 first, as listed

    // Loaded into another album: the ranges are counted against it.
    AlbumCount album(12);
    TForm74 form;
    ScriptedDialogs dialogs;
    // Gives the dialog a scene before loading, to show that a load replaces the list and does not
    // add to it.
    QueueAddScene(dialogs, 3, 2);
    form.Button1Click();
    form.ChooseOpenFile = [&file] { return file; };
    form.Label2Click();
    EXPECT_EQ(RowTexts(form, 0), (QStringList{QStringLiteral("Sport trajectory"),
                                              QStringLiteral("Small room hung with pictures")}));
    // The counts come from the file unchanged even where they exceed this album: the second range
    // runs to 17 of 12 photos.
    EXPECT_EQ(RowTexts(form, 1), (QStringList{QStringLiteral("6 (1-6/12)"), QStringLiteral("11 (7-17/12)")}));
    EXPECT_EQ(form.SceneItemCount(), 2);
    // The list choice made before saving comes back, so the options of a scene are stored with it.
    EXPECT_EQ(form.SceneItems[0].Option.Set1Value, 3);
    EXPECT_EQ(form.PhotosSet, 17);

    // A damaged file changes nothing.
    const QString damaged = dir + QStringLiteral("/damaged.qzalbumScenes");
    // Cutting 100 bytes leaves the first scene whole and the second incomplete. Even so nothing
    // may be taken over: the list is replaced in full or not at all.
    ASSERT_TRUE(WriteTestFile(damaged, saved.left(saved.size() - 100)));
    form.ChooseOpenFile = [&damaged] { return damaged; };
    form.Label2Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Loading scene failed!"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_EQ(form.SceneItemCount(), 2);
    EXPECT_EQ(form.LV1->topLevelItemCount(), 2);
}

// Drives the preview window directly, once with a stage file and once without. A missing file is
// no fatal error: the engine still draws its background, but the timer stays off and no events are
// made.
TEST(ScenePreviewWindow, PlaysAStageWithMadeUpPhotoEvents)
{
    const QString dir = MakeTestDir(QStringLiteral("scene_preview"));
    const QString file = dir + QStringLiteral("/stage.tmp");
    ASSERT_TRUE(WriteTestFile(file, StageFile(0xFF00FF)));
    struct Case { const char* What; QString File; bool Plays; };
    for (const Case& c : {Case{"a stage file", file, true}, Case{"no file", dir + QStringLiteral("/none.tmp"), false}}) {
        TqzPlayClock clock;
        clock.Freeze(5000);
        EglOffscreenTarget* made = nullptr;
        TForm80 form;
        form.Tag = 7;
        form.Hint = c.File;
        form.Clock = &clock;
        form.MakeTarget = [&made](QWidget*) {
            auto target = std::make_unique<EglOffscreenTarget>(160, 120);
            made = target.get();
            return target;
        };
        form.FormShow();
        ASSERT_NE(form.Engine, nullptr) << c.What << " " << form.ErrorText.toStdString();
        EXPECT_EQ(form.Timer1->isActive(), c.Plays) << c.What;
        EXPECT_EQ(form.Engine->SceneType, c.Plays ? 7 : 0) << c.What;

        // The drifting background's corners: red top left, green bottom right.
        Bitmap frame;
        ASSERT_TRUE(made->ReadFrameBGR(frame));
        // Only checked without a stage, whose own backdrop would cover the corners.
        if (!c.Plays) {
            EXPECT_TRUE(PixelNear(frame, 1, 1, Bgr{0, 0, 255}, 40)) << c.What;
            EXPECT_TRUE(PixelNear(frame, 158, 118, Bgr{0, 128, 0}, 40)) << c.What;
        }

        struct Tick { int StepMs; int Events; bool Hiding; int Photo; };
        // Steps add up: nothing at 49 ms, the first event at 50, still one at 1049, the second at
        // 1050. Events take turns hiding a photo and showing the next. The last step of 5000 ms
        // brings one event and not five, so a long gap is not caught up.
        for (const Tick& t : {Tick{49, 0, false, 0}, Tick{1, 1, true, 1}, Tick{999, 1, true, 1}, Tick{1, 2, false, 2},
                              Tick{5000, 3, true, 2}}) {
            clock.Step(t.StepMs);
            form.Timer1Timer();
            EXPECT_EQ(form.EventCount, c.Plays ? t.Events : 0) << c.What << " +" << t.StepMs;
            // Before the first event there is no last event to compare.
            if (c.Plays && t.Events > 0) {
                EXPECT_EQ(form.LastEvent.Hiding, t.Hiding) << c.What;
                EXPECT_EQ(form.LastEvent.PhotoIndex, t.Photo) << c.What;
            }
        }
        if (c.Plays) {
            // The stage shows the file's photo.
            ASSERT_TRUE(made->ReadFrameBGR(frame));
            // The middle of the 160 x 120 frame must show the green of the JPEG that StageFile
            // packs; the tolerance leaves room for what compression and drawing change.
            EXPECT_TRUE(PixelNear(frame, 80, 60, Bgr{0, 200, 0}, 40)) << c.What;
        }
        form.FormClose();
        EXPECT_EQ(form.Engine, nullptr);
    }
}

TEST(ScenePreviewWindow, WithoutOpenGLNothingPlays)
{
    TForm80 form;
    form.Tag = 4;
    form.Hint = QStringLiteral("/no/such/file");
    // An empty target is how a machine without OpenGL looks to the form.
    form.MakeTarget = [](QWidget*) { return std::unique_ptr<GlTarget>(); };
    form.FormShow();
    EXPECT_EQ(form.Engine, nullptr);
    EXPECT_FALSE(form.ErrorText.isEmpty());
    // A tick without an engine must be harmless and count no event.
    form.Timer1Timer();
    EXPECT_EQ(form.EventCount, 0);
}

class CustomScenesTemplet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Six photos by name only; they are what the scenes are spread over.
        document.SetPhotos({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                            QStringLiteral("e"), QStringLiteral("f")});
        settings.ResetForMode(TWizardMode::Exe, QString());
    }
    // Answers the combination dialog: the items as its rows, the ratio, OK.
    void QueueCombination(ScriptedDialogs& dialogs, std::vector<TSceneItem> items, bool wide, bool ok)
    {
        dialogs.Queue([items, wide, ok](QDialog& d) {
            auto* form = qobject_cast<TForm74*>(&d);
            ASSERT_NE(form, nullptr);
            // The items are put in directly and the rows then built from them, without going
            // through the add-scene dialog.
            form->SceneItems = items;
            form->UpdateSceneList();
            (wide ? form->RadioButton2 : form->RadioButton1)->setChecked(true);
            if (ok)
                form->accept();
            else
                form->reject();
        });
    }
    static TSceneItem Ordinary(int count, int showStyle)
    {
        TSceneItem item{};
        // The defaults are filled in first and the two values under test set over them; the other
        // way round the defaults could replace them. SceneIndex stays 0 from the zeroed item.
        InitSceneOptions(0, item.Option, QString());
        item.Option.PicCnt = count;
        item.Option.ShowStyle = showStyle;
        return item;
    }
    TEnhancedDocument document;
    TWizardSettings settings;
};

// Runs the wizard twice over one document: first the combination dialog is cancelled and nothing
// may change, then it is accepted and every row must be built.
TEST_F(CustomScenesTemplet, OkBuildsEveryRowInOrderCancelChangesNothing)
{
    AlbumCount album(6);
    ScriptedMessages messages;
    {
        ScriptedDialogs dialogs;
        TForm21 wizard;
        wizard.SetModel(&document, &settings);
        QueueCombination(dialogs, {Ordinary(2, 1), Ordinary(3, 2)}, false, false);
        // Kept for comparison, because the starting width comes from the settings and is not a
        // fixed number here.
        const int width = settings.SpinEdit1;
        wizard.CreateTemplet0();
        EXPECT_EQ(settings.SpinEdit1, width);
        EXPECT_EQ(document.LV1[0].Scaling, QStringLiteral("100%"));
        // The global scene list must stay empty too, not only the document.
        EXPECT_EQ(SceneListCount, 0);
    }
    ScriptedDialogs dialogs;
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    // The wizard opened for the template builds it once shown.
    document.UseTemplet = 1;
    document.TempletIndex = 0;
    // The rows take 2 and 3 of the 6 photos, so the last photo belongs to no scene and must stay
    // as it was.
    QueueCombination(dialogs, {Ordinary(2, 1), Ordinary(3, 2)}, true, true);
    wizard.FormShow();
    // The build starts from the event loop after the wizard is shown, so events are run until the
    // queued answer is used. The limit of 20 rounds makes a build that never starts fail below
    // instead of hanging.
    for (int i = 0; i < 20 && dialogs.Answers.size() > 0; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_EQ(dialogs.Shown[0], QStringLiteral("Custom scene combinations"));
    // Photos 0 and 1 get 150% from style 1, photos 2 to 4 get 50% from style 2, and photo 5 keeps
    // 100%. Both ends of the second row are read, so a shift by one would show.
    const QStringList scaling = {document.LV1[0].Scaling, document.LV1[1].Scaling, document.LV1[2].Scaling,
                                 document.LV1[4].Scaling, document.LV1[5].Scaling};
    EXPECT_EQ(scaling, (QStringList{QStringLiteral("150%"), QStringLiteral("150%"), QStringLiteral("50%"),
                                    QStringLiteral("50%"), QStringLiteral("100%")}));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The expected size depends on the screen, so it is worked out here and not written as
    // numbers; without a screen an empty size is passed.
    const QSize size = AspectRatioWindowSize(false, false, false, screen ? screen->size() : QSize());
    EXPECT_EQ(settings.SpinEdit1, size.width());
    EXPECT_EQ(settings.SpinEdit2, size.height());
    ASSERT_EQ(SceneListCount, 2);
    // The second entry is checked because it shows the order: it must hold the row of 3 photos
    // with style 2.
    EXPECT_EQ(SceneList[1].SceneIndex, 0);
    EXPECT_EQ(SceneList[1].Option.PicCnt, 3);
    EXPECT_EQ(SceneList[1].Option.ShowStyle, 2);
    EXPECT_TRUE(messages.Shown.isEmpty());
}
