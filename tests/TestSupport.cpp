#include "tests/TestSupport.h"

#include "platform/JpegImage.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <time.h>

QString TestRoot()
{
    const char* root = std::getenv("QZ_TEST_ROOT");
    return root ? QString::fromLocal8Bit(root) : QDir::tempPath();
}

QString MakeTestDir(const QString& name)
{
    static std::atomic<int> counter{0};
    const QString path = TestRoot() + "/" + name + "." + QString::number(++counter);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString TestDataDir()
{
    const char* dir = std::getenv("QZ_TEST_DATA");
    return dir ? QString::fromLocal8Bit(dir) : QStringLiteral(QZ_TEST_DATA_DIR);
}

bool WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray ReadTestFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int RunProgram(const QString& program, const QStringList& args, QByteArray* output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(WaitLimitMs))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

FileSizeLimit::FileSizeLimit(unsigned long long limit)
{
    rlimit now{};
    ::getrlimit(RLIMIT_FSIZE, &now);
    OldSoft = now.rlim_cur;
    OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    now.rlim_cur = static_cast<rlim_t>(limit);
    ::setrlimit(RLIMIT_FSIZE, &now);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit now{};
    ::getrlimit(RLIMIT_FSIZE, &now);
    now.rlim_cur = static_cast<rlim_t>(OldSoft);
    ::setrlimit(RLIMIT_FSIZE, &now);
    std::signal(SIGXFSZ, OldHandler);
}

bool ResetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1 && file.flush();
}

double PeakMemoryMiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double ProcessCpuSeconds()
{
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0)
        return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool WaitUntil(const std::function<bool()>& done, int limitMs)
{
    return QTest::qWaitFor(done, limitMs);
}

void OnNextModalWidget(std::function<bool(QWidget*)> answer, int tries)
{
    QTimer::singleShot(50, [answer = std::move(answer), tries]() mutable {
        if (!answer(QApplication::activeModalWidget()) && tries > 1)
            OnNextModalWidget(std::move(answer), tries - 1);
    });
}

QStringList ShownTexts(const ScriptedMessages& messages)
{
    QStringList texts;
    for (const ShownMessage& m : messages.Shown)
        texts << m.Text;
    return texts;
}

QByteArray MakeTestWavBytes(int ms)
{
    const std::uint32_t data = static_cast<std::uint32_t>(8000 * ms / 1000) * 2;
    QByteArray out;
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    out.append("RIFF");
    put(36 + data, 4);
    out.append("WAVEfmt ");
    put(16, 4);
    put(1, 2);        // PCM
    put(1, 2);        // mono
    put(8000, 4);     // samples a second
    put(16000, 4);    // bytes a second
    put(2, 2);        // block
    put(16, 2);       // bits
    out.append("data");
    put(data, 4);
    out.append(QByteArray(static_cast<qsizetype>(data), '\0'));
    return out;
}

QByteArray MakeTestMp3Bytes(int frames)
{
    // 144 * 128,000 / 44,100 = 417 bytes a frame without padding; side
    // information of zeros is silence.
    QByteArray frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0x00);
    return frame.repeated(frames);
}

QByteArray WriteTestJpeg(int width, int height, int components, int inputColorSpace, int storedColorSpace,
                         bool adobeMarker, bool progressive, const std::function<void(int, unsigned char*)>& fillRow)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = static_cast<J_COLOR_SPACE>(inputColorSpace);
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, static_cast<J_COLOR_SPACE>(storedColorSpace));
    info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * static_cast<size_t>(components));
    while (info.next_scanline < info.image_height) {
        fillRow(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray MakeTurnedTestJpeg(int width, int height, int orientation)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            row[3 * x] = left ? 20 : 220;      // blue
            row[3 * x + 1] = 20;               // green
            row[3 * x + 2] = left ? 220 : 20;  // red
        }
    }
    JpegImage jpeg;
    if (!jpeg.Encode(bitmap, 90))
        return QByteArray();
    const QString file = MakeTestDir(QStringLiteral("turned")) + QStringLiteral("/photo.jpg");
    if (!WriteTestFile(file, jpeg.Bytes()) ||
        RunProgram(QStringLiteral("exiftool"),
                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                    QStringLiteral("-Orientation#=%1").arg(orientation), file}) != 0)
        return QByteArray();
    return ReadTestFile(file);
}
