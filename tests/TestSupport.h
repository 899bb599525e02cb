#pragma once
// Helpers shared by the tests of every folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The private root of this test process (see TestMain.cpp).
QString TestRoot();
// A fresh empty folder below the test root, unique for each call.
QString MakeTestDir(const QString& name);
// The folder of small binary fixtures kept with the tests.
QString TestDataDir();
// Writes a file; false on failure.
bool WriteTestFile(const QString& path, const QByteArray& bytes);
QByteArray ReadTestFile(const QString& path);
// Runs a program with an argument list; returns its exit code (-1 when it did not run).
int RunProgram(const QString& program, const QStringList& args, QByteArray* output = nullptr, int timeoutMs = 60000);

// The process's peak resident memory starts again from what it holds now;
// false where the system does not allow it.
bool ResetPeakMemory();
// The process's peak resident memory in MiB since the last reset (-1 unknown).
double PeakMemoryMiB();
