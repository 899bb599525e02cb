/*
 * Builds a six-page wizard dialog and hands what its controls hold to TSpotPackage, which writes
 * the game. The constructor makes the pages, fills the defaults and connects the signals last;
 * after that ShowPanel moves between pages, and the handlers for the picture pages check their
 * picture before going on. The controls are the store: the level numbers live as text in the rows
 * of LV1, and Game() collects everything when the build starts. Only the six fonts and the extra
 * style file are kept in members. The title is layer 1 of the preview document: RefTextEff redraws
 * it after each change and TitlePicture turns that same layer into the game's title image.
 */
#include "platform/WizardRules.h"
#include "platform/WizardControls.h"
#include "album/ChosenPicture.h"
#include "slideshow/TForm24.h"

#include "album/AlbumModel.h"
#include "album/PlayerPackage.h"
#include "media/TextFiles.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/FontSizeText.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "slideshow/TForm26.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Column 0 holds the photo's caption and check box. These indices must match the header order
// given to SetColumns and the text order in FillLevels, because Game() reads the numbers back by
// column.
constexpr int DifferencesColumn = 1;
constexpr int ChancesColumn = 2;
constexpr int TimeColumn = 3;
// The size of both the preview panel and its document. RefTextEff centres the title against these
// two numbers, so panel, background bitmap and centring have to change together.
constexpr int PreviewWidth = 593;
constexpr int PreviewHeight = 153;
// The room of a page's picture preview: the pictures that ship show at their
// own size, a larger one is shown fitted into it, so that no picture chosen
// makes the page, and with it the window, grow.
constexpr QSize PicturePreviewRoom(320, 200);

// The traditional Chinese type sizes, largest first. They follow the plain numbers 1 to 100 in
// Cb2, and GetFontSizeEx receives either kind as text.
const char* const ChineseSizes[] = {"初号", "小初", "一号", "小一", "二号", "小二", "三号", "小三",
                                    "四号", "小四", "五号", "小五", "六号", "小六", "七号", "八号"};
// The first entry of Cb3. The code knows it by index 0, not by its text.
const char* const NoEffectText = "不添加任何文字特效";
// The last entry of Cb3, known by its position (count - 1), so nothing may be added to the list
// after it.
const char* const OtherEffectText = "从其它Quorvel图层样式文件中调入效果...";

// The three helpers below take object names as Latin-1, while captions go through UTF-8 because
// they are Chinese.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption, bool checked)
{
    return MakeCheck(parent, QString::fromLatin1(name), QString::fromUtf8(caption), checked);
}

QLineEdit* Line(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = MakeNamed<QLineEdit>(parent, QString::fromLatin1(name));
    edit->setText(text);
    return edit;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value)
{
    return MakeSpin(parent, QString::fromLatin1(name), low, high, value);
}

// The preview's background takes the palette's button colour so that the title appears to stand
// directly on the dialog.
TColor ButtonFaceColor()
{
    return QColorToColor(QPalette().color(QPalette::Button));
}

// The names without extension of the files matching pattern in folder.
QStringList StyleNames(const QString& folder, const QString& pattern)
{
    // An empty path given to QDir means the current directory, so an empty folder has to return
    // before the listing.
    QStringList names;
    if (folder.isEmpty())
        return names;
    // completeBaseName drops just the last suffix: "a.b.style" is listed as "a.b", and
    // GetStylefile gets the file name back by adding ".style".
    for (const QFileInfo& info : QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name))
        names << info.completeBaseName();
    return names;
}

} // namespace

// Used for the previews, for the checks of the Next buttons and for the build, so a picture that
// passes a page is read the same way when the game is written. An empty name, a missing file and
// an unreadable file all give an empty bitmap.
Bitmap LoadSpotPicture(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return Bitmap();
    QImage image;  // a GIF gives its first frame
    // The outcome is judged by the image: if it is still null after the call, the file counts as
    // unreadable.
    ReadChosenPicture(fileName, DrawnWithin(0), image);
    return image.isNull() ? Bitmap() : Bitmap::FromQImage(image, PixelFormat::pf24bit);
}

// StubFolder is set before the body runs because the default paths and the effect list are built
// from it. Changing it afterwards affects the later lookups (style files, background folder, icon,
// stub) but not the paths already shown in Edit2, Edit4 and Edit5.
TForm24::TForm24(QWidget* owner) : QDialog(owner), StubFolder(ProgramFolder())
{
    setObjectName(QStringLiteral("Form24"));
    setWindowTitle(QString::fromUtf8("生成 找茬游戏"));
    // The dialogs and the editor start are replaceable function members; the handlers go through
    // them instead of calling the dialogs directly.
    ChooseSaveFile = [this](const QString& filter, const QString& defaultExt) {
        return ChooseSaveFileDialog(this, filter, defaultExt);
    };
    ChooseOpenFile = [this](const QString& filter, const QString& start) {
        return ChooseOpenFileDialog(this, filter, start);
    };
    // Started detached, so the editor keeps running after the wizard closes; the result is false
    // when the start failed.
    StartEditor = [](const QString& program) { return QProcess::startDetached(program, {}); };
    const QString folder = IncludeTrailingSlash(StubFolder);
    auto* layout = new QVBoxLayout(this);
    // All six pages share one layout and ShowPanel leaves one visible. Indices run from 0 and
    // object names from 1, so Panels[0] is "Panel1".
    for (size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = MakeNamed<QWidget>(this, QStringLiteral("Panel%1").arg(i + 1));
        layout->addWidget(Panels[i], 1);
    }
    auto nav = [](QWidget* panel, const char* name, const char* caption) {
        return MakeButton(panel, QString::fromLatin1(name), QString::fromUtf8(caption));
    };

    // Page 1: the title.
    QWidget* p = Panels[0];
    auto* page1 = new QFormLayout(p);
    page1->addRow(new QLabel(QString::fromUtf8("第一步：设置游戏名称"), p));
    Edit1 = Line(p, "Edit1", QString::fromUtf8("找茬游戏"));
    page1->addRow(QString::fromUtf8("游戏名称:"), Edit1);
    Cb1 = MakeNamed<QComboBox>(p, QStringLiteral("Cb1"));
    Cb1->addItems(QFontDatabase::families());
    const QString lishu = QString::fromUtf8("隶书");
    // LiSu is preselected when it is installed; otherwise the dialog's own font family is used, so
    // Cb1 does not name a missing font.
    Cb1->setCurrentText(Cb1->findText(lishu) >= 0 ? lishu : font().family());
    Cb2 = MakeNamed<QComboBox>(p, QStringLiteral("Cb2"));
    // Editable, so a size outside the list can be typed; whatever text stands here goes to
    // GetFontSizeEx.
    Cb2->setEditable(true);
    for (int i = 1; i <= 100; ++i)
        Cb2->addItem(QString::number(i));
    for (const char* size : ChineseSizes)
        Cb2->addItem(QString::fromUtf8(size));
    Cb2->setCurrentText(QString::fromUtf8("二号"));
    CorBox1 = MakeNamed<TColorBox>(p, QStringLiteral("CorBox1"));
    CorBox1->SetSelected(RgbColor(255, 0, 0));
    page1->addRow(QString::fromUtf8("字体:"), MakeRow({Cb1, Cb2, CorBox1}));
    Ck2 = Check(p, "Ck2", "粗体", false);
    Ck3 = Check(p, "Ck3", "斜体", false);
    Ck4 = Check(p, "Ck4", "下划线", false);
    Ck5 = Check(p, "Ck5", "删除线", false);
    page1->addRow(MakeRow({Ck2, Ck3, Ck4, Ck5}));
    Cb3 = MakeNamed<QComboBox>(p, QStringLiteral("Cb3"));
    page1->addRow(QString::fromUtf8("文字特效:"), Cb3);
    kdImg = new TkdImagePanel(p);
    kdImg->setFixedSize(PreviewWidth, PreviewHeight);
    kdImg->setObjectName(QStringLiteral("kdImg"));
    page1->addRow(kdImg);
    Label13 = nav(p, "Label13", "用图像处理系统制作更多文字特效");
    Label14 = nav(p, "Label14", "用图像处理系统制作开始、结束图片");
    Label15 = nav(p, "Label15", "用图像处理系统制作背景图片");
    for (QPushButton* link : {Label13, Label14, Label15})
        link->setFlat(true);
    page1->addRow(MakeRow({Label13, Label14, Label15}));
    BitBtn3 = nav(p, "BitBtn3", "下一步(&N)");

    // Page 2: the start picture.
    p = Panels[1];
    auto* page2 = new QFormLayout(p);
    page2->addRow(new QLabel(QString::fromUtf8("第二步：设置游戏开始按钮图片"), p));
    Edit2 = Line(p, "Edit2", folder + QString::fromUtf8("图片/开始游戏1.bmp"));
    // Read-only, so the path changes through SetPicture, which renews the preview along with it.
    // Edit3 and Edit4 work the same way.
    Edit2->setReadOnly(true);
    BitBtn1 = nav(p, "BitBtn1", "浏览...");
    page2->addRow(MakeRow({Edit2, BitBtn1}));
    Image1 = MakeNamed<QLabel>(p, QStringLiteral("Image1"));
    Image1->setFixedSize(PicturePreviewRoom);
    Image1->setAlignment(Qt::AlignCenter);
    page2->addRow(Image1);
    BitBtn5 = nav(p, "BitBtn5", "上一步(&P)");
    BitBtn6 = nav(p, "BitBtn6", "下一步(&N)");

    // Page 3: the background.
    p = Panels[2];
    auto* page3 = new QFormLayout(p);
    page3->addRow(new QLabel(QString::fromUtf8("第三步：设置游戏背景"), p));
    CorBox2 = MakeNamed<TColorBox>(p, QStringLiteral("CorBox2"));
    CorBox2->SetSelected(SystemColorBase + 15);
    page3->addRow(QString::fromUtf8("背景颜色:"), CorBox2);
    Ck1 = Check(p, "Ck1", "使用背景图片:", false);
    Edit3 = Line(p, "Edit3", QString());
    Edit3->setReadOnly(true);
    BitBtn8 = nav(p, "BitBtn8", "浏览...");
    page3->addRow(Ck1, MakeRow({Edit3, BitBtn8}));
    Image2 = MakeNamed<QLabel>(p, QStringLiteral("Image2"));
    Image2->setFixedSize(PicturePreviewRoom);
    Image2->setAlignment(Qt::AlignCenter);
    page3->addRow(Image2);
    BitBtn9 = nav(p, "BitBtn9", "上一步(&P)");
    BitBtn10 = nav(p, "BitBtn10", "下一步(&N)");

    // Page 4: the levels.
    p = Panels[3];
    auto* page4 = new QFormLayout(p);
    page4->addRow(new QLabel(QString::fromUtf8("第四步：设置游戏关卡"), p));
    LV1 = MakeNamed<QTreeWidget>(p, QStringLiteral("LV1"));
    SetColumns(LV1, {QString::fromUtf8("相片（每幅相片为一关）"), QString::fromUtf8("差别总数"),
                     QString::fromUtf8("错误机会"), QString::fromUtf8("时间限制(秒)")});
    LV1->setRootIsDecorated(false);
    LV1->setIconSize(QSize(32, 32));
    page4->addRow(LV1);
    // The editors for the selected row of LV1. Their start values matter only until a row is
    // selected, when LV1SelectItem loads that row's numbers. The spin boxes hold typed values to
    // their ranges, for example 20 to 1000 for the time.
    SpinEdit1 = Spin(p, "SpinEdit1", 1, SpotMaxDifferences, 3);
    SpinEdit2 = Spin(p, "SpinEdit2", 1, 18, 6);
    SpinEdit3 = Spin(p, "SpinEdit3", 20, 1000, 200);
    page4->addRow(MakeRow({SpinEdit1, SpinEdit2, SpinEdit3}));
    Edit6 = Line(p, "Edit6", QString::fromUtf8("找茬图"));
    Edit7 = Line(p, "Edit7", QString::fromUtf8("对照图"));
    Edit8 = Line(p, "Edit8", QString::fromUtf8("时间"));
    Edit9 = Line(p, "Edit9", QString::fromUtf8("剩余机会:"));
    Edit10 = Line(p, "Edit10", QString::fromUtf8("找出差别:"));
    // The order is the index into Fonts: button i edits Fonts[i], so captions, buttons and
    // SpotDefaultFonts must agree on it.
    const char* const fontCaptions[SpotFontCount] = {"图片名称字体", "时间标题字体", "时间字体",
                                                    "机会标题字体", "剩余机会字体", "关卡名称字体"};
    for (int i = 0; i < SpotFontCount; ++i) {
        FontButtons[static_cast<size_t>(i)] =
            MakeButton(p, QStringLiteral("Button%1").arg(i + 1), QString::fromUtf8(fontCaptions[i]));
        // The index is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(FontButtons[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { FontButtonClick(i); });
    }
    page4->addRow(QString::fromUtf8("图片名称:"), MakeRow({Edit6, Edit7, FontButtons[0]}));
    page4->addRow(QString::fromUtf8("时间:"), MakeRow({Edit8, FontButtons[1], FontButtons[2]}));
    page4->addRow(QString::fromUtf8("机会与差别:"), MakeRow({Edit9, Edit10, FontButtons[3], FontButtons[4]}));
    page4->addRow(FontButtons[5]);
    CorBox3 = MakeNamed<TColorBox>(p, QStringLiteral("CorBox3"));
    CorBox3->SetSelected(RgbColor(255, 0, 0));
    CorBox4 = MakeNamed<TColorBox>(p, QStringLiteral("CorBox4"));
    CorBox4->SetSelected(RgbColor(255, 0, 0));
    page4->addRow(QString::fromUtf8("屏幕底部横线颜色:"), CorBox3);
    page4->addRow(QString::fromUtf8("差别选择颜色:"), CorBox4);
    BitBtn12 = nav(p, "BitBtn12", "上一步(&P)");
    BitBtn13 = nav(p, "BitBtn13", "下一步(&N)");

    // Page 5: the end picture.
    p = Panels[4];
    auto* page5 = new QFormLayout(p);
    page5->addRow(new QLabel(QString::fromUtf8("第五步：设置游戏结束图片"), p));
    Edit4 = Line(p, "Edit4", folder + QString::fromUtf8("图片/游戏结束1.bmp"));
    Edit4->setReadOnly(true);
    BitBtn15 = nav(p, "BitBtn15", "浏览...");
    page5->addRow(MakeRow({Edit4, BitBtn15}));
    Image3 = MakeNamed<QLabel>(p, QStringLiteral("Image3"));
    Image3->setFixedSize(PicturePreviewRoom);
    Image3->setAlignment(Qt::AlignCenter);
    page5->addRow(Image3);
    BitBtn16 = nav(p, "BitBtn16", "上一步(&P)");
    BitBtn17 = nav(p, "BitBtn17", "下一步(&N)");

    // Page 6: window and icon.
    p = Panels[5];
    auto* page6 = new QFormLayout(p);
    page6->addRow(new QLabel(QString::fromUtf8("第六步：设置游戏窗口尺寸及文件图标"), p));
    Rb1 = MakeNamed<QRadioButton>(p, QStringLiteral("Rb1"));
    Rb1->setText(QString::fromUtf8("固定大小:"));
    Rb1->setChecked(true);
    SpinEdit4 = Spin(p, "SpinEdit4", 200, 1600, 800);
    SpinEdit5 = Spin(p, "SpinEdit5", 150, 1200, 600);
    page6->addRow(Rb1, MakeRow({SpinEdit4, SpinEdit5}));
    // Radio buttons with the same parent exclude each other, so Game() needs to read only Rb2 to
    // know which one is chosen.
    Rb2 = MakeNamed<QRadioButton>(p, QStringLiteral("Rb2"));
    Rb2->setText(QString::fromUtf8("最大化窗口"));
    page6->addRow(Rb2);
    Edit5 = Line(p, "Edit5", folder + QString::fromUtf8("图标/游戏.ico"));
    Edit5->setReadOnly(true);
    BitBtn19 = nav(p, "BitBtn19", "浏览...");
    page6->addRow(QString::fromUtf8("文件图标:"), MakeRow({Edit5, BitBtn19}));
    Label26 = MakeNamed<QLabel>(p, QStringLiteral("Label26"));
    Label26->setWordWrap(true);
    page6->addRow(Label26);
    Pb = MakeNamed<QProgressBar>(p, QStringLiteral("Pb"));
    page6->addRow(Pb);
    BitBtn20 = nav(p, "BitBtn20", "上一步(&P)");
    BitBtn21 = nav(p, "BitBtn21", "生成游戏(&M)...");

    // The walk buttons stand under the pages, in one place on every page.
    WizardButtonRow(Panels[0], {{}, {BitBtn3}, {}, {}});
    WizardButtonRow(Panels[1], {{BitBtn5}, {BitBtn6}, {}, {}});
    WizardButtonRow(Panels[2], {{BitBtn9}, {BitBtn10}, {}, {}});
    WizardButtonRow(Panels[3], {{BitBtn12}, {BitBtn13}, {}, {}});
    WizardButtonRow(Panels[4], {{BitBtn16}, {BitBtn17}, {}, {}});
    WizardButtonRow(Panels[5], {{BitBtn20}, {BitBtn21}, {}, {}});

    // The text effects: ours, then the image editor's, then any other file.
    Cb3->addItem(QString::fromUtf8(NoEffectText));
    Cb3->addItems(StyleNames(folder + QString::fromUtf8("文字特效"), QStringLiteral("*.style")));
    // Without an installed editor the list holds just the wizard's own effects between the first
    // and last entries.
    const QString editor = EditorProgram();
    if (!editor.isEmpty())
        Cb3->addItems(StyleNames(QFileInfo(editor).absolutePath() + QStringLiteral("/LayerStyle"),
                                 QString::fromUtf8("*文字*.style")));
    Cb3->addItem(QString::fromUtf8(OtherEffectText));
    Cb3->setCurrentIndex(0);
    for (TColorBox* box : {CorBox1, CorBox2, CorBox3, CorBox4})
        CorBoxEnglishToChinese(box);

    // The preview document: a button-face background and the title layer.
    Bitmap background(PreviewWidth, PreviewHeight, PixelFormat::pf24bit);
    // The background becomes layer 0 and the text layer after it layer 1. RefTextEff does nothing
    // until both exist, so they must be made before it is called.
    background.Fill(ButtonFaceColor());
    kdImg->Image.LoadFromBitmap(background);
    kdImg->Image.AddTextLayer(0, 0, TTextLayerRcd{});
    // Called by hand, since the signals that normally trigger it are connected further down.
    RefTextEff();
    // Passing the field its own text loads the preview of the default picture. The background has
    // no default, so Image2 starts blank.
    SetPicture(Edit2, Image1, Edit2->text());
    SetPicture(Edit4, Image3, Edit4->text());
    ShowPanel(0);

    // Connected after the controls have their first values, so that filling them does not run the
    // handlers. The Back buttons, and the Next buttons of the title and level pages, switch
    // directly; the Next buttons of the three picture pages go through a check first.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ShowPanel(1); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { ShowPanel(0); });
    connect(BitBtn6, &QPushButton::clicked, this, &TForm24::BitBtn6Click);
    connect(BitBtn9, &QPushButton::clicked, this, [this] { ShowPanel(1); });
    connect(BitBtn10, &QPushButton::clicked, this, &TForm24::BitBtn10Click);
    connect(BitBtn12, &QPushButton::clicked, this, [this] { ShowPanel(2); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { ShowPanel(4); });
    connect(BitBtn16, &QPushButton::clicked, this, [this] { ShowPanel(3); });
    connect(BitBtn17, &QPushButton::clicked, this, &TForm24::BitBtn17Click);
    connect(BitBtn20, &QPushButton::clicked, this, [this] { ShowPanel(4); });
    connect(BitBtn1, &QPushButton::clicked, this, &TForm24::BitBtn1Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TForm24::BitBtn8Click);
    connect(BitBtn15, &QPushButton::clicked, this, &TForm24::BitBtn15Click);
    connect(BitBtn19, &QPushButton::clicked, this, &TForm24::BitBtn19Click);
    connect(BitBtn21, &QPushButton::clicked, this, &TForm24::BitBtn21Click);
    for (QPushButton* link : {Label13, Label14, Label15})
        connect(link, &QPushButton::clicked, this, &TForm24::Label13Click);
    // activated fires for a user's choice even when the entry is already current, so picking the
    // last entry again reopens the file dialog.
    connect(Cb3, &QComboBox::activated, this, &TForm24::Cb3Click);
    connect(Cb1, &QComboBox::activated, this, &TForm24::RefTextEff);
    // currentTextChanged also fires while a size is being typed, so the preview follows each
    // keystroke; the title in Edit1 is taken over only on Enter or when the field loses focus.
    connect(Cb2, &QComboBox::currentTextChanged, this, &TForm24::RefTextEff);
    connect(CorBox1, &TColorBox::ColorChosen, this, &TForm24::RefTextEff);
    for (QCheckBox* box : {Ck2, Ck3, Ck4, Ck5})
        connect(box, &QCheckBox::clicked, this, &TForm24::RefTextEff);
    connect(Edit1, &QLineEdit::editingFinished, this, &TForm24::RefTextEff);
    connect(LV1, &QTreeWidget::itemSelectionChanged, this, &TForm24::LV1SelectItem);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm24::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm24::SpinEdit2Change);
    connect(SpinEdit3, &QSpinBox::valueChanged, this, &TForm24::SpinEdit3Change);
}

TForm24::~TForm24() = default;

// Looks the path up on each call instead of keeping it, so an editor installed while the wizard is
// open is found. Empty when the key cannot be opened. Callers use the path in two ways: to start
// the program and to find the LayerStyle folder beside it.
QString TForm24::EditorProgram() const
{
    Registry registry;
    if (!registry.OpenKeyReadOnly(QString::fromUtf8("\\Software\\Quorvel图像处理系统\\Path")))
        return QString();
    return registry.ReadString(QStringLiteral("AppEXE"));
}

void TForm24::Label13Click()
{
    // The editor is started as a program with no arguments, never through a
    // shell; without it there is no page of ours to send the user to.
    const QString program = EditorProgram();
    // The conditions stop at the first failure, so StartEditor runs only for an existing
    // executable file. All three links share this handler and all failures share one message.
    if (program.isEmpty() || !QFileInfo(program).isFile() || !QFileInfo(program).isExecutable()
        || !StartEditor(program))
        ShowMessage(this, QString::fromUtf8("未找到图像处理系统（不可用）。"), MsgIcon::Information);
}

// Replaces the whole list. Row i must stand for photo i, because Game() passes the row's position
// on with the level; sorting the tree would break that link.
void TForm24::FillLevels(const QStringList& captions, const QList<QImage>& thumbnails)
{
    LV1->clear();
    for (int i = 0; i < captions.size(); ++i) {
        // The starting numbers depend on the level's position, so they can differ from row to row.
        const TSpotLevelDefaults d = SpotLevelDefaults(i);
        auto* row = new QTreeWidgetItem(LV1, {captions[i], QString::number(d.Differences),
                                              QString::number(d.ErrorChances),
                                              QString::number(d.TimeLimit) + QString::fromUtf8(" 秒")});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
        // The thumbnail list may be shorter than the captions or hold null images; such rows
        // simply get no icon.
        if (i < thumbnails.size() && !thumbnails[i].isNull())
            row->setIcon(0, QIcon(QPixmap::fromImage(thumbnails[i].scaled(32, 32))));
    }
}

// A snapshot of the controls. BitBtn21Click lets FitLevels change this copy, so lowered numbers do
// not appear in the rows of LV1.
TSpotGame TForm24::Game() const
{
    TSpotGame game;
    game.Title = Edit1->text();
    game.WindowWidth = SpinEdit4->value();
    game.WindowHeight = SpinEdit5->value();
    // The width and height above are passed on even when the window is to be maximized.
    game.Maximized = Rb2->isChecked();
    game.BackgroundColor = CorBox2->Selected();
    game.UseBackground = Ck1->isChecked();
    game.LineColor = CorBox3->Selected();
    game.MarkColor = CorBox4->Selected();
    game.Fonts = Fonts;
    game.LeftName = Edit6->text();
    game.RightName = Edit7->text();
    game.TimeCaption = Edit8->text();
    game.ChancesCaption = Edit9->text();
    game.FoundCaption = Edit10->text();
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = LV1->topLevelItem(i);
        // Unticked photos are included with their flag false instead of being left out, so the
        // number of levels equals the number of rows.
        game.Levels.push_back(TSpotLevel{i, row->checkState(0) == Qt::Checked,
                                         SafeStrToInt(row->text(DifferencesColumn)),
                                         SafeStrToInt(row->text(ChancesColumn)), SafeStrToInt(row->text(TimeColumn))});
    }
    // BitBtn21Click puts the resolved icon path into Edit5 before it calls Game(), so the path
    // taken here is the resolved one.
    game.IconFile = Edit5->text();
    return game;
}

void TForm24::HidePanels()
{
    for (QWidget* panel : Panels)
        panel->hide();
}

void TForm24::ShowPanel(int index)
{
    // Hiding first keeps two pages from being visible together and sharing the layout's height.
    HidePanels();
    Panels[static_cast<size_t>(index)]->show();
    // The forward button of each page in page order, so index must be 0 to 5. The last one is the
    // build button, as that page has no next page.
    QPushButton* const goesOn[] = {BitBtn3, BitBtn6, BitBtn10, BitBtn13, BitBtn17, BitBtn21};
    WizardPageShown({Panels.begin(), Panels.end()}, Panels[static_cast<size_t>(index)], goesOn[index]);
}

// Turns the entry of Cb3 into a style file that exists, or an empty string. Index 0, and -1 for no
// selection, give null.style; the last entry gives the file chosen by the user; the others are
// looked up by name.
QString TForm24::GetStylefile() const
{
    const QString folder = IncludeTrailingSlash(StubFolder);
    const int index = Cb3->currentIndex();
    auto existing = [](const QString& file) { return QFileInfo(file).isFile() ? file : QString(); };
    if (index <= 0)
        return existing(folder + QStringLiteral("null.style"));
    if (index == Cb3->count() - 1)
        return existing(OtherStyleFile);
    const QString name = Cb3->currentText() + QStringLiteral(".style");
    // The wizard's own folder is tried before the editor's, so a name present in both gives the
    // wizard's file.
    const QString ours = existing(folder + QString::fromUtf8("文字特效/") + name);
    if (!ours.isEmpty())
        return ours;
    const QString editor = EditorProgram();
    return editor.isEmpty() ? QString() : existing(QFileInfo(editor).absolutePath() + "/LayerStyle/" + name);
}

// Rebuilds the title layer from the controls. The steps depend on each other: the text is rendered
// first, the style is applied to the rendered layer, and the centring comes last because it needs
// the finished bitmap's size.
void TForm24::RefTextEff()
{
    TkdImageVcl& image = kdImg->Image;
    if (image.LayersCount < 2)
        return;
    // Starts from a fresh record, so fields not set below keep their initial values instead of
    // those of the previous title.
    TTextLayerRcd rec{};
    // A Chinese character can take more than one byte in the local encoding, so limiting the
    // characters alone would not limit the bytes. The copy below takes its length from the encoded
    // text, so the limit given here must fit rec.Text.
    const QByteArray text = EncodeLocalCut(Edit1->text().left(2000), 2000);
    std::memcpy(rec.Text, text.constData(), static_cast<size_t>(text.size()));
    rec.FontName.Set(Cb1->currentText().left(100));
    rec.Color = CorBox1->Selected();
    rec.Size = GetFontSizeEx(Cb2->currentText());
    rec.Bold = Ck2->isChecked() ? 1 : 0;
    rec.Italic = Ck3->isChecked() ? 1 : 0;
    rec.Underline = Ck4->isChecked() ? 1 : 0;
    rec.StrikeOut = Ck5->isChecked() ? 1 : 0;
    rec.Smooth = 3;
    image.Layers[1].TextInfo = rec;
    image.RenderTextLayer(1);
    // A new choice starts from no effect; the style file switches its own on.
    image.Layers[1].StyleOn.fill(false);
    const QString style = GetStylefile();
    // If the style file is missing or does not load, the title is shown plain, because the effects
    // were switched off just before.
    if (!style.isEmpty() && image.LoadLayerStyle(1, style))
        image.RefreshLayerEffects(1);
    if (image.Layers[1].Bitmap) {
        // A title 393 pixels wide gets Left = (593 - 393) / 2 = 100. One 693 wide gets -50, so it
        // runs over both edges equally.
        image.Layers[1].Left = (PreviewWidth - image.Layers[1].Bitmap->Width()) / 2;
        image.Layers[1].Top = (PreviewHeight - image.Layers[1].Bitmap->Height()) / 2;
    }
    image.ReDraw();
    kdImg->update();
}

// Cancelling the dialog keeps the earlier OtherStyleFile, and the last entry stays selected. The
// preview then uses that earlier file, or no effect if none was chosen yet.
void TForm24::Cb3Click()
{
    if (Cb3->currentIndex() == Cb3->count() - 1) {
        const QString file = ChooseOpenFile(QString::fromUtf8("Quorvel图层样式文件 (*.style)|*.style"),
                                            OtherStyleFile.endsWith(QLatin1String(".style")) ? OtherStyleFile : QString());
        if (!file.isEmpty())
            OtherStyleFile = file;
    }
    RefTextEff();
}

// Works on the layer as RefTextEff last drew it and returns an empty array when there is no title
// layer or a step fails. With no effect chosen, the layer's bitmap is taken directly, without
// flattening.
QByteArray TForm24::TitlePicture()
{
    TkdImageVcl& image = kdImg->Image;
    if (image.LayersCount < 2)
        return QByteArray();
    Bitmap title;
    if (Cb3->currentIndex() != 0) {
        // The title with its effects, flattened without the background. The
        // cut is made on a scratch document: the preview keeps its two layers,
        // so the title can still be edited and built again after a failed build.
        Bitmap flat;
        // Layer 0 is hidden just for the flattening, to keep the button colour out of the title.
        // It is shown again before the result is tested, so a failure does not leave the preview
        // without its background.
        image.Layers[0].Visible = false;
        const bool flattened = image.FlattenToBitmap(flat, false);
        image.Layers[0].Visible = true;
        if (!flattened)
            return QByteArray();
        TkdImageVcl scratch;
        // The flattened picture has the size of the whole document. Selecting by its alpha and
        // copying the selection trims it to the title.
        if (scratch.LoadFromBitmap(flat) && scratch.SelectFromLayerAlpha(0) && scratch.CopySelection(title))
            return WriteBmpStream(title);
        // Nothing visible to cut: the flattened title as it is.
        return flat.IsEmpty() ? QByteArray() : WriteBmpStream(flat);
    }
    if (!image.GetLayerBitmap32(1, 0, title))
        return QByteArray();
    return WriteBmpStream(title);
}

void TForm24::SetPicture(QLineEdit* edit, QLabel* preview, const QString& file)
{
    // The path is stored even when the picture cannot be read. The preview is then blank, and the
    // page's Next button refuses the file.
    edit->setText(file);
    const Bitmap picture = LoadSpotPicture(file);
    if (picture.IsEmpty()) {
        preview->setPixmap(QPixmap());
        return;
    }
    QImage shown = picture.ToQImage();
    // Only larger pictures are scaled: 800 x 400 becomes 320 x 160, while 100 x 50 stays as it is.
    if (shown.width() > PicturePreviewRoom.width() || shown.height() > PicturePreviewRoom.height())
        shown = shown.scaled(PicturePreviewRoom, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview->setPixmap(QPixmap::fromImage(shown));
}

void TForm24::ChoosePicture(QLineEdit* edit, QLabel* preview, const QString& start)
{
    const QString file =
        ChooseOpenFile(QString::fromUtf8("所有支持的格式|*.bmp;*.jpg;*.jpeg;*.gif;*.wmf;*.emf"), start);
    // Cancelling or a refused file leaves the earlier path and preview in place.
    if (!file.isEmpty() && AcceptChosenPicture(this, file))
        SetPicture(edit, preview, file);
}

void TForm24::BitBtn1Click()
{
    ChoosePicture(Edit2, Image1, Edit2->text());
}

void TForm24::BitBtn8Click()
{
    const QString backgrounds = IncludeTrailingSlash(StubFolder) + QString::fromUtf8("背景图");
    // The dialog starts in the background folder when there is one, otherwise at the current
    // picture. The chosen picture is used only while Ck1 is ticked, which this handler leaves
    // alone.
    ChoosePicture(Edit3, Image2, QFileInfo(backgrounds).isDir() ? backgrounds : Edit3->text());
}

void TForm24::BitBtn15Click()
{
    ChoosePicture(Edit4, Image3, Edit4->text());
}

void TForm24::BitBtn19Click()
{
    const QString file = ChooseOpenFile(QString::fromUtf8("图标文件|*.ico"),
                                        QFileInfo(Edit5->text()).isFile() ? Edit5->text() : QString());
    // Only the path is stored here; the icon is checked when the game is built.
    if (!file.isEmpty())
        Edit5->setText(file);
}

void TForm24::BitBtn6Click()
{
    // Loads the file again instead of relying on the preview, since the default picture may be
    // missing or a chosen one may have been deleted meanwhile. An existing file that does not
    // decode is refused too.
    if (!QFileInfo(Edit2->text()).isFile() || LoadSpotPicture(Edit2->text()).IsEmpty()) {
        ShowMessage(this, QString::fromUtf8("请首先设置正确的游戏开始图片位置！"), MsgIcon::Error);
        BitBtn1->setFocus();
        return;
    }
    ShowPanel(2);
}

void TForm24::BitBtn10Click()
{
    // The background is optional: with Ck1 unticked the page is passed whatever Edit3 holds.
    if (Ck1->isChecked() && (!QFileInfo(Edit3->text()).isFile() || LoadSpotPicture(Edit3->text()).IsEmpty())) {
        ShowMessage(this, QString::fromUtf8("请首先设置正确的背景图片位置！"), MsgIcon::Error);
        BitBtn8->setFocus();
        return;
    }
    ShowPanel(3);
}

void TForm24::BitBtn17Click()
{
    if (!QFileInfo(Edit4->text()).isFile() || LoadSpotPicture(Edit4->text()).IsEmpty()) {
        ShowMessage(this, QString::fromUtf8("请首先设置游戏结束图片！"), MsgIcon::Error);
        BitBtn15->setFocus();
        return;
    }
    // The rules text quotes the two picture names from the level page, so it is set anew on each
    // way forward to pick up changes made there. Giving both names to one arg call keeps a "%2"
    // typed in the first name from being replaced.
    Label26->setText(QString::fromUtf8("游戏玩法：在左边的“%1”中找出与右边的“%2”不同之处，在不同的地方点击鼠标左键。")
                         .arg(Edit6->text(), Edit7->text()));
    ShowPanel(5);
}

void TForm24::LV1SelectItem()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    const bool any = !selected.isEmpty();
    // With no row selected the editors are disabled, as there is nothing for them to change.
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2, SpinEdit3})
        spin->setEnabled(any);
    if (!any)
        return;
    // Loading the row's values must not write them back as typed.
    const QSignalBlocker block1(SpinEdit1);
    const QSignalBlocker block2(SpinEdit2);
    const QSignalBlocker block3(SpinEdit3);
    SpinEdit1->setValue(SafeStrToInt(selected.first()->text(DifferencesColumn)));
    SpinEdit2->setValue(SafeStrToInt(selected.first()->text(ChancesColumn)));
    SpinEdit3->setValue(SafeStrToInt(selected.first()->text(TimeColumn)));
}

// This and the two handlers below write the new value into the selected row's text, from which
// Game() reads it. LV1SelectItem blocks the signals while loading a row, so values it loads do not
// come through here.
void TForm24::SpinEdit1Change()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    if (!selected.isEmpty())
        selected.first()->setText(DifferencesColumn, QString::number(SpinEdit1->value()));
}

void TForm24::SpinEdit2Change()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    if (!selected.isEmpty())
        selected.first()->setText(ChancesColumn, QString::number(SpinEdit2->value()));
}

void TForm24::SpinEdit3Change()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    if (!selected.isEmpty())
        selected.first()->setText(TimeColumn, QString::number(SpinEdit3->value()) + QString::fromUtf8("秒"));
}

// The dialog works on a copy of the font, so cancelling leaves Fonts unchanged. The members of the
// new TSpotFont are given by position and must follow its declaration order.
void TForm24::FontButtonClick(int index)
{
    TSpotFont& font = Fonts[static_cast<size_t>(index)];
    TFontSettings settings;
    settings.Name = font.Name;
    settings.Size = font.PointSize;
    settings.Color = font.Color;
    settings.Bold = font.Bold;
    settings.Italic = font.Italic;
    settings.Underline = font.Underline;
    settings.StrikeOut = font.StrikeOut;
    if (!EditFontSettings(this, settings))
        return;
    font = TSpotFont{settings.Name, settings.Size, settings.Color, settings.Bold, settings.Italic,
                     settings.Underline, settings.StrikeOut};
}

// Runs the checks that can fail cheaply (icon, stub, levels) before asking for a file name, then
// encodes the pictures, writes the game and checks it. Each early return leaves the wizard open
// with its settings, so the user can correct them and try again.
void TForm24::BitBtn21Click()
{
    const QString icon = ResolveIconFile(Edit5->text(), StubFolder);
    if (icon.isEmpty()) {
        ShowMessage(this, QString::fromUtf8(SpotIconMissingText), MsgIcon::Error);
        BitBtn19->setFocus();
        return;
    }
    Edit5->setText(icon);
    if (!QFileInfo(IncludeTrailingSlash(StubFolder) + SpotStubLayout.StubName).isFile()) {
        ShowMessage(this, QString::fromUtf8(SpotStubMissingText), MsgIcon::Error);
        return;
    }
    TSpotGame game = Game();
    TSpotPackage package;
    package.StubFolder = StubFolder;
    package.Seed = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
    // Levels asking more differences than their photo holds are lowered
    // (and said so) before anything is written.
    if (!package.FitLevels(game)) {
        ShowMessage(this, package.ErrorText, MsgIcon::Error);
        return;
    }
    const QString filter = QString::fromUtf8("EXE 文件|*.exe");
    const QString fileName =
        TakeOutputName(this, TWriter::SpotGame, ChooseSaveFile(filter, QStringLiteral(".exe")), QStringLiteral(".exe"),
                       filter);
    // An empty name means no output file was settled on, so nothing is written and the warning
    // about lowered levels is not shown.
    if (fileName.isEmpty())
        return;
    if (!package.Warning.isEmpty())
        ShowMessage(this, package.Warning, MsgIcon::Warning);
    TSpotPictures pictures;
    pictures.Title = TitlePicture();
    pictures.Start = WriteBmpStream(LoadSpotPicture(Edit2->text()));
    // Without a background image the field stays empty, and the game goes by UseBackground and the
    // background colour.
    if (game.UseBackground)
        pictures.Background = WriteBmpStream(LoadSpotPicture(Edit3->text()));
    pictures.End = WriteBmpStream(LoadSpotPicture(Edit4->text()));
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar, so an empty
    // level list still gets a maximum of 1.
    Pb->setMaximum(std::max(1, static_cast<int>(game.Levels.size())));
    Pb->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // CheckExe runs only after MakeExe has succeeded, and a failure of either takes the same path
    // below.
    const bool made = package.MakeExe(fileName, game, pictures,
                                      [this](int done) {
                                          Pb->setValue(done);
                                          // Lets the bar repaint during the build. User input is
                                          // held back, so a second click on the build button
                                          // cannot start another build inside this one.
                                          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                      })
                      && package.CheckExe(fileName);
    // Restored before any message box opens, so the boxes do not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!made) {
        // The bar comes back to rest: no level of this game was written.
        Pb->setValue(0);
        if (!package.ErrorText.isEmpty())
            ShowPackageFailure(this, TWriter::SpotGame, package.Error, package.ErrorText);
        return;
    }
    ShowMessage(this, QString::fromUtf8(SpotDoneText), MsgIcon::Information);
    // Closes the wizard as accepted; this is reached only when the game was written and passed its
    // check.
    accept();
}
