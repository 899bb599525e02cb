/*
 * Loads a template's keys into the document and the wizard settings that the caller hands over in
 * the context. LoadTemplet drives the steps in a fixed order: page controls, music and photo rows,
 * then the layers, whose captions are turned into files and whose dead entries are dropped, then
 * the scene size and the scenes and particles built with it. The steps share one result that
 * gathers warnings and one path context that remembers the user's answers. Drawing, asking and
 * building go through optional hooks in the context, each tested before it is called.
 */
#include "templates/TempletReader.h"

#include "enhanced/EnhancedTables.h"
#include "enhanced/SprinkleEditing.h"
#include "templates/TempletFile.h"
#include "templates/TempletRepetition.h"
#include "enhanced/WizardWindowSize.h"
#include "album/PathMacros.h"
#include "album/Settings.h"
#include "platform/Folders.h"
#include "scenes/SceneCombination.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

using S = TWizardSettings;

QString Num(long long v)
{
    return QString::number(v);
}

bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(LocalPathText(path)).isFile();
}

// A count from the template cut to the room there is, with the warning.
int CutCount(int count, int room, const QString& what, TTempletLoadResult& result)
{
    // With room for 10, a count of 12 gives 10 and a warning; a negative count gives 0 without
    // one.
    if (count > room) {
        result.Warnings.append(TempletCountCutText(what, count, room));
        return room;
    }
    return std::max(0, count);
}

// Page controls: each from its key, the present value as the default. As
// with the controls themselves, only a changed value runs the page's rules
// (checking a checked radio button again does nothing).
void ReadPageControls(const TTempletIni& ini, TWizardSettings& settings)
{
    // The setters run page rules that may alter other controls, so each present value is read only
    // when its key's turn comes, not gathered beforehand.
    for (const TSettingKey* key : PageWalkKeys(settings.Mode())) {
        const QString name = QString::fromLatin1(key->Name);
        // A control the template does not name keeps its value, and its rules do not run.
        if (!ini.Exists(name))
            continue;
        switch (key->Kind) {
        case TSettingKind::Radio:
        case TSettingKind::Check:
            if (const bool v = ini.Bool(name, settings.*key->BoolMember); v != settings.*key->BoolMember)
                settings.SetChecked(key->BoolMember, v);
            break;
        case TSettingKind::Spin:
            if (const int v = ini.Int(name, settings.*key->IntMember); v != settings.*key->IntMember)
                settings.SetValue(key->IntMember, v);
            break;
        case TSettingKind::Color: {
            // The colour passes through int both ways, because the template stores it as a number.
            const auto v = static_cast<TColor>(ini.Int(name, static_cast<int>(settings.*key->ColorMember)));
            if (v != settings.*key->ColorMember)
                settings.SetColor(key->ColorMember, v);
            break;
        }
        case TSettingKind::Edit:
            if (const QString v = ini.Text(name, settings.*key->TextMember); v != settings.*key->TextMember)
                settings.SetText(key->TextMember, v);
            break;
        case TSettingKind::Combo: {
            const QString text = ini.Text(name, QString());
            const TComboState& combo = settings.*key->ComboMember;
            // Without a fixed item list the combo takes the text as it stands, an empty one
            // included.
            if (key->Items.empty()) {
                if (text != combo.Text)
                    settings.SetComboText(key->ComboMember, text);
                break;
            }
            // A fixed list keeps its selection when the text is none of its items.
            for (std::size_t i = 0; i < key->Items.size(); ++i)
                if (QString::fromUtf8(key->Items[i]).compare(text, Qt::CaseInsensitive) == 0) {
                    // With the items None and Fade and index 0 selected, the text "fade" selects
                    // index 1; the first match ends the search, even when it is already selected.
                    if (static_cast<int>(i) != combo.ItemIndex)
                        settings.SetComboIndex(key->ComboMember, static_cast<int>(i));
                    break;
                }
            break;
        }
        }
    }
}

QString KeyName(const TTempletSingleKey& key)
{
    return QString::fromLatin1(key.Name);
}

void ReadMusic(const TTempletIni& ini, TEnhancedDocument& document, const TTempletPathContext& paths,
               TTempletLoadResult& result)
{
    const int count = CutCount(ini.Int(KeyName(MusicCountKey), 0), TempletMusicMax, QStringLiteral("music files"),
                               result);
    // A template without music leaves the present list alone; only a positive count replaces it.
    if (count <= 0)
        return;
    document.Lv2.clear();
    for (int i = 0; i < count; ++i) {
        TMusicRow row;
        ReadMusicKeys(ini, MusicPrefix + Num(i), row);
        row.Path = ResolveTempletPath(row.Path, paths);
        // The entry names a folder and a file name; the file is looked for
        // (and asked about) like every other file a template names.
        if (!row.Caption.isEmpty() && !IsFile(row.MusicFile())) {
            const QString found = ResolveTempletPath(row.MusicFile(), paths);
            // ResolveTempletPath also returns a name it could not find, so the row is rebuilt only
            // from a file that exists. The lyrics are carried over, since the new row is made from
            // the music file.
            if (IsFile(found))
                row = MusicRowForFile(LocalPathText(found), row.Lyrics);
        }
        // Music the user did not locate cannot go into the album: it leaves
        // the list with its lyrics, and the user is told rather than finding
        // the album silent.
        if (!row.Caption.isEmpty() && !IsFile(row.MusicFile())) {
            result.Warnings.append(MusicLeftOutText(LocalPathText(row.MusicFile())));
            continue;
        }
        // Resolved after the test above, so the user is not asked for the lyrics of music that was
        // just left out. An entry with an empty caption skips both music tests and is kept.
        row.Lyrics = ResolveTempletPath(row.Lyrics, paths);
        document.Lv2.push_back(row);
    }
}

// Fills the playback and mask rows of photos already in the album and adds none: a template with
// 12 photos applied to an album of 5 fills 5 rows. Returns that number for the photo info step
// that follows.
int ReadPhotoRows(const TTempletIni& ini, TEnhancedDocument& document, const std::function<int(const QString&)>& mask)
{
    const int applied =
        std::clamp(ini.Int(KeyName(PhotoCountKey), 0), 0, static_cast<int>(document.LV1.size()));
    for (int i = 0; i < applied; ++i)
        ReadPlaybackRowKeys(ini, PhotoPrefix + Num(i), document.LV1[static_cast<std::size_t>(i)]);
    // The mask list may be shorter than the photo list, so it has its own bound.
    for (int i = 0; i < applied && i < static_cast<int>(document.LV3.size()); ++i) {
        TMaskRow& row = document.LV3[static_cast<std::size_t>(i)];
        ReadMaskRowKeys(ini, PhotoPrefix + Num(i), row);
        // The image index follows from the mask name just read, so it is set after the keys;
        // without a lookup it is 0.
        row.MaskImage = mask ? mask(row.Mask) : 0;
    }
    return applied;
}

// One layer into a zeroed slot: its keys, the keyframe count kept to the
// record's room, the mask through the path search, the timing delays.
void ReadLayer(const TTempletIni& ini, const QString& prefix, TSprinkleEntry& entry, bool repetition,
               const TTempletPathContext& paths, TTempletLoadResult& result)
{
    ReadLayerKeys(ini, prefix, entry, repetition);
    // Both ends are clamped, but only a count that is too large is reported. This happens before
    // SetLayerTimingDelays receives the record, so that call sees a count within the keyframe
    // room.
    if (entry.Rcd.StateCount > SprinkleStateMax || entry.Rcd.StateCount < 0) {
        if (entry.Rcd.StateCount > SprinkleStateMax)
            result.Warnings.append(TempletCountCutText(prefix + QStringLiteral(" keyframes"), entry.Rcd.StateCount,
                                                       SprinkleStateMax));
        entry.Rcd.StateCount = std::clamp(entry.Rcd.StateCount, 0, SprinkleStateMax);
    }
    const QString mask = entry.Rcd.MaskFile.Get();
    // The resolved path can be longer than the name in the template, so it is cut to 200
    // characters before it goes back into the record.
    if (!mask.isEmpty())
        entry.Rcd.MaskFile.Set(ResolveTempletPath(mask, paths).left(200));
    SetLayerTimingDelays(entry.Rcd);
}

// The template's own layers, each read into a zeroed slot.
int ReadLayers(const TTempletIni& ini, TEnhancedDocument& document, const QString& templateFolder,
               const TTempletPathContext& paths, TTempletLoadResult& result)
{
    const int count = CutCount(ini.Int(KeyName(SprinkleCountKey), 0), SprinkleMax, QStringLiteral("embellishments"),
                               result);
    // Unlike the music list, the layers are cleared even when the template holds none.
    document.ClearLayers();
    for (int n = 0; n < count; ++n) {
        // A new entry for each layer, so no value carries over from the one before.
        TSprinkleEntry entry;
        ReadLayer(ini, SprinklePrefix + Num(n), entry, false, paths, result);
        if (entry.Rcd.isVideo) {
            const QString url = entry.Rcd.VideoUrl.Get();
            // A video address without a drive letter that is no file as it stands is taken as
            // relative to the template's folder. The length is tested first because url[1] needs
            // two characters.
            if ((url.size() < 2 || url[1] != QLatin1Char(':')) && !IsFile(url))
                entry.Rcd.VideoUrl.Set((templateFolder + url).left(255));
        }
        document.AddLayer(entry);
    }
    // The caller keeps this number to tell the template's own layers from the repeated ones added
    // behind them.
    return count;
}

// The layer list: captions resolved (the template's own layers), generated
// pictures made, sizes and list pictures from the files.
void RebuildLayerRows(TEnhancedDocument& document, int ownLayers, const QString& templateFolder,
                      TTempletLoadContext& context)
{
    // The trailing slash matters: file names are appended to this text directly.
    const QString embellishment = context.Paths.ProgramFolder + QStringLiteral("Embellishment/");
    const int total = document.SprinkleCount();
    const int photos = document.PhotoCount();
    QHash<QString, QImage> icons;   // templates use one picture for many layers
    if (context.Progress)
        context.Progress(0, total);
    for (int n = 1; n <= total; ++n) {
        if (context.Progress)
            context.Progress(n, total);
        TSprinkleEntry& layer = document.Layer(n);
        // Own layers come first in the list, so the position alone tells them apart. Captions of
        // the repeated layers are resolved later, in RemoveMissingLayers.
        if (n <= ownLayers)
            layer.Caption = ResolveTempletPath(layer.Caption, context.Paths);
        const QString lower = layer.Caption.toLower();
        if (lower.contains(QLatin1String("autotext:"))) {
            const QString spec = layer.Caption.left(AutoTextMaxChars);
            // The caption with the text's description is replaced by what the hook returns;
            // without a hook the shortened description stays.
            layer.Caption = context.CreateAutoText ? context.CreateAutoText(spec) : spec;
        }
        // The caption is put in lower case again because the automatic text step may just have
        // replaced it. The layer number goes along with the caption.
        if (layer.Caption.toLower().contains(QLatin1String("|addmask:")) && context.CreateMaskBmp)
            layer.Caption = context.CreateMaskBmp(layer.Caption, n);
        // The marker stays in the caption for RemoveMissingLayers; a layer about to go needs
        // neither size nor picture.
        if (layer.Caption == MustDeleteCaption)
            continue;
        layer.Icon = QImage();
        // "Photo #" has 7 characters, so the longer length guarantees something after it to read
        // as the number.
        if (layer.Caption.size() > 7 && IsPhotoCaption(layer.Caption)) {
            const int v = layer.Caption.mid(7).toInt();
            if (photos > 0 && context.PhotoThumbnail) {
                // Photo numbers count from 1 and wrap around the album. With 3 photos, number 5
                // gives (4 % 3 + 3) % 3 = 1, the second photo. Number 0, which unreadable text
                // also yields, gives (-1 + 3) % 3 = 2, the last one; adding photos keeps the index
                // from going negative.
                const int photo = ((v - 1) % photos + photos) % photos;
                const QImage thumbnail = context.PhotoThumbnail(photo);
                if (!thumbnail.isNull())
                    layer.Icon = thumbnail.scaled(LayerIconSize, LayerIconSize);
            }
            // An album photo is no file, so the size and picture lookup below is skipped.
            continue;
        }
        // Two blanks stand in for a caption that is too short, so file[1] below exists; the
        // caption itself is not changed.
        QString file = layer.Caption.size() < 2 ? QStringLiteral("  ") : layer.Caption;
        if (file[1] != QLatin1Char(':') && !file.startsWith(QLatin1Char('/'))) {
            // The template's folder is tried before the program's. A file found there goes into
            // the caption with its full path, while an "Embellishment" file keeps its short name
            // there and uses the full path only for the size and picture.
            if (IsFile(templateFolder + file)) {
                file = LocalPathText(templateFolder + file);
                layer.Caption = file;
            } else if (IsFile(embellishment + file)) {
                file = embellishment + LocalPathText(file);
            }
        }
        const QString local = LocalPathText(file);
        // A file that cannot be found gets size 0 here; whether its layer stays is decided in
        // RemoveMissingLayers.
        layer.Rcd.Size = IsFile(local) ? GetFileSize32(local) : 0;
        const auto known = icons.constFind(local);
        // The picture is made once per path and shared through the cache, so a second layer with
        // the same file does not read it again.
        layer.Icon = known != icons.cend() ? *known : *icons.insert(local, LayerFileIcon(local));
    }
    if (context.ProgressEnd)
        context.ProgressEnd();
}

// Layers whose file stays missing (and automatic texts that named a missing
// photo) are removed as the delete command removes them.
void RemoveMissingLayers(TEnhancedDocument& document, TTempletLoadContext& context)
{
    const QString embellishment = context.Paths.ProgramFolder + QStringLiteral("Embellishment/");
    // The count is read again on each pass because deleting shortens the list.
    for (int n = 1; n <= document.SprinkleCount();) {
        TSprinkleEntry& layer = document.Layer(n);
        bool remove = layer.Caption == MustDeleteCaption;
        if (!remove) {
            // Repeated layers get their first search here. For own layers it is a second one, and
            // the answers kept for this load prevent a second question.
            layer.Caption = ResolveTempletPath(layer.Caption, context.Paths);
            const QString& c = layer.Caption;
            if (IsFullTempletPath(c))
                remove = !IsFile(c);
            else
                remove = c.size() < 8 && !IsFile(embellishment + c);
        }
        // After a removal n stands still, because the next layer has moved into that position;
        // advancing would skip it.
        if (remove)
            DeleteSprinkle(document, n, PrivateTempFolder());
        else
            ++n;
    }
}

// A page media path: resolved, else the program's or the template's folder.
QString PageMediaPath(const QString& text, const QString& templateFolder, const TTempletPathContext& paths)
{
    const QString resolved = ResolveTempletPath(text, paths);
    // An empty text means no media is chosen; with a folder put in front it would no longer look
    // empty.
    if (resolved.isEmpty() || IsFile(resolved))
        return resolved;
    // The program's folder wins when both hold the file. If neither does, the name goes back as
    // resolved, so the page still shows what the template asked for.
    for (const QString& folder : {paths.ProgramFolder, templateFolder})
        if (IsFile(folder + resolved))
            return LocalPathText(folder + resolved);
    return resolved;
}

// The caption's text effect: the item the template names, the first when the
// list has no such item; the page then draws the caption with it, as when the
// user picks it, and the package and videos take that picture.
void SelectTextEffect(const TTempletIni& ini, TWizardSettings& settings, const TTempletLoadContext& context)
{
    // Without a list there is nothing to select, and index 0 below would be out of range.
    if (context.TextEffects.isEmpty())
        return;
    const QString wanted = ini.Text(QStringLiteral("Cb3"), settings.Cb3.Text);
    // Stays 0, the first effect, when no name matches; upper and lower case are not told apart.
    int index = 0;
    for (qsizetype i = 0; i < context.TextEffects.size(); ++i)
        if (context.TextEffects[i].compare(wanted, Qt::CaseInsensitive) == 0) {
            index = static_cast<int>(i);
            break;
        }
    settings.SetComboText(&S::Cb3, context.TextEffects[index]);
    settings.SetComboIndex(&S::Cb3, index);
    // Runs even when the selection did not change, and only after both text and index are set.
    if (context.TextEffectChosen)
        context.TextEffectChosen();
}

void ReadScenes(const TTempletIni& ini, TTempletLoadContext& context, QSize reference, TTempletLoadResult& result)
{
    // Two limits apply, the template format's and the size of the caller's array; the smaller
    // keeps the loop inside SceneList.
    const int room = std::min(TempletSceneMax, context.SceneListSize);
    const int count = CutCount(ini.Int(KeyName(SceneCountKey), 0), room, QStringLiteral("ready-made scenes"), result);
    // Tested after the count is cut, so a warning about too many scenes is given even when the
    // caller has no list to fill.
    if (!context.SceneList || !context.SceneListCount)
        return;
    *context.SceneListCount = count;
    int photo = 0;
    for (int i = 0; i < count; ++i) {
        TSceneItem& item = context.SceneList[i];
        ReadSceneItemKeys(ini, ScenePrefix + Num(i), item);
        // The background, the frame and both particle files go through the same search; empty ones
        // are skipped so that no blank path is written.
        for (ShortStr<255>* path : {&item.Option.BkPic, &item.Option.Frame, &item.Option.BkParticleFilename,
                                    &item.Option.FrParticleFilename})
            if (!path->Get().isEmpty())
                path->Set(ResolveTempletPath(path->Get(), context.Paths));
        // A scene that needs more photos than the album offers is still read into the list but not
        // built: with photo at 0, one for 4 photos is not built for an album of 3.
        if (context.AlbumPhotoCount >= photo + item.Option.PicCnt && context.BuildScene)
            context.BuildScene(photo, item, reference);
    }
}

void ReadParticles(const TTempletIni& ini, TTempletLoadContext& context, QSize reference,
                   TTempletLoadResult& result)
{
    TEnhancedDocument& document = *context.Document;
    const int count = CutCount(ini.Int(KeyName(ParticleCountKey), 0), TempletParticleMax,
                               QStringLiteral("particle effects"), result);
    // The list is sized before reading, so a count of 0 empties it.
    document.ParticleList.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TParticleItem& item = document.ParticleList[static_cast<std::size_t>(i)];
        ReadParticleItemKeys(ini, ParticlePrefix + Num(i), item);
        item.Option.filename = ResolveTempletPath(item.Option.filename, context.Paths);
    }
    // The loop runs over a copy because the builder may append to document.ParticleList, which
    // could move its items and invalidate a loop over the list itself.
    const std::vector<TParticleItem> items = document.ParticleList;
    for (const TParticleItem& item : items)
        if (context.AddParticleItem)
            context.AddParticleItem(item, reference);
    // The list holds the template's items, whatever the builder appended.
    document.ParticleList = items;
}

// The additional scenes of both animations; what the slots were set to is
// chosen again on the pages, so the set flags are cleared.
void ReadAddScenes(const TTempletIni& ini, TEnhancedDocument& document, TWizardSettings& settings)
{
    ReadAddSceneKeys(ini, StartAddScenePrefix, document.PTAddScene);
    ReadAddSceneKeys(ini, EndAddScenePrefix, document.PWAddScene);
    // The hint and selected entry of both list boxes fall back to their present values when the
    // template has no such keys.
    settings.ListBox1Hint = ini.Text(KeyName(AddSceneTailKeys[0]), settings.ListBox1Hint);
    settings.ListBox1ItemIndex = ini.Int(KeyName(AddSceneTailKeys[1]), settings.ListBox1ItemIndex);
    settings.ListBox2Hint = ini.Text(KeyName(AddSceneTailKeys[2]), settings.ListBox2Hint);
    settings.ListBox2ItemIndex = ini.Int(KeyName(AddSceneTailKeys[3]), settings.ListBox2ItemIndex);
    for (TAddSceneRcd* block : {&document.PTAddScene, &document.PWAddScene}) {
        std::fill(std::begin(block->TextSet), std::end(block->TextSet), std::uint8_t{0});
        std::fill(std::begin(block->_3DPhotoSet), std::end(block->_3DPhotoSet), std::uint8_t{0});
    }
}

// Largest lyrics size a template may give: a size from a damaged or foreign
// file must not make every frame's text layout enormous.
constexpr int LyricFontSizeMax = 1000;

// The video's lyrics font where the template holds it; a template without
// it leaves the font as it is.
void ReadLyricFont(const TTempletIni& ini, TDocumentFont& font)
{
    font.Name = ini.Text(KeyName(LyricFontKeys[0]), font.Name);
    const int size = ini.Int(KeyName(LyricFontKeys[1]), font.Size);
    // Sizes from 1 to 1000 are taken; 0, a negative size or 1001 leaves the present size.
    if (size > 0 && size <= LyricFontSizeMax)
        font.Size = size;
    font.Color = static_cast<TColor>(ini.Int(KeyName(LyricFontKeys[2]), static_cast<int>(font.Color)));
    // Tested for existence first: the default 0 would otherwise replace the present style in
    // templates that hold none.
    if (ini.Exists(KeyName(LyricFontKeys[3])))
        SetFontStyle(font, UnpackFontStyle(ini.Int(KeyName(LyricFontKeys[3]), 0)));
}

}  // namespace

QString TempletCountCutText(const QString& what, int count, int room)
{
    // The arguments fill the markers in order, and the last fills both %3. With 120, "music files"
    // and 100 it reads: The template holds 120 music files, more than the 100 an album can hold;
    // only the first 100 are loaded.
    return QStringLiteral("The template holds %1 %2, more than the %3 an album can hold; only the first %3 are "
                          "loaded.")
        .arg(count)
        .arg(what)
        .arg(room);
}

// Finds a mask's image by its caption, ignoring case. The loop does not stop at a match, so the
// last of equal captions wins: for A, B, b with firstImage 10, the name B gives 12. No match gives
// 0.
int MaskImageIndex(const QStringList& captions, const QString& name, int firstImage)
{
    const QString wanted = name.toLower();
    int found = 0;
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (captions[i].toLower() == wanted)
            found = firstImage + static_cast<int>(i);
    return found;
}

TTempletLoadResult LoadTemplet(const QString& fileName, TTempletLoadContext& context)
{
    TTempletLoadResult result;
    // Without a document or settings nothing is touched, not even CurrentTemplateFile, and the
    // result is empty.
    if (!context.Document || !context.Settings)
        return result;
    TEnhancedDocument& document = *context.Document;
    TWizardSettings& settings = *context.Settings;
    // Set before the first step that resolves a path, because ResolveTempletPath looks beside this
    // file.
    CurrentTemplateFile = fileName;
    // Each missing file is asked about once in a load, however many steps
    // look for it.
    context.Paths.Answers = std::make_shared<QHash<QString, QString>>();
    const TTempletIni ini(fileName);
    // Made absolute so that captions built from it do not depend on the working folder; later
    // steps append names to it directly.
    const QString templateFolder = ExtractFilePath(QFileInfo(fileName).absoluteFilePath());
    const TWizardMode mode = settings.Mode();

    ReadPageControls(ini, settings);
    ReadMusic(ini, document, context.Paths, result);
    const int applied = ReadPhotoRows(ini, document, context.MaskIndex);
    ApplyPhotoInfoLoop(ini, document, applied, context.MaskIndex);

    // Taken before the repeated layers are added, since RebuildLayerRows uses it as the border
    // between own and added layers.
    result.OwnLayers = ReadLayers(ini, document, templateFolder, context.Paths, result);
    // Repeated layers are read by the same ReadLayer, with the repetition flag set, so the
    // keyframe limit, mask search and timing apply to them too.
    AddRepeatedLayers(
        ini, document, context.AlbumPhotoCount,
        [&](const QString& prefix, TSprinkleEntry& layer) { ReadLayer(ini, prefix, layer, true, context.Paths, result); },
        result.Warnings);

    // Photo texts: the styles are cleared first, so a missing flag is off.
    TTempletPhotoTexts texts = PhotoTextsOf(document, settings);
    // The texts are read into a separate structure filled from the present state, and reach the
    // document and settings only through ApplyPhotoTexts.
    ReadPhotoTextKeys(ini, texts);
    ApplyPhotoTexts(texts, document, settings);
    ReadPhotoTextControlKeys(ini, settings);
    // Has to run before RemoveMissingLayers: it turns automatic texts and added masks into
    // pictures. The other way round, their descriptions would be searched for as file names and
    // the user asked to locate them.
    RebuildLayerRows(document, result.OwnLayers, templateFolder, context);
    RemoveMissingLayers(document, context);
    // Runs after the removal, so it works on the layers that remain.
    ContinueAnchoredLayers(ini, document, context.AlbumPhotoCount, context.PhotoThumbnail, result.Warnings);

    settings.SetText(&S::Edit2, PageMediaPath(settings.Edit2, templateFolder, context.Paths));
    SelectTextEffect(ini, settings, context);
    settings.SetText(&S::Edit3, PageMediaPath(settings.Edit3, templateFolder, context.Paths));
    settings.SetText(&S::Edit4, PageMediaPath(settings.Edit4, templateFolder, context.Paths));
    settings.SetText(&S::Edit7, PageMediaPath(settings.Edit7, templateFolder, context.Paths));

    // The screensaver has its own message key; the other modes share the second.
    QString tip = ini.Text(KeyName(ReadOnlySingleKeys[mode == TWizardMode::Screensaver ? 0 : 1]),
                           QString());
    if (!tip.isEmpty() && context.Inform) {
        static const QRegularExpression br(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption);
        // The message may hold <br> in upper or lower case; each becomes a line break, so
        // "One<BR>Two" shows on two lines.
        context.Inform(tip.replace(br, QStringLiteral("\n")));
    }
    // This key can only switch CheckBox23 off: text other than "1" does so, while "1" leaves the
    // box as the page controls set it.
    if (ini.Text(KeyName(ReadOnlySingleKeys[2]), QString::fromLatin1(ReadOnlySingleKeys[2].DefaultText)) != QLatin1String("1"))
        settings.SetChecked(&S::CheckBox23, false);

    const bool video = mode == TWizardMode::Video;
    // Only the exact text "16:9" counts as wide; other text selects the other ratio.
    const bool wide = ini.Text(KeyName(ReadOnlySingleKeys[3]), QString::fromLatin1(ReadOnlySingleKeys[3].DefaultText)) == QLatin1String("16:9");
    const QSize chosen = AspectRatioReferenceSize(!wide, video, context.ScaleFor2160P, context.Screen);
    // Width and height named in the template win; the size that follows from the ratio is only the
    // default.
    result.SceneWindowWidth = ini.Int(KeyName(ReadOnlySingleKeys[4]), chosen.width());
    result.SceneWindowHeight = ini.Int(KeyName(ReadOnlySingleKeys[5]), chosen.height());
    if (ini.Bool(KeyName(AskForBiLiKey), false) && context.AskAspectRatio) {
        const int answer = context.AskAspectRatio();
        // Answer 1 selects the ratio that is not wide, 2 the wide one. With another answer, such
        // as a closed question, the template's size stays and AspectRatioChosen is not set.
        if (answer == 1 || answer == 2) {
            result.AspectRatioChosen = true;
            const QSize reference = AspectRatioReferenceSize(answer == 1, video, context.ScaleFor2160P, context.Screen);
            // Two sizes follow from one answer: the reference size goes into the result for
            // building scenes, the window size into the page's spin controls.
            const QSize window = AspectRatioWindowSize(answer == 1, video, context.ScaleFor2160P, context.Screen);
            result.SceneWindowWidth = reference.width();
            result.SceneWindowHeight = reference.height();
            settings.SetValue(&S::SpinEdit1, window.width());
            settings.SetValue(&S::SpinEdit2, window.height());
        }
    }

    // Scenes and particles both take the final size, so they have to follow the aspect ratio
    // question.
    ReadScenes(ini, context, QSize(result.SceneWindowWidth, result.SceneWindowHeight), result);
    ReadParticles(ini, context, QSize(result.SceneWindowWidth, result.SceneWindowHeight), result);
    ReadAddScenes(ini, document, settings);
    ReadLyricFont(ini, document.LyricFont);

    // Overrides whatever the template's page controls chose for this mode.
    if (mode == TWizardMode::Screensaver)
        settings.SetChecked(&S::Rb6, true);
    settings.SetText(&S::Edit13, ResolveTempletPath(settings.Edit13, context.Paths));
    settings.SetText(&S::Edit14, ResolveTempletPath(settings.Edit14, context.Paths));
    // Applies only to equal values above 10: 15 and 15 set both combos, 10 and 10 or 15 and 20
    // leave them.
    if (settings.SpinEdit23 == settings.SpinEdit22 && settings.SpinEdit22 > 10) {
        settings.SetComboIndex(&S::ComboBox19, 0);
        settings.SetComboIndex(&S::ComboBox20, 2);
    }

    const QString embellishment = context.Paths.ProgramFolder + QStringLiteral("Embellishment/");
    for (int n = 1; n <= document.SprinkleCount(); ++n) {
        TSprinkleEntry& layer = document.Layer(n);
        // A short name found only in the template's folder becomes a full path, so the layer no
        // longer depends on which template is current. "Embellishment" names stay short. An empty
        // caption is left alone, because the folder by itself is no file.
        if (!IsFullTempletPath(layer.Caption) && !IsFile(embellishment + layer.Caption) &&
            IsFile(templateFolder + layer.Caption))
            layer.Caption = LocalPathText(templateFolder + layer.Caption);
    }
    for (TComboState S::*combo : {&S::ComboBox21, &S::ComboBox22, &S::ComboBox23, &S::ComboBox28}) {
        const QString text = (settings.*combo).Text;
        // The same rule for four combos whose text may name a file; texts of one or two characters
        // are not treated as file names.
        if (text.size() > 2 && !IsFullTempletPath(text) && !IsFile(embellishment + text) &&
            IsFile(templateFolder + text))
            settings.SetComboText(combo, LocalPathText(templateFolder + text));
    }
    // Reported in one go at the end, in the order the steps added them; the caller also gets them
    // in the result.
    if (context.Warn)
        for (const QString& w : result.Warnings)
            context.Warn(w);
    return result;
}
