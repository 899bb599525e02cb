#pragma once
// Levels of a stretch of a sound file as ffmpeg's astats filter measures them.
#include "tests/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// What ffmpeg's astats filter says of the part [from, to) seconds of a file:
// one table per channel and the overall one.
struct AStats {
    std::vector<std::map<std::string, double>> Channel;
    std::map<std::string, double> Overall;
};

inline AStats Measure(const QString& path, double from, double to)
{
    QByteArray log;
    const int rc = RunProgram("ffmpeg",
                              {"-hide_banner", "-nostats", "-i", path, "-af",
                               QStringLiteral("atrim=start=%1:end=%2,astats").arg(from).arg(to), "-f", "null", "-"},
                              &log);
    EXPECT_EQ(rc, 0) << log.toStdString();
    AStats stats;
    std::map<std::string, double>* section = nullptr;
    for (const QByteArray& line : log.split('\n')) {
        const int tag = line.indexOf("Parsed_astats");
        const int close = line.indexOf("] ", tag);
        if (tag < 0 || close < 0)
            continue;
        const QByteArray text = line.mid(close + 2).trimmed();
        if (text.startsWith("Channel:")) {
            stats.Channel.emplace_back();
            section = &stats.Channel.back();
        } else if (text == "Overall") {
            section = &stats.Overall;
        } else if (section && text.contains(": ")) {
            const int colon = text.indexOf(": ");
            (*section)[text.left(colon).toStdString()] = std::strtod(text.mid(colon + 2).constData(), nullptr);
        }
    }
    EXPECT_FALSE(stats.Channel.empty()) << log.toStdString();
    return stats;
}
