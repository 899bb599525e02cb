// MP3 files: the frame layout scan and the decoding into a WAV file.
#include "fuzz/FuzzSupport.h"
#include "media/Mp3ToWav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMp3Layout layout;
    ScanMp3Layout(FuzzBytes(data, size), layout);
    ScanMp3Layout(FuzzBytes(data, size), layout, true);
    QString error;
    ConvertMp3ToWav(FuzzFile(data, size, QStringLiteral("input.mp3")), FuzzFolder() + QStringLiteral("output.wav"),
                    [](int) {}, error);
    return 0;
}
