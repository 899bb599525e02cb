// The source checks say which function a piece of code stands in, so that
// they allow a function by its name and not a whole file. Each case is a
// small source; each marker in it (a word no other place holds) is found in
// the function or variable named, whatever brackets comments and literals
// hold and however the function is declared.
#include "tests/SourceFunctions.h"

#include <gtest/gtest.h>

namespace {

struct Place {
    const char* Marker;
    const char* Definition;  // "": at file level
};

struct Case {
    const char* What;
    const char* Code;
    std::vector<Place> Places;
};

} // namespace

TEST(SourceFunctions, EachPlaceIsInTheFunctionItStandsIn)
{
    const Case cases[] = {
        {"plain functions", "int A() { return alpha; }\nvoid B(int x)\n{\n    beta(x);\n}\n",
         {{"alpha", "A"}, {"beta", "B"}}},
        {"a member defined outside its class, const and noexcept",
         "bool JpegImage::LoadFromFile(const QString& f) const noexcept { return gamma(f); }",
         {{"gamma", "JpegImage::LoadFromFile"}, {"const QString& f", "JpegImage::LoadFromFile"}}},
        {"members defined in their class, in a header",
         "class Foo : public Bar {\n    Q_OBJECT\npublic:\n    Foo() : x_(1), y_{2} { delta(); }\n"
         "    int X() const { return epsilon; }\nprivate:\n    int x_ = zeta;\n    int y_;\n};\n",
         {{"delta", "Foo::Foo"}, {"epsilon", "Foo::X"}, {"zeta", "Foo::x_"}}},
        {"a class inside a namespace, an anonymous namespace",
         "namespace albumdata {\nstruct R { void M() { eta(); } };\n}\nnamespace {\nvoid H() { theta(); }\n}\n",
         {{"eta", "albumdata::R::M"}, {"theta", "H"}}},
        {"braces in comments, literals and characters count for nothing",
         "void C() { const char* s = \"}{\"; char c = '}'; /* } */ // }\n    iota(); }\nvoid D() { kappa(); }",
         {{"iota", "C"}, {"kappa", "D"}}},
        {"a raw string and a number's digit groups",
         "void R() { auto p = QRegularExpression(R\"(\\}{)\"); int n = 1'000'000; lambda(); }\nvoid S() { mu(); }",
         {{"lambda", "R"}, {"mu", "S"}}},
        {"a table and a lambda at file level belong to their variables",
         "const Row Rows[] = {\n    {\"a\", [](int x) { return nu(x); }},\n};\n"
         "static const QStringList Kinds = {QStringLiteral(\"xi\")};\nconst auto F = [](int y) { omicron(y); };\n"
         "constexpr char PngExt[] = \"pi\";",
         {{"nu", "Rows"}, {"xi", "Kinds"}, {"omicron", "F"}, {"pi", "PngExt"}}},
        {"lambdas and local classes inside a function are the function's",
         "void W() {\n    auto f = [&] { rho(); };\n    struct Local { void M() { sigma(); } };\n}\n",
         {{"rho", "W"}, {"sigma", "W"}}},
        {"a macro ahead of a function, preprocessor lines and a declaration",
         "#define BRACE {\n#include <x.h>\nQ_DECLARE_METATYPE(Thing)\nint Declared(int a = {});\n"
         "QImage Made(const QString& src) { return tau(src); }",
         {{"tau", "Made"}, {"Declared", ""}}},
        {"templates, operators and a trailing return type",
         "template <typename T>\nT Get(const std::function<void(int)>& f) { return upsilon<T>(); }\n"
         "bool operator==(const A& a, const B& b) { return phi; }\nauto Trail() -> decltype(chi) { return chi2; }\n"
         "template <class T> class Box { T Value() const { return boxed; } };",
         {{"upsilon", "Get"}, {"phi", "operator=="}, {"chi2", "Trail"}, {"boxed", "Box::Value"}}},
        {"an enumeration and extern \"C\"",
         "enum class Kind { Omega };\nextern \"C\" {\nint CFunc() { return alpha2; }\n}\n",
         {{"Omega", ""}, {"alpha2", "CFunc"}}},
    };
    for (const Case& c : cases) {
        const QString code = BlankedCode(QString::fromUtf8(c.Code));
        const QList<SourceDefinition> definitions = DefinitionsIn(code);
        for (const Place& p : c.Places) {
            const qsizetype at = code.indexOf(QString::fromUtf8(p.Marker));
            ASSERT_GE(at, 0) << c.What << ": " << p.Marker;
            EXPECT_EQ(DefinitionAt(definitions, at).toStdString(), p.Definition) << c.What << ": " << p.Marker;
        }
    }
}

// Comments and preprocessor lines are blanked and nothing else moves: a
// place keeps its offset and line, a literal its text.
TEST(SourceFunctions, CommentsAreBlankedAndOffsetsKept)
{
    const QString text = QStringLiteral("#include \"a.h\"\nint a; // \"note\"\n/* x\n y */ QString s = \"// kept\";\n");
    const QString code = BlankedCode(text);
    EXPECT_EQ(code.size(), text.size());
    EXPECT_FALSE(code.contains(QLatin1String("include")));
    EXPECT_FALSE(code.contains(QLatin1String("note")));
    EXPECT_FALSE(code.contains(QLatin1String("x\n y")));
    EXPECT_TRUE(code.contains(QLatin1String("\"// kept\"")));
    EXPECT_EQ(LineAt(code, code.indexOf(QLatin1String("QString"))), 4);
    EXPECT_FALSE(BlankedCode(text, true).contains(QLatin1String("kept")));
}

// A check over a tree reports what no allowed function holds, and an
// allowed function that is gone or no longer does what it is allowed for,
// so that the list cannot outlive the code.
TEST(SourceFunctions, AnAllowListThatOutlivesItsCodeFails)
{
    const std::vector<ProgramSource> tree = {
        SourceOf(QStringLiteral("a/One.cpp"), QStringLiteral("void Reads() { Decode(); }\nvoid Quiet() { Other(); }")),
        SourceOf(QStringLiteral("a/Two.h"), QStringLiteral("inline void Inline() { Decode(); }")),
    };
    const auto find = [](const ProgramSource& source) {
        std::vector<SourceFinding> found;
        for (qsizetype at = source.Code.indexOf(QLatin1String("Decode(")); at >= 0;
             at = source.Code.indexOf(QLatin1String("Decode("), at + 1))
            found.push_back({source.Path, DefinitionAt(source.Definitions, at), LineAt(source.Code, at),
                             QStringLiteral("Decode(")});
        return found;
    };
    EXPECT_EQ(UnallowedFindings(tree, find, {{"a/One.cpp:Reads", "why"}, {"a/Two.h:Inline", "why"}}), QStringList());
    EXPECT_EQ(UnallowedFindings(tree, find, {{"a/One.cpp:Reads", "why"}}),
              QStringList{QStringLiteral("a/Two.h:Inline (line 1): Decode(")});
    EXPECT_EQ(UnallowedFindings(tree, find,
                                {{"a/One.cpp:Reads", "why"}, {"a/Two.h:Inline", "why"}, {"a/One.cpp:Gone", "why"},
                                 {"a/One.cpp:Quiet", "why"}, {"a/Three.cpp:Reads", "why"}}),
              (QStringList{QStringLiteral("a/One.cpp:Gone is allowed, but no such definition is there any more"),
                           QStringLiteral("a/One.cpp:Quiet is allowed, but no longer does what it is allowed for"),
                           QStringLiteral("a/Three.cpp:Reads is allowed, but no such definition is there any more")}));
}
