// Slideshow packages: the generator's check of a written package and the
// player stub's own reader of the package it finds itself in.
#include "fuzz/FuzzSupport.h"
#include "slideshow/SlideshowPackage.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// The stub's main, built into this target under another name (see CMakeLists.txt).
int qz_stub_main(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The stub reports on standard output.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    TAlbumExeContents contents;
    QString error;
    ReadAlbumExePackage(FuzzBytes(data, size), contents, error);

    const QString path = FuzzFile(data, size, QStringLiteral("input.exe"));
    // The stub the check compares the package's start with: the input's own
    // first bytes, so that the check can pass.
    FuzzFile(data, std::min<std::size_t>(size, 64), QStringLiteral("exe1.exe"));
    TAlbumExePackage package;
    package.StubFolder = FuzzFolder();
    package.CheckExe(path);

    // The stub tells every damage on standard error: silenced while it runs
    // (a crash inside it still leaves its input in the artifacts).
    QByteArray name = QFile::encodeName(path);
    char program[] = "exe1.exe";
    char* argv[] = {program, name.data(), nullptr};
    std::fflush(stderr);
    const int savedErr = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    qz_stub_main(2, argv);
    std::fflush(stderr);
    ::dup2(savedErr, 2);
    ::close(null);
    ::close(savedErr);
    return 0;
}
