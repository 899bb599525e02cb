// The one rule for an output's name: every character the user typed stays,
// and the format's extension is added unless the name ends with one of the
// format's extensions, in any case; another known kind's extension is
// replaced.
#include "platform/OutputName.h"

#include <gtest/gtest.h>

TEST(OutputName, KeepsEveryCharacterAndAddsTheFormatsExtensionOnlyWhenMissing)
{
    struct Case {
        const char* Name;
        const char* Ext;
        const char* Filter;
        const char* Written;
    };
    const Case cases[] = {
        // A dated name: its last dot is no extension of the format.
        {"/v/party 17.12.2026", ".mp4", "", "/v/party 17.12.2026.mp4"},
        {"/v/party 17.12.2026", ".mpg", "MPG Video (*.mpg;*.mpeg)|*.mpg;*.mpeg", "/v/party 17.12.2026.mpg"},
        // The format's own extension, in any case, stays as typed.
        {"/v/party.MP4", ".mp4", "", "/v/party.MP4"},
        {"/v/party.mp4", ".mp4", "", "/v/party.mp4"},
        {"/v/party", ".mp4", "", "/v/party.mp4"},
        // Another format's extension is replaced; a dot the program knows no
        // file by is part of the name.
        {"/v/clip.avi", ".mp4", "MP4 Video (*.mp4)|*.mp4", "/v/clip.mp4"},
        {"/v/CLIP.AVI", ".mp4", "", "/v/CLIP.mp4"},
        {"/v/album.html", ".swf", "Flash (*.swf)|*.swf", "/v/album.swf"},
        {"/v/Video001.qzvn", ".qzv", "", "/v/Video001.qzvn.qzv"},
        {"/v/party.17.12.avi.2026", ".mp4", "", "/v/party.17.12.avi.2026.mp4"},
        // Other spellings of the same format.
        {"/v/disc.MPEG", ".mpg", "", "/v/disc.MPEG"},
        {"/p/photo.jpeg", ".jpg", "JPEG (*.jpg)", "/p/photo.jpeg"},
        {"/p/page.html", ".htm", "", "/p/page.html"},
        // The extensions the save dialog offers.
        {"/v/small.FLV", ".avi", "Video files (*.avi *.mov *.mp4 *.flv)", "/v/small.FLV"},
        {"/v/small.mkv", ".avi", "Video files (*.avi *.mov *.mp4 *.flv)", "/v/small.avi"},
        {"/d/notes.doc", ".txt", "All files (*.*)|*.*", "/d/notes.doc.txt"},
        // A mixed-case extension is matched in any case and added as given.
        {"/s/set.QZALBUMSCENES", ".qzalbumScenes", "", "/s/set.QZALBUMSCENES"},
        {"/s/set", ".qzalbumScenes", "", "/s/set.qzalbumScenes"},
        // A dot in a folder's name, a name that is only an extension, a
        // name ending in a dot.
        {"/a.b/party", ".mp4", "", "/a.b/party.mp4"},
        {"/v/.mp4", ".mp4", "", "/v/.mp4.mp4"},
        {"/v/party.", ".mp4", "", "/v/party.mp4"},
        {"/v/party...", ".mp4", "", "/v/party...mp4"},
        {"/v/Party.", ".qzalbumScenes", "", "/v/Party.qzalbumScenes"},
        // A "\\" is a character of the file's name like any other.
        {"/v/a\\", ".mpg", "", "/v/a\\.mpg"},
        {"/v/a\\b.avi", ".mp4", "", "/v/a\\b.mp4"},
        {"/v/sub\\.", ".wav", "", "/v/sub\\.wav"},
        // A name that names a folder takes nothing (it is refused where it
        // is taken).
        {"/v/sub/", ".wav", "", "/v/sub/"},
        {"/v/sub/.", ".wav", "", "/v/sub/."},
        {"/v/sub/..", ".wav", "", "/v/sub/.."},
        {"/", ".wav", "", "/"},
        // LRC lyrics are plain text: a text file's name stays as typed.
        {"/l/lyrics.txt", ".lrc", "LRC歌词文件|*.lrc", "/l/lyrics.txt"},
        {"/l/lyrics.TXT", ".lrc", "", "/l/lyrics.TXT"},
        {"/l/lyrics.srt", ".lrc", "", "/l/lyrics.lrc"},
        {"/l/notes.txt", ".wav", "", "/l/notes.wav"},
        // Nothing chosen, or no extension to give.
        {"", ".mp4", "", ""},
        {"/v/party 17.12.2026", "", "", "/v/party 17.12.2026"},
    };
    for (const Case& c : cases) {
        const QString ext = QString::fromUtf8(c.Ext), filter = QString::fromUtf8(c.Filter);
        const QString written = OutputFileName(QString::fromUtf8(c.Name), ext, filter);
        EXPECT_EQ(written, QString::fromUtf8(c.Written)) << c.Name << " as " << c.Ext;
        // The rule taken again on its own result gives it back.
        EXPECT_EQ(OutputFileName(written, ext, filter), written) << c.Name << " as " << c.Ext;
    }
}
