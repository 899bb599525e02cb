#pragma once
// The key vocabulary of album templates as data: one table per family of keys,
// each entry naming its key pattern, the kind of value, the field it holds, the
// reader's default, and whether the path is stored relative to the template or
// the key is only ever read (templates made by hand). The template writer and
// the template reader both walk these tables, so they cannot disagree.
//
// Families, in the order the writer emits them:
//   1  page controls          WizardSettingKeys (enhanced/WizardSettings.h)
//   2  music list             MusicCount, Music<i>... over TMusicRow
//   3  photo rows             PhotoCount, Photo<i>... over TPlaybackRow / TMaskRow
//   4  ready-made scenes      SceneCount, Scene<i>... over TSceneItem
//   5  stored particles       ParticleCount, ParticleList<i>... over TParticleItem
//   6  aspect question        AskForBiLi
//   7  embellishment layers   Sprinkle<n>... over TSprinkleEntry, then SprinkleCount
//   8  layer repetitions      Loop<L>, SprinkleLoop<L>... (family 7's loop fields)
//   9  photo text fonts       Photo<F>... over TTempletPhotoTexts
//  10  photo text controls    ComboBox11... over TWizardSettings
//  11  additional scenes      PTAddScene... / PWAddScene... over TAddSceneRcd
//  12  single keys only read  AVITip, EXETip, VideoBiLi ...
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedRecords.h"
#include "enhanced/ParticleRecords.h"
#include "scenes/SceneCombination.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TqzFastIniWrite;
class TWizardSettings;

enum class TTempletKind : std::uint8_t { Bool, Int, Color, Float, FontStyle, Text, Path };

// What the reader passes when a key is missing: the target's value before the
// read (Current: the target stays unchanged), or the fixed value of the entry.
enum class TTempletDefault : std::uint8_t { Current, Fixed };

// One key of a family. The walk puts the family's prefix with the item number
// before the pattern ("Sprinkle3" + "PosX", "Music0" + "File"). A pattern's '#'
// stands for the slot: a decimal number from 0, or the slot's label when the
// entry has Labels. Keys that repeat (Repeat) carry no slot number: slot k is
// the k-th occurrence of the key. A Fixed default of a text is empty.
template <class R>
struct TTempletKey {
    const char* Pattern;
    TTempletKind Kind;
    TTempletDefault Default = TTempletDefault::Current;
    double DefaultNumber = 0;        // Fixed default of Bool, Int, Color, Float, FontStyle
    int Slots = 1;                   // 1: a single key
    // Consecutive keys of one nonzero group are walked slot by slot (every key
    // of slot 0, then slot 1, ...); group 0 keys walk their own slots in turn.
    int Group = 0;
    int (*SlotCount)(const R&) = nullptr;   // slots in use (keyframes below StateCount)
    const char* const* Labels = nullptr;    // slot labels instead of numbers
    bool Repeat = false;             // no slot number: one line per slot
    bool Relative = false;           // path written relative to the template's folder
    bool ReadOnly = false;           // the writer never writes it
    bool InLoop = false;             // also read under "SprinkleLoop<L>"
    int MaxChars = 0;                // text kept on reading (0: all)

    // The field. Numbers: Bool, Int, Color (the 32-bit colour), FontStyle (the
    // record's style bits, packed on writing). Float: Float. Text and Path: Text.
    std::int64_t (*GetNumber)(const R&, int slot) = nullptr;
    void (*SetNumber)(R&, int slot, std::int64_t) = nullptr;
    float (*GetFloat)(const R&, int slot) = nullptr;
    void (*SetFloat)(R&, int slot, float) = nullptr;
    QString (*GetText)(const R&, int slot) = nullptr;
    void (*SetText)(R&, int slot, const QString&) = nullptr;
    // Fields kept in the album code page (ShortStr): the stored bytes as they are.
    QByteArray (*GetBytes)(const R&, int slot) = nullptr;

    // The key of a slot, after the family's prefix.
    QString Name(int slot) const
    {
        QString text;
        AppendName(text, slot);
        return text;
    }
    // The same appended to out (the reader builds its keys in one buffer).
    void AppendName(QString& out, int slot) const
    {
        for (const char* c = Pattern; *c; ++c) {
            if (*c != '#' || Repeat || Slots == 1)
                out.append(QLatin1Char(*c));
            else if (Labels)
                out.append(QLatin1String(Labels[slot]));
            else
                out.append(QString::number(slot));
        }
    }
    // Slots the record uses (Slots, or fewer with SlotCount).
    int UsedSlots(const R& record) const
    {
        if (!SlotCount)
            return Slots;
        const int used = SlotCount(record);
        return used < 0 ? 0 : (used > Slots ? Slots : used);
    }
};

// The four photo texts as the templates store them: fonts and stroke colours,
// in the order Tit (name), Psz (photographer), Time (shooting time), Memo.
struct TTempletPhotoTexts {
    std::array<TDocumentFont, 4> Fonts;
    std::array<TColor, 4> Stroke{};
};
TTempletPhotoTexts PhotoTextsOf(const TEnhancedDocument& document, const TWizardSettings& settings);
void ApplyPhotoTexts(const TTempletPhotoTexts& texts, TEnhancedDocument& document, TWizardSettings& settings);
inline constexpr const char* PhotoTextLabels[] = {"Tit", "Psz", "Time", "Memo"};

// A key that no record field backs (counts, flags and the single keys only read).
struct TTempletSingleKey {
    const char* Name;
    TTempletKind Kind;
    double DefaultNumber = 0;
    const char* DefaultText = "";
    bool ReadOnly = false;
};

// ---- Family 2: music list
inline constexpr TTempletSingleKey MusicCountKey{"MusicCount", TTempletKind::Int};
inline const QString MusicPrefix = QStringLiteral("Music");
extern const std::span<const TTempletKey<TMusicRow>> MusicKeys;

// ---- Family 3: photo rows (playback list, then mask list)
inline constexpr TTempletSingleKey PhotoCountKey{"PhotoCount", TTempletKind::Int};
inline constexpr TTempletSingleKey PhotoInfoLoopKey{"PhotoInfoLoop", TTempletKind::Bool, 0, "", true};
inline const QString PhotoPrefix = QStringLiteral("Photo");
extern const std::span<const TTempletKey<TPlaybackRow>> PlaybackRowKeys;
extern const std::span<const TTempletKey<TMaskRow>> MaskRowKeys;

// ---- Family 4: ready-made scenes (at most SceneListMax)
inline constexpr TTempletSingleKey SceneCountKey{"SceneCount", TTempletKind::Int};
inline const QString ScenePrefix = QStringLiteral("Scene");
extern const std::span<const TTempletKey<TSceneItem>> SceneItemKeys;

// ---- Family 5: stored particle effects (at most ParticleListMax)
inline constexpr TTempletSingleKey ParticleCountKey{"ParticleCount", TTempletKind::Int};
inline const QString ParticlePrefix = QStringLiteral("ParticleList");
extern const std::span<const TTempletKey<TParticleItem>> ParticleItemKeys;

// ---- Family 6
inline constexpr TTempletSingleKey AskForBiLiKey{"AskForBiLi", TTempletKind::Bool};

// ---- Family 7: embellishment layers (at most SprinkleMax), numbered densely
// from 0 over the layers not made by a ready-made scene. The keys after the
// keyframes keep what the older keys had no room for (effect points, angles
// before and after, edge margin, scene position).
inline constexpr TTempletSingleKey SprinkleCountKey{"SprinkleCount", TTempletKind::Int};
inline const QString SprinklePrefix = QStringLiteral("Sprinkle");
extern const std::span<const TTempletKey<TSprinkleEntry>> LayerKeys;

// ---- Family 8: layer repetitions, read only. SprinkleLoop<L> + a LayerKeys
// entry marked InLoop, L from 1 to LoopTemplateMax.
inline const QString SprinkleLoopPrefix = QStringLiteral("SprinkleLoop");
inline constexpr int LoopTemplateMax = 10;
inline constexpr TTempletSingleKey LoopKeys[] = {
    {"Loop", TTempletKind::Bool, 0, "", true},       // Loop<L> for a repetition; alone: repeat along the album
    {"LoopStart", TTempletKind::Int, 0, "", true},
    {"LoopEnd", TTempletKind::Int, 1, "", true},
};

// ---- Family 9: photo text fonts, written kind by kind
extern const std::span<const TTempletKey<TTempletPhotoTexts>> PhotoTextKeys;

// ---- Family 10: photo text controls outside the page walk
extern const std::span<const TTempletKey<TWizardSettings>> PhotoTextControlTempletKeys;

// ---- Family 11: additional scenes; every key repeats once per slot
inline const QString StartAddScenePrefix = QStringLiteral("PTAddScene");
inline const QString EndAddScenePrefix = QStringLiteral("PWAddScene");
extern const std::span<const TTempletKey<TAddSceneRcd>> AddSceneKeys;
// After both blocks: the chosen scene file (the list box's hint) and its index.
inline constexpr TTempletSingleKey AddSceneTailKeys[] = {
    {"PTAddSceneFile", TTempletKind::Text},
    {"PTAddSceneSel", TTempletKind::Int},
    {"PWAddSceneFile", TTempletKind::Text},
    {"PWAddSceneSel", TTempletKind::Int},
};

// ---- After family 11: the video's lyrics font, as "Set lyrics font..." on the
// video page left it (the music page's lyrics font is Cb10, Cb11, ColorBox2).
inline constexpr TTempletSingleKey LyricFontKeys[] = {
    {"LyricFontName", TTempletKind::Text},
    {"LyricFontSize", TTempletKind::Int},
    {"LyricFontColor", TTempletKind::Color},
    {"LyricFontStyle", TTempletKind::FontStyle},
};

// A document font's style as the flags PackFontStyle packs, and back.
std::uint8_t FontStyleOf(const TDocumentFont& font);
void SetFontStyle(TDocumentFont& font, std::uint8_t style);

// ---- Family 12: single keys only read
inline constexpr TTempletSingleKey ReadOnlySingleKeys[] = {
    {"AVITip", TTempletKind::Text, 0, "", true},
    {"EXETip", TTempletKind::Text, 0, "", true},
    {"VideoOptimize", TTempletKind::Text, 0, "0", true},
    {"VideoBiLi", TTempletKind::Text, 0, "4:3", true},
    {"qzAlbum_Window_Width", TTempletKind::Int, 0, "", true},
    {"qzAlbum_Window_Height", TTempletKind::Int, 0, "", true},
    {"ReWritePhotoData", TTempletKind::Int, 0, "", true},
    {"PhotoZoomByWindow", TTempletKind::Int, 0, "", true},
};

// ---- Walking the tables: writing
// Writes every key of the table that is not read only for one record under
// prefix, the family's prefix with the item number ("Sprinkle3", "Scene0",
// "Music2", "ParticleList1", "Photo4"); paths marked Relative are made relative
// to the writer's file.
void WriteLayerKeys(TqzFastIniWrite& writer, const QString& prefix, const TSprinkleEntry& layer);
void WriteSceneItemKeys(TqzFastIniWrite& writer, const QString& prefix, const TSceneItem& item);
void WriteParticleItemKeys(TqzFastIniWrite& writer, const QString& prefix, const TParticleItem& item);
void WriteMusicKeys(TqzFastIniWrite& writer, const QString& prefix, const TMusicRow& row);
void WritePlaybackRowKeys(TqzFastIniWrite& writer, const QString& prefix, const TPlaybackRow& row);
void WriteMaskRowKeys(TqzFastIniWrite& writer, const QString& prefix, const TMaskRow& row);
void WritePhotoTextKeys(TqzFastIniWrite& writer, const TTempletPhotoTexts& texts);
void WritePhotoTextControlKeys(TqzFastIniWrite& writer, const TWizardSettings& settings);
// prefix "PTAddScene" or "PWAddScene".
void WriteAddSceneKeys(TqzFastIniWrite& writer, const QString& prefix, const TAddSceneRcd& scene);

// ---- Walking the tables: reading

// A key that compares without regard to (ASCII) case, with no lower-case copy.
struct TTempletKeyText {
    QStringView Text;
    friend bool operator==(TTempletKeyText x, TTempletKeyText y) noexcept
    {
        return x.Text.size() == y.Text.size() &&
               (x.Text == y.Text || x.Text.compare(y.Text, Qt::CaseInsensitive) == 0);
    }
};
std::size_t qHash(TTempletKeyText key, std::size_t seed = 0) noexcept;

// The key names of one table after the record's prefix, every slot a cell
// numbered from 0, built once. A reader can then sort each line of a file to
// its record and cell as it reads it, instead of building and looking up the
// name of every key of every record. Not usable (Usable() false) for a table
// whose keys repeat or whose names clash.
class TTempletKeyCells {
public:
    template <class R>
    explicit TTempletKeyCells(std::span<const TTempletKey<R>> keys)
    {
        std::vector<QString> names;
        for (const TTempletKey<R>& key : keys) {
            first_.push_back(static_cast<int>(names.size()));
            usable_ = usable_ && !key.Repeat;
            for (int slot = 0; slot < key.Slots; ++slot)
                names.push_back(key.Name(slot));
        }
        Index(std::move(names));
    }
    // The index points into the names: not copied.
    TTempletKeyCells(const TTempletKeyCells&) = delete;
    TTempletKeyCells& operator=(const TTempletKeyCells&) = delete;
    bool Usable() const { return usable_; }
    int Count() const { return static_cast<int>(names_.size()); }
    int Cell(std::size_t key, int slot) const { return first_[key] + slot; }
    // The cell of a name (without case), -1 when the table has no such key.
    int Find(QStringView name) const
    {
        const auto it = index_.constFind(TTempletKeyText{name});
        return it == index_.cend() ? -1 : *it;
    }

private:
    void Index(std::vector<QString> names);
    std::vector<int> first_;
    std::vector<QString> names_;
    QHash<TTempletKeyText, int> index_;   // views into names_
    bool usable_ = true;
};
// The cells of LayerKeys under "Sprinkle<n>".
const TTempletKeyCells& LayerKeyCells();

// What the table walk needs of a template being read: the text of the
// occurrence-th line of a key (from 0; -1 for the last one), matched without
// regard to case; false when there is none.
class TTempletSource {
public:
    virtual ~TTempletSource() = default;
    virtual bool Find(const QString& key, int occurrence, QString& value) const = 0;
    // A source that sorted its lines to records while reading: for the
    // record under prefix, per cell of cells the last line of that key (-1:
    // none), and the value of a line. Null when it did not sort them.
    virtual const int* SortedLines(const TTempletKeyCells& cells, QStringView prefix) const
    {
        (void)cells;
        (void)prefix;
        return nullptr;
    }
    virtual QStringView LineValue(int line) const
    {
        (void)line;
        return {};
    }
};
// Reads every key of the table into the record: a missing key gives the
// entry's default (Current leaves the field). loopOnly reads only the fields
// a repetition ("SprinkleLoop<L>") carries.
void ReadLayerKeys(const TTempletSource& source, const QString& prefix, TSprinkleEntry& layer, bool loopOnly = false);
void ReadSceneItemKeys(const TTempletSource& source, const QString& prefix, TSceneItem& item);
void ReadParticleItemKeys(const TTempletSource& source, const QString& prefix, TParticleItem& item);
void ReadMusicKeys(const TTempletSource& source, const QString& prefix, TMusicRow& row);
void ReadPlaybackRowKeys(const TTempletSource& source, const QString& prefix, TPlaybackRow& row);
void ReadMaskRowKeys(const TTempletSource& source, const QString& prefix, TMaskRow& row);
void ReadPhotoTextKeys(const TTempletSource& source, TTempletPhotoTexts& texts);
void ReadPhotoTextControlKeys(const TTempletSource& source, TWizardSettings& settings);
void ReadAddSceneKeys(const TTempletSource& source, const QString& prefix, TAddSceneRcd& scene);
