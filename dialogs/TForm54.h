#pragma once
// "装饰相片": the layout of the decorate-photo form; its lists stay empty.
#include <QDialog>

class QListWidget;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class TkdImageView;

class TForm54 : public QDialog {
    Q_OBJECT
public:
    explicit TForm54(QWidget* owner = nullptr);
    QToolBar* ToolBar1;
    QListWidget* ListView1;    // "边框"
    QListWidget* ListView2;    // "蒙板"
    QTreeWidget* ListView3;    // "装饰物"
    TkdImageView* kdImageVcl1;
    QStatusBar* StatusBar1;
};
