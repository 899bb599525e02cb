// LRC and SubRip lyrics and the text decoding under them.
#include "fuzz/FuzzSupport.h"
#include "media/LrcFileText.h"
#include "media/LrcLyrics.h"
#include "media/TextFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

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
    // Lyrics the program reads, written again as LRC (a cutter's or a join's,
    // subtitles prepared for a video), are text it reads as the same entries:
    // nothing of the input's text (a stray control character, the end-of-file
    // mark of a DOS file, a subtitle's brackets) makes them unreadable or
    // other. Entries of one time may come back in another order.
    const bool readable = NotTextReason(bytes).isEmpty();
    if (readable != ReadLrcFile(lrcFile, lrc))
        std::abort();
    auto entries = [](const TLRCList& list) {
        std::vector<std::pair<std::uint32_t, QString>> out;
        for (int i = 0; i < list.Count; ++i)
            out.emplace_back(list.Items[static_cast<std::size_t>(i)].Time, list.Items[static_cast<std::size_t>(i)].Text);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto read = entries(lrc);
    // Text that is no valid UTF-16 (a lone surrogate) cannot be written as it is.
    const bool writable = std::all_of(read.begin(), read.end(), [](const auto& e) {
        return QString::fromUtf8(e.second.toUtf8()) == e.second;
    });
    if (readable && writable) {
        const QString again = FuzzFolder() + QStringLiteral("again.lrc");
        TLRCList back;
        QFile written(again);
        if (!WriteLrcFile(lrc, again) || !written.open(QIODevice::ReadOnly) || !NotTextReason(written.readAll()).isEmpty()
            || !ReadLrcFile(again, back) || entries(back) != read)
            std::abort();
    }
    TLRCList srt;
    ReadLrcFile(FuzzFile(data, size, QStringLiteral("input.srt")), srt);
    // The list operations of the sound tools on what was read.
    ClipLrcList(lrc, 1000, 60000);
    AppendLrcList(lrc, srt);
    return 0;
}
