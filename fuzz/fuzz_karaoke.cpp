// Karaoke lyrics: the program's own KLOK files and KSC scripts.
#include "fuzz/FuzzSupport.h"
#include "media/KaraokeLyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TqzKLOKRcd klok;
    LoadKLOKFromStream(klok, FuzzBytes(data, size));
    const QString path = FuzzFile(data, size, QStringLiteral("input.ksc"));
    TqzKLOKRcd ksc;
    LoadKscFile(ksc, path);
    // What was read is written again: the writer must take whatever a reader gives.
    QByteArray stream;
    SaveKLOKToStream(klok, stream);
    SaveKLOKToStream(ksc, stream);
    return 0;
}
