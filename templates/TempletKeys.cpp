/*
 * Describes the records of a template as tables of keys and writes records by walking them. Each
 * entry joins a key name and kind to a default, a number of slots and accessor functions for one
 * field; the reading side walks the same tables, so one entry serves both directions. Opt gathers
 * the options, Key derives the accessors from the field's type, and WriteKeys hands entry after
 * entry to WriteKey, which formats the value for the writer. The order of a table is the order of
 * its lines in the file, and some entries depend on earlier ones. The cell index and the
 * conversions between document fonts and template records are here as well.
 */
#include "templates/TempletKeys.h"

#include "album/Settings.h"
#include "templates/TempletFile.h"
#include "enhanced/WizardSettings.h"

#include <charconv>
#include <type_traits>
#include <vector>
#include <utility>

namespace {

using K = TTempletKind;

// The options of one table entry, set by chained calls: Fixed(1).Loop().
struct Opt {
    // Current leaves the field as it was when the key is missing or unreadable; Fixed replaces it.
    TTempletDefault Default = TTempletDefault::Current;
    // Used with Fixed for numbers. A text field with Fixed becomes empty, whatever the number,
    // which is why text entries simply pass 0.
    double Number = 0;
    int Slots = 1;
    // Neighbouring entries with the same group other than 0 are written together, slot by slot.
    // Zero keeps an entry on its own.
    int Group = 0;
    const char* const* Labels = nullptr;
    // The name is the same for each slot, and slot k reads the k-th line of that name.
    bool Repeat = false;
    // The path is written relative to the template's folder.
    bool Relative = false;
    bool ReadOnly = false;
    // Marks the fields that a layer read with loopOnly set takes; it skips the others.
    bool InLoop = false;
    // Longest text the reader passes on, in QChar units; 0 means no cut here, though Key fills in
    // a limit for ShortStr fields.
    int MaxChars = 0;

    // The setters return a changed copy, so calls can be chained on a temporary such as Cur()
    // without touching a shared value.
    Opt Loop() const { Opt o = *this; o.InLoop = true; return o; }
    Opt Rel() const { Opt o = *this; o.Relative = true; return o; }
    Opt Max(int chars) const { Opt o = *this; o.MaxChars = chars; return o; }
    // Sets the count and the group together: leaving out the group resets it to 0.
    Opt Slot(int slotCount, int group = 0) const { Opt o = *this; o.Slots = slotCount; o.Group = group; return o; }
    Opt Named(const char* const* labels) const { Opt o = *this; o.Labels = labels; return o; }
    Opt Repeated() const { Opt o = *this; o.Repeat = true; return o; }
};
constexpr Opt Cur() { return {}; }
constexpr Opt Fixed(double value)
{
    Opt o;
    o.Default = TTempletDefault::Fixed;
    o.Number = value;
    return o;
}

// Zero marks a type that is no ShortStr, which makes the assertion in Key stop the build for a
// field type without accessors.
template <class T>
struct ShortStrSize : std::integral_constant<int, 0> {};
template <int N>
struct ShortStrSize<ShortStr<N>> : std::integral_constant<int, N> {};

// An entry whose field Ref(record, slot) returns; the accessors follow the
// field's type: integers (and flags and colours), float, QString, ShortStr.
template <class R, auto Ref>
TTempletKey<R> Key(const char* pattern, K kind, const Opt& o = {})
{
    using T = std::remove_reference_t<decltype(Ref(std::declval<R&>(), 0))>;
    TTempletKey<R> key{pattern, kind};
    key.Default = o.Default;
    key.DefaultNumber = o.Number;
    key.Slots = o.Slots;
    key.Group = o.Group;
    key.Labels = o.Labels;
    key.Repeat = o.Repeat;
    key.Relative = o.Relative;
    key.ReadOnly = o.ReadOnly;
    key.InLoop = o.InLoop;
    key.MaxChars = o.MaxChars;
    // Ref is a template argument, so these lambdas capture nothing. One Ref taking a mutable
    // record serves both directions; the getters cast const away to call it but only read through
    // the result.
    if constexpr (std::is_same_v<T, float>) {
        key.GetFloat = [](const R& r, int k) { return Ref(const_cast<R&>(r), k); };
        key.SetFloat = [](R& r, int k, float v) { Ref(r, k) = v; };
    } else if constexpr (std::is_same_v<T, bool>) {
        // bool is an integral type as well, so its branch has to stand before the general one to
        // be chosen.
        key.GetNumber = [](const R& r, int k) -> std::int64_t { return Ref(const_cast<R&>(r), k) ? 1 : 0; };
        key.SetNumber = [](R& r, int k, std::int64_t v) { Ref(r, k) = v != 0; };
    } else if constexpr (std::is_integral_v<T>) {
        key.GetNumber = [](const R& r, int k) -> std::int64_t { return Ref(const_cast<R&>(r), k); };
        // The number is narrowed to the field's type and not clamped: 300 put into an unsigned
        // 8-bit field becomes 44.
        key.SetNumber = [](R& r, int k, std::int64_t v) { Ref(r, k) = static_cast<T>(v); };
    } else if constexpr (std::is_same_v<T, QString>) {
        key.GetText = [](const R& r, int k) { return Ref(const_cast<R&>(r), k); };
        key.SetText = [](R& r, int k, const QString& v) { Ref(r, k) = v; };
    } else {
        static_assert(ShortStrSize<T>::value > 0, "a field the templates cannot store");
        // An explicit Max wins; otherwise the capacity N of the ShortStr becomes the limit.
        if (!key.MaxChars)
            key.MaxChars = ShortStrSize<T>::value;
        key.GetText = [](const R& r, int k) { return Ref(const_cast<R&>(r), k).Get(); };
        // Set for ShortStr fields alone. It lets WriteKey copy the stored bytes without decoding
        // and encoding them again.
        key.GetBytes = [](const R& r, int k) { return Ref(const_cast<R&>(r), k).Bytes(); };
        key.SetText = [](R& r, int k, const QString& v) { Ref(r, k).Set(v); };
    }
    return key;
}

// The span copies nothing, so the array has to outlive it; the tables here are constants that last
// as long as the program.
template <class R, std::size_t N>
std::span<const TTempletKey<R>> Table(const std::array<TTempletKey<R>, N>& keys)
{
    return {keys.data(), keys.size()};
}

// ---- Family 2: music rows
template <auto M>
auto& MusicField(TMusicRow& r, int) { return r.*M; }
// M is the member pointer, so each field gets its own accessor functions at compile time and the
// entry needs no stored offset.
template <auto M>
TTempletKey<TMusicRow> MusicKey(const char* p, K kind, const Opt& o = Cur())
{
    return Key<TMusicRow, &MusicField<M>>(p, kind, o);
}
// Fixed on text empties a field whose key is missing, so a reused row keeps nothing of its former
// contents. The two paths are not marked relative and are written as they stand.
const auto musicKeys = std::array{
    MusicKey<&TMusicRow::Caption>("File", K::Text, Fixed(0)),
    MusicKey<&TMusicRow::Path>("Path", K::Path, Fixed(0)),
    MusicKey<&TMusicRow::Lyrics>("LRC", K::Path, Fixed(0)),
};

// ---- Family 3: photo rows
template <auto M>
auto& PlaybackField(TPlaybackRow& r, int) { return r.*M; }
// These columns are text in the row and are stored as such, with no number parsing on either side.
// A missing key leaves the column alone.
template <auto M>
TTempletKey<TPlaybackRow> PlaybackKey(const char* p)
{
    return Key<TPlaybackRow, &PlaybackField<M>>(p, K::Text);
}
// Key names and field names differ here: Scaling is stored as "ZoomValue" and ShowTM as
// "ShowTime". The string is what files contain, so a renamed field must keep its old string or
// existing templates lose the value.
const auto playbackKeys = std::array{
    PlaybackKey<&TPlaybackRow::Duration>("Time"),
    PlaybackKey<&TPlaybackRow::ShowEffect>("ShowEff"),
    PlaybackKey<&TPlaybackRow::HideEffect>("HideEff"),
    PlaybackKey<&TPlaybackRow::ShowTM>("ShowTime"),
    PlaybackKey<&TPlaybackRow::HideTM>("HideTime"),
    PlaybackKey<&TPlaybackRow::Scaling>("ZoomValue"),
};
auto& MaskField(TMaskRow& r, int) { return r.Mask; }
// A row contributes a single line, yet goes through the same walk as the large tables.
const auto maskKeys = std::array{Key<TMaskRow, &MaskField>("Mask", K::Text)};

// ---- Family 4: ready-made scenes
auto& SceneIdField(TSceneItem& r, int) { return r.SceneIndex; }
template <auto M>
auto& SceneField(TSceneItem& r, int) { return r.Option.*M; }
// Reaches through the item into its Option record; the scene's ID lies in the item itself and
// therefore has an accessor of its own.
template <auto M>
TTempletKey<TSceneItem> SceneKey(const char* p, K kind, const Opt& o = Cur())
{
    return Key<TSceneItem, &SceneField<M>>(p, kind, o);
}
using SO = TSceneOption;
// No entry has a fixed default, so whatever the caller put into the item before the read survives
// for missing keys. The three file names are relative to the template, which lets a folder be
// moved as a whole. Names are matched as spelled, "FrParticelMaxRcValue" included.
const auto sceneKeys = std::array{
    Key<TSceneItem, &SceneIdField>("ID", K::Int),
    SceneKey<&SO::PicCnt>("PicCnt", K::Int),
    SceneKey<&SO::UseBkPic>("UseBkPic", K::Bool),
    SceneKey<&SO::BkPic>("BkPic", K::Path, Cur().Rel()),
    SceneKey<&SO::UseFrame>("UseFrame", K::Bool),
    SceneKey<&SO::Frame>("Frame", K::Path, Cur().Rel()),
    SceneKey<&SO::Set1Value>("Set1Value", K::Int),
    SceneKey<&SO::Set2Checked>("Set2Checked", K::Bool),
    SceneKey<&SO::UseBkParticle>("UseBkParticle", K::Bool),
    SceneKey<&SO::BkParticleType>("BkParticleType", K::Int),
    SceneKey<&SO::BkParticleFilename>("BkParticleFilename", K::Path, Cur().Rel()),
    SceneKey<&SO::BkParticleCnt>("BkParticleCnt", K::Int),
    SceneKey<&SO::UseFrParticle>("UseFrParticle", K::Bool),
    SceneKey<&SO::FrParticleType>("FrParticleType", K::Int),
    SceneKey<&SO::FrParticleFilename>("FrParticleFilename", K::Path, Cur().Rel()),
    SceneKey<&SO::FrParticleCnt>("FrParticleCnt", K::Int),
    SceneKey<&SO::FrParticleXRc>("FrParticleXRc", K::Bool),
    SceneKey<&SO::FrParticleYRc>("FrParticleYRc", K::Bool),
    SceneKey<&SO::FrParticleZRc>("FrParticleZRc", K::Bool),
    SceneKey<&SO::FrParticelMaxRcValue>("FrParticelMaxRcValue", K::Int),
    SceneKey<&SO::FrParticleRndRc>("FrParticleRndRc", K::Bool),
    SceneKey<&SO::FrParticleMoveChange>("FrParticleMoveChange", K::Bool),
    SceneKey<&SO::FrBackHide>("FrBackHide", K::Bool),
    SceneKey<&SO::BackColor>("BackColor", K::Color),
    SceneKey<&SO::BackColor2>("BackColor2", K::Color),
    SceneKey<&SO::DeskCor1>("DeskCor1", K::Color),
    SceneKey<&SO::DeskCor2>("DeskCor2", K::Color),
    SceneKey<&SO::DeskAlpha>("DeskAlpha", K::Int),
    SceneKey<&SO::BackType>("BackType", K::Int),
    SceneKey<&SO::RcSpeed>("RcSpeed", K::Int),
    SceneKey<&SO::Scene3DID>("Scene3DID", K::Int),
    SceneKey<&SO::ShowAllPhoto>("ShowAllPhoto", K::Bool),
    SceneKey<&SO::ShowStyle>("ShowStyle", K::Int),
    SceneKey<&SO::FrParticleVisible>("FrParticleVisible", K::Bool),
};

// ---- Family 5: stored particle effects
template <auto M>
auto& ParticleOwnField(TParticleItem& r, int) { return r.*M; }
// The particle's settings sit in the nested Option, while its type, times and memo belong to the
// item, hence two accessors and two entry builders.
template <auto M>
auto& ParticleField(TParticleItem& r, int) { return r.Option.*M; }
template <auto M>
TTempletKey<TParticleItem> ItemKey(const char* p, K kind)
{
    return Key<TParticleItem, &ParticleOwnField<M>>(p, kind);
}
template <auto M>
TTempletKey<TParticleItem> ParticleKey(const char* p, K kind, const Opt& o = Cur())
{
    return Key<TParticleItem, &ParticleField<M>>(p, kind, o);
}
using PI = TParticleItem;
using PO = TParticleOption;
// The item's own fields come first and its options follow. As with the scenes, missing keys keep
// the item's present values, so the caller has to prepare the item before reading.
const auto particleKeys = std::array{
    ItemKey<&PI::Type>("Type", K::Int),
    ItemKey<&PI::showtimeID>("showtimeID", K::Int),
    ItemKey<&PI::showtimeValue>("showtimeValue", K::Int),
    ItemKey<&PI::hidetimeID>("hidetimeID", K::Int),
    ItemKey<&PI::hidetimeValue>("hidetimeValue", K::Int),
    ItemKey<&PI::Memo>("Memo", K::Text),
    ParticleKey<&PO::filename>("filename", K::Path, Cur().Rel()),
    ParticleKey<&PO::LayerID>("LayerID", K::Int),
    ParticleKey<&PO::StartZoomX>("StartZoomX", K::Float),
    ParticleKey<&PO::StartZoomY>("StartZoomY", K::Float),
    ParticleKey<&PO::EndZoomX>("EndZoomX", K::Float),
    ParticleKey<&PO::EndZoomY>("EndZoomY", K::Float),
    ParticleKey<&PO::Cnt>("Cnt", K::Int),
    ParticleKey<&PO::Set>("Set", K::Int),
    ParticleKey<&PO::XRc1>("XRc1", K::Int),
    ParticleKey<&PO::YRc1>("YRc1", K::Int),
    ParticleKey<&PO::ZRc1>("ZRc1", K::Int),
    ParticleKey<&PO::XRc2>("XRc2", K::Int),
    ParticleKey<&PO::YRc2>("YRc2", K::Int),
    ParticleKey<&PO::ZRc2>("ZRc2", K::Int),
    ParticleKey<&PO::TimeLen>("TimeLen", K::Int),
    ParticleKey<&PO::RndTimeLen>("RndTimeLen", K::Int),
    ParticleKey<&PO::MoveLen>("MoveLen", K::Int),
    ParticleKey<&PO::RndZoom>("RndZoom", K::Bool),
    ParticleKey<&PO::ZoomChange>("ZoomChange", K::Bool),
    ParticleKey<&PO::RndAlpha>("RndAlpha", K::Bool),
    ParticleKey<&PO::StartAlpha>("StartAlpha", K::Int),
    ParticleKey<&PO::EndAlpha>("EndAlpha", K::Int),
    ParticleKey<&PO::RndXRc>("RndXRc", K::Bool),
    ParticleKey<&PO::RndYRc>("RndYRc", K::Bool),
    ParticleKey<&PO::RndZRc>("RndZRc", K::Bool),
    ParticleKey<&PO::RndMove>("RndMove", K::Bool),
    ParticleKey<&PO::RndPosLen>("RndPosLen", K::Int),
    ParticleKey<&PO::StartPos>("StartPos", K::Int),
    ParticleKey<&PO::StartPosRndLen>("StartPosRndLen", K::Int),
    ParticleKey<&PO::EndPos>("EndPos", K::Int),
    ParticleKey<&PO::EndPosRndLen>("EndPosRndLen", K::Int),
    ParticleKey<&PO::PartCnt>("PartCnt", K::Int),
    ParticleKey<&PO::AlphaChange>("AlphaChange", K::Bool),
};

// ---- Family 7: embellishment layers
template <auto M>
auto& RcdField(TSprinkleEntry& e, int) { return e.Rcd.*M; }
// The parentheses matter: without them the index would bind to the member pointer M instead of the
// array it selects.
template <auto M>
auto& RcdSlotField(TSprinkleEntry& e, int k) { return (e.Rcd.*M)[k]; }
// Here the slot picks a keyframe and M a field within it, the reverse of RcdSlotField, where M
// picks the array and the slot its element.
template <auto M>
auto& StateField(TSprinkleEntry& e, int k) { return e.Rcd.State[k].*M; }
// For fields of the entry outside its Rcd record, such as the caption and the memo.
template <auto M>
auto& EntryField(TSprinkleEntry& e, int) { return e.*M; }

template <auto M>
TTempletKey<TSprinkleEntry> L(const char* p, K kind, const Opt& o = Cur())
{
    return Key<TSprinkleEntry, &RcdField<M>>(p, kind, o);
}
// Slotted layer fields have no fixed default, so a missing slot key leaves that slot's value as it
// is.
template <auto M>
TTempletKey<TSprinkleEntry> LSlot(const char* p, K kind, int slotCount, int group)
{
    return Key<TSprinkleEntry, &RcdSlotField<M>>(p, kind, Cur().Slot(slotCount, group));
}
// Reads the count from the record being walked, so StateCount has to be in place before a keyframe
// entry is reached.
int KeyframeCount(const TSprinkleEntry& e) { return e.Rcd.StateCount; }
template <auto M>
TTempletKey<TSprinkleEntry> LState(const char* p, K kind)
{
    // Slots is the upper limit, for which names are prepared; the function set below narrows the
    // walk to the keyframes in use. Group 3 keeps the keyframes apart from the text slots (1) and
    // photo slots (2).
    auto key = Key<TSprinkleEntry, &StateField<M>>(p, kind, Cur().Slot(SprinkleStateMax, 3));
    key.SlotCount = &KeyframeCount;
    return key;
}
template <auto M>
TTempletKey<TSprinkleEntry> LEntry(const char* p, K kind, const Opt& o)
{
    return Key<TSprinkleEntry, &EntryField<M>>(p, kind, o);
}

using SR = TSprinkleRcd;
using SS = TSprinkleStateRcd;
using SE = TSprinkleEntry;
// The order matters to the reader as well: StateCount stands ahead of the State# entries, and its
// default of 0 means a template without it yields no keyframes. Fixed defaults give a missing key
// a working value, such as 1 for ZoomX, 100 for Alpha and 30 for the turning speeds. Group 1
// writes the seven text fields of slot 0, then those of slot 1, up to 56 lines; group 2 does so
// for the photo slots with 32 lines. Names must differ by more than case, or the sorting of layer
// lines is switched off.
const auto layerKeys = std::array{
    L<&SR::Size>("Size", K::Int, Fixed(0).Loop()),
    L<&SR::Ext>("Ext", K::Text, Cur().Loop()),
    L<&SR::Type>("Type", K::Int, Cur().Loop()),
    L<&SR::ShowCount>("ShowCount", K::Int, Cur().Loop()),
    L<&SR::PosX>("PosX", K::Int, Cur().Loop()),
    L<&SR::PosY>("PosY", K::Int, Cur().Loop()),
    L<&SR::AutoZoom>("AutoZoom", K::Bool, Cur().Loop()),
    L<&SR::AutoZoomEx>("AutoZoomEx", K::Bool, Cur().Loop()),
    L<&SR::ShowTime>("ShowTime", K::Int, Cur().Loop()),
    L<&SR::ShowTimeValue>("ShowTimeValue", K::Int, Cur().Loop()),
    L<&SR::HideTime>("HideTime", K::Int, Cur().Loop()),
    L<&SR::HideTimeValue>("HideTimeValue", K::Int, Cur().Loop()),
    L<&SR::ShowEff>("ShowEff", K::Int, Cur().Loop()),
    L<&SR::HideEff>("HideEff", K::Int, Cur().Loop()),
    L<&SR::ShowEffTM>("ShowEffTM", K::Int, Cur().Loop()),
    L<&SR::HideEffTM>("HideEffTM", K::Int, Cur().Loop()),
    L<&SR::ShowWithAlpha>("ShowWithAlpha", K::Bool, Cur().Loop()),
    L<&SR::ShowWithXRc>("ShowWithXRc", K::Bool, Cur().Loop()),
    L<&SR::ShowWithYRc>("ShowWithYRc", K::Bool, Cur().Loop()),
    L<&SR::ShowWithZRc>("ShowWithZRc", K::Bool, Cur().Loop()),
    L<&SR::HideWithAlpha>("HideWithAlpha", K::Bool, Cur().Loop()),
    L<&SR::HideWithXRc>("HideWithXRc", K::Bool, Cur().Loop()),
    L<&SR::HideWithYRc>("HideWithYRc", K::Bool, Cur().Loop()),
    L<&SR::HideWithZRc>("HideWithZRc", K::Bool, Cur().Loop()),
    L<&SR::ImgType>("ImgType", K::Int, Cur().Loop()),
    L<&SR::ImgW>("ImgW", K::Int, Cur().Loop()),
    L<&SR::ImgH>("ImgH", K::Int, Cur().Loop()),
    L<&SR::ImgTM>("ImgTM", K::Int, Cur().Loop()),
    L<&SR::SrcMode>("SrcMode", K::Int, Cur().Loop()),
    L<&SR::DstMode>("DstMode", K::Int, Cur().Loop()),
    L<&SR::PhotoID>("PhotoID", K::Int, Cur().Loop()),
    L<&SR::nCommand>("nCommand", K::Int, Cur().Loop()),
    L<&SR::Url>("Url", K::Text, Cur().Loop()),
    L<&SR::tmpfileid>("tmpfileid", K::Int, Cur().Loop()),
    L<&SR::AutoHide>("AutoHide", K::Bool, Cur().Loop()),
    LEntry<&SE::Caption>("Filename", K::Path, Fixed(0).Loop().Rel()),
    LEntry<&SE::ShowTimeText>("ShowTimeName", K::Text, Fixed(0)),
    LEntry<&SE::HideTimeText>("HideTimeName", K::Text, Fixed(0)),
    L<&SR::UrlV>("UrlV", K::Int, Cur().Loop()),
    L<&SR::HideOnMouseOut>("HideOnMouseOut", K::Bool, Cur().Loop()),
    L<&SR::HideOnMouseClick>("HideOnMouseClick", K::Bool, Cur().Loop()),
    L<&SR::ZoomX>("ZoomX", K::Float, Fixed(1).Loop()),
    L<&SR::ZoomY>("ZoomY", K::Float, Fixed(1).Loop()),
    L<&SR::Alpha>("Alpha", K::Int, Fixed(100).Loop()),
    L<&SR::ShowWithZ1>("ShowWithZ1", K::Bool, Cur().Loop()),
    L<&SR::ShowWithZ2>("ShowWithZ2", K::Bool, Cur().Loop()),
    L<&SR::HideWithZ1>("HideWithZ1", K::Bool, Cur().Loop()),
    L<&SR::HideWithZ2>("HideWithZ2", K::Bool, Cur().Loop()),
    L<&SR::XRc>("XRc", K::Int, Fixed(0).Loop()),
    L<&SR::YRc>("YRc", K::Int, Fixed(0).Loop()),
    L<&SR::ZRc>("ZRc", K::Int, Fixed(0).Loop()),
    L<&SR::XRcSpeed>("XRcSpeed", K::Int, Fixed(30).Loop()),
    L<&SR::YRcSpeed>("YRcSpeed", K::Int, Fixed(30).Loop()),
    L<&SR::ZRcSpeed>("ZRcSpeed", K::Int, Fixed(30).Loop()),
    L<&SR::UseMask>("UseMask", K::Bool, Cur().Loop()),
    L<&SR::MaskSize>("MaskSize", K::Int, Cur().Loop()),
    L<&SR::MaskFile>("MaskFile", K::Path, Cur().Loop()),
    L<&SR::LoopCnt>("LoopCnt", K::Int, Fixed(0).Loop()),
    L<&SR::LayerID>("LayerID", K::Int, Fixed(0).Loop()),
    L<&SR::isVideo>("isVideo", K::Bool, Fixed(0)),
    L<&SR::VideoUrl>("VideoUrl", K::Path, Cur().Rel()),
    LEntry<&SE::Memo>("Memo", K::Text, Fixed(0)),
    L<&SR::PosZ>("PosZ", K::Float),
    // The eight text slotCount, slot by slot.
    LSlot<&SR::FontName>("FontName#", K::Text, 8, 1),
    LSlot<&SR::Text>("Text#", K::Text, 8, 1),
    LSlot<&SR::FontCharset>("FontCharset#", K::Int, 8, 1),
    LSlot<&SR::FontColor>("FontColor#", K::Color, 8, 1),
    LSlot<&SR::TextDepth>("TextDepth#", K::Float, 8, 1),
    LSlot<&SR::TextReSet>("TextReSet#", K::Bool, 8, 1),
    LSlot<&SR::FontStyle>("FontStyle#", K::FontStyle, 8, 1),
    // The sixteen photo slotCount, slot by slot.
    LSlot<&SR::_3DPhotoID>("3DPhotoID#", K::Int, 16, 2),
    LSlot<&SR::_3DPhotoSet>("3DPhotoSet#", K::Bool, 16, 2),
    L<&SR::StateCount>("StateCount", K::Int, Fixed(0)),
    L<&SR::LoopStateS>("LoopStateS", K::Bool, Fixed(0)),
    L<&SR::ScaleByWindow>("ScaleByWindow", K::Bool, Fixed(0)),
    L<&SR::ScaleX>("ScaleX", K::Float),
    L<&SR::ScaleY>("ScaleY", K::Float),
    L<&SR::UseDy>("UseDy", K::Bool, Fixed(0)),
    L<&SR::DyBL>("DyBL", K::Int, Fixed(50)),
    // The keyframes below StateCount, keyframe by keyframe.
    LState<&SS::_Time>("State#_Time", K::Int),
    LState<&SS::_Alpha>("State#_Alpha", K::Int),
    LState<&SS::_XRc>("State#_XRc", K::Int),
    LState<&SS::_YRc>("State#_YRc", K::Int),
    LState<&SS::_ZRc>("State#_ZRc", K::Int),
    LState<&SS::_ScaleX>("State#_ScaleX", K::Float),
    LState<&SS::_ScaleY>("State#_ScaleY", K::Float),
    LState<&SS::_ScaleXByWnd>("State#_ScaleXByWnd", K::Float),
    LState<&SS::_ScaleYByWnd>("State#_ScaleYByWnd", K::Float),
    LState<&SS::_PosX>("State#_PosX", K::Int),
    LState<&SS::_PosY>("State#_PosY", K::Int),
    LState<&SS::_Tween>("State#_Tween", K::Bool),
    // Fields the keys above leave out: the effect points and the angles before
    // and after, the edge margin and the scene position.
    L<&SR::ShowPosX>("ShowPosX", K::Int),
    L<&SR::ShowPosY>("ShowPosY", K::Int),
    L<&SR::HidePosX>("HidePosX", K::Int),
    L<&SR::HidePosY>("HidePosY", K::Int),
    L<&SR::ShowXRc>("ShowXRc", K::Int),
    L<&SR::ShowYRc>("ShowYRc", K::Int),
    L<&SR::ShowZRc>("ShowZRc", K::Int),
    L<&SR::HideXRc>("HideXRc", K::Int),
    L<&SR::HideYRc>("HideYRc", K::Int),
    L<&SR::HideZRc>("HideZRc", K::Int),
    L<&SR::EdgeMargin>("EdgeMargin", K::Int),
    L<&SR::ScenePosX>("ScenePosX", K::Float),
    L<&SR::ScenePosY>("ScenePosY", K::Float),
};

// ---- Family 9: photo text fonts, kind by kind over Tit, Psz, Time, Memo
template <auto M>
auto& FontField(TTempletPhotoTexts& t, int k) { return t.Fonts[static_cast<std::size_t>(k)].*M; }
// The stroke colours are an array beside the fonts, indexed by the same four kinds.
auto& StrokeField(TTempletPhotoTexts& t, int k) { return t.Stroke[static_cast<std::size_t>(k)]; }
// Slot is applied last, so the group is 0 and each key is written for the four kinds before the
// next key starts. The default set by the caller is kept.
template <auto M>
TTempletKey<TTempletPhotoTexts> FontKey(const char* p, K kind, const Opt& o = Cur())
{
    return Key<TTempletPhotoTexts, &FontField<M>>(p, kind, o.Slot(4).Named(PhotoTextLabels));
}
using DF = TDocumentFont;
// The style flags fall back to off, so a template that names a font without them clears bold and
// the rest. Font name, size, colour and stroke keep their present values instead.
const auto photoTextKeys = std::array{
    Key<TTempletPhotoTexts, &StrokeField>("Photo#FrameColor", K::Color, Cur().Slot(4).Named(PhotoTextLabels)),
    FontKey<&DF::Name>("Photo#FontName", K::Text),
    FontKey<&DF::Size>("Photo#FontSize", K::Int),
    FontKey<&DF::Color>("Photo#FontColor", K::Color),
    FontKey<&DF::Bold>("Photo#FontBold", K::Bool, Fixed(0)),
    FontKey<&DF::Italic>("Photo#FontItalic", K::Bool, Fixed(0)),
    FontKey<&DF::Underline>("Photo#FontUnderline", K::Bool, Fixed(0)),
    FontKey<&DF::StrikeOut>("Photo#FontStrikeout", K::Bool, Fixed(0)),
};

// ---- Family 10: photo text controls; values go through the settings' own
// setters so the rules that tie controls together hold after a read.
using WS = TWizardSettings;
// Reading the index is direct, but storing it goes through SetComboIndex with the member pointer,
// so the settings object knows which control changed.
template <auto M>
TTempletKey<WS> ComboIndexKey(const char* name)
{
    TTempletKey<WS> key{name, K::Int};
    key.GetNumber = [](const WS& s, int) -> std::int64_t { return (s.*M).ItemIndex; };
    key.SetNumber = [](WS& s, int, std::int64_t v) { s.SetComboIndex(M, static_cast<int>(v)); };
    return key;
}
// The number is reduced to a truth value on both sides, and the store goes through SetChecked.
template <auto M>
TTempletKey<WS> CheckKey(const char* name)
{
    TTempletKey<WS> key{name, K::Bool};
    key.GetNumber = [](const WS& s, int) -> std::int64_t { return s.*M ? 1 : 0; };
    key.SetNumber = [](WS& s, int, std::int64_t v) { s.SetChecked(M, v != 0); };
    return key;
}
// Like the two builders above, with SetValue as the way in.
template <auto M>
TTempletKey<WS> SpinKey(const char* name)
{
    TTempletKey<WS> key{name, K::Int};
    key.GetNumber = [](const WS& s, int) -> std::int64_t { return s.*M; };
    key.SetNumber = [](WS& s, int, std::int64_t v) { s.SetValue(M, static_cast<int>(v)); };
    return key;
}
// A missing key makes no setter call, as the default is Current. For keys that are present the
// setters run in table order, so moving an entry changes the order in which the controls are set.
// Two combo boxes are stored under a name ending in "Index", unlike the other eight.
const auto photoTextControlKeys = std::array{
    ComboIndexKey<&WS::ComboBox11>("ComboBox11"),
    ComboIndexKey<&WS::ComboBox12>("ComboBox12"),
    ComboIndexKey<&WS::ComboBox13>("ComboBox13"),
    ComboIndexKey<&WS::ComboBox14>("ComboBox14"),
    ComboIndexKey<&WS::ComboBox15>("ComboBox15"),
    ComboIndexKey<&WS::ComboBox16>("ComboBox16"),
    ComboIndexKey<&WS::ComboBox17>("ComboBox17"),
    ComboIndexKey<&WS::ComboBox18>("ComboBox18"),
    ComboIndexKey<&WS::ComboBox19>("ComboBox19Index"),
    ComboIndexKey<&WS::ComboBox20>("ComboBox20Index"),
    CheckKey<&WS::CheckBox31>("CheckBox31"),
    CheckKey<&WS::CheckBox32>("CheckBox32"),
    CheckKey<&WS::CheckBox33>("CheckBox33"),
    CheckKey<&WS::CheckBox34>("CheckBox34"),
    SpinKey<&WS::SpinEdit14>("SpinEdit14"),
    SpinKey<&WS::SpinEdit15>("SpinEdit15"),
    SpinKey<&WS::SpinEdit16>("SpinEdit16"),
    SpinKey<&WS::SpinEdit17>("SpinEdit17"),
};

// ---- Family 11: additional scenes, every key once per slot
template <auto M>
auto& AddSlotField(TAddSceneRcd& r, int k) { return (r.*M)[k]; }
// For the two counts, which exist once per scene and are not repeated.
template <auto M>
auto& AddField(TAddSceneRcd& r, int) { return r.*M; }
// The patterns hold no "#", so the slots share one name and only the position of a line tells them
// apart. Each slot must therefore be written, even an empty one: leaving one out would shift the
// later ones down.
template <auto M>
TTempletKey<TAddSceneRcd> AddSlot(const char* p, K kind, int slotCount, int group)
{
    return Key<TAddSceneRcd, &AddSlotField<M>>(p, kind, Cur().Slot(slotCount, group).Repeated());
}
using AS = TAddSceneRcd;
// The eight text entries are written for slot 0, then for slot 1 and so on, 64 lines; the three
// photo entries give 48 and the two counts 2, so 114 lines a scene. The text of slot 2 is the
// third "Text" line, occurrence 2 in the reader.
const auto addSceneKeys = std::array{
    AddSlot<&AS::FontName>("FontName", K::Text, 8, 1),
    AddSlot<&AS::FontStyle>("FontStyle", K::FontStyle, 8, 1),
    AddSlot<&AS::FontCharSet>("FontCharSet", K::Int, 8, 1),
    AddSlot<&AS::FontColor>("FontColor", K::Color, 8, 1),
    AddSlot<&AS::Text>("Text", K::Text, 8, 1),
    AddSlot<&AS::TextSet>("TextSet", K::Bool, 8, 1),
    AddSlot<&AS::TextDepth>("TextDepth", K::Float, 8, 1),
    AddSlot<&AS::TextName>("TextName", K::Text, 8, 1),
    AddSlot<&AS::PhotoID>("PhotoID", K::Int, 16, 2),
    AddSlot<&AS::_3DPhotoSet>("3DPhotoSet", K::Bool, 16, 2),
    AddSlot<&AS::PhotoName>("PhotoName", K::Text, 16, 2),
    Key<TAddSceneRcd, &AddField<&AS::_3DSetCnt>>("3DSetCnt", K::Int),
    Key<TAddSceneRcd, &AddField<&AS::_3DPhotoSetCnt>>("3DPhotoSetCnt", K::Int),
};

// ---- Writing
// The key names of a table, slot by slot, built once: the walk writes
// hundreds of thousands of lines for a large document.
template <class R>
std::vector<std::vector<QByteArray>> KeyNames(std::span<const TTempletKey<R>> keys)
{
    // The outer index is the entry's place in the table and the inner one the slot. Names are made
    // for the full Slots, not for the slots a record uses, because the list is shared by records
    // with different counts.
    std::vector<std::vector<QByteArray>> names;
    names.reserve(keys.size());
    for (const TTempletKey<R>& key : keys) {
        std::vector<QByteArray> slotNames;
        for (int slot = 0; slot < key.Slots; ++slot)
            slotNames.push_back(key.Name(slot).toLatin1());
        names.push_back(std::move(slotNames));
    }
    return names;
}

template <class R>
void WriteKey(TqzFastIniWrite& writer, const QByteArray& prefix, const TTempletKey<R>& key, const QByteArray& name,
              const R& record, int slot, QByteArray& ident)
{
    // Such an entry is still known to the reading side but produces no line.
    if (key.ReadOnly)
        return;
    // One buffer serves the whole walk: it is cut back to the prefix and the next name appended.
    // "Sprinkle12" with "PosX" gives "Sprinkle12PosX", and the next entry replaces just the
    // "PosX".
    ident.truncate(prefix.size());
    ident.append(name);
    char buffer[32];
    switch (key.Kind) {
    case K::Bool:
        writer.WriteBytes(ident, key.GetNumber(record, slot) ? QByteArrayView("1") : QByteArrayView("0"));
        return;
    case K::Int:
    case K::Color: {
        // Colours share the signed 32-bit form of integers, so 0xFFFFFFFF is written as -1. The
        // longest such number has 11 characters and fits the buffer.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer,
                                       static_cast<std::int32_t>(key.GetNumber(record, slot))).ptr;
        writer.WriteBytes(ident, QByteArrayView(buffer, end - buffer));
        return;
    }
    case K::FontStyle: {
        // The record keeps one bit per flag and the file one byte per flag, so style 3, bold and
        // italic, is written as 16777216 + 65536 = 16842752.
        const std::int32_t packed = PackFontStyle(static_cast<std::uint8_t>(key.GetNumber(record, slot)));
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, packed).ptr;
        writer.WriteBytes(ident, QByteArrayView(buffer, end - buffer));
        return;
    }
    case K::Float:
        // The call fills the buffer and returns the length of the view over it, so the text is
        // complete before WriteBytes sees it.
        writer.WriteBytes(ident, QByteArrayView(buffer, TempletFloatChars(key.GetFloat(record, slot), buffer)));
        return;
    case K::Text:
    case K::Path:
        break;
    }
    // Bytes held by the record go out unchanged. A relative path cannot take this way, since it
    // has to be reworked as text first.
    if (key.GetBytes && !key.Relative) {
        writer.WriteBytes(ident, key.GetBytes(record, slot));
        return;
    }
    QString value = key.GetText(record, slot);
    // The base is the writer's target file, so Init must have named it before records are written.
    if (key.Relative)
        value = MakeRelativePath(writer.FileName(), value);
    writer.WriteBytes(ident, TempletEncode(value));
}

template <class R>
void WriteKeys(TqzFastIniWrite& writer, const QString& prefixText, std::span<const TTempletKey<R>> keys,
               const std::vector<std::vector<QByteArray>>& names, const R& record)
{
    const QByteArray prefix = prefixText.toLatin1();
    QByteArray ident = prefix;
    ident.reserve(prefix.size() + 40);
    std::size_t i = 0;
    while (i < keys.size()) {
        // The run from i to end is either one entry or a group. Entries A and B in a group with
        // two slots come out as A0, B0, A1, B1; without a group they come out as A0, A1, B0, B1.
        const TTempletKey<R>& first = keys[i];
        std::size_t end = i + 1;
        if (first.Group != 0)
            while (end < keys.size() && keys[end].Group == first.Group)
                ++end;
        // The first entry decides the count for the whole run, so members of a group must have
        // equal slot counts; a shorter one would be indexed past its names.
        const int slotCount = first.UsedSlots(record);
        for (int slot = 0; slot < slotCount; ++slot)
            for (std::size_t j = i; j < end; ++j)
                WriteKey(writer, prefix, keys[j], names[j][static_cast<std::size_t>(slot)], record, slot, ident);
        i = end;
    }
}

}  // namespace

std::size_t qHash(TTempletKeyText key, std::size_t seed) noexcept
{
    // Keys are ASCII; ASCII letters hash without case.
    std::size_t h = 1469598103934665603ull ^ seed;
    // Lowering the letters before mixing gives "PosX" and "posx" the same hash, which a lookup
    // without regard to case depends on: keys that compare equal must hash equally.
    for (QChar c : key.Text) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u = static_cast<char16_t>(u + 32);
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

void TTempletKeyCells::Index(std::vector<QString> names)
{
    // The names are stored before the loop because the keys are made over the stored strings. An
    // entry's position in the list becomes its cell number.
    names_ = std::move(names);
    index_.reserve(static_cast<qsizetype>(names_.size()));
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const TTempletKeyText key{names_[i]};
        // Two names that differ only in case cannot have a cell each, so the table is marked
        // unusable and its lines are then found by name.
        if (index_.contains(key))
            usable_ = false;
        index_.insert(key, static_cast<int>(i));
    }
}

const std::span<const TTempletKey<TMusicRow>> MusicKeys = Table(musicKeys);
const std::span<const TTempletKey<TPlaybackRow>> PlaybackRowKeys = Table(playbackKeys);
const std::span<const TTempletKey<TMaskRow>> MaskRowKeys = Table(maskKeys);
const std::span<const TTempletKey<TSceneItem>> SceneItemKeys = Table(sceneKeys);
const std::span<const TTempletKey<TParticleItem>> ParticleItemKeys = Table(particleKeys);
// The reader recognises the layer table by the address of this span's data, so a copy of the table
// would be read by name instead of through sorted lines.
const std::span<const TTempletKey<TSprinkleEntry>> LayerKeys = Table(layerKeys);
const std::span<const TTempletKey<TTempletPhotoTexts>> PhotoTextKeys = Table(photoTextKeys);
const std::span<const TTempletKey<TWizardSettings>> PhotoTextControlTempletKeys = Table(photoTextControlKeys);
const std::span<const TTempletKey<TAddSceneRcd>> AddSceneKeys = Table(addSceneKeys);

// One object, built at the first call, for the whole program. TTempletIni compares its address to
// check that a caller means the same cell layout, so it must not be returned by value.
const TTempletKeyCells& LayerKeyCells()
{
    static const TTempletKeyCells cells(LayerKeys);
    return cells;
}

// Gathers the four fonts and stroke colours in the order title, Psz, time, memo that the table's
// slots use. Call it before a read as well: keys that are missing leave the record alone, so it
// has to start from the present values or ApplyPhotoTexts would put blanks over them.
TTempletPhotoTexts PhotoTextsOf(const TEnhancedDocument& document, const TWizardSettings& settings)
{
    TTempletPhotoTexts texts;
    texts.Fonts = {document.PhotoTitFont, document.PhotoPszFont, document.PhotoTimeFont, document.PhotoMemoFont};
    texts.Stroke = {settings.Label105Tag, settings.Label106Tag, settings.Label112Tag, settings.Label118Tag};
    return texts;
}

// The counterpart of PhotoTextsOf. The indexes must keep the same order, or a font would land on
// another kind of text.
void ApplyPhotoTexts(const TTempletPhotoTexts& texts, TEnhancedDocument& document, TWizardSettings& settings)
{
    document.PhotoTitFont = texts.Fonts[0];
    document.PhotoPszFont = texts.Fonts[1];
    document.PhotoTimeFont = texts.Fonts[2];
    document.PhotoMemoFont = texts.Fonts[3];
    settings.Label105Tag = texts.Stroke[0];
    settings.Label106Tag = texts.Stroke[1];
    settings.Label112Tag = texts.Stroke[2];
    settings.Label118Tag = texts.Stroke[3];
}

// The prefix carries the layer's number, and the reader sorts a line by it. The key names are
// built at the first call and reused for later layers, so a document with many layers pays for
// them once; the other write functions below do the same for their tables.
void WriteLayerKeys(TqzFastIniWrite& writer, const QString& prefix, const TSprinkleEntry& layer)
{
    static const auto names = KeyNames(LayerKeys);
    WriteKeys(writer, prefix, LayerKeys, names, layer);
}
void WriteSceneItemKeys(TqzFastIniWrite& writer, const QString& prefix, const TSceneItem& item)
{
    static const auto names = KeyNames(SceneItemKeys);
    WriteKeys(writer, prefix, SceneItemKeys, names, item);
}
void WriteParticleItemKeys(TqzFastIniWrite& writer, const QString& prefix, const TParticleItem& item)
{
    static const auto names = KeyNames(ParticleItemKeys);
    WriteKeys(writer, prefix, ParticleItemKeys, names, item);
}
void WriteMusicKeys(TqzFastIniWrite& writer, const QString& prefix, const TMusicRow& row)
{
    static const auto names = KeyNames(MusicKeys);
    WriteKeys(writer, prefix, MusicKeys, names, row);
}
void WritePlaybackRowKeys(TqzFastIniWrite& writer, const QString& prefix, const TPlaybackRow& row)
{
    static const auto names = KeyNames(PlaybackRowKeys);
    WriteKeys(writer, prefix, PlaybackRowKeys, names, row);
}
void WriteMaskRowKeys(TqzFastIniWrite& writer, const QString& prefix, const TMaskRow& row)
{
    static const auto names = KeyNames(MaskRowKeys);
    WriteKeys(writer, prefix, MaskRowKeys, names, row);
}
// There is one set of these keys in a template, so no prefix is needed and the labels tell the
// four kinds apart.
void WritePhotoTextKeys(TqzFastIniWrite& writer, const TTempletPhotoTexts& texts)
{
    static const auto names = KeyNames(PhotoTextKeys);
    WriteKeys(writer, QString(), PhotoTextKeys, names, texts);
}
// Also without a prefix: the control names stand as they are in the section and share it with the
// lines written through the other calls.
void WritePhotoTextControlKeys(TqzFastIniWrite& writer, const TWizardSettings& settings)
{
    static const auto names = KeyNames(PhotoTextControlTempletKeys);
    WriteKeys(writer, QString(), PhotoTextControlTempletKeys, names, settings);
}
// The repeated keys rely on the prefix to separate scenes. Writing two scenes under one prefix
// would append the second one's lines to the slots of the first, and the reader would not reach
// them.
void WriteAddSceneKeys(TqzFastIniWrite& writer, const QString& prefix, const TAddSceneRcd& scene)
{
    static const auto names = KeyNames(AddSceneKeys);
    WriteKeys(writer, prefix, AddSceneKeys, names, scene);
}

// Folds the four separate switches into the bit form that PackFontStyle takes; bold with
// strike-out gives 1 + 8 = 9.
std::uint8_t FontStyleOf(const TDocumentFont& font)
{
    return static_cast<std::uint8_t>((font.Bold ? FontBold : 0) | (font.Italic ? FontItalic : 0) |
                                     (font.Underline ? FontUnderline : 0) | (font.StrikeOut ? FontStrikeOut : 0));
}

// The reverse of FontStyleOf. It assigns the four switches outright, so a flag absent from the
// style is turned off and not left as it was; style 0 gives a plain font.
void SetFontStyle(TDocumentFont& font, std::uint8_t style)
{
    font.Bold = (style & FontBold) != 0;
    font.Italic = (style & FontItalic) != 0;
    font.Underline = (style & FontUnderline) != 0;
    font.StrikeOut = (style & FontStrikeOut) != 0;
}
