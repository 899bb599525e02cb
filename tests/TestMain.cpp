// Entry point of every test executable: a private environment (settings store,
// data and temporary folders) so that tests never read or write the user's own
// files, and a QApplication on whatever platform the environment names
// (offscreen in CI).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::string base = "/tmp/qztest.XXXXXX";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        base = std::string(tmp) + "/qztest.XXXXXX";
    if (!mkdtemp(base.data()))
        return 2;
    for (const char* sub : {"config", "data", "tmp", "documents", "cache", "runtime"})
        (void)!std::system(("mkdir -p '" + base + "/" + sub + "'").c_str());
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (base + "/documents").c_str(), 1);
    setenv("TMPDIR", (base + "/tmp").c_str(), 1);
    setenv("QZ_TEST_ROOT", base.c_str(), 1);
    (void)!std::system(("chmod 700 '" + base + "/runtime'").c_str());
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    (void)!std::system(("rm -rf '" + base + "'").c_str());
    return rc;
}
