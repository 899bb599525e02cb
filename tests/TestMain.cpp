// Entry point of every test executable: a private environment (settings store,
// data and temporary folders) so that tests never read or write the user's own
// files, the same fonts, locale and scaling on every machine, and a
// QApplication on whatever platform the environment names (offscreen in CI).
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

    // What a test draws, measures or formats must not depend on the machine:
    // the fonts are those of the tree's font configuration (the README's font
    // packages only), texts and numbers are formatted in the C locale, and no
    // scaling or style of the user's desktop applies. Programs the tests start
    // inherit all of it.
    setenv("FONTCONFIG_FILE", QZ_TEST_FONTS_CONF, 1);
    unsetenv("FONTCONFIG_PATH");
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI", "QT_STYLE_OVERRIDE",
                             "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        unsetenv(name);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    (void)!std::system(("rm -rf '" + base + "'").c_str());
    return rc;
}
