// The columns of report lists and grids: a column is never narrower than its
// header reads in full, and every list of the program takes its headers and
// widths through the one function that sees to it.
#include "platform/FormControls.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The width a header section needs to show its text uncut.
int FullHeaderWidth(QHeaderView* header, const QString& text)
{
    return header->fontMetrics().horizontalAdvance(text) +
           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

} // namespace

TEST(ListColumns, AColumnIsAsWideAsAskedOrAsItWasAndNeverNarrowerThanItsHeader)
{
    const QStringList headers{QStringLiteral("Id"), QStringLiteral("Discoloration length of every word"),
                              QStringLiteral("A"), QStringLiteral("Time limit in seconds, each level")};
    // Two widths given; the third and fourth columns keep the width they have.
    const QList<int> asked{200, 20};
    struct Made {
        std::unique_ptr<QAbstractItemView> List;
        QHeaderView* Header;
    };
    struct Case {
        const char* What;
        std::function<Made()> Make;
    };
    const Case cases[] = {
        {"report list",
         [] {
             auto list = std::make_unique<QTreeWidget>();
             list->header()->setStretchLastSection(false);
             QHeaderView* header = list->header();
             return Made{std::move(list), header};
         }},
        {"grid",
         [] {
             auto grid = std::make_unique<QTableWidget>(1, 0);
             QHeaderView* header = grid->horizontalHeader();
             return Made{std::move(grid), header};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Made made = c.Make();
        QHeaderView* header = made.Header;
        const int total = SetColumns(made.List.get(), headers, asked);
        ASSERT_EQ(header->count(), headers.size());
        for (int column = 0; column < headers.size(); ++column)
            EXPECT_EQ(header->model()->headerData(column, Qt::Horizontal).toString(), headers[column]) << column;
        EXPECT_EQ(header->sectionSize(0), 200);
        EXPECT_EQ(header->sectionSize(2), header->defaultSectionSize());
        for (const int long_ : {1, 3})
            EXPECT_GE(header->sectionSize(long_), FullHeaderWidth(header, headers[long_])) << headers[long_].toStdString();
        int sum = 0;
        for (int column = 0; column < headers.size(); ++column)
            sum += header->sectionSize(column);
        EXPECT_EQ(total, sum);
    }
}

// Every report list and grid of the program takes its headers and column
// widths from the one function: a source that sets them by itself is named.
TEST(ListColumns, EveryListOfTheProgramTakesItsColumnsThroughTheOneFunction)
{
    const QDir root(QStringLiteral(QZ_SOURCE_DIR));
    const QStringList sources = ProgramSourceFiles(root.path());
    ASSERT_FALSE(sources.isEmpty()) << "no program sources under " << QZ_SOURCE_DIR;
    const char* const own[] = {"setColumnWidth(", "resizeSection(", "setHeaderLabels(", "setHeaderLabel(",
                               "setHorizontalHeaderLabels(", "setHorizontalHeaderItem(", "setHeaderItem("};
    QStringList found;
    for (const QString& path : sources) {
        QFile file(path);
        if (path.endsWith(QStringLiteral("platform/FormControls.cpp")) || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        for (const char* call : own)
            if (text.contains(call))
                found << root.relativeFilePath(path) + QStringLiteral(": ") + QString::fromLatin1(call);
    }
    EXPECT_EQ(found, QStringList{}) << "these set a list's columns without SetColumns";
}
