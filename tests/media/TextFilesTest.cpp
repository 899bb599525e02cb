/*
 * Checks how text files become lists of lines and how those lines are written back. Most tests lay
 * down bytes in a known encoding, let TqzStringList load them, and compare the lines with a table
 * of expected ones; others go in through SetText or a stream. The failing loads share one
 * contract: the call returns false, ErrorText is set, and the lines already in the list stay. The
 * last test stands apart and pins what SafeStrToInt makes of odd numbers.
 */
#include "tests/TestSupport.h"
#include "platform/TextCodec.h"
#include "media/TextFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Writes the mark FF FE, then each UTF-16 unit low byte first by shifting, so the bytes are the
// same whatever the host's byte order: U+4E00 becomes 00 4E. A character beyond U+FFFF is two
// QChars and comes out as its two surrogates in order.
QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Takes the bytes through a real file so that the whole loading path runs. It returns a value, so
// it can only use EXPECT: gtest's ASSERT macros need a function returning void. After a failed
// load the caller still gets a list and goes on.
TqzStringList LoadBytes(const QByteArray& bytes)
{
    TqzStringList list;
    const QString path = MakeTestDir("text") + "/file.txt";
    EXPECT_TRUE(WriteTestFile(path, bytes));
    EXPECT_TRUE(list.LoadFromFile(path)) << list.ErrorText.toStdString();
    return list;
}

} // namespace

TEST(TqzStringList, DecodesEachEncodingOnce)
{
    // "一" is D2 BB in GB18030, which is also well-formed UTF-8 (U+04BB): text
    // read as UTF-8 must never be taken for UTF-8 a second time.
    const QString chinese = QStringLiteral("[ti:一首歌]");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // Bytes holding a NUL are given with their length, since a plain literal would end at the
    // first one: "abc", CR LF, "de" and three NULs make 10. "\xEF\xBB" is kept apart from "A"
    // because A is a hex digit and would be drawn into the escape. Where the expected line comes
    // from DecodeLocal, the row checks which decoder is chosen, not what that decoder makes of the
    // bytes.
    const Case cases[] = {
        {"UTF-16LE with mark, first character belongs to the text", Utf16Le("[ti:A]\r\n[00:01.0]x"),
         {"[ti:A]", "[00:01.0]x"}},
        {"UTF-16LE with mark, Chinese", Utf16Le(chinese), {chinese}},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + chinese.toUtf8(), {chinese}},
        {"UTF-8 without mark", chinese.toUtf8() + "\r\n", {chinese}},
        {"GB18030", EncodeLocal(QStringLiteral("[ti:歌词]\n[ar:歌手]")),
         {QStringLiteral("[ti:歌词]"), QStringLiteral("[ar:歌手]")}},
        {"pure 7-bit text", "[ti:Plain]\r\n", {"[ti:Plain]"}},
        {"EF BB and another byte is no mark", QByteArray("\xEF\xBB" "A[ti:x]"),
         {DecodeLocal(QByteArray("\xEF\xBB" "A[ti:x]"))}},
        {"two bytes are read as they are", QByteArray("\xFF\xFE", 2), {DecodeLocal(QByteArray("\xFF\xFE", 2))}},
        {"two plain bytes", "AB", {"AB"}},
        {"NUL characters padding the end", QByteArray("abc\r\nde\0\0\0", 10), {"abc", "de"}},
        {"UTF-16 text padded with NUL characters", Utf16Le(QStringLiteral("ab") + QChar(0) + QChar(0)), {"ab"}},
        {"empty file", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        const TqzStringList list = LoadBytes(c.bytes);
        EXPECT_EQ(QStringList(list), c.lines) << c.name;
    }
}

TEST(TqzStringList, SplitsLinesAtEveryKindOfBreak)
{
    TqzStringList list;
    // CR LF counts as one break, so "a" and "b" have no empty line between them, while the two
    // pairs after "d" do leave one.
    list.SetText("a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(QStringList(list), QStringList({"a", "b", "c", "d", "", "e"}));
    // The second SetText replaces the six lines. A break at the end closes its line and starts no
    // empty one after it.
    list.SetText("one\r\n");
    EXPECT_EQ(QStringList(list), QStringList({"one"}));
    EXPECT_EQ(list.Text(), "one\r\n");
}

TEST(TqzStringList, StreamIsReadFromItsBeginning)
{
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QStringLiteral("第一行\n第二行").toUtf8();
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Byte 5 is the last byte of the first character (three bytes of mark, then three of 第), so a
    // load that began here would miss the mark and start inside a character.
    buffer.seek(5);
    TqzStringList list;
    ASSERT_TRUE(list.LoadFromStream(buffer));
    EXPECT_EQ(QStringList(list), QStringList({QStringLiteral("第一行"), QStringLiteral("第二行")}));
}

// A picture, an archive, a document or a sound under a lyrics name is no
// text, nor is a file whose NUL is followed by more text: it is refused with
// the reason, and the lines stay as they were. Every other file is text: a
// stray control character (vertical tab, escape, SOH, a form feed, the
// end-of-file mark) is left out of its line, and NULs or end-of-file marks
// may pad the end. A vertical tab, a form feed or an information separator
// between two words leaves a blank between them; a lyric tag before it is no
// word.
TEST(TqzStringList, OnlyBinaryFilesAreRefusedAndStrayControlsAreLeftOut)
{
    auto picture = [](const char* format) {
        QByteArray bytes;
        QImage image(4, 4, QImage::Format_RGB32);
        // A new QImage has undefined pixels; filling it keeps the encoded bytes the same from run
        // to run.
        image.fill(Qt::red);
        QBuffer buffer(&bytes);
        EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
        EXPECT_TRUE(image.save(&buffer, format));
        return bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;  // nullptr: text
        QStringList lines;   // of a text
    };
    const QString lrc = QStringLiteral("[00:01.00]a line\r\n");
    // The heads typed by hand hold no NUL, so only the recognised head can have them refused.
    // Reported positions count bytes of the file from 0, mark included: ten for the tag, one
    // letter and CR LF put the NUL at 13; in UTF-16, two for the mark and five characters of two
    // bytes put it at 12. In "c\x1B\x0C\x01d" the escape and SOH vanish and the form feed alone
    // leaves the blank: "c d".
    const Case cases[] = {
        {"a PNG picture", picture("PNG"), "it is not text (it is a PNG picture)", {}},
        {"a JPEG picture", picture("JPEG"), "it is not text (it is a JPEG picture)", {}},
        {"a BMP picture", picture("BMP"), "it is not text (it is a BMP picture)", {}},
        {"a GIF head", QByteArray("GIF89a[00:01.00]x"), "it is not text (it is a GIF picture)", {}},
        {"a ZIP head before text", "PK\x03\x04" + lrc.toUtf8(), "it is not text (it is a ZIP archive)", {}},
        {"a gzip head", QByteArray("\x1F\x8B\x08[00:01.00]x"), "it is not text (it is a gzip archive)", {}},
        {"a PDF document", QByteArray("%PDF-1.4\n[00:01.00]x"), "it is not text (it is a PDF document)", {}},
        {"an ID3 tag", QByteArray("ID3\x03\x01[00:01.00]x"), "it is not text (it is an MP3 sound (its ID3 tag))", {}},
        {"a WebP head", QByteArray("RIFF\x10\x01\x01\x01WEBPVP8L"), "it is not text (it is a WebP picture)", {}},
        {"text, a NUL, and more", QByteArray("[00:01.00]a\r\n\0junk\r\n", 19),
         "it is not text (it holds a NUL character at byte 13, before more text)", {}},
        {"UTF-16, a NUL, and more", Utf16Le(QStringLiteral("[ti:a") + QChar(0) + QStringLiteral("]")),
         "it is not text (it holds a NUL character at byte 12, before more text)", {}},
        {"a vertical tab", QByteArray("[00:01.00]line\x0Bwith a vertical tab\r\n[00:02.00]two\r\n"), nullptr,
         {"[00:01.00]line with a vertical tab", "[00:02.00]two"}},
        {"separators beside blanks, at the ends of lines, and in a row",
         QByteArray("\x0B[00:01.00]a \x0B" "b\x1F\x0B" "c\x1B\x0C\x01" "d\x0B\r\n\x0C\x1C[00:02.00]e\x1D" "f\x1E" "g"),
         nullptr,
         {"[00:01.00]a b c d", "[00:02.00]e f g"}},
        // A tag is no word: the text after a time tag, or after the tags a
        // line begins with, starts at the separator's other side; words in
        // brackets are words.
        {"a separator right after a tag", QByteArray("[00:02.00]\x0Blead\r\n[ti:x]\x1F" "y [b]\x0C" "c"), nullptr,
         {"[00:02.00]lead", "[ti:x]y [b] c"}},
        {"a separator after tags and after bracketed words",
         QByteArray("[00:01.00][00:05.00]\x0C" "both\r\n[ar:Someone]\x0BSong\r\n[00:02.00]Chorus [x2]\x0Bnext\r\n"
                    "Chorus [x2]\x1Fnext\r\n[00:03.00]a[00:04.00]\x0B" "b [c]\x0B[00:06.00]\x0B" "d"),
         nullptr,
         {"[00:01.00][00:05.00]both", "[ar:Someone]Song", "[00:02.00]Chorus [x2] next", "Chorus [x2] next",
          "[00:03.00]a[00:04.00]b [c] [00:06.00]d"}},
        {"UTF-16 with a form feed", Utf16Le(QStringLiteral("[00:01.00]one\x0Ctwo")), nullptr, {"[00:01.00]one two"}},
        {"an escape and SOH", QByteArray("[ti:T]\n[00:01.00]one \x1B[1mtwo\x01\n"), nullptr,
         {"[ti:T]", "[00:01.00]one [1mtwo"}},
        {"UTF-16 with an escape character", Utf16Le(QStringLiteral("[ti:a\x1B]")), nullptr, {"[ti:a]"}},
        {"tabs and a form feed", "[ti:a]\t\r\n\f[00:01.00]x", nullptr, {"[ti:a]\t", "[00:01.00]x"}},
        {"an end-of-file mark at the end", "[00:01.00]x\r\n\x1A", nullptr, {"[00:01.00]x"}},
        {"an end-of-file mark ending the line", "[00:01.00]Hello\x1A", nullptr, {"[00:01.00]Hello"}},
        {"NULs padding the end", QByteArray("[00:01.00]x\0\0\0", 14), nullptr, {"[00:01.00]x"}},
        {"a text beginning as a bitmap might", "BMW [00:01.00]x", nullptr, {"BMW [00:01.00]x"}},
        {"a text beginning as a RIFF file might", "RIFF RAFF\r\n", nullptr, {"RIFF RAFF"}},
        {"a short text beginning as a TIFF might, padded", QByteArray("II*\0\0\0", 6), nullptr, {"II*"}},
        {"a short text beginning as a bitmap might, padded", QByteArray("BMab\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 18),
         nullptr, {"BMab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason is asked for from the bytes alone first, then expected word for word inside
        // ErrorText after the load. For a text it is empty.
        EXPECT_EQ(NotTextReason(c.bytes), c.reason ? QString::fromLatin1(c.reason) : QString());
        const QString path = MakeTestDir("nottext") + "/song.lrc";
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        TqzStringList list;
        // This line makes both outcomes visible: a refused file must leave it, a text must replace
        // it.
        list.append("kept");
        EXPECT_EQ(list.LoadFromFile(path), c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(QStringList(list), QStringList({"kept"}));
            EXPECT_EQ(list.ErrorText, "Cannot read the file \"" + path + "\": " + QString::fromLatin1(c.reason));
        } else {
            EXPECT_EQ(QStringList(list), c.lines);
        }
    }
}

TEST(TqzStringList, MissingFileFailsAndKeepsTheLines)
{
    TqzStringList list;
    list.append("kept");
    EXPECT_FALSE(list.LoadFromFile(MakeTestDir("text") + "/none.lrc"));
    EXPECT_FALSE(list.ErrorText.isEmpty());
    EXPECT_EQ(QStringList(list), QStringList({"kept"}));
}

TEST(TqzStringList, SavesUtf8WithCrLfAndReadsItBack)
{
    const QString path = MakeTestDir("text") + "/out.lrc";
    TqzStringList list;
    list << QStringLiteral("[ti:一]") << "[00:01.000]x";
    ASSERT_TRUE(list.SaveToFile(path)) << list.ErrorText.toStdString();
    // Compares the raw bytes, because reading back through LoadFromFile would also accept another
    // encoding or other line breaks. The file has no mark, and the last line ends in CR LF too.
    EXPECT_EQ(ReadTestFile(path), QStringLiteral("[ti:一]\r\n[00:01.000]x\r\n").toUtf8());

    TqzStringList back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(QStringList(back), QStringList(list));

    // Saving does not create missing folders; it fails and says so in ErrorText.
    EXPECT_FALSE(list.SaveToFile(MakeTestDir("text") + "/no/such/folder/out.lrc"));
    EXPECT_FALSE(list.ErrorText.isEmpty());
}

TEST(TextFiles, SafeStrToInt)
{
    struct Case {
        const char* text;
        int value;
    };
    // Leading digits count and what follows is dropped, yet with a minus sign trailing letters
    // spoil the whole number: "5x" is 5, "-5x" is 0. Too large a number stops at the limit of int
    // instead of wrapping; 99999999999 cut to 32 bits would be 1215752191.
    const Case cases[] = {
        {"12", 12},   {"007", 7},  {"-5", -5},       {"+7", 7},          {"5x", 5},
        {"x5", 0},    {"", 0},     {"-5x", 0},       {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},  {"-99999999999", INT_MIN},            {"12 ", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeStrToInt(c.text), c.value) << c.text;
}
