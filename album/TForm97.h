#pragma once
// The tutorial window: the program's quick help in a browser of its own,
// modeless, kept above the main window. Its pages talk back to the program
// through "qzalbum:" links.
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QProgressBar;
class QTextBrowser;
class QWindow;
class TkdStatusBar;

class TForm97 : public QWidget {
    Q_OBJECT
public:
    explicit TForm97(QWidget* parent = nullptr);

    QTextBrowser* Web;
    TkdStatusBar* kdStatusBar1;
    QCheckBox* Ck1;     // "Show at startup"
    QProgressBar* Pb;   // hidden: the pages are local

    // The page shown first: "quickhelp/index.html" beside the program when it
    // is there, otherwise the page built into the program.
    static QUrl HomePage();
    static QUrl BuiltInPage();

    // What the page's commands do in the main window: bring it to the front,
    // and run its help-topics command.
    std::function<void()> RestoreMainWindow;
    std::function<void()> ShowHelpFile;

    // The window the tutorial explains. While it or the tutorial is the
    // active window, the tutorial stays above every window; while another
    // window of the program is (a dialog, a wizard, a tool window), the
    // tutorial stands back so that window comes up above it.
    QPointer<QWidget> MainWindow;

    // Minimises the window when it is open, without making it the active
    // window: a wizard that opens over the main window keeps the keys, and
    // the tutorial does not stand beside it.
    void StepAside();

    // A link the user followed: "qzalbum:" commands (any letter case) run
    // here, pages of the quick help open in the window, any other address
    // goes to the desktop's handler.
    void WebBeforeNavigate2(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FollowActiveWindow(QWindow* active);
    void WebTitleChange();
    void WebStatusTextChange(const QUrl& url);
    bool shownOnce = false;
};
