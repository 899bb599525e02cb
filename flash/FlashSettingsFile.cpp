/*
 * Stores the wizard's model in an INI settings file and rebuilds the model from one. A single
 * table of control names drives both directions, and values without a model field of their own
 * travel as text in OtherControls. Loading goes through controls, music, photo rows and
 * embellishments in that order, because generated texts need the document size read with the
 * controls. Embellishment records and their list rows are parallel lists matched by index, so each
 * step that adds or drops one does the same to the other. Loop patterns are expanded into ordinary
 * entries while loading.
 */
#include "flash/FlashSettingsFile.h"

#include "flash/FlashPictures.h"
#include "album/PathMacros.h"
#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "media/VideoOptions.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

// Decides how a control's value is turned into text and back: Bool as "1" or "0", Colour as a
// signed decimal number, Text unchanged.
enum class Kind { Int, Bool, Colour, Text };

// Name serves both as the control's name and as its key in the file, so changing one cuts the link
// to values already stored.
struct ControlKey {
    const char* Name;
    Kind K;
};

// The stored controls, page by page, in the order the file receives them.
constexpr ControlKey ControlKeys[] = {
    {"SpinEdit1", Kind::Int}, {"SpinEdit2", Kind::Int}, {"SpinEdit3", Kind::Int},
    {"Ck7", Kind::Bool}, {"CorBox2", Kind::Colour}, {"Edit2", Kind::Text},
    {"Edit1", Kind::Text}, {"Ck1", Kind::Bool}, {"Rb1", Kind::Bool}, {"Rb2", Kind::Bool}, {"Rb3", Kind::Bool},
    {"Rb4", Kind::Bool}, {"Rb5", Kind::Bool}, {"Cb1", Kind::Text}, {"Cb2", Kind::Text}, {"CorBox1", Kind::Colour},
    {"Cb3", Kind::Text}, {"Ck2", Kind::Bool}, {"Ck3", Kind::Bool}, {"Ck4", Kind::Bool}, {"Ck5", Kind::Bool},
    {"CK8", Kind::Bool}, {"CorBox3", Kind::Colour}, {"Edit3", Kind::Text}, {"Ck9", Kind::Bool},
    {"CorBox4", Kind::Colour}, {"Cb4", Kind::Text}, {"CorBox5", Kind::Colour}, {"CorBox6", Kind::Colour},
    {"CorBox7", Kind::Colour}, {"CorBox8", Kind::Colour}, {"Edit4", Kind::Text}, {"Ck10", Kind::Bool},
    {"Ck11", Kind::Bool}, {"Ck12", Kind::Bool}, {"ComboBox1", Kind::Text}, {"CheckBox8", Kind::Bool},
    {"CheckBox9", Kind::Bool}, {"CheckBox10", Kind::Bool}, {"CheckBox11", Kind::Bool}, {"CheckBox12", Kind::Bool},
    {"SpinEdit6", Kind::Int},
    {"Cb10", Kind::Text}, {"Cb11", Kind::Text}, {"ColorBox2", Kind::Colour}, {"CheckBox2", Kind::Bool},
    {"CheckBox3", Kind::Bool}, {"CheckBox4", Kind::Bool}, {"CheckBox5", Kind::Bool}, {"CheckBox6", Kind::Bool},
    {"CheckBox7", Kind::Bool}, {"ColorBox3", Kind::Colour}, {"SpinEdit5", Kind::Int}, {"CheckBox14", Kind::Bool},
    {"RadioButton1", Kind::Bool}, {"RadioButton2", Kind::Bool}, {"Cb5", Kind::Text}, {"Cb6", Kind::Text},
    {"SpinEdit4", Kind::Int}, {"Edit5", Kind::Text}, {"Edit6", Kind::Text}, {"CheckBox13", Kind::Bool},
    {"CheckBox16", Kind::Bool}, {"Edit8", Kind::Text}, {"CheckBox17", Kind::Bool}, {"ColorBox4", Kind::Colour},
    {"SpinEdit7", Kind::Int}, {"CheckBox18", Kind::Bool}, {"ComboBox2", Kind::Text}, {"CheckBox19", Kind::Bool},
    {"Ck13", Kind::Bool}, {"Ck14", Kind::Bool}, {"Ck15", Kind::Bool}, {"Ck16", Kind::Bool}, {"Ck17", Kind::Bool},
    {"RadioButton3", Kind::Bool}, {"RadioButton4", Kind::Bool}, {"RadioButton5", Kind::Bool},
    {"RadioButton6", Kind::Bool}, {"RadioButton7", Kind::Bool}, {"RadioButton8", Kind::Bool},
    {"RadioButton9", Kind::Bool}, {"RadioButton10", Kind::Bool}, {"RadioButton11", Kind::Bool},
    {"RadioButton12", Kind::Bool}, {"RadioButton13", Kind::Bool}, {"Cb7", Kind::Text}, {"Cb8", Kind::Text},
    {"CorBox9", Kind::Colour}, {"Ck18", Kind::Bool}, {"Ck19", Kind::Bool}, {"Ck20", Kind::Bool},
    {"CK21", Kind::Bool}, {"Cb9", Kind::Text}, {"CheckBox1", Kind::Bool}, {"ColorBox1", Kind::Colour},
    {"CheckBox15", Kind::Bool}, {"Edit7", Kind::Text}, {"ChkLoopPic", Kind::Bool},
    {"CheckBox20", Kind::Bool}, {"Edit13", Kind::Text}, {"Ck30", Kind::Bool}, {"Edit14", Kind::Text},
    {"CheckBox21", Kind::Bool}, {"CheckBox25", Kind::Bool}, {"ColorBox5", Kind::Colour}, {"SpinEdit12", Kind::Int},
};

// The file holds the item's words while the model holds its index, so the order here must match
// the model's numbers: 0 is "横向渐变", 1 is "纵向渐变".
const QStringList GradientItems{QStringLiteral("横向渐变"), QStringLiteral("纵向渐变")};
// Stored by words in the same way: index 2 is written as "平铺" and found again as 2.
const QStringList PlacementItems{QStringLiteral("居中"), QStringLiteral("拉伸"), QStringLiteral("平铺")};
const QString AlbumPhotoPrefix = QStringLiteral("相册中的相片");
// Upper bound for the numbered templates Loop1, Loop2 and so on that a file may hold.
constexpr int MaxLoopTemplates = 10;

// The controls the model keeps in fields of its own.
int* IntField(TFlashWizardModel& m, const QString& n)
{
    // Names without a line here, such as SpinEdit4 or SpinEdit6, give null, and the callers then
    // keep the value in OtherControls.
    if (n == QLatin1String("SpinEdit1")) return &m.SpinEdit1;
    if (n == QLatin1String("SpinEdit2")) return &m.SpinEdit2;
    if (n == QLatin1String("SpinEdit3")) return &m.SpinEdit3;
    if (n == QLatin1String("SpinEdit5")) return &m.SpinEdit5;
    if (n == QLatin1String("SpinEdit7")) return &m.SpinEdit7;
    return nullptr;
}

bool* BoolField(TFlashWizardModel& m, const QString& n)
{
    // The comparison is case-sensitive, so "CK8" has to be spelled here just as in ControlKeys;
    // otherwise the control would silently move to OtherControls and its field would stay unread.
    static const std::pair<const char*, bool TFlashWizardModel::*> fields[] = {
        {"Ck7", &TFlashWizardModel::Ck7}, {"Ck1", &TFlashWizardModel::Ck1}, {"CK8", &TFlashWizardModel::CK8},
        {"Ck11", &TFlashWizardModel::Ck11}, {"Ck12", &TFlashWizardModel::Ck12},
        {"CheckBox2", &TFlashWizardModel::CheckBox2}, {"CheckBox3", &TFlashWizardModel::CheckBox3},
        {"CheckBox4", &TFlashWizardModel::CheckBox4}, {"CheckBox5", &TFlashWizardModel::CheckBox5},
        {"CheckBox7", &TFlashWizardModel::CheckBox7}, {"CheckBox15", &TFlashWizardModel::CheckBox15},
        {"CheckBox16", &TFlashWizardModel::CheckBox16}, {"CheckBox17", &TFlashWizardModel::CheckBox17},
        {"CheckBox19", &TFlashWizardModel::CheckBox19}, {"ChkLoopPic", &TFlashWizardModel::ChkLoopPic}};
    for (const auto& [name, field] : fields)
        if (n == QLatin1String(name))
            return &(m.*field);
    return nullptr;
}

TColor* ColourField(TFlashWizardModel& m, const QString& n)
{
    // A colour that gets its own model field must be added here as well, or loading will put its
    // value into OtherControls and leave the field alone.
    static const std::pair<const char*, TColor TFlashWizardModel::*> fields[] = {
        {"CorBox2", &TFlashWizardModel::CorBox2}, {"CorBox3", &TFlashWizardModel::CorBox3},
        {"CorBox4", &TFlashWizardModel::CorBox4}, {"CorBox5", &TFlashWizardModel::CorBox5},
        {"CorBox6", &TFlashWizardModel::CorBox6}, {"ColorBox2", &TFlashWizardModel::ColorBox2},
        {"ColorBox3", &TFlashWizardModel::ColorBox3}, {"ColorBox4", &TFlashWizardModel::ColorBox4}};
    for (const auto& [name, field] : fields)
        if (n == QLatin1String(name))
            return &(m.*field);
    return nullptr;
}

QString* TextField(TFlashWizardModel& m, const QString& n)
{
    // Edit7 is not among these names; its path lives in OtherControls and is treated separately at
    // the end of loading.
    if (n == QLatin1String("Edit2")) return &m.Edit2;
    if (n == QLatin1String("Edit3")) return &m.Edit3;
    if (n == QLatin1String("Edit4")) return &m.Edit4;
    if (n == QLatin1String("Cb10")) return &m.Cb10;
    if (n == QLatin1String("Cb11")) return &m.Cb11;
    return nullptr;
}

// A control's value as the file holds it; false when the model has none.
bool ControlText(const TFlashWizardModel& cm, const QString& name, Kind kind, QString& text)
{
    // The cast lets the lookups that return writable pointers serve reading too; nothing is
    // written through them here.
    auto& m = const_cast<TFlashWizardModel&>(cm);
    if (name == QLatin1String("Cb4")) {
        // An index outside the list gives an empty text instead of an access error; on loading, a
        // text that is not in the list leaves the index as it is.
        text = GradientItems.value(m.Cb4);
        return true;
    }
    if (name == QLatin1String("ComboBox1")) {
        text = PlacementItems.value(m.ComboBox1);
        return true;
    }
    // The model's own fields come before OtherControls, so a leftover entry of the same name there
    // cannot hide the real value. A name found in neither place returns false and is not saved.
    if (int* i = IntField(m, name); i && kind == Kind::Int)
        text = QString::number(*i);
    else if (bool* b = BoolField(m, name); b && kind == Kind::Bool)
        text = *b ? QStringLiteral("1") : QStringLiteral("0");
    else if (TColor* c = ColourField(m, name); c && kind == Kind::Colour)
        text = QString::number(static_cast<std::int32_t>(*c));
    else if (QString* t = TextField(m, name); t && kind == Kind::Text)
        text = *t;
    else if (m.OtherControls.contains(name))
        text = m.OtherControls.value(name);
    else
        return false;
    return true;
}

// The shortest text that reads back as the same single-precision value, with ".".
QString FloatText(float value)
{
    char buffer[32];
    // to_chars ignores the locale and writes no terminating zero, so the length must come from
    // result.ptr. 0.1f gives "0.1", not the longer digits of its double value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

// A number written with "." or ",".
bool ParseFloat(QString text, double& value)
{
    // "1,5" and "1.5" both read as 1.5, so files written under either decimal convention load
    // alike.
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Typed access to the one settings section, with a default for each missing value. It keeps a
// reference to the IniFile, which must therefore outlive it.
class Reader {
public:
    explicit Reader(const IniFile& ini) : ini_(ini) {}
    QString Text(const QString& key, const QString& def) const { return ini_.ReadString(FlashSettingsSection, key, def); }
    int Int(const QString& key, int def) const { return ini_.ReadInteger(FlashSettingsSection, key, def); }
    // Read as a number, so any value other than 0 counts as true, not just 1.
    bool Bool(const QString& key, bool def) const { return Int(key, def ? 1 : 0) != 0; }
    bool Exists(const QString& key) const { return ini_.ValueExists(FlashSettingsSection, key); }
    float Float(const QString& key, float def) const
    {
        double v = 0;
        // The bound keeps the value inside the range of float, because converting a double beyond
        // that range is undefined. Text that is no number yields def.
        return ParseFloat(Text(key, QString()), v) && std::fabs(v) < 1.0e30 ? static_cast<float>(v) : def;
    }

private:
    const IniFile& ini_;
};

// Fills one record from the keys that start with prefix, "Sprinkle3" for a stored entry or
// "SprinkleLoop1" for a template. Most missing keys leave the field as it was, while Size, the
// zooms and Alpha fall back to fixed defaults.
void ReadSprinkleFields(const Reader& r, const QString& prefix, TFlashSprinkleRcd& e)
{
    e.Size = r.Int(prefix + "Size", 0);
    // Cut to 5 characters before it is set, as Url is to 255 further down.
    e.Ext.Set(r.Text(prefix + "Ext", e.Ext.Get()).left(5));
    struct IntKey {
        const char* Key;
        std::int32_t TFlashSprinkleRcd::*Field;
    };
    static const IntKey ints[] = {
        {"Type", &TFlashSprinkleRcd::Type}, {"ShowCount", &TFlashSprinkleRcd::ShowCount},
        {"PosX", &TFlashSprinkleRcd::PosX}, {"PosY", &TFlashSprinkleRcd::PosY},
        {"ShowTime", &TFlashSprinkleRcd::ShowTime}, {"ShowTimeValue", &TFlashSprinkleRcd::ShowTimeValue},
        {"HideTime", &TFlashSprinkleRcd::HideTime}, {"HideTimeValue", &TFlashSprinkleRcd::HideTimeValue},
        {"ShowEff", &TFlashSprinkleRcd::ShowEff}, {"HideEff", &TFlashSprinkleRcd::HideEff},
        {"ShowEffTM", &TFlashSprinkleRcd::ShowEffTM}, {"HideEffTM", &TFlashSprinkleRcd::HideEffTM},
        {"ImgType", &TFlashSprinkleRcd::ImgType}, {"ImgW", &TFlashSprinkleRcd::ImgW},
        {"ImgH", &TFlashSprinkleRcd::ImgH}, {"ImgTM", &TFlashSprinkleRcd::ImgTM},
        {"SrcMode", &TFlashSprinkleRcd::SrcMode}, {"DstMode", &TFlashSprinkleRcd::DstMode},
        {"PhotoID", &TFlashSprinkleRcd::PhotoID}, {"nCommand", &TFlashSprinkleRcd::nCommand},
        {"tmpfileid", &TFlashSprinkleRcd::tmpfileid}, {"UrlV", &TFlashSprinkleRcd::UrlV}};
    for (const IntKey& k : ints)
        e.*k.Field = r.Int(prefix + k.Key, e.*k.Field);
    struct ByteKey {
        const char* Key;
        std::uint8_t TFlashSprinkleRcd::*Field;
    };
    static const ByteKey bytes[] = {
        {"AutoZoom", &TFlashSprinkleRcd::AutoZoom}, {"AutoZoomEx", &TFlashSprinkleRcd::AutoZoomEx},
        {"ShowWithAlpha", &TFlashSprinkleRcd::ShowWithAlpha}, {"ShowWithXRc", &TFlashSprinkleRcd::ShowWithXRc},
        {"ShowWithYRc", &TFlashSprinkleRcd::ShowWithYRc}, {"ShowWithZRc", &TFlashSprinkleRcd::ShowWithZRc},
        {"HideWithAlpha", &TFlashSprinkleRcd::HideWithAlpha}, {"HideWithXRc", &TFlashSprinkleRcd::HideWithXRc},
        {"HideWithYRc", &TFlashSprinkleRcd::HideWithYRc}, {"HideWithZRc", &TFlashSprinkleRcd::HideWithZRc},
        {"AutoHide", &TFlashSprinkleRcd::AutoHide}, {"HideOnMouseOut", &TFlashSprinkleRcd::HideOnMouseOut},
        {"HideOnMouseClick", &TFlashSprinkleRcd::HideOnMouseClick}};
    for (const ByteKey& k : bytes)
        e.*k.Field = r.Bool(prefix + k.Key, e.*k.Field != 0) ? 1 : 0;
    // Runs after the flag loop, which has reduced the byte fields to 0 or 1 whatever number the
    // file held.
    e.Url.Set(r.Text(prefix + "Url", e.Url.Get()).left(255));
    e.ZoomX = r.Float(prefix + "ZoomX", 1.0f);
    e.ZoomY = r.Float(prefix + "ZoomY", 1.0f);
    const float alpha = r.Float(prefix + "Alpha", 100.0f);
    // Alpha is stored as a decimal but kept as an integer: 99.5 becomes 100. The clamp comes
    // first, because lround has no defined result for a value its return type cannot hold.
    e.Alpha = static_cast<std::int32_t>(std::lround(std::clamp(alpha, -1.0e9f, 1.0e9f)));
}

// Words for a trigger number from 2 up: photo n appears at 2n and disappears at 2n + 1. For 6, (6
// - 2) / 2 + 1 is 3 and 6 is even, so photo 3 appears; 7 also gives 3 but is odd, so photo 3
// disappears.
QString TriggerName(int v)
{
    const int n = (v - 2) / 2 + 1;
    return QStringLiteral("第 ") + QString::number(n) +
           (v % 2 == 0 ? QStringLiteral(" 幅相片出现时") : QStringLiteral(" 幅相片消失时"));
}

// Knows a drive letter ("C:...") and a leading "/"; other names are taken as relative and get a
// folder put before them.
bool IsFullPath(const QString& path)
{
    return (path.size() > 1 && path[1] == QLatin1Char(':')) || path.startsWith(QLatin1Char('/'));
}

bool FileExists(const QString& path)
{
    // A folder does not count as a file. The empty test matters to callers that join paths, since
    // an empty name must not match anything.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Applies a Boolean control with the rules that tie the hidden playback options.
void SetOtherBool(TFlashWizardModel& m, const QString& name, bool value)
{
    // Flags are kept as the texts "1" and "0", the form that ControlText writes to the file and
    // LoadControls compares with.
    auto set = [&m](const char* n, bool v) { m.OtherControls.insert(QString::fromLatin1(n), v ? "1" : "0"); };
    set(name.toLatin1().constData(), value);
    // Clearing a control changes no other one; the ties below apply when a control is switched on.
    if (!value)
        return;
    if (name == QLatin1String("CheckBox14"))
        set("CheckBox6", false);
    else if (name == QLatin1String("CheckBox6"))
        set("CheckBox14", false);
    else if (name == QLatin1String("CheckBox13")) {
        set("RadioButton1", true);
        set("RadioButton2", false);
    } else if (name == QLatin1String("RadioButton2")) {
        set("RadioButton1", false);
        set("CheckBox13", false);
    } else if (name == QLatin1String("RadioButton1"))
        set("RadioButton2", false);
}

// Walks the table in order, and the order matters for the tied options: when a file sets both
// CheckBox6 and CheckBox14, the later CheckBox14 is applied last and clears CheckBox6. Likewise
// CheckBox13 comes after RadioButton2 and wins over it.
void LoadControls(TFlashWizardModel& m, const Reader& r)
{
    for (const ControlKey& c : ControlKeys) {
        const QString name = QString::fromLatin1(c.Name);
        QString current;
        const bool known = ControlText(m, name, c.K, current);
        // A control that neither the model nor the file knows is not created, so a later save does
        // not write an invented value for it.
        if (!known && !r.Exists(name))
            continue;
        if (name == QLatin1String("Cb4") || name == QLatin1String("ComboBox1")) {
            const QStringList& items = name == QLatin1String("Cb4") ? GradientItems : PlacementItems;
            const int index = static_cast<int>(items.indexOf(r.Text(name, current)));
            // Words that are not in the list leave the present index alone.
            if (index >= 0)
                (name == QLatin1String("Cb4") ? m.Cb4 : m.ComboBox1) = index;
            continue;
        }
        switch (c.K) {
        case Kind::Int:
            if (int* i = IntField(m, name))
                *i = r.Int(name, *i);
            else
                m.OtherControls.insert(name, QString::number(r.Int(name, current.toInt())));
            break;
        case Kind::Bool:
            if (bool* b = BoolField(m, name))
                *b = r.Bool(name, *b);
            else
                SetOtherBool(m, name, r.Bool(name, current == QLatin1String("1")));
            // The default is the value just before this control, which an earlier tied control may
            // already have changed.
            break;
        case Kind::Colour:
            if (TColor* col = ColourField(m, name))
                *col = static_cast<TColor>(r.Int(name, static_cast<std::int32_t>(*col)));
            else
                m.OtherControls.insert(name, QString::number(r.Int(name, current.toInt())));
            break;
        case Kind::Text:
            if (QString* t = TextField(m, name))
                *t = r.Text(name, *t);
            else
                m.OtherControls.insert(name, r.Text(name, current));
            break;
        }
    }
}

// A media path of the file: macros expanded; a missing file is looked for in
// the program folder and beside the settings file.
QString ResolveMediaPath(QString text, const QString& settingsFolder, bool background)
{
    // Macros must be expanded before any test, since the file system does not know them.
    text = LocalPathText(GetRealFilePath(text));
    if (FileExists(text))
        return text;
    // Reached only when the named file is missing. A background whose path contains
    // "静态背景组合1/背景图001.gif" is redirected to "背景图/动态背景/001.gif" in the program folder; 005 and 018
    // work the same way.
    if (background) {
        for (const char* n : {"001", "005", "018"}) {
            if (text.contains(QStringLiteral("静态背景组合1/背景图") + n + ".gif"))
                text = ProgramFolder() + QStringLiteral("背景图/动态背景/") + n + ".gif";
        }
    }
    // The program folder is tried before the settings file's folder, so a file of the same name
    // there is preferred.
    if (FileExists(ProgramFolder() + text))
        return ProgramFolder() + text;
    if (FileExists(settingsFolder + text))
        return settingsFolder + text;
    // Nothing was found: the expanded path is returned all the same, so the model still shows
    // which file was asked for.
    return text;
}

}  // namespace

// Writes the whole model under the one section; false with errorText filled when the file is
// read-only or a write fails. The model is not changed.
bool SaveFlashSettings(const TFlashWizardModel& m, const QString& fileName, QString& errorText)
{
    errorText.clear();
    // A name that does not exist yet passes the test below, while an existing folder is refused
    // like a read-only file.
    const QFileInfo info(fileName);
    // The read-only attribute: no write permission for the owner (root may
    // write anything, so asking for access would not tell).
    if (info.exists() && (!(info.permissions() & QFileDevice::WriteOwner) || !info.isFile())) {
        errorText = QStringLiteral("模板文件是只读的，无法保存：") + fileName;
        return false;
    }
    IniFile ini(fileName, IniDuplicates::FirstWins, IniWriteMode::Buffered);
    const QString& s = FlashSettingsSection;
    bool ok = true;
    // WriteString stands to the left of && so that it runs even after an earlier failure; ok then
    // remembers any failure until the end.
    auto put = [&](const QString& key, const QString& value) { ok = ini.WriteString(s, key, value) && ok; };
    auto num = [](long long v) { return QString::number(v); };

    for (const ControlKey& c : ControlKeys) {
        QString text;
        if (ControlText(m, QString::fromLatin1(c.Name), c.K, text))
            put(QString::fromLatin1(c.Name), text);
    }
    // The count is written along with the rows because loading goes by it and does not look for
    // keys beyond it.
    put("MusicCount", num(static_cast<long long>(m.Lv2.size())));
    for (std::size_t i = 0; i < m.Lv2.size(); ++i) {
        const QString k = "Music" + num(static_cast<long long>(i));
        // Name and folder are stored apart, as in the row: the full path is SubItem(0) followed by
        // the caption.
        put(k + "File", m.Lv2[i].Caption);
        put(k + "Path", m.Lv2[i].SubItem(0));
        put(k + "LRC", m.Lv2[i].SubItem(1));
    }
    put("PhotoCount", num(static_cast<long long>(m.LV1.size())));
    static const char* photoKeys[] = {"Time", "ShowEff", "HideEff", "ShowTime", "HideTime"};
    for (std::size_t i = 0; i < m.LV1.size(); ++i)
        for (int j = 0; j < 5; ++j)
            put("Photo" + num(static_cast<long long>(i)) + photoKeys[j], m.LV1[i].SubItem(j));
    // Masks come from a list of their own but share the photo's key prefix: the mask of the first
    // photo is "Photo0Mask", beside "Photo0Time".
    for (std::size_t i = 0; i < m.LV3.size(); ++i)
        put("Photo" + num(static_cast<long long>(i)) + "Mask", m.LV3[i].SubItem(0));

    // The smallest of the three sizes keeps both index accesses below valid should the lists
    // differ: a count of 5 with 4 records and 6 rows stores 4 entries.
    const int count = std::min({m.FlashSprinkleCount, static_cast<int>(m.FlashSprinkles.size()),
                                static_cast<int>(m.ListView3.size())});
    put("SprinkleCount", num(count));
    for (int n = 0; n < count; ++n) {
        const TFlashSprinkleRcd& e = m.FlashSprinkles[static_cast<std::size_t>(n)];
        const TFlashListRow& row = m.ListView3[static_cast<std::size_t>(n)];
        const QString k = "Sprinkle" + num(n);
        // A field added here also needs its key in ReadSprinkleFields or, for the row's texts, in
        // the list row loop of LoadFlashSettings; otherwise it is saved but never comes back.
        const std::pair<const char*, QString> fields[] = {
            {"Size", num(e.Size)}, {"Ext", e.Ext.Get()}, {"Type", num(e.Type)}, {"ShowCount", num(e.ShowCount)},
            {"PosX", num(e.PosX)}, {"PosY", num(e.PosY)}, {"AutoZoom", num(e.AutoZoom != 0)},
            {"AutoZoomEx", num(e.AutoZoomEx != 0)}, {"ShowTime", num(e.ShowTime)},
            {"ShowTimeValue", num(e.ShowTimeValue)}, {"HideTime", num(e.HideTime)},
            {"HideTimeValue", num(e.HideTimeValue)}, {"ShowEff", num(e.ShowEff)}, {"HideEff", num(e.HideEff)},
            {"ShowEffTM", num(e.ShowEffTM)}, {"HideEffTM", num(e.HideEffTM)},
            {"ShowWithAlpha", num(e.ShowWithAlpha != 0)}, {"ShowWithXRc", num(e.ShowWithXRc != 0)},
            {"ShowWithYRc", num(e.ShowWithYRc != 0)}, {"ShowWithZRc", num(e.ShowWithZRc != 0)},
            {"HideWithAlpha", num(e.HideWithAlpha != 0)}, {"HideWithXRc", num(e.HideWithXRc != 0)},
            {"HideWithYRc", num(e.HideWithYRc != 0)}, {"HideWithZRc", num(e.HideWithZRc != 0)},
            {"ImgType", num(e.ImgType)}, {"ImgW", num(e.ImgW)}, {"ImgH", num(e.ImgH)}, {"ImgTM", num(e.ImgTM)},
            {"SrcMode", num(e.SrcMode)}, {"DstMode", num(e.DstMode)}, {"PhotoID", num(e.PhotoID)},
            {"nCommand", num(e.nCommand)}, {"Url", e.Url.Get()}, {"tmpfileid", num(e.tmpfileid)},
            {"AutoHide", num(e.AutoHide != 0)}, {"Filename", row.Caption}, {"ShowTimeName", row.SubItem(0)},
            {"HideTimeName", row.SubItem(1)}, {"UrlV", num(e.UrlV)}, {"HideOnMouseOut", num(e.HideOnMouseOut != 0)},
            {"HideOnMouseClick", num(e.HideOnMouseClick != 0)}, {"ZoomX", FloatText(e.ZoomX)},
            {"ZoomY", FloatText(e.ZoomY)}, {"Alpha", FloatText(static_cast<float>(e.Alpha))}};
        for (const auto& [key, value] : fields)
            put(k + key, value);
    }
    // UpdateFile is not called once a write has failed.
    if (!ok || !ini.UpdateFile()) {
        errorText = QStringLiteral("保存模板文件失败：") + fileName +
                    (ini.ErrorText.isEmpty() ? QString() : QStringLiteral("\r\n") + ini.ErrorText);
        return false;
    }
    return true;
}

// Returns false before touching the model when the file cannot be read. After that it returns true
// even if some rows were dropped. The progress function may be empty.
bool LoadFlashSettings(TFlashWizardModel& m, const QString& fileName, QWidget* owner,
                       const std::function<void(int done, int total)>& progress)
{
    if (!QFileInfo(fileName).isFile() || !QFileInfo(fileName).isReadable())
        return false;
    const IniFile ini(fileName, IniDuplicates::FirstWins, IniWriteMode::Buffered);
    const Reader r(ini);
    // Made absolute because paths built from it are kept in the model and must not depend on the
    // current folder.
    const QString settingsFolder = ExtractFilePath(QFileInfo(fileName).absoluteFilePath());
    auto num = [](long long v) { return QString::number(v); };

    // Controls.
    LoadControls(m, r);

    // Music: only MP3 files.
    m.Lv2.clear();
    // A tag below 1 makes RefVideoInfo measure the new music list instead of showing the length of
    // the old one.
    m.Lv2Tag = 0;
    // A negative or oversized count is brought into range before it drives the loop.
    const int music = std::clamp(r.Int("MusicCount", 0), 0, MaxSettingsMusic);
    for (int i = 0; i < music; ++i) {
        const QString k = "Music" + num(i);
        const QString file = r.Text(k + "File", QString());
        // Judged by the extension in any letter case. A skipped file leaves no gap in the list, so
        // row numbers may differ from the file's MusicN numbers.
        if (!file.toLower().endsWith(QLatin1String(".mp3")))
            continue;
        m.Lv2.push_back({file,
                         {LocalPathText(GetRealFilePath(r.Text(k + "Path", QString()))),
                          LocalPathText(GetRealFilePath(r.Text(k + "LRC", QString())))}});
    }

    // Photo rows and masks, as many as both the file and the list have.
    static const char* photoKeys[] = {"Time", "ShowEff", "HideEff", "ShowTime", "HideTime"};
    // Rows are never added here: a file with 10 photos loaded over a list of 4 changes 4 rows, and
    // one with 2 leaves the other two as they are.
    const int rows = std::min(std::max(r.Int("PhotoCount", 0), 0), static_cast<int>(m.LV1.size()));
    for (int i = 0; i < rows; ++i) {
        TFlashListRow& row = m.LV1[static_cast<std::size_t>(i)];
        for (int j = 0; j < 5; ++j)
            row.SetSubItem(j, r.Text("Photo" + num(i) + photoKeys[j], row.SubItem(j)));
        // The mask list may be shorter than the photo list, so it is checked separately.
        if (i < static_cast<int>(m.LV3.size())) {
            TFlashListRow& mask = m.LV3[static_cast<std::size_t>(i)];
            mask.SetSubItem(0, r.Text("Photo" + num(i) + "Mask", mask.SubItem(0)));
        }
    }

    // Embellishments: exactly the stored count, entries beyond the old ones zero.
    const int count = std::clamp(r.Int("SprinkleCount", 0), 0, MaxSettingsSprinkles);
    // Resizing keeps the earlier entries' contents, and a key missing from the file then leaves
    // most of their fields unchanged.
    m.FlashSprinkles.resize(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        ReadSprinkleFields(r, "Sprinkle" + num(n), m.FlashSprinkles[static_cast<std::size_t>(n)]);

    // Loop embellishments: one copy a photo, shown and hidden with it.
    const int photos = std::clamp(AlbumHeader.PhotoCount, 0, MaxPhotos);
    // Templates must be numbered without gaps: the first LoopN that is absent or 0 ends the
    // search.
    for (int t = 1; t <= MaxLoopTemplates && photos > 0 && r.Bool("Loop" + num(t), false); ++t) {
        // A template is added for all photos or not at all. The row loop relies on this when it
        // works out template and photo from the index.
        if (static_cast<int>(m.FlashSprinkles.size()) + photos > MaxSettingsSprinkles)
            break;
        for (int j = 1; j <= photos; ++j) {
            // Each copy starts zeroed, so no value carries over from the copy before.
            TFlashSprinkleRcd e{};
            ReadSprinkleFields(r, "SprinkleLoop" + num(t), e);
            // Trigger numbers advance by 2 a photo. A template with ShowTime 0 and HideTime 1
            // gives 2 and 3 for photo 1, and 6 and 7 for photo 3, as TriggerName reads them.
            e.ShowTime += 2 * j;
            e.HideTime += 2 * j;
            m.FlashSprinkles.push_back(e);
        }
    }
    m.FlashSprinkleCount = static_cast<int>(m.FlashSprinkles.size());

    // The list rows.
    m.ListView3.clear();
    // Matched in any letter case; the brackets are escaped because they belong to the placeholder
    // itself.
    static const QRegularExpression loopId(QStringLiteral("\\[loopid\\]"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (int p = 0; p < m.FlashSprinkleCount; ++p) {
        if (progress)
            progress(p + 1, m.FlashSprinkleCount);
        TFlashSprinkleRcd& e = m.FlashSprinkles[static_cast<std::size_t>(p)];
        TFlashListRow row;
        // Stored entries come first and bring their own texts; the loop copies after them have
        // theirs derived.
        if (p < count) {
            row.Caption = r.Text("Sprinkle" + num(p) + "Filename", QString());
            row.SubItems = {r.Text("Sprinkle" + num(p) + "ShowTimeName", QString()),
                            r.Text("Sprinkle" + num(p) + "HideTimeName", QString())};
        } else {
            // Recovers the template from the position: with count 2 and photos 3, index 5 gives (5
            // - 2) / 3 + 1 = 2, and the remainder 0 + 1 makes it photo 1 of that template.
            const int k = (p - count) / photos + 1;
            row.Caption = r.Text("SprinkleLoop" + num(k) + "Filename", QString());
            row.Caption.replace(loopId, num((p - count) % photos + 1));
            row.SubItems = {TriggerName(e.ShowTime), TriggerName(e.HideTime)};
        }
        // Automatic texts and masked pictures are made now, as temporary
        // pictures; one that cannot be made is dropped below.
        const QString lowerCaption = row.Caption.toLower();
        // The lower-case copy serves the test alone; the maker gets the caption as written, since
        // its text and file names must keep their case.
        if (lowerCaption.contains(QLatin1String("autotext:"))) {
            TAutoTextContext context;
            context.AlbumTitle = AlbumHeader.Title.Get();
            context.ProgramFolder = ProgramFolder();
            // The movie's size as read by LoadControls, which is why the controls are loaded
            // first.
            context.DocWidth = m.SpinEdit1;
            context.DocHeight = m.SpinEdit2;
            row.Caption = CreateAutoText(row.Caption, context);
        } else if (lowerCaption.contains(QLatin1String("|addmask:"))) {
            // Passed by reference into the list, so the changes made to the record's extension,
            // size and zoom stay with this entry.
            row.Caption = CreateMaskBmp(row.Caption, e, ProgramFolder());
        }
        // Album photos name no file, so their record keeps the Size read from the settings.
        if (!IsAlbumPhotoItem(row.Caption)) {
            // A name of the embellishment folder, or one beside the settings
            // file (which then keeps its full path, so the build finds it).
            QString file = LocalPathText(row.Caption);
            if (!IsFullPath(file)) {
                const QString inFolder = ProgramFolder() + QStringLiteral("点缀/") + file;
                // The embellishment folder wins when both places hold the name; the caption
                // becomes a full path only when the file is found solely beside the settings file.
                if (!FileExists(inFolder) && FileExists(settingsFolder + file)) {
                    row.Caption = settingsFolder + file;
                    file = row.Caption;
                } else {
                    file = inFolder;
                }
            }
            // The measured size replaces the stored one, as the file may have changed since the
            // settings were saved.
            e.Size = GetFileSize32(file);
        }
        // One row for each record, pushed in the same order, keeps the two lists matched by index.
        m.ListView3.push_back(row);
    }
    if (progress)
        progress(0, 0);

    // Rows whose file cannot be found are removed with their entries.
    {
        // Both lists are rebuilt side by side, so a dropped row takes its record with it and the
        // indexes still match.
        std::vector<TFlashSprinkleRcd> entries;
        std::vector<TFlashListRow> kept;
        for (int q = 0; q < m.FlashSprinkleCount; ++q) {
            TFlashListRow& row = m.ListView3[static_cast<std::size_t>(q)];
            row.Caption = LocalPathText(GetRealFilePath(row.Caption));
            bool keep = true;
            // A full path must name an existing file. A relative caption is looked up only when
            // its encoded form is shorter than 14 bytes; longer ones are kept without a look.
            if (IsFullPath(row.Caption))
                keep = FileExists(row.Caption);
            else if (EncodeLocal(row.Caption).size() < 14)
                keep = FileExists(ProgramFolder() + QStringLiteral("点缀/") + row.Caption);
            if (!keep) {
                // The caption is given up here because no kept row carries this entry on.
                ReleaseFlashSprinkleFile(row.Caption);
                continue;
            }
            entries.push_back(m.FlashSprinkles[static_cast<std::size_t>(q)]);
            kept.push_back(std::move(row));
        }
        m.FlashSprinkles = std::move(entries);
        m.ListView3 = std::move(kept);
        // Set again from the list, because the pattern loop below and later saves take their
        // bounds from it.
        m.FlashSprinkleCount = static_cast<int>(m.FlashSprinkles.size());
    }

    // A photo pattern repeated over the rest of the album.
    if (r.Bool("Loop", false) && photos > 0) {
        // LoopStart and LoopEnd are photo positions counted from 0, both inside the pattern: 0 and
        // 1 mean the first two photos.
        const int s = r.Int("LoopStart", 0);
        int e = r.Int("LoopEnd", 1);
        // Fixed before the loop so that just the original rows serve as sources; the copies
        // appended below are not copied again.
        const int rowCount = m.FlashSprinkleCount;
        bool done = false;
        while (!done && e < photos - 1) {
            int k = 0;
            for (int g = 0; g < rowCount && !done; ++g) {
                // Taken by value, because push_back may move the vector's contents and leave a
                // reference dangling.
                const TFlashSprinkleRcd source = m.FlashSprinkles[static_cast<std::size_t>(g)];
                // Triggers of 0 and 1 lie below the photo numbers, which start at 2, so such
                // entries belong to no photo and are not repeated.
                if (source.ShowTime <= 1 || source.HideTime <= 1)
                    continue;
                // At the ceiling both loops end, and the entries copied so far stay.
                if (m.FlashSprinkleCount >= MaxSettingsSprinkles) {
                    done = true;
                    break;
                }
                TFlashSprinkleRcd copy = source;
                // The shift is 2 for each photo from the pattern's start to the current end. With
                // s = 0 and e = 1 it is 4, so trigger 2 (photo 1 appears) becomes 6 (photo 3
                // appears).
                copy.ShowTime += 2 * (e - s + 1);
                copy.HideTime += 2 * (e - s + 1);
                TFlashListRow row{m.ListView3[static_cast<std::size_t>(g)].Caption,
                                  {TriggerName(copy.ShowTime), TriggerName(copy.HideTime)}};
                if (IsAlbumPhotoItem(row.Caption)) {
                    // One separator character follows the prefix and is skipped. For photo 1 with
                    // s = 0 and e = 1 the new number is 1 + 1 - 0 + 1 = 3, in step with the
                    // shifted triggers.
                    const int photo = LeadingInteger(row.Caption.mid(AlbumPhotoPrefix.size() + 1));
                    row.Caption = AlbumPhotoPrefix + QLatin1Char(' ') + num(e + photo - s + 1);
                }
                m.FlashSprinkles.push_back(copy);
                m.ListView3.push_back(row);
                ++m.FlashSprinkleCount;
                if (e + k >= photos - 1)
                    done = true;
                else
                    ++k;
            }
            if (k == 0)  // a pass that copies nothing would never end
                break;
            // The end moves on by the number of entries copied. After 2 copies e is 3 and the next
            // shift is 2 x (3 - 0 + 1) = 8, which takes trigger 2 to 10, photo 5.
            e += k;
        }
    }

    // Media paths.
    m.Edit2 = ResolveMediaPath(m.Edit2, settingsFolder, false);
    m.Edit3 = ResolveMediaPath(m.Edit3, settingsFolder, false);
    m.Edit4 = ResolveMediaPath(m.Edit4, settingsFolder, true);
    // The test keeps operator[] from creating an empty Edit7 entry that would then be saved.
    if (m.OtherControls.contains(QStringLiteral("Edit7")))
        m.OtherControls[QStringLiteral("Edit7")] =
            ResolveMediaPath(m.OtherControls.value(QStringLiteral("Edit7")), settingsFolder, false);

    // A tip for the user.
    QString tip = r.Text("FlashTip", QString());
    // An INI value holds a single line, so the file writes its line breaks as "<br>"; any letter
    // case is accepted.
    if (!tip.isEmpty()) {
        tip.replace(QRegularExpression(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("\r\n"));
        // Shown last, when the model is complete, so nothing is half loaded while the box is open.
        ShowMessage(owner, tip, MsgIcon::Information);
    }
    return true;
}
