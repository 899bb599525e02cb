/*
 * Checks the text conversions, the fixed-size strings and the number, date and colour helpers
 * against values worked out by hand. Each test builds its own input and shares no state with the
 * others, so they may run in any order. Conversions that have a way back are run in both
 * directions.
 */
#include "platform/DelphiMath.h"
#include "platform/ShortStr.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <limits>

TEST(TextCodec, Gb18030RoundTripsChineseAndAllPlanes)
{
    // The emoji lies beyond the 16-bit range: QString holds it as two units, which must be encoded
    // together as one character.
    const QString samples[] = {
        QStringLiteral("电子相册制作"),
        QStringLiteral("Mixed 文本 with ASCII"),
        QString::fromUtf8("\xF0\x9F\x98\x80 emoji needs four bytes"),
        QStringLiteral("€ ü é"),
    };
    for (const QString& s : samples) {
        const QByteArray enc = EncodeLocal(s);
        EXPECT_EQ(DecodeLocal(enc), s) << s.toStdString();
    }
    // GBK compatibility: the common Chinese characters are two bytes as on Windows.
    EXPECT_EQ(EncodeLocal(QStringLiteral("中")), QByteArray("\xD6\xD0"));
}

TEST(TextCodec, InvalidBytesDecodeWithoutFailing)
{
    // 0x81 opens a two-byte character that never comes. Only the text before it is checked; what
    // the stray byte turns into is left open.
    const QString s = DecodeLocal(QByteArray("ab\x81", 3));
    EXPECT_TRUE(s.startsWith("ab"));
}

TEST(TextCodec, TextFilesByByteOrderMarkOrContent)
{
    const QString text = QStringLiteral("歌词 lyrics");
    QByteArray utf16("\xFF\xFE");
    // The length is in bytes, two for each UTF-16 unit. The units are copied in the machine's own
    // order, which fits the FF FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(DecodeTextFile(utf16), text);
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF" + text.toUtf8()), text);
    // Without a mark the content decides: the UTF-8 bytes and the local bytes of the same text
    // must both give it back.
    EXPECT_EQ(DecodeTextFile(text.toUtf8()), text);
    EXPECT_EQ(DecodeTextFile(EncodeLocal(text)), text);
}

TEST(ShortStr, CutNeverSplitsACharacter)
{
    ShortStr<5> s{};
    // Three Chinese characters are six bytes: only two fit.
    EXPECT_FALSE(s.Set(QStringLiteral("相片集")));
    // Length() counts bytes, not characters. Set stores what fits even when it returns false for a
    // cut text.
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.Get(), QStringLiteral("相片"));
    // "a" + two characters = 5 bytes fit exactly.
    EXPECT_TRUE(s.Set(QStringLiteral("a相片")));
    EXPECT_EQ(s.Get(), QStringLiteral("a相片"));
    // A four-byte character is never cut in half.
    EXPECT_FALSE(s.Set(QString::fromUtf8("ab\xF0\x9F\x98\x80")));
    // Two bytes and four make six, one too many, so the whole emoji goes and three of the five
    // bytes stay unused.
    EXPECT_EQ(s.Get(), QStringLiteral("ab"));
}

TEST(ShortStr, ReadingClampsAStoredLengthBeyondTheArea)
{
    ShortStr<3> s{};
    s.SetBytes("xyz");
    s.Len = 200;  // as a damaged file may hold
    // Without the clamp, Get() would read 200 bytes from an area of three.
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.Get(), QStringLiteral("xyz"));
}

struct RoundCase { long double in; std::int64_t out; };
TEST(DelphiMath, RoundHalfToEven)
{
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.4999 is no tie. Only
    // the first item names RoundCase; the list takes its type from it.
    for (auto c : {RoundCase{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2},
                   {-2.5L, -2}, {2.4999L, 2}, {3.5L, 4}, {1e12L + 0.5L, 1000000000000LL}})
        EXPECT_EQ(DelphiRound(c.in), c.out) << static_cast<double>(c.in);
}

TEST(DelphiMath, TruncCutsTowardZero)
{
    EXPECT_EQ(DelphiTrunc(2.7L), 2);
    EXPECT_EQ(DelphiTrunc(-2.7L), -2);
}

// Values no int64 holds come from outside data (EXIF floats, for one): NaN
// gives 0, the rest the nearest end of the range, for both functions alike.
TEST(DelphiMath, NonFiniteAndOutOfRangeValuesSaturate)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const long double inf = std::numeric_limits<long double>::infinity();
    // 9223372036854775808 is 2^63, one more than kMax, so it saturates; its negative is exactly
    // kMin. The values ending in 807 need a long double with 64 significant bits, as a double
    // would round them to 2^63.
    for (auto c : {RoundCase{std::numeric_limits<long double>::quiet_NaN(), 0}, {-std::numeric_limits<long double>::quiet_NaN(), 0},
                   {inf, kMax}, {-inf, kMin}, {1e300L, kMax}, {-1e300L, kMin},
                   {9223372036854775808.0L, kMax}, {-9223372036854775808.0L, kMin},
                   {9223372036854775807.0L, kMax}, {-9223372036854775807.0L, -9223372036854775807LL},
                   {static_cast<long double>(std::numeric_limits<double>::max()), kMax}}) {
        EXPECT_EQ(DelphiRound(c.in), c.out) << static_cast<double>(c.in);
        EXPECT_EQ(DelphiTrunc(c.in), c.out) << static_cast<double>(c.in);
    }
    // Just inside the range both still give the value itself.
    EXPECT_EQ(DelphiRound(4611686018427387904.5L), 4611686018427387904LL);
    // 2^62 and a half takes exactly 64 significant bits, so the half is really there to be
    // dropped.
    EXPECT_EQ(DelphiTrunc(-4611686018427387904.5L), -4611686018427387904LL);
}

TEST(DelphiMath, DateTimeIsDaysSince1899)
{
    EXPECT_DOUBLE_EQ(DateTimeFromQt(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // Two days after day 0, and 18:00 is three quarters of a day.
    EXPECT_DOUBLE_EQ(DateTimeFromQt(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_DOUBLE_EQ(DateTimeFromQt(QDateTime(QDate(2000, 1, 1), QTime(0, 0))), 36526.0);
    const QDateTime back = DateTimeToQt(36526.5);
    EXPECT_EQ(back.date(), QDate(2000, 1, 1));
    EXPECT_EQ(back.time(), QTime(12, 0));
    // Before the epoch: -1.25 is 1899-12-29 06:00.
    EXPECT_EQ(DateTimeToQt(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The day part counts back, but the time still runs forward: -1 is the 29th and .25 is 06:00
    // on it. Plain arithmetic would give 18:00 on the 28th.
    EXPECT_DOUBLE_EQ(DateTimeFromQt(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST(DelphiMath, ColourIsRedInTheLowByte)
{
    EXPECT_EQ(RgbColor(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(RgbColor(255, 255, 0), 0x00FFFFu);
    // From the low byte up: red 0x40, green 0x80, blue 0xFF.
    EXPECT_EQ(ColorToQColor(0x00FF8040u), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(QColorToColor(QColor(1, 2, 3)), 0x030201u);
}
