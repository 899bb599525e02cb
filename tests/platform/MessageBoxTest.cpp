// A message box as the user sees it: wide enough for the program's title
// however short its text.
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QDialog>
#include <QFontMetrics>
#include <QTest>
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

// A box comes up over the window the user sees: an owner not shown yet (a
// form still being prepared) hands it to the shown window that holds it,
// and a box without an owner goes over the window in front; it never opens
// alone at the screen's corner.
TEST(MessageBoxShown, ABoxComesUpOverTheShownWindow)
{
    QWidget main;
    main.setGeometry(300, 200, 500, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QDialog preparing(&main);  // created, not shown yet
    struct Case {
        const char* Name;
        QWidget* Owner;
    };
    for (const Case& c : {Case{"an owner not shown yet", &preparing}, Case{"no owner", nullptr}}) {
        SCOPED_TRACE(c.Name);
        main.activateWindow();  // the window manager's part: the user works there
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        QWidget* over = nullptr;
        QRect place;
        OnNextModalWidget(
            [&](QWidget* widget) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box)
                    return false;
                over = box->parentWidget();
                place = box->frameGeometry();
                box->accept();
                return true;
            },
            ModalTries);
        ShowMessage(c.Owner, QStringLiteral("Do you want to use custom scenes?"), MsgIcon::Question, MsgButtons::YesNo);
        EXPECT_EQ(over, &main);
        EXPECT_TRUE(main.frameGeometry().contains(place.center()))
            << place.x() << "," << place.y() << " not over the window";
    }
}
