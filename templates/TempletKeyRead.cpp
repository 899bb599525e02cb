#include "templates/TempletKeys.h"

#include "templates/TempletFile.h"
#include "templates/TempletIni.h"
#include "enhanced/WizardSettings.h"
#include "platform/DelphiStrToInt.h"

// The read walks over the key tables: a key that is there gives its value by
// the reading rules (numbers in decimal or "0x", Booleans not 0, floats with
// "." or ",", font styles unpacked, texts cut to what the field keeps); a
// missing key or one that is no number gives the entry's default (Current
// leaves the field as it is). A repeated key gives slot k its k-th line.

namespace {

// The cells a source may have sorted the lines of a table's records to.
template <class R>
const TTempletKeyCells* CellsOf(std::span<const TTempletKey<R>>)
{
    return nullptr;
}
template <>
const TTempletKeyCells* CellsOf(std::span<const TTempletKey<TSprinkleEntry>> keys)
{
    return keys.data() == LayerKeys.data() ? &LayerKeyCells() : nullptr;
}

template <class R>
void ReadValue(const TTempletKey<R>& key, R& record, int slot, bool found, QStringView text)
{
    const bool useFixed = key.Default == TTempletDefault::Fixed;
    switch (key.Kind) {
    case TTempletKind::Float: {
        float value = 0;
        if (found && ParseTempletFloat(text, value))
            key.SetFloat(record, slot, value);
        else if (useFixed)
            key.SetFloat(record, slot, static_cast<float>(key.DefaultNumber));
        return;
    }
    case TTempletKind::Text:
    case TTempletKind::Path:
        if (found)
            key.SetText(record, slot,
                        (key.MaxChars > 0 && text.size() > key.MaxChars ? text.first(key.MaxChars) : text).toString());
        else if (useFixed)
            key.SetText(record, slot, QString());
        return;
    default: {
        bool ok = false;
        std::int64_t value = 0;
        if (found) {
            int parsed = 0;
            ok = DelphiStrToInt(text, parsed);
            value = parsed;
        }
        if (!ok && !useFixed)
            return;
        if (!ok)
            value = static_cast<std::int64_t>(key.DefaultNumber);
        else if (key.Kind == TTempletKind::Bool)
            value = value != 0 ? 1 : 0;
        else if (key.Kind == TTempletKind::FontStyle)
            value = UnpackFontStyle(static_cast<std::int32_t>(value));
        key.SetNumber(record, slot, value);
        return;
    }
    }
}

template <class R>
void ReadKeys(const TTempletSource& source, const QString& prefix, std::span<const TTempletKey<R>> keys, R& record,
              bool loopOnly = false)
{
    // Lines the source sorted to this record as it read the file: no names.
    const TTempletKeyCells* cells = CellsOf(keys);
    if (const int* lines = cells ? source.SortedLines(*cells, prefix) : nullptr) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const TTempletKey<R>& key = keys[k];
            if (loopOnly && !key.InLoop)
                continue;
            const int slotCount = key.UsedSlots(record);
            for (int slot = 0; slot < slotCount; ++slot) {
                const int line = lines[cells->Cell(k, slot)];
                ReadValue(key, record, slot, line >= 0, line >= 0 ? source.LineValue(line) : QStringView());
            }
        }
        return;
    }
    QString name = prefix;
    name.reserve(prefix.size() + 48);
    for (const TTempletKey<R>& key : keys) {
        if (loopOnly && !key.InLoop)
            continue;
        const int slotCount = key.UsedSlots(record);
        for (int slot = 0; slot < slotCount; ++slot) {
            name.truncate(prefix.size());
            key.AppendName(name, slot);
            QString text;
            const bool found = source.Find(name, key.Repeat ? slot : -1, text);
            ReadValue(key, record, slot, found, text);
        }
    }
}

}  // namespace

void ReadLayerKeys(const TTempletSource& source, const QString& prefix, TSprinkleEntry& layer, bool loopOnly)
{
    ReadKeys(source, prefix, LayerKeys, layer, loopOnly);
}
void ReadSceneItemKeys(const TTempletSource& source, const QString& prefix, TSceneItem& item)
{
    ReadKeys(source, prefix, SceneItemKeys, item);
}
void ReadParticleItemKeys(const TTempletSource& source, const QString& prefix, TParticleItem& item)
{
    ReadKeys(source, prefix, ParticleItemKeys, item);
}
void ReadMusicKeys(const TTempletSource& source, const QString& prefix, TMusicRow& row)
{
    ReadKeys(source, prefix, MusicKeys, row);
}
void ReadPlaybackRowKeys(const TTempletSource& source, const QString& prefix, TPlaybackRow& row)
{
    ReadKeys(source, prefix, PlaybackRowKeys, row);
}
void ReadMaskRowKeys(const TTempletSource& source, const QString& prefix, TMaskRow& row)
{
    ReadKeys(source, prefix, MaskRowKeys, row);
}
void ReadPhotoTextKeys(const TTempletSource& source, TTempletPhotoTexts& texts)
{
    ReadKeys(source, QString(), PhotoTextKeys, texts);
}
void ReadPhotoTextControlKeys(const TTempletSource& source, TWizardSettings& settings)
{
    ReadKeys(source, QString(), PhotoTextControlTempletKeys, settings);
}
void ReadAddSceneKeys(const TTempletSource& source, const QString& prefix, TAddSceneRcd& scene)
{
    ReadKeys(source, prefix, AddSceneKeys, scene);
}
