// LRC and SubRip lyrics and the text decoding under them.
#include "fuzz/FuzzSupport.h"
#include "media/LrcFileText.h"
#include "media/LrcLyrics.h"
#include "media/TextFiles.h"

#include <QRegularExpression>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    TqzStringList lines;
    lines.LoadFromBytes(bytes);
    for (const QString& line : lines)
        SafeStrToInt(line);
    TLRCList lrc;
    const QString lrcFile = FuzzFile(data, size, QStringLiteral("input.lrc"));
    ReadLrcFile(lrcFile, lrc);
    // What is shown of an LRC line holds no word time, however they nest.
    static const QRegularExpression wordTime(QStringLiteral("<[0-9:.]+>"));
    TLRCList shown;
    ParseLrcLines(lines, shown);
    for (int i = 0; i < shown.Count; ++i) {
        auto matches = wordTime.globalMatch(shown.Items[static_cast<std::size_t>(i)].Text);
        while (matches.hasNext()) {
            std::uint32_t ms = 0;
            const QString inner = matches.next().captured(0).mid(1).chopped(1);
            if (LrcTimeTextToMs(inner, ms) && inner[0].isDigit())
                std::abort();
        }
    }
    // The file written again unchanged is the file; with an offset it reads
    // as the same lyrics with that offset.
    TLrcFileText text;
    text.LoadFromBytes(bytes);
    if (text.Bytes() != bytes)
        std::abort();
    const TLRCList before = text.List(LrcWordTimes::Keep);
    text.SetOffset(before.Offset == 1234 ? 4321 : 1234);
    const TLRCList after = text.List(LrcWordTimes::Keep);
    if (after.Offset != (before.Offset == 1234 ? 4321 : 1234) || after.Count != before.Count || after.ar != before.ar)
        std::abort();
    for (int i = 0; i < after.Count; ++i)
        if (after.Items[static_cast<std::size_t>(i)].Time != before.Items[static_cast<std::size_t>(i)].Time
            || after.Items[static_cast<std::size_t>(i)].Text != before.Items[static_cast<std::size_t>(i)].Text)
            std::abort();
    TLRCList srt;
    ReadSrtFile(FuzzFile(data, size, QStringLiteral("input.srt")), srt);
    // The list operations of the sound tools on what was read.
    ClipLrcList(lrc, 1000, 60000);
    AppendLrcList(lrc, srt);
    return 0;
}
