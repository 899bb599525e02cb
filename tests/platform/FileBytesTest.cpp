/*
 * Reads files by path, and open devices from where they stand, into a byte array under a size
 * limit, and compares both the outcome and the bytes with a table. The first test covers paths,
 * the /proc case and the wording of limits. The second puts the same content behind a file, a
 * buffer and a device of its own that cannot seek, moves each to the same offset and expects the
 * same rest from all three. Limits lie exactly at the size and one byte under it, where an
 * off-by-one would show.
 */
#include "platform/FileBytes.h"
#include "tests/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIODevice>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

TEST(FileBytes, ReadsWholeFilesUpToTheLimitAndRefusesLarger)
{
    const QString dir = MakeTestDir(QStringLiteral("filebytes"));
    ASSERT_TRUE(WriteTestFile(dir + "/ten", "0123456789"));
    ASSERT_TRUE(WriteTestFile(dir + "/empty", QByteArray()));
    ASSERT_TRUE(QDir().mkpath(dir + "/folder"));
    struct Case {
        const char* name;
        qint64 limit;
        FileBytesResult result;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ten", 10, FileBytesResult::Read, "0123456789"},
        {"ten", 1000000, FileBytesResult::Read, "0123456789"},
        {"ten", 9, FileBytesResult::TooLarge, {}},
        {"empty", 0, FileBytesResult::Read, {}},
        {"missing", 10, FileBytesResult::Missing, {}},
        {"folder", 10, FileBytesResult::Unreadable, {}},
    };
    for (const Case& c : cases) {
        // The array starts filled so that a refusal has to empty it: a call that returned early
        // and left it alone would fail the comparison below.
        QByteArray bytes("left over");
        EXPECT_EQ(ReadFileBytes(dir + "/" + c.name, c.limit, bytes), c.result) << c.name << " " << c.limit;
        EXPECT_EQ(bytes, c.bytes) << c.name << " " << c.limit;
    }
    // A file that tells no size (as those of /proc) is read to its end all the same.
    QByteArray status;
    // Such a file reports a size of 0, so a reader that trusted the size would return Read with no
    // bytes, and only the look at the content tells the difference.
    ASSERT_EQ(ReadFileBytes(QStringLiteral("/proc/self/status"), 1 << 20, status), FileBytesResult::Read);
    EXPECT_TRUE(status.contains("VmRSS"));

    // The largest unit that divides the limit evenly is used: 2048 is 2 times 1024, while 1000 is
    // no whole number of KiB and stays in bytes.
    EXPECT_EQ(FileSizeLimitText(64 * 1024 * 1024), "64 MiB");
    EXPECT_EQ(FileSizeLimitText(2048), "2 KiB");
    EXPECT_EQ(FileSizeLimitText(1000), "1000 bytes");
}

namespace {

// A device that tells no size and cannot seek, as a pipe is.
class SequentialBytes : public QIODevice {
public:
    explicit SequentialBytes(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // At the end n is 0, so nothing is copied and the position stays; it never passes the size
        // of the array.
        const qint64 n = std::min<qint64>(maxSize, bytes_.size() - at_);
        std::memcpy(data, bytes_.constData() + at_, std::size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

} // namespace

// The rest of a device from where it stands: of a file or a buffer, in an
// array of just its bytes (QIODevice's read(n) and readAll() reserve n, or
// up to twice the size); of a device that tells no size, up to the limit.
TEST(FileBytes, ADevicesBytesTakeAnArrayOfTheirSizeAndKeepTheLimit)
{
    const QString dir = MakeTestDir(QStringLiteral("devicebytes"));
    QByteArray content(300000, '\0');
    // The factor 7 alone would repeat after 256 bytes; i / 251 shifts the pattern, so byte 0 is 0
    // and byte 256 is 1. A block read twice or out of place therefore shows.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 251);
    struct Case {
        const char* What;
        int Size;
        int From;
        qint64 Limit;
        FileBytesResult Result;
    };
    // The limit counts the bytes still to be read, not the whole size: from 17 of 38 a limit of 21
    // is just enough, and so is 299000 from 1000 of 300000.
    const Case cases[] = {
        {"a few bytes", 38, 0, qint64(256) << 20, FileBytesResult::Read},
        {"a few bytes from the middle", 38, 17, 21, FileBytesResult::Read},
        {"more than a block", 300000, 0, 300000, FileBytesResult::Read},
        {"more than a block from the middle", 300000, 1000, 299000, FileBytesResult::Read},
        {"past the limit", 300000, 0, 299999, FileBytesResult::TooLarge},
        {"nothing", 0, 0, 10, FileBytesResult::Read},
    };
    for (const Case& c : cases) {
        const QByteArray whole = content.left(c.Size), rest = whole.mid(c.From);
        const QString path = dir + QStringLiteral("/bytes");
        ASSERT_TRUE(WriteTestFile(path, whole));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QBuffer buffer;
        buffer.setData(whole);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        SequentialBytes pipe(whole);
        for (QIODevice* device : {static_cast<QIODevice*>(&file), static_cast<QIODevice*>(&buffer),
                                  static_cast<QIODevice*>(&pipe)}) {
            SCOPED_TRACE(std::string(c.What) + (device == &pipe ? ", sequential" : device == &file ? ", file" : ", buffer"));
            // A sequential device can only be moved on by reading, so the first From bytes are
            // read and dropped. QIODevice may by then hold later bytes in its own buffer, and
            // these belong to the rest too.
            if (device->isSequential())
                ASSERT_EQ(device->read(c.From).size(), c.From);
            else
                ASSERT_TRUE(device->seek(c.From));
            QByteArray bytes("left over");
            ASSERT_EQ(ReadDeviceBytes(*device, c.Limit, bytes), c.Result);
            if (c.Result != FileBytesResult::Read) {
                EXPECT_TRUE(bytes.isEmpty());
                continue;
            }
            EXPECT_EQ(bytes, rest);
            // The exact capacity is asked only where the size is known ahead; an array that grows
            // while a sequential device is read may keep spare room.
            if (!device->isSequential()) {
                EXPECT_EQ(bytes.capacity(), bytes.size());
            }
        }
    }
}
