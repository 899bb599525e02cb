/*
 * Compares the bytes of a filled TFlashSprinkleRcd with a hand-written picture of its memory, then
 * copies those bytes into a second record and reads fields back. A field that is moved, resized or
 * padded differently shows up as a difference in the hex text.
 */
#include "flash/FlashSprinkleRcd.h"

#include "tests/flash/FlashTestPictures.h"

#include <gtest/gtest.h>

#include <cstring>

// Every field at its offset, little-endian, and nothing else written: the
// movie writer reads bytes 20 to 387 as they stand.
TEST(FlashSprinkleRcd, GoldenBytes)
{
    // Starting from zero matters, because the gaps between fields are compared as well.
    TFlashSprinkleRcd r{};
    r.Size = 0x01020304;
    r.Ext.Set(QStringLiteral(".bmpex"));
    r.Type = 3;
    r.ShowCount = 1;
    r.PosX = 9;
    // Two numbers share this field, 250 in the upper half and 500 in the lower, which gives the
    // bytes f4 01 fa 00.
    r.PosY = 250 * 65536 + 500;
    r.AutoZoom = 1;
    r.AutoZoomEx = 1;
    r.ShowTime = 4;
    r.ShowTimeValue = 3000;
    r.HideTime = 5;
    r.HideTimeValue = -1;
    r.ShowEff = 2;
    r.HideEff = 9;
    r.ShowEffTM = 1500;
    r.HideEffTM = 2250;
    r.ShowWithAlpha = 1;
    r.HideWithZRc = 1;
    r.ImgType = 1;
    r.ImgW = 64;
    r.ImgH = 48;
    r.ImgTM = 80;
    r.SrcMode = 770;
    r.DstMode = 1;
    r.PhotoID = 2;
    r.AutoHide = 1;
    r.nCommand = 11;
    r.Url.Set(QStringLiteral("ab"));
    r.tmpfileid = 7;
    r.UrlV = 12;
    r.HideOnMouseOut = 1;
    r.HideOnMouseClick = 1;
    r.ZoomX = 1.0f;
    r.ZoomY = 0.5f;
    r.Alpha = 100;

    QByteArray expected(388, '\0');
    auto put = [&](int at, const char* hex) {
        const QByteArray b = QByteArray::fromHex(hex);
        // Replaces as many bytes as it inserts, so the length stays at 388 and the comparison also
        // checks the size of the record.
        expected.replace(at, b.size(), b);
    };
    put(0, "04030201");
    put(4, "052e626d7065");  // cut to five characters
    put(12, "03000000" "01000000" "09000000" "f401fa00" "0101");
    put(32, "04000000" "b80b0000" "05000000" "ffffffff" "02000000" "09000000" "dc050000" "ca080000");
    put(64, "01000000" "00000001");
    put(72, "01000000" "40000000" "30000000" "50000000" "02030000" "01000000" "02000000" "01");
    // The text starts at 108 with its length byte and has room up to 364, which is 255 characters.
    put(104, "0b000000" "026162");
    put(364, "07000000" "0c000000" "0101");
    put(376, "0000803f" "0000003f" "64000000");

    const QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());

    // Round trip through the bytes.
    TFlashSprinkleRcd back{};
    std::memcpy(&back, expected.constData(), sizeof back);
    EXPECT_EQ(back.Ext.Get(), QStringLiteral(".bmpe"));
    EXPECT_EQ(back.Url.Get(), QStringLiteral("ab"));
    EXPECT_EQ(back.ZoomY, 0.5f);
    EXPECT_EQ(back.PosY, 250 * 65536 + 500);
}
