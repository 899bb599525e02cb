/*
 * Checks how a font size typed or picked as text becomes a number, and which files and addresses
 * are handed to the desktop. For the second part a catcher object is registered as the handler of
 * the URL schemes, so an opened URL lands in its list and no real program starts. Handlers hold
 * for the whole process, so each test takes its own back.
 */
#include "platform/FontSizeText.h"
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

TEST(FontSizeText, NamesAndNumbers)
{
    struct Case {
        const char* text;
        int size;
    };
    // Named sizes come out negative and typed numbers positive. Leading blanks and text after the
    // digits are ignored, so 36pt gives 36, but a name must match exactly: with a blank after it,
    // it falls back to -12, as do 0, empty and unknown text.
    for (const Case& c : {Case{"初号", -56}, {"小初", -48}, {"二号", -29}, {"四号", -19}, {"小三", -20},
                          {"小六", -9}, {"七号", -7}, {"八号", -7}, {"12", 12}, {"  9pt", 9}, {"0", -12},
                          {"", -12}, {"大号", -12}, {"四号 ", -12}, {"abc", -12}, {"五号", -14}, {"小四", -16},
                          {"1", 1}, {"100", 100}, {"36pt", 36}, {"一号", -35}, {"小一", -32}}) {
        EXPECT_EQ(GetFontSizeEx(QString::fromUtf8(c.text)), c.size) << c.text;
    }
}

namespace {

// QDesktopServices calls the handler by the slot's name, which needs the meta-object code included
// at the end of the file.
class OpenCatcher : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { Opened.append(url); }

public:
    QList<QUrl> Opened;
};

}  // namespace

TEST(ShellOpen, GoesToTheDesktopHandler)
{
    OpenCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    // The path holds a blank and a #, which would start a fragment if the path were pasted into a
    // URL as it is; the whole name must come back from toLocalFile.
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("/tmp/我的 相册#1.html")));
    // Taken back before the assertion below, which could leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_EQ(catcher.Opened[0].toLocalFile(), QStringLiteral("/tmp/我的 相册#1.html"));
}

// Only http and https addresses with a host reach the browser: an address
// made from outside input can never open a local file or start a program.
TEST(ShellOpen, OnlyWebAddressesGoToTheBrowser)
{
    const QStringList schemes{"http", "https", "file", "ftp", "mailto", "javascript", "data"};
    OpenCatcher catcher;
    // The refused schemes get the catcher too, so an address wrongly let through is recorded
    // instead of reaching a desktop program.
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {{"https://qzalbum.example.org/gcsearch/", true},
                          {"http://example.org/a%20b?c=%E6%AD%8C#d", true},
                          {"HTTPS://Example.org/", true},
                          {"file:///etc/passwd", false},
                          {"ftp://example.org/x", false},
                          {"mailto:a@example.org", false},
                          {"javascript:alert(1)", false},
                          {"data:text/html,<b>x</b>", false},
                          {"https:///no-host", false},
                          {"/usr/bin/xterm", false},
                          {"", false}};
    for (const Case& c : cases) {
        catcher.Opened.clear();
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(ShellOpenUrl(url), c.opens) << c.url;
        EXPECT_EQ(catcher.Opened, c.opens ? QList<QUrl>{url} : QList<QUrl>()) << c.url;
    }
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "FontSizeTextTest.moc"
