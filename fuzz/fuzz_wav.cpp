// WAV files: the header check and the reader that converts to 16-bit PCM.
#include "fuzz/FuzzSupport.h"
#include "media/WaveFile.h"

#include <QFile>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzFile(data, size, QStringLiteral("input.wav"));
    {
        QFile file(path);
        WaveFileInfo info;
        QString error;
        if (file.open(QIODevice::ReadOnly))
            ReadWaveFileInfo(file, info, error);
    }
    TWaveIn in;
    in.SetFileName(path);
    if (!in.Valid() || !in.Init())
        return 0;
    in.TotalSamples();
    std::vector<char> buffer(16384);
    // A pass of at most 64 blocks: the reader, not the length of the sound.
    for (int i = 0; i < 64 && in.GetData(buffer.data(), static_cast<int>(buffer.size())) > 0; ++i) {
    }
    in.Flush();
    return 0;
}
