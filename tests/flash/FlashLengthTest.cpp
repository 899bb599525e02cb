/*
 * Checks how a play time in milliseconds becomes text, and how RefVideoInfo adds photo times and
 * music lengths up into a TFlashWizardModel. The measuring callback looks lengths up in a map
 * instead of opening files, so the test can count its calls and make a file fail. The second test
 * keeps one model throughout, so each step starts from what the step before left behind.
 */
#include "flash/FlashLength.h"

#include "platform/MessageBox.h"

#include "tests/flash/FlashTestPictures.h"

#include <gtest/gtest.h>

#include <map>

TEST(FlashLength, PlayTimeText)
{
    struct Case {
        int ms;
        const char* text;
    };
    // A zero remainder is written as a single 0 and other remainders as three digits. Minutes do
    // not roll over into hours, so 6150500 ms is 102 minutes and 30500 ms, and a negative time
    // counts as zero.
    for (const Case& c : {Case{0, "00:00.0"}, {999, "00:00.999"}, {1000, "00:01.0"}, {60000, "01:00.0"},
                          {65005, "01:05.005"}, {6150500, "102:30.500"}, {50, "00:00.050"}, {-5, "00:00.0"}})
        EXPECT_EQ(FormatPlayTime(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(FlashLength, PhotoTimesAndCachedMusic)
{
    TFlashWizardModel m;
    EXPECT_TRUE(m.LV1.empty());
    RefVideoInfo(m, nullptr, {});
    EXPECT_EQ(m.StaticText1, QStringLiteral("视频长度：00:00.0"));
    EXPECT_EQ(m.VideoLengthMs, 0);

    // Column 3 has no readable number in either row, and each then counts as 1.5 seconds, which
    // brings the sum to 14250 ms.
    m.LV1 = {{"a", {QStringLiteral("5 秒"), "", "", QStringLiteral(" 秒"), QStringLiteral("2.25 秒")}},
             {"b", {QStringLiteral("3 秒"), "", "", QStringLiteral("x 秒"), QStringLiteral("1 秒")}}};
    m.Lv2 = {{"three.mp3", {"/m/"}}, {"four.mp3", {"/m/"}}};
    std::map<QString, int> lengths{{"/m/three.mp3", 180000}, {"/m/four.mp3", 240000}};
    int opened = 0;
    auto measure = [&](const QString& file, int& ms) {
        ++opened;
        auto it = lengths.find(file);
        if (it == lengths.end())
            return false;
        ms = it->second;
        return true;
    };
    RefVideoInfo(m, nullptr, measure);
    EXPECT_EQ(m.LV1[0].SubItem(3), QStringLiteral("1.5 秒"));
    EXPECT_EQ(m.VideoLengthMs, 5000 + 1500 + 2250 + 3000 + 1500 + 1000);
    EXPECT_EQ(m.AudioLengthMs, 420000);
    EXPECT_EQ(m.Lv2Tag, 420000);
    EXPECT_TRUE(m.StaticText1.endsWith(QStringLiteral("  音频长度：07:00.0")));
    EXPECT_EQ(m.StaticText2, m.StaticText1);
    EXPECT_EQ(opened, 2);
    RefVideoInfo(m, nullptr, measure);
    EXPECT_EQ(opened, 2) << "a second display uses the measured total";
    EXPECT_EQ(m.AudioLengthMs, 420000);

    // A file that will not open is reported once and leaves the list.
    m.Lv2.insert(m.Lv2.begin() + 1, {"bad.mp3", {"/m/"}});
    // Lv2Tag holds the measured total, and 0 makes the next call measure again. Without this reset
    // bad.mp3 would not be tried.
    m.Lv2Tag = 0;
    ScriptedMessages messages;
    RefVideoInfo(m, nullptr, measure);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("无法打开音乐文件：bad.mp3\r\n\r\n该文件将自动从音乐列表中移除。"));
    EXPECT_EQ(m.Lv2.size(), 2u);
    EXPECT_EQ(m.Lv2[1].Caption, QStringLiteral("four.mp3"));
    EXPECT_EQ(m.AudioLengthMs, 420000);

    // None opens: no music length, and the next display measures again.
    lengths.clear();
    m.Lv2Tag = 0;
    RefVideoInfo(m, nullptr, measure);
    EXPECT_TRUE(m.Lv2.empty());
    EXPECT_EQ(m.AudioLengthMs, 0);
    EXPECT_EQ(m.Lv2Tag, 0);
}
