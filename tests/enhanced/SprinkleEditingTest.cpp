// Embellishment editing: the dialog result turned into a layer record and
// back, keyframe texts, add / change / delete with record and row together,
// and the limits.
#include "enhanced/SprinkleEditing.h"
#include "enhanced/EnhancedTables.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the raw record, so that comparisons cover every field and reserved byte, and a later
// change to the record does not alter the copy.
QByteArray RecordBytes(const TSprinkleRcd& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

// Gives each test its own program folder, a window of 800 x 600 and an album of twelve photos. The
// context and the document are shared by the steps of one test but not between tests.
class SprinkleEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("sprinkleedit"));
        // The folder must end with a slash, since file paths are made by appending straight to it.
        context.ProgramFolder = dir + QStringLiteral("/program/");
        QDir().mkpath(context.ProgramFolder + QStringLiteral("Embellishment"));
        QDir().mkpath(context.ProgramFolder + QStringLiteral("Mask"));
        context.WindowWidth = 800;
        context.WindowHeight = 600;
        document.SetPhotos(QStringList(12, QStringLiteral("p")));
    }

    // The bytes need not form a picture: what the tests check of these files is the name and the
    // size. The default of 123 bytes is for tests to which the size does not matter.
    QString Embellishment(const QString& name, const QByteArray& bytes = QByteArray(123, 'x'))
    {
        const QString path = context.ProgramFolder + QStringLiteral("Embellishment/") + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }

    QString dir;
    TSprinkleEditContext context;
    TEnhancedDocument document;
};

} // namespace

TEST_F(SprinkleEditTest, MediaCaptionGivesExtSizeAndPhoto)
{
    Embellishment(QStringLiteral("star.JPEG"), QByteArray(321, 'j'));
    Embellishment(QStringLiteral("glow.PNG"), QByteArray(77, 'p'));
    struct Case {
        QString Caption;
        QString Ext;
        int Size;
        int PhotoID;
    };
    // "Photo #12" becomes photo 11, counted from zero, with the extension .PHO and size 0.
    // Extensions come out in small letters and JPEG becomes .jpg. A file that does not exist is
    // accepted too, with size 0.
    for (const Case& c : {Case{"Photo #12", ".PHO", 0, 11}, {"Photo #1", ".PHO", 0, 0}, {"star.JPEG", ".jpg", 321, -1},
                          {"glow.PNG", ".png", 77, -1}, {"missing.gif", ".gif", 0, -1}}) {
        TSprinkleDialogResult d;
        d.MediaCaption = c.Caption;
        TSprinkleRcd r{};
        // Zero would be a valid photo, the first one. Starting from -1 makes a file layer
        // distinguishable from "Photo #1".
        r.PhotoID = -1;
        QString error;
        ASSERT_TRUE(SprinkleFromDialog(d, context, r, error)) << c.Caption.toStdString();
        EXPECT_EQ(r.Ext.Get(), c.Ext) << c.Caption.toStdString();
        EXPECT_EQ(r.Size, c.Size) << c.Caption.toStdString();
        EXPECT_EQ(r.PhotoID, c.PhotoID) << c.Caption.toStdString();
    }
}

TEST_F(SprinkleEditTest, TimingValuesAndTheirDelays)
{
    struct Case {
        bool StartAnimation;
        int Cb1;
        QString Show;
        int Cb2;
        QString Hide;
        int ShowTime, ShowValue, ShowRelative, ShowEvent, ShowDelay;
        int HideValue, HideRelative, HideDelay;
        QString ShowText;
    };
    // Times are typed in seconds and stored in milliseconds. In the second row "-1.5" at event 4
    // gives the value -1500, marks the layer as relative, and repeats the event and the delay in
    // ShowEvent and ShowDelay. A hide time below zero, as "-3", becomes relative as well, even
    // with choice 1, where the show side does not.
    const Case cases[] = {
        {false, 1, "0", 1, "-3", 1, 0, 0, 0, 0, -3000, 1, -3000, "Specify a custom time"},
        {false, 4, "-1.5", 1, "10", 4, -1500, 1, 4, -1500, 10000, 0, 0, "When the 2th photo appear"},
        {true, 0, "0", 1, "10", 2, 0, 0, 0, 0, 10000, 0, 0, "When the 1th photo appear"},
        {false, 0, "0", 1, "10", 0, 0, 0, 0, 0, 10000, 0, 0, "When start playing"},
        // a custom time never becomes relative to an event
        {false, 1, "-2", 1, "10", 1, -2000, 0, 0, 0, 10000, 0, 0, "Specify a custom time"},
    };
    for (const Case& c : cases) {
        // With a start animation the first choice of the show list means the first photo's
        // appearance, so choice 0 is stored as 2. Without one, choice 0 stays 0, the start of
        // playing.
        context.ShowStartAnimation = c.StartAnimation;
        TSprinkleDialogResult d;
        d.MediaCaption = QStringLiteral("Photo #1");
        d.Cb1 = c.Cb1;
        d.SpinEdit1 = c.Show;
        d.Cb2 = c.Cb2;
        d.SpinEdit2 = c.Hide;
        QString error;
        const int n = AddSprinkle(document, d, context, error);
        // The layers pile up in one document, so n grows from 1 to 5 and the record must be looked
        // up by the returned number.
        ASSERT_GT(n, 0) << error.toStdString();
        const TSprinkleRcd& r = document.Sprinkles(n);
        const std::string at = c.Show.toStdString() + "/" + c.Hide.toStdString();
        EXPECT_EQ(r.ShowTime, c.ShowTime) << at;
        EXPECT_EQ(r.ShowTimeValue, c.ShowValue) << at;
        EXPECT_EQ(r.ShowRelative, c.ShowRelative) << at;
        EXPECT_EQ(r.ShowEvent, c.ShowEvent) << at;
        EXPECT_EQ(r.ShowDelay, c.ShowDelay) << at;
        EXPECT_EQ(r.HideTimeValue, c.HideValue) << at;
        EXPECT_EQ(r.HideRelative, c.HideRelative) << at;
        EXPECT_EQ(r.HideDelay, c.HideDelay) << at;
        EXPECT_EQ(document.Layer(n).ShowTimeText, c.ShowText) << at;
    }
}

TEST_F(SprinkleEditTest, ChangeDialogShowsWhatTheAddStored)
{
    Embellishment(QStringLiteral("heart.png"));
    ASSERT_TRUE(WriteTestFile(context.ProgramFolder + QStringLiteral("Mask/Round.bmp"), QByteArray(55, 'm')));
    TSprinkleDialogResult d;
    d.MediaCaption = QStringLiteral("heart.png");
    d.Edit4 = QStringLiteral("my memo");
    // The custom position is a fraction of the window here, while the record keeps thousandths:
    // 0.25 and -0.1 become 250 and -100.
    d.CCB = PosCustom;
    d.CustomPosX = 0.25;
    d.CustomPosY = -0.1;
    d.Pos3DZ = 0.5;
    // From 2 on, even timings are appearances and odd ones disappearances: 6 is photo 3 appearing
    // (6 / 2), and 9 is photo 4 disappearing ((9 - 1) / 2). The texts at the end of the test
    // follow from this.
    d.Cb1 = 6;
    d.SpinEdit1 = QStringLiteral("2.5");
    d.Cb2 = 9;
    d.SpinEdit2 = QStringLiteral("-3");
    d.Cb3 = 16;
    d.Cb4 = 7;
    d.ShowFromX = 0.125;
    d.HideToY = -0.5;
    d.Edit1 = QStringLiteral("0.8");
    d.Edit2 = QStringLiteral("2");
    d.ComboBox1 = 41;
    d.ComboBox2 = 13;
    d.ComboBox3 = 6;
    d.ComboBox4 = 11;
    d.Edit3 = QStringLiteral("7th photo");
    d.MaskName = QStringLiteral("Round");
    d.SpinEdit[4] = 80;
    d.SpinEdit[5] = 15;
    d.SpinEdit[18] = 5;
    d.SpinEdit[19] = 30;
    d.SpinEdit[20] = 12;
    d.CheckBox[1] = true;
    d.CheckBox[8] = true;
    d.StateCount = 12;
    // Each keyframe gets its own time and opacity, from 100 up to 1200 ms, so that a lost or
    // shifted one would show in the comparison.
    for (int k = 0; k < 12; ++k) {
        d.States[static_cast<std::size_t>(k)]._Time = 100 * (k + 1);
        d.States[static_cast<std::size_t>(k)]._Alpha = k;
    }
    d.LoopStateS = true;
    d.SceneTexts[3].Text = QStringLiteral("Hello");
    d.SceneTexts[3].Depth = 0.25f;
    d.ScenePhotoIDs[15] = 9;
    QString error;
    const int n = AddSprinkle(document, d, context, error);
    ASSERT_EQ(n, 1) << error.toStdString();
    const TSprinkleRcd& r = document.Sprinkles(1);
    // X sits in the high half and the signed y is added below it. A negative y borrows from the
    // high half, so a plain shift by 16 would read x as 249; UnpackPos has to give the borrowed
    // one back.
    EXPECT_EQ(r.PosY, 250 * 65536 - 100);
    EXPECT_EQ(UnpackPos(r.PosY), (TPackedPos{250, -100}));
    // Of "7th photo" the record keeps the number 7, and the address text stays empty. Going back,
    // the dialog therefore shows "7" and not the words typed.
    EXPECT_EQ(r.UrlV, 7);
    EXPECT_EQ(r.Url.Length(), 0);
    EXPECT_EQ(r.SrcMode, 770);
    EXPECT_EQ(r.DstMode, 775);
    EXPECT_EQ(r.UseMask, 1);
    EXPECT_EQ(r.MaskFile.Get(), context.ProgramFolder + QStringLiteral("Mask/Round.bmp"));
    // The mask name without folder or extension is completed to a bitmap in the Mask folder, and
    // the size is that of the file written above.
    EXPECT_EQ(r.MaskSize, 55);
    EXPECT_EQ(r.StateCount, 12);
    EXPECT_EQ(r.State[11]._Time, 1200);
    // These flags hold 0 or 1, so a sum of 3 means that all three are set and a sum of 0 that none
    // is.
    EXPECT_EQ(r.ShowWithAlpha + r.ShowWithXRc + r.ShowWithZ2, 3);
    EXPECT_EQ(r.ShowWithYRc + r.ShowWithZRc + r.ShowWithZ1, 0);

    const TSprinkleDialogResult back = DialogFromSprinkle(document.Layer(1));
    // Exact comparison is intended: a position with at most three decimals must survive the
    // packing into thousandths without loss.
    EXPECT_EQ(back.CustomPosX, 0.25);
    EXPECT_EQ(back.CustomPosY, -0.1);
    EXPECT_FLOAT_EQ(back.Pos3DZ, 0.5);
    // Milliseconds come back as the shortest text in seconds, 2500 as "2.5" and not "2.500".
    EXPECT_EQ(back.SpinEdit1, QStringLiteral("2.5"));
    EXPECT_EQ(back.SpinEdit2, QStringLiteral("-3"));
    EXPECT_EQ(back.Edit1, QStringLiteral("0.8"));
    EXPECT_EQ(back.Edit2, QStringLiteral("2"));
    EXPECT_EQ(back.ShowFromX, 0.125);
    EXPECT_EQ(back.HideToY, -0.5);
    EXPECT_EQ(back.ComboBox1, 41);
    EXPECT_EQ(back.ComboBox2, 13);
    EXPECT_EQ(back.ComboBox3, 6);
    EXPECT_EQ(back.Edit3, QStringLiteral("7"));
    EXPECT_EQ(back.MaskName, QStringLiteral("Round"));
    EXPECT_EQ(back.Edit4, QStringLiteral("my memo"));
    EXPECT_TRUE(back.CheckBox[6]);
    // The layer's own opening state is also offered as a keyframe in this extra slot. Its opacity
    // and angle are the values entered in SpinEdit[4] and SpinEdit[5], and its position is the
    // packed one.
    EXPECT_EQ(back.States[InitialStateSlot]._Alpha, 80);
    EXPECT_EQ(back.States[InitialStateSlot]._XRc, 15);
    EXPECT_EQ(back.States[InitialStateSlot]._PosY, r.PosY);

    // Changing with what the dialog shows gives the same record.
    const QByteArray before = RecordBytes(r);
    // The reference r points into the document, and this call writes to that same layer. The
    // earlier bytes were copied out beforehand, or the comparison would set the record against
    // itself.
    ASSERT_TRUE(ChangeSprinkle(document, 1, back, context, error));
    EXPECT_EQ(RecordBytes(document.Sprinkles(1)), before);
    EXPECT_EQ(document.Layer(1).Memo, QStringLiteral("my memo"));
    EXPECT_EQ(document.Layer(1).ShowTimeText, QStringLiteral("When the 3th photo appear"));
    EXPECT_EQ(document.Layer(1).HideTimeText, QStringLiteral("When the 4th photo disappear"));
}

TEST(SprinkleEditTables, AdditionalEffectsReadFromTextsAsTheTableSays)
{
    ASSERT_EQ(AddEffectItems().size(), AddEffectCount);
    struct Case {
        int Index;
        TAddEffectFlags Flags;
    };
    // Flags left out of a brace list are false, so {true} sets the first one alone.
    for (const Case& c : {Case{0, {}}, {1, {true}}, {8, {false, true, true, true}}, {12, {true, true, true}},
                          {17, {false, false, false, false, false, true}}, {19, {true, false, false, false, false, true}},
                          {20, {false, true, false, false, true}}, {33, {false, true, true, true, false, true}},
                          {36, {true, false, false, true, true}}, {47, {true, true, true, true, false, true}}})
        EXPECT_EQ(AddEffectFlags(c.Index), c.Flags) << c.Index;
    // Every item's own words give its table flags, and each combination leads
    // back to its item.
    for (int i = 0; i < AddEffectCount; ++i) {
        // The second call uses an index past the end of the table, so its flags can come only from
        // the item's words.
        EXPECT_EQ(AddEffectFlags(i), AddEffectFlags(20 + AddEffectCount, AddEffectItems().at(i))) << i;
        // Since every index comes back unchanged, no two items may share the same set of flags. A
        // new item with a set already in use would fail here.
        EXPECT_EQ(AddEffectIndex(AddEffectFlags(i)), i) << i;
    }
    // A combination that no item offers falls back to item 0, not to -1.
    EXPECT_EQ(AddEffectIndex(TAddEffectFlags{false, false, false, false, true, true}), 0);

    TSprinkleEntry layer;
    // The index is the row of the blend list that holds the pair. The pair 1/1 has no row and
    // gives -1.
    for (auto [src, dst, index] : {std::tuple{770, 771, 0}, {770, 1, 1}, {772, 774, 4}, {770, 774, 7}, {1, 1, -1}}) {
        layer.Rcd.SrcMode = src;
        layer.Rcd.DstMode = dst;
        const TSprinkleDialogResult d = DialogFromSprinkle(layer);
        EXPECT_EQ(d.ComboBox3, index) << src << "/" << dst;
        // A change keeps the pair, also one the list does not offer.
        TSprinkleRcd changed = layer.Rcd;
        QString error;
        // The record passed in starts as a copy of the layer's, which gives index -1 a pair to
        // keep. With a zeroed record the unlisted pair would be lost.
        ASSERT_TRUE(SprinkleFromDialog(d, TSprinkleEditContext{}, changed, error));
        EXPECT_EQ(changed.SrcMode, src);
        EXPECT_EQ(changed.DstMode, dst);
    }
}

TEST_F(SprinkleEditTest, KeyframeListTexts)
{
    TSprinkleRcd r{};
    r.Alpha = 80;
    r.ZoomX = 1.0f;
    r.ZoomY = 1.0f;
    r.StateCount = 3;
    r.State[0]._Time = 1500;
    r.State[0]._Alpha = 50;
    r.State[0]._ScaleX = 0.5f;
    r.State[0]._ScaleY = 0.5f;
    r.State[1]._Time = 2000;
    r.State[1]._Alpha = 100;
    r.State[1]._XRc = 90;
    r.State[1]._ScaleX = 1.0f;
    // As a float this value lies just below 1.255, so two decimals give 1.25 and not 1.26.
    r.State[1]._ScaleY = 1.255f;
    r.State[1]._PosX = PosCustom;
    // Not a number cannot be shown as a scale. The line for such a keyframe falls back to its bare
    // number instead of failing the whole list.
    r.State[2]._ScaleX = std::numeric_limits<float>::quiet_NaN();
    const QStringList lines = KeyframeListTexts(r);
    // The opening state takes the first line, so three keyframes make four lines.
    ASSERT_EQ(lines.size(), 4);
    // The two kinds of line differ in format: the opening state has fixed decimals, as 1.00, and
    // no percent sign, while keyframes drop trailing zeros, as 0.5 and 1.
    EXPECT_EQ(lines[0], QStringLiteral("initial status: Opacity:80,Angle X:0 Y:0 Z:0 Scaling W:1.00 H:1.00 Pos: Middle"));
    EXPECT_EQ(lines[1], QStringLiteral("+1.5 s,Opacity:50%,Angle X:0 Y:0 Z:0,Scaling W:0.5 H:0.5,Pos:Middle"));
    EXPECT_EQ(lines[2], QStringLiteral("+2 s,Opacity:100%,Angle X:90 Y:0 Z:0,Scaling W:1 H:1.25,Pos:Custom ..."));
    EXPECT_EQ(lines[3], QStringLiteral("Status 3"));
}

TEST_F(SprinkleEditTest, AFailedAddOrChangeLeavesRecordAndRowAsTheyWere)
{
    TSprinkleDialogResult good;
    good.MediaCaption = QStringLiteral("Photo #2");
    good.Edit4 = QStringLiteral("kept");
    QString error;
    ASSERT_EQ(AddSprinkle(document, good, context, error), 1);
    const QByteArray before = RecordBytes(document.Sprinkles(1));

    // The bad texts are empty, not a number, malformed, and well formed but beyond the range of a
    // double. Each must be refused and not read as 0 or infinity.
    for (const QString& bad : {QString(), QStringLiteral("abc"), QStringLiteral("1.2.3"), QStringLiteral("1e400")}) {
        // Caption and memo are valid and differ from the stored ones, so a change that wrote them
        // before finding the bad time would leave a trace.
        TSprinkleDialogResult d = good;
        d.MediaCaption = QStringLiteral("Photo #5");
        d.Edit4 = QStringLiteral("changed");
        d.SpinEdit2 = bad;
        // Cleared each round, so that the message checked below comes from this add and not from
        // the round before.
        error.clear();
        EXPECT_EQ(AddSprinkle(document, d, context, error), 0) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(document.SprinkleCount(), 1);
        EXPECT_FALSE(ChangeSprinkle(document, 1, d, context, error));
        EXPECT_EQ(RecordBytes(document.Sprinkles(1)), before);
        EXPECT_EQ(document.Layer(1).Memo, QStringLiteral("kept"));
        EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("Photo #2"));
    }
    // Only one layer exists, so number 2 is out of range and must give false.
    EXPECT_FALSE(ChangeSprinkle(document, 2, good, context, error));
}

TEST_F(SprinkleEditTest, AddIsRefusedFromLayer3601AndFreshSlotsAreZero)
{
    TSprinkleEntry filler;
    // The filler goes in through the document directly, because the limit checked here belongs to
    // AddSprinkle and AddLayer has a higher one.
    while (document.SprinkleCount() < 3600)
        ASSERT_TRUE(document.AddLayer(filler));
    TSprinkleDialogResult d;
    d.MediaCaption = QStringLiteral("Photo #3");
    QString error;
    // The check looks at the count before adding: 3600 layers still let one more in, 3601 do not.
    // The message names the present count.
    EXPECT_EQ(AddSprinkle(document, d, context, error), 3601);
    EXPECT_EQ(AddSprinkle(document, d, context, error), 0);
    EXPECT_EQ(error, QStringLiteral("Number of excessive embellishment (now 3601)."));
    EXPECT_EQ(document.SprinkleCount(), 3601);

    document.ClearLayers();
    // After clearing, numbering starts at 1 again. Fields that the dialog does not supply must be
    // zero in the new record, the reserved bytes included.
    ASSERT_EQ(AddSprinkle(document, d, context, error), 1);
    const TSprinkleRcd& r = document.Sprinkles(1);
    EXPECT_EQ(r.tmpfileid, 0);
    EXPECT_EQ(r.FromScene, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.Reserved2140), sizeof r.Reserved2140),
              QByteArray(sizeof r.Reserved2140, '\0'));
}

TEST_F(SprinkleEditTest, ScaleByWindowMeasuresAgainstTheWindow)
{
    TSprinkleDialogResult d;
    d.MediaCaption = QStringLiteral("Photo #1");
    d.PictureSize = QSize(400, 300);
    d.CurScaleX = 0.5f;
    d.CurScaleY = 2.0f;
    d.CheckBox[7] = true;
    d.StateCount = 1;
    d.States[0]._ScaleX = 2.0f;
    d.States[0]._ScaleY = 1.0f;
    TSprinkleRcd r{};
    QString error;
    ASSERT_TRUE(SprinkleFromDialog(d, context, r, error));
    // The stored scale is the shown size over the window size: 400 * 0.5 / 800 = 0.25 across and
    // 300 * 2 / 600 = 1 down.
    EXPECT_FLOAT_EQ(r.ScaleX, 0.25f);
    EXPECT_FLOAT_EQ(r.ScaleY, 1.0f);
    // Keyframes are measured with their own scale and without the current one: 400 * 2 / 800 = 1
    // and 300 * 1 / 600 = 0.5.
    EXPECT_FLOAT_EQ(r.State[0]._ScaleXByWnd, 1.0f);
    EXPECT_FLOAT_EQ(r.State[0]._ScaleYByWnd, 0.5f);
    EXPECT_EQ(r.ScaleByWindow, 1);
}

TEST_F(SprinkleEditTest, DeletingASceneLayerCanTakeItsSiblings)
{
    // An ASSERT inside the lambda leaves just the lambda, and it needs a void return type.
    auto add = [&](const QString& caption, int show, int hide, const QString& memo, bool scene) {
        TSprinkleEntry e;
        e.Caption = caption;
        e.Memo = memo;
        e.Rcd.ShowTime = show;
        e.Rcd.HideTime = hide;
        e.Rcd.FromScene = scene ? 1 : 0;
        ASSERT_TRUE(document.AddLayer(e));
    };
    add("a", 4, 1, "Bubble", true);
    add("b", 4, 1, "Bubble", true);
    add("c", 4, 1, "Frame", true);
    add("d", 6, 1, "Bubble", true);
    add("e", 4, 1, "Bubble", false);
    add("f", 4, 3, "Bubble", true);

    // The result keeps what is needed to find the siblings, since the layer itself is gone from
    // the document by the time they are looked for.
    const TSprinkleDeleteResult gone = DeleteSprinkle(document, 1, QString());
    ASSERT_TRUE(gone.Deleted);
    EXPECT_TRUE(gone.FromScene);
    EXPECT_EQ(document.SprinkleCount(), 5);
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("b"));
    // Layers b and e go. Siblings are matched by show time, hide time and memo, and e goes
    // although its own scene flag is off. Layer c differs in the memo, d in the show time and f in
    // the hide time.
    EXPECT_EQ(DeleteSameSceneSprinkles(document, gone, QString()), 2);
    QStringList left;
    for (const TSprinkleEntry& e : document.Layers())
        left.append(e.Caption);
    EXPECT_EQ(left, (QStringList{"c", "d", "f"}));
    // A number past the last layer deletes nothing and says so in the result.
    EXPECT_FALSE(DeleteSprinkle(document, 9, QString()).Deleted);
}

TEST_F(SprinkleEditTest, DeletingAGeneratedTextPictureReportsItForCleanUp)
{
    const QString temp = dir + QStringLiteral("/temp/");
    TSprinkleEntry text;
    text.Caption = temp + QStringLiteral("~Text3.bmp");
    TSprinkleEntry other;
    other.Caption = dir + QStringLiteral("/elsewhere/~Text4.bmp");
    ASSERT_TRUE(document.AddLayer(text));
    ASSERT_TRUE(document.AddLayer(other));
    // The whole path is reported, because the name has the form of a generated text picture and
    // the file lies in the temp folder.
    EXPECT_EQ(DeleteSprinkle(document, 1, temp).TempTextPicture, text.Caption);
    // Number 1 is now the second layer, which moved up. Its name has the same form, but it lies in
    // another folder, so it must not be offered for clean up.
    EXPECT_TRUE(DeleteSprinkle(document, 1, temp).TempTextPicture.isEmpty());
}

TEST_F(SprinkleEditTest, VideoCaptionsMarkVideoLayers)
{
    // The extension decides, whatever its case and whether or not a folder stands before the name.
    for (const char* caption : {"clip.MP4", "/v/old.vob", "pic.png", "Photo #2"}) {
        TSprinkleEntry e;
        e.Caption = QString::fromLatin1(caption);
        ASSERT_TRUE(document.AddLayer(e));
    }
    MarkVideoLayers(document);
    EXPECT_EQ(document.Sprinkles(1).isVideo, 1);
    EXPECT_EQ(document.Sprinkles(1).VideoUrl.Get(), QStringLiteral("clip.MP4"));
    EXPECT_EQ(document.Sprinkles(2).isVideo, 1);
    EXPECT_EQ(document.Sprinkles(3).isVideo, 0);
    EXPECT_EQ(document.Sprinkles(4).isVideo, 0);
}

TEST(SprinkleEditDelete, TheFirstOf3600LayersGoesWithItsRow)
{
    TEnhancedDocument document;
    TSprinkleEntry e;
    for (int i = 0; i < 3600; ++i) {
        e.Caption = QStringLiteral("layer%1.png").arg(i);
        // The same number goes into the record and into the caption of the row, so the two can be
        // checked against each other after the move.
        e.Rcd.LayerID = i;
        ASSERT_TRUE(document.AddLayer(e));
    }
    DeleteSprinkle(document, 1, QString());
    ASSERT_EQ(document.SprinkleCount(), 3599);
    // Layer i was layer i + 1 before the deletion and so carries the number i, which was counted
    // from zero. Start, middle and end are looked at, to catch a move that stops early.
    for (int i : {1, 1800, 3599}) {
        EXPECT_EQ(document.Layer(i).Caption, QStringLiteral("layer%1.png").arg(i));
        EXPECT_EQ(document.Sprinkles(i).LayerID, i);
    }
}
