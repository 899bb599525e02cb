// The enhanced Flash wizard's form: its pages, navigation, template buttons
// and closing clean-up.
#include "platform/WizardRules.h"
#include "platform/WizardControls.h"
#include "flashwizard/TForm43.h"
#include "flashwizard/TForm43_PhotoArea.h"
#include "platform/ListRowEditors.h"
#include "flashwizard/TForm43_Video.h"
#include "wizard/WizardPagePreview.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "flash/FlashSettingsFile.h"
#include "flash/FlashBuild.h"
#include "flashwizard/TForm44.h"
#include "flash/TitleStyles.h"
#include "media/LyricLookup.h"
#include "media/TForm38.h"
#include "slideshow/MusicPreview.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/FontSizeText.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/ModalDialog.h"
#include "platform/OutputName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {


// Indexed by page number minus one. The constructor takes them in order, so the ninth heading
// belongs to BkPanel11 and the tenth to BkPanel13.
const char* const PageHeadings[] = {
    "第一步：设置Flash动画尺寸", "第二步：设置载入状态动画", "第三步：设置相册标题", "第四步：设置片头",
    "第五步：设置相册背景",     "第六步：设置背景音乐",     "第七步：播放设置",     "第八步：设置相片蒙板",
    "第九步：添加点缀",         "第十步：生成 Flash",
};

const char* const ChineseSizes[] = {"初号", "小初", "一号", "小一", "二号", "小二", "三号", "小三",
                                    "四号", "小四", "五号", "小五", "六号", "小六", "七号", "八号"};

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Hands back the widget with its own type, so that one expression can create it, name it and store
// it in a typed member.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A link over the image editor's name.
QPushButton* EditorLink(QWidget* parent, const char* name, const char* caption)
{
    QPushButton* link = Button(parent, name, caption);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; padding: 0; }"));
    return link;
}

// A page's preview panel, below its controls.
QWidget* PreviewPanel(QWidget* page, const char* name)
{
    auto* panel = Named(new QWidget(page), name);
    panel->setMinimumSize(320, 200);
    // Relies on the page already having a layout, which NewPanel gives it. The panel lands below
    // whatever was added before this call, so the controls must be added first.
    page->layout()->addWidget(panel);
    return panel;
}

QTreeWidget* NewList(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* list = Named(new QTreeWidget(parent), name);
    SetColumns(list, columns);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    // Rows as tall as the 32 x 32 thumbnails, which the row editors fit in.
    list->setIconSize(QSize(32, 32));
    return list;
}

// Calls click when the watched widget itself is pressed with the mouse.
class PanelClicks : public QObject {
public:
    // The panel becomes the parent and deletes this object with itself, which is why Connect can
    // create one with new and keep no pointer.
    PanelClicks(QWidget* panel, std::function<void()> click) : QObject(panel), click_(std::move(click))
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched == parent())
            click_();
        // The click is only observed: the base class returns false, so the panel still receives
        // the press.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> click_;
};

// Gives 116 entries: the numbers 1 to 100, then the sixteen named sizes. The selected text is one
// of the names or a number, as the entries spell it.
void FillSizes(QComboBox* box, const char* selected)
{
    for (int i = 1; i <= 100; ++i)
        box->addItem(QString::number(i));
    for (const char* size : ChineseSizes)
        box->addItem(U(size));
    box->setEditable(true);
    // Must follow setEditable: an editable box takes any text, while a fixed one ignores a text
    // that is not among its entries.
    box->setCurrentText(U(selected));
    // Sizes are typed as numbers and chosen from the list as names.
    AcceptTypedCharacters(box, [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// A picture stretched to 32 x 32 on white, as the thumbnail lists hold it.
QIcon Thumbnail(const QImage& picture)
{
    QImage thumb(32, 32, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    QPainter p(&thumb);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, 32, 32), picture);
    p.end();
    return QIcon(QPixmap::fromImage(thumb));
}

QIcon BlankThumbnail()
{
    // Drawing a null image paints nothing, so what remains is the white square. It is a real icon,
    // not a null one, and FillList therefore sets it in a cell.
    return Thumbnail(QImage());
}

// Album photo index as a thumbnail, decoded at a small size.
QIcon PhotoThumbnail(int index)
{
    // A bad index or an undecodable photo gives a blank icon rather than none. ImageList1 thus
    // keeps one entry for each photo caption, which the positions of the entries after them depend
    // on.
    if (index < 0 || index >= static_cast<int>(Photos.size()))
        return BlankThumbnail();
    JpegImage jpeg;
    Bitmap decoded;
    if (!jpeg.LoadFromBytes(Photos[static_cast<std::size_t>(index)].Photo)
        || !jpeg.DecodeCovering(decoded, 64, 64, JpegImage::Turn::Upright))
        return BlankThumbnail();
    return Thumbnail(decoded.Image());
}

void FillFonts(QComboBox* box, const QString& preferred)
{
    // Leaves out names of a single character and the "@" families, which Windows uses for vertical
    // writing.
    for (const QString& family : QFontDatabase::families())
        if (family.size() > 1 && !family.startsWith(QLatin1Char('@')))
            box->addItem(family);
    // Tries the preferred family, then the application's default font. findText gives -1 for a
    // missing one, which max turns into the first entry.
    const int i = box->findText(preferred);
    box->setCurrentIndex(i >= 0 ? i : std::max(0, box->findText(QFont().family())));
}

}  // namespace

void FindLrcFile(const QString& musicFile, const QString& folder, QString& lrcFile)
{
    FindLyricFile(musicFile, folder, lrcFile, TLyricLookup::FlashWizard);
}

// ---- Creation ------------------------------------------------------------------

QWidget* TForm43::NewPanel(const QString& heading)
{
    // Panels and headings_ grow together, so one index, page number minus one, serves both. The
    // order of the NewPanel calls is therefore the order of the pages.
    auto* panel = new QWidget(this);
    // Numbered by position, not by member name: the ninth call, made when Panels holds eight,
    // names the panel of member BkPanel11 "BkPanel9".
    panel->setObjectName(QStringLiteral("BkPanel%1").arg(Panels.size() + 1));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    Panels.push_back(panel);
    headings_.push_back(heading);
    panel->setVisible(false);
    // Needs the form's vertical layout to exist already, so the constructor makes it before the
    // first page. Since the pages share this layout and one is shown at a time, the visible one
    // takes the free height.
    static_cast<QVBoxLayout*>(this->layout())->addWidget(panel, 1);
    return panel;
}

// Finishes a page: its free space, then its button row. It has to be the last call for a page,
// because the stretch goes in at the end of the layout and controls added later would stand below
// it.
QWidget* TForm43::NavRow(QWidget* page, QPushButton* back, QPushButton* next, bool loadButton,
                         const QList<QWidget*>& left, bool roomPlaced)
{
    QList<QWidget*> leftOfRow;
    if (loadButton) {
        QPushButton* load = Button(page, "BitBtn5", "调入模板(&L)...");
        // Each page that asks for it gets a load button of its own under the same object name, so
        // LoadButtons is the way to reach them all.
        LoadButtons.push_back(load);
        connect(load, &QPushButton::clicked, this, &TForm43::BitBtn5Click);
        leftOfRow << load;
    }
    leftOfRow << left;
    // The page's controls stand from its top; what is left of the room
    // stays under them.
    if (!roomPlaced)
        static_cast<QVBoxLayout*>(page->layout())->addStretch();
    QPushButton* cancel = Button(page, "BitBtnCancel", "取消(&C)");
    // reject ends in done, so Cancel gets the same clean-up, and the same wait for a running
    // build, as the other ways of closing.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return WizardButtonRow(page, {{back}, {next}, {cancel}, leftOfRow});
}

// Fills the model first, then builds the ten pages, wires them, copies the model into the controls
// and shows page 1. Pages must be built in their display order, because NewPanel numbers them as
// they come.
TForm43::TForm43(QWidget* owner, const QStringList& photoCaptions) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form43"));
    setWindowTitle(QStringLiteral("生成 增强型 Flash 电子相册"));
    resize(640, 480);
    photoCaptions_ = photoCaptions;
    // Without captions from the caller the album's photo names are used, limited by both
    // PhotoCount and the real length of Photos.
    if (photoCaptions_.isEmpty())
        for (int i = 0; i < PhotoCount && i < static_cast<int>(Photos.size()); ++i)
            photoCaptions_ << Photos[static_cast<std::size_t>(i)].Name.Get();
    InitFlashPhotoRows(Model, photoCaptions_);
    // ImageList1 holds the photos first, then one blank, then the masks FillMaskChooser adds. With
    // 3 photos, indexes 0 to 2 are photos, 3 is the blank and 4 is the first mask. MaskIcon and
    // SprinkleIcon count on this layout.
    for (int i = 0; i < static_cast<int>(photoCaptions_.size()); ++i)
        ImageList1.push_back(PhotoThumbnail(i));
    ImageList1.push_back(BlankThumbnail());
    // Set before WriteControls, which copies these default files into the three edit boxes.
    Model.Edit2 = FlashDefaultLoadingFile();
    Model.Edit3 = FlashDefaultOpeningFile();
    Model.Edit4 = FlashDefaultBackgroundFile();

    auto* outer = new QVBoxLayout(this);
    TitleLabel = Named(new QLabel(this), "TitleLabel");
    QFont headingFont = TitleLabel->font();
    headingFont.setBold(true);
    TitleLabel->setFont(headingFont);
    outer->addWidget(TitleLabel);
    // Never shown to the user here. Its tool tip carries the path of a settings file, which
    // showEvent loads when the form first appears.
    BitBtn61 = Button(this, "BitBtn61", "");
    BitBtn61->hide();

    // The navigation buttons start out as children of the form. NavRow hands them on to the row of
    // their page, so creating one here does not yet place it.
    auto nav = [this](const char* name, const char* caption) { return Button(this, name, caption); };
    BitBtn7 = nav("BitBtn7", "下一步(&N)");
    BitBtn10 = nav("BitBtn10", "上一步(&U)");
    BitBtn11 = nav("BitBtn11", "下一步(&N)");
    BitBtn2 = nav("BitBtn2", "上一步(&U)");
    BitBtn3 = nav("BitBtn3", "下一步(&N)");
    BitBtn15 = nav("BitBtn15", "上一步(&U)");
    BitBtn16 = nav("BitBtn16", "下一步(&N)");
    BitBtn20 = nav("BitBtn20", "上一步(&U)");
    BitBtn21 = nav("BitBtn21", "下一步(&N)");
    BitBtn24 = nav("BitBtn24", "上一步(&U)");
    BitBtn25 = nav("BitBtn25", "下一步(&N)");
    BitBtn28 = nav("BitBtn28", "上一步(&U)");
    BitBtn29 = nav("BitBtn29", "下一步(&N)");
    BitBtn32 = nav("BitBtn32", "上一步(&U)");
    BitBtn33 = nav("BitBtn33", "下一步(&N)");
    BitBtn62 = nav("BitBtn62", "上一步(&U)");
    BitBtn63 = nav("BitBtn63", "下一步(&N)");
    BitBtn54 = nav("BitBtn54", "上一步(&U)");
    // Stands for the missing Back button of page 1.
    QPushButton* none = nullptr;

    // Page 1: movie size and photo area.
    BkPanel1 = NewPanel(U(PageHeadings[0]));
    {
        auto* l = BkPanel1->layout();
        SpinEdit1 = Named(new QSpinBox(BkPanel1), "SpinEdit1");
        // The range also limits what WriteControls puts in: a width of 5000 in the model shows as
        // 1600, and ReadControls then stores 1600.
        SpinEdit1->setRange(20, 1600);
        SpinEdit2 = Named(new QSpinBox(BkPanel1), "SpinEdit2");
        SpinEdit2->setRange(15, 1200);
        SpinEdit3 = Named(new QSpinBox(BkPanel1), "SpinEdit3");
        SpinEdit3->setRange(10, 100);
        l->addWidget(new QLabel(QStringLiteral("宽度:"), BkPanel1));
        l->addWidget(SpinEdit1);
        l->addWidget(new QLabel(QStringLiteral("高度:"), BkPanel1));
        l->addWidget(SpinEdit2);
        l->addWidget(new QLabel(QStringLiteral("相片显示区域边长所占整个相册播放窗口边长的比例："), BkPanel1));
        l->addWidget(SpinEdit3);
        PaintBox1 = Named(new TPhotoAreaBox(BkPanel1), "PaintBox1");
        static_cast<QVBoxLayout*>(l)->addWidget(PaintBox1, 0, Qt::AlignHCenter);
        // The sketch follows the percentage as it is typed, and has the
        // movie's shape.
        connect(SpinEdit3, &QSpinBox::valueChanged, PaintBox1, &TPhotoAreaBox::SetPercent);
        // Either side reports both values, since the sketch needs the proportion and not one
        // length alone.
        for (QSpinBox* side : {SpinEdit1, SpinEdit2})
            connect(side, &QSpinBox::valueChanged, PaintBox1,
                    [this] { PaintBox1->SetMovieSize(SpinEdit1->value(), SpinEdit2->value()); });
        NavRow(BkPanel1, none, BitBtn7, true);
    }
    // Page 2: loading animation.
    BkPanel2 = NewPanel(U(PageHeadings[1]));
    {
        auto* l = BkPanel2->layout();
        Ck7 = Named(new QCheckBox(QStringLiteral("在Flash载入相册数据过程中显示载入状态动画"), BkPanel2), "Ck7");
        CorBox2 = Named(new TColorBox(BkPanel2), "CorBox2");
        Edit2 = Named(new QLineEdit(BkPanel2), "Edit2");
        BitBtn6 = Button(BkPanel2, "BitBtn6", "浏览(&B)");
        for (QWidget* w : {static_cast<QWidget*>(Ck7), static_cast<QWidget*>(CorBox2), static_cast<QWidget*>(Edit2),
                           static_cast<QWidget*>(BitBtn6)})
            l->addWidget(w);
        ScrollBox2 = PreviewPanel(BkPanel2, "ScrollBox2");
        NavRow(BkPanel2, BitBtn10, BitBtn11, true);
    }
    // Page 3: title.
    BkPanel3 = NewPanel(U(PageHeadings[2]));
    {
        auto* l = BkPanel3->layout();
        Edit1 = Named(new QLineEdit(BkPanel3), "Edit1");
        Ck1 = Named(new QCheckBox(QStringLiteral("在相册播放窗口中显示相册标题"), BkPanel3), "Ck1");
        Cb1 = Named(new QComboBox(BkPanel3), "Cb1");
        FillFonts(Cb1, QStringLiteral("隶书"));
        Cb2 = Named(new QComboBox(BkPanel3), "Cb2");
        FillSizes(Cb2, "二号");
        CorBox1 = Named(new TColorBox(BkPanel3), "CorBox1");
        Ck2 = Named(new QCheckBox(QStringLiteral("粗体"), BkPanel3), "Ck2");
        Ck3 = Named(new QCheckBox(QStringLiteral("斜体"), BkPanel3), "Ck3");
        Ck4 = Named(new QCheckBox(QStringLiteral("下划线"), BkPanel3), "Ck4");
        Ck5 = Named(new QCheckBox(QStringLiteral("删除线"), BkPanel3), "Ck5");
        Cb3 = Named(new QComboBox(BkPanel3), "Cb3");
        // The first entry must stay "no effect", because WriteControls falls back to index 0 for
        // an unknown effect. The style names come next, and the entry for other files closes the
        // list.
        Cb3->addItem(QStringLiteral("不添加任何文字特效"));
        // Kept in a member and passed on to the name list, so the registry is asked once while
        // this page is built.
        ImageEditorExe = ImageEditorProgram();
        Cb3->addItems(TitleStyleNames(ProgramFolder(), ImageEditorExe));
        Cb3->addItem(QStringLiteral("从其它Quorvel图层样式文件中调入效果..."));
        kdImg = Named(new QLabel(BkPanel3), "kdImg");
        kdImg->setMinimumHeight(80);
        kdImg->setAlignment(Qt::AlignCenter);
        for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Ck1, Cb1, Cb2, CorBox1, Ck2, Ck3, Ck4, Ck5, Cb3, kdImg})
            l->addWidget(w);
        // "可以使用《Quorvel图像处理系统》设计更多的特效", the editor's name a link.
        auto* more = Named(new QWidget(BkPanel3), "Label9");
        auto* h = new QHBoxLayout(more);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        Label9 = new QLabel(QStringLiteral("可以使用《"), more);
        Label13 = EditorLink(more, "Label13", "Quorvel图像处理系统");
        h->addWidget(Label9);
        h->addWidget(Label13);
        h->addWidget(new QLabel(QStringLiteral("》设计更多的特效"), more));
        h->addStretch(1);
        l->addWidget(more);
        Label14 = EditorLink(BkPanel3, "Label14", "Quorvel图像处理系统");
        Label15 = EditorLink(BkPanel3, "Label15", "Quorvel图像");
        Label16 = EditorLink(BkPanel3, "Label16", "处理系统");
        // Hidden but still wired: Connect gives these links the same click handler as Label13.
        for (QPushButton* hidden : {Label14, Label15, Label16})
            hidden->setVisible(false);
        NavRow(BkPanel3, BitBtn2, BitBtn3, true);
    }
    // Page 4: opening.
    BkPanel4 = NewPanel(U(PageHeadings[3]));
    {
        auto* l = BkPanel4->layout();
        CK8 = Named(new QCheckBox(QStringLiteral("显示片头（片头可以静态图片，也可以是动画、影片等）"), BkPanel4), "CK8");
        CorBox3 = Named(new TColorBox(BkPanel4), "CorBox3");
        Edit3 = Named(new QLineEdit(BkPanel4), "Edit3");
        BitBtn13 = Button(BkPanel4, "BitBtn13", "浏览(&B)");
        for (QWidget* w : std::initializer_list<QWidget*>{CK8, CorBox3, Edit3, BitBtn13})
            l->addWidget(w);
        ScrollBox3 = PreviewPanel(BkPanel4, "ScrollBox3");
        VideoFrm = new TVideoFrame(ScrollBox3);
        // Lies in the preview panel of this page and stays hidden until a video needs it. done
        // closes it with the form.
        VideoFrm->setVisible(false);
        NavRow(BkPanel4, BitBtn15, BitBtn16, false);
    }
    // Page 5: background.
    BkPanel5 = NewPanel(U(PageHeadings[4]));
    {
        auto* l = BkPanel5->layout();
        CorBox4 = Named(new TColorBox(BkPanel5), "CorBox4");
        Ck11 = Named(new QCheckBox(QStringLiteral("使用渐变色背景:"), BkPanel5), "Ck11");
        Cb4 = Named(new QComboBox(BkPanel5), "Cb4");
        // The model stores the index of the choice, not its text, so changing the order of these
        // entries changes what existing settings mean. The same holds for ComboBox1 below.
        Cb4->addItems({QStringLiteral("横向渐变"), QStringLiteral("纵向渐变")});
        CorBox5 = Named(new TColorBox(BkPanel5), "CorBox5");
        CorBox6 = Named(new TColorBox(BkPanel5), "CorBox6");
        Ck12 = Named(new QCheckBox(QStringLiteral("使用背景图片或动画:"), BkPanel5), "Ck12");
        Edit4 = Named(new QLineEdit(BkPanel5), "Edit4");
        BitBtn18 = Button(BkPanel5, "BitBtn18", "浏览(&B)");
        ComboBox1 = Named(new QComboBox(BkPanel5), "ComboBox1");
        ComboBox1->addItems({QStringLiteral("居中"), QStringLiteral("拉伸"), QStringLiteral("平铺")});
        auto* startLabel = new QLabel(QStringLiteral("原始颜色:"), BkPanel5);
        auto* endLabel = new QLabel(QStringLiteral("目标颜色:"), BkPanel5);
        for (QWidget* w : std::initializer_list<QWidget*>{CorBox4, Ck11, Cb4, startLabel, CorBox5, endLabel, CorBox6,
                                                          Ck12, Edit4, BitBtn18, ComboBox1})
            l->addWidget(w);
        ScrollBox4 = PreviewPanel(BkPanel5, "ScrollBox4");
        NavRow(BkPanel5, BitBtn20, BitBtn21, false);
    }
    // Page 6: music and lyrics.
    BkPanel6 = NewPanel(U(PageHeadings[5]));
    {
        auto* l = BkPanel6->layout();
        // The columns follow the row layout in the model: Caption is the file name, sub-item 0 its
        // folder and sub-item 1 the lyrics file.
        Lv2 = NewList(BkPanel6, "Lv2", {QStringLiteral("文件名"), QStringLiteral("位置"), QStringLiteral("同步歌词")});
        Lv2->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->addWidget(Lv2);
        auto* buttons = new QWidget(BkPanel6);
        auto* h = new QHBoxLayout(buttons);
        Button6 = Button(buttons, "Button6", "添加(&A)");
        Button7 = Button(buttons, "Button7", "移除(&R)");
        Button8 = Button(buttons, "Button8", "上移(&U)");
        Button9 = Button(buttons, "Button9", "下移(&D)");
        Button2 = Button(buttons, "Button2", "设置同步歌词");
        Button10 = Button(buttons, "Button10", "试听(&S)");
        for (QWidget* w : std::initializer_list<QWidget*>{Button6, Button7, Button8, Button9, Button2, Button10})
            h->addWidget(w);
        l->addWidget(buttons);
        Tb1 = Named(new QSlider(Qt::Horizontal, BkPanel6), "Tb1");
        l->addWidget(Tb1);
        ListenTimer = new QTimer(this);
        ListenTimer->setInterval(100);
        // Takes the button, the slider and the timer as they are, so all three must exist by now.
        // The timer's ticks are passed to it in Connect.
        MusicPreview = std::make_unique<TMusicPreview>(this, Button10, Tb1, ListenTimer, QStringLiteral("试听(&S)"),
                                                       QStringLiteral("停止(&S)"));
        PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
        QAction* lrc1 = PopupMenu1->addAction(QStringLiteral("移除选中音乐的同步歌词(&R)"));
        lrc1->setObjectName(QStringLiteral("LRC1"));
        connect(lrc1, &QAction::triggered, this, &TForm43::LRC1Click);
        PopupMenu1->addSeparator();
        QAction* n2 = PopupMenu1->addAction(QStringLiteral("设置选中音乐的同步歌词(&S)..."));
        n2->setObjectName(QStringLiteral("N2"));
        connect(n2, &QAction::triggered, this, &TForm43::N2Click);
        QAction* c1 = PopupMenu1->addAction(QStringLiteral("创建或编辑同步歌词(&C)..."));
        c1->setObjectName(QStringLiteral("C1"));
        connect(c1, &QAction::triggered, this, &TForm43::C1Click);
        PopupMenu1->addSeparator();
        QAction* d1 = PopupMenu1->addAction(QStringLiteral("搜索下载同步歌词(&D)"));
        d1->setObjectName(QStringLiteral("D1"));
        connect(d1, &QAction::triggered, this, &TForm43::D1Click);
        Cb10 = Named(new QComboBox(BkPanel6), "Cb10");
        FillFonts(Cb10, QStringLiteral("楷体_GB2312"));
        Cb11 = Named(new QComboBox(BkPanel6), "Cb11");
        FillSizes(Cb11, "四号");
        ColorBox2 = Named(new TColorBox(BkPanel6), "ColorBox2");
        CheckBox2 = Named(new QCheckBox(QStringLiteral("粗体"), BkPanel6), "CheckBox2");
        CheckBox3 = Named(new QCheckBox(QStringLiteral("斜体"), BkPanel6), "CheckBox3");
        CheckBox4 = Named(new QCheckBox(QStringLiteral("下划线"), BkPanel6), "CheckBox4");
        CheckBox5 = Named(new QCheckBox(QStringLiteral("删除线"), BkPanel6), "CheckBox5");
        CheckBox7 = Named(new QCheckBox(QStringLiteral("描边歌词，描边颜色:"), BkPanel6), "CheckBox7");
        ColorBox3 = Named(new TColorBox(BkPanel6), "ColorBox3");
        SpinEdit5 = Named(new QSpinBox(BkPanel6), "SpinEdit5");
        SpinEdit5->setRange(1, 5);
        auto* look = new QWidget(BkPanel6);
        auto* lh = new QHBoxLayout(look);
        for (QWidget* w : std::initializer_list<QWidget*>{Cb10, Cb11, ColorBox2, CheckBox2, CheckBox3, CheckBox4,
                                                          CheckBox5, CheckBox7, ColorBox3, SpinEdit5})
            lh->addWidget(w);
        l->addWidget(look);
        NavRow(BkPanel6, BitBtn24, BitBtn25, false);
    }
    // Page 7: playback.
    BkPanel7 = NewPanel(U(PageHeadings[6]));
    {
        auto* l = BkPanel7->layout();
        LV1 = NewList(BkPanel7, "LV1",
                      {QStringLiteral("相片名称"), QStringLiteral("显示时长"), QStringLiteral("出现时所用效果"),
                       QStringLiteral("隐藏时所用效果"), QStringLiteral("显示效果时长"), QStringLiteral("隐藏效果时长")});
        l->addWidget(LV1);
        // The row editors lie over the selected row (LV1CustomDraw).
        SpinEdit4 = Named(new QSpinBox(BkPanel7), "SpinEdit4");
        SpinEdit4->setRange(1, 1000);
        Cb5 = Named(new QComboBox(BkPanel7), "Cb5");
        Cb5->addItems(Model.Cb5);
        Cb6 = Named(new QComboBox(BkPanel7), "Cb6");
        Cb6->addItems(Model.Cb6);
        Edit5 = Named(new QLineEdit(BkPanel7), "Edit5");
        Edit6 = Named(new QLineEdit(BkPanel7), "Edit6");
        // Only digits and "." can be typed into the effect times, which
        // hold their unit besides.
        AcceptTypedCharacters(Edit5, DecimalNumberCharacter);
        AcceptTypedCharacters(Edit6, DecimalNumberCharacter);
        // None of these editors is added to the layout, which would otherwise fix their places and
        // undo any move onto a row.
        for (QWidget* w : std::initializer_list<QWidget*>{SpinEdit4, Cb5, Cb6, Edit5, Edit6})
            w->setVisible(false);
        BitBtn70 = Button(BkPanel7, "BitBtn70", "批量设置(&B)...");
        l->addWidget(BitBtn70);
        CheckBox19 = Named(new QCheckBox(QStringLiteral("放大较小相片"), BkPanel7), "CheckBox19");
        StaticText1 = Named(new QLabel(QStringLiteral("视频长度:"), BkPanel7), "StaticText1");
        l->addWidget(CheckBox19);
        l->addWidget(StaticText1);
        NavRow(BkPanel7, BitBtn28, BitBtn29, false);
    }
    // Page 8: masks.
    BkPanel8 = NewPanel(U(PageHeadings[7]));
    {
        auto* l = BkPanel8->layout();
        LV3 = NewList(BkPanel8, "LV3", {QStringLiteral("相片名称"), QStringLiteral("相片蒙板")});
        LV4 = Named(new QTreeWidget(BkPanel8), "LV4");
        LV4->setHeaderHidden(true);
        LV4->setRootIsDecorated(false);
        LV4->setVisible(false);
        BitBtn35 = Button(BkPanel8, "BitBtn35", "选择蒙板");
        BitBtn35->setVisible(false);
        l->addWidget(LV3);
        // The chooser button and the chooser lie over the selected row (LV3CustomDraw).
        LV4->resize(200, 160);
        // Appends the mask pictures to ImageList1, so the photos and the blank must already be in
        // it.
        FillMaskChooser();
        NavRow(BkPanel8, BitBtn32, BitBtn33, false);
    }
    // Page 9: embellishments.
    BkPanel11 = NewPanel(U(PageHeadings[8]));
    {
        auto* l = BkPanel11->layout();
        ListView3 = NewList(BkPanel11, "ListView3",
                            {QStringLiteral("点缀文件"), QStringLiteral("出现时间"), QStringLiteral("消失时间")});
        l->addWidget(ListView3);
        auto* buttons = new QWidget(BkPanel11);
        auto* h = new QHBoxLayout(buttons);
        BitBtn58 = Button(buttons, "BitBtn58", "添加新的点缀(&A)...");
        BitBtn59 = Button(buttons, "BitBtn59", "重新设置选中点缀(&V)");
        BitBtn60 = Button(buttons, "BitBtn60", "移除选中点缀(&R)");
        for (QWidget* w : std::initializer_list<QWidget*>{BitBtn58, BitBtn59, BitBtn60})
            h->addWidget(w);
        l->addWidget(buttons);
        NavRow(BkPanel11, BitBtn62, BitBtn63, false);
    }
    // Page 10: generate.
    BkPanel13 = NewPanel(U(PageHeadings[9]));
    {
        auto* l = BkPanel13->layout();
        StaticText2 = Named(new QLabel(QStringLiteral("视频长度:"), BkPanel13), "StaticText2");
        CheckBox15 = Named(
            new QCheckBox(QStringLiteral("使用 JPEG 压缩算法压缩图像数据（图像质量可能会降低一些，但文件体积会小一些）"),
                          BkPanel13),
            "CheckBox15");
        BitBtn53 = Button(BkPanel13, "BitBtn53", "保存模板(&S)...");
        BitBtn55 = Button(BkPanel13, "BitBtn55", "生成&Flash...");
        Label55 = Named(new QLabel(QStringLiteral("状态"), BkPanel13), "Label55");
        Pb1 = Named(new QProgressBar(BkPanel13), "Pb1");
        l->addWidget(StaticText2);
        l->addWidget(CheckBox15);
        // The status and the bar stand at the foot of the page.
        static_cast<QVBoxLayout*>(l)->addStretch();
        l->addWidget(Label55);
        l->addWidget(Pb1);
        // 生成Flash stands where Next stood on the pages before.
        NavRow(BkPanel13, BitBtn54, BitBtn55, false, {BitBtn53}, true);
    }

    for (TColorBox* box : {CorBox1, CorBox2, CorBox3, CorBox4, CorBox5, CorBox6, ColorBox2, ColorBox3})
        CorBoxEnglishToChinese(box);
    // Connect comes before WriteControls, so handlers already run while the controls are filled;
    // it also creates Preview and sets the dialog functions. ShowPage comes last, when all ten
    // panels and their buttons exist.
    Connect();
    WriteControls();
    ShowPage(1);
}

TForm43::~TForm43() = default;

// Shared by all instances and empty until set, so it is tested before a direct call.
// FillMaskChooser reports file counts through it and ends with 0 of 0; loading a settings file
// receives it too.
std::function<void(int done, int total)> TForm43::MainProgress;

void TForm43::keyPressEvent(QKeyEvent* event)
{
    // Escape works from the inside out: the open mask chooser goes first, then the editors over a
    // row, and only then does QDialog see the key and reject the form.
    if (event->key() == Qt::Key_Escape && LV4->isVisible()) {
        LV4->setVisible(false);
        LV3->setFocus();
        event->accept();
        return;
    }
    // An Escape meant for the editors over a selected row closes them (the row
    // is let go), not the wizard: the next one closes the wizard.
    if (event->key() == Qt::Key_Escape) {
        QTreeWidget* rows = CurrentPage() == 7 && !SpinEdit4->isHidden() ? LV1
                            : CurrentPage() == 8 && !BitBtn35->isHidden() ? LV3
                                                                           : nullptr;
        if (rows) {
            // Clearing the selection is what removes the editors: on the mask page, for example,
            // the selection handler hides BitBtn35 when no row is left.
            rows->clearSelection();
            rows->setFocus();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Row 0 of the chooser means "no mask" and has no entry in maskNames_. After it, mask i stands in
// row i + 1, in maskNames_[i] and in ImageList1 behind the photos and the blank, so the last two
// must be appended together.
void TForm43::FillMaskChooser()
{
    LV4->clear();
    auto* none = new QTreeWidgetItem(LV4, {FlashNoMaskName()});
    none->setIcon(0, BlankThumbnail());
    QStringList files;
    ListFileNames(FlashMaskFolder() + QStringLiteral("*.bmp"), FaAnyFile & ~FaDirectory, files);
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
        if (MainProgress)
            MainProgress(i + 1, total);
        const QString name = QFileInfo(files[i]).completeBaseName();
        auto* item = new QTreeWidgetItem(LV4, {name});
        const QImage picture(FlashMaskFolder() + files[i]);
        // An unreadable picture still gets a row and an icon; skipping just its icon would shift
        // the icons of the masks after it.
        const QIcon icon = picture.isNull() ? BlankThumbnail() : Thumbnail(picture);
        item->setIcon(0, icon);
        maskNames_.push_back(name);
        ImageList1.push_back(icon);
    }
    // A total of 0 tells the receiver that the work is over, also when the folder held no mask.
    if (MainProgress)
        MainProgress(0, 0);
}

// Any name that is not found, the one for "no mask" included, gives the blank thumbnail, so the
// result is never a null icon.
QIcon TForm43::MaskIcon(const QString& name) const
{
    // The last mask of that name, in any letter case, as the list is read.
    const std::size_t first = photoCaptions_.size() + 1;
    // The index is unsigned, so it is tested before it is lowered and the loop ends after 0
    // without wrapping. With 3 photos, first is 4, and mask 1 is read from ImageList1[5].
    for (std::size_t i = maskNames_.size(); i-- > 0;)
        if (maskNames_[i].compare(name, Qt::CaseInsensitive) == 0 && first + i < ImageList1.size())
            return ImageList1[first + i];
    return BlankThumbnail();
}

// Picks the icon by the kind of caption: an album photo comes from ImageList1, an animation sheet
// gets a drawn word, and anything else is drawn from its file. What cannot be resolved becomes
// blank.
QIcon TForm43::SprinkleIcon(const QString& caption) const
{
    if (IsAlbumPhotoItem(caption)) {
        const int count = static_cast<int>(photoCaptions_.size());
        // The number in the caption starts at 1 and wraps around the album: with 5 photos, number
        // 7 gives (7 - 1) % 5 = 1, the second photo. Text that is no number reads as 0 and gives
        // the blank.
        const int n = caption.mid(QStringLiteral("相册中的相片 ").size()).toInt();
        return count > 0 && n > 0 ? ImageList1[static_cast<std::size_t>((n - 1) % count)] : BlankThumbnail();
    }
    const QString file = FlashSprinkleFile(caption);
    if (file.endsWith(QLatin1String(".bmpex"), Qt::CaseInsensitive)) {
        // An animation sheet is marked by a word, not drawn.
        QImage thumb(32, 32, QImage::Format_RGB32);
        thumb.fill(Qt::white);
        QPainter p(&thumb);
        QFont font = this->font();
        font.setPointSize(12);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("动画"));
        return QIcon(QPixmap::fromImage(thumb));
    }
    const QImage thumb = SprinkleThumbnail(file);
    return thumb.isNull() ? BlankThumbnail() : QIcon(QPixmap::fromImage(thumb));
}

// ---- Navigation ------------------------------------------------------------------

int TForm43::CurrentPage() const
{
    // Asks isHidden rather than isVisible: before the form itself is shown, isVisible is false for
    // every panel, while isHidden still tells which one was chosen. 0 means that none is.
    for (std::size_t i = 0; i < Panels.size(); ++i)
        if (!Panels[i]->isHidden())
            return static_cast<int>(i) + 1;
    return 0;
}

void TForm43::HidePanels()
{
    for (QWidget* panel : Panels)
        panel->setVisible(false);
}

// The one place where pages change. It stops the running preview, swaps the panels, starts what
// the new page needs and then updates the heading and the button that leads on. A number outside
// the pages changes nothing.
void TForm43::ShowPage(int page)
{
    if (page < 1 || page > static_cast<int>(Panels.size()))
        return;
    StopPreview();
    HidePanels();
    Panels[static_cast<std::size_t>(page - 1)]->setVisible(true);
    // These are the pages with a preview panel: loading animation, opening and background. Their
    // file boxes must be up to date before ShowPage is called.
    if (page == 2 || page == 4 || page == 5)
        StartPreview(page);
    // The row editors show their row each time the page comes back.
    if (page == 7)
        LoadRowEditors();
    TitleLabel->setText(headings_[static_cast<std::size_t>(page - 1)]);
    // The pages in order, with the button that goes on from each.
    QPushButton* const goesOn[] = {BitBtn7, BitBtn11, BitBtn3, BitBtn16, BitBtn21, BitBtn25, BitBtn29, BitBtn33, BitBtn63, BitBtn55};
    // goesOn is indexed like Panels, so a new page needs its button at the same position. A page
    // beyond the end of the table passes null instead of reading past it.
    WizardPageShown({Panels.begin(), Panels.end()}, Panels[static_cast<std::size_t>(page - 1)],
                    page <= static_cast<int>(std::size(goesOn)) ? goesOn[page - 1] : nullptr);
}

// Leaves the title page. The opening file is replaced before ShowPage(4), because that call starts
// the preview of the page.
void TForm43::BitBtn3Click()
{
    // A title of blanks counts as none, so showing it is switched off; the toggled signal then
    // runs Ck1Click, which disables the font controls.
    if (Edit1->text().trimmed().isEmpty())
        Ck1->setChecked(false);
    // The opening page previews pictures and animations only.
    Edit3->setText(FlashPreviewPictureOr(Edit3->text(), FlashDefaultOpeningFile()));
    ShowPage(4);
}

void TForm43::BitBtn25Click()
{
    // Music files that no longer exist are dropped silently.
    auto& rows = Model.Lv2;
    const std::size_t before = rows.size();
    // Folder and name are joined as they stand, so sub-item 0 has to end with its separator. The
    // remaining rows keep their order.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const TFlashListRow& r) { return !QFileInfo(r.SubItem(0) + r.Caption).isFile(); }),
               rows.end());
    // Reset only if a row really went; an unchanged list keeps its tag.
    if (rows.size() != before)
        Model.Lv2Tag = 0;
    // Redrawn before the question below, so the user already sees the shortened list behind it.
    RefreshLv2();
    // An empty lyrics path is no file and counts as missing. With no music left there is nothing
    // to find, so the question is skipped.
    const bool lyricsMissing = std::any_of(rows.begin(), rows.end(), [](const TFlashListRow& r) {
        return !QFileInfo(r.SubItem(1)).isFile();
    });
    if (lyricsMissing &&
        ShowMessage(this,
                    QStringLiteral("背景音乐列表中的部分音乐还没有添加LRC同步歌词，这样这些音乐在相册播放时就无法显示歌词，"
                                   "您现在是否要为这些音乐添加LRC同步歌词文件？\r\n\r\n"
                                   "点击“是”为这些音乐添加LRC同步歌词。\r\n"
                                   "点击“否”不添加歌词，继续对相册进行其它设置。"),
                    MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
        SetLrcFiles();
    ShowPage(7);
    RefVideoInfo();
}

// Asks for a lyrics file for each track that lacks one, a dialog at a time. Cancelling one leaves
// that row as it was and goes on to the next track, so the user may be asked several times.
void TForm43::SetLrcFiles()
{
    for (TFlashListRow& row : Model.Lv2) {
        if (QFileInfo(row.SubItem(1)).isFile())
            continue;
        TForm38 form(this);
        form.Label2->setText(row.SubItem(0) + row.Caption);
        if (ExecModal(form) == QDialog::Accepted)
            row.SetSubItem(1, form.Edit1->text());
    }
    // The dialogs change the model alone; the visible list follows here, once for all rows.
    RefreshLv2();
}

void TForm43::BitBtn63Click()
{
    // The page is shown before the balloon, which points at a button that lies on it.
    ShowPage(10);
    RefVideoInfo();
    ShowBalloonTip(BitBtn55, QStringLiteral("提示信息"), QStringLiteral("点击“生成Flash”按钮可以生成Flash影片相册。"));
    FlashControl(BitBtn55, true);
}

void TForm43::BkPanel13Click()
{
    HideBalloonTip();
}

void TForm43::BkPanel8Click()
{
    // A press on the free area of the page closes the mask chooser, as with a drop-down list.
    // Model.LV3 is not touched.
    LV4->setVisible(false);
}

// Wires all controls once. The choice of signal matters throughout: toggled, valueChanged and
// currentIndexChanged also fire when code sets a value, while clicked, activated and textEdited
// answer the user alone.
void TForm43::Connect()
{
    // For plain moves from page to page. Buttons that must check or prepare something first have
    // handlers of their own. The page number is captured by value, since the lambda outlives this
    // call.
    auto go = [this](QPushButton* button, int page) {
        connect(button, &QPushButton::clicked, this, [this, page] { ShowPage(page); });
    };
    go(BitBtn7, 2);
    go(BitBtn10, 1);
    go(BitBtn11, 3);
    go(BitBtn2, 2);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm43::BitBtn3Click);
    go(BitBtn15, 3);
    // The background file is settled before ShowPage(5) starts the preview of that page, as
    // BitBtn3Click does for the opening file.
    connect(BitBtn16, &QPushButton::clicked, this, [this] {
        StopPreview();
        Edit4->setText(FlashPreviewPictureOr(Edit4->text(), FlashDefaultBackgroundFile()));
        ShowPage(5);
    });
    go(BitBtn20, 4);
    go(BitBtn21, 6);
    go(BitBtn24, 5);
    connect(BitBtn25, &QPushButton::clicked, this, &TForm43::BitBtn25Click);
    go(BitBtn28, 6);
    go(BitBtn29, 8);
    go(BitBtn32, 7);
    go(BitBtn33, 9);
    go(BitBtn62, 8);
    connect(BitBtn63, &QPushButton::clicked, this, &TForm43::BitBtn63Click);
    // The balloon belongs to the last page, so it goes before that page is left.
    connect(BitBtn54, &QPushButton::clicked, this, [this] {
        HideBalloonTip();
        ShowPage(9);
    });

    // With toggled, the dependent controls also follow a tick that is set by code, as when
    // BitBtn3Click clears Ck1.
    connect(Ck7, &QCheckBox::toggled, this, &TForm43::Ck7Click);
    connect(CK8, &QCheckBox::toggled, this, &TForm43::CK8Click);
    connect(Ck1, &QCheckBox::toggled, this, &TForm43::Ck1Click);
    Preview = std::make_unique<TWizardPreview>(this);
    connect(CorBox2, &QComboBox::currentIndexChanged, this, &TForm43::CorBox2Change);
    connect(CorBox3, &QComboBox::currentIndexChanged, this, &TForm43::CorBox3Change);
    connect(CorBox4, &QComboBox::currentIndexChanged, this, [this] {
        Edit4Tag = 0;  // the user's colour wins
        CorBox4Click();
    });
    for (TColorBox* box : {CorBox5, CorBox6})
        connect(box, &QComboBox::currentIndexChanged, this, &TForm43::CorBox4Click);
    // With clicked, the setChecked calls inside the two handlers do not set off the other handler,
    // so the pair cannot call each other in turn. Code that sets the ticks must call the handlers
    // itself, as WriteControls does.
    connect(Ck11, &QCheckBox::clicked, this, &TForm43::Ck11Click);
    connect(Ck12, &QCheckBox::clicked, this, &TForm43::Ck12Click);
    // Cb4Click may change the two colours, so it runs only when the user picks an entry, not when
    // WriteControls sets the index and the stored colours.
    connect(Cb4, &QComboBox::activated, this, &TForm43::Cb4Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm43::BitBtn6Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TForm43::BitBtn13Click);
    TakeTypedFile(Edit2, [this](const QString& file) { return TakeLoadingPicture(file); });
    TakeTypedFile(Edit3, [this](const QString& file) { return TakeOpeningFile(file); });
    TakeTypedFile(Edit4, [this](const QString& file) { return TakeBackgroundPicture(file); });
    for (QPushButton* link : {Label13, Label14, Label15, Label16})
        connect(link, &QPushButton::clicked, this, &TForm43::Label13Click);
    // A function member, so the way the editor is started can be replaced. A detached process
    // keeps running after the wizard closes.
    StartEditor = [](const QString& program) { return QProcess::startDetached(program, {}); };
    connect(BitBtn18, &QPushButton::clicked, this, &TForm43::BitBtn18Click);
    for (QWidget* w : std::initializer_list<QWidget*>{Cb1, Cb2, CorBox1, Cb3})
        connect(static_cast<QComboBox*>(w), &QComboBox::currentIndexChanged, this, &TForm43::RefTextEff);
    for (QCheckBox* c : {Ck2, Ck3, Ck4, Ck5})
        connect(c, &QCheckBox::toggled, this, &TForm43::RefTextEff);
    // The title is drawn again when the edit is finished, not at each key.
    connect(Edit1, &QLineEdit::editingFinished, this, &TForm43::RefTextEff);
    // A second handler beside RefTextEff, because activated also fires when the current entry is
    // picked again, which currentIndexChanged does not report.
    connect(Cb3, &QComboBox::activated, this, &TForm43::Cb3Click);

    connect(Button6, &QPushButton::clicked, this, &TForm43::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm43::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm43::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm43::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm43::Button10Click);
    connect(Tb1, &QSlider::valueChanged, this, &TForm43::Tb1Change);
    connect(ListenTimer, &QTimer::timeout, this, [this] { MusicPreview->TimerTick(); });
    // Opens the lyrics menu just below the button: the point (0, height) is its lower left corner,
    // turned into screen coordinates as popup expects.
    connect(Button2, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(Button2->mapToGlobal(QPoint(0, Button2->height()))); });

    connect(LV1, &QTreeWidget::itemSelectionChanged, this, &TForm43::LV1SelectItem);
    connect(SpinEdit4, &QSpinBox::valueChanged, this, &TForm43::SpinEdit4Change);
    connect(Cb5, &QComboBox::activated, this, &TForm43::Cb5Click);
    connect(Cb6, &QComboBox::activated, this, &TForm43::Cb6Click);
    // textEdited is silent when code calls setText, so showing another row's time in the box is
    // not taken for an edit of that row.
    connect(Edit5, &QLineEdit::textEdited, this, &TForm43::Edit5Change);
    connect(Edit6, &QLineEdit::textEdited, this, &TForm43::Edit6Change);
    // A time left unreadable shows the time the movie takes for it.
    for (QLineEdit* edit : {Edit5, Edit6})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            const QString finished = FinishedFlashEffectTime(edit->text());
            // Text that is already in its finished form is left alone, so the change handler does
            // not run for nothing.
            if (finished == edit->text())
                return;
            edit->setText(finished);
            // setText does not emit textEdited, so the handler is called by hand; without it the
            // box would show the corrected time and the row would keep the old one.
            edit == Edit5 ? Edit5Change() : Edit6Change();
        });
    new TRowFollower(LV1, [this] { LV1CustomDraw(); });
    new TRowFollower(LV3, [this] { LV3CustomDraw(); });
    connect(LV3, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The button needs a row to work on, so it shows only while one is selected. The chooser
        // is closed on each change, as it was opened for the previous row.
        BitBtn35->setVisible(SelectedRow(LV3) >= 0);
        LV4->setVisible(false);
        LV3CustomDraw();
    });
    connect(BitBtn35, &QPushButton::clicked, this, [this] {
        LV4->setVisible(LV4->isHidden());
        // List, button and chooser are created as children of the same page, so their coordinates
        // can be mixed: the left edge comes from the list's second column, the top from just below
        // the button.
        LV4->move(LV3->x() + LV3->columnWidth(0), BitBtn35->geometry().bottom() + 1);
        // Needed because the chooser overlaps the list and would otherwise lie behind widgets
        // stacked above it.
        LV4->raise();
        const int row = SelectedRow(LV3);
        if (row < 0)
            return;
        // Marks the mask the row has now. Names are compared exactly here, unlike in MaskIcon, and
        // a name without a match leaves the chooser's current row as it was.
        const QString mask = Model.LV3[static_cast<std::size_t>(row)].SubItem(0);
        for (int i = 0; i < LV4->topLevelItemCount(); ++i)
            if (LV4->topLevelItem(i)->text(0) == mask) {
                LV4->setCurrentItem(LV4->topLevelItem(i));
                LV4->scrollToItem(LV4->topLevelItem(i));
                break;
            }
    });
    connect(LV4, &QTreeWidget::itemClicked, this, &TForm43::LV4Click);
    connect(BitBtn70, &QPushButton::clicked, this, &TForm43::BitBtn70Click);

    connect(BitBtn58, &QPushButton::clicked, this, &TForm43::BitBtn58Click);
    connect(BitBtn59, &QPushButton::clicked, this, &TForm43::BitBtn59Click);
    connect(ListView3, &QTreeWidget::itemDoubleClicked, this, &TForm43::BitBtn59Click);
    connect(BitBtn60, &QPushButton::clicked, this, &TForm43::BitBtn60Click);
    connect(BitBtn55, &QPushButton::clicked, this, &TForm43::BitBtn55Click);
    connect(BitBtn53, &QPushButton::clicked, this, &TForm43::BitBtn53Click);
    connect(CheckBox15, &QCheckBox::clicked, this, [] { HideBalloonTip(); });
    new PanelClicks(BkPanel13, [this] { BkPanel13Click(); });
    new PanelClicks(BkPanel8, [this] { BkPanel8Click(); });

    // Templates are remembered apart from the movies the wizard makes.
    ChooseSaveFile = [this](const QString& filter, const QString& defaultExt, const QString& folder) {
        // Told apart by the default extension alone, so a caller that saves a template must pass
        // FlashSettingsExt.
        const TSaveKind kind = defaultExt == FlashSettingsExt ? TSaveKind::Templet : TSaveKind::Work;
        return ChooseSaveFileDialog(this, filter, defaultExt, folder, kind);
    };
    ChooseOpenFiles = [this](const QString& filter, const QString& folder, bool many, const QString& title) {
        // Callers get a list in either case: a single choice comes back as one entry and a
        // cancelled one as an empty list.
        if (many)
            return ChooseOpenFilesDialog(this, filter, folder, title);
        const QString file = ChooseOpenFileDialog(this, filter, folder, title);
        return file.isEmpty() ? QStringList() : QStringList{file};
    };
    // Both dialogs are reached through function members, so what answers them can be replaced
    // without touching the handlers that call them.
    EditSprinkle = [this](int row, TFlashSprinkleDialogValues& values) { return RunSprinkleDialog(row, values); };
    BatchSettings = [this](TFlashBatchValues& values) { return AskFlashBatchValues(this, values); };
}

// ---- Controls and model ----------------------------------------------------------

void TForm43::ReadControls()
{
    // Copies the controls into the model. The rows of the lists are not read: they live in the
    // model, and the Refresh methods draw the widgets from it. It must run before the model is
    // saved, or edits made on the pages would be lost.
    TFlashWizardModel& m = Model;
    m.SpinEdit1 = SpinEdit1->value();
    m.SpinEdit2 = SpinEdit2->value();
    m.SpinEdit3 = SpinEdit3->value();
    m.CheckBox15 = CheckBox15->isChecked();
    m.Ck7 = Ck7->isChecked();
    m.CorBox2 = CorBox2->Selected();
    m.Edit2 = Edit2->text();
    m.Ck1 = Ck1->isChecked();
    m.CK8 = CK8->isChecked();
    m.CorBox3 = CorBox3->Selected();
    m.Edit3 = Edit3->text();
    m.Ck11 = Ck11->isChecked();
    m.Ck12 = Ck12->isChecked();
    m.CorBox4 = CorBox4->Selected();
    m.CorBox5 = CorBox5->Selected();
    m.CorBox6 = CorBox6->Selected();
    m.Cb4 = Cb4->currentIndex();
    m.ComboBox1 = ComboBox1->currentIndex();
    m.Edit4 = Edit4->text();
    m.Cb10 = Cb10->currentText();
    m.Cb11 = Cb11->currentText();
    m.ColorBox2 = ColorBox2->Selected();
    m.CheckBox2 = CheckBox2->isChecked();
    m.CheckBox3 = CheckBox3->isChecked();
    m.CheckBox4 = CheckBox4->isChecked();
    m.CheckBox5 = CheckBox5->isChecked();
    m.CheckBox7 = CheckBox7->isChecked();
    m.SpinEdit5 = SpinEdit5->value();
    m.ColorBox3 = ColorBox3->Selected();
    m.CheckBox19 = CheckBox19->isChecked();
    // The title page's controls, kept under their names for the settings file.
    auto& o = m.OtherControls;
    // The keys are the names WriteControls looks up, so the two methods must change together; a
    // key spelt differently would be ignored there.
    o.insert(QStringLiteral("Edit1"), Edit1->text());
    o.insert(QStringLiteral("Cb1"), Cb1->currentText());
    o.insert(QStringLiteral("Cb2"), Cb2->currentText());
    // Stored as a decimal number, which WriteControls reads back with toLongLong.
    o.insert(QStringLiteral("CorBox1"), QString::number(CorBox1->Selected()));
    o.insert(QStringLiteral("Cb3"), Cb3->currentText());
    o.insert(QStringLiteral("Ck2"), Ck2->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    o.insert(QStringLiteral("Ck3"), Ck3->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    o.insert(QStringLiteral("Ck4"), Ck4->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    o.insert(QStringLiteral("Ck5"), Ck5->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    RefTextEff();
}

// Copies the model into the controls, the reverse of ReadControls. Signals still fire while it
// works, so the order of the steps counts and some handlers are called by hand.
void TForm43::WriteControls()
{
    // Marks the changes below as coming from the model, not from the user. It is cleared before
    // the last RefTextEff, which is meant to do its work with the complete title.
    loading_ = true;
    const TFlashWizardModel& m = Model;
    SpinEdit1->setValue(m.SpinEdit1);
    SpinEdit2->setValue(m.SpinEdit2);
    SpinEdit3->setValue(m.SpinEdit3);
    CheckBox15->setChecked(m.CheckBox15);
    Ck7->setChecked(m.Ck7);
    CorBox2->SetSelected(m.CorBox2);
    Edit2->setText(m.Edit2);
    Ck1->setChecked(m.Ck1);
    CK8->setChecked(m.CK8);
    CorBox3->SetSelected(m.CorBox3);
    Edit3->setText(m.Edit3);
    CorBox4->SetSelected(m.CorBox4);
    CorBox5->SetSelected(m.CorBox5);
    CorBox6->SetSelected(m.CorBox6);
    Cb4->setCurrentIndex(m.Cb4);
    ComboBox1->setCurrentIndex(m.ComboBox1);
    Edit4->setText(m.Edit4);
    // Set as clicks in the page's order, so that the two backgrounds exclude
    // each other as they do for the user: a file with both keeps the picture.
    Ck11->setChecked(m.Ck11);
    // setChecked does not emit clicked, so the handler is called directly. With both set in the
    // model, this call clears Ck12, then Ck12 is ticked again below and its handler clears Ck11.
    Ck11Click();
    Ck12->setChecked(m.Ck12);
    Ck12Click();
    Cb10->setCurrentText(m.Cb10);
    Cb11->setCurrentText(m.Cb11);
    ColorBox2->SetSelected(m.ColorBox2);
    CheckBox2->setChecked(m.CheckBox2);
    CheckBox3->setChecked(m.CheckBox3);
    CheckBox4->setChecked(m.CheckBox4);
    CheckBox5->setChecked(m.CheckBox5);
    CheckBox7->setChecked(m.CheckBox7);
    SpinEdit5->setValue(m.SpinEdit5);
    ColorBox3->SetSelected(m.ColorBox3);
    CheckBox19->setChecked(m.CheckBox19);
    const auto& o = m.OtherControls;
    // A key that is absent leaves its control as it is, so the defaults from the constructor
    // survive. The title colour is the exception and falls back to red.
    if (o.contains(QStringLiteral("Edit1")))
        Edit1->setText(o.value(QStringLiteral("Edit1")));
    if (o.contains(QStringLiteral("Cb1")))
        Cb1->setCurrentText(o.value(QStringLiteral("Cb1")));
    if (o.contains(QStringLiteral("Cb2")))
        Cb2->setCurrentText(o.value(QStringLiteral("Cb2")));
    if (o.contains(QStringLiteral("CorBox1")))
        CorBox1->SetSelected(static_cast<TColor>(o.value(QStringLiteral("CorBox1")).toLongLong()));
    else
        CorBox1->SetSelected(RgbColor(255, 0, 0));
    const QCheckBox* styles[] = {Ck2, Ck3, Ck4, Ck5};
    for (int i = 0; i < 4; ++i) {
        // Gives "Ck2" for i = 0 up to "Ck5" for i = 3, so the array above must keep this order.
        const QString key = QStringLiteral("Ck%1").arg(i + 2);
        if (o.contains(key))
            const_cast<QCheckBox*>(styles[i])->setChecked(o.value(key) == QLatin1String("1"));
    }
    // The title effect by its text, in any letter case; an unknown one is
    // the first entry (no effect).
    if (o.contains(QStringLiteral("Cb3"))) {
        // MatchFixedString compares whole texts without regard to case. A missing text gives -1,
        // raised to 0 on the next line.
        const int effect = Cb3->findText(o.value(QStringLiteral("Cb3")), Qt::MatchFixedString);
        Cb3->setCurrentIndex(std::max(0, effect));
    }
    // toggled fires only when a tick changes. If Ck7 is off and the model says off too, no signal
    // comes and its file box would stay enabled, so the three handlers are run here in any case.
    Ck7Click();
    CK8Click();
    Ck1Click();
    StaticText1->setText(m.StaticText1);
    StaticText2->setText(m.StaticText2);
    RefreshLists();
    loading_ = false;
    // The title preview shows what was applied.
    RefTextEff();
}

// Draws all four lists from the model again, for use after the model was replaced as a whole.
void TForm43::RefreshLists()
{
    RefreshLv2();
    RefreshLV1();
    RefreshLV3();
    RefreshListView3();
}

namespace {

// icon (row, column): the row's images; a null icon leaves the cell without.
void FillList(QTreeWidget* list, const std::vector<TFlashListRow>& rows, int subItems,
              const std::function<QIcon(int row, int column)>& icon = {})
{
    // The current row is remembered by position, because clear deletes the items themselves.
    const int current = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    // Blocks the list's selection signals while it is rebuilt, so the handlers do not run for rows
    // that are vanishing or half filled. A caller that needs their effect has to bring it about
    // itself.
    const QSignalBlocker block(list);
    list->clear();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const TFlashListRow& r = rows[row];
        QStringList texts{r.Caption};
        for (int i = 0; i < subItems; ++i)
            texts << r.SubItem(i);
        auto* item = new QTreeWidgetItem(list, texts);
        // Column 0 is the caption, so there is one column more than sub-items. Without an icon
        // function the loop does not start.
        for (int column = 0; icon && column <= subItems; ++column)
            if (const QIcon image = icon(static_cast<int>(row), column); !image.isNull())
                item->setIcon(column, image);
    }
    // Selects the same position if it still exists. With row 4 of 5 (counted from 0) current and
    // one row removed, position 4 is gone and nothing is selected; with row 2 current, whatever
    // now stands there is selected.
    if (current >= 0 && current < list->topLevelItemCount()) {
        list->setCurrentItem(list->topLevelItem(current));
        list->topLevelItem(current)->setSelected(true);
    }
}

}  // namespace

void TForm43::RefreshLv2()
{
    FillList(Lv2, Model.Lv2, 2);
}

// Checked against the number of captions as well as the image count, because ImageList1 goes on
// with the blank and the masks. A row past the photos gets a null icon, which FillList leaves out.
QIcon TForm43::PhotoIcon(int row) const
{
    return row >= 0 && row < static_cast<int>(photoCaptions_.size()) && row < static_cast<int>(ImageList1.size())
               ? ImageList1[static_cast<std::size_t>(row)]
               : QIcon();
}

void TForm43::RefreshLV1()
{
    FillList(LV1, Model.LV1, 5, [this](int row, int column) { return column == 0 ? PhotoIcon(row) : QIcon(); });
}

void TForm43::RefreshLV3()
{
    FillList(LV3, Model.LV3, 1, [this](int row, int column) {
        if (column == 0)
            return PhotoIcon(row);
        // The icon is looked up by the mask name in the row, so a changed name shows its picture
        // at the next refresh.
        return MaskIcon(Model.LV3[static_cast<std::size_t>(row)].SubItem(0));
    });
}

void TForm43::RefreshListView3()
{
    // Copies only the rows in use: FlashSprinkleCount says how many count, limited by the rows
    // that exist. A count of 4 with 3 rows shows 3.
    std::vector<TFlashListRow> rows(Model.ListView3.begin(),
                                    Model.ListView3.begin() +
                                        std::min<std::ptrdiff_t>(Model.FlashSprinkleCount,
                                                                 static_cast<std::ptrdiff_t>(Model.ListView3.size())));
    // Built in full before FillList runs, since the icon function below reads ImageList3 at the
    // same index as the copied rows.
    ImageList3.clear();
    for (const TFlashListRow& row : rows)
        ImageList3.push_back(SprinkleIcon(row.Caption));
    FillList(ListView3, rows, 2, [this](int row, int column) {
        return column == 0 ? ImageList3[static_cast<std::size_t>(row)] : QIcon();
    });
}

// Turns the selected item into its index in the model's rows, which stand in the same order.
// Callers must test for -1, meaning no selection, before they use it.
int TForm43::SelectedRow(QTreeWidget* list) const
{
    QTreeWidgetItem* item = SelectedListRow(list);
    return item ? list->indexOfTopLevelItem(item) : -1;
}

// ---- Pages 2 to 5 ------------------------------------------------------------------

void TForm43::Ck7Click()
{
    // The colour, file and browse controls have a use only while the loading animation is on.
    // Their values are kept when they are disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{CorBox2, Edit2, BitBtn6})
        w->setEnabled(Ck7->isChecked());
}

void TForm43::CK8Click()
{
    for (QWidget* w : std::initializer_list<QWidget*>{CorBox3, Edit3, BitBtn13})
        w->setEnabled(CK8->isChecked());
}

void TForm43::Ck1Click()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Cb1, Cb2, CorBox1, Ck2, Ck3, Ck4, Ck5, Cb3})
        w->setEnabled(Ck1->isChecked());
}

void TForm43::Ck11Click()
{
    // Colour gradient and background picture exclude each other. Only ticking one clears the
    // other, so both may be off, which leaves the plain colour.
    if (Ck11->isChecked())
        Ck12->setChecked(false);
    CorBox4Click();
}

void TForm43::Ck12Click()
{
    if (Ck12->isChecked())
        Ck11->setChecked(false);
    CorBox4Click();
}

// Gives a gradient visible colours when its direction is picked. The start is handled first: black
// to red becomes red to yellow, so the two ends do not both turn out red. Other colours stay as
// chosen.
void TForm43::Cb4Click()
{
    if (CorBox5->Selected() == RgbColor(0, 0, 0))
        CorBox5->SetSelected(RgbColor(255, 0, 0));
    if (CorBox6->Selected() == RgbColor(255, 0, 0))
        CorBox6->SetSelected(RgbColor(255, 255, 0));
    CorBox4Click();
}

// ---- Templates and closing -----------------------------------------------------------

void TForm43::BitBtn5Click()
{
    const QStringList files = ChooseOpenFiles(QStringLiteral("电子相册模板 (*.albumtemplet)|*.albumtemplet"),
                                              ProgramFolder() + QStringLiteral("templet/增强型/"), false,
                                              QStringLiteral("浏览模板"));
    if (files.isEmpty())
        return;
    // The model takes over what the pages hold before the file is read into it. The controls are
    // written again only if loading succeeds.
    ReadControls();
    if (LoadFlashSettings(Model, files.first(), this, MainProgress))
        WriteControls();
}

void TForm43::BitBtn53Click()
{
    HideBalloonTip();
    const QString filter = QStringLiteral("电子相册模板 (*.albumtemplet)|*.albumtemplet");
    const QString file =
        TakeOutputName(this, TWriter::FlashTemplate,
                       ChooseSaveFile(filter, FlashSettingsExt, ProgramFolder() + QStringLiteral("templet/增强型/")),
                       FlashSettingsExt, filter);
    // An empty name means that no output file was settled on, so nothing is read or written.
    if (file.isEmpty())
        return;
    ReadControls();
    QString error;
    // A failed save returns here, so the text pictures stay registered as temporary files. They
    // are taken off that register only once a template on disk refers to them.
    if (!SaveFlashSettings(Model, file, error)) {
        ShowWriteFailure(this, TWriter::FlashTemplate, error);
        return;
    }
    // Text pictures a template names must outlive the program's clean-up.
    for (int i = 0; i < Model.FlashSprinkleCount && i < static_cast<int>(Model.ListView3.size()); ++i)
        UnregisterTempFile(FlashSprinkleFile(Model.ListView3[static_cast<std::size_t>(i)].Caption));
}

void TForm43::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being hidden. The work below must
    // happen the first time only, or it would load the settings file again over the user's
    // changes.
    if (shown_)
        return;
    shown_ = true;
    RefTextEff();
    // The caller passes a settings file in this tool tip before showing the form. An empty path or
    // a missing file leaves the defaults in place.
    const QString settings = BitBtn61->toolTip();
    if (!settings.isEmpty() && QFileInfo(settings).isFile()) {
        // The same sequence as in BitBtn5Click: controls to model, file into model, and model back
        // to the controls on success.
        ReadControls();
        if (LoadFlashSettings(Model, settings, this, MainProgress))
            WriteControls();
    }
}

// Every accept or reject ends here, so the clean-up stands in this method. During a build it only
// notes the request and its result and returns, leaving the form open with its previews and
// temporary files untouched.
void TForm43::done(int result)
{
    // A build stops first; the wizard closes when it has.
    if (building_) {
        closeAsked_ = true;
        closeResult_ = result;
        return;
    }
    // Sound, preview and video stop before the temporary files are deleted, because Windows does
    // not normally delete a file that is still open.
    MusicPreview->Stop();
    StopPreview();
    VideoFrm->Close();
    HideBalloonTip();
    // Only the temporary files of ours: the folder is shared.
    DeleteOwnNumberedTempFiles(QStringLiteral(".dat"));
    // Comes last, since it hides the form and ends its modal loop with the result.
    QDialog::done(result);
}
