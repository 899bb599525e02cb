// Every place that takes a picture by the name of its file asks one list of
// picture kinds (PictureKinds): the Add command's dialog and the choosers,
// the wizards' previews, the sizes of scrolling, layer and scene pictures,
// and what the packages store. Each place is given a picture of every kind
// of the list and takes it: a kind it leaves out fails here.
#include "album/ChosenPicture.h"
#include "album/PhotoImport.h"
#include "dialogmodels/SprinklePreview.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/GeneratedSprinkles.h"
#include "enhanced/PictureLoader.h"
#include "enhanced/ScrollingLayers.h"
#include "enhanced/WizardPreviewRules.h"
#include "enhanced/WizardSettings.h"
#include "flash/BmpEx.h"
#include "media/GeneratedPictures.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"
#include "sceneforms/TForm75.h"
#include "scenes/SceneBuilders.h"
#include "scenes/SceneDataFiles.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumDataWalk.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "wizard/TForm21.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Every picture of the test is this large, so that a place that measures
// it shows whether it read it.
const QSize KindSize(96, 64);

// A picture of the kind named by suffix ("png"): a red left half and a blue
// right half, written by ImageMagick from a PNG of ours. "" when it cannot
// be made.
QString KindFile(const QString& dir, const QString& suffix)
{
    const QString png = dir + QStringLiteral("/source.png");
    if (!QFileInfo::exists(png)) {
        QImage picture(KindSize, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width() / 2; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        if (!picture.save(png, "PNG"))
            return QString();
    }
    const QString file = dir + QStringLiteral("/picture.") + suffix;
    if (!QFileInfo::exists(file) && RunProgram(QStringLiteral("convert"), {png, file}) != 0)
        return QString();
    return file;
}

// A place that takes pictures by name: what it makes of one picture file,
// "" when it takes it as the picture it is, else what went wrong.
struct PictureKindPlace {
    const char* Name;
    std::vector<const char*> Sources;  // where it asks the list
    std::function<QString(const QString& file)> Take;
};

QString Size(QSize size)
{
    return size == KindSize ? QString() : QStringLiteral("measured %1 x %2").arg(size.width()).arg(size.height());
}

// The first stored picture of a span, as a player finds it: a BMP, JPEG or
// GIF by its bytes, of the picture's size.
QString PlayerReads(const QByteArray& bytes)
{
    const PictureFileKind kind = PictureDataKind(bytes.left(16));
    if (kind != PictureFileKind::Bmp && kind != PictureFileKind::Jpeg && kind != PictureFileKind::Gif)
        return QStringLiteral("stored as a kind the player does not draw");
    return Size(QImage::fromData(bytes).size());
}

// The enhanced album data of a document whose background, start picture and
// one layer are the file: what the player finds of each.
QString StoredByTheEnhancedAlbum(const QString& file)
{
    MakeTestAlbum(QStringLiteral("Kinds"), {QStringLiteral("One"), QStringLiteral("Two")});
    TEnhancedDocument document;
    document.SetPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    TWizardSettings settings;
    settings.SpinEdit1 = 800;
    settings.SpinEdit2 = 600;
    settings.SpinEdit3 = 100;
    settings.Rb6 = false;
    settings.Ck12 = true;
    settings.Edit4 = file;
    settings.CK8 = true;
    settings.Edit3 = file;
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.Ext.Set(SprinkleExt(file));
    layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(file).size());
    layer.Rcd.ImgW = KindSize.width();
    layer.Rcd.ImgH = KindSize.height();
    layer.Caption = file;
    if (!document.AddLayer(layer))
        return QStringLiteral("no layer");
    TAlbumDataWriter writer(document, settings);
    writer.Screen = QSize(1920, 1080);
    const QString dat = MakeTestDir(QStringLiteral("kinds-album")) + QStringLiteral("/~album.dat");
    ScriptedMessages messages;
    if (!writer.SaveAlbumInfo(dat, 0))
        return QStringLiteral("not written: ") + writer.ErrorText;
    QByteArray bytes = ReadTestFile(dat);
    const std::uint32_t trailer[2] = {0, static_cast<std::uint32_t>(bytes.size() + 8)};
    bytes.append(reinterpret_cast<const char*>(trailer), 8);
    albumdata::Sections s;
    if (!WalkAlbumBytes(bytes, albumdata::WriteMode::Package, s) || s.Layers.size() != 1)
        return QStringLiteral("the album data does not walk");
    const auto span = [&bytes](const albumdata::Span& at) {
        return bytes.mid(static_cast<qsizetype>(at.Offset), static_cast<qsizetype>(at.Size));
    };
    const TSprinkleRcd stored = LayerRecord(bytes, s, 0);
    for (const auto& [what, said] : {std::pair{"background", PlayerReads(span(s.Background))},
                                     std::pair{"start picture", PlayerReads(span(s.StartAnim))},
                                     std::pair{"layer", PlayerReads(span(s.Layers[0].Media))},
                                     std::pair{"layer record", Size(QSize(stored.ImgW, stored.ImgH))}})
        if (!said.isEmpty())
            return QLatin1String(what) + QStringLiteral(": ") + said;
    return QString();
}

const std::vector<PictureKindPlace>& Places()
{
    static const std::vector<PictureKindPlace> places{
        {"the choosers and a picture a package is about to store (PictureRefusalText, MediaRefusalText)",
         {"album/ChosenPicture.cpp"},
         [](const QString& file) { return PictureRefusalText(file) + MediaRefusalText(file); }},
        {"the Add command's dialog (PhotoFilePatterns)",
         {"album/PhotoImport.cpp"},
         [](const QString& file) {
             return QDir::match(PhotoFilePatterns(), QFileInfo(file).fileName()) ? QString()
                                                                                 : QStringLiteral("not listed");
         }},
        {"a picture located for a template (GetRealFilePath)",
         {"wizard/TForm21_TempletLoad.cpp"},
         [](const QString& file) {
             ScriptedMessages messages;
             messages.Queue(MsgResult::Yes);
             TForm21 wizard;
             wizard.LocateFile = [&file](const QString&, const QString&) { return file; };
             const QString missing = QStringLiteral("/no/such/folder/") + QFileInfo(file).fileName();
             const QString located = wizard.GetRealFilePath(missing);
             return located == file ? QString() : QStringLiteral("not located: ") + ShownTexts(messages).join(" | ");
         }},
        {"the enhanced wizard's preview of loading, start, end and background pictures (PreviewMediaKindOf)",
         {"enhanced/WizardPreviewRules.cpp"},
         [](const QString& file) {
             return PreviewMediaKindOf(file) == TPreviewMediaKind::None ? QStringLiteral("not shown") : QString();
         }},
        {"the embellishment dialog's live preview (SprinkleFileKind)",
         {"dialogmodels/SprinklePreview.cpp"},
         [](const QString& file) { return SprinkleFileKind(file) < 0 ? QStringLiteral("not drawn") : QString(); }},
        {"a scrolling picture's size (GetFileWidthHeight)",
         {"enhanced/ScrollingLayers.cpp"},
         [](const QString& file) {
             int w = 0, h = 0;
             GetFileWidthHeight(file, w, h);
             return Size(QSize(w, h));
         }},
        {"an embellishment or end picture layer's size (AddMediaLayer)",
         {"enhanced/EnhancedDocument.cpp"},
         [](const QString& file) {
             TEnhancedDocument document;
             TMediaLayerContext media;
             media.SceneWindowWidth = 800;
             media.SceneWindowHeight = 600;
             media.ProgramFolder = media.SettingsFolder = QFileInfo(file).absolutePath() + QStringLiteral("/");
             TSceneRandom random{7};
             TSceneContext context(document, media, random);
             const int n = context.AddMediaLayer(file, 2, 0, 3, 0, {});
             return n <= 0 ? QStringLiteral("no layer")
                           : Size(QSize(document.Sprinkles(n).ImgW, document.Sprinkles(n).ImgH));
         }},
        {"a 3D scene's background (GetMediaSize, MakeTextureFile)",
         {"scenes/SceneDataFiles.cpp"},
         [](const QString& file) {
             int w = 0, h = 0;
             bool animated = true;
             if (!GetMediaSize(file, w, h, animated) || animated)
                 return QStringLiteral("not a still picture");
             QString name = file;
             QByteArray texture;
             if (!MakeTextureFile(name, texture) || QImage::fromData(texture).isNull())
                 return QStringLiteral("no texture");
             return Size(QSize(w, h));
         }},
        {"the video page's background check (Checkpicfile)",
         {"enhanced/PictureLoader.cpp"},
         [](const QString& file) {
             // A text file under the kind's name is no picture that reads.
             const QString text = QFileInfo(file).absolutePath() + QStringLiteral("/notes.") + QFileInfo(file).suffix();
             WriteTestFile(text, QByteArray(600, 'x'));
             return Checkpicfile(file) && !Checkpicfile(text) ? QString() : QStringLiteral("checked wrong");
         }},
        {"the enhanced album's stored background, start picture and layer (StoredAsBmp)",
         {"enhanced/AlbumDataWriter.cpp"},
         StoredByTheEnhancedAlbum},
        {"a scene's frame or particle picture (CheckPictureFile)",
         {"sceneforms/TForm75.cpp"},
         [](const QString& file) {
             const QString taken = CheckPictureFile(file);
             if (taken.isEmpty())
                 return QStringLiteral("refused");
             const PictureFileKind kind = PictureFileKindOf(taken);
             return kind == PictureFileKind::Bmp || kind == PictureFileKind::Jpeg || kind == PictureFileKind::Gif
                        ? Size(QImage(taken).size())
                        : QStringLiteral("kept as a kind the player does not draw");
         }},
        {"a template's picture cut by a mask (MakeMaskedPicture)",
         {"media/GeneratedPictures.cpp"},
         [](const QString& file) {
             TSprinkleRcd layer = PlainSprinkleRcd(0);
             layer.ZoomX = layer.ZoomY = 1.0f;
             const QString made = CreateMaskBmp(file + QStringLiteral("|addmask:Round"), layer,
                                                OpenAlbumPictureContext(ProgramFolder(), 800, 600));
             return made == file || !made.endsWith(QLatin1String(".bmp")) ? QStringLiteral("not cut")
                                                                          : Size(QImage(made).size());
         }},
        {"the Flash movie's pictures (MakeBmpEx)",
         {"flash/BmpEx.cpp"},
         [](const QString& file) {
             QByteArray stream;
             return MakeBmpEx(file, stream) && IsValidBmpEx(stream) ? QString() : QStringLiteral("no picture");
         }},
    };
    return places;
}

} // namespace

// Each place takes a picture of every kind of the list.
TEST(PictureKindPlaces, EveryPlaceTakesEveryKindOfTheList)
{
    const QString dir = MakeTestDir(QStringLiteral("picturekinds"));
    MakeTestAlbum(QStringLiteral("Kinds"), {QStringLiteral("One"), QStringLiteral("Two")});
    for (const PictureKind& kind : PictureKinds()) {
        SCOPED_TRACE(kind.Suffix);
        const QString file = KindFile(dir, QLatin1String(kind.Suffix));
        ASSERT_FALSE(file.isEmpty());
        ASSERT_EQ(PictureFileKindOf(file), kind.Kind);
        for (const PictureKindPlace& place : Places()) {
            SCOPED_TRACE(place.Name);
            EXPECT_EQ(place.Take(file).toStdString(), "");
        }
    }
    NewAlbumModel();
}

// Every source that asks the list is a place of the table above; a place
// that stops asking it is named here too.
TEST(PictureKindPlaces, EveryPlaceAskingTheListIsInTheTable)
{
    QSet<QString> listed;
    for (const PictureKindPlace& place : Places())
        for (const char* source : place.Sources)
            listed.insert(QString::fromLatin1(source));
    static const QRegularExpression asks(QStringLiteral(
        R"(\b(PictureKinds|PictureKindOfName|PictureKindName|PictureNamePatterns|StillPictureName)\s*\()"));
    for (const QString& source : ProgramFilesMatching(asks))
        EXPECT_TRUE(listed.contains(source))
            << source.toStdString() << " takes pictures by name and is in no place of the table";
    for (const QString& source : listed)
        EXPECT_TRUE(ProgramCode(source).contains(asks))
            << source.toStdString() << " is a place but does not ask the list";
}
