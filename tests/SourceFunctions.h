#pragma once
// The program's sources as the source checks read them: each file's code
// without comments and preprocessor lines, and the functions it defines, so
// that a check can say which function a piece of code stands in and allow a
// function by its name rather than a whole file.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// text with its comments and preprocessor lines blanked (every character
// but a line break made a space), so offsets and lines stay the file's;
// string and character literals are kept. With literalsToo, the insides of
// the literals are blanked as well (their quotes kept), so that brackets in
// them count for nothing.
QString BlankedCode(const QString& text, bool literalsToo = false);

// A definition at namespace or class level: a function with its body, or a
// variable with its initialiser. Name is qualified by the classes and named
// namespaces around it ("JpegImage::LoadFromFile"); Begin is where its
// declaration starts (its return type and parameters belong to it), End one
// past its closing brace or semicolon.
struct SourceDefinition {
    QString Name;
    qsizetype Begin = 0;
    qsizetype End = 0;
    bool Function = false;
};

// The definitions in code (as BlankedCode gives it), in the order they stand.
QList<SourceDefinition> DefinitionsIn(const QString& code);

// The name of the innermost definition holding offset at; empty at file
// level outside any.
QString DefinitionAt(const QList<SourceDefinition>& definitions, qsizetype at);

// One source of the program: its path from the top of the tree, its code as
// BlankedCode gives it, and its definitions.
struct ProgramSource {
    QString Path;
    QString Code;
    QString Bare;  // Code with the insides of its literals blanked too
    QList<SourceDefinition> Definitions;
};

// A source made of a path and its text (a planted copy, or a test's own).
ProgramSource SourceOf(const QString& path, const QString& text);

// Every .cpp and .h of the program (ProgramSourceFiles), read once, sorted by
// path.
const std::vector<ProgramSource>& ProgramSources();

// What a source check found: where, and the code that made it.
struct SourceFinding {
    QString Path;
    QString Function;  // empty: at file level
    int Line = 0;
    QString Code;
};

// "path:Function (line N): code" of each finding, one a line.
QString FindingsText(const std::vector<SourceFinding>& findings);

// The 1-based line of offset at in code.
int LineAt(const QString& code, qsizetype at);

// Whether source defines a function or variable of that (qualified) name.
bool Defines(const ProgramSource& source, const QString& name);

// The text of the definition holding offset at (its signature and body), or
// the whole code at file level.
QString DefinitionText(const ProgramSource& source, qsizetype at);

// The type a name is declared with in text ("QString" of "const QString&
// src", "QImage" of "QImage picture(...)", "auto" of "auto x = ..."): the
// last declaration of it in text, else in the whole source; empty when none
// is found.
QString DeclaredType(const ProgramSource& source, const QString& text, const QString& name);

// Where the bracket closing the one at open in bare code stands (the end
// when none does).
qsizetype ClosingBracket(const QString& bare, qsizetype open);

// The arguments of a call or construction whose bracket opens at open in
// code, split at their own commas and trimmed.
QStringList ArgumentsAt(const QString& code, qsizetype open);

// An allowed definition: "path:Name" and why.
struct AllowedDefinition {
    const char* Where;
    const char* Why;
};

// What a source check reports of a tree: each finding no allowed definition
// holds, and each allowed definition that names no definition of the tree
// or holds no finding any more (so the list cannot outlive the code).
QStringList UnallowedFindings(const std::vector<ProgramSource>& tree,
                              const std::function<std::vector<SourceFinding>(const ProgramSource&)>& find,
                              const std::vector<AllowedDefinition>& allowed);

// The tree with code added: appended to the source of that path, or a new
// source when the tree has none.
std::vector<ProgramSource> Planted(std::vector<ProgramSource> tree, const QString& path, const QString& code);

// Code planted into a copy of the tree (with a second piece in another file
// where given), and the function a check must name for it.
struct SourcePlant {
    const char* What;
    const char* Path;
    const char* Code;
    const char* Function;
    const char* AlsoPath = nullptr;
    const char* AlsoCode = nullptr;
};

// Whether check, run over tree with plant in it, reports the planted
// function; when not, what it reported.
::testing::AssertionResult CheckFindsPlant(const std::vector<ProgramSource>& tree, const SourcePlant& plant,
                                           const std::function<QStringList(const std::vector<ProgramSource>&)>& check);
