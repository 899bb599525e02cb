/*
 * Finds the functions and initialised variables of C++ sources by scanning text, and supports
 * checks that look for patterns in them. BlankedCode overwrites comments, directives and, on
 * request, literals with spaces, never changing a length, so an offset found in one copy is good
 * in the others. Reader walks the fully blanked text and records each definition's qualified name
 * and range, which SourceOf stores beside the code. UnallowedFindings holds a check's findings
 * against a list of allowed definitions, and CheckFindsPlant adds offending code to a copy of the
 * tree to show that the check reports it.
 */
#include "tests/SourceFunctions.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether the quote at i ends a number's digit group (1'000) rather than
// opening a character literal: the word it follows starts with a digit.
bool DigitSeparator(const QString& text, qsizetype i)
{
    // The walk back also passes earlier separators: at the second quote of 1'000'000 it reaches
    // the 1, so the quote is a separator. In u8'a' it stops at the u, so the quote opens a
    // literal.
    qsizetype start = i;
    while (start > 0 && (IsWordChar(text[start - 1]) || text[start - 1] == QLatin1Char('\'')))
        --start;
    return start < i && text[start].isDigit();
}

// Whether the quote at i opens a raw string (R"delim( ... )delim"), with
// its encoding prefix if any.
bool RawStringAt(const QString& text, qsizetype i)
{
    if (i < 1 || text[i - 1] != QLatin1Char('R'))
        return false;
    qsizetype start = i - 1;
    while (start > 0 && IsWordChar(text[start - 1]))
        --start;
    // The whole word before the quote has to be a prefix: in NAMER"x" the R merely ends a longer
    // word, and the string is an ordinary one.
    const QString prefix = text.mid(start, i - start);
    return prefix == QLatin1String("R") || prefix == QLatin1String("u8R") || prefix == QLatin1String("uR") ||
           prefix == QLatin1String("UR") || prefix == QLatin1String("LR");
}

// Overwrites [from, to) with spaces but leaves line ends, so that both offsets and line numbers
// stay those of the original text.
void Blank(QString& out, qsizetype from, qsizetype to)
{
    for (qsizetype k = from; k < to && k < out.size(); ++k)
        if (out[k] != QLatin1Char('\n'))
            out[k] = QLatin1Char(' ');
}

// The offset of the bracket closing the one at open (same kind), or the end.
qsizetype Closing(const QString& code, qsizetype open)
{
    const QChar o = code[open];
    const QChar c = o == QLatin1Char('(') ? QLatin1Char(')') : o == QLatin1Char('[') ? QLatin1Char(']')
                                                                                      : QLatin1Char('}');
    // Only the bracket kind found at open is counted, so literals must be blanked first: a ")" in
    // a string would close too early. For "(a(b)c)" from 0 the depth goes 1, 2, 1, 0 and the
    // result is 6.
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == o)
            ++depth;
        else if (code[i] == c && --depth == 0)
            return i;
    }
    // Callers use the result as their loop position, so an unclosed bracket simply ends their
    // scan.
    return code.size();
}

// Offsets of the two brackets themselves; Close is the text's size when the group is not closed.
struct Group {
    qsizetype Open;
    qsizetype Close;
};

// The round-bracket groups of decl at its own level.
QList<Group> TopGroups(const QString& decl)
{
    QList<Group> groups;
    for (qsizetype i = 0; i < decl.size(); ++i) {
        const QChar c = decl[i];
        if (c == QLatin1Char('(')) {
            const qsizetype close = Closing(decl, i);
            // Jumping to the closing bracket keeps nested groups out: f(int (*g)(int)) gives one
            // group, not three.
            groups.append({i, close});
            i = close;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
            i = Closing(decl, i);
        }
    }
    return groups;
}

// Whether what stands between a parameter list and a body is only what may
// stand there: qualifiers, a trailing return type, attributes.
bool OnlyQualifiers(const QString& after)
{
    // An empty rest matches too, as for a plain "void F() {". Anything else, such as another name,
    // shows that the brackets before it were no parameter list.
    static const QRegularExpression qualifiers(QStringLiteral(
        R"(^(?:\s+|const\b|volatile\b|override\b|final\b|mutable\b|try\b|&&?|)"
        R"(noexcept\s*(?:\((?:[^()]|\([^()]*\))*\))?|throw\s*\([^()]*\)|\[\[[^\]]*\]\]|->[^{;=]*)*$)"));
    return qualifiers.match(after).hasMatch();
}

// Whether after, what follows a parameter list, opens a constructor's
// initialiser list.
bool OpensInitialisers(const QString& after)
{
    // The lookahead tells the single colon of "Foo(int a) : a_(a)" from a "::".
    static const QRegularExpression colon(QStringLiteral(R"(^(?:\s|noexcept\b)*:(?!:))"));
    return colon.match(after).hasMatch();
}

// Brings a name to the one form used for comparing: "Foo<int> :: Bar" becomes "Foo::Bar".
// Operators keep their angle brackets, or operator<=> would lose its whole symbol.
QString Squeezed(QString name)
{
    static const QRegularExpression templateArgs(QStringLiteral(R"(<[^<>]*>)"));
    static const QRegularExpression space(QStringLiteral(R"(\s+)"));
    name.remove(space);
    if (!name.startsWith(QLatin1String("operator")) && !name.contains(QLatin1String("::operator")))
        name.remove(templateArgs);
    return name;
}

// The function name standing right before a parameter list: "F",
// "JpegImage::LoadFromFile", "operator==", "~Foo"; empty when none.
QString NameBefore(const QString& text)
{
    // Anchored at the end, so a return type in front is left out: "bool JpegImage::LoadFromFile"
    // gives "JpegImage::LoadFromFile".
    static const QRegularExpression name(QStringLiteral(
        R"(((?:~?\w+\s*(?:<[^;{}()]*>)?\s*::\s*)*)"
        R"((?:operator\s*(?:\(\s*\)|\[\s*\]|[^\s\w(]+|\w+)|~?[A-Za-z_]\w*))\s*$)"));
    const QRegularExpressionMatch m = name.match(text);
    return m.hasMatch() ? Squeezed(m.captured(1)) : QString();
}

// A parameter list's place in decl and the function's name, when decl (what
// stands before a brace at namespace or class level) declares a function.
struct Signature {
    QString Name;
    qsizetype Close = -1;  // the parameter list's closing bracket in decl
};

// Takes the first bracket group that can be a parameter list. For "Foo::Foo(int a) : x_(a)" that
// is (int a), since an initialiser list follows it; the later (a) is never reached. An empty Name
// means that decl is no function.
Signature FunctionSignature(const QString& decl)
{
    static const QRegularExpression notParameters(
        QStringLiteral(R"(\b(?:noexcept|decltype|throw|alignas|__attribute__|requires|sizeof|alignof|static_assert|)"
                       R"(operator)\s*$)"));
    static const QRegularExpression operatorName(QStringLiteral(R"(\boperator\s*[^\s\w(]+)"));
    for (const Group& g : TopGroups(decl)) {
        // In operator()(int) the first pair belongs to the name: the text before it ends in
        // "operator", so the group is passed over and (int) is tried next.
        const QString before = decl.left(g.Open);
        if (before.contains(notParameters))
            continue;
        const QString after = decl.mid(g.Close + 1);
        if (!OnlyQualifiers(after) && !OpensInitialisers(after))
            continue;
        // An equals sign before the brackets means an initialiser, as in "auto f = [](int x)".
        // Operator symbols are taken out first, so operator== does not count as one.
        if (QString(before).remove(operatorName).contains(QLatin1Char('=')))
            return {};
        const QString name = NameBefore(before);
        if (name.isEmpty())
            return {};
        return {name, g.Close};
    }
    return {};
}

// The name a variable definition gives: the word before its initialiser.
QString VariableName(const QString& decl)
{
    // Brackets are jumped over, so only an = or { outside them ends the declared part. "static
    // const int kTable[3] = " is cut before the =, and the pattern then passes over [3] to capture
    // kTable.
    qsizetype end = decl.size();
    for (qsizetype i = 0; i < decl.size(); ++i) {
        const QChar c = decl[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            i = Closing(decl, i);
        else if (c == QLatin1Char('=') || c == QLatin1Char('{')) {
            end = i;
            break;
        }
    }
    static const QRegularExpression last(QStringLiteral(R"((\w+)\s*(?:\[[^\]]*\]\s*)*(?:\([^()]*\)\s*)?$)"));
    const QRegularExpressionMatch m = last.match(decl.left(end));
    return m.hasMatch() ? m.captured(1) : QString();
}

// A declaration's text starts right after the previous semicolon or brace, so access labels, Qt
// macros and template headers can stand in front of it. They are removed because the patterns in
// Brace and Variable are anchored at the first word.
QString WithoutLeaders(const QString& decl)
{
    static const QRegularExpression leaders(
        QStringLiteral(R"(^(?:\s+|(?:public|private|protected|signals|Q_SIGNALS|Q_SLOTS|slots)(?:\s+slots)?\s*:(?!:)|)"
                       R"(Q_OBJECT\b|Q_GADGET\b|template\s*<(?:[^<>]|<(?:[^<>]|<[^<>]*>)*>)*>)*)"));
    return QString(decl).remove(leaders);
}

// A recursive walk over scopes: Scope splits the text into statements, and Brace decides what an
// opening brace starts and calls Scope again for namespaces and records. Function bodies are
// jumped over, so nothing local to them is recorded. The code must have its literals blanked, and
// both it and the list must outlive the reader, which keeps references.
class Reader {
public:
    Reader(const QString& code, QList<SourceDefinition>& out) : s_(code), out_(out) {}

    // Reads definitions from from to the brace closing the scope (returned),
    // or the end.
    qsizetype Scope(qsizetype from, const QString& prefix)
    {
        // Start of the statement being read. Each semicolon moves it on, and Brace does so when a
        // brace ends a whole declaration.
        qsizetype declStart = from;
        for (qsizetype i = from; i < s_.size(); ++i) {
            const QChar c = s_[i];
            if (c == QLatin1Char(';')) {
                Variable(declStart, i + 1, prefix);
                declStart = i + 1;
            } else if (c == QLatin1Char('}')) {
                // The brace is returned, not consumed; the caller steps past it.
                return i;
            } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
                // Semicolons and braces inside brackets, as in a lambda given as a default
                // argument, must not end the statement.
                i = Closing(s_, i);
            } else if (c == QLatin1Char('{')) {
                i = Brace(declStart, i, prefix);
            }
        }
        return s_.size();
    }

private:
    // A brace at scope level at open, its declaration from declStart: a
    // scope read in turn, a function's body, or an initialiser. Returns
    // where reading goes on; declStart moves past what ended.
    qsizetype Brace(qsizetype& declStart, qsizetype open, const QString& prefix)
    {
        // Both forms are needed: head for the anchored patterns, decl for the signature, whose
        // Close is an offset into decl.
        const QString decl = s_.mid(declStart, open - declStart);
        const QString head = WithoutLeaders(decl);
        static const QRegularExpression nameSpace(QStringLiteral(R"(^(?:inline\s+)?namespace\b\s*([\w:]*)\s*$)"));
        // The language name is blanked by now, so the pattern takes whatever stands between the
        // quotes.
        static const QRegularExpression externC(QStringLiteral(R"(^extern\s*"[^"]*"\s*$)"));
        // Excluding = and brackets keeps out "struct X Make() {" and "struct X x = {", which are a
        // function and a variable.
        static const QRegularExpression record(
            QStringLiteral(R"(^(?:(?:typedef|static|const|inline)\s+)*(?:class|struct|union)\b([^=()]*)$)"));
        static const QRegularExpression enumeration(QStringLiteral(R"(^(?:(?:typedef|static|const)\s+)*enum\b)"));
        if (const QRegularExpressionMatch m = nameSpace.match(head); m.hasMatch()) {
            const QString name = m.captured(1);
            // An unnamed namespace adds nothing to the prefix, while "namespace a::b" adds
            // "a::b::" in one step.
            const qsizetype close = Scope(open + 1, name.isEmpty() ? prefix : prefix + name + QStringLiteral("::"));
            declStart = close + 1;
            return close;
        }
        if (externC.match(head).hasMatch()) {
            const qsizetype close = Scope(open + 1, prefix);
            declStart = close + 1;
            return close;
        }
        if (const QRegularExpressionMatch m = record.match(head); m.hasMatch()) {
            static const QRegularExpression named(QStringLiteral(R"((\w+)\s*(?:final\s*)?(?:<[^{]*>\s*)?$)"));
            QString bases = m.captured(1);
            // Bases are cut off at the first single colon, so "Foo final : public ns::Base" leaves
            // "Foo final" and the name Foo.
            const qsizetype colon = bases.indexOf(QRegularExpression(QStringLiteral(":(?!:)")));
            const QString name = named.match(colon < 0 ? bases : bases.left(colon)).captured(1);
            const qsizetype close = Scope(open + 1, name.isEmpty() ? prefix : prefix + name + QStringLiteral("::"));
            declStart = close + 1;
            return close;
        }
        // declStart stays where it is, so the semicolon after the enumerators ends the whole
        // statement; the enumerators themselves are not recorded.
        if (enumeration.match(head).hasMatch())
            return Closing(s_, open);
        const Signature signature = FunctionSignature(decl);
        if (!signature.Name.isEmpty()) {
            const QString after = decl.mid(signature.Close + 1);
            if (OpensInitialisers(after)) {
                // A member's initialiser in braces, not the body yet.
                const QString before = after.trimmed();
                // For "Foo() : a_{1}, b_(2) {" the first brace follows the word a_ and is stepped
                // over with declStart unchanged. At the second the text ends in ")", so that one
                // opens the body. A ">" covers a templated base such as Base<int>{}.
                if (!before.isEmpty() && (IsWordChar(before.back()) || before.back() == QLatin1Char('>')))
                    return Closing(s_, open);
            }
            const qsizetype close = Closing(s_, open);
            // The range starts at the first visible character, a template header or access label
            // included, and ends one past the closing brace. The minimum keeps it inside the text
            // when the body is not closed.
            out_.append({prefix + signature.Name, FirstNonSpace(declStart, open), std::min(close + 1, s_.size()),
                         true});
            declStart = close + 1;
            return close;
        }
        // An initialiser (a table, a lambda): it belongs to the variable,
        // whose statement ends at its semicolon.
        return Closing(s_, open);
    }

    // Called for each statement that ends in a semicolon at scope level, with end one past it.
    // Only those with an = or { initialiser are recorded, so "int x;" and "Foo x(1);" leave no
    // entry.
    void Variable(qsizetype declStart, qsizetype end, const QString& prefix)
    {
        const QString decl = s_.mid(declStart, end - declStart);
        const QString head = WithoutLeaders(decl);
        static const QRegularExpression notVariable(
            QStringLiteral(R"(^(?:using|typedef|friend|namespace|static_assert|class|struct|enum|union)\b)"));
        // Also drops what remains after a record or an enum, such as the lone semicolon behind a
        // class.
        if (head.trimmed().isEmpty() || head.contains(notVariable))
            return;
        // A declaration of a function without its body defines nothing here.
        if (!InitialisedAtTop(head))
            return;
        const QString name = VariableName(head);
        if (!name.isEmpty())
            out_.append({prefix + name, FirstNonSpace(declStart, end), end, false});
    }

    qsizetype FirstNonSpace(qsizetype from, qsizetype to) const
    {
        while (from < to && s_[from].isSpace())
            ++from;
        return from;
    }

    // Whether decl has an initialiser outside brackets (a default argument
    // of a declared function is none).
    static bool InitialisedAtTop(const QString& decl)
    {
        // In "void F(int a = 1);" the = lies inside the jumped brackets, so the result is false;
        // "int a = 1;" gives true.
        for (qsizetype i = 0; i < decl.size(); ++i) {
            const QChar c = decl[i];
            if (c == QLatin1Char('(') || c == QLatin1Char('['))
                i = Closing(decl, i);
            else if (c == QLatin1Char('=') || c == QLatin1Char('{'))
                return true;
        }
        return false;
    }

    const QString& s_;
    QList<SourceDefinition>& out_;
};

} // namespace

// One pass that reads text and writes to an equally long copy. Each comment, directive or literal
// is jumped over as a whole, so a // inside a string starts no comment and a quote inside a
// comment opens no string. Without literalsToo strings stay readable for checks that look at their
// contents.
QString BlankedCode(const QString& text, bool literalsToo)
{
    QString out = text;
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            continue;
        }
        if (c.isSpace())
            continue;
        // A # opens a directive only as the first visible character of its line.
        if (c == QLatin1Char('#') && lineStart) {
            qsizetype end = i;
            while (end < text.size() && text[end] != QLatin1Char('\n'))
                end += text[end] == QLatin1Char('\\') && end + 1 < text.size() ? 2 : 1;
            Blank(out, i, end);
            // One short of the line end, so the loop meets the newline next and sets lineStart
            // again.
            i = end - 1;
            continue;
        }
        lineStart = false;
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            Blank(out, i, end < 0 ? text.size() : end);
            i = (end < 0 ? text.size() : end) - 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? text.size() : end + 2;
            Blank(out, i, stop);
            i = stop - 1;
        } else if (c == QLatin1Char('"') && RawStringAt(text, i)) {
            // Escapes mean nothing in a raw string, so only ")", the delimiter and a quote end it.
            // In R"ab(x)ab" the quote is at 1, the bracket at 4 and the end at 6, so stop is 6 + 2
            // + 2 = 10; positions 2 to 8 are blanked and both quotes stay.
            const qsizetype paren = text.indexOf(QLatin1Char('('), i);
            const QString delimiter = text.mid(i + 1, paren - i - 1);
            const qsizetype end = text.indexOf(QLatin1Char(')') + delimiter + QLatin1Char('"'), paren);
            const qsizetype stop = end < 0 ? text.size() : end + delimiter.size() + 2;
            if (literalsToo)
                Blank(out, i + 1, stop - 1);
            i = stop - 1;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !DigitSeparator(text, i))) {
            // Stepping two past a backslash keeps an escaped quote from ending the literal. A line
            // end stops the search as well, so an unmatched quote cannot swallow the rest of the
            // file.
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != c && text[end] != QLatin1Char('\n'))
                end += text[end] == QLatin1Char('\\') ? 2 : 1;
            if (literalsToo)
                Blank(out, i + 1, end);
            i = std::min(end, text.size() - 1);
        }
    }
    return out;
}

QList<SourceDefinition> DefinitionsIn(const QString& code)
{
    // Blanking keeps the length, so the ranges found in bare are just as good for code.
    const QString bare = BlankedCode(code, true);
    QList<SourceDefinition> found;
    Reader reader(bare, found);
    qsizetype at = 0;
    // A stray closing brace at file level (a macro's) is stepped over.
    while (at < bare.size())
        at = reader.Scope(at, QString()) + 1;
    return found;
}

QString DefinitionAt(const QList<SourceDefinition>& definitions, qsizetype at)
{
    // Ranges are half open, and the narrowest one holding at wins. The name is empty at file
    // level, which UnallowedFindings never accepts as allowed.
    const SourceDefinition* inner = nullptr;
    for (const SourceDefinition& d : definitions)
        if (d.Begin <= at && at < d.End && (!inner || d.End - d.Begin < inner->End - inner->Begin))
            inner = &d;
    return inner ? inner->Name : QString();
}

// Code has comments and directives blanked, Bare has literals blanked as well. Search Bare to
// avoid hits inside strings, then use the same offset in Code to read what was written.
ProgramSource SourceOf(const QString& path, const QString& text)
{
    ProgramSource source{path, BlankedCode(text), {}, {}};
    source.Bare = BlankedCode(source.Code, true);
    source.Definitions = DefinitionsIn(source.Code);
    return source;
}

// Read on the first call and kept until the program ends, so the tests of one run share the work
// and the reference stays good. Sorting by path gives reports a fixed order, whatever order the
// files were listed in.
const std::vector<ProgramSource>& ProgramSources()
{
    static const std::vector<ProgramSource> sources = [] {
        const QDir root(QDir::cleanPath(TestDataDir() + QStringLiteral("/../..")));
        std::vector<ProgramSource> read;
        for (const QString& file : ProgramSourceFiles(root.path()))
            read.push_back(SourceOf(root.relativeFilePath(file), QString::fromUtf8(ReadTestFile(file))));
        std::sort(read.begin(), read.end(),
                  [](const ProgramSource& a, const ProgramSource& b) { return a.Path < b.Path; });
        return read;
    }();
    return sources;
}

int LineAt(const QString& code, qsizetype at)
{
    return int(QStringView(code).left(at).count(QLatin1Char('\n'))) + 1;
}

QString FindingsText(const std::vector<SourceFinding>& findings)
{
    QStringList lines;
    // CheckFindsPlant looks for the leading "path:function " of these lines, so the two formats
    // must change together. The code goes in last, so a "%1" within it is not taken for a place
    // marker.
    for (const SourceFinding& f : findings)
        lines << QStringLiteral("%1:%2 (line %3): %4")
                     .arg(f.Path, f.Function.isEmpty() ? QStringLiteral("<file level>") : f.Function)
                     .arg(f.Line)
                     .arg(f.Code.simplified());
    return lines.join(QLatin1Char('\n'));
}

// Compares the full name with its scopes, so "Bar" does not match a definition recorded as
// "Foo::Bar".
bool Defines(const ProgramSource& source, const QString& name)
{
    return std::any_of(source.Definitions.begin(), source.Definitions.end(),
                       [&name](const SourceDefinition& d) { return d.Name == name; });
}

// Pass text with blanked literals, such as Bare, and the offset of an opening bracket; brackets
// inside strings would upset the count.
qsizetype ClosingBracket(const QString& bare, qsizetype open)
{
    return Closing(bare, open);
}

QString DefinitionText(const ProgramSource& source, qsizetype at)
{
    // Picks the narrowest range as DefinitionAt does, but cuts the text from Code, strings
    // included. Outside any definition the whole file is returned.
    const SourceDefinition* inner = nullptr;
    for (const SourceDefinition& d : source.Definitions)
        if (d.Begin <= at && at < d.End && (!inner || d.End - d.Begin < inner->End - inner->Begin))
            inner = &d;
    return inner ? source.Code.mid(inner->Begin, inner->End - inner->Begin) : source.Code;
}

QString DeclaredType(const ProgramSource& source, const QString& text, const QString& name)
{
    // Words that can stand before a name without being its type: "return x;" would otherwise
    // declare x as a "return".
    static const QRegularExpression notTypes(
        QStringLiteral(R"(^(?:return|else|case|throw|new|delete|const|static|constexpr|inline|mutable|volatile|)"
                       R"(co_return|co_await|goto|typename|sizeof|not|and|or)$)"));
    const QRegularExpression declaration(
        QStringLiteral(R"(\b([A-Za-z_][\w:]*)\s*(?:<[^;{}()]*>)?\s*(?:const\s*)?[&*]*\s*\b%1\b\s*(?=[;,)=({\[]))")
            .arg(QRegularExpression::escape(name)));
    // The given text is searched before the whole file, so a local declaration wins over a member
    // of the same name. Within each the last match counts.
    for (const QString* where : {&text, &source.Code}) {
        QString type;
        for (QRegularExpressionMatchIterator it = declaration.globalMatch(*where); it.hasNext();) {
            const QString found = it.next().captured(1);
            if (!notTypes.match(found).hasMatch())
                type = found;
        }
        // Only the last part of a qualified type is returned, without template arguments:
        // "std::vector<int> rows;" gives "vector" for rows.
        if (!type.isEmpty())
            return type.section(QStringLiteral("::"), -1);
    }
    return QString();
}

QStringList ArgumentsAt(const QString& code, qsizetype open)
{
    // open must be the offset of the call's opening bracket. At most 8000 characters are looked
    // at; if the closing bracket is not among them, the last argument runs to the end of that
    // piece.
    const QString text = code.mid(open, 8000);
    // Commas are looked for in the blanked copy and arguments cut from the readable one, so (a,
    // g(b, c), "x,y") gives three: the comma in g is at depth 1 and the one in the string is
    // blanked.
    const QString bare = BlankedCode(text, true);
    const qsizetype close = Closing(bare, 0);
    QStringList args;
    int depth = 0;
    qsizetype start = 1;
    for (qsizetype i = 1; i < close; ++i) {
        const QChar c = bare[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            args << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    const QString last = text.mid(start, close - start).trimmed();
    // "()" gives an empty list, not one empty argument; after a comma an empty last argument is
    // kept.
    if (!last.isEmpty() || !args.isEmpty())
        args << last;
    return args;
}

QStringList UnallowedFindings(const std::vector<ProgramSource>& tree,
                              const std::function<std::vector<SourceFinding>(const ProgramSource&)>& find,
                              const std::vector<AllowedDefinition>& allowed)
{
    // Works both ways: findings outside the allowed definitions are problems, and so are
    // allowances that no longer match anything. The second loop needs the first to be done,
    // because used is complete only when every file has been searched.
    QStringList problems;
    std::set<QString> used;
    std::map<QString, const ProgramSource*> byPath;
    for (const ProgramSource& source : tree) {
        byPath[source.Path] = &source;
        for (const SourceFinding& f : find(source)) {
            const QString where = f.Path + QLatin1Char(':') + f.Function;
            // A finding at file level has no function to name, so no entry can allow it.
            const bool ok = !f.Function.isEmpty() &&
                            std::any_of(allowed.begin(), allowed.end(), [&where](const AllowedDefinition& a) {
                                return where == QLatin1String(a.Where);
                            });
            if (ok)
                used.insert(where);
            else
                problems << FindingsText({f});
        }
    }
    for (const AllowedDefinition& a : allowed) {
        const QString where = QLatin1String(a.Where);
        const QString path = where.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon is the name, so "a/B.cpp:Foo::Bar" splits into
        // "a/B.cpp" and "Foo::Bar".
        const QString name = where.section(QLatin1Char(':'), 1);
        const auto source = byPath.find(path);
        if (source == byPath.end() || !Defines(*source->second, name))
            problems << where + QStringLiteral(" is allowed, but no such definition is there any more");
        else if (!used.count(where))
            problems << where + QStringLiteral(" is allowed, but no longer does what it is allowed for");
    }
    return problems;
}

std::vector<ProgramSource> Planted(std::vector<ProgramSource> tree, const QString& path, const QString& code)
{
    for (ProgramSource& source : tree)
        if (source.Path == path) {
            // Scanned again as a whole, so Bare and Definitions include the added code. Appending
            // leaves the offsets of the existing definitions unchanged. The tree was passed by
            // value, so the caller's stays as it was.
            source = SourceOf(path, source.Code + QLatin1Char('\n') + code);
            return tree;
        }
    // A path not in the tree becomes a new file at its end.
    tree.push_back(SourceOf(path, code));
    return tree;
}

::testing::AssertionResult CheckFindsPlant(const std::vector<ProgramSource>& tree, const SourcePlant& plant,
                                           const std::function<QStringList(const std::vector<ProgramSource>&)>& check)
{
    std::vector<ProgramSource> planted = Planted(tree, QString::fromLatin1(plant.Path), QString::fromUtf8(plant.Code));
    // The second piece goes into the tree that already holds the first, for a fault that takes two
    // files to show; both may name the same path.
    if (plant.AlsoPath)
        planted = Planted(planted, QString::fromLatin1(plant.AlsoPath), QString::fromUtf8(plant.AlsoCode));
    const QStringList found = check(planted);
    // The trailing space ends the function's name, so a finding in "FooBar" does not pass for one
    // in "Foo".
    const QString where = QStringLiteral("%1:%2 ").arg(QLatin1String(plant.Path), QLatin1String(plant.Function));
    if (std::any_of(found.begin(), found.end(), [&where](const QString& f) { return f.startsWith(where); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << plant.What << " was not found; the check reported:\n"
                                         << found.join(QLatin1Char('\n')).toStdString();
}
