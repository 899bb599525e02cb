// A picture file is read through the one rule (ReadChosenPicture and its
// kin), which turns it upright, or by the readers the rule itself stands on.
// The sources are checked for it: every use of a decoder on a file or a
// device - Qt's picture classes and readers, libtiff, libwebp, libpng,
// libjpeg, giflib, the program's own BMP and JPEG readers and every reader
// below the rule - stands in a function allowed by name below, with why, in
// a .cpp or a header alike. A use in any other function, even one beside an
// allowed one, fails; so does an allowed name that no longer reads.
#include "tests/SourceFunctions.h"

#include <QRegularExpression>

#include <set>

#include <gtest/gtest.h>

namespace {

// The group calls itself through (?&args), so nested brackets stay balanced. In "(b,
// DrawnWithin(64), p, JpegImage::Turn::AsStored)" the inner "(64)" is taken as a nested group and
// the match runs on to the last bracket, where a plain "up to the next )" would stop after 64.
// Whoever appends this to a pattern reads the list back as the capture named args.
const QString Args = QStringLiteral(R"((?<args>\((?:[^()]|(?&args))*\)|\{(?:[^{}]|(?&args))*\}))");

// Types whose objects hold no file: a picture's copy, a size, a colour.
bool PictureOrSizeType(const QString& type)
{
    // Anchored at both ends, so QImage matches but QImageReader does not. A type that is not
    // listed, or an empty one, fails to match, and MadeOfAFile then counts the name as a file's: a
    // new harmless type has to be added here.
    static const QRegularExpression kinds(
        QStringLiteral(R"(^(?:QImage|QPixmap|QBitmap|QIcon|QSize|QSizeF|QPicture|Bitmap|QColor|int|qreal|double)$)"));
    return kinds.match(type).hasMatch();
}

// Whether the arguments a Qt picture class is made of name a file: a name, a
// path, a string; not a picture, a size or a colour it is drawn from.
bool MadeOfAFile(const ProgramSource& source, qsizetype at, const QStringList& args)
{
    // No arguments make an empty picture, and three or more are taken as a size with a format, as
    // in QImage(32, 32, QImage::Format_RGB32).
    if (args.isEmpty() || args.size() > 2)
        return false;
    // With two arguments the second one decides. A quoted format, as in QImage(f, "PNG"), or a
    // nullptr in its place goes with a file name, while QImage(s, QImage::Format_ARGB32) has
    // neither and is a blank picture of a size.
    if (args.size() == 2)
        return args[1].contains(QLatin1Char('"')) || args[1] == QLatin1String("nullptr");
    // One argument is left from here on. The tests below run from the surest to the vaguest, and
    // the first that applies decides.
    const QString arg = args[0];
    // A parameter's declaration, where a function returning a picture is declared.
    static const QRegularExpression parameter(QStringLiteral(R"(^(?:const\s+)?[\w:<>]+\s*[&*]*\s+[&*]*\w+$)"));
    // The pattern needs two words with a space between them, a type and a name. "QImage
    // Declared(const QString& fileName);" looks like a variable named Declared made of one
    // argument, and is dropped here because that argument reads "const QString& fileName"; a bare
    // "fileName" does not match and goes on.
    if (parameter.match(arg).hasMatch())
        return false;
    // This has to come before the test for a quote below, which would take ":/icons/open.png" for
    // a file on disk.
    if (arg.startsWith(QLatin1String("\":/")) || arg.startsWith(QLatin1String("QStringLiteral(\":/")))
        return false;  // the program's own compiled-in resource
    if (arg.contains(QLatin1Char('"')))
        return true;
    // Signs that the expression yields a picture or a size: one of Qt's classes named in it, a
    // call such as scaled(), copy() or grab(), or a std::move. They may stand anywhere in the
    // argument, so QPixmap::fromImage(thumb) is known without looking up thumb.
    static const QRegularExpression picture(QStringLiteral(
        R"(\bQ(?:Size|SizeF|Image|Pixmap|Bitmap|Color)\b|\bfromImage\b|\bfromTheme\b|(?:\.|->)\s*(?:toImage|copy|)"
        R"(scaled\w*|convertToFormat|convertedTo|mirrored|transformed|rgbSwapped|pixmap|size|Image|ToImage|)"
        R"(icon|grab\w*)\s*\(|\bstd::move\s*\()"));
    if (arg.contains(picture))
        return false;
    // Matches a plain name or a chain of members without calls and captures the last word: "image"
    // gives image, and "page->photo.image" gives image too.
    static const QRegularExpression named(QStringLiteral(R"(^(?:\w+\s*(?:\.|->)\s*)*(\w+)$)"));
    if (const QRegularExpressionMatch m = named.match(arg); m.hasMatch()) {
        // The name's type is looked up with the text of the definition around the match. "QImage
        // copy(image)" under a parameter const QImage& image gives a picture and is no file;
        // "QImage(src)" under const QString& src gives a string and is one.
        const QString type = DeclaredType(source, DefinitionText(source, at), m.captured(1));
        return !PictureOrSizeType(type);
    }
    // What no test above could settle, such as a call that returns a path, counts as a file. A
    // doubtful case is then reported and has to be looked at, rather than passing unseen.
    return true;
}

// Whether text reads a file's or a device's bytes.
bool ReadsFileBytes(const QString& text)
{
    // Callers pass the text of a whole definition, not one statement. It is enough that the
    // function names a file or a device somewhere, even as a QIODevice parameter; nothing follows
    // the bytes from the read to the decoder.
    static const QRegularExpression reads(
        QStringLiteral(R"(\bQFile\b|\bRead\w*FileBytes\s*\(|\bReadWholeFile\s*\(|\bReadDeviceBytes\s*\(|)"
                       R"((?:\.|->)\s*readAll\s*\(|\bQIODevice\b|\bQDataStream\b|\bifstream\b|)"
                       R"(\bfopen\s*\(|\bfread\s*\()"));
    return text.contains(reads);
}

// Whether the match at at declares or defines the function it names (its
// return type before it) rather than calling it.
bool DeclaresIt(const QString& code, qsizetype at)
{
    // The pattern ends at the match itself, so it asks what stands right before the name: a type
    // word or a closing >, perhaps a * or &, perhaps a Class:: prefix. "bool LoadBmpFile(" is a
    // declaration. "return LoadBmpFile(" is a call, because return and the other listed keywords
    // are refused as types, and "= LoadBmpFile(" is a call because no word comes before it.
    static const QRegularExpression typed(
        QStringLiteral(R"re((?:\b(?!return\b|else\b|case\b|throw\b|new\b|co_return\b|co_await\b|delete\b|not\b))re"
                       R"([A-Za-z_]\w*|>)\s*(?:[*&]\s*)?(?:\w+\s*::\s*)*$)"));
    // 300 characters are enough to hold a return type and its qualifiers, and they keep the cost
    // of each test the same however far into a file the match lies.
    return typed.match(code.left(at).right(300)).hasMatch();
}

// The names code gives objects of type: "JpegImage jpeg;", "const JpegImage&
// j", "std::unique_ptr<JpegImage> d", "auto d = std::make_unique<JpegImage>()".
QStringList ObjectsOf(const QString& code, const QString& type)
{
    // Names are gathered by the text alone, without scope, so the caller chooses how far to look
    // by passing one function's text or a whole file's.
    QStringList names;
    // The four forms are a plain variable, reference or parameter, a template holding the type, a
    // make_unique or make_shared, and a new. Each has %1 where the type goes and captures the
    // object's name as its first group, which the loop below relies on.
    for (const QString& form : {QStringLiteral(R"(\b%1\b\s*[&*]?\s+(\w+)\s*[;({=,)])"),
                                QStringLiteral(R"(<\s*%1\s*>\s*(\w+))"),
                                QStringLiteral(R"((\w+)\s*=\s*(?:std::)?make_(?:unique|shared)\s*<\s*%1\s*>)"),
                                QStringLiteral(R"((\w+)\s*=\s*new\s+%1\b)")}) {
        for (QRegularExpressionMatchIterator it = QRegularExpression(form.arg(type)).globalMatch(code); it.hasNext();)
            names << it.next().captured(1);
    }
    // One statement can fit two forms: "std::unique_ptr<JpegImage> d =
    // std::make_unique<JpegImage>()" gives d through the template form and again through the
    // make_unique form.
    names.removeDuplicates();
    return names;
}

// One match of a pattern, held until all patterns have run, so that DecodersIn can drop repeats
// before it works out functions and lines.
struct Use {
    // An offset into the source's Code, not a line number. It also serves as the key by which two
    // matches of the same use are known to be one.
    qsizetype At;
    QString Code;
};

// Appends to uses and leaves what is there alone, so the patterns can be run one after another
// into the same list. Without a keep function each match is taken; with one, a match is taken when
// it returns true.
void AddMatches(const QString& code, const QRegularExpression& pattern, std::vector<Use>& uses,
                const std::function<bool(const QRegularExpressionMatch&)>& keep = {})
{
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // An empty std::function tests as false, so the default argument skips the call; calling
        // it would throw.
        if (!keep || keep(m))
            uses.push_back({m.capturedStart(), m.captured()});
    }
}

// Every use of a decoder on a file or a device in source.
std::vector<SourceFinding> DecodersIn(const ProgramSource& source)
{
    const QString& code = source.Code;
    std::vector<Use> uses;
    // True when the match is a call rather than a declaration. It looks at the text just before
    // the start of the match, so it fits patterns that begin at the function's own name.
    const auto called = [&code](const QRegularExpressionMatch& m) { return !DeclaresIt(code, m.capturedStart()); };
    // The libraries' decoders, whatever they are given.
    static const QRegularExpression libraries(QStringLiteral(
        R"(\bTIFF(?:Open(?:Ext)?|FdOpen(?:Ext)?|ClientOpen(?:Ext)?|StreamOpen|Read\w+|RGBAImage(?:Begin|Get))\s*\(|)"
        R"(\bWebP(?:Decode\w*|GetInfo|GetFeatures\w*|AnimDecoder\w*|Demux\w*|INewDecoder|IDecode|IAppend|)"
        R"(IUpdate)\s*\(|)"
        R"(\bpng_(?:create_read_struct\w*|read_\w+|process_data\w*|set_read_fn)\s*\(|)"
        R"(\bjpeg_(?:create_decompress|CreateDecompress|read_\w+|start_decompress|mem_src|stdio_src)\s*\(|)"
        R"(\bDGif(?!CloseFile)\w+\s*\()"));
    // Each call is a use of its own: PlantedF below gives one for TIFFOpen and one for
    // TIFFReadRGBAImageOriented. DGifCloseFile is left out of the giflib names, as it decodes
    // nothing.
    AddMatches(code, libraries, uses, called);
    // Qt's readers of a file or a device, in any form they are made or set.
    static const QRegularExpression qtReaders(QStringLiteral(
        R"(\bQ(?:ImageReader|Movie)\b(?!\s*::\s*(?:allocationLimit|setAllocationLimit|supported\w+|\w*Error)\b))"));
    // No filter here: naming the class is already a use, whether as a variable, in a make_unique
    // or after new. That is how a reader is caught whose file or device is set later, with no need
    // to follow the object. Static calls such as QImageReader::allocationLimit() are left out by
    // the pattern.
    AddMatches(code, qtReaders, uses);
    // Qt's picture classes made of a file.
    static const QRegularExpression made(QStringLiteral(
        R"((?<![\w:<]|::\s)(?:new\s+)?Q(?:Image|Pixmap|Icon|Bitmap)\b\s*(?:\w+\s*)?(?=[({]))"));
    // Needed as a pattern of its own because the one above refuses a class name that follows a <,
    // which keeps types such as std::vector<QImage> from matching.
    static const QRegularExpression madeByTemplate(
        QStringLiteral(R"(\bmake_(?:unique|shared)\s*<\s*Q(?:Image|Pixmap|Icon|Bitmap)\s*>\s*(?=\())"));
    // Both patterns stop short of the opening bracket with a lookahead, so capturedEnd() is the
    // bracket's own position, where ArgumentsAt is to start. A new form added here has to end the
    // same way.
    for (const QRegularExpression* form : {&made, &madeByTemplate})
        AddMatches(code, *form, uses, [&](const QRegularExpressionMatch& m) {
            return MadeOfAFile(source, m.capturedStart(), ArgumentsAt(code, m.capturedEnd()));
        });
    // A picture loaded: load(file or device) on anything but an atomic, a
    // translation or a library.
    static const QRegularExpression load(QStringLiteral(R"((?:(\w+)|\))\s*(?:\.|->)\s*load\s*\()"));
    // The first group is the object's name. It is empty when a closing bracket stands before the
    // dot, that is, when load is called on the result of an expression.
    AddMatches(code, load, uses, [&](const QRegularExpressionMatch& m) {
        // This pattern takes in the opening bracket, unlike the two above, so the bracket lies one
        // character before the end of the match.
        const QStringList args = ArgumentsAt(code, m.capturedEnd() - 1);
        // An atomic is read with no argument or with a memory order, as in
        // Count.load(std::memory_order_relaxed), and is dropped without looking up its type.
        if (args.isEmpty() || args.join(QLatin1Char(',')).contains(QLatin1String("memory_order")))
            return false;
        static const QRegularExpression others(
            QStringLiteral(R"(atomic|Atomic|QTranslator|QLibrary|QPluginLoader|QSettings)"));
        // An object without a name has no type to look up and is kept as a use. For a named one,
        // the type found is searched for any of the words above, so a std::atomic<int> is
        // recognised by the part "atomic".
        return m.captured(1).isEmpty() ||
               !DeclaredType(source, DefinitionText(source, m.capturedStart()), m.captured(1)).contains(others);
    });
    // The program's readers below the rule, of a file or of a device.
    static const QRegularExpression below(QStringLiteral(
        R"(\b(?:LoadBmpFile|LoadBmpPicture|LoadBmpRepaired|ReadPictureFileReduced|ReadPictureFileSize|)"
        R"(ReadPictureReduced|ReadPictureSize|ReadPictureDrawn)\s*\()"));
    // These names are uses whatever their arguments are, so a function that wraps one of them
    // becomes a finding itself unless it is allowed by name.
    AddMatches(code, below, uses, called);
    // The argument list is matched along with the name because the name alone does not decide: the
    // same function called without AsStored is no use here.
    static const QRegularExpression asStored(QStringLiteral(R"(\bDecodeJpegForDrawing\s*)") + Args);
    AddMatches(code, asStored, uses, [&](const QRegularExpressionMatch& m) {
        return called(m) && m.captured(QStringLiteral("args")).contains(QLatin1String("AsStored"));
    });
    // The second group is the method's name, which picks the class to look for; the first is the
    // object, empty after a closing bracket as in the load pattern.
    static const QRegularExpression method(QStringLiteral(R"((?:\b(\w+)|\))\s*(?:\.|->)\s*(LoadFromFile|Load)\s*\()"));
    AddMatches(code, method, uses, [&](const QRegularExpressionMatch& m) {
        // LoadFromFile counts on a JpegImage and Load on a TqzGifFrames.
        // TqzGifFrames::LoadFromFile is not looked for, since it holds the file to the rule
        // itself, and the same method on a TqzStringList has nothing to do with pictures.
        const QString type = m.captured(2) == QLatin1String("LoadFromFile") ? QStringLiteral("JpegImage")
                                                                             : QStringLiteral("TqzGifFrames");
        const QString text = DefinitionText(source, m.capturedStart());
        // With no name to look up, the text up to and including the method's bracket has to end in
        // a temporary of the class, as in "JpegImage().LoadFromFile(". Any other expression is not
        // counted.
        if (m.captured(1).isEmpty())
            return code.left(m.capturedEnd()).contains(
                QRegularExpression(QStringLiteral(R"(\b%1\s*(?:\(\s*\)|\{\s*\})\s*\.\s*\w+\s*\($)").arg(type)));
        // The function's own text is searched first, then the whole file, which also finds an
        // object declared outside the function, such as a member or a global.
        return ObjectsOf(text, type).contains(m.captured(1)) || ObjectsOf(code, type).contains(m.captured(1));
    });
    // Inside the JPEG and GIF readers, their own decoders called bare.
    static const QRegularExpression own(QStringLiteral(R"((?<![\w.>:])(?:LoadFromBytes|Load)\s*\()"));
    // The pattern refuses a name after a dot, an arrow or ::, so calls on an object are left to
    // the method pattern above, and the definition's own "TqzGifFrames::Load(" does not count as a
    // call.
    AddMatches(code, own, uses, [&](const QRegularExpressionMatch& m) {
        // A bare Load is a common name, so the enclosing definition has to be a member of one of
        // the two readers before it means their decoder.
        const QString in = DefinitionAt(source.Definitions, m.capturedStart());
        const bool reader =
            in.startsWith(QLatin1String("JpegImage::")) || in.startsWith(QLatin1String("TqzGifFrames::"));
        // A bare Load counts in any member of the two classes. LoadFromBytes is given bytes that
        // may come from anywhere, so it counts when the member calling it also reads a file or a
        // device.
        return called(m) && reader &&
               (m.captured().startsWith(QLatin1String("Load(")) ||
                ReadsFileBytes(DefinitionText(source, m.capturedStart())));
    });
    // A file's or a device's bytes handed to a decoder of bytes.
    static const QRegularExpression bytes(QStringLiteral(
        R"(\bQ(?:Image|Pixmap)::fromData\s*\(|(?:\.|->)\s*(?:loadFromData|LoadFromBytes)\s*\(|)"
        R"(\bReadBmp(?:Image|Picture|Stream|Header|StreamSplit)\s*\(|\bDecodeJpegForDrawing\s*\(|)"
        R"(\bDecodeGrayGif\w*\s*\()"));
    // The decoder and the read have to stand in the same function. PlantedK below, which calls
    // ReadFileBytes and then QImage::fromData, is a use; decoding Photos[i].Photo in a function
    // that touches no file is not.
    AddMatches(code, bytes, uses, [&](const QRegularExpressionMatch& m) {
        return called(m) && ReadsFileBytes(DefinitionText(source, m.capturedStart()));
    });
    std::vector<SourceFinding> found;
    // Two patterns can match at one offset: DecodeJpegForDrawing with AsStored, in a function that
    // also reads a file, fits both its own pattern and the one for bytes. The first match is kept,
    // so the finding shows the text of the earlier pattern, here with its arguments.
    std::set<qsizetype> seen;
    // Findings come out in the order of the patterns, not of their place in the file.
    for (const Use& u : uses)
        if (seen.insert(u.At).second)
            found.push_back(
            {source.Path, DefinitionAt(source.Definitions, u.At), LineAt(code, u.At), u.Code});
    return found;
}

// The functions that may use a decoder on a file or a device, each with why:
// the rule and the readers it stands on, and the readers of the program's
// own material, which is drawn as stored.
const std::vector<AllowedDefinition> ReadersAllowed = {
    {"album/ChosenPicture.cpp:ReadChosenPicture",
     "the rule: a chosen picture read upright (ReadPictureDrawn, Upright)"},
    {"album/ChosenPicture.cpp:ReadChosenBmp",
     "the rule for a BMP drawn as its player draws it; a BMP holds no orientation"},
    {"album/PictureRoutines.cpp:ReadDrawn",
     "the rule's reading of every kind, turned by the orientation it is asked for"},
    {"album/PictureRoutines.cpp:GetImageSizeGdiPlus",
     "the rule's measuring: the size as shown, turned by the orientation"},
    {"album/PictureRoutines.cpp:IsCmykImage", "a JPEG's header only, for its colour model; no pixels drawn"},
    {"album/PhotoImport.cpp:LoadPictureFile",
     "the Add command, which turns photos by the same rule (ReadPictureDrawn, Upright)"},
    {"album/PhotoImport.cpp:AddPicture",
     "the Add command: a JPEG kept as its bytes, turned by its EXIF orientation when drawn"},
    {"album/PhotoImport.cpp:AddPictureEx",
     "the Add command: a JPEG kept as its bytes, turned by its EXIF orientation when drawn"},
    {"album/PhotoImport.cpp:AddPictures",
     "the Add command: a JPEG kept as its bytes, turned by its EXIF orientation when drawn"},
    {"album/PhotoImport.cpp:LoadBmpRepaired", "the Add command's BMP reader; a BMP holds no orientation"},
    {"album/PhotoPreview.cpp:LoadThroughReaders",
     "the open dialog's preview of a photo, upright by the same rule"},
    {"album/PhotoPreview.cpp:LoadJpegPreview", "the open dialog's preview of a JPEG, decoded upright"},
    {"album/PhotoPreview.cpp:ReadkdlZoom",
     "the preview a layered document (.qzl) stores of itself, drawn as the program stored it"},
    {"platform/PictureFile.cpp:ReadPng", "libpng: the PNG reader itself"},
    {"platform/PictureFile.cpp:GifFirstFrame", "giflib: the GIF reader itself"},
    {"platform/PictureFile.cpp:ReadGif", "giflib: the GIF reader itself"},
    {"platform/PictureFile.cpp:OpenTiff", "libtiff: the TIFF reader itself"},
    {"platform/PictureFile.cpp:PlanTiffPage",
     "libtiff: the TIFF reader itself (its RGBA reader's plan of a page)"},
    {"platform/PictureFile.cpp:ReadTiffRgba", "libtiff: the TIFF reader itself (the RGBA reader)"},
    {"platform/PictureFile.cpp:ReadTiffPlain", "libtiff: the TIFF reader itself (the plain-sample reader)"},
    {"platform/PictureFile.cpp:ReadWebp", "libwebp: the WebP reader itself"},
    {"platform/PictureFile.cpp:ReadOther", "Qt's readers, for kinds without a reader of the program's own"},
    {"platform/PictureFile.cpp:ReadAnnouncedSize",
     "the size a picture's header announces, read by each format's library"},
    {"platform/PictureFile.cpp:ReadPictureFileSize", "the readers' own entry for a file's announced size"},
    {"platform/PictureFile.cpp:ReadPictureFileReduced",
     "the readers' own entry for a file, below the rule that turns it"},
    {"platform/PictureFileFormat.cpp:PictureFileHandler::read",
     "Qt's PNG, GIF, TIFF and WebP reading handed to the program's readers"},
    {"platform/PictureFileFormat.cpp:PictureFileHandler::option",
     "Qt's PNG, GIF, TIFF and WebP reading handed to the program's readers"},
    {"platform/BmpImageFormat.cpp:BmpStreamHandler::read",
     "Qt's BMP reading handed to the program's BMP reader"},
    {"platform/BmpImageFormat.cpp:BmpStreamHandler::option",
     "Qt's BMP reading handed to the program's BMP reader"},
    {"platform/BmpStream.cpp:LoadBmpFile", "the BMP reader itself"},
    {"platform/BmpStream.cpp:LoadBmpPicture", "the BMP reader itself"},
    {"platform/JpegImage.cpp:ReadHeader", "libjpeg: the JPEG decoder itself"},
    {"platform/JpegImage.cpp:ReadRows", "libjpeg: the JPEG decoder itself"},
    {"platform/JpegImage.cpp:JpegImage::LoadFromFile",
     "the JPEG decoder's own file entry; its callers are held here"},
    {"media/GifFrames.cpp:ReadGifRecords", "giflib: the animated GIF reader itself"},
    {"media/GifFrames.cpp:SlurpGif", "giflib: the animated GIF reader itself"},
    {"media/GifFrames.cpp:TqzGifFrames::Load", "giflib: the animated GIF reader itself"},
    {"media/GifFrames.cpp:TqzGifFrames::LoadFromBytes", "the animated GIF reader's entry for bytes"},
    {"media/GifFrames.cpp:TqzGifFrames::LoadFromFile",
     "the animated GIF reader, which holds a file to the picture rule before it reads it"},
    {"media/GifFrames.cpp:ReadGifRawFrame",
     "giflib: a GIF's frames as stored, for the Flash movie; a GIF holds no orientation"},
    {"media/GifFrames.cpp:DecodeGrayGifPart",
     "giflib: a grey plane the program stored as a GIF in its own files"},
    {"imaging/QzlReader.cpp:ReadLayer", "a layered document's (.qzl) own layer streams, BMPs the program wrote"},
    {"imaging/QzlReader.cpp:ReadBmpFromFile",
     "a layered document's (.qzl) own layer streams, BMPs the program wrote"},
    {"album/PlayerPackage.cpp:NormalizeIcon", "a package's icon (.ico), a kind no picture chooser takes"},
    {"dialogmodels/FramePictures.cpp:DecodePicture",
     "the program's own frames (Frames/, Embellishment/Frame*), drawn as stored"},
    {"dialogmodels/SprinklePreview.cpp:TSprinklePreview::MakeTexData",
     "a layer's mask, a grey plane drawn as stored"},
    {"dialogs/TForm37.cpp:FolderThumbnail",
     "the thumbnails the program drew of its embellishment folder, kept in zoom/"},
    {"dialogs/TForm52.cpp:TForm52::FormCreate", "the program's own masks (Mask/)"},
    {"enhanced/EnhancedDocument.cpp:ErrorPicture",
     "the error picture the program draws into its settings folder"},
    {"enhanced/PresetScenes.cpp:CreateScene1",
     "the program's own frame and particle pictures of its preset scenes"},
    {"enhanced/WizardPreviewRules.cpp:ReadBmpExFile",
     "a .bmpex animation, the program's own stream of frames (its sheet a BMP inside it)"},
    {"flashwizard/TForm43.cpp:TForm43::FillMaskChooser", "the program's own masks (蒙板/)"},
    {"gl/ScenePictureSize.cpp:AnnouncedPictureSize",
     "the size of picture bytes a package or scene file holds, no file"},
    {"imaging/kdImageText.cpp:TkdImageVcl::Draw3DText", "the program's own sphere map for 3D text"},
    {"media/GeneratedPictures.cpp:ApplyMaskFile", "the program's own masks (Mask/, 蒙板/)"},
    {"player/AlbumRendererPlay.cpp:TAlbumRenderer::SetUp",
     "the player's copy of its package's start picture, stored as the player draws it"},
    {"scenes/SceneBuilders6to18.cpp:LoadGreyMask",
     "the program's own masks and the ones the scenes make of them"},
    {"slideshow/TForm19.cpp:TForm19::uploadtempletlist", "the previews of the program's own web templates"},
    {"wizard/WizardPagePlayback.cpp:TWizardPagePlayback::FillMaskChooser", "the program's own masks (Mask/)"},
};

// Takes the tree as an argument instead of fetching it, so the same check can be run on the real
// sources and, through CheckFindsPlant, on a tree with a plant in it. An empty list means the tree
// passes.
QStringList ReaderProblems(const std::vector<ProgramSource>& tree)
{
    return UnallowedFindings(tree, DecodersIn, ReadersAllowed);
}

} // namespace

// Every shape of a reader below the rule is found, in a copy of the tree it
// is planted into, and fails the check; the tree as it stands passes.
TEST(ChosenPicturesUpright, TheSourceCheckFindsEveryReaderBelowTheRule)
{
    // Each plant gives a description, the file it goes into, its code and the function that must
    // be named in the finding. The wrapper also has a second file and code for its caller: the
    // caller uses no decoder, so the wrapper is what must be found, though it stands in a file
    // that has allowed functions. The code is text for the patterns and is never compiled, so a
    // pattern that is changed needs a plant of the shape it is meant to catch.
    const SourcePlant plants[] = {
        {"QImage of a file named src", "scenes/SceneBuilders6to18.cpp",
         "QImage PlantedA(const QString& src) { return QImage(src); }", "PlantedA"},
        {"a QImage variable of a file", "scenes/SceneBuilders6to18.cpp",
         "QSize PlantedB(const QString& f) { const QImage picture(f); return picture.size(); }", "PlantedB"},
        {"QImageReader given its file later", "scenes/SceneBuilders6to18.cpp",
         "QImage PlantedC(const QString& f) { QImageReader reader; reader.setFileName(f); return reader.read(); }",
         "PlantedC"},
        {"QImageReader made by make_unique", "scenes/SceneBuilders6to18.cpp",
         "QImage PlantedD(const QString& f) { auto r = std::make_unique<QImageReader>(f); return r->read(); }",
         "PlantedD"},
        {"QImageReader made by new, its device set", "scenes/SceneBuilders6to18.cpp",
         "QImage PlantedE(QIODevice* d) { std::unique_ptr<QImageReader> r(new QImageReader); r->setDevice(d);\n"
         "    return r->read(); }",
         "PlantedE"},
        {"libtiff", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedF(const char* f, uint32_t* raster) { TIFF* t = TIFFOpen(f, \"r\");\n"
         "    return TIFFReadRGBAImageOriented(t, 1, 1, raster, ORIENTATION_TOPLEFT, 0); }",
         "PlantedF"},
        {"libwebp on a file's bytes", "scenes/SceneBuilders6to18.cpp",
         "uint8_t* PlantedG(QFile& file, int* w, int* h) { const QByteArray b = file.readAll();\n"
         "    return WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(b.constData()), b.size(), w, h); }",
         "PlantedG"},
        {"ReadPictureReduced on an open QFile", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedH(const QString& f, QImage& p, QString& why) { QFile file(f); file.open(QIODevice::ReadOnly);\n"
         "    return ReadPictureReduced(file, [](QSize) { return 1; }, p, why); }",
         "PlantedH"},
        {"a wrapper in an allowed file, called from scenes/", "album/PictureRoutines.cpp",
         "bool ReadPictureAsStoredPlanted(const QString& f, QImage& p) {\n"
         "    return ReadPictureDrawn(f, DrawnWithin(64), p, nullptr, nullptr, JpegImage::Turn::AsStored); }",
         "ReadPictureAsStoredPlanted", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedCaller(const QString& f, QImage& p) { return ReadPictureAsStoredPlanted(f, p); }"},
        {"an inline QImage(fileName) in a header", "scenes/SceneBuilders.h",
         "inline QImage PlantedI(const QString& fileName) { return QImage(fileName); }", "PlantedI"},
        {"QImage::load", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedJ(const QString& f, QImage& i) { return i.load(f); }", "PlantedJ"},
        {"QImage::fromData on a file's bytes", "scenes/SceneBuilders6to18.cpp",
         "QImage PlantedK(const QString& f) { QByteArray b; ReadFileBytes(f, 1 << 20, b);\n"
         "    return QImage::fromData(b); }",
         "PlantedK"},
        {"QPixmap and QIcon of a file", "scenes/SceneBuilders6to18.cpp",
         "QIcon PlantedL(const QString& path) { QPixmap p(path); return QIcon(path); }", "PlantedL"},
        {"libpng", "scenes/SceneBuilders6to18.cpp",
         "void PlantedM(png_structp* p) { *p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, "
         "nullptr); }",
         "PlantedM"},
        {"libjpeg", "scenes/SceneBuilders6to18.cpp",
         "void PlantedN(jpeg_decompress_struct* c) { jpeg_create_decompress(c); jpeg_read_header(c, TRUE); }",
         "PlantedN"},
        {"giflib", "scenes/SceneBuilders6to18.cpp",
         "int PlantedO(const char* f) { int e = 0; GifFileType* g = DGifOpenFileName(f, &e); return DGifSlurp(g); }",
         "PlantedO"},
        {"the BMP reader", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedP(const QString& f, Bitmap& b) { return LoadBmpFile(f, b); }", "PlantedP"},
        {"a JPEG from a file", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedQ(const QString& f) { JpegImage jpeg; return jpeg.LoadFromFile(f); }", "PlantedQ"},
        {"a JPEG decoded as stored", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedR(const QByteArray& b, Bitmap& p) {\n"
         "    return DecodeJpegForDrawing(b, DrawnWithin(64), p, JpegImage::Turn::AsStored); }",
         "PlantedR"},
        {"the picture readers below the rule", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedS(const QString& f, QSize& s, QString& w) { return ReadPictureFileSize(f, s, w); }", "PlantedS"},
        {"QMovie of a file", "scenes/SceneBuilders6to18.cpp",
         "int PlantedT(const QString& f) { QMovie movie(f); return movie.frameCount(); }", "PlantedT"},
    };
    const std::vector<ProgramSource>& tree = ProgramSources();
    // The tree has to pass before its plants mean much, since a finding should come from the plant
    // and not from what was there already. Comparing the joined text with an empty one prints each
    // problem on its own line when it fails.
    EXPECT_EQ(ReaderProblems(tree).join(QLatin1Char('\n')).toStdString(), "");
    // EXPECT rather than ASSERT, so one shape that is missed does not hide the others.
    for (const SourcePlant& p : plants)
        EXPECT_TRUE(CheckFindsPlant(tree, p, ReaderProblems));
}

// What only looks like a reader is none: a picture copied or drawn from
// another, a size, an atomic loaded, an album photo's bytes decoded upright,
// the rule asked.
TEST(ChosenPicturesUpright, WhatOnlyLooksLikeAReaderIsNone)
{
    // The snippets each lean on an exclusion in the patterns or filters above: QImage image(32,
    // 32, ...) on the count of arguments, pixmap(size) on the declared type, Declared(const
    // QString& fileName) on the parameter test, lines.LoadFromFile(f) on the class of the object.
    // When a pattern is widened, this list shows what it must still leave alone.
    const char* alike[] = {
        "QImage C(const QImage& image) { QImage copy(image); return copy; }",
        "QIcon I(const QImage& thumb) { return QIcon(QPixmap::fromImage(thumb)); }",
        "QImage T(const QString& fileName) { QImage image(32, 32, QImage::Format_RGB32); return image; }",
        "QPixmap P(QSize size) { QPixmap pixmap(size); return pixmap; }",
        "QImage Q(const QSize& s) { return QImage(s, QImage::Format_ARGB32); }",
        "int N() { return Count.load(std::memory_order_relaxed); }",
        "bool P(int i, Bitmap& p) { return DecodeJpegForDrawing(Photos[i].Photo, DrawnWithin(64), p); }",
        "bool P(const QString& f, QImage& p) { return ReadChosenPicture(f, DrawnWithin(64), p); }",
        "bool G(const QString& f) { TqzGifFrames gif; return gif.LoadFromFile(f); }",
        "bool L(const QString& f) { TqzStringList lines; return lines.LoadFromFile(f); }",
        "QImage Declared(const QString& fileName);",
        "QIcon R() { return QIcon(QStringLiteral(\":/icons/open.png\")); }",
        "size_t A() { return QImageReader::allocationLimit(); }",
    };
    for (const char* code : alike) {
        // DecodersIn is called directly, not through ReaderProblems: a tree of this single source
        // holds none of the allowed functions, and the check would report them as no longer
        // reading.
        const std::vector<SourceFinding> found = DecodersIn(SourceOf(QStringLiteral("x.cpp"), QString::fromUtf8(code)));
        // The snippet is added to the message because the found text alone does not tell which of
        // them failed.
        EXPECT_EQ(FindingsText(found).toStdString(), "") << code;
    }
}

// Every decoder of a file or a device stands in a function allowed above;
// every function allowed is there and still reads.
TEST(ChosenPicturesUpright, EveryReaderOfAPictureFileKeepsTheRule)
{
    // The same check as the first step of the plant test, in a test of its own, so that a reader
    // newly added to the program fails under a name that says what is wrong.
    EXPECT_EQ(ReaderProblems(ProgramSources()).join(QLatin1Char('\n')).toStdString(), "");
}
