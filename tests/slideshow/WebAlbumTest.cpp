/*
 * Exercises the making of web albums, from single text expansions up to the whole wizard.
 * Placeholder expansion, encodings, sizes, folder names and package bytes are checked through
 * plain functions and a reader, then TWebAlbumMaker writes albums to disk, then TForm19 is driven
 * with its dialogs replaced by callbacks and scripted messages. Albums are made from the global
 * Photos, so a test fills that array before it selects a template or makes an album. Packages come
 * from WriteWebTemplate and are cut or altered at known offsets for the failure cases. Some form
 * tests need node, exiftool and ffprobe to be installed.
 */
#include "slideshow/WebAlbum.h"

#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "slideshow/TForm19.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TWebAlbumInfo ThreePhotos()
{
    // Three is the smallest album in which the previous, next, first and last photo can be told
    // apart: for photo 1 the previous is 0 and the next is 2.
    TWebAlbumInfo info;
    info.Title = QStringLiteral("相册");
    info.Seconds = 4;
    info.PhotoNames = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    // Effect 0 is expected as blendTrans, and effects 5 and 24 as revealTrans with the number one
    // lower, Transition=4 and Transition=23.
    info.Effects = {0, 5, 24};
    return info;
}

// Previous and next wrap at both ends: photo 0 has photo2.html before it, and photo 2 is followed
// by photo0.html. The page links carry no folder because these pages lie side by side, while the
// pictures are reached through ../photos/.
TEST(WebAlbumPages, PerPhotoPagesLinkRoundTheAlbum)
{
    const QString page = QStringLiteral(
        "<%fronthtml%>|<%nexthtml%>|<%firsthtml%>|<%lasthtml%>|<%photoindex%>|<%indexhtml%>|<%photoname%>|"
        "<%speedtime%>|<%currphotoeffstring%>|<%firstphotoeffstring%>|<%title%>");
    struct Case { int n; const char* expected; };
    // Seconds = 4 comes out as 4000. The input ends without a line break, yet the result ends with
    // two, so both line ends belong to the expected text.
    for (auto c : {Case{0, "photo2.html|photo1.html|photo0.html|photo2.html|../photos/0.jpg|index.htm|一|4000|"
                          "blendTrans(Duration=1.0)|blendTrans(Duration=1.0)|相册"},
                   Case{1, "photo0.html|photo2.html|photo0.html|photo2.html|../photos/1.jpg|index.htm|二|4000|"
                          "revealTrans(Duration=1.0,Transition=4)|blendTrans(Duration=1.0)|相册"},
                   Case{2, "photo1.html|photo0.html|photo0.html|photo2.html|../photos/2.jpg|index.htm|三|4000|"
                          "revealTrans(Duration=1.0,Transition=23)|blendTrans(Duration=1.0)|相册"}})
        EXPECT_EQ(ExpandPhotoPage(page, c.n, ThreePhotos()), QString::fromUtf8(c.expected) + "\r\n\r\n") << c.n;
}

// A loop line is repeated once for each photo, with its placeholders filled from that photo. On
// the album's own pages the links carry their folder, such as html/photo0.html, unlike those on
// the pages for single photos.
TEST(WebAlbumPages, LoopLinesAndAlbumPlaceholders)
{
    TWebAlbumInfo info = ThreePhotos();
    struct Case { const char* text; bool effects; const char* expected; };
    for (auto c : {
             // The loop mark is matched without regard to case and must open the line: one space
             // before it leaves the whole line as it was. An empty loop is also left as it was,
             // while [%loopx%] repeats the x, so nothing has to separate the mark from its body.
             Case{"[%loop<li><%currphotoid%></li>%]", false, "<li>0</li>\r\n<li>1</li>\r\n<li>2</li>\r\n"},
             Case{"[%LOOP<%htmlindex%> <%zoomindex%> <%PhotoName%>%]", false,
                  "html/photo0.html zoom/photo0.jpg 一\r\nhtml/photo1.html zoom/photo1.jpg 二\r\n"
                  "html/photo2.html zoom/photo2.jpg 三\r\n"},
             Case{"[%loop%]", false, "[%loop%]\r\n"},
             Case{"[%loopx%]", false, "x\r\nx\r\nx\r\n"},
             Case{" [%loop<%currphotoid%>%]", false, " [%loop<%currphotoid%>%]\r\n"},
             Case{"[%loop<%currphotoeffid%>,<%currphotoname%>%]", false, "0,一\r\n0,二\r\n0,三\r\n"},
             Case{"[%loop<%currphotoeffid%>%]", true, "0\r\n5\r\n24\r\n"},
             Case{"<%title%> <%photocount%> <%photocount-1%> <%firstphotoname%> <%firsthtml%> <%firstphoto%> "
                  "<%indexhtml%> <%speedtime%>",
                  false, "相册 3 2 一 html/photo0.html photos/0.jpg index.htm 4000\r\n"},
             Case{"<%FirstPhotoEffString%>;<%lastphotoeffstring%>", false,
                  "blendTrans(Duration=1.0);revealTrans(Duration=1.0,Transition=23)\r\n"},
             Case{"a\r\nb\nc\rd\r\n", false, "a\r\nb\r\nc\r\nd\r\n"},
         }) {
        // The same info serves all cases, so the flag is set anew each time. With it off,
        // <%currphotoeffid%> gives 0 for each photo; with it on, it gives the stored 0, 5 and 24.
        info.EffectsEditable = c.effects;
        EXPECT_EQ(ExpandAlbumText(QString::fromUtf8(c.text), info), QString::fromUtf8(c.expected) + "\r\n") << c.text;
    }
}

TEST(WebAlbumPages, ATitleHoldingAPlaceholderIsInsertedOnce)
{
    // The title contains its own placeholder in another case, so an expansion that searched its
    // own output again would never come to an end.
    TWebAlbumInfo info = ThreePhotos();
    info.Title = QStringLiteral("<%TITLE%> of <%photocount%>");
    // For a page the angle brackets are escaped on insertion, so the text no longer matches any
    // placeholder and even <%photocount%> survives as text.
    EXPECT_EQ(ExpandAlbumText(QStringLiteral("<%title%>"), info),
              QStringLiteral("&lt;%TITLE%&gt; of &lt;%photocount%&gt;\r\n\r\n"));
    // Plain text is inserted without escaping. The title's own placeholder is not expanded again,
    // but <%photocount%> is replaced after the title went in and becomes 3.
    EXPECT_EQ(ExpandAlbumText(QStringLiteral("<%title%>"), info, WebTextKind::Plain),
              QStringLiteral("<%TITLE%> of 3\r\n\r\n"));
    // The replacement contains the searched text, so the scan has to go on behind what it
    // inserted. Both X and x match, and each gives exactly one xx.
    EXPECT_EQ(ReplaceAllNoCase(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("xx")),
              QStringLiteral("axxbxxc"));
}

// Decoding reports the encoding it found, so that a template can be written back in the form it
// came in. The charset named inside the text is nonsense and must not influence the result.
TEST(WebAlbumPages, TextsKeepTheirEncoding)
{
    const QString text = QStringLiteral("<meta charset=\"x\">相片");
    for (TextEncoding e : {TextEncoding::Gb18030, TextEncoding::Utf8Bom, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const QByteArray bytes = EncodeTemplateText(text, e);
        TextEncoding found = TextEncoding::Gb18030;
        EXPECT_EQ(DecodeTemplateText(bytes, found), text);
        EXPECT_EQ(found, e);
    }
    // The two bytes alone are expected: this encoding puts no mark in front of the text.
    EXPECT_EQ(EncodeTemplateText(QStringLiteral("相"), TextEncoding::Gb18030), QByteArray("\xCF\xE0"));
}

// The sides keep their ratio and the tighter limit decides: 1200x1600 in 800x600 is scaled by
// 600/1600 = 0.375 and gives 450x600. Smaller pictures are enlarged, as 400x300 shows. For 1000x3
// the height would be 3 * 0.156 = 0.47, so it is held at 1 to keep the picture from vanishing.
TEST(WebAlbumSizes, PhotosFitTheirBoxAndZoomPicturesTheirSide)
{
    struct Case { int w, h, maxW, maxH, outW, outH; };
    for (auto c : {Case{1600, 1200, 800, 600, 800, 600}, {1200, 1600, 800, 600, 450, 600}, {400, 300, 800, 600, 800, 600},
                   {640, 480, 156, 156, 156, 117}, {480, 640, 156, 156, 117, 156}, {300, 300, 156, 156, 156, 156},
                   {1000, 3, 156, 156, 156, 1}})
        EXPECT_EQ(WebPhotoSize(c.w, c.h, c.maxW, c.maxH), QSize(c.outW, c.outH)) << c.w << "x" << c.h;
    // The zoom size is the same calculation with a square box of 156: 480 * 156 / 640 = 117.
    EXPECT_EQ(WebZoomSize(640, 480), QSize(156, 117));
}

// The name depends on what is on disk at the time of the call, so the test creates each folder
// before it asks for the next name.
TEST(WebAlbumFolders, ASecondAlbumTakesTheNextFreeName)
{
    const QString parent = MakeTestDir(QStringLiteral("webparent"));
    const QString first = WebAlbumFolder(parent);
    EXPECT_EQ(first, parent + QStringLiteral("/网页相册"));
    ASSERT_TRUE(QDir().mkpath(first));
    EXPECT_EQ(WebAlbumFolder(parent), first + QStringLiteral("_1"));
    ASSERT_TRUE(QDir().mkpath(first + QStringLiteral("_1")));
    // A closing slash on the parent must not end up doubled in the result.
    EXPECT_EQ(WebAlbumFolder(parent + QStringLiteral("/")), first + QStringLiteral("_2"));
}

// Fixes the package layout byte for byte: a header of 112 bytes, the preview picture, then one
// record with its packed contents for each file. A change to the header struct that moves a field
// breaks this test and the reading of existing packages.
TEST(WebTemplateRecords, GoldenBytesAndRoundTrip)
{
    // The preview's size and the number of files are not set here. The expected bytes hold 4 and 1
    // for them, so the writer fills them in from its arguments.
    TWebTemplateHeader h{};
    h.Name.Set(QStringLiteral("AB"));
    h.Title.Set(QStringLiteral("T"));
    h.TitleEditable = 1;
    h.Seconds = 5;
    h.ZoomFramed = 1;
    h.FrameColor = 0x00332211;
    std::vector<TWebTemplateFile> files(1);
    files[0].FileName = QStringLiteral("a.txt");
    files[0].SubFolder = QStringLiteral("\\");
    files[0].Contents = QByteArray("hello");
    const QByteArray package = WriteWebTemplate(h, QByteArray("JPEG"), files);
    // Strings are stored with a length byte in front, as in 02 41 42 for AB, and numbers with the
    // low byte first, so the colour 0x00332211 appears as 11 22 33 00.
    EXPECT_EQ(package.left(112).toHex(),
              QByteArray("0000000000000241420000000000000000000000000000000000000004000000015400000000000000000000000000000000"
                         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000001000005000000"
                         "000100001122330001000000"));
    EXPECT_EQ(package.mid(112, 4), QByteArray("JPEG"));
    // The record starts at 116, after 112 header bytes and 4 preview bytes, and its name lies 4
    // bytes in. The literal is split because a is a hex digit and would otherwise be read as part
    // of the \x05 escape.
    EXPECT_EQ(package.mid(116 + 4, 6), QByteArray("\x05" "a.txt"));
    EXPECT_EQ(package.mid(116 + 35, 2), QByteArray("\x01\\"));

    const QString file = MakeTestDir(QStringLiteral("tpl")) + QStringLiteral("/t.webtpt");
    ASSERT_TRUE(WriteTestFile(file, package));
    // The reader works through the file from front to back, so the calls keep the package's order:
    // header, preview, then the files.
    TWebTemplateReader reader;
    TWebTemplateHeader back{};
    ASSERT_TRUE(reader.Open(file));
    ASSERT_TRUE(reader.ReadHeader(back));
    // The struct in memory equals the stored header byte for byte, including the size and count
    // that the writer added.
    EXPECT_EQ(std::memcmp(&back, package.constData(), sizeof(back)), 0);
    QByteArray preview;
    ASSERT_TRUE(reader.ReadPreview(preview));
    EXPECT_EQ(preview, QByteArray("JPEG"));
    TWebTemplateFile f;
    ASSERT_TRUE(reader.NextFile(f));
    EXPECT_EQ(f.FileName, QStringLiteral("a.txt"));
    // A sub folder of a single backslash means the album folder itself and comes back as an empty
    // relative path.
    EXPECT_EQ(f.RelativeFolder, QString());
    EXPECT_EQ(f.Contents, QByteArray("hello"));
    EXPECT_TRUE(reader.Done());
}

TEST(WebTemplatePaths, EntriesStayInsideTheAlbumFolder)
{
    struct Case { const char* sub; const char* name; bool ok; const char* rel; };
    for (auto c : {Case{"\\", "index.htm", true, ""}, {"\\html\\", "a.htm", true, "html"},
                   {"/img/sub/", "p.gif", true, "img/sub"}, {"html\\", "a.htm", true, "html"},
                   {"\\..\\", "a.htm", false, ""}, {"\\html\\..\\..\\", "a", false, ""},
                   {"\\", "..", false, ""}, {"\\", "../x", false, ""}, {"\\", "a\\b", false, ""},
                   {"C:\\", "a", false, ""}, {"\\", "c:a", false, ""}, {"\\\\server\\share\\", "a", false, ""},
                   {"//x/", "a", false, ""}, {"\\", "", false, ""}, {"\\a\tb\\", "x", false, ""},
                   {"\\", "a\nb", false, ""}, {"\\.\\", "a", false, ""}}) {
        QString rel;
        EXPECT_EQ(NormalizeEntryPath(QString::fromUtf8(c.sub), QString::fromUtf8(c.name), rel), c.ok)
            << c.sub << " " << c.name;
        // The relative folder is compared only for accepted entries; after a refusal nothing is
        // assumed about it.
        if (c.ok) {
            EXPECT_EQ(rel, QString::fromUtf8(c.rel)) << c.sub;
        }
    }
}

TEST(WebTemplateInflate, DamagedAndOversizedStreamsAreRefused)
{
    const QByteArray text(100000, 'a');
    std::vector<TWebTemplateFile> files(1);
    files[0].FileName = QStringLiteral("a.txt");
    files[0].SubFolder = QStringLiteral("\\");
    files[0].Contents = text;
    const QByteArray package = WriteWebTemplate(TWebTemplateHeader{}, QByteArray(), files);
    // With no preview, the first packed stream starts right behind the 112 header bytes and one
    // file record of 68 bytes.
    const QByteArray packed = package.mid(112 + 68);
    QByteArray out;
    ASSERT_TRUE(DecompressStream(packed, out));
    EXPECT_EQ(out, text);
    // The limit applies to the unpacked size: 100000 bytes do not fit into 99999, although the
    // packed stream itself is far smaller.
    EXPECT_FALSE(DecompressStream(packed, out, 99999));
    // A stream without its last three bytes counts as failed even if all the text could be
    // recovered from the rest.
    EXPECT_FALSE(DecompressStream(packed.left(packed.size() - 3), out));
    QByteArray corrupt = packed;
    corrupt[5] = static_cast<char>(corrupt[5] ^ 0x55);
    EXPECT_FALSE(DecompressStream(corrupt, out));
    // An input of no bytes is not an error: it unpacks to nothing.
    EXPECT_TRUE(DecompressStream(QByteArray(), out));
    EXPECT_TRUE(out.isEmpty());
}

// Gives each test a folder and an album of two photos, with helpers that build template packages
// and list what was written.
class WebAlbumMakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("web"));
        MakeTestAlbum(QStringLiteral("Album"), {QStringLiteral("A"), QStringLiteral("B")});
        // One photo is wide and one is square, so their zoom pictures differ, 156x117 against
        // 156x156, and a mix-up of the two would show.
        Photos[0].Photo = MakeTestJpeg(640, 480, RgbColor(200, 30, 30));
        Photos[1].Photo = MakeTestJpeg(300, 300, RgbColor(30, 30, 200));
    }
    // The album is global, so it is replaced by a new one to keep these photos out of later tests.
    void TearDown() override { NewAlbumModel(); }

    TWebTemplateFile File(const QString& sub, const QString& name, const QByteArray& contents, bool perPhoto = false)
    {
        TWebTemplateFile f;
        f.SubFolder = sub;
        f.FileName = name;
        f.Contents = contents;
        f.PerPhoto = perPhoto;
        return f;
    }
    // Writes a package into dir and returns its path. A failed write is reported with EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value.
    QString Template(const std::vector<TWebTemplateFile>& files, const TWebTemplateHeader& header = {})
    {
        // The number keeps packages of one test apart. The leading t matters too: the test that
        // lists the written files recognises the packages by it.
        const QString file = dir + QStringLiteral("/t%1.webtpt").arg(++count);
        EXPECT_TRUE(WriteTestFile(file, WriteWebTemplate(header, QByteArray(), files)));
        return file;
    }
    // Every file below dir, relative to it.
    QStringList Written()
    {
        QStringList all;
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            all.append(QDir(dir).relativeFilePath(it.next()));
        // The directory iterator promises no order, so the list is sorted.
        all.sort();
        return all;
    }

    QString dir;
    // Raised before use, so the first package is t1.webtpt.
    int count = 0;
};

TEST_F(WebAlbumMakeTest, FilesPhotosAndZoomPicturesAreWritten)
{
    TWebTemplateHeader header{};
    header.Title.Set(QStringLiteral("Stored"));
    header.Seconds = 3;
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first of them. It counts 6 letters, 7 bytes and the semicolon.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
    const QString tpl = Template({File("\\", "index.htm", "[%loop<%photoname%>%]\n<%title%>"),
                                  File("\\img\\", "dot.gif", gif), File("\\html\\", "x.html", "<%nexthtml%>", true)},
                                 header);
    TWebAlbumMaker maker;
    TWebAlbumSettings settings;
    // The header does not set TitleEditable, so its stored title wins over this one.
    settings.Title = QStringLiteral("Ignored");
    const QString album = dir + QStringLiteral("/out");
    // The folder is passed with a closing slash here and without one in the next test; both must
    // work.
    ASSERT_TRUE(maker.MakeWebAlbum(album + QStringLiteral("/"), tpl, settings)) << maker.ErrorText.toStdString();
    EXPECT_EQ(ReadTestFile(album + QStringLiteral("/index.htm")), QByteArray("A\r\nB\r\nStored\r\n\r\n"));
    // The picture has to arrive byte for byte: text expansion would add line ends and spoil it.
    EXPECT_EQ(ReadTestFile(album + QStringLiteral("/img/dot.gif")), gif);
    // With two photos, the page after photo 1 is photo 0 again.
    EXPECT_EQ(ReadTestFile(album + QStringLiteral("/html/photo1.html")), QByteArray("photo0.html\r\n\r\n"));
    // A file marked per photo is only a pattern: it yields photo0.html and photo1.html and is not
    // written under its own name.
    EXPECT_FALSE(QFileInfo::exists(album + QStringLiteral("/html/x.html")));
    // Kept at their size: the album's bytes unchanged.
    EXPECT_EQ(ReadTestFile(album + QStringLiteral("/photos/0.jpg")), Photos[0].Photo);
    JpegImage zoom;
    ASSERT_TRUE(zoom.LoadFromFile(album + QStringLiteral("/zoom/photo0.jpg")));
    EXPECT_EQ(QSize(zoom.Width(), zoom.Height()), QSize(156, 117));
    ASSERT_TRUE(zoom.LoadFromFile(album + QStringLiteral("/zoom/photo1.jpg")));
    EXPECT_EQ(QSize(zoom.Width(), zoom.Height()), QSize(156, 156));
}

TEST_F(WebAlbumMakeTest, ScaledPhotosAndFramedZoomPictures)
{
    TWebTemplateHeader header{};
    header.ZoomFramed = 1;
    header.FrameColor = 0x00FFFFFF;
    const QString tpl = Template({File("\\", "index.htm", "x")}, header);
    TWebAlbumMaker maker;
    TWebAlbumSettings settings;
    settings.KeepOriginalSize = false;
    settings.Width = 800;
    settings.Height = 600;
    const QString album = dir + QStringLiteral("/out");
    ASSERT_TRUE(maker.MakeWebAlbum(album, tpl, settings));
    struct Case { int n, w, h; };
    // Both photos are enlarged to the box: 640x480 fills 800x600, and the square one is limited by
    // the height to 600x600.
    for (auto c : {Case{0, 800, 600}, {1, 600, 600}}) {
        JpegImage photo;
        ASSERT_TRUE(photo.LoadFromFile(album + QStringLiteral("/photos/%1.jpg").arg(c.n)));
        EXPECT_EQ(QSize(photo.Width(), photo.Height()), QSize(c.w, c.h)) << c.n;
    }
    JpegImage zoom;
    ASSERT_TRUE(zoom.LoadFromFile(album + QStringLiteral("/zoom/photo0.jpg")));
    Bitmap framed;
    ASSERT_TRUE(zoom.Decode(framed));
    // The frame adds 10 to each side of the 156x117 zoom picture. This has to hold before the
    // pixels are read, since the points below are chosen for exactly this size.
    ASSERT_EQ(QSize(framed.Width(), framed.Height()), QSize(166, 127));
    // White border at the top left, the photo's red inside, shadow below right.
    const std::uint8_t* corner = framed.ScanLine(1) + 1 * 3;
    EXPECT_GT(corner[0], 240);
    // Pixels are stored as blue, green, red, so index 2 is the red part. The checks use ranges
    // because JPEG does not keep colours exactly.
    const std::uint8_t* inside = framed.ScanLine(60) + 80 * 3;
    EXPECT_GT(inside[2], 170);
    EXPECT_LT(inside[1], 70);
    const std::uint8_t* shadow = framed.ScanLine(124) + 100 * 3;
    EXPECT_LT(shadow[0], 200);
    // The same row as the shadow but near the left edge, where the shadow, being shifted to the
    // right, does not reach.
    const std::uint8_t* clear = framed.ScanLine(124) + 2 * 3;
    EXPECT_GT(clear[0], 240);
}

TEST_F(WebAlbumMakeTest, HostileTemplatesWriteNothingOutsideTheFolder)
{
    // The album lies two levels below dir, so an entry that climbed one or two folders would still
    // land where Written() finds it.
    const QString album = dir + QStringLiteral("/sub/out");
    for (const auto& [sub, name] : std::vector<std::pair<QString, QString>>{
             {"\\..\\", "evil.htm"}, {"\\..\\..\\", "evil.htm"}, {"\\", "../evil.htm"}, {"C:\\", "evil.htm"},
             {"\\\\host\\share\\", "evil.htm"}, {"\\", "/tmp/evil.htm"}}) {
        // The good entry comes first and may be written before the bad one is met, but the call as
        // a whole must still fail and give a reason.
        const QString tpl = Template({File("\\", "first.htm", "ok"), File(sub, name, "evil")});
        TWebAlbumMaker maker;
        EXPECT_FALSE(maker.MakeWebAlbum(album, tpl, {})) << sub.toStdString() << name.toStdString();
        EXPECT_FALSE(maker.ErrorText.isEmpty());
    }
    // Besides the packages, only the good entry's file may exist anywhere below dir.
    for (const QString& file : Written())
        EXPECT_TRUE(file.startsWith(QStringLiteral("t")) || file == QStringLiteral("sub/out/first.htm"))
            << file.toStdString();
    // An absolute path would land outside dir, where Written() does not look, so it is checked by
    // itself.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil.htm")));
}

// The maker reads and writes one entry after another and does not clean up when it fails: damage
// in the second entry leaves a.htm behind, while damage in the header stops it before any entry is
// written.
TEST_F(WebAlbumMakeTest, DamagedPackagesFailAndKeepWhatWasWritten)
{
    const QByteArray good = WriteWebTemplate(TWebTemplateHeader{}, QByteArray("JJ"),
                                             {File("\\", "a.htm", "first"), File("\\", "b.htm", "second")});
    struct Case { const char* what; QByteArray bytes; bool firstStays; };
    QByteArray hugeCount = good;
    // Byte 108 is the low byte of the file count, which turns 2 into 255. That a.htm is then
    // missing shows the count is refused before the first entry is written.
    hugeCount[108] = '\xFF';
    QByteArray hugePreview = good;
    // Byte 31 is the high byte of the preview size, so the size becomes far larger than the whole
    // file.
    hugePreview[31] = '\x7F';
    QByteArray corrupt = good;
    // A byte near the end lies in the packed contents of b.htm, so a.htm is still read and
    // written.
    corrupt[corrupt.size() - 3] = static_cast<char>(corrupt[corrupt.size() - 3] ^ 0x77);
    for (const Case& c : {Case{"truncated", good.left(good.size() - 4), true}, Case{"header only", good.left(60), false},
                          Case{"file count", hugeCount, false}, Case{"preview size", hugePreview, false},
                          Case{"corrupt stream", corrupt, true}}) {
        const QString tpl = dir + QStringLiteral("/bad.webtpt");
        ASSERT_TRUE(WriteTestFile(tpl, c.bytes));
        // Each case needs an empty folder: the a.htm left by the truncated package would otherwise
        // make the next case fail.
        const QString album = MakeTestDir(QStringLiteral("badout")) + QStringLiteral("/out");
        TWebAlbumMaker maker;
        EXPECT_FALSE(maker.MakeWebAlbum(album, tpl, {})) << c.what;
        EXPECT_EQ(QFileInfo::exists(album + QStringLiteral("/a.htm")), c.firstStays) << c.what;
        EXPECT_FALSE(QFileInfo::exists(album + QStringLiteral("/b.htm"))) << c.what;
    }
}

TEST_F(WebAlbumMakeTest, FormReportsMissingTemplatesAndFailuresWithoutTheQuestion)
{
    TForm19 form;
    // The folder is joined to file names directly, so it has to end in a slash. It must be set
    // before the list is loaded from it.
    form.TemplateFolder = MakeTestDir(QStringLiteral("notemplates")) + QStringLiteral("/");
    form.uploadtempletlist();
    form.ChooseFolder = [this] { return dir; };
    {
        // The inner block ends this message script before the second run starts its own, so the
        // two counts stay separate.
        ScriptedMessages messages;
        form.BitBtn1Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, NoWebTemplateText(form.TemplateFolder));
    }
    // A package that cannot be read: an empty tile, then the error and no question.
    ASSERT_TRUE(WriteTestFile(form.TemplateFolder + QStringLiteral("broken.webtpt"), QByteArray(50, 'x')));
    form.uploadtempletlist();
    // A package that can't be read still gets its place in the list, with an empty name, and the
    // failure shows only when an album is made from it.
    ASSERT_EQ(form.LV->count(), 1);
    EXPECT_EQ(form.LV->item(0)->text(), QString());
    ScriptedMessages messages;
    form.BitBtn1Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("生成相册发生意外错误！\r\n\r\n")))
        << messages.Shown[0].Text.toStdString();
    // The 50 bytes are fewer than the 112 of a header, so reading stops there.
    EXPECT_TRUE(messages.Shown[0].Text.contains(QStringLiteral("header is cut off")));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
}

// An album that fails midway beside an older one: the new album's own folder
// ("网页相册_1") is removed, and the message, over a bar at rest, says so and
// names it after the file that failed; the older album stays.
TEST_F(WebAlbumMakeTest, AFailedAlbumSaysItsOwnFolderWasRemoved)
{
    TForm19 form;
    form.TemplateFolder = MakeTestDir(QStringLiteral("cuttemplates")) + QStringLiteral("/");
    const QByteArray whole = WriteWebTemplate(TWebTemplateHeader{}, QByteArray("JJ"),
                                              {File("\\", "a.htm", "first"), File("\\", "b.htm", "second")});
    // Four bytes are cut from the contents of b.htm, so a.htm has already been written when the
    // album fails and there is something to remove.
    ASSERT_TRUE(WriteTestFile(form.TemplateFolder + QStringLiteral("cut.webtpt"), whole.left(whole.size() - 4)));
    form.uploadtempletlist();
    ASSERT_EQ(form.LV->count(), 1);
    form.ChooseFolder = [this] { return dir; };
    // The plain name is taken, so the new album goes to the one ending in _1.
    const QString older = dir + QStringLiteral("/网页相册");
    ASSERT_TRUE(QDir().mkpath(older));
    ASSERT_TRUE(WriteTestFile(older + QStringLiteral("/index.htm"), "the older album"));
    const QString made = dir + QStringLiteral("/网页相册_1");
    // The bar starts full, so the 0 seen under the message shows that it was reset.
    form.PB->setValue(form.PB->maximum());
    ScriptedMessages messages;
    // A value the bar is not expected to hold, so a message that never appeared can't pass as a
    // bar at rest.
    int barUnderMessage = -1;
    messages.OnShown = [&](const ShownMessage&) { barUnderMessage = form.PB->value(); };
    form.BitBtn1Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    const QString& text = messages.Shown[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("生成相册发生意外错误！\r\n\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n") + WebAlbumRemovedText(made))) << text.toStdString();
    // The expected ending above comes from the same function as the message, so this checks
    // separately that the text really names the folder.
    EXPECT_TRUE(WebAlbumRemovedText(made).contains(made));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_EQ(barUnderMessage, 0);
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_EQ(ReadTestFile(older + QStringLiteral("/index.htm")), QByteArray("the older album"));
}

// The wizard with one template of the given files in its own template folder.
class WebAlbumFormTest : public WebAlbumMakeTest {
protected:
    void SetUp() override
    {
        // The base class fills dir and the album first; the form itself already exists as a member
        // by then.
        WebAlbumMakeTest::SetUp();
        form.TemplateFolder = MakeTestDir(QStringLiteral("templates")) + QStringLiteral("/");
    }
    // Call it after the album is filled, since it copies the photo names into the form's rows. The
    // rows are added to those already there, so a second call on the same form needs LV2 cleared
    // first.
    void UseTemplate(const std::vector<TWebTemplateFile>& files, TWebTemplateHeader header = {})
    {
        // The same file name is used each time, so a later template replaces the earlier one and
        // the list keeps a single entry.
        ASSERT_TRUE(WriteTestFile(form.TemplateFolder + QStringLiteral("t.webtpt"),
                                  WriteWebTemplate(header, QByteArray(), files)));
        form.uploadtempletlist();
        ASSERT_EQ(form.LV->count(), 1);
        form.LVSelectItem();
        for (int i = 0; i < PhotoCount; ++i)
            form.AddPhotoRow(Photos[static_cast<size_t>(i)].Name.Get(), QImage());
    }
    // Runs the wizard's command into parent; the messages it showed.
    QStringList Make(const QString& parent)
    {
        form.ChooseFolder = [parent] { return parent; };
        // Does nothing, so no browser opens during the test.
        form.OpenIndex = [](const QString&) {};
        ScriptedMessages messages;
        // An answer has to be waiting before the command runs; No declines what the closing
        // message offers.
        messages.Queue(MsgResult::No);
        form.BitBtn1Click();
        return ShownTexts(messages);
    }

    // A new form for each test, since gtest builds the fixture anew every time.
    TForm19 form;
};

TEST_F(WebAlbumFormTest, AlbumTextsAreEscapedForEachKindOfPage)
{
    // Each name breaks a different place: a tag in plain text, a quote that closes an attribute,
    // and an ampersand, single quotes, a comment end and a backslash for scripts and style sheets.
    const QStringList names = {QStringLiteral("<script>alert(1)</script>"),
                               QStringLiteral("\"><img src=x onerror=alert(2)>"), QStringLiteral("A & 'B' */ \\")};
    const QString title = QStringLiteral("</title><script>alert(\"t\")</script>");
    MakeTestAlbum(QStringLiteral("Album"), names);
    for (int i = 0; i < PhotoCount; ++i)
        Photos[static_cast<size_t>(i)].Photo = MakeTestJpeg(64, 48, RgbColor(200, 30, 30));
    TWebTemplateHeader header{};
    // Without this the header's title would be used instead of the one typed into Edit1.
    header.TitleEditable = 1;
    // The same texts go into elements, both kinds of quotes, script strings, line and block
    // comments and a style sheet. The file's kind decides how they are escaped.
    UseTemplate({File("\\", "index.htm", "<title><%title%></title>\n[%loop<a title=\"<%photoname%>\">"
                                          "<%currphotoname%></a>%]\n<p title='<%firstphotoname%>'>"),
                 File("\\", "album.js", "// <%title%>\nvar title = \"<%title%>\"; /* <%firstphotoname%> */\n"
                                         "var names = [];\n[%loop names.push('<%photoname%>'); // <%photoname%>%]\n"
                                         "console.log(JSON.stringify({title, names}));"),
                 File("\\", "style.css", "/* <%title%> */ body::after { content: \"<%firstphotoname%>\"; }"),
                 File("\\", "notes.txt", "<%title%>"),
                 File("\\html\\", "photo.html", "<title><%title%> - <%photoname%></title><img alt=\"<%photoname%>\">",
                      true)},
                header);
    form.Edit1->setText(title);
    const QStringList shown = Make(dir);
    ASSERT_EQ(shown.size(), 1);
    ASSERT_TRUE(shown[0].startsWith(QStringLiteral("网页相册已生成"))) << shown[0].toStdString();
    const QString album = dir + QStringLiteral("/网页相册");

    // Pages: every text stays text, in elements and in both kinds of quotes.
    const QString index = DecodeLocal(ReadTestFile(album + QStringLiteral("/index.htm")));
    EXPECT_EQ(index, QStringLiteral(
        "<title>&lt;/title&gt;&lt;script&gt;alert(&quot;t&quot;)&lt;/script&gt;</title>\r\n"
        "<a title=\"&lt;script&gt;alert(1)&lt;/script&gt;\">&lt;script&gt;alert(1)&lt;/script&gt;</a>\r\n"
        "<a title=\"&quot;&gt;&lt;img src=x onerror=alert(2)&gt;\">&quot;&gt;&lt;img src=x onerror=alert(2)&gt;</a>\r\n"
        "<a title=\"A &amp; &#39;B&#39; */ \\\">A &amp; &#39;B&#39; */ \\</a>\r\n"
        "<p title='&lt;script&gt;alert(1)&lt;/script&gt;'>\r\n\r\n"));
    for (int n = 0; n < 3; ++n) {
        const QString page = DecodeLocal(ReadTestFile(album + QStringLiteral("/html/photo%1.html").arg(n)));
        EXPECT_FALSE(page.contains(QStringLiteral("<script"))) << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("<img src"))) << page.toStdString();
        EXPECT_TRUE(page.contains(EscapeWebText(names[n], WebTextKind::Html))) << page.toStdString();
    }
    // The script runs and holds the texts exactly as typed.
    QByteArray out;
    // Running the script tests the escaping better than comparing text: a string or comment that
    // ended early would stop it with an error or change the values it prints.
    ASSERT_EQ(RunProgram(QStringLiteral("node"), {album + QStringLiteral("/album.js")}, &out), 0) << out.toStdString();
    const QJsonObject got = QJsonDocument::fromJson(out.trimmed()).object();
    EXPECT_EQ(got[QStringLiteral("title")].toString(), title);
    EXPECT_EQ(got[QStringLiteral("names")].toVariant().toStringList(), names);
    // The style sheet keeps its comment and its string closed.
    const QString css = DecodeLocal(ReadTestFile(album + QStringLiteral("/style.css")));
    // The template itself has one comment end and two quotes. More of either would come from a
    // title or name that closed the comment or string early.
    EXPECT_EQ(css.count(QStringLiteral("*/")), 1) << css.toStdString();
    EXPECT_EQ(css.count(QLatin1Char('"')), 2) << css.toStdString();
    EXPECT_FALSE(css.contains(QLatin1Char('<'))) << css.toStdString();
    // A plain text file takes the text as it stands.
    EXPECT_EQ(DecodeLocal(ReadTestFile(album + QStringLiteral("/notes.txt"))), title + QStringLiteral("\r\n\r\n"));
}

// Closing the wizard while it writes the album stops it after the photo at
// work: the folder made for the album goes, nothing more is said, and the
// wait cursor goes too.
TEST_F(WebAlbumFormTest, ClosingTheWizardStopsTheAlbumAndRemovesItsFolder)
{
    QStringList names;
    // Eight photos leave enough work for the wizard to be closed well before the album is
    // finished.
    for (int i = 0; i < 8; ++i)
        names << QStringLiteral("P%1").arg(i);
    MakeTestAlbum(QStringLiteral("Album"), names);
    for (int i = 0; i < PhotoCount; ++i)
        Photos[static_cast<size_t>(i)].Photo = MakeTestJpeg(320, 240, RgbColor(30, 90, 160));
    UseTemplate({File("\\", "index.htm", "<%title%>"), File("\\html\\", "p.html", "<%photoname%>", true)});
    form.show();
    int closedAfter = -1;
    // The bar moves while Make() is still running, so its signal gives the test a way to close the
    // form in the middle of the work. closedAfter makes sure it is closed only once, as the bar
    // may change again afterwards.
    QObject::connect(form.PB, &QProgressBar::valueChanged, &form, [&](int value) {
        if (closedAfter < 0 && value >= 2) {
            EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait cursor shows while the album is written";
            closedAfter = value;
            form.close();
        }
    });
    const QStringList shown = Make(dir);
    // This also guards the test itself: had the bar never reached 2, the form would not have been
    // closed and the checks below would mean little.
    ASSERT_EQ(closedAfter, 2) << "the album must still be written when the wizard closes";
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(shown, QStringList());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/网页相册")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WebAlbumFormTest, ARelativeFolderIsTakenFromTheWorkingFolderOnce)
{
    UseTemplate({File("\\", "index.htm", "<%title%>"), File("\\html\\", "p.html", "<%photoname%>", true)});
    const QString work = MakeTestDir(QStringLiteral("work"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    const QStringList shown = Make(QStringLiteral("out/albums"));
    // Restored before the first ASSERT, which could leave the function early and keep the changed
    // working folder for later tests.
    QDir::setCurrent(before);
    ASSERT_EQ(shown.size(), 1);
    const QString album = work + QStringLiteral("/out/albums/网页相册");
    // The message names the full path, though a relative one was chosen.
    EXPECT_TRUE(shown[0].contains(album)) << shown[0].toStdString();
    // Covers the files at the top as well as those in html, photos and zoom, as each could be
    // joined to the wrong folder on its own.
    for (const char* file : {"index.htm", "html/photo0.html", "html/photo1.html", "photos/0.jpg", "zoom/photo1.jpg"})
        EXPECT_TRUE(QFileInfo::exists(album + QLatin1Char('/') + QLatin1String(file))) << file;
    EXPECT_FALSE(QFileInfo::exists(album + QStringLiteral("/out"))) << "the relative part was applied twice";
}

// The -n option gives the tag as a number and -s3 prints the bare value, so a picture without the
// tag gives an empty string.
QString ExifOrientation(const QString& file)
{
    QByteArray out;
    RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"), QStringLiteral("-Orientation"), file},
               &out);
    return QString::fromUtf8(out.trimmed());
}

// Gives the stored size as another program reads it, without any turn from the orientation tag.
// Output other than two fields gives an invalid size, which matches no expected one.
QSize ProbedSize(const QString& file)
{
    QByteArray out;
    RunProgram(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0"), file},
               &out);
    const QList<QByteArray> wh = out.trimmed().split(',');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// Red or blue at a point of a written picture, decoded without any turn.
QString ColourAt(const QString& file, double fx, double fy)
{
    JpegImage jpeg;
    Bitmap bitmap;
    if (!jpeg.LoadFromFile(file) || !jpeg.Decode(bitmap))
        return QStringLiteral("unreadable");
    // fx and fy are shares of the width and height and must stay below 1, or the point would lie
    // outside the picture.
    const std::uint8_t* p = bitmap.ScanLine(int(fy * bitmap.Height())) + int(fx * bitmap.Width()) * 3;
    // The limits leave room for what JPEG compression does to pure colours.
    return p[2] > 150 && p[0] < 80 ? QStringLiteral("red") : p[0] > 150 && p[2] < 80 ? QStringLiteral("blue")
                                                                                     : QStringLiteral("other");
}

TEST_F(WebAlbumFormTest, TurnedPhotosGetPicturesTurnedAsTheirPagesShowThem)
{
    struct Case {
        int orientation;
        bool keep;
        QSize photo, zoom;
        const char *top, *bottom;  // colours high and low on the left of the page's photo
    };
    // The untouched picture is red on its left. Orientation 6 turns that side to the top and 8
    // turns it to the bottom, hence the swapped colours. Turned, 640x480 becomes 480x640, which
    // fits 800x600 as 450x600 and the zoom box as 117x156. With the size kept, the stored file
    // stays 640x480.
    for (const Case& c : {Case{6, true, {640, 480}, {117, 156}, "red", "blue"},
                          Case{6, false, {450, 600}, {117, 156}, "red", "blue"},
                          Case{8, false, {450, 600}, {117, 156}, "blue", "red"},
                          Case{1, false, {800, 600}, {156, 117}, "red", "red"}}) {
        const QString at = QStringLiteral("orientation %1 keep %2").arg(c.orientation).arg(c.keep);
        MakeTestAlbum(QStringLiteral("Album"), {QStringLiteral("turned")});
        Photos[0].Photo = MakeTurnedTestJpeg(640, 480, c.orientation);
        ASSERT_FALSE(Photos[0].Photo.isEmpty());
        // The form lives through all cases and UseTemplate adds rows, so the row of the previous
        // case has to go.
        form.LV2->clear();
        UseTemplate({File("\\", "index.htm", "x")});
        (c.keep ? form.Rb1 : form.Rb2)->setChecked(true);
        form.SpinEdit2->setValue(800);
        form.SpinEdit3->setValue(600);
        // The path below expects the plain album name, so the parent must not hold an album from
        // an earlier case.
        const QString parent = MakeTestDir(QStringLiteral("turned"));
        ASSERT_EQ(Make(parent).size(), 1) << at.toStdString();
        const QString album = parent + QStringLiteral("/网页相册");
        const QString photo = album + QStringLiteral("/photos/0.jpg");
        const QString zoom = album + QStringLiteral("/zoom/photo0.jpg");
        EXPECT_EQ(ProbedSize(photo), c.photo) << at.toStdString();
        EXPECT_EQ(ProbedSize(zoom), c.zoom) << at.toStdString();
        // The thumbnail carries no turn of its own: its pixels stand as shown.
        EXPECT_EQ(ExifOrientation(zoom), QString()) << at.toStdString();
        // The points lie in the left quarter, near the top and near the bottom, well away from the
        // border between the colours.
        EXPECT_EQ(ColourAt(zoom, 0.25, 0.1), QLatin1String(c.top)) << at.toStdString();
        EXPECT_EQ(ColourAt(zoom, 0.25, 0.9), QLatin1String(c.bottom)) << at.toStdString();
        if (c.keep) {
            // The photo is the album's own file; the browser turns it by its tag.
            EXPECT_EQ(ReadTestFile(photo), Photos[0].Photo) << at.toStdString();
            EXPECT_EQ(ExifOrientation(photo), QString::number(c.orientation)) << at.toStdString();
        } else {
            // A resized photo has the turn in its pixels, so the tag must be gone or a browser
            // would turn it a second time.
            EXPECT_EQ(ExifOrientation(photo), QString()) << at.toStdString();
            EXPECT_EQ(ColourAt(photo, 0.25, 0.1), QLatin1String(c.top)) << at.toStdString();
            EXPECT_EQ(ColourAt(photo, 0.25, 0.9), QLatin1String(c.bottom)) << at.toStdString();
        }
    }
}

// The effect combo lies over the selected row's effect column and shows only
// while that row is in view; choosing an entry writes it into the row.
TEST_F(WebAlbumFormTest, EffectComboLiesOverTheSelectedRow)
{
    // Forty rows are more than the window can show, so the selected one can be scrolled out of
    // view.
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names.append(QStringLiteral("p%1").arg(i));
    MakeTestAlbum(QStringLiteral("Album"), names);
    TWebTemplateHeader header{};
    header.EffectsEditable = 1;
    UseTemplate({File("\\", "index.htm", "x")}, header);
    form.resize(600, 700);
    form.show();
    // Row positions are compared below, so the window has to be laid out and on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, WaitLimitMs));
    // Nothing is selected yet, so there is no row for the combo to lie on.
    EXPECT_FALSE(form.Cb1->isVisibleTo(&form));

    QTreeWidgetItem* row = form.LV2->topLevelItem(2);
    form.LV2->setCurrentItem(row);
    ASSERT_TRUE(form.Cb1->isVisibleTo(&form));
    // Rows start out with the random effect, and the combo takes over the effect of its row.
    EXPECT_EQ(form.Cb1->currentText(), QString::fromUtf8(WebAlbumFilters[WebAlbumRandomEffect].Text));
    const QRect rect = form.LV2->visualItemRect(row);
    EXPECT_EQ(form.Cb1->y(), rect.top() + 2);
    // It stands over its own row only: the rows around it stay readable.
    EXPECT_LE(form.Cb1->geometry().bottom(), rect.bottom());
    EXPECT_FALSE(form.Cb1->geometry().intersects(form.LV2->visualItemRect(form.LV2->topLevelItem(3))));
    // The effect column begins where the first one ends, and the combo stands 2 pixels inside it.
    EXPECT_EQ(form.Cb1->x(), form.LV2->columnWidth(0) + 2);

    // Scrolled out of view, the combo goes; back in view, it returns with the row.
    form.LV2->scrollToBottom();
    EXPECT_FALSE(form.Cb1->isVisibleTo(&form));
    form.LV2->scrollToTop();
    ASSERT_TRUE(form.Cb1->isVisibleTo(&form));
    // The position is worked out again from the row after scrolling, not taken from before.
    EXPECT_EQ(form.Cb1->y(), form.LV2->visualItemRect(row).top() + 2);

    form.Cb1->setCurrentIndex(5);
    // Setting the index in code is not a choice by the user, so the handler is called directly to
    // write the entry into the row.
    form.Cb1Click();
    EXPECT_EQ(row->text(1), QString::fromUtf8(WebAlbumFilters[5].Text));
    form.LV2->clearSelection();
    EXPECT_FALSE(form.Cb1->isVisibleTo(&form));
    form.hide();
}

} // namespace
