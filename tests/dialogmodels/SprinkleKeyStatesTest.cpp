// Key states of the embellishment dialog: the slots behind the list lines,
// the 30-state limit, and the ".dzzts" state list file byte for byte.
#include "dialogmodels/SprinkleKeyStates.h"
#include "tests/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A dialog state as the wizard opens it: the initial line in place.
TSprinkleDialogResult FreshDialog()
{
    TSprinkleDialogResult d;
    d.ComboBox5Lines = {QStringLiteral("Initial state")};
    d.ComboBox5 = 0;
    return d;
}

void AddStates(TSprinkleDialogResult& d, int count)
{
    // State k gets opacity 10 + k and time k + 1 seconds, so the third has 12 percent at 3
    // seconds. Later tests use these numbers to tell the slots apart.
    for (int k = 0; k < count; ++k) {
        d.SpinEdit[4] = 10 + k;
        QString error;
        // A fatal assertion in a helper leaves the helper alone; the calling test records the
        // failure but runs on.
        ASSERT_TRUE(AddState(d, QString::number(k + 1), true, error)) << error.toStdString();
    }
}

std::uint32_t U32At(const QByteArray& bytes, int offset)
{
    std::uint32_t v = 0;
    // Copying avoids a misaligned read. The value is taken in the machine's byte order, which must
    // be little-endian to match the file.
    std::memcpy(&v, bytes.constData() + offset, 4);
    return v;
}

} // namespace

TEST(SprinkleKeyStates, TheFileHoldsHeaderAndSlotsByteForByte)
{
    TSprinkleDialogResult d = FreshDialog();
    d.SpinEdit[4] = 55;
    d.SpinEdit[5] = -30;
    d.CurScaleX = 1.5f;
    d.CurScaleY = 0.5f;
    d.CCB = PosCustom;
    d.CustomPosX = 0.25;
    d.CustomPosY = 0.5;
    QString error;
    ASSERT_TRUE(AddState(d, QStringLiteral("2.5"), true, error));

    const QByteArray bytes = DzztsBytes(d);
    // The size is fixed whatever the count: 8 header bytes and 30 slots of 48 bytes give 1,448.
    ASSERT_EQ(bytes.size(), 1448);
    // Magic "ZT", version 256, one state.
    EXPECT_EQ(bytes.left(8).toHex(' '), QByteArray("5a 54 00 01 01 00 00 00"));
    // Slot 0: 2,500 ms, 55 %, -30 degrees about X, factors 1.5 and 0.5,
    // custom position packed as 250 x 65536 + 500 = 16,384,500, tween on.
    EXPECT_EQ(bytes.mid(8, 48).toHex(' '),
              QByteArray("c4 09 00 00 37 00 00 00 e2 ff ff ff 00 00 00 00 00 00 00 00 00 00 c0 3f 00 00 00 3f "
                         "00 00 00 00 00 00 00 00 09 00 00 00 f4 01 fa 00 01 00 00 00"));
    // The position is at byte 40 of the slot. X is in the upper 16 bits and Y in the lower, both
    // in thousandths: 0.25 becomes 250 and 0.5 becomes 500.
    EXPECT_EQ(U32At(bytes, 8 + 40), 16384500u);
    // The slots after the count are zero.
    EXPECT_EQ(bytes.mid(56), QByteArray(1448 - 56, '\0'));
    EXPECT_EQ(d.ComboBox5Lines.value(1),
              QStringLiteral("+2.5 s,Opacity:55%,Angle X:-30 Y:0 Z:0,Scaling W:1.5 H:0.5,Pos:Custom ..."));

    // The packed position reads back as the fractions it was made of.
    d.ComboBox5 = 1;
    // Zeroed first, so the fractions checked below can come from nowhere but the stored slot.
    d.CustomPosX = d.CustomPosY = 0;
    LoadSelectedState(d);
    EXPECT_DOUBLE_EQ(d.CustomPosX, 0.25);
    EXPECT_DOUBLE_EQ(d.CustomPosY, 0.5);
    EXPECT_EQ(d.CCB, PosCustom);
    EXPECT_EQ(d.SpinEdit[4], 55);
}

TEST(SprinkleKeyStates, SavedStatesLoadBackWithTheirLines)
{
    const QString dir = MakeTestDir(QStringLiteral("dzzts_roundtrip"));
    const QString file = dir + QStringLiteral("/three.dzzts");
    TSprinkleDialogResult d = FreshDialog();
    AddStates(d, 3);
    QString error;
    ASSERT_TRUE(SaveDZZTs(d, file, error)) << error.toStdString();
    EXPECT_EQ(QFile(file).size(), 1448);
    // Saving again replaces the file whole.
    ASSERT_TRUE(SaveDZZTs(d, file, error));
    EXPECT_EQ(QFile(file).size(), 1448);

    TSprinkleDialogResult loaded = FreshDialog();
    // The target starts with more states than the file holds, so a load that appended, or left
    // lines behind, would show up in the counts.
    AddStates(loaded, 5);
    ASSERT_TRUE(LoadDZZTS(loaded, file, error)) << error.toStdString();
    EXPECT_EQ(loaded.StateCount, 3);
    ASSERT_EQ(loaded.ComboBox5Lines.size(), 4);
    EXPECT_EQ(loaded.ComboBox5Lines[0], QStringLiteral("Initial state"));
    EXPECT_TRUE(loaded.ComboBox5Lines[3].startsWith(QStringLiteral("+3 s,Opacity:12%,"))) << loaded.ComboBox5Lines[3].toStdString();
    // After a load no line is selected, so code that works on the selected state has to cope with
    // -1.
    EXPECT_EQ(loaded.ComboBox5, -1);
    // Comparing the file images covers the count and the slots at once, including those beyond the
    // third.
    EXPECT_EQ(DzztsBytes(loaded), DzztsBytes(d));
}

TEST(SprinkleKeyStates, DamagedOrForeignFilesLeaveTheStatesAlone)
{
    const QString dir = MakeTestDir(QStringLiteral("dzzts_bad"));
    TSprinkleDialogResult source = FreshDialog();
    AddStates(source, 2);
    const QByteArray good = DzztsBytes(source);
    // Writes the low bytes of the value into a copy: two for the magic and the version at offsets
    // 0 and 2, four for the count at offset 4.
    auto patched = [&](int offset, std::uint32_t value, int width) {
        QByteArray b = good;
        std::memcpy(b.data() + offset, &value, static_cast<std::size_t>(width));
        return b;
    };
    struct BadCase {
        const char* name;
        QByteArray bytes;
    };
    // The length has to be exact, so one byte too few or too many is refused. A count of -1 would
    // slip past a signed test for at most 30, hence its own case.
    const BadCase cases[] = {
        {"empty", QByteArray()},
        {"short", good.left(1447)},
        {"long", good + QByteArray(1, '\0')},
        {"magic", patched(0, 0x545B, 2)},
        {"version 257", patched(2, 257, 2)},
        {"count 31", patched(4, 31, 4)},
        {"count -1", patched(4, 0xFFFFFFFFu, 4)},
    };
    for (const BadCase& c : cases) {
        const QString file = dir + QStringLiteral("/") + QString::fromLatin1(c.name) + QStringLiteral(".dzzts");
        ASSERT_TRUE(WriteTestFile(file, c.bytes));
        TSprinkleDialogResult d = FreshDialog();
        // The dialog already holds a state, so a load that cleared it before finding the fault
        // would be noticed.
        AddStates(d, 1);
        const QByteArray before = DzztsBytes(d);
        const QStringList lines = d.ComboBox5Lines;
        QString error;
        EXPECT_FALSE(LoadDZZTS(d, file, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(DzztsBytes(d), before) << c.name;
        EXPECT_EQ(d.ComboBox5Lines, lines) << c.name;
    }
    TSprinkleDialogResult d = FreshDialog();
    QString error;
    EXPECT_FALSE(LoadDZZTS(d, dir + QStringLiteral("/missing.dzzts"), error));
    // A count of 30, the most there is, loads.
    const QString full = dir + QStringLiteral("/full.dzzts");
    // The source had two states, so the slots from the third on are zero. They load as states all
    // the same: the count decides, not the content of a slot.
    ASSERT_TRUE(WriteTestFile(full, patched(4, 30, 4)));
    ASSERT_TRUE(LoadDZZTS(d, full, error));
    EXPECT_EQ(d.StateCount, 30);
    EXPECT_EQ(d.ComboBox5Lines.size(), 31);
}

TEST(SprinkleKeyStates, ThirtyStatesAtMost)
{
    TSprinkleDialogResult d = FreshDialog();
    AddStates(d, 30);
    ASSERT_EQ(d.StateCount, 30);
    const QByteArray before = DzztsBytes(d);
    QString error;
    // The last accepted state had opacity 39, and that value is still in the dialog. Had the
    // refused call written its slot first, the opacity check on slot 30 below would find it.
    EXPECT_FALSE(AddState(d, QStringLiteral("1"), true, error));
    EXPECT_EQ(error, QStringLiteral("Each ornament temporarily only add up to 30 different states."));
    EXPECT_EQ(d.StateCount, 30);
    EXPECT_EQ(d.ComboBox5Lines.size(), 31);
    EXPECT_EQ(DzztsBytes(d), before);
    // Slot 30 is never used; slot 31 keeps the initial state.
    EXPECT_EQ(d.States[30]._Alpha, 0);
}

TEST(SprinkleKeyStates, LinesStandForTheirSlots)
{
    TSprinkleDialogResult d = FreshDialog();
    AddStates(d, 3);   // opacities 10, 11, 12

    // Line 0 is the initial state: storing changes slot 31, not slot 0.
    d.ComboBox5 = 0;
    d.SpinEdit[4] = 77;
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int line = -1;
    const QString text = StoreCurrentState(d, line);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(d.States[InitialStateSlot]._Alpha, 77);
    EXPECT_EQ(d.States[0]._Alpha, 10);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Initial state: Opacity:77%,"))) << text.toStdString();
    // The dialog's own line stays as it was until an update rewrites it.
    EXPECT_EQ(d.ComboBox5Lines[0], QStringLiteral("Initial state"));
    // StoreCurrentState fills the slot and returns the text, while UpdateSelectedState also puts
    // that text into the list.
    UpdateSelectedState(d);
    EXPECT_EQ(d.ComboBox5Lines[0], text);

    // Selecting line 2 loads slot 1 into the current values.
    d.ComboBox5 = 2;
    LoadSelectedState(d);
    EXPECT_EQ(d.SpinEdit[4], 11);
    d.ComboBox5 = 0;
    // The current opacity was 11 after the load before, so 77 must come from slot 31.
    LoadSelectedState(d);
    EXPECT_EQ(d.SpinEdit[4], 77);

    // Removing line 1 moves the later states down; removing the last drops it.
    const QString third = d.ComboBox5Lines[3];
    d.ComboBox5 = 1;
    ASSERT_TRUE(RemoveSelectedState(d));
    EXPECT_EQ(d.StateCount, 2);
    EXPECT_EQ(d.States[0]._Alpha, 11);
    EXPECT_EQ(d.States[1]._Alpha, 12);
    EXPECT_EQ(d.ComboBox5Lines.size(), 3);
    EXPECT_EQ(d.ComboBox5Lines[2], third);
    d.ComboBox5 = 2;
    ASSERT_TRUE(RemoveSelectedState(d));
    EXPECT_EQ(d.StateCount, 1);
    EXPECT_EQ(d.States[0]._Alpha, 11);
    // Line 0 is never removed.
    d.ComboBox5 = 0;
    EXPECT_FALSE(RemoveSelectedState(d));
    EXPECT_EQ(d.StateCount, 1);
}

TEST(SprinkleKeyStates, TimesAreDecimalSecondsInTheCLocale)
{
    struct TimeCase {
        const char* text;
        bool ok;
        int ms;
    };
    // Seconds become whole milliseconds: 2.25 gives 2250, and spaces around the number are
    // accepted. Negative times are valid too. A decimal comma is refused, so the result does not
    // depend on the user's locale.
    for (const TimeCase c : {TimeCase{"1", true, 1000}, {"-0.5", true, -500}, {" 2.25 ", true, 2250},
                             {"abc", false, 0}, {"1,5", false, 0}, {"", false, 0}}) {
        TSprinkleDialogResult d = FreshDialog();
        QString error;
        EXPECT_EQ(AddState(d, QString::fromUtf8(c.text), false, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.States[0]._Time, c.ms) << c.text;
            EXPECT_EQ(d.States[0]._Tween, 0) << c.text;
        } else {
            // A refused text adds no state, and the message quotes it, even when it is empty.
            EXPECT_EQ(d.StateCount, 0) << c.text;
            EXPECT_EQ(error, QStringLiteral("'") + QString::fromUtf8(c.text) + QStringLiteral("' is not a valid floating point value"));
        }
    }

    // Retiming the selected state rewrites its line with the shortest seconds.
    TSprinkleDialogResult d = FreshDialog();
    AddStates(d, 2);
    d.ComboBox5 = 2;
    QString seconds;
    bool tween = false;
    ASSERT_TRUE(SelectedStateTime(d, seconds, tween));
    EXPECT_EQ(seconds, QStringLiteral("2"));
    EXPECT_TRUE(tween);
    QString error;
    // The text is checked before the slot is touched, so a bad time leaves the old 2000 ms.
    EXPECT_FALSE(RetimeSelectedState(d, QStringLiteral("x"), false, error));
    EXPECT_EQ(d.States[1]._Time, 2000);
    ASSERT_TRUE(RetimeSelectedState(d, QStringLiteral("0.750"), false, error));
    EXPECT_EQ(d.States[1]._Time, 750);
    EXPECT_EQ(d.States[1]._Tween, 0);
    EXPECT_TRUE(d.ComboBox5Lines[2].startsWith(QStringLiteral("+0.75 s,"))) << d.ComboBox5Lines[2].toStdString();
    // The initial state has no time of its own, so asking for it fails.
    d.ComboBox5 = 0;
    EXPECT_FALSE(SelectedStateTime(d, seconds, tween));
}
