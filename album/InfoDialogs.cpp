/*
 * Builds three small dialogs in code: one with contact addresses, one with drawn help pictures and
 * one about the program. Labels and read-only fields serve as links. The constructors install the
 * dialog as event filter on them, and each eventFilter turns mouse presses into actions. Mail and
 * web links go to the desktop, while the video help calls the OpenClipCutter callback. Widgets are
 * created with the dialog as parent, which deletes them.
 */
#include "album/InfoDialogs.h"

#include "album/ProductInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shared by the mail and about dialogs. It takes no address, so a click on either one opens the
// same mail link.
void OpenContactMail()
{
    QDesktopServices::openUrl(QUrl(ContactMailto()));
}

// Gives only the look of a link. The label does nothing on a click until the caller installs an
// event filter on it, as TForm9 does.
QLabel* LinkLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(Qt::blue));
    label->setPalette(pal);
    return label;
}

// The help pictures are drawn here: a title, a few lines of text and, for the
// video picture, the link band to the clip cutter.
QPixmap HelpPicture(const QString& title, const QStringList& lines, const QString& link)
{
    // The size is fixed because the text and the link are placed at absolute pixel positions, and
    // TForm79 tests mouse positions against the same coordinates.
    QPixmap picture(680, 440);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x40, 0x80));
    painter.drawText(QRect(40, 24, 600, 40), Qt::AlignLeft | Qt::AlignVCenter, title);
    font.setPixelSize(15);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 90;
    for (const QString& line : lines) {
        // Each paragraph gets a slot of 60 pixels however many rows it wraps to, so three of them
        // start at y = 90, 150 and 210. A longer text needs a larger step.
        painter.drawText(QRect(40, y, 600, 60), Qt::AlignLeft | Qt::TextWordWrap, line);
        y += 60;
    }
    if (!link.isEmpty()) {
        font.setUnderline(true);
        painter.setFont(font);
        painter.setPen(QColor(Qt::blue));
        // Draws into the very rectangle that TForm79::eventFilter tests, so moving ClipCutterLink
        // moves the text and the clickable area together.
        painter.drawText(TForm79::ClipCutterLink, Qt::AlignLeft | Qt::AlignVCenter, link);
    }
    return picture;
}

} // namespace

TForm88::TForm88(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form88"));
    setWindowTitle(QStringLiteral("Email us"));
    Label1 = new QLabel(QStringLiteral("If you have any ideas and suggestions, you can send an email to:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("or"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Makes a field that looks like a label and acts as a link. Its clicks arrive in eventFilter
    // below.
    auto address = [this](const QString& name, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setCursor(Qt::PointingHandCursor);
        edit->setToolTip(QStringLiteral("Right-click Copy"));
        // The right button copies; no menu comes up.
        edit->setContextMenuPolicy(Qt::PreventContextMenu);
        edit->installEventFilter(this);
        return edit;
    };
    Edit1 = address(QStringLiteral("Edit1"), ContactEmail1);
    Edit2 = address(QStringLiteral("Edit2"), ContactEmail2);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addWidget(Label2);
    layout->addWidget(Edit2);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
}

// The right button copies the address; any other button, the middle one included, opens the mail
// program. The copy takes the field's whole text, so it doesn't depend on the selection, which
// just shows what was copied.
void TForm88::EditMouseDown(QLineEdit* edit, Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        edit->selectAll();
        QApplication::clipboard()->setText(edit->text());
        return;
    }
    OpenContactMail();
}

bool TForm88::eventFilter(QObject* watched, QEvent* event)
{
    // Both tests are needed before the casts: the first proves that watched is one of the line
    // edits, the second that the event is a mouse event.
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::MouseButtonPress) {
        EditMouseDown(static_cast<QLineEdit*>(watched), static_cast<QMouseEvent*>(event)->button());
        // Consumes the press. Otherwise the field would handle it as well, place its cursor and
        // drop the selection just made.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Creates both help pictures at once but shows only the first. ShowInsertVideo switches to the
// second.
TForm79::TForm79(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form79"));
    setWindowTitle(QStringLiteral("关于背景音乐的设置"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto image = [this](const QString& name, const QPixmap& picture) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setPixmap(picture);
        // The label is the picture's size, so its coordinates are the picture's.
        label->setFixedSize(picture.size());
        // Without tracking, a label gets move events only while a button is held, and the cursor
        // would not change on merely pointing at the link.
        label->setMouseTracking(true);
        label->installEventFilter(this);
        return label;
    };
    Image1 = image(QStringLiteral("Image1"),
                   HelpPicture(QStringLiteral("关于背景音乐的设置"),
                               {QStringLiteral("相册的背景音乐在生成向导中设置：在“背景音乐”一页中添加MP3、WAV等音乐文件，"
                                               "并可以为每首音乐指定歌词文件。"),
                                QStringLiteral("每张相片也可以有自己的声音：选中相片后，使用左侧面板的“设置声音”按钮。"),
                                QStringLiteral("需要把多首音乐合并或剪裁时，请使用“相关工具”中的声音工具。")},
                               QString()));
    Image2 = image(QStringLiteral("Image2"),
                   HelpPicture(QStringLiteral("In the album insert video"),
                               {QStringLiteral("视频片段在增强型相册的生成向导中插入：在相片列表中添加视频文件即可。"),
                                QStringLiteral("较长的视频请先截取需要的片段，再插入到相册中，可以减小生成的相册。")},
                               QStringLiteral("单击这里打开视频片段截取工具...")));
    // A hidden widget takes no room in the layout, so the two pictures can share one place in the
    // window.
    Image2->hide();
    BitBtn1 = new QPushButton(QStringLiteral("确定(&T)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignCenter);
    layout->addWidget(Image2, 0, Qt::AlignCenter);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
}

// Turns the dialog into the video help by swapping the pictures and the title. Nothing here
// switches back, so the music help needs a new dialog.
void TForm79::ShowInsertVideo()
{
    setWindowTitle(QStringLiteral("In the album insert video"));
    Image2->show();
    Image1->hide();
}

bool TForm79::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image2) {
        if (event->type() == QEvent::MouseMove) {
            // The position is relative to the label, which has exactly the picture's size, so it
            // can be compared with ClipCutterLink unchanged. Moves are not consumed and go on to
            // the base class.
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            Image2->setCursor(ClipCutterLink.contains(p) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonPress) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The callback may be unset, and calling an empty std::function would throw. A press
            // beside the link is consumed too, but does nothing.
            if (ClipCutterLink.contains(p) && OpenClipCutter)
                OpenClipCutter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TForm9::TForm9(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("About"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    QPixmap logo(64, 64);
    logo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label. A pixmap
        // should not be copied or used while a painter is still active on it.
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x30, 0x70, 0xC0));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(4, 12, 56, 44, 6, 6);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(32, 34), 13, 13);
    }
    Image1->setPixmap(logo);
    auto text = [this](const QString& name, const QString& value) {
        auto* label = new QLabel(value, this);
        label->setObjectName(name);
        return label;
    };
    ProductName1 = text(QStringLiteral("ProductName1"), ProductName);
    // Works on a copy of the label's own font, so the name is 4 points larger than the normal text
    // whatever font the desktop uses.
    QFont big = ProductName1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    ProductName1->setFont(big);
    Version1 = text(QStringLiteral("Version1"), ProductVersionText);
    Author1 = text(QStringLiteral("Author1"), ProductAuthor);
    Email1 = LinkLabel(this, QStringLiteral("Email1"), ContactEmail1);
    Email2 = LinkLabel(this, QStringLiteral("Email2"), ContactEmail2);
    Web1 = LinkLabel(this, QStringLiteral("Web1"), ProductWebAddress);
    Rights1 = text(QStringLiteral("Rights1"), ProductRightsNotice);
    // Only these three labels are filtered, so presses on the other texts never reach the link
    // handling.
    for (QLabel* link : {Email1, Email2, Web1})
        link->installEventFilter(this);
    BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    // The rights notice is left out here and added below the logo and texts, where it has the full
    // width of the window.
    for (QWidget* w : std::initializer_list<QWidget*>{ProductName1, Version1, Author1, Email1, Email2, Web1})
        texts->addWidget(w);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Rights1);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
}

// Any mouse button follows a link. Handled presses return true and stop here; everything else goes
// to the base class.
bool TForm9::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Email1 || watched == Email2) {
            OpenContactMail();
            return true;
        }
        if (watched == Web1) {
            QDesktopServices::openUrl(QUrl(ProductWebAddress));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
