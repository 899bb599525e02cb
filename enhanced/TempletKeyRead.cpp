/*
 * Fills the wizard's records from a template source with one generic walk, ReadKeys, which each
 * public reader calls with its own key table and record type. The table entry decides the key's
 * name, slot count, value kind, default and setter, so a further key of a known kind needs a table
 * entry and no code here. The source is asked for one line at a time, and nothing is kept between
 * calls.
 */
#include "enhanced/TempletKeys.h"

#include "enhanced/TempletFile.h"
#include "enhanced/TempletIni.h"
#include "enhanced/WizardSettings.h"
#include "platform/DelphiStrToInt.h"

// The read walks over the key tables: a key that is there gives its value by
// the reading rules (numbers in decimal or "0x", Booleans not 0, floats with
// "." or ",", font styles unpacked, texts cut to what the field keeps); a
// missing key or one that is no number gives the entry's default (Current
// leaves the field as it is). A repeated key gives slot k its k-th line.

namespace {

// The record must hold its current values on entry: an entry whose default is not Fixed leaves its
// field alone when nothing usable is read. With loopOnly, entries not marked InLoop are passed
// over, defaults included.
template <class R>
void ReadKeys(const TTempletSource& source, const QString& prefix, std::span<const TTempletKey<R>> keys, R& record,
              bool loopOnly = false)
{
    // One buffer serves every name: the prefix stays and only the tail is replaced, which spares
    // an allocation per key while the tail fits into 48 characters.
    QString name = prefix;
    name.reserve(prefix.size() + 48);
    for (const TTempletKey<R>& key : keys) {
        if (loopOnly && !key.InLoop)
            continue;
        // Asked with the record as the earlier entries have left it, so the order of the table can
        // matter.
        const int slotCount = key.UsedSlots(record);
        const bool useFixed = key.Default == TTempletDefault::Fixed;
        for (int slot = 0; slot < slotCount; ++slot) {
            name.truncate(prefix.size());
            key.AppendName(name, slot);
            QString text;
            const bool found = source.Find(name, key.Repeat ? slot : -1, text);
            switch (key.Kind) {
            case TTempletKind::Float: {
                float value = 0;
                if (found && ParseTempletFloat(text, value))
                    key.SetFloat(record, slot, value);
                else if (useFixed)
                    key.SetFloat(record, slot, static_cast<float>(key.DefaultNumber));
                break;
            }
            case TTempletKind::Text:
            case TTempletKind::Path:
                // A key that is there with an empty value stores empty text and does not fall back
                // on the default. A MaxChars of 0 means no cut.
                if (found)
                    key.SetText(record, slot,
                                key.MaxChars > 0 && text.size() > key.MaxChars ? text.left(key.MaxChars) : text);
                else if (useFixed)
                    key.SetText(record, slot, QString());
                break;
            default: {
                bool ok = false;
                std::int64_t value = 0;
                if (found) {
                    // The smallest 32-bit integer stands for "no number". It is a legal value too,
                    // so its decimal text is compared apart: "abc" leaves ok false, "-2147483648"
                    // sets it.
                    constexpr int none = -2147483647 - 1;
                    const int parsed = DelphiStrToIntDef(text, none);
                    ok = parsed != none || text.trimmed() == QLatin1String("-2147483648");
                    value = parsed;
                }
                if (!ok && !useFixed)
                    break;
                // The default goes in as the table has it, neither brought to 0 or 1 nor unpacked,
                // so the table must hold the field's own form.
                if (!ok)
                    value = static_cast<std::int64_t>(key.DefaultNumber);
                else if (key.Kind == TTempletKind::Bool)
                    value = value != 0 ? 1 : 0;
                else if (key.Kind == TTempletKind::FontStyle)
                    value = UnpackFontStyle(static_cast<std::int32_t>(value));
                key.SetNumber(record, slot, value);
                break;
            }
            }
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
