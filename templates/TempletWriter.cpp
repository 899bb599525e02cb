/*
 * Turns the wizard's state into the keys of one ini section and saves them as a template.
 * SaveTempletFile drives it: it turns away a write-protected target, passes each family to its key
 * writer and calls Save last, whose result decides its own. Layer pictures that are temporary
 * files are copied beside the template on the way, and the document's own captions are changed to
 * name the copies.
 */
#include "templates/TempletWriter.h"

#include "album/Settings.h"
#include "templates/TempletFile.h"
#include "templates/TempletKeys.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/TickCount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Which controls are stored, and in what order, depends on the wizard's mode. A key's kind decides
// which of its member pointers is followed, so a table entry has to carry the pointer its kind
// reads here.
void WritePageControls(TqzFastIniWrite& writer, const TWizardSettings& s)
{
    const QString section = TempletSection;
    for (const TSettingKey* key : PageWalkKeys(s.Mode())) {
        const QString name = QString::fromLatin1(key->Name);
        switch (key->Kind) {
        case TSettingKind::Radio:
        case TSettingKind::Check:
            writer.WriteBool(section, name, s.*(key->BoolMember));
            break;
        case TSettingKind::Spin:
            writer.WriteInteger(section, name, s.*(key->IntMember));
            break;
        case TSettingKind::Color:
            // Stored as a signed number, so a value with its top bit set comes out negative.
            writer.WriteInteger(section, name, static_cast<std::int32_t>(s.*(key->ColorMember)));
            break;
        case TSettingKind::Edit:
            writer.WriteString(section, name, s.*(key->TextMember));
            break;
        case TSettingKind::Combo:
            // A combo box is kept by its text, not by its position in the list.
            writer.WriteString(section, name, (s.*(key->ComboMember)).Text);
            break;
        }
    }
}

QString Numbered(const QString& prefix, int index)
{
    return prefix + QString::number(index);
}

// Entries of a list a template keeps: at most max, with a warning when more.
int Kept(int count, int max, const char* what, const TTempletWriteHooks& hooks)
{
    if (count <= max)
        return count;
    if (hooks.Warning)
        hooks.Warning(TempletListCutText(QString::fromLatin1(what), max));
    // Callers write this result as the count key and loop up to it, so the count and the entries
    // agree.
    return max;
}

}  // namespace

QString TempletReadOnlyText(const QString& fileName)
{
    return QStringLiteral("The file \"") + fileName +
           QStringLiteral("\" exists, and set the read-only attribute, and cannot be replaced. ");
}

QString TempletListCutText(const QString& what, int kept)
{
    return QStringLiteral("Only the first %1 %2 are saved in the template.").arg(kept).arg(what);
}

bool CheckIsTextBmp(const QString& fileName, QString& newName, const QString& templateFile)
{
    // Set before the first test, so each early return leaves the caller with the name it passed
    // in.
    newName = fileName;
    if (fileName.isEmpty() || !TempFileList().contains(fileName, Qt::CaseInsensitive))
        return false;
    const QFileInfo templ(templateFile);
    // The complete base name drops only the last suffix, so a template x.y.ini gets the folder
    // x.y.files. The mkpath below also succeeds when the folder is already there.
    const QString folder = templ.absolutePath() + QLatin1Char('/') + templ.completeBaseName() + QStringLiteral(".files");
    if (!QDir().mkpath(folder))
        return false;
    const QFileInfo source(fileName);
    QString target = folder + QLatin1Char('/') + source.fileName();
    if (QFileInfo::exists(target)) {
        const QString ext = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
        // With cap.bmp taken, the copy becomes cap(5000).bmp at tick 5000; a name without a suffix
        // gets no dot.
        target = folder + QLatin1Char('/') + source.completeBaseName() + QLatin1Char('(') +
                 QString::number(GetTickCount()) + QLatin1Char(')') + ext;
    }
    if (QFileInfo::exists(target))
        return false;   // never overwrite
    // Success is judged by the target being there afterwards, not by what copy returns.
    QFile::copy(fileName, target);
    if (!QFileInfo::exists(target))
        return false;
    newName = target;
    return true;
}

bool SaveTempletFile(const QString& fileName, TEnhancedDocument& document, const TWizardSettings& settings,
                     std::span<const TSceneItem> scenes, const TTempletWriteHooks& hooks, QString& errorText)
{
    errorText.clear();
    const QFileInfo target(fileName);
    // A target that does not exist yet passes. The test comes before the layer loop, so a refusal
    // leaves no copied pictures or changed captions behind.
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner)) {
        errorText = TempletReadOnlyText(fileName);
        return false;
    }
    const auto progress = [&hooks](int position, int maximum) {
        if (hooks.Progress)
            hooks.Progress(position, maximum);
    };
    const auto processEvents = [&hooks] {
        if (hooks.ProcessEvents)
            hooks.ProcessEvents();
    };
    const QString section = TempletSection;

    TqzFastIniWrite writer;
    writer.Init(fileName);
    writer.DiskFree = hooks.DiskFree;
    writer.Warning = hooks.Warning;

    // Family 1: the page controls.
    WritePageControls(writer, settings);

    // Family 2: music.
    writer.WriteInteger(section, QString::fromLatin1(MusicCountKey.Name), static_cast<int>(document.Lv2.size()));
    for (std::size_t i = 0; i < document.Lv2.size(); ++i)
        WriteMusicKeys(writer, Numbered(MusicPrefix, static_cast<int>(i)), document.Lv2[i]);

    // Family 3: the photo rows, then the masks.
    const int photoRows = static_cast<int>(document.LV1.size());
    writer.WriteInteger(section, QString::fromLatin1(PhotoCountKey.Name), photoRows);
    progress(0, photoRows);
    for (int i = 0; i < photoRows; ++i) {
        WritePlaybackRowKeys(writer, Numbered(PhotoPrefix, i), document.LV1[static_cast<std::size_t>(i)]);
        progress(i + 1, photoRows);
        // The interface may run here while the row count is already fixed, so the caller has to
        // keep the document, settings and scenes unchanged until the save returns.
        processEvents();
    }
    const int maskRows = static_cast<int>(document.LV3.size());
    progress(0, maskRows);
    // Masks share the photo prefix, so the playback and mask keys of one row stand under the same
    // number.
    for (int i = 0; i < maskRows; ++i) {
        WriteMaskRowKeys(writer, Numbered(PhotoPrefix, i), document.LV3[static_cast<std::size_t>(i)]);
        progress(i + 1, maskRows);
    }

    // Family 4: ready-made scenes.
    const int sceneCount = Kept(static_cast<int>(scenes.size()), SceneListMax, "scenes", hooks);
    writer.WriteInteger(section, QString::fromLatin1(SceneCountKey.Name), sceneCount);
    for (int i = 0; i < sceneCount; ++i)
        WriteSceneItemKeys(writer, Numbered(ScenePrefix, i), scenes[static_cast<std::size_t>(i)]);

    // Family 5: stored particle effects.
    const int particleCount = Kept(document.ParticleListCount(), ParticleListMax, "particle effects", hooks);
    writer.WriteInteger(section, QString::fromLatin1(ParticleCountKey.Name), particleCount);
    for (int i = 0; i < particleCount; ++i)
        WriteParticleItemKeys(writer, Numbered(ParticlePrefix, i), document.ParticleList[static_cast<std::size_t>(i)]);

    // Family 6: with several scenes or particle effects the reader asks for the aspect.
    if (sceneCount > 1 || particleCount > 1)
        writer.WriteBool(section, QString::fromLatin1(AskForBiLiKey.Name), true);

    // Family 7: the layers the user made; those of ready-made scenes are left out.
    const int layers = std::min(document.SprinkleCount(), SprinkleMax);
    if (layers > 0)
        progress(0, layers);
    // Numbers the layers written, apart from i: of layers 1, 2 and 3 with the second from a scene,
    // the first gets 0, the third gets 1 and the count is 2.
    int written = 0;
    for (int i = 1; i <= layers; ++i) {
        // A reference, because the caption change below has to reach the document as well as the
        // template.
        TSprinkleEntry& layer = document.Layer(i);
        if (layer.Rcd.FromScene == 1)
            continue;
        QString copy;
        if (CheckIsTextBmp(layer.Caption, copy, fileName))
            layer.Caption = copy;
        WriteLayerKeys(writer, Numbered(SprinklePrefix, written), layer);
        ++written;
        progress(i, layers);
        processEvents();
    }
    // The count can only be written after the loop, once the skipped layers are known.
    writer.WriteInteger(section, QString::fromLatin1(SprinkleCountKey.Name), written);
    progress(0, layers);

    // Families 9 and 10: photo text fonts and controls.
    WritePhotoTextKeys(writer, PhotoTextsOf(document, settings));
    WritePhotoTextControlKeys(writer, settings);

    // Family 11: the additional scenes of the start and end animations.
    WriteAddSceneKeys(writer, StartAddScenePrefix, document.PTAddScene);
    WriteAddSceneKeys(writer, EndAddScenePrefix, document.PWAddScene);
    writer.WriteString(section, QString::fromLatin1(AddSceneTailKeys[0].Name), settings.ListBox1Hint);
    writer.WriteInteger(section, QString::fromLatin1(AddSceneTailKeys[1].Name), settings.ListBox1ItemIndex);
    writer.WriteString(section, QString::fromLatin1(AddSceneTailKeys[2].Name), settings.ListBox2Hint);
    writer.WriteInteger(section, QString::fromLatin1(AddSceneTailKeys[3].Name), settings.ListBox2ItemIndex);
    const TDocumentFont& lyrics = document.LyricFont;
    writer.WriteString(section, QString::fromLatin1(LyricFontKeys[0].Name), lyrics.Name);
    writer.WriteInteger(section, QString::fromLatin1(LyricFontKeys[1].Name), lyrics.Size);
    writer.WriteInteger(section, QString::fromLatin1(LyricFontKeys[2].Name), static_cast<std::int32_t>(lyrics.Color));
    // The style flags are packed into one integer, so a single key holds them all.
    writer.WriteInteger(section, QString::fromLatin1(LyricFontKeys[3].Name), PackFontStyle(FontStyleOf(lyrics)));
    processEvents();

    // A failed save hands on the writer's own message; captions changed in the layer loop stay
    // changed.
    if (!writer.Save()) {
        errorText = writer.ErrorText;
        return false;
    }
    return true;
}
