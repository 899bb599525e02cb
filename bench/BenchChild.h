#pragma once
// A reader measured in a process of its own: the benchmark runs itself again
// with the arguments that name the reader and the file, and the child prints
// what it cost on one line, "wall-seconds processor-seconds peak-MiB outcome".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

struct ChildFigures {
    double Seconds = -1, Cpu = -1, MiB = -1;
    QString Outcome = QStringLiteral("failed");
};

// The child's line: its processor time counts the programs it ran, its peak
// is its own (the resource usage's maximum would keep the parent's from
// before the program started) or a program's it ran.
inline void PrintChildFigures(double seconds, const char* outcome)
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    const auto time = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    const double cpu = time(self.ru_utime) + time(self.ru_stime) + time(children.ru_utime) + time(children.ru_stime);
    double peakMiB = children.ru_maxrss / 1024.0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peakMiB = std::max(peakMiB, line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0);
    std::printf("%.3f %.3f %.1f %s\n", seconds, cpu, peakMiB, outcome);
}

// The child's run of one read: timed, and its figures printed.
inline int MeasureChild(const std::function<bool()>& read)
{
    QElapsedTimer t;
    t.start();
    const bool ok = read();
    PrintChildFigures(t.nsecsElapsed() / 1e9, ok ? "read" : "refused");
    return 0;
}

// The figures of this benchmark run again with the arguments.
inline ChildFigures RunChild(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildFigures f;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return f;
    const QStringList parts = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (parts.size() >= 4) {
        f.Seconds = parts[0].toDouble();
        f.Cpu = parts[1].toDouble();
        f.MiB = parts[2].toDouble();
        f.Outcome = parts.mid(3).join(QLatin1Char(' '));
    }
    return f;
}
