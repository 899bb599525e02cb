/*
 * Keeps the wizard's control values consistent by pairing each kind of setter with a follow-up
 * method that applies the ties between controls. A Set method stores the value, then the matching
 * After method updates what depends on it: a linked control is either written directly, which ends
 * the chain, or sent through another setter so that its own limits and ties apply. Resetting works
 * differently. It copies the defaults from the key tables without running any rules, then lines up
 * the mirrored paths and sets the states that the tables do not hold. The mode's adjustments come
 * last because they override both.
 */
#include "enhanced/WizardSettings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

namespace {

using S = TWizardSettings;
using BoolMember = bool S::*;

// Radio buttons that share a parent: checking one unchecks the others.
const std::initializer_list<BoolMember> RadioGroups[] = {
    {&S::Rb6, &S::Rb7},
    {&S::RadioButton14, &S::RadioButton15, &S::RadioButton16, &S::RadioButton17, &S::RadioButton18,
     &S::RadioButton19},
    {&S::Rb1, &S::Rb2, &S::Rb3, &S::Rb4, &S::Rb5},
    {&S::RadioButton1, &S::RadioButton2},
    {&S::RadioButton3, &S::RadioButton4, &S::RadioButton5, &S::RadioButton6, &S::RadioButton7, &S::RadioButton8,
     &S::RadioButton9, &S::RadioButton10, &S::RadioButton11, &S::RadioButton12, &S::RadioButton13},
};

// Check boxes of which at most one is ticked: ticking one unticks the others,
// unticking changes nothing else.
const std::initializer_list<BoolMember> ExclusiveBoxes[] = {
    {&S::Ck11, &S::Ck12},
    {&S::CheckBox22, &S::CheckBox26},
    {&S::CheckBox27, &S::CheckBox44},
    {&S::ChkPT3D, &S::ChkBlue3D, &S::ChkGreen3D, &S::ChkYellow3D, &S::ChkLR3D, &S::ChkTB3D},
};

// Checking Button sends Width and Height to SpinEdit1 and SpinEdit2. RadioButton19 has no row
// because its size comes from the entry selected in ComboBox10.
struct TSizePreset {
    BoolMember Button;
    int Width, Height;
};
const TSizePreset SizePresets[] = {
    {&S::RadioButton14, 720, 576}, {&S::RadioButton15, 480, 576}, {&S::RadioButton16, 352, 288},
    {&S::RadioButton17, 704, 576}, {&S::RadioButton18, 352, 288},
};
// Sizes of the entries of ComboBox10; the last entry ("custom") has none.
const int VideoSizeEntries[][2] = {{800, 600}, {640, 480}, {480, 360}, {400, 300}, {320, 240}};

// Path boxes and the history combo laid over each; the two always agree.
struct TPathMirror {
    QString S::* Edit;
    TComboState S::* Combo;
};
const TPathMirror PathMirrors[] = {
    {&S::Edit2, &S::ComboBox21},
    {&S::Edit3, &S::ComboBox22},
    {&S::Edit4, &S::ComboBox23},
    {&S::Edit13, &S::ComboBox24},
};

// Returns a pointer into keys itself, so the container must outlive the result. The two key tables
// have static storage, which keeps the pointers handed out by the lookups valid for the whole run.
template <class Keys, class Pred>
const TSettingKey* FindIn(const Keys& keys, Pred pred)
{
    const auto it = std::find_if(keys.begin(), keys.end(), pred);
    return it == keys.end() ? nullptr : &*it;
}

// Identifies a key by its member pointer. Keys of other kinds hold null in ComboMember and so
// cannot match a real combo. Callers have to handle a null result, which means that neither table
// lists the member.
const TSettingKey* KeyOfCombo(TComboState S::* member)
{
    const auto pred = [member](const TSettingKey& k) { return k.ComboMember == member; };
    if (const auto* k = FindIn(WizardSettingKeys, pred))
        return k;
    return FindIn(PhotoTextControlKeys, pred);
}

const TSettingKey* KeyOfInt(int S::* member)
{
    const auto pred = [member](const TSettingKey& k) { return k.IntMember == member; };
    if (const auto* k = FindIn(WizardSettingKeys, pred))
        return k;
    return FindIn(PhotoTextControlKeys, pred);
}

// With no program folder the relative path is returned as it stands, which is what the
// constructor's reset stores.
QString ResolveBelow(const QString& programFolder, const char* relative)
{
    if (programFolder.isEmpty())
        return QString::fromUtf8(relative);
    return QDir(programFolder).filePath(QString::fromUtf8(relative));
}

}  // namespace

TWizardSettings::TWizardSettings()
{
    // The control fields have no initialisers of their own; the two key tables supply their first
    // values here. No folder is passed, so default paths stay relative and the disk is not
    // searched for preferred media.
    ResetForMode(TWizardMode::Exe);
}

TWizardMode TWizardSettings::Mode() const
{
    // The mode has no field of its own. It is derived from the two tags, so code that switches
    // modes must keep both in step, as ResetForMode does by clearing them before setting at most
    // one.
    return WizardModeOf(Tag, BitBtn55Tag);
}

// Writes the member directly, without clamping or running the After rules. Going through the
// setters would let one default change another: the size entry of ComboBox10, for example, would
// replace the 800 x 600 default with 640 x 480.
void TWizardSettings::ApplyDefault(const TSettingKey& key, const QString& programFolder)
{
    switch (key.Kind) {
    case TSettingKind::Radio:
    case TSettingKind::Check:
        this->*key.BoolMember = key.DefaultNumber != 0;
        break;
    case TSettingKind::Spin:
        this->*key.IntMember = static_cast<int>(key.DefaultNumber);
        break;
    case TSettingKind::Color:
        this->*key.ColorMember = static_cast<TColor>(key.DefaultNumber);
        break;
    case TSettingKind::Edit:
        this->*key.TextMember =
            key.ProgramRelative ? ResolveBelow(programFolder, key.DefaultText) : QString::fromUtf8(key.DefaultText);
        break;
    case TSettingKind::Combo:
        this->*key.ComboMember = TComboState{QString::fromUtf8(key.DefaultText), key.DefaultIndex};
        break;
    }
}

void TWizardSettings::ResetForMode(TWizardMode mode, const QString& programFolder)
{
    for (const auto& key : WizardSettingKeys)
        ApplyDefault(key, programFolder);
    for (const auto& key : PhotoTextControlKeys)
        ApplyDefault(key, programFolder);
    // The combos' own defaults are empty texts, and ApplyDefault does not mirror, so the paths are
    // copied across once all the edits have their values. Only the text is copied; ItemIndex stays
    // at -1.
    for (const auto& m : PathMirrors)
        (this->*m.Combo).Text = this->*m.Edit;

    Tag = 0;
    BitBtn55Tag = 0;
    CheckBox23Tag = 1;
    Edit4Tag = 0;
    CheckBox30Tag = 0;
    BitBtn13Tag = 0;
    BitBtn77Tag = 0;
    Cb3Hint.clear();
    Cb9Hint.clear();
    PhotoNameSingleText = false;
    BitBtn61Hint.clear();
    ListBox1ItemIndex = 0;
    ListBox1Hint.clear();
    ListBox2ItemIndex = 0;
    ListBox2Hint.clear();
    Label105Tag = Label106Tag = Label112Tag = Label118Tag = WizardColors::Black;
    Rb7Enabled = RadioButton2Enabled = CheckBox13Enabled = Ck17Visible = true;
    CheckBox39Enabled = CheckBox45Enabled = true;

    // Media that the wizard prefers when they are installed beside the program.
    if (!programFolder.isEmpty()) {
        // SetText is used here, after the mirrors were lined up, so that the history combo follows
        // the new path. If the file is absent, the table's default path and Ck9 stay as they are.
        const QString startVideo = ResolveBelow(programFolder, "Start animation/MyAlbum.avi");
        if (QFileInfo(startVideo).isFile()) {
            SetText(&S::Edit3, startVideo);
            Ck9 = true;
        }
        const QString backVideo = ResolveBelow(programFolder, "Background/Dynamic/Video001.avi");
        if (QFileInfo(backVideo).isFile())
            SetText(&S::Edit4, backVideo);
    }

    // Runs after the defaults, which would otherwise undo it. Video mode checks Rb7 and
    // RadioButton1 through SetChecked so that Rb6 and RadioButton2 are cleared with them, while
    // CheckBox13 has no tied controls and is written directly.
    switch (mode) {
    case TWizardMode::Exe:
        break;
    case TWizardMode::Screensaver:
        BitBtn55Tag = WizardScreensaverTag;
        Rb7Enabled = false;
        break;
    case TWizardMode::Video:
        Tag = WizardVideoTag;
        SetChecked(&S::Rb7, true);
        SetChecked(&S::RadioButton1, true);
        RadioButton2Enabled = false;
        CheckBox13 = false;
        CheckBox13Enabled = false;
        Ck17Visible = false;
        break;
    }
}

void TWizardSettings::SetChecked(bool S::* member, bool checked, bool byUser)
{
    this->*member = checked;
    AfterChecked(member, checked, byUser);
}

void TWizardSettings::AfterChecked(bool S::* member, bool checked, bool byUser)
{
    // Ticking always clears the tag. Unticking sets it only when the user did it or CheckBox45 is
    // on; any other unticking by code leaves the tag at its last value, so a program change is not
    // recorded as the user's choice.
    if (member == &S::CheckBox23) {
        if (checked)
            CheckBox23Tag = 0;
        else if (byUser || CheckBox45)
            CheckBox23Tag = 1;
        return;
    }
    if (member == &S::Ck17) {
        CheckBox18 = checked;
        return;
    }
    if (member == &S::CheckBox38) {
        CheckBox37 = checked;
        return;
    }
    // The remaining rules react only to switching on. Clearing a radio button therefore checks no
    // other one, and a group may be left with none checked, a case for which CaptionPosition and
    // TextPosition return 0.
    if (!checked)
        return;
    // The other members are cleared by direct assignment, so their own rules do not run. Sending
    // them through SetChecked would add nothing here, since the rules for these groups ignore
    // unchecking.
    for (const auto& group : RadioGroups)
        if (std::find(group.begin(), group.end(), member) != group.end())
            for (auto other : group)
                if (other != member)
                    this->*other = false;
    for (const auto& group : ExclusiveBoxes)
        if (std::find(group.begin(), group.end(), member) != group.end())
            for (auto other : group)
                if (other != member)
                    this->*other = false;
    if (member == &S::Ck11)
        SetComboIndex(&S::ComboBox26, 0);
    for (const auto& preset : SizePresets)
        if (preset.Button == member) {
            SetValue(&S::SpinEdit1, preset.Width);
            SetValue(&S::SpinEdit2, preset.Height);
        }
    // Selecting the list-driven size applies the current entry at once. With the default index 1
    // the window becomes 640 x 480; with the custom entry the numbers already in the boxes remain.
    if (member == &S::RadioButton19)
        ApplyVideoSizeEntry(ComboBox10.ItemIndex);
}

// The index counts rows of VideoSizeEntries, so those rows must keep the order of the ComboBox10
// items. The list has six items and the table five rows, so index 5 is the custom entry; -1, for
// no selection, is also ignored.
void TWizardSettings::ApplyVideoSizeEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(VideoSizeEntries)))
        return;  // the custom entry leaves the size alone
    SetValue(&S::SpinEdit1, VideoSizeEntries[index][0]);
    SetValue(&S::SpinEdit2, VideoSizeEntries[index][1]);
}

void TWizardSettings::SetValue(int S::* member, int value)
{
    // Clamps only when the key has a range, so SpinEdit22 can hold its negative default. A width
    // of 5000 for SpinEdit1 is stored as 3840.
    if (const auto* key = KeyOfInt(member); key && key->Bounded())
        value = std::clamp(value, key->MinValue, key->MaxValue);
    this->*member = value;
    AfterValue(member);
}

// The inequality tests end the mutual calls once both fields agree. The ranges differ, 10 to 100
// for SpinEdit3 and 1 to 100 for SpinEdit13, so a value can bounce back: setting SpinEdit13 to 5
// raises SpinEdit3 to 10, which in turn sets SpinEdit13 to 10.
void TWizardSettings::AfterValue(int S::* member)
{
    // The photo area of the first page and its copy on the video page.
    if (member == &S::SpinEdit3 && SpinEdit13 != SpinEdit3)
        SetValue(&S::SpinEdit13, SpinEdit3);
    else if (member == &S::SpinEdit13 && SpinEdit3 != SpinEdit13)
        SetValue(&S::SpinEdit3, SpinEdit13);
}

void TWizardSettings::SetColor(TColor S::* member, TColor color)
{
    this->*member = color;
}

void TWizardSettings::SetText(QString S::* member, const QString& text)
{
    this->*member = text;
    AfterText(member);
}

// Assigns the combo's text directly instead of calling SetComboText, so control does not come back
// here and the combo's selected index is unchanged.
void TWizardSettings::AfterText(QString S::* member)
{
    for (const auto& m : PathMirrors)
        if (m.Edit == member && (this->*m.Combo).Text != this->*member)
            (this->*m.Combo).Text = this->*member;
}

void TWizardSettings::SetComboText(TComboState S::* member, const QString& text)
{
    TComboState& combo = this->*member;
    combo.Text = text;
    const auto* key = KeyOfCombo(member);
    // With a fixed list the index follows the text: "480 X 360" in ComboBox10 selects index 2, and
    // AfterCombo then applies that size. An unlisted text is kept with index -1.
    if (key && !key->Items.empty()) {
        combo.ItemIndex = -1;
        for (size_t i = 0; i < key->Items.size(); ++i)
            if (QString::fromUtf8(key->Items[i]) == text) {
                combo.ItemIndex = static_cast<int>(i);
                break;
            }
    } else if (text.isEmpty()) {
        combo.ItemIndex = -1;
    }
    AfterCombo(member);
}

void TWizardSettings::SetComboIndex(TComboState S::* member, int index)
{
    TComboState& combo = this->*member;
    const auto* key = KeyOfCombo(member);
    if (key && !key->Items.empty()) {
        if (index >= 0 && index < static_cast<int>(key->Items.size())) {
            combo.ItemIndex = index;
            combo.Text = QString::fromUtf8(key->Items[static_cast<size_t>(index)]);
        } else {
            combo.ItemIndex = -1;
            combo.Text.clear();
        }
    } else {
        // Without a fixed list there is nothing to check the index against, so it is stored as
        // given and the text is left alone.
        combo.ItemIndex = index;
    }
    AfterCombo(member);
}

void TWizardSettings::AfterCombo(TComboState S::* member)
{
    for (const auto& m : PathMirrors)
        if (m.Combo == member && this->*m.Edit != (this->*member).Text)
            this->*m.Edit = (this->*member).Text;
    // The size follows the list even when RadioButton19 is not checked.
    if (member == &S::ComboBox10) {
        ApplyVideoSizeEntry(ComboBox10.ItemIndex);
    } else if (member == &S::Cb4) {
        // Four colours for the vertex gradient start from black and red; two
        // colours start from red and yellow. Colours the user chose are kept.
        if (Cb4.ItemIndex == 2) {
            // Index 2 is the vertex gradient. Going there from the defaults turns red and yellow
            // into black and red, and going back restores them. Each colour is compared with its
            // own old default, so the two steps do not affect each other.
            if (CorBox5 == WizardColors::Red)
                CorBox5 = WizardColors::Black;
            if (CorBox6 == WizardColors::Yellow)
                CorBox6 = WizardColors::Red;
        } else {
            if (CorBox5 == WizardColors::Black)
                CorBox5 = WizardColors::Red;
            if (CorBox6 == WizardColors::Red)
                CorBox6 = WizardColors::Yellow;
        }
    }
}

const TSettingKey* TWizardSettings::FindKey(QStringView name)
{
    // The comparison ignores case, so "Ck21" finds the key stored as "CK21". The result is null
    // when neither table has the name.
    const auto pred = [name](const TSettingKey& k) {
        return name.compare(QLatin1StringView(k.Name), Qt::CaseInsensitive) == 0;
    };
    if (const auto* k = FindIn(WizardSettingKeys, pred))
        return k;
    return FindIn(PhotoTextControlKeys, pred);
}

int TWizardSettings::CaptionPosition() const
{
    const BoolMember buttons[] = {&S::Rb1, &S::Rb2, &S::Rb3, &S::Rb4, &S::Rb5};
    for (int i = 0; i < 5; ++i)
        if (this->*buttons[i])
            return i;
    return 0;
}

int TWizardSettings::TextPosition() const
{
    // The position of a button in this array is the number returned, so the order must not change.
    // The loop bound has to match the array's length.
    const BoolMember buttons[] = {&S::RadioButton3, &S::RadioButton4,  &S::RadioButton5,  &S::RadioButton6,
                                  &S::RadioButton7, &S::RadioButton8,  &S::RadioButton9,  &S::RadioButton10,
                                  &S::RadioButton11, &S::RadioButton12, &S::RadioButton13};
    for (int i = 0; i < 11; ++i)
        if (this->*buttons[i])
            return i;
    return 0;
}

void TWizardSettings::ChooseLoadingAnimation(const QString& file, const QString& programFolder)
{
    SetText(&S::Edit2, file);
    struct TBuiltIn {
        const char* Name;
        TColor Color;
    };
    static const TBuiltIn builtIns[] = {
        {"01.gif", WizardColors::White}, {"05.gif", WizardColors::White}, {"09.gif", WizardColors::White},
        {"02.gif", WizardColors::Black}, {"04.gif", WizardColors::Black}, {"08.gif", WizardColors::Black},
    };
    // Both paths are brought to the same form before comparing, so separators, redundant parts and
    // letter case do not prevent a match. A file outside the built-in list leaves CorBox2 as it
    // was.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(file));
    for (const auto& b : builtIns) {
        const QString builtIn =
            QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("Loading animation/") + b.Name));
        if (path.compare(builtIn, Qt::CaseInsensitive) == 0)
            SetColor(&S::CorBox2, b.Color);
    }
}

void TWizardSettings::ChooseBackgroundFile(const QString& file)
{
    static const char* const stretched[] = {".avi", ".mpg", ".mpeg", ".wmv", ".mp4",
                                            ".mov", ".qzv", ".3gp", ".flv", ".f4v"};
    Edit4Tag = 1;
    SetText(&S::Edit4, file);
    // The extension is lowered before the comparison, so "clip.MP4" counts as a video and selects
    // index 1, Stretch. A name without a dot gives an empty extension and selects index 2, Tile.
    const qsizetype dot = file.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : file.mid(dot).toLower();
    const bool video = std::any_of(std::begin(stretched), std::end(stretched),
                                   [&ext](const char* e) { return ext == QLatin1StringView(e); });
    SetComboIndex(&S::ComboBox1, video ? 1 : 2);
    // Going through SetChecked also unticks Ck11, which excludes Ck12.
    SetChecked(&S::Ck12, true);
}

std::array<int, 4> TWizardSettings::FloatingObjectCounts()
{
    const bool* kinds[] = {&CheckBox9, &CheckBox10, &CheckBox11, &CheckBox12};
    int ticked = 0;
    for (const bool* k : kinds)
        ticked += *k ? 1 : 0;
    // Ticking the cube changes the stored setting, not just the result, and keeps the division
    // below from dividing by zero.
    if (ticked == 0) {
        CheckBox10 = true;
        ticked = 1;
    }
    // With SpinEdit6 at 7 and CheckBox9, CheckBox10 and CheckBox12 ticked, each kind gets 2 and
    // the cube also takes the remainder of 1, giving {2, 3, 0, 2}.
    const int each = SpinEdit6 / ticked;
    return {CheckBox9 ? each : 0, CheckBox10 ? each + SpinEdit6 % ticked : 0, CheckBox11 ? each : 0,
            CheckBox12 ? each : 0};
}

std::vector<const TSettingKey*> PageWalkKeys(TWizardMode mode)
{
    std::vector<const TSettingKey*> keys;
    std::vector<const TSettingKey*> anaglyph;
    const auto isAnaglyph = [](const TSettingKey& k) {
        return k.BoolMember == &S::ChkBlue3D || k.BoolMember == &S::ChkGreen3D || k.BoolMember == &S::ChkYellow3D;
    };
    // The three keys are collected first because they come after CheckBox38 in the table, while
    // the second pass needs them as soon as it reaches that box. In video mode the list stays
    // empty and the table order is kept.
    for (const auto& k : WizardSettingKeys)
        if (mode != TWizardMode::Video && isAnaglyph(k))
            anaglyph.push_back(&k);
    for (const auto& k : WizardSettingKeys) {
        if (mode != TWizardMode::Video && isAnaglyph(k))
            continue;
        keys.push_back(&k);
        if (k.BoolMember == &S::CheckBox38)
            keys.insert(keys.end(), anaglyph.begin(), anaglyph.end());
    }
    return keys;
}
