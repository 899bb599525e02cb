// A message box as the user sees it: wide enough for the program's title
// however short its text.
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QFontMetrics>
#include <QMessageBox>

#include <gtest/gtest.h>

TEST(MessageBoxShown, AShortMessageLeavesRoomForTheWholeTitle)
{
    for (const QString& text : {QStringLiteral("OK."), QStringLiteral("Book-style album has generated.")}) {
        int width = 0, titleWidth = 0;
        bool answered = false;
        OnNextModalWidget(
            [&](QWidget* widget) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box)
                    return false;
                width = box->width();
                titleWidth = QFontMetrics(box->font()).horizontalAdvance(box->windowTitle());
                box->accept();
                return answered = true;
            },
            ModalTries);
        ShowMessage(nullptr, text);
        ASSERT_TRUE(answered) << text.toStdString();
        EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quorvel Zeviz Udova Vavud"));
        EXPECT_GE(width, titleWidth + 100) << text.toStdString();
    }
}
