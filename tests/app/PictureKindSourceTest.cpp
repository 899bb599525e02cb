// A picture's kind is what its bytes are (the one list: PictureKindOfFile,
// FileKindExtension), never what its name says. The sources are checked for
// it: every decision of a picture's kind by a file's name - a name's ending
// compared with a picture kind's (a literal or a constant holding one,
// however it is compared), copied into a kind field, matched by a pattern or
// looked up as a MIME type by its extension, the list asked by name - stands
// in a function allowed by name below, with why, in a .cpp or a header
// alike. Any other fails; so does an allowed name that no longer decides.
#include "tests/SourceFunctions.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString KindWord = QStringLiteral(R"((?:jpe?g|jpe|jfif|png|bmp|gif|tiff?|webp))");

// A picture kind's name ending as a literal: ".png", "jpg", QLatin1String(".gif").
const QString KindLiteral = QStringLiteral(
    R"re((?i:(?:\b(?:QLatin1String|QStringLiteral|QString|QLatin1StringView)\s*\(\s*)?u?"\.?%1"(?:\s*\))?))re")
                                .arg(KindWord);

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where the operand ending at end starts: a name, a literal, a call, and
// the members and calls after it ("QFileInfo(f).suffix().toLower()").
qsizetype OperandStart(const QString& bare, qsizetype end)
{
    qsizetype i = end;
    while (i > 0 && bare[i - 1].isSpace())
        --i;
    while (i > 0) {
        const QChar c = bare[i - 1];
        if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            const QChar open = c == QLatin1Char(')') ? QLatin1Char('(') : QLatin1Char('[');
            int depth = 0;
            qsizetype k = i - 1;
            for (; k >= 0; --k) {
                if (bare[k] == c)
                    ++depth;
                else if (bare[k] == open && --depth == 0)
                    break;
            }
            i = std::max<qsizetype>(k, 0);
            continue;
        }
        if (c == QLatin1Char('"')) {
            i = std::max<qsizetype>(bare.lastIndexOf(QLatin1Char('"'), i - 2), 0);
            if (i > 0 && bare[i - 1] == QLatin1Char('u'))
                --i;
            continue;
        }
        if (IsWordChar(c)) {
            while (i > 0 && IsWordChar(bare[i - 1]))
                --i;
            qsizetype j = i;
            while (j > 0 && bare[j - 1].isSpace())
                --j;
            if (j >= 2 && (bare.mid(j - 2, 2) == QLatin1String("::") || bare.mid(j - 2, 2) == QLatin1String("->"))) {
                i = j - 2;
                while (i > 0 && bare[i - 1].isSpace())
                    --i;
                continue;
            }
            if (j >= 1 && bare[j - 1] == QLatin1Char('.')) {
                i = j - 1;
                while (i > 0 && bare[i - 1].isSpace())
                    --i;
                continue;
            }
            break;
        }
        break;
    }
    return i;
}

// Where the operand starting at start ends.
qsizetype OperandEnd(const QString& bare, qsizetype start)
{
    qsizetype i = start;
    const auto spaces = [&] {
        while (i < bare.size() && bare[i].isSpace())
            ++i;
    };
    spaces();
    while (i < bare.size() && bare[i] == QLatin1Char('!'))
        ++i;
    for (;;) {
        spaces();
        if (i >= bare.size())
            break;
        const QChar c = bare[i];
        if (IsWordChar(c)) {
            while (i < bare.size() && IsWordChar(bare[i]))
                ++i;
        } else if (c == QLatin1Char('"')) {
            const qsizetype close = bare.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? bare.size() : close + 1;
        } else if (c == QLatin1Char('(')) {
            i = ClosingBracket(bare, i) + 1;
        } else {
            break;
        }
        // What follows a primary: calls, subscripts, members.
        for (;;) {
            const qsizetype before = i;
            spaces();
            if (i < bare.size() && (bare[i] == QLatin1Char('(') || bare[i] == QLatin1Char('['))) {
                i = ClosingBracket(bare, i) + 1;
                continue;
            }
            if (bare.mid(i, 2) == QLatin1String("->") || bare.mid(i, 2) == QLatin1String("::")) {
                i += 2;
                break;
            }
            if (i < bare.size() && bare[i] == QLatin1Char('.')) {
                ++i;
                break;
            }
            i = before;
            return i;
        }
    }
    return i;
}

// What the program's sources hold that a decision is made with: the
// constants holding a picture kind's name ending, and the functions giving
// a file name's ending.
struct KindWords {
    QSet<QString> Constants;
    QStringList Getters;
    QHash<QString, QString> Texts;  // each definition's text by its last name
};

QString Alternatives(const QStringList& names)
{
    QStringList escaped;
    for (const QString& n : names)
        escaped << QRegularExpression::escape(n);
    return escaped.join(QLatin1Char('|'));
}

KindWords WordsOf(const std::vector<ProgramSource>& tree)
{
    KindWords words;
    // A constant (or a list of them) initialised with a picture kind's ending.
    static const QRegularExpression constant(
        QStringLiteral(R"re(\b(\w+)\s*(?:\[\s*\]\s*)?(?:=\s*\{?|\{|\()\s*(?:%1\s*,?\s*)+[)}]?\s*;)re")
            .arg(KindLiteral));
    for (const ProgramSource& source : tree) {
        for (QRegularExpressionMatchIterator it = constant.globalMatch(source.Code); it.hasNext();)
            words.Constants.insert(it.next().captured(1));
        for (const SourceDefinition& d : source.Definitions)
            words.Texts[d.Name.section(QStringLiteral("::"), -1)] += source.Code.mid(d.Begin, d.End - d.Begin);
    }
    // A function named for an ending whose body takes a name's: the library's
    // and every helper of the program's over them, whatever its name.
    words.Getters = {QStringLiteral("LowerFileExt"), QStringLiteral("ExtractFileExt")};
    static const QRegularExpression named(QStringLiteral(R"((?i)ext|suffix)"));
    static const QRegularExpression byBytes(
        QStringLiteral(R"(\b(?:FileKindExtension|PictureKindOfFile|PictureFileKindOf|PictureKindTaken|)"
                       R"(PictureDataKind)\s*\()"));
    for (bool grew = true; grew;) {
        grew = false;
        const QRegularExpression takes(QStringLiteral(R"((?:\.|->)\s*(?:suffix|completeSuffix)\s*\(|\b(?:%1)\s*\()")
                                           .arg(Alternatives(words.Getters)));
        for (const ProgramSource& source : tree)
            for (const SourceDefinition& d : source.Definitions) {
                const QString name = d.Name.section(QStringLiteral("::"), -1);
                if (!d.Function || words.Getters.contains(name) || !name.contains(named))
                    continue;
                const QString body = source.Code.mid(d.Begin, d.End - d.Begin);
                if (body.contains(takes) && !body.contains(byBytes)) {
                    words.Getters << name;
                    grew = true;
                }
            }
    }
    return words;
}

class Decisions {
public:
    Decisions(const ProgramSource& source, const KindWords& words) : source_(source), words_(words)
    {
        picture_ = QRegularExpression(QStringLiteral("^(?:%1)$|^(?:\\w+\\s*::\\s*)*(?:%2)$")
                                          .arg(KindLiteral, Alternatives(words.Constants.values())));
        nameEnding_ = QRegularExpression(QStringLiteral(R"((?:\.|->)\s*(?:suffix|completeSuffix)\s*\(|\b(?:%1)\s*\(|)"
                                                        R"(\blastIndexOf\s*\(\s*(?:QLatin1Char\s*\(\s*)?'\.')")
                                             .arg(Alternatives(words.Getters)));
    }

    std::vector<SourceFinding> Found()
    {
        ListAskedByName();
        Compared();
        Tested();
        ListedInAFunction();
        CopiedIntoAKindField();
        MatchedByAPattern();
        TypedByAName();
        return found_;
    }

private:
    // The list asked by a name.
    void ListAskedByName()
    {
        Add(QRegularExpression(QStringLiteral(R"(\b(?:PictureKindOfName|PictureKindName|StillPictureName)\s*\()")),
            [this](const QRegularExpressionMatch& m) { return !Declared(m.capturedStart()); });
    }

    // A comparison with a picture kind's ending, of anything but what the
    // bytes are.
    void Compared()
    {
        static const QRegularExpression equality(QStringLiteral(R"([=!]=)"));
        const QString& code = source_.Code;
        for (QRegularExpressionMatchIterator it = equality.globalMatch(source_.Bare); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype at = m.capturedStart();
            if (at > 0 && QStringLiteral("=!<>").contains(source_.Bare[at - 1]))
                continue;
            const qsizetype start = OperandStart(source_.Bare, at);
            const qsizetype end = OperandEnd(source_.Bare, m.capturedEnd());
            const QString lhs = code.mid(start, at - start).trimmed();
            const QString rhs = code.mid(m.capturedEnd(), end - m.capturedEnd()).trimmed();
            if ((Picture(lhs) && !ByBytes(rhs, at)) || (Picture(rhs) && !ByBytes(lhs, at)))
                Record(start, code.mid(start, end - start));
        }
    }

    // A name (or its ending) tested for a picture kind's ending, a list of
    // picture kinds' endings tested for anything, or a name's ending looked
    // up in a list (a filter's patterns, a list of kinds) other than one of
    // literals naming no picture kind.
    void Tested()
    {
        static const QRegularExpression tested(
            QStringLiteral(R"((?:\.|->)\s*(?:endsWith|startsWith|compare|contains|indexOf|lastIndexOf|count)\s*\(|)"
                           R"(\bQString::compare\s*\(|\bstd::(?:find|count)\s*\()"));
        static const QRegularExpression lookup(QStringLiteral(R"(contains|indexOf)"));
        const QString& code = source_.Code;
        for (QRegularExpressionMatchIterator it = tested.globalMatch(source_.Bare); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype at = m.capturedStart();
            const QStringList args = ArgumentsAt(code, m.capturedEnd() - 1);
            const bool method = m.captured().startsWith(QLatin1Char('.')) || m.captured().startsWith(QLatin1Char('-'));
            const qsizetype start = method ? OperandStart(source_.Bare, at) : at;
            const QString receiver = code.mid(start, at - start).trimmed();
            const auto anyArg = [&args](const std::function<bool(const QString&)>& is) {
                return std::any_of(args.begin(), args.end(), is);
            };
            const bool bytesArg = anyArg([this, at](const QString& a) { return ByBytes(a, at); });
            const bool pictureArg = anyArg([this](const QString& a) { return Picture(a); });
            const bool looksUp = m.captured().contains(lookup) &&
                                 anyArg([this, at](const QString& a) { return NameEnding(a, at); }) &&
                                 !NoPictureList(receiver, at);
            if ((pictureArg && !bytesArg && !ByBytes(receiver, at)) || (Picture(receiver) && !bytesArg) || looksUp)
                Record(start, code.mid(start, ClosingBracket(source_.Bare, m.capturedEnd() - 1) + 1 - start));
        }
    }

    // A braced list of literals only, one a picture kind's ending, in a
    // function.
    void ListedInAFunction()
    {
        static const QRegularExpression braced(QStringLiteral(R"(\{([^{}]*)\})"));
        static const QRegularExpression literal(
            QStringLiteral(R"re(^(?:QLatin1String|QStringLiteral|QString)?\s*\(?\s*u?"[^"\n]*"\s*\)?$)re"));
        static const QRegularExpression kind(QStringLiteral("^%1$").arg(KindLiteral));
        const auto is = [](const QRegularExpression& p) {
            return [&p](const QString& item) { return p.match(item.trimmed()).hasMatch(); };
        };
        for (QRegularExpressionMatchIterator it = braced.globalMatch(source_.Code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QStringList items = m.captured(1).split(QLatin1Char(','));
            if (InFunction(m.capturedStart()) && std::all_of(items.begin(), items.end(), is(literal)) &&
                std::any_of(items.begin(), items.end(), is(kind)))
                Record(m.capturedStart(), m.captured());
        }
    }

    // A name's ending copied into a kind field: ".PictureExt.Set(...)",
    // "->Ext = ...", "BackgroundKind = ..." in a member.
    void CopiedIntoAKindField()
    {
        static const QRegularExpression field(
            QStringLiteral(R"(((?:\.|->)\s*|(?<![\w.>:]\s)(?<![\w.>:])\b(?=[A-Z]))(\w*(?:Ext|Kind|Suffix)\w*)\s*)"
                           R"((?:\.\s*Set\s*\(|=(?!=)))"));
        for (QRegularExpressionMatchIterator it = field.globalMatch(source_.Bare); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1).isEmpty() && Declared(m.capturedStart()))
                continue;
            qsizetype end = source_.Bare.indexOf(QLatin1Char(';'), m.capturedEnd());
            end = end < 0 ? source_.Code.size() : end;
            if (NameEnding(source_.Code.mid(m.capturedEnd(), end - m.capturedEnd()), m.capturedStart()))
                Record(m.capturedStart(), source_.Code.mid(m.capturedStart(), end - m.capturedStart()));
        }
    }

    // A pattern over names naming a picture kind: a regular expression, a
    // wildcard, a folder's name filter ("*.png").
    void MatchedByAPattern()
    {
        static const QRegularExpression kindInPattern(
            QStringLiteral(R"((?i)(?<![a-z])%1(?![a-z]))").arg(KindWord));
        static const QRegularExpression pattern(
            QStringLiteral(R"(\b(?:QRegularExpression|QRegExp|std::regex|std::wregex)\b\s*(?:\w+\s*)?[({]|)"
                           R"((?:\.|->)\s*setPattern\s*\(|\bwildcardToRegularExpression\s*\()"));
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(source_.Bare); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QStringList args = ArgumentsAt(source_.Code, m.capturedEnd() - 1);
            const qsizetype close = ClosingBracket(source_.Bare, m.capturedEnd() - 1);
            if (!args.isEmpty() && args[0].contains(QLatin1Char('"')) && args[0].contains(kindInPattern))
                Record(m.capturedStart(), source_.Code.mid(m.capturedStart(), close + 1 - m.capturedStart()));
        }
        Add(QRegularExpression(QStringLiteral(R"re((?i)"\*\.%1")re").arg(KindWord)),
            [this](const QRegularExpressionMatch& m) { return InFunction(m.capturedStart()); });
    }

    // A MIME type looked up by a name or its ending.
    void TypedByAName()
    {
        Add(QRegularExpression(QStringLiteral(R"(\bmimeTypeForFile\s*\((?![^;]*MatchContent)|)"
                                              R"(\bmimeTypesForFileName\s*\(|\bsuffixForFileName\s*\()")));
        static const QRegularExpression byMimeName(QStringLiteral(R"(\bmimeTypeForName\s*\()"));
        for (QRegularExpressionMatchIterator it = byMimeName.globalMatch(source_.Bare); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QStringList args = ArgumentsAt(source_.Code, m.capturedEnd() - 1);
            if (!args.isEmpty() && NameEnding(args[0], m.capturedStart()))
                Record(m.capturedStart(), m.captured() + args[0] + QLatin1Char(')'));
        }
    }

    void Add(const QRegularExpression& p, const std::function<bool(const QRegularExpressionMatch&)>& keep = {})
    {
        for (QRegularExpressionMatchIterator it = p.globalMatch(source_.Code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!keep || keep(m))
                Record(m.capturedStart(), m.captured());
        }
    }

    void Record(qsizetype at, const QString& what)
    {
        found_.push_back({source_.Path, DefinitionAt(source_.Definitions, at), LineAt(source_.Code, at), what});
    }

    bool InFunction(qsizetype at) const
    {
        for (const SourceDefinition& d : source_.Definitions)
            if (d.Function && d.Begin <= at && at < d.End)
                return true;
        return false;
    }

    // Whether the name at at is declared (a type before it) rather than used.
    bool Declared(qsizetype at) const
    {
        static const QRegularExpression typed(
            QStringLiteral(R"((?:\b(?!return\b|else\b|case\b)[A-Za-z_][\w:]*\s*(?:<[^;{}]*>)?|>)\s*[&*]?\s*$)"));
        return typed.match(source_.Bare.left(at).right(200)).hasMatch();
    }

    // Whether a list holds literals, none a picture kind's: a braced list, or
    // the variable or function that gives it.
    bool NoPictureList(const QString& list, qsizetype at) const
    {
        static const QRegularExpression literal(QStringLiteral(R"re("[^"\n]*")re"));
        const QRegularExpression kind(QStringLiteral(R"((?i)(?<![a-z])%1(?![a-z]))").arg(KindWord));
        static const QRegularExpression named(QStringLiteral(R"(^(?:\w+\s*::\s*)*(\w+)\s*(?:\(\s*\))?$)"));
        QString text = list;
        if (const QRegularExpressionMatch m = named.match(list.trimmed()); m.hasMatch()) {
            text = LastGiven(m.captured(1), at);
            if (text.isEmpty())
                text = words_.Texts.value(m.captured(1));
        }
        return text.contains(literal) && !text.contains(kind);
    }

    bool Picture(const QString& operand) const
    {
        return picture_.match(operand.trimmed()).hasMatch();
    }

    // The text of the definition at at, up to at.
    QString Before(qsizetype at) const
    {
        for (const SourceDefinition& d : source_.Definitions)
            if (d.Function && d.Begin <= at && at < d.End)
                return source_.Code.mid(d.Begin, at - d.Begin);
        return QString();
    }

    // What the code last gave a local variable before at.
    QString LastGiven(const QString& name, qsizetype at) const
    {
        const QRegularExpression given(
            QStringLiteral(R"(\b%1\s*(?:=(?!=)|\(|\{)\s*([^;]*);)").arg(QRegularExpression::escape(name)));
        QString last;
        for (QRegularExpressionMatchIterator it = given.globalMatch(Before(at)); it.hasNext();)
            last = it.next().captured(1);
        return last;
    }

    // Whether an operand holds what a file's bytes are: the list's answer,
    // directly or through the variable last given it.
    bool ByBytes(const QString& operand, qsizetype at) const
    {
        static const QRegularExpression byBytes(
            QStringLiteral(R"(\b(?:FileKindExtension|PictureKindOfFile|PictureFileKindOf|PictureKindTaken|)"
                           R"(PictureDataKind|ReencodedPictureSuffix)\s*\()"));
        static const QRegularExpression name(QStringLiteral(R"(^\w+$)"));
        if (operand.contains(byBytes))
            return true;
        return name.match(operand.trimmed()).hasMatch() && LastGiven(operand.trimmed(), at).contains(byBytes);
    }

    // Whether value is a file name's ending: a getter's, or a variable last
    // given one.
    bool NameEnding(const QString& value, qsizetype at) const
    {
        if (value.contains(nameEnding_))
            return true;
        static const QRegularExpression words(QStringLiteral(R"(\b[a-z_]\w*\b)"));
        for (QRegularExpressionMatchIterator it = words.globalMatch(value); it.hasNext();) {
            const QString word = it.next().captured();
            const QString given = LastGiven(word, at);
            if (!given.isEmpty() && given.contains(nameEnding_))
                return true;
        }
        return false;
    }

    const ProgramSource& source_;
    const KindWords& words_;
    QRegularExpression picture_;
    QRegularExpression nameEnding_;
    std::vector<SourceFinding> found_;
};

std::function<std::vector<SourceFinding>(const ProgramSource&)> KindDecisionsIn(const std::vector<ProgramSource>& tree)
{
    auto words = std::make_shared<KindWords>(WordsOf(tree));
    return [words](const ProgramSource& source) { return Decisions(source, *words).Found(); };
}

// The functions that may decide a picture's kind by a name, each with why a
// name is all there is to go by, or why the kind is no picture's.
const std::vector<AllowedDefinition> ByNameAllowed = {
    {"album/ChosenPicture.cpp:PictureKindName", "the list itself: the name a file is offered by in a chooser's filter"},
    {"album/ChosenPicture.cpp:PictureKindTaken",
     "the list itself: the name a file is taken by where its bytes say nothing"},
    {"album/ChosenPicture.cpp:StillPictureName", "the list itself: whether a name is one a picture chooser offers"},
    {"album/ChosenPicture.cpp:ChosenForOwnReader",
     "the list itself: a kind the readers do not read is refused by its name"},
    {"album/PhotoImport.cpp:TakesSmoothPath",
     "the Add command's faster path, which then reads every photo by its content"},
    {"album/PhotoImport.cpp:AddPictureEx",
     "the Add command: whether a JPEG keeps its bytes; every photo read by its content"},
    {"dialogmodels/FramePictures.cpp:UpdateFrameList",
     "the program's own frames (Frames/, Embellishment/Frame*), named by it"},
    {"dialogmodels/FramePictures.cpp:TFramePicture::Load",
     "the program's own frames (Frames/, Embellishment/Frame*), named by it"},
    {"dialogmodels/SprinklePreview.cpp:TSprinklePreview::LoadSheet",
     "the live preview's working layer, by the kind LoadSprinkle gives it from the file's bytes"},
    {"dialogs/TForm37.cpp:FolderThumbnail",
     "the listing of the program's embellishment folder and its thumbnail cache (zoom/)"},
    {"dialogs/TForm37.cpp:TForm37::FillList",
     "the listing of the program's embellishment folder and its thumbnail cache (zoom/)"},
    {"enhanced/EnhancedPackage.cpp:DelTempfiles", "the program's own temporary files, by the names it gave them"},
    {"enhanced/WizardHelpers.cpp:MaskChooserFiles", "the program's own masks folder (Mask/), all BMPs it ships"},
    {"flashwizard/TForm43.cpp:TForm43::FillMaskChooser", "the program's own masks folder (蒙板/), all BMPs it ships"},
    {"flashwizard/TForm44.cpp:SprinkleFolderThumbnail",
     "the listing of the program's Flash embellishment folder and its thumbnail cache"},
    {"flashwizard/TForm44.cpp:SprinkleFolderFiles",
     "the listing of the program's Flash embellishment folder and its thumbnail cache"},
    {"gl/SceneBackground.cpp:LoadSceneMedia",
     "a scene file's medium, by the name its record gives it, which the scene writer gives by what it stores"},
    {"media/TextFiles.cpp:RiffKind", "a RIFF file's own form type, read from its bytes, no name"},
    {"platform/BmpImageFormat.cpp:BmpImagePlugin::capabilities", "Qt's name of a format, no file's"},
    {"platform/JpegImageFormat.cpp:JpegImagePlugin::capabilities", "Qt's name of a format, no file's"},
    {"platform/PictureFileFormat.cpp:IsOwnFormat", "Qt's name of a format, no file's"},
    {"platform/imageformats/OwnReadersFirstPlugin.cpp:OwnReadersFirstPlugin::Writer",
     "Qt's name of a format, no file's"},
    {"platform/OutputName.cpp:KnownExtension",
     "the name an output is written under, whose extension names the format written"},
    {"platform/OutputName.cpp:OtherSpellings",
     "the name an output is written under, whose extension names the format written"},
    {"player/AlbumRendererLoad.cpp:MakeTexData",
     "a package's layer, by the kind its record names, which the writer sets from its bytes"},
    {"player/AlbumRendererPlay.cpp:TAlbumRenderer::SetUp",
     "a package's start picture, by the kind its header names, which the writer sets from its bytes"},
    {"player/LayerTexture.cpp:DecodeLayerPicture",
     "a package's layer, by the kind its record names, which the writer sets from its bytes"},
    {"slideshow/BookPackage.cpp:TBookExePackage::MakeExe",
     "a music's kind, no picture's: the player picks its sound decoder by it"},
    {"slideshow/SlideshowPackage.cpp:TAlbumExePackage::MakeExe",
     "a music's kind, no picture's: the player picks its sound decoder by it"},
    {"wizard/TForm21_TempletLoad.cpp:WizardTempletPaths",
     "whether a file located for a template is held to the picture rule, which then reads its bytes"},
};

QStringList KindProblems(const std::vector<ProgramSource>& tree)
{
    return UnallowedFindings(tree, KindDecisionsIn(tree), ByNameAllowed);
}

} // namespace

// Every shape of a decision by name is found, in a copy of the tree it is
// planted into, and fails the check; the tree as it stands passes.
TEST(PictureKindPlaces, TheSourceCheckFindsEveryKindDecidedByName)
{
    const SourcePlant plants[] = {
        {"a named constant", "scenes/SceneBuilders6to18.cpp",
         "constexpr char PngExt[] = \".png\";\nbool PlantedA(const QString& f) { return LowerFileExt(f) == PngExt; }",
         "PlantedA"},
        {"a name's ending copied into a kind field", "scenes/SceneBuilders6to18.cpp",
         "void PlantedB(const QString& f) { AlbumHeader.BackgroundPictureExt.Set(LowerFileExt(f)); }", "PlantedB"},
        {"a suffix copied through a variable", "scenes/SceneBuilders6to18.cpp",
         "void PlantedC(Header& h, const QString& f) { const QString ext = LowerFileExt(f); h.PictureExt = ext; }",
         "PlantedC"},
        {"QString::compare", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedD(const QString& f) {\n"
         "    return QString::compare(QFileInfo(f).suffix(), QLatin1String(\"png\"), Qt::CaseInsensitive) == 0; }",
         "PlantedD"},
        {"a MIME type by extension", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedE(const QString& f) {\n"
         "    return QMimeDatabase().mimeTypeForFile(f, QMimeDatabase::MatchExtension).name() == \"image/png\"; }",
         "PlantedE"},
        {"a MIME type named after the ending", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedO(const QString& f) {\n"
         "    return QMimeDatabase().mimeTypeForName(QStringLiteral(\"image/\") + QFileInfo(f).suffix()).isValid(); }",
         "PlantedO"},
        {"startsWith on the ending", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedP(const QString& f) { return QFileInfo(f).suffix().startsWith(QLatin1String(\"tif\")); }",
         "PlantedP"},
        {"a regular expression", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedF(const QString& f) {\n"
         "    return QRegularExpression(\"\\\\.(png|jpe?g|webp)$\").match(f).hasMatch(); }",
         "PlantedF"},
        {"a test in an allowed file", "album/PhotoImport.cpp",
         "bool PlantedG(const QString& f) { return f.endsWith(\".webp\"); }", "PlantedG"},
        {"endsWith", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedH(const QString& f) { return f.endsWith(\".png\"); }", "PlantedH"},
        {"a list of kinds' endings", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedI(const QString& f) { return QStringList{\"bmp\", \"gif\"}.contains(QFileInfo(f).suffix()); }",
         "PlantedI"},
        {"a constant list of kinds' endings", "scenes/SceneBuilders6to18.cpp",
         "static const QStringList PlantedKinds = {QStringLiteral(\"jpg\"), QStringLiteral(\"tif\")};\n"
         "bool PlantedJ(const QString& f) { return PlantedKinds.contains(LowerFileExt(f).mid(1)); }",
         "PlantedJ"},
        {"the list asked by name", "scenes/SceneBuilders6to18.cpp",
         "bool PlantedK(const QString& f) { return PictureKindOfName(f) != nullptr; }", "PlantedK"},
        {"a constant on the left, in a header", "scenes/SceneBuilders.h",
         "inline bool PlantedL(const QString& f) { return \".bmp\" == f.right(4).toLower(); }", "PlantedL"},
        {"a folder listed by a kind's pattern", "scenes/SceneBuilders6to18.cpp",
         "QStringList PlantedM(const QDir& d) { return d.entryList({QStringLiteral(\"*.jpg\")}); }", "PlantedM"},
        {"an ending of the program's own helper", "scenes/SceneBuilders6to18.cpp",
         "QString PlantedSuffix(const QString& f) { return QFileInfo(f).suffix(); }\n"
         "void PlantedN(Record& r, const QString& f) { r.CoverKind.Set(PlantedSuffix(f)); }",
         "PlantedN"},
    };
    const std::vector<ProgramSource>& tree = ProgramSources();
    EXPECT_EQ(KindProblems(tree).join(QLatin1Char('\n')).toStdString(), "");
    for (const SourcePlant& p : plants)
        EXPECT_TRUE(CheckFindsPlant(tree, p, KindProblems));
}

// What only looks like a decision by name is none: a comparison with what
// the bytes are, a name the program gives a file it writes, a kind that is
// no picture's.
TEST(PictureKindPlaces, WhatOnlyLooksLikeADecisionByNameIsNone)
{
    const char* alike[] = {
        "bool P(const QString& f) {\n"
        "    const QString ext = FileKindExtension(f); return ext == QLatin1String(\".gif\"); }",
        "bool P(const QString& f) { return FileKindExtension(f) == QLatin1String(\".jpg\"); }",
        "void A(const QString& f) { const QString ext = LowerFileExt(f); }\n"
        "bool B(const QString& f) {\n"
        "    const QString ext = FileKindExtension(f); return ext == QLatin1String(\".gif\"); }",
        "bool P(const QString& f) { return PictureKindOfFile(f) != nullptr; }",
        "QString N(const QString& f) { return WithExt(f, QStringLiteral(\".bmp\")); }",
        "bool T(QString& n) { return NewTempFileName(QStringLiteral(\".jpg\"), n); }",
        "bool S(const QImage& i, QIODevice& d) { return i.save(&d, \"PNG\"); }",
        "bool M(const QString& f) { return LowerFileExt(f) == QLatin1String(\".mp3\"); }",
        "void W(Record& r, const QString& f) { r.PictureExt.Set(FileKindExtension(f)); }",
        "bool Q(const QString& a, const QString& b) { return a == b; }",
        "constexpr char PngName[] = \".png\";",
    };
    for (const char* code : alike) {
        const std::vector<ProgramSource> tree{SourceOf(QStringLiteral("x.cpp"), QString::fromUtf8(code))};
        EXPECT_EQ(FindingsText(KindDecisionsIn(tree)(tree[0])).toStdString(), "") << code;
    }
}

// Every decision of a picture's kind by a name stands in a function allowed
// above; every function allowed is there and still decides so.
TEST(PictureKindPlaces, NoPlaceDecidesAPicturesKindByItsName)
{
    EXPECT_EQ(KindProblems(ProgramSources()).join(QLatin1Char('\n')).toStdString(), "");
}
