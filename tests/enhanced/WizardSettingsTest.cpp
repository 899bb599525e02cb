/*
 * Checks the tables of setting keys and the TWizardSettings object that those keys write into. The
 * key tests gather both tables through AllKeys and hold names, kinds, member pointers and defaults
 * against one another. The settings tests drive an object through ResetForMode and its setters,
 * then look at the other members that have to move along. Assigning a bool member directly runs
 * none of those rules, so the tests do that to lay out a starting state before the call they
 * examine.
 */
#include "enhanced/WizardSettings.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QStringList>

#include <vector>

namespace {

using S = TWizardSettings;

// Gathers pointers into the two tables themselves. The loops must bind by reference: a copied key
// would leave a dangling pointer, and the comparison with FindKey's result goes by address.
std::vector<const TSettingKey*> AllKeys()
{
    std::vector<const TSettingKey*> keys;
    for (const auto& k : WizardSettingKeys)
        keys.push_back(&k);
    for (const auto& k : PhotoTextControlKeys)
        keys.push_back(&k);
    return keys;
}

// The control kind that a component name announces by its beginning.
TSettingKind SettingKindOfName(QStringView name)
{
    // Longer prefixes first: "CheckBox" before "Ck"/"Cb", "ColorBox" before "Cb".
    struct TPrefix {
        const char* Text;
        TSettingKind Kind;
    };
    // The match respects case, which is why "Ck" and "CK" both have a row. The first matching row
    // wins: "CorBox5" gives Color, "ChkBlue3D" gives Check.
    static const TPrefix prefixes[] = {
        {"RadioButton", TSettingKind::Radio}, {"CheckBox", TSettingKind::Check}, {"SpinEdit", TSettingKind::Spin},
        {"ColorBox", TSettingKind::Color},    {"CorBox", TSettingKind::Color},   {"ComboBox", TSettingKind::Combo},
        {"Chk", TSettingKind::Check},         {"Edit", TSettingKind::Edit},      {"Rb", TSettingKind::Radio},
        {"Ck", TSettingKind::Check},          {"CK", TSettingKind::Check},       {"Cb", TSettingKind::Combo},
    };
    for (const auto& p : prefixes)
        if (name.startsWith(QLatin1StringView(p.Text)))
            return p.Kind;
    // A name with no listed beginning counts as a text box, so a key of another kind with such a
    // name fails the naming test until its prefix is added above.
    return TSettingKind::Edit;
}

// Template keys are looked up without case, so two names that differ only in
// case would overwrite each other.
TEST(WizardSettingKeysTest, NamesAreUniqueWithoutCaseAndAnnounceTheirKind)
{
    QSet<QString> seen;
    for (const auto* k : AllKeys()) {
        const QString name = QString::fromLatin1(k->Name).toLower();
        EXPECT_FALSE(seen.contains(name)) << k->Name;
        seen.insert(name);
        EXPECT_EQ(SettingKindOfName(QString::fromLatin1(k->Name)), k->Kind) << k->Name;
        // The lower-case name goes in and the very same table entry must come out, which proves
        // that the lookup ignores case and covers both tables.
        EXPECT_EQ(TWizardSettings::FindKey(name), k) << k->Name;
    }
    EXPECT_EQ(TWizardSettings::FindKey(u"NoSuchControl"), nullptr);
}

// Each key reaches exactly the member of its kind, and no two keys share a member
// (a copied line that kept the old member would silently lose a setting).
TEST(WizardSettingKeysTest, EveryKeyReachesItsOwnMember)
{
    std::vector<const TSettingKey*> keys = AllKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto* k = keys[i];
        // Each comparison adds 1 for a member pointer that is set; the sum must be 1, so a key
        // with no target fails as well as one with two.
        const int set = (k->BoolMember != nullptr) + (k->IntMember != nullptr) + (k->ColorMember != nullptr) +
                        (k->TextMember != nullptr) + (k->ComboMember != nullptr);
        EXPECT_EQ(set, 1) << k->Name;
        // One pointer is set, but it must also be the one that the kind calls for, since code that
        // switches on Kind, like the loop further down, uses that pointer unchecked.
        switch (k->Kind) {
        case TSettingKind::Radio:
        case TSettingKind::Check: EXPECT_NE(k->BoolMember, nullptr) << k->Name; break;
        case TSettingKind::Spin: EXPECT_NE(k->IntMember, nullptr) << k->Name; break;
        case TSettingKind::Color: EXPECT_NE(k->ColorMember, nullptr) << k->Name; break;
        case TSettingKind::Edit: EXPECT_NE(k->TextMember, nullptr) << k->Name; break;
        case TSettingKind::Combo: EXPECT_NE(k->ComboMember, nullptr) << k->Name; break;
        }
        // Starting at i + 1 compares each pair once and never a key with itself.
        for (size_t j = i + 1; j < keys.size(); ++j) {
            const auto* o = keys[j];
            // The null test in front matters: two null member pointers compare equal, so without
            // it two Spin keys would seem to share a BoolMember that neither has.
            const bool same = (k->BoolMember && k->BoolMember == o->BoolMember) ||
                              (k->IntMember && k->IntMember == o->IntMember) ||
                              (k->ColorMember && k->ColorMember == o->ColorMember) ||
                              (k->TextMember && k->TextMember == o->TextMember) ||
                              (k->ComboMember && k->ComboMember == o->ComboMember);
            EXPECT_FALSE(same) << k->Name << " and " << o->Name;
        }
    }

    // Writing through the key changes what the member shows.
    S s;
    for (const auto* k : keys) {
        switch (k->Kind) {
        case TSettingKind::Radio:
        case TSettingKind::Check:
            // Starts from the opposite of the default, so an ApplyDefault that does nothing is
            // caught whichever way the default goes.
            s.*k->BoolMember = !(k->DefaultNumber != 0);
            s.ApplyDefault(*k);
            EXPECT_EQ(s.*k->BoolMember, k->DefaultNumber != 0) << k->Name;
            break;
        case TSettingKind::Spin:
            // Puts in a number first, so that the default has to be written by ApplyDefault and is
            // not just left over from construction.
            s.*k->IntMember = 123456;
            s.ApplyDefault(*k);
            EXPECT_EQ(s.*k->IntMember, k->DefaultNumber) << k->Name;
            break;
        case TSettingKind::Color:
            s.*k->ColorMember = 0x123456;
            s.ApplyDefault(*k);
            EXPECT_EQ(s.*k->ColorMember, static_cast<TColor>(k->DefaultNumber)) << k->Name;
            break;
        case TSettingKind::Edit:
            (s.*k->TextMember) = QStringLiteral("x");
            s.ApplyDefault(*k);
            EXPECT_EQ(s.*k->TextMember, QString::fromUtf8(k->DefaultText)) << k->Name;
            break;
        case TSettingKind::Combo:
            (s.*k->ComboMember).Text = QStringLiteral("x");
            s.ApplyDefault(*k);
            EXPECT_EQ((s.*k->ComboMember).Text, QString::fromUtf8(k->DefaultText)) << k->Name;
            break;
        }
    }
}

TEST(WizardSettingKeysTest, DefaultsLieWithinTheControlsRange)
{
    for (const auto* k : AllKeys()) {
        // Only spin boxes that report a range are checked; the others have no limits to hold a
        // default against.
        if (k->Kind == TSettingKind::Spin && k->Bounded()) {
            EXPECT_LE(k->MinValue, k->MaxValue) << k->Name;
            EXPECT_GE(k->DefaultNumber, k->MinValue) << k->Name;
            EXPECT_LE(k->DefaultNumber, k->MaxValue) << k->Name;
        }
        if (k->Kind == TSettingKind::Color) {
            // Colours use the low 24 bits only. 0x123456 passes; 0x1000000 or a negative number
            // leaves higher bits set and fails.
            EXPECT_EQ(k->DefaultNumber & ~0xFFFFFFLL, 0) << k->Name;
        }
        if (k->Kind == TSettingKind::Combo && !k->Items.empty()) {
            // These two stop the test instead of going on, because the index is used on Items
            // right below.
            ASSERT_GE(k->DefaultIndex, 0) << k->Name;
            ASSERT_LT(k->DefaultIndex, static_cast<int>(k->Items.size())) << k->Name;
            EXPECT_STREQ(k->Items[static_cast<size_t>(k->DefaultIndex)], k->DefaultText) << k->Name;
        }
    }
    // Each radio group starts with at most one button checked.
    const S s;
    // Ticked boxes add up as 1 each. Groups compared with 1 must start with a choice made, while
    // those compared by "at most" may start with none.
    EXPECT_EQ(s.Rb6 + s.Rb7, 1);
    EXPECT_EQ(s.Rb1 + s.Rb2 + s.Rb3 + s.Rb4 + s.Rb5, 1);
    EXPECT_EQ(s.RadioButton1 + s.RadioButton2, 1);
    EXPECT_LE(s.Ck11 + s.Ck12, 1);
    EXPECT_LE(s.ChkPT3D + s.ChkBlue3D + s.ChkGreen3D + s.ChkYellow3D + s.ChkLR3D + s.ChkTB3D, 1);
    // SetValue keeps these two equal from then on, but only when one is set, so their defaults
    // have to agree from the start.
    EXPECT_EQ(s.SpinEdit3, s.SpinEdit13);
}

TEST(WizardSettingsTest, ModesAdjustTheStartValues)
{
    // One object passes through all three modes, so each reset also has to undo the mode before:
    // RadioButton2Enabled goes off for Video and must come back for Screensaver, and BitBtn55Tag
    // returns from 1 to 0 for Exe.
    S s;
    s.ResetForMode(TWizardMode::Video);
    EXPECT_EQ(s.Mode(), TWizardMode::Video);
    EXPECT_EQ(s.Tag, 100);
    EXPECT_TRUE(s.Rb7);
    EXPECT_FALSE(s.Rb6);
    EXPECT_TRUE(s.RadioButton1);
    EXPECT_FALSE(s.RadioButton2Enabled);
    EXPECT_FALSE(s.CheckBox13);
    EXPECT_FALSE(s.CheckBox13Enabled);
    EXPECT_FALSE(s.Ck17Visible);

    s.ResetForMode(TWizardMode::Screensaver);
    EXPECT_EQ(s.Mode(), TWizardMode::Screensaver);
    EXPECT_EQ(s.Tag, 0);
    EXPECT_EQ(s.BitBtn55Tag, 1);
    EXPECT_FALSE(s.Rb7Enabled);
    EXPECT_TRUE(s.RadioButton2Enabled);

    s.ResetForMode(TWizardMode::Exe);
    EXPECT_EQ(s.Mode(), TWizardMode::Exe);
    EXPECT_EQ(s.BitBtn55Tag, 0);
    EXPECT_EQ(s.CheckBox23Tag, 1);
}

TEST(WizardSettingsTest, PathsLieBelowTheProgramFolderAndPreferInstalledVideos)
{
    const QString dir = MakeTestDir("wizard_program");
    S s;
    // Neither preferred video has been written yet, so the reset falls back to the picture and the
    // GIF, and Ck9 stays off.
    s.ResetForMode(TWizardMode::Exe, dir);
    EXPECT_EQ(s.Edit2, QDir(dir).filePath("Loading animation/08.gif"));
    EXPECT_EQ(s.ComboBox21.Text, s.Edit2);
    EXPECT_EQ(s.Edit3, QDir(dir).filePath("Start animation/JPEG animation1_128x128_1000.jpg"));
    EXPECT_FALSE(s.Ck9);
    EXPECT_EQ(s.Edit4, QDir(dir).filePath("Background/Dynamic/021.gif"));
    EXPECT_EQ(s.Edit7, QDir(dir).filePath("Icon/default.ico"));

    ASSERT_TRUE(QDir(dir).mkpath("Start animation"));
    ASSERT_TRUE(QDir(dir).mkpath("Background/Dynamic"));
    // One byte is enough: the choice depends on the file being there, not on its being a playable
    // video.
    ASSERT_TRUE(WriteTestFile(QDir(dir).filePath("Start animation/MyAlbum.avi"), "x"));
    ASSERT_TRUE(WriteTestFile(QDir(dir).filePath("Background/Dynamic/Video001.avi"), "x"));
    // The files are looked for during the reset, so it has to run again before the new videos are
    // taken up. Ck9 goes on together with the start video.
    s.ResetForMode(TWizardMode::Exe, dir);
    EXPECT_EQ(s.Edit3, QDir(dir).filePath("Start animation/MyAlbum.avi"));
    EXPECT_EQ(s.ComboBox22.Text, s.Edit3);
    EXPECT_TRUE(s.Ck9);
    EXPECT_EQ(s.Edit4, QDir(dir).filePath("Background/Dynamic/Video001.avi"));
    EXPECT_EQ(s.ComboBox23.Text, s.Edit4);
}

TEST(WizardSettingsTest, GroupsAndExclusivePairsKeepOneTicked)
{
    struct TCase {
        const char* Name;
        bool S::* Tick;
        std::vector<bool S::*> Unticked;
    };
    // A row names the boxes that have to go off when Tick goes on. Pairs are listed from both
    // sides, because each direction is a rule of its own. The "normal screen" row makes no
    // statement about ChkYellow3D and ChkLR3D.
    const TCase cases[] = {
        {"caption position", &S::Rb4, {&S::Rb1, &S::Rb2, &S::Rb3, &S::Rb5}},
        {"window mode", &S::Rb6, {&S::Rb7}},
        {"random play", &S::RadioButton2, {&S::RadioButton1}},
        {"text position", &S::RadioButton13, {&S::RadioButton3, &S::RadioButton4, &S::RadioButton12}},
        {"gradient over picture", &S::Ck11, {&S::Ck12}},
        {"picture over gradient", &S::Ck12, {&S::Ck11}},
        {"extend video", &S::CheckBox22, {&S::CheckBox26}},
        {"cut music", &S::CheckBox26, {&S::CheckBox22}},
        {"extend music", &S::CheckBox27, {&S::CheckBox44}},
        {"cut video", &S::CheckBox44, {&S::CheckBox27}},
        {"red-green", &S::ChkGreen3D, {&S::ChkPT3D, &S::ChkBlue3D, &S::ChkYellow3D, &S::ChkLR3D, &S::ChkTB3D}},
        {"normal screen", &S::ChkPT3D, {&S::ChkBlue3D, &S::ChkGreen3D, &S::ChkTB3D}},
    };
    for (const auto& c : cases) {
        S s;
        // Ticks the rivals directly; through SetChecked they would already untick one another and
        // leave less to prove.
        for (auto m : c.Unticked)
            s.*m = true;
        s.SetChecked(c.Tick, true);
        EXPECT_TRUE(s.*c.Tick) << c.Name;
        for (auto m : c.Unticked)
            EXPECT_FALSE(s.*m) << c.Name;
    }

    // Unticking changes nothing else.
    S s;
    // Unticking one box of a pair must not tick its partner, so both may be off at once.
    s.SetChecked(&S::CheckBox26, false);
    EXPECT_FALSE(s.CheckBox22);
    s.SetChecked(&S::ChkPT3D, false);
    EXPECT_FALSE(s.ChkBlue3D || s.ChkGreen3D || s.ChkYellow3D || s.ChkLR3D || s.ChkTB3D || s.ChkPT3D);
}

TEST(WizardSettingsTest, MirrorsAndPresetsFollowTheirControls)
{
    S s;
    // Ticking the gradient resets the stage style.
    s.SetComboIndex(&S::ComboBox26, 3);
    EXPECT_EQ(s.ComboBox26.Text, "Extensible Style 3");
    s.SetChecked(&S::Ck11, true);
    // Index and text must go back together; a reset of the index alone would leave "Extensible
    // Style 3" showing.
    EXPECT_EQ(s.ComboBox26.ItemIndex, 0);
    EXPECT_EQ(s.ComboBox26.Text, "Normal style");

    // Hidden boxes that follow visible ones.
    s.SetChecked(&S::Ck17, true);
    EXPECT_TRUE(s.CheckBox18);
    s.SetChecked(&S::Ck17, false);
    EXPECT_FALSE(s.CheckBox18);
    s.SetChecked(&S::CheckBox38, true);
    EXPECT_TRUE(s.CheckBox37);

    // Photo area and its copy on the video page, both ways; out of range is clamped.
    s.SetValue(&S::SpinEdit3, 55);
    EXPECT_EQ(s.SpinEdit13, 55);
    s.SetValue(&S::SpinEdit13, 70);
    EXPECT_EQ(s.SpinEdit3, 70);
    // 5 is below the lowest value, 10. The copy must receive the clamped number too, not the 5
    // that was passed in.
    s.SetValue(&S::SpinEdit3, 5);
    EXPECT_EQ(s.SpinEdit3, 10);
    EXPECT_EQ(s.SpinEdit13, 10);

    // Path boxes and their history combos.
    s.SetText(&S::Edit13, "/music/a.mp3");
    EXPECT_EQ(s.ComboBox24.Text, "/music/a.mp3");
    // The pairing works from the other end as well: here the combo is set and the path box
    // follows.
    s.SetComboText(&S::ComboBox23, "/pics/b.gif");
    EXPECT_EQ(s.Edit4, "/pics/b.gif");

    // Video size presets.
    struct TPreset {
        bool S::* Button;
        int W, H;
    };
    const TPreset presets[] = {{&S::RadioButton14, 720, 576}, {&S::RadioButton15, 480, 576},
                               {&S::RadioButton16, 352, 288}, {&S::RadioButton17, 704, 576},
                               {&S::RadioButton18, 352, 288}, {&S::RadioButton19, 640, 480}};
    for (const auto& p : presets) {
        // Wipes the size left by the previous button, so that 720 x 576 and the rest can come only
        // from the button just ticked.
        s.SetValue(&S::SpinEdit1, 100);
        s.SetValue(&S::SpinEdit2, 100);
        s.SetChecked(p.Button, true);
        EXPECT_EQ(s.SpinEdit1, p.W);
        EXPECT_EQ(s.SpinEdit2, p.H);
    }
    s.SetComboText(&S::ComboBox10, "320 X 240");
    EXPECT_EQ(s.SpinEdit1, 320);
    EXPECT_EQ(s.SpinEdit2, 240);
    // The custom entry is found by its text at index 5 and names no size, so the 320 from the
    // entry before has to stay.
    s.SetComboText(&S::ComboBox10, "自定义");
    EXPECT_EQ(s.ComboBox10.ItemIndex, 5);
    EXPECT_EQ(s.SpinEdit1, 320);
}

TEST(WizardSettingsTest, VertexGradientSwapsOnlyTheDefaultColours)
{
    S s;
    s.SetComboText(&S::Cb4, "Vertex gradient");
    // Choosing this entry replaces the four default colours with its own set, and going back to
    // entry 0 brings red and yellow back.
    EXPECT_EQ(s.CorBox5, WizardColors::Black);
    EXPECT_EQ(s.CorBox6, WizardColors::Red);
    EXPECT_EQ(s.CorBox7, WizardColors::Green);
    EXPECT_EQ(s.CorBox8, WizardColors::Blue);
    s.SetComboIndex(&S::Cb4, 0);
    EXPECT_EQ(s.CorBox5, WizardColors::Red);
    EXPECT_EQ(s.CorBox6, WizardColors::Yellow);

    // 0x123456 is no default colour, so it counts as chosen by the user and must outlast the next
    // change of style.
    s.SetColor(&S::CorBox5, 0x123456);
    s.SetComboIndex(&S::Cb4, 2);
    EXPECT_EQ(s.CorBox5, 0x123456u);
}

TEST(WizardSettingsTest, AntiAliasingRemembersTheUsersChoice)
{
    S s;
    EXPECT_EQ(s.CheckBox23Tag, 1);
    s.SetChecked(&S::CheckBox23, true);
    EXPECT_EQ(s.CheckBox23Tag, 0);
    s.SetChecked(&S::CheckBox23, false);  // by the program: the tag stays
    EXPECT_EQ(s.CheckBox23Tag, 0);
    // The third argument marks the change as the user's. Only then does unticking set the tag back
    // to 1 here; the same call without it left the tag at 0 above.
    s.SetChecked(&S::CheckBox23, false, true);  // by the user
    EXPECT_EQ(s.CheckBox23Tag, 1);
    s.SetChecked(&S::CheckBox23, true);
    // With CheckBox45 on, unticking by the program sets the tag as well. The tick just before has
    // put it to 0, so the 1 at the end must come from the untick.
    s.CheckBox45 = true;
    s.SetChecked(&S::CheckBox23, false);
    EXPECT_EQ(s.CheckBox23Tag, 1);
}

TEST(WizardSettingsTest, PageWalkMovesTheAnaglyphBoxesOutsideVideoMode)
{
    const auto names = [](TWizardMode mode) {
        QStringList out;
        for (const auto* k : PageWalkKeys(mode))
            out << QString::fromLatin1(k->Name);
        return out;
    };
    QStringList table;
    for (const auto& k : WizardSettingKeys)
        table << QString::fromLatin1(k.Name);
    EXPECT_EQ(names(TWizardMode::Video), table);
    for (TWizardMode mode : {TWizardMode::Exe, TWizardMode::Screensaver}) {
        const QStringList walk = names(mode);
        // Equal sets show that no key is lost or added, and the equal size below that none is
        // walked twice: the walk may only reorder the table.
        EXPECT_EQ(QSet<QString>(walk.begin(), walk.end()), QSet<QString>(table.begin(), table.end()));
        EXPECT_EQ(walk.size(), table.size());
        const qsizetype at = walk.indexOf("CheckBox38");
        // Stops here if the name is missing: with -1 the next line would read from the start of
        // the walk.
        ASSERT_GE(at, 0);
        EXPECT_EQ(walk.mid(at + 1, 3), (QStringList{"ChkBlue3D", "ChkGreen3D", "ChkYellow3D"}));
        EXPECT_EQ(walk.at(walk.indexOf("CheckBox41") + 1), "CheckBox44");
    }
}

TEST(WizardSettingsTest, ChosenFilesSetTheControlsThatGoWithThem)
{
    const QString program = "/opt/qz";
    struct TLoading {
        QString File;
        TColor Color;
    };
    // The colour changes only for certain files in the program's own loading folder, with the case
    // of folder and file name ignored. A 05.gif elsewhere and the folder's 03.gif leave it alone.
    const TLoading loading[] = {
        {"/opt/qz/Loading animation/05.gif", WizardColors::White},
        {"/opt/qz/loading animation/01.GIF", WizardColors::White},
        {"/opt/qz/Loading animation/04.gif", WizardColors::Black},
        {"/home/u/05.gif", 0x123456},
        {"/opt/qz/Loading animation/03.gif", 0x123456},
    };
    for (const auto& l : loading) {
        S s;
        // A colour that no rule sets, so that "left alone" can be told from "set to white or
        // black".
        s.CorBox2 = 0x123456;
        s.ChooseLoadingAnimation(l.File, program);
        EXPECT_EQ(s.CorBox2, l.Color) << l.File.toStdString();
        EXPECT_EQ(s.ComboBox21.Text, l.File);
    }

    struct TBackground {
        const char* File;
        const char* Position;
    };
    // Of these endings only MP4, in any case, and qzv stretch; vob, asf, a GIF and a name without
    // an ending are tiled.
    const TBackground backgrounds[] = {
        {"/b/x.gif", "Tile"}, {"/b/x.MP4", "Stretch"}, {"/b/x.vob", "Tile"},
        {"/b/x.qzv", "Stretch"}, {"/b/x.asf", "Tile"}, {"/b/x", "Tile"},
    };
    for (const auto& b : backgrounds) {
        S s;
        // Ticks the gradient first, so that choosing a file has to turn Ck11 off and Ck12 on.
        s.SetChecked(&S::Ck11, true);
        s.ChooseBackgroundFile(b.File);
        EXPECT_EQ(s.ComboBox1.Text, b.Position) << b.File;
        EXPECT_TRUE(s.Ck12) << b.File;
        EXPECT_FALSE(s.Ck11) << b.File;
        EXPECT_EQ(s.Edit4Tag, 1);
        EXPECT_EQ(s.ComboBox23.Text, b.File);
    }
}

TEST(WizardSettingsTest, FloatingObjectsShareTheirNumber)
{
    struct TCase {
        bool Flat, Cube, Sphere, Cone;
        int Number;
        std::array<int, 4> Counts;
        bool CubeAfter;
    };
    // The number is divided evenly among the ticked kinds, and the cube takes the remainder: 7 for
    // cube and sphere gives 4 and 3. Without the cube the remainder is dropped, so 7 for flat and
    // sphere gives 3 and 3. With nothing ticked the cube gets all 5 and its box ends up ticked.
    const TCase cases[] = {
        {true, false, true, false, 7, {3, 0, 3, 0}, false},
        {false, true, true, false, 7, {0, 4, 3, 0}, true},
        {false, false, false, false, 5, {0, 5, 0, 0}, true},
        {true, true, true, true, 6, {1, 3, 1, 1}, true},
    };
    for (const auto& c : cases) {
        S s;
        s.CheckBox9 = c.Flat;
        s.CheckBox10 = c.Cube;
        s.CheckBox11 = c.Sphere;
        s.CheckBox12 = c.Cone;
        s.SetValue(&S::SpinEdit6, c.Number);
        EXPECT_EQ(s.FloatingObjectCounts(), c.Counts);
        EXPECT_EQ(s.CheckBox10, c.CubeAfter);
    }
}

}  // namespace
