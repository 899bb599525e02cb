// Every test sees the same fonts and locale on every machine (TestMain.cpp):
// were the tree's font configuration not taken, what a test draws or measures
// would depend on the fonts a machine happens to have, and a fresh machine
// could fail where a developer's passes.
#include "tests/TestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

TEST(TestEnvironment, OnlyTheFontsOfTheSetUpsPackagesAreSeen)
{
    // The fonts, and the generic names the toolkit lists beside them.
    const QSet<QString> packaged{QStringLiteral("DejaVu Sans"),         QStringLiteral("DejaVu Sans Mono"),
                                 QStringLiteral("DejaVu Serif"),        QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("WenQuanYi Micro Hei Mono"), QStringLiteral("Sans Serif"),
                                 QStringLiteral("Serif"),               QStringLiteral("Monospace")};
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        EXPECT_TRUE(packaged.contains(family)) << family.toStdString() << " is not one of the packaged fonts";
    EXPECT_TRUE(families.contains(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(families.contains(QStringLiteral("WenQuanYi Micro Hei")));

    // A face the album names but no machine here has falls back the same way everywhere.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Tahoma"), 12)).family(), QStringLiteral("DejaVu Sans"));
}

TEST(TestEnvironment, NumbersAndDatesAreFormattedInTheCLocale)
{
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("C"));
}
