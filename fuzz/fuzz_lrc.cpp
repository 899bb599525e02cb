// LRC and SubRip lyrics and the text decoding under them.
#include "fuzz/FuzzSupport.h"
#include "media/LrcLyrics.h"
#include "media/TextFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    TqzStringList lines;
    lines.LoadFromBytes(bytes);
    for (const QString& line : lines)
        SafeStrToInt(line);
    TLRCList lrc;
    ReadLrcFile(FuzzFile(data, size, QStringLiteral("input.lrc")), lrc);
    TLRCList srt;
    ReadSrtFile(FuzzFile(data, size, QStringLiteral("input.srt")), srt);
    // The list operations of the sound tools on what was read.
    ClipLrcList(lrc, 1000, 60000);
    AppendLrcList(lrc, srt);
    return 0;
}
