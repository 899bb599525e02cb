// The widths of report lists' and grids' columns: a column is never narrower
// than its header reads in full, and every list of the program sets its
// widths through the one function that sees to it.
#include "platform/FormControls.h"
#include "tests/TestSupport.h"

#include <QApplication>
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

TEST(ColumnWidths, AColumnIsAsWideAsAskedAndNeverNarrowerThanItsHeader)
{
    const QStringList labels{QStringLiteral("Id"), QStringLiteral("Discoloration length of every word")};
    const QList<int> asked{200, 20};
    struct Case {
        const char* What;
        std::function<std::pair<std::unique_ptr<QAbstractItemView>, QHeaderView*>()> Make;
    };
    const Case cases[] = {
        {"report list",
         [&] {
             auto list = std::make_unique<QTreeWidget>();
             list->setHeaderLabels(labels);
             list->header()->setStretchLastSection(false);
             QHeaderView* header = list->header();
             return std::pair<std::unique_ptr<QAbstractItemView>, QHeaderView*>(std::move(list), header);
         }},
        {"grid",
         [&] {
             auto grid = std::make_unique<QTableWidget>(1, 2);
             grid->setHorizontalHeaderLabels(labels);
             QHeaderView* header = grid->horizontalHeader();
             return std::pair<std::unique_ptr<QAbstractItemView>, QHeaderView*>(std::move(grid), header);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto [list, header] = c.Make();
        const int total = SetColumnWidths(list.get(), asked);
        // The short header keeps the width asked for; the long one reads in full.
        EXPECT_EQ(header->sectionSize(0), 200);
        EXPECT_GE(header->sectionSize(1), FullHeaderWidth(header, labels[1]));
        EXPECT_EQ(total, header->sectionSize(0) + header->sectionSize(1));
    }
}

// Every report list and grid of the program takes its column widths from the
// one function: a source that sets a column's width by itself is named.
TEST(ColumnWidths, EveryListOfTheProgramSetsItsWidthsThroughTheOneFunction)
{
    const QDir root(QStringLiteral(QZ_SOURCE_DIR));
    const QStringList sources = ProgramSourceFiles(root.path());
    ASSERT_FALSE(sources.isEmpty()) << "no program sources under " << QZ_SOURCE_DIR;
    QStringList own;
    for (const QString& path : sources) {
        QFile file(path);
        if (path.endsWith(QStringLiteral("platform/FormControls.cpp")) || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        if (text.contains("setColumnWidth(") || text.contains("resizeSection("))
            own << root.relativeFilePath(path);
    }
    EXPECT_EQ(own, QStringList{}) << "these set column widths without SetColumnWidths";
}
