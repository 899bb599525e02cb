#pragma once
// The settings of the enhanced album wizard, free of widgets: one field per
// wizard control, named after the control, plus the Tag and Hint states that the
// pages, the album data file and the templates read. The pages edit this model
// through the setters below, so the rules that tie controls together (mirrored
// boxes, exclusive pairs, radio groups, size presets) also hold when nothing is
// shown: in tests, while a template is read, while the data file is written.
//
// WizardSettingKeys is the one table of the page controls that templates store
// by name (kind, member, page, default, range); PhotoTextControlKeys lists the
// photo text page's controls that are stored outside that walk.
#include "enhanced/WizardFlow.h"
#include "platform/DelphiMath.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

enum class TSettingKind : std::uint8_t { Radio, Check, Spin, Color, Edit, Combo };

// Wizard pages in the order templates write them.
enum class TWizardPage : std::uint8_t {
    WindowSize,
    Loading,
    Caption,
    StartAnimation,
    Background,
    Music,
    Playback,
    PhotoText,
    EndAnimation,
    Generate,
    Video,
    Karaoke,
};

// A combo box: the text shown and the selected item (-1 none).
struct TComboState {
    QString Text;
    int ItemIndex = -1;
    bool operator==(const TComboState&) const = default;
};

class TWizardSettings;

struct TSettingKey {
    const char* Name;
    TSettingKind Kind;
    TWizardPage Page;
    bool TWizardSettings::* BoolMember = nullptr;   // Radio, Check
    int TWizardSettings::* IntMember = nullptr;     // Spin
    TColor TWizardSettings::* ColorMember = nullptr;  // Color
    QString TWizardSettings::* TextMember = nullptr;  // Edit
    TComboState TWizardSettings::* ComboMember = nullptr;  // Combo
    long long DefaultNumber = 0;      // Radio, Check (0/1), Spin, Color
    const char* DefaultText = "";     // Edit, Combo (UTF-8); see ProgramRelative
    int DefaultIndex = -1;            // Combo
    int MinValue = 0;                 // Spin: both 0 means unbounded
    int MaxValue = 0;
    std::span<const char* const> Items{};  // Combo with a fixed item list
    bool ProgramRelative = false;     // Edit: DefaultText is below the program folder

    bool Bounded() const { return MinValue != 0 || MaxValue != 0; }
};

// Fixed item lists of the wizard's combo boxes.
namespace WizardItems {
inline constexpr const char* GradientKinds[] = {"Horizontal gradient", "Vertical gradient", "Vertex gradient"};
inline constexpr const char* PicturePositions[] = {"Center", "Stretch", "Tile"};
inline constexpr const char* StageStyles[] = {"Normal style", "Extensible Style 1", "Extensible Style 2",
                                              "Extensible Style 3", "Extensible Style 4"};
inline constexpr const char* KaraokeAlignments[] = {"Left-aligned", "Center", "Right align"};
inline constexpr const char* OverlayPositions[] = {"随机1(除正中)", "随机2(全选)", "正中央", "顶部", "左上角", "左边",
                                                   "左下角", "底部", "右下角", "右边", "右上角"};
inline constexpr const char* VideoSizes[] = {"800 X 600", "640 X 480", "480 X 360", "400 X 300", "320 X 240", "自定义"};
inline constexpr const char* MpegAspects[] = {"4:3", "16:9", "16:10", "Scan lines"};
inline constexpr const char* Channels[] = {"单声道", "双声道"};
inline constexpr const char* SampleBits[] = {"8位", "16位"};
inline constexpr const char* PhotoTextPositions[] = {"Middle", "The upper left corner", "Left", "The lower left corner",
                                                     "Bottom", "The lower right corner", "To the right",
                                                     "The upper right corner", "Top edge"};
inline constexpr const char* PhotoTextEffects[] = {
    "Immediately (no effect)", "Transparent gradients", "From the upper-left corner to move into",
    "Moved from the left side into the", "From the lower left corner to move into", "Move from the bottom to the",
    "From the right corner to move into", "From the right to move into", "From the right corner to move into",
    "Moved from the top to the", "From far and near", "From the near to the distant",
    "Move into the upper left corner + transparent", "Move left into + transparent",
    "Moved into the lower left corner + transparent", "Move bottom edge into + transparent",
    "Moved into the lower right corner + transparent", "Move right into + transparent",
    "Move into the upper right corner + transparent", "Top edge into + transparent",
    "From far and near + transparent", "From the near to the distant + transparent"};
}  // namespace WizardItems

// Colours the wizard preselects (Windows colour values).
namespace WizardColors {
inline constexpr TColor Black = RgbColor(0, 0, 0);
inline constexpr TColor White = RgbColor(255, 255, 255);
inline constexpr TColor Red = RgbColor(255, 0, 0);
inline constexpr TColor Yellow = RgbColor(255, 255, 0);
inline constexpr TColor Green = RgbColor(0, 128, 0);
inline constexpr TColor Blue = RgbColor(0, 0, 255);
inline constexpr TColor Fuchsia = RgbColor(255, 0, 255);
}  // namespace WizardColors

class TWizardSettings {
public:
    // Designed values of every control, then the adjustments of the mode.
    TWizardSettings();
    // Back to the designed values and the start values of the given mode; path
    // controls whose default lies below the program folder are resolved there,
    // and the alternatives the wizard prefers when present on disk (a start
    // animation video, a background video) are chosen.
    void ResetForMode(TWizardMode mode, const QString& programFolder = QString());
    TWizardMode Mode() const;

    // ---- Window size page
    bool Rb6, Rb7;
    int SpinEdit1, SpinEdit2;
    bool Ck6;
    int SpinEdit3;
    bool RadioButton14, RadioButton15, RadioButton16, RadioButton17, RadioButton18, RadioButton19;
    TComboState ComboBox10;
    int SpinEdit24;
    // ---- Loading animation page
    bool Ck7;
    TColor CorBox2;
    QString Edit2;
    TComboState ComboBox21;
    // ---- Caption page
    QString Edit1;
    bool Ck1, Rb1, Rb2, Rb3, Rb4, Rb5;
    TComboState Cb1, Cb2;
    TColor CorBox1;
    TComboState Cb3;
    bool Ck2, Ck3, Ck4, Ck5;
    // ---- Start animation page
    bool CK8;
    TColor CorBox3;
    QString Edit3;
    bool Ck9, CheckBox36;
    TComboState ComboBox22;
    // ---- Background page
    TColor CorBox4;
    TComboState Cb4;
    TColor CorBox5, CorBox6, CorBox7, CorBox8;
    QString Edit4;
    bool Ck10, Ck11, Ck12;
    TComboState ComboBox1;
    bool CheckBox8, CheckBox9, CheckBox10, CheckBox11, CheckBox12;
    int SpinEdit6;
    TComboState ComboBox23, ComboBox26;
    // ---- Music page
    TComboState Cb10, Cb11;
    TColor ColorBox2;
    bool CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7;
    TColor ColorBox3;
    int SpinEdit5;
    bool CheckBox14;
    // ---- Playback page
    bool CheckBox30, RadioButton1, RadioButton2;
    TComboState Cb5, Cb6;
    int SpinEdit4;
    QString Edit5, Edit6;
    bool CheckBox13, CheckBox16;
    QString Edit8;
    bool CheckBox17;
    TColor ColorBox4;
    int SpinEdit7;
    bool CheckBox18;
    TComboState ComboBox2;
    bool CheckBox19;
    int SpinEdit18;
    bool CheckBox40;
    // ---- Photo text page
    bool Ck13, Ck14, Ck15, Ck16, Ck17;
    bool RadioButton3, RadioButton4, RadioButton5, RadioButton6, RadioButton7, RadioButton8, RadioButton9,
        RadioButton10, RadioButton11, RadioButton12, RadioButton13;
    TComboState Cb7, Cb8;
    TColor CorBox9;
    bool Ck18, Ck19, Ck20, CK21;
    TComboState Cb9;
    bool CheckBox1;
    TColor ColorBox1;
    // Stored outside the page walk (PhotoTextControlKeys).
    TComboState ComboBox11, ComboBox12, ComboBox13, ComboBox14, ComboBox15, ComboBox16, ComboBox17, ComboBox18;
    bool CheckBox31, CheckBox32, CheckBox33, CheckBox34;
    int SpinEdit14, SpinEdit15, SpinEdit16, SpinEdit17;
    // ---- End animation page
    bool CheckBox42;
    TComboState ComboBox28;
    // ---- Generate page
    bool CheckBox15;
    QString Edit7, Edit10, Edit11;
    bool CheckBox28, CheckBox35, CheckBox38;
    // ---- Video page
    TComboState ComboBox3;
    int SpinEdit8;
    TComboState ComboBox4, ComboBox6, ComboBox7, ComboBox8, ComboBox9, ComboBox27, ComboBox5;
    int SpinEdit9, SpinEdit10;
    QString Edit9;
    bool CheckBox23, CheckBox20;
    QString Edit13;
    bool Ck30;
    QString Edit14;
    int SpinEdit11;
    bool CheckBox24, CheckBox29, CheckBox21, CheckBox25;
    TColor ColorBox5;
    int SpinEdit12, SpinEdit13;
    bool CheckBox37;
    TComboState ComboBox24;
    bool CheckBox22, CheckBox26, CheckBox27;
    TComboState ComboBox25;
    bool CheckBox39, CheckBox41, ChkBlue3D, ChkGreen3D, ChkYellow3D, CheckBox44, ChkPT3D, ChkLR3D, ChkTB3D, CheckBox45;
    TComboState ComboBox29;
    bool CheckBox46;
    // ---- Karaoke lyrics page
    TColor ColorBox6, ColorBox7, ColorBox8, ColorBox9, ColorBox10, ColorBox11, ColorBox12, ColorBox13, ColorBox14;
    int SpinEdit19, SpinEdit20, SpinEdit21, SpinEdit22;
    TComboState ComboBox19;
    int SpinEdit23;
    TComboState ComboBox20;
    TColor ColorBox15, ColorBox16, ColorBox17, ColorBox18, ColorBox19, ColorBox20, ColorBox21, ColorBox22, ColorBox23;
    bool CheckBox43;

    // ---- Tag, Hint and list states
    int Tag = 0;             // 100 in video mode (WizardVideoTag)
    int BitBtn55Tag = 0;     // 1 when a screensaver is generated (WizardScreensaverTag)
    int CheckBox23Tag = 1;   // 0: format commands tick anti-aliasing; 1: the user switched it off
    int Edit4Tag = 0;        // 1: the preview may take over a picked GIF's background colour
    int CheckBox30Tag = 0;   // 1 once a preset scene was built into the album
    int BitBtn13Tag = 0;     // 1: the user chose the start animation file himself
    int BitBtn77Tag = 0;     // the same for the end animation
    QString Cb3Hint, Cb9Hint;  // style files chosen through the last effect entry
    // The photo name's text layer of the photo text page shows the look of the
    // single-text settings (Cb7, Cb8, CorBox9, Ck18 to CK21) since they last
    // changed; the page's next build or redraw of its layers gives it its own.
    bool PhotoNameSingleText = false;
    QString BitBtn61Hint;      // template file to load when the wizard is shown
    int ListBox1ItemIndex = 0; // additional scene of the start animation (0: none)
    QString ListBox1Hint;      // its scene file
    int ListBox2ItemIndex = 0; // the same for the end animation
    QString ListBox2Hint;
    // Stroke colours of the four photo texts (name, photographer, time, description).
    TColor Label105Tag = 0, Label106Tag = 0, Label112Tag = 0, Label118Tag = 0;
    // Enabled and visible states that the modes change.
    bool Rb7Enabled = true, RadioButton2Enabled = true, CheckBox13Enabled = true, Ck17Visible = true;
    bool CheckBox39Enabled = true, CheckBox45Enabled = true;
    // 1 once the background page's preview found a software OpenGL renderer.
    int ScrollBox4Tag = 0;

    // ---- Changing values with the controls' rules
    void SetChecked(bool TWizardSettings::* member, bool checked, bool byUser = false);
    void SetValue(int TWizardSettings::* member, int value);
    void SetColor(TColor TWizardSettings::* member, TColor color);
    void SetText(QString TWizardSettings::* member, const QString& text);
    // Selects the first item equal to text (a list without fixed items keeps the index
    // it has unless text is empty); the text is taken in every case.
    void SetComboText(TComboState TWizardSettings::* member, const QString& text);
    // Selects an item of a fixed list; an index outside the list selects nothing.
    void SetComboIndex(TComboState TWizardSettings::* member, int index);

    // ---- Access by key
    static const TSettingKey* FindKey(QStringView name);  // page walk and photo text keys, no case
    void ApplyDefault(const TSettingKey& key, const QString& programFolder = QString());

    // ---- Choices that set several controls at once
    // A loading animation picked by the user: the built-in animations bring the
    // background colour they were drawn for.
    void ChooseLoadingAnimation(const QString& file, const QString& programFolder);
    // A background file picked by the user: videos are stretched, everything else
    // tiled; the picture is switched on.
    void ChooseBackgroundFile(const QString& file);
    // Counts of the floating 3D objects by kind (flat, cube, sphere, cone and
    // cylinder): SpinEdit6 shared among the ticked kinds, the remainder to the
    // cubes; with no kind ticked the cube is ticked.
    std::array<int, 4> FloatingObjectCounts();

    // Index of the checked caption position (Rb1..Rb5) and photo text position
    // (RadioButton3..13); 0 when none is checked.
    int CaptionPosition() const;
    int TextPosition() const;

private:
    void AfterChecked(bool TWizardSettings::* member, bool checked, bool byUser);
    void AfterValue(int TWizardSettings::* member);
    void AfterText(QString TWizardSettings::* member);
    void AfterCombo(TComboState TWizardSettings::* member);
    void ApplyVideoSizeEntry(int index);
};

namespace WizardKeyDetail {
using S = TWizardSettings;
using P = TWizardPage;
constexpr TSettingKey Radio(const char* n, P p, bool S::* m, bool d)
{
    return {n, TSettingKind::Radio, p, m, nullptr, nullptr, nullptr, nullptr, d ? 1 : 0};
}
constexpr TSettingKey Check(const char* n, P p, bool S::* m, bool d)
{
    return {n, TSettingKind::Check, p, m, nullptr, nullptr, nullptr, nullptr, d ? 1 : 0};
}
constexpr TSettingKey Spin(const char* n, P p, int S::* m, int d, int lo = 0, int hi = 0)
{
    return {n, TSettingKind::Spin, p, nullptr, m, nullptr, nullptr, nullptr, d, "", -1, lo, hi};
}
constexpr TSettingKey Color(const char* n, P p, TColor S::* m, TColor d)
{
    return {n, TSettingKind::Color, p, nullptr, nullptr, m, nullptr, nullptr, d};
}
constexpr TSettingKey Edit(const char* n, P p, QString S::* m, const char* d, bool programRelative = false)
{
    return {n, TSettingKind::Edit, p, nullptr, nullptr, nullptr, m, nullptr, 0, d, -1, 0, 0, {}, programRelative};
}
constexpr TSettingKey Combo(const char* n, P p, TComboState S::* m, const char* d, int index,
                            std::span<const char* const> items = {})
{
    return {n, TSettingKind::Combo, p, nullptr, nullptr, nullptr, nullptr, m, 0, d, index, 0, 0, items};
}
}  // namespace WizardKeyDetail

// The page controls, page by page in writing order, as templates store them.
inline constexpr auto WizardSettingKeys = [] {
    using namespace WizardKeyDetail;
    using namespace WizardColors;
    namespace I = WizardItems;
    using P = TWizardPage;
    return std::array{
        // Window size
        Radio("Rb6", P::WindowSize, &S::Rb6, false),
        Radio("Rb7", P::WindowSize, &S::Rb7, true),
        Spin("SpinEdit1", P::WindowSize, &S::SpinEdit1, 800, 20, 3840),
        Spin("SpinEdit2", P::WindowSize, &S::SpinEdit2, 600, 15, 2160),
        Check("Ck6", P::WindowSize, &S::Ck6, true),
        Spin("SpinEdit3", P::WindowSize, &S::SpinEdit3, 100, 10, 100),
        Radio("RadioButton14", P::WindowSize, &S::RadioButton14, false),
        Radio("RadioButton15", P::WindowSize, &S::RadioButton15, false),
        Radio("RadioButton16", P::WindowSize, &S::RadioButton16, false),
        Radio("RadioButton17", P::WindowSize, &S::RadioButton17, false),
        Radio("RadioButton18", P::WindowSize, &S::RadioButton18, false),
        Radio("RadioButton19", P::WindowSize, &S::RadioButton19, false),
        Combo("ComboBox10", P::WindowSize, &S::ComboBox10, "640 X 480", 1, I::VideoSizes),
        Spin("SpinEdit24", P::WindowSize, &S::SpinEdit24, 0),
        // Loading animation
        Check("Ck7", P::Loading, &S::Ck7, true),
        Color("CorBox2", P::Loading, &S::CorBox2, Black),
        Edit("Edit2", P::Loading, &S::Edit2, "Loading animation/08.gif", true),
        Combo("ComboBox21", P::Loading, &S::ComboBox21, "", -1),
        // Caption
        Edit("Edit1", P::Caption, &S::Edit1, "Quorvel Photo Album"),
        Check("Ck1", P::Caption, &S::Ck1, false),
        Radio("Rb1", P::Caption, &S::Rb1, true),
        Radio("Rb2", P::Caption, &S::Rb2, false),
        Radio("Rb3", P::Caption, &S::Rb3, false),
        Radio("Rb4", P::Caption, &S::Rb4, false),
        Radio("Rb5", P::Caption, &S::Rb5, false),
        Combo("Cb1", P::Caption, &S::Cb1, "Tahoma", -1),
        Combo("Cb2", P::Caption, &S::Cb2, "18", 17),
        Color("CorBox1", P::Caption, &S::CorBox1, Red),
        Combo("Cb3", P::Caption, &S::Cb3, "Do not add any text effects", 0),
        Check("Ck2", P::Caption, &S::Ck2, false),
        Check("Ck3", P::Caption, &S::Ck3, false),
        Check("Ck4", P::Caption, &S::Ck4, false),
        Check("Ck5", P::Caption, &S::Ck5, false),
        // Start animation
        Check("CK8", P::StartAnimation, &S::CK8, false),
        Color("CorBox3", P::StartAnimation, &S::CorBox3, White),
        Edit("Edit3", P::StartAnimation, &S::Edit3, "Start animation/JPEG animation1_128x128_1000.jpg", true),
        Check("Ck9", P::StartAnimation, &S::Ck9, false),
        Check("CheckBox36", P::StartAnimation, &S::CheckBox36, false),
        Combo("ComboBox22", P::StartAnimation, &S::ComboBox22, "", -1),
        // Background
        Color("CorBox4", P::Background, &S::CorBox4, White),
        Combo("Cb4", P::Background, &S::Cb4, "Vertical gradient", 1, I::GradientKinds),
        Color("CorBox5", P::Background, &S::CorBox5, Red),
        Color("CorBox6", P::Background, &S::CorBox6, Yellow),
        Color("CorBox7", P::Background, &S::CorBox7, Green),
        Color("CorBox8", P::Background, &S::CorBox8, Blue),
        Edit("Edit4", P::Background, &S::Edit4, "Background/Dynamic/021.gif", true),
        Check("Ck10", P::Background, &S::Ck10, false),
        Check("Ck11", P::Background, &S::Ck11, false),
        Check("Ck12", P::Background, &S::Ck12, true),
        Combo("ComboBox1", P::Background, &S::ComboBox1, "Stretch", 1, I::PicturePositions),
        Check("CheckBox8", P::Background, &S::CheckBox8, false),
        Check("CheckBox9", P::Background, &S::CheckBox9, false),
        Check("CheckBox10", P::Background, &S::CheckBox10, true),
        Check("CheckBox11", P::Background, &S::CheckBox11, false),
        Check("CheckBox12", P::Background, &S::CheckBox12, false),
        Spin("SpinEdit6", P::Background, &S::SpinEdit6, 6, 1, 100),
        Combo("ComboBox23", P::Background, &S::ComboBox23, "", -1),
        Combo("ComboBox26", P::Background, &S::ComboBox26, "Normal style", 0, I::StageStyles),
        // Music
        Combo("Cb10", P::Music, &S::Cb10, "Tahoma", -1),
        Combo("Cb11", P::Music, &S::Cb11, "16", 15),
        Color("ColorBox2", P::Music, &S::ColorBox2, Yellow),
        Check("CheckBox2", P::Music, &S::CheckBox2, false),
        Check("CheckBox3", P::Music, &S::CheckBox3, false),
        Check("CheckBox4", P::Music, &S::CheckBox4, false),
        Check("CheckBox5", P::Music, &S::CheckBox5, false),
        Check("CheckBox6", P::Music, &S::CheckBox6, false),
        Check("CheckBox7", P::Music, &S::CheckBox7, true),
        Color("ColorBox3", P::Music, &S::ColorBox3, Red),
        Spin("SpinEdit5", P::Music, &S::SpinEdit5, 1, 1, 5),
        Check("CheckBox14", P::Music, &S::CheckBox14, false),
        // Playback
        Check("CheckBox30", P::Playback, &S::CheckBox30, false),
        Radio("RadioButton1", P::Playback, &S::RadioButton1, true),
        Radio("RadioButton2", P::Playback, &S::RadioButton2, false),
        Combo("Cb5", P::Playback, &S::Cb5, "Random", 0),
        Combo("Cb6", P::Playback, &S::Cb6, "Random", 0),
        Spin("SpinEdit4", P::Playback, &S::SpinEdit4, 5, 1, 1000),
        Edit("Edit5", P::Playback, &S::Edit5, "1.5 s"),
        Edit("Edit6", P::Playback, &S::Edit6, "1.5 s"),
        Check("CheckBox13", P::Playback, &S::CheckBox13, false),
        Check("CheckBox16", P::Playback, &S::CheckBox16, false),
        Edit("Edit8", P::Playback, &S::Edit8, ""),
        Check("CheckBox17", P::Playback, &S::CheckBox17, false),
        Color("ColorBox4", P::Playback, &S::ColorBox4, Black),
        Spin("SpinEdit7", P::Playback, &S::SpinEdit7, 1, 1, 5),
        Check("CheckBox18", P::Playback, &S::CheckBox18, false),
        Combo("ComboBox2", P::Playback, &S::ComboBox2, "随机1(除正中)", 0, I::OverlayPositions),
        Check("CheckBox19", P::Playback, &S::CheckBox19, false),
        Spin("SpinEdit18", P::Playback, &S::SpinEdit18, 100, 0, 1000),
        Check("CheckBox40", P::Playback, &S::CheckBox40, false),
        // Photo text
        Check("Ck13", P::PhotoText, &S::Ck13, false),
        Check("Ck14", P::PhotoText, &S::Ck14, false),
        Check("Ck15", P::PhotoText, &S::Ck15, false),
        Check("Ck16", P::PhotoText, &S::Ck16, false),
        Check("Ck17", P::PhotoText, &S::Ck17, false),
        Radio("RadioButton3", P::PhotoText, &S::RadioButton3, true),
        Radio("RadioButton4", P::PhotoText, &S::RadioButton4, false),
        Radio("RadioButton5", P::PhotoText, &S::RadioButton5, false),
        Radio("RadioButton6", P::PhotoText, &S::RadioButton6, false),
        Radio("RadioButton7", P::PhotoText, &S::RadioButton7, false),
        Radio("RadioButton8", P::PhotoText, &S::RadioButton8, false),
        Radio("RadioButton9", P::PhotoText, &S::RadioButton9, false),
        Radio("RadioButton10", P::PhotoText, &S::RadioButton10, false),
        Radio("RadioButton11", P::PhotoText, &S::RadioButton11, false),
        Radio("RadioButton12", P::PhotoText, &S::RadioButton12, false),
        Radio("RadioButton13", P::PhotoText, &S::RadioButton13, false),
        Combo("Cb7", P::PhotoText, &S::Cb7, "Tahoma", -1),
        Combo("Cb8", P::PhotoText, &S::Cb8, "12", 11),
        Color("CorBox9", P::PhotoText, &S::CorBox9, Red),
        Check("Ck18", P::PhotoText, &S::Ck18, false),
        Check("Ck19", P::PhotoText, &S::Ck19, false),
        Check("Ck20", P::PhotoText, &S::Ck20, false),
        Check("CK21", P::PhotoText, &S::CK21, false),
        Combo("Cb9", P::PhotoText, &S::Cb9, "Do not add any text effects", 0),
        Check("CheckBox1", P::PhotoText, &S::CheckBox1, false),
        Color("ColorBox1", P::PhotoText, &S::ColorBox1, Black),
        // End animation
        Check("CheckBox42", P::EndAnimation, &S::CheckBox42, false),
        Combo("ComboBox28", P::EndAnimation, &S::ComboBox28, "", -1),
        // Generate
        Check("CheckBox15", P::Generate, &S::CheckBox15, true),
        Edit("Edit7", P::Generate, &S::Edit7, "Icon/default.ico", true),
        Edit("Edit10", P::Generate, &S::Edit10, ""),
        Edit("Edit11", P::Generate, &S::Edit11, ""),
        Check("CheckBox28", P::Generate, &S::CheckBox28, false),
        Check("CheckBox35", P::Generate, &S::CheckBox35, false),
        Check("CheckBox38", P::Generate, &S::CheckBox38, false),
        // Video
        Combo("ComboBox3", P::Video, &S::ComboBox3, "单声道", 0, I::Channels),
        Spin("SpinEdit8", P::Video, &S::SpinEdit8, 22050, 100, 60000),
        Combo("ComboBox4", P::Video, &S::ComboBox4, "8位", 0, I::SampleBits),
        Combo("ComboBox6", P::Video, &S::ComboBox6, "MP3", 2),
        Combo("ComboBox7", P::Video, &S::ComboBox7, "128 kbps", -1),
        Combo("ComboBox8", P::Video, &S::ComboBox8, "44100 Hz", -1),
        Combo("ComboBox9", P::Video, &S::ComboBox9, "双声道", 1),
        Combo("ComboBox27", P::Video, &S::ComboBox27, "Synthetic method 1", 0),
        Combo("ComboBox5", P::Video, &S::ComboBox5, "自定义", -1),
        Spin("SpinEdit9", P::Video, &S::SpinEdit9, 800, 20, 8192),
        Spin("SpinEdit10", P::Video, &S::SpinEdit10, 600, 20, 8192),
        Edit("Edit9", P::Video, &S::Edit9, "25"),
        Check("CheckBox23", P::Video, &S::CheckBox23, false),
        Check("CheckBox20", P::Video, &S::CheckBox20, false),
        Edit("Edit13", P::Video, &S::Edit13, ""),
        Check("Ck30", P::Video, &S::Ck30, false),
        Edit("Edit14", P::Video, &S::Edit14, ""),
        Spin("SpinEdit11", P::Video, &S::SpinEdit11, 0),
        Check("CheckBox24", P::Video, &S::CheckBox24, true),
        Check("CheckBox29", P::Video, &S::CheckBox29, true),
        Check("CheckBox21", P::Video, &S::CheckBox21, false),
        Check("CheckBox25", P::Video, &S::CheckBox25, true),
        Color("ColorBox5", P::Video, &S::ColorBox5, Red),
        Spin("SpinEdit12", P::Video, &S::SpinEdit12, 1, 1, 5),
        Spin("SpinEdit13", P::Video, &S::SpinEdit13, 100, 1, 100),
        Check("CheckBox37", P::Video, &S::CheckBox37, false),
        Combo("ComboBox24", P::Video, &S::ComboBox24, "", -1),
        Check("CheckBox22", P::Video, &S::CheckBox22, false),
        Check("CheckBox26", P::Video, &S::CheckBox26, true),
        Check("CheckBox27", P::Video, &S::CheckBox27, true),
        Combo("ComboBox25", P::Video, &S::ComboBox25, "4:3", 0, I::MpegAspects),
        Check("CheckBox39", P::Video, &S::CheckBox39, true),
        Check("CheckBox41", P::Video, &S::CheckBox41, false),
        Check("ChkBlue3D", P::Video, &S::ChkBlue3D, false),
        Check("ChkGreen3D", P::Video, &S::ChkGreen3D, false),
        Check("ChkYellow3D", P::Video, &S::ChkYellow3D, false),
        Check("CheckBox44", P::Video, &S::CheckBox44, false),
        Check("ChkPT3D", P::Video, &S::ChkPT3D, true),
        Check("ChkLR3D", P::Video, &S::ChkLR3D, false),
        Check("ChkTB3D", P::Video, &S::ChkTB3D, false),
        Check("CheckBox45", P::Video, &S::CheckBox45, false),
        Combo("ComboBox29", P::Video, &S::ComboBox29, "Smooth and clear (best quality)", 0),
        Check("CheckBox46", P::Video, &S::CheckBox46, false),
        // Karaoke lyrics
        Color("ColorBox6", P::Karaoke, &S::ColorBox6, Blue),
        Color("ColorBox7", P::Karaoke, &S::ColorBox7, White),
        Color("ColorBox8", P::Karaoke, &S::ColorBox8, Fuchsia),
        Color("ColorBox9", P::Karaoke, &S::ColorBox9, White),
        Color("ColorBox10", P::Karaoke, &S::ColorBox10, Green),
        Color("ColorBox11", P::Karaoke, &S::ColorBox11, White),
        Color("ColorBox12", P::Karaoke, &S::ColorBox12, Black),
        Color("ColorBox13", P::Karaoke, &S::ColorBox13, Black),
        Color("ColorBox14", P::Karaoke, &S::ColorBox14, Black),
        Spin("SpinEdit19", P::Karaoke, &S::SpinEdit19, 40),
        Spin("SpinEdit20", P::Karaoke, &S::SpinEdit20, 2, 1, 2),
        Spin("SpinEdit21", P::Karaoke, &S::SpinEdit21, 6),
        Spin("SpinEdit22", P::Karaoke, &S::SpinEdit22, -36),
        Combo("ComboBox19", P::Karaoke, &S::ComboBox19, "Center", 1, I::KaraokeAlignments),
        Spin("SpinEdit23", P::Karaoke, &S::SpinEdit23, 36),
        Combo("ComboBox20", P::Karaoke, &S::ComboBox20, "Center", 1, I::KaraokeAlignments),
        Color("ColorBox15", P::Karaoke, &S::ColorBox15, Black),
        Color("ColorBox16", P::Karaoke, &S::ColorBox16, Black),
        Color("ColorBox17", P::Karaoke, &S::ColorBox17, Black),
        Color("ColorBox18", P::Karaoke, &S::ColorBox18, Black),
        Color("ColorBox19", P::Karaoke, &S::ColorBox19, Black),
        Color("ColorBox20", P::Karaoke, &S::ColorBox20, Black),
        Color("ColorBox21", P::Karaoke, &S::ColorBox21, Black),
        Color("ColorBox22", P::Karaoke, &S::ColorBox22, Black),
        Color("ColorBox23", P::Karaoke, &S::ColorBox23, Black),
        Check("CheckBox43", P::Karaoke, &S::CheckBox43, false),
    };
}();

// The photo text page's controls that templates store by name outside the page
// walk: the effect and position lists (by item index), the stroke boxes and widths.
inline constexpr auto PhotoTextControlKeys = [] {
    using namespace WizardKeyDetail;
    namespace I = WizardItems;
    constexpr auto P = TWizardPage::PhotoText;
    return std::array{
        Combo("ComboBox11", P, &S::ComboBox11, "Move right into + transparent", 17, I::PhotoTextEffects),
        Combo("ComboBox12", P, &S::ComboBox12, "Left", 2, I::PhotoTextPositions),
        Combo("ComboBox13", P, &S::ComboBox13, "To the right", 6, I::PhotoTextPositions),
        Combo("ComboBox14", P, &S::ComboBox14, "Move left into + transparent", 13, I::PhotoTextEffects),
        Combo("ComboBox15", P, &S::ComboBox15, "The upper right corner", 7, I::PhotoTextPositions),
        Combo("ComboBox16", P, &S::ComboBox16, "Moved into the lower left corner + transparent", 14,
              I::PhotoTextEffects),
        Combo("ComboBox17", P, &S::ComboBox17, "Bottom", 4, I::PhotoTextPositions),
        Combo("ComboBox18", P, &S::ComboBox18, "Top edge into + transparent", 19, I::PhotoTextEffects),
        Check("CheckBox31", P, &S::CheckBox31, false),
        Check("CheckBox32", P, &S::CheckBox32, false),
        Check("CheckBox33", P, &S::CheckBox33, false),
        Check("CheckBox34", P, &S::CheckBox34, false),
        Spin("SpinEdit14", P, &S::SpinEdit14, 1, 1, 6),
        Spin("SpinEdit15", P, &S::SpinEdit15, 1, 1, 6),
        Spin("SpinEdit16", P, &S::SpinEdit16, 1, 1, 6),
        Spin("SpinEdit17", P, &S::SpinEdit17, 1, 1, 6),
    };
}();

// The page controls in the order a template writes them for a wizard in this
// mode: outside video mode the three anaglyph boxes sit on the generate page and
// follow CheckBox38.
std::vector<const TSettingKey*> PageWalkKeys(TWizardMode mode);
