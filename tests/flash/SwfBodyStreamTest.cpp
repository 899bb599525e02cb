// The movie body's zlib stream: deflated tags and stored pictures in one
// stream that any inflater reads back byte for byte.
#include "flash/SwfBodyStream.h"

#include <QBuffer>
#include <QByteArray>

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

QByteArray Inflate(const QByteArray& stream, qint64 size)
{
    QByteArray plain(qsizetype(size), '\0');
    uLongf got = uLongf(size);
    const int rc = uncompress(reinterpret_cast<Bytef*>(plain.data()), &got,
                              reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()));
    return rc == Z_OK && qint64(got) == size ? plain : QByteArray();
}

// n bytes that deflate would shrink a great deal: found as they are in the
// stream only when they were stored.
QByteArray Pattern(qsizetype n, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray word(16, '\0');
    for (char& c : word)
        c = char('a' + random() % 26);
    return word.repeated(n / 16 + 1).left(n);
}

TEST(SwfBodyStream, DeflatedAndStoredPartsInflateToTheBodyAndStoredOnesStayAsTheyAre)
{
    const QByteArray text = QByteArray("PlaceObject ShowFrame ").repeated(400);
    struct Part {
        bool store;
        QByteArray bytes;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
    };
    const Case cases[] = {
        {"deflated only", {{false, text}, {false, text}}},
        {"stored only", {{true, Pattern(70000, 1)}}},
        {"stored first and last", {{true, Pattern(5, 2)}, {false, text}, {true, Pattern(65535, 3)}}},
        {"alternating", {{false, text}, {true, Pattern(131071, 4)}, {false, text}, {true, Pattern(1, 5)}, {false, text}}},
        {"stored after stored", {{true, Pattern(65536, 6)}, {true, Pattern(300, 7)}, {false, QByteArray("x")}}},
        {"empty parts", {{false, QByteArray()}, {true, QByteArray()}, {false, text}, {true, QByteArray()}}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        QBuffer out;
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        TSwfBodyStream body(out, 6);
        ASSERT_TRUE(body.Ok());
        QByteArray plain;
        for (const Part& part : c.parts) {
            EXPECT_TRUE(part.store ? body.Store(part.bytes.constData(), part.bytes.size())
                                   : body.Deflate(part.bytes.constData(), part.bytes.size()))
                << c.name;
            plain += part.bytes;
        }
        ASSERT_TRUE(body.Finish()) << c.name;
        const QByteArray stream = out.data();
        EXPECT_EQ(Inflate(stream, plain.size()), plain) << c.name;
        // Stored parts are carried, not compressed again: each piece of up to
        // 65,535 bytes is in the stream as it is, though deflate would shrink it.
        for (const Part& part : c.parts) {
            if (!part.store)
                continue;
            for (qsizetype at = 0; at < part.bytes.size(); at += 65535) {
                EXPECT_TRUE(stream.contains(part.bytes.mid(at, 65535))) << c.name;
            }
        }
    }
}

TEST(SwfBodyStream, AFailingDeviceIsReported)
{
    QBuffer closed;  // never opened: every write fails
    TSwfBodyStream body(closed, 6);
    EXPECT_FALSE(body.Ok());
    EXPECT_FALSE(body.Deflate("abc", 3));
    EXPECT_FALSE(body.Store("abc", 3));
    EXPECT_FALSE(body.Finish());
}

}  // namespace
