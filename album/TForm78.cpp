/*
 * Marks every entry of the OpenGL driver list as switched off or on again by renaming its library
 * value, and offers the two operations in a small dialog. Both run through ForEachDriver, which
 * opens the driver keys one by one and hands each to a lambda. The registry is the only state
 * shared between runs: the dialog writes the suffix, and ApplyOpenGLAccelerationSwitch looks for
 * it when the program starts. It therefore has to run before OpenGL is first used.
 */
#include "album/TForm78.h"

#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kDll = QStringLiteral("Dll");
// Holds the untouched library name while a driver is off; its mere presence tells both commands
// that the driver has been processed.
const QString kBackup = QStringLiteral("QZ_BAK_DLL");
const QString kDisabledSuffix = QStringLiteral("_DISABLE");
// The subkey of the GL library every GL consumer of the program loads.
const QString kOurDriver = QStringLiteral("qzalbum");
const QString kOurLibrary = QStringLiteral("libGL.so.1");

const char* const kNoDriverText = "没找到OpenGL驱动程序。";

// The subkey names of the driver list; empty when it cannot be opened.
QStringList DriverNames()
{
    Registry registry(RegRoot::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(OpenGLDriversKey))
        return {};
    return registry.GetKeyNames();
}

// Runs change on each driver's key; false on the first write that fails.
template <typename Change>
bool ForEachDriver(QString& errorText, Change change)
{
    errorText.clear();
    const QStringList names = DriverNames();
    if (names.isEmpty()) {
        errorText = QString::fromUtf8(kNoDriverText);
        return false;
    }
    for (const QString& name : names) {
        Registry registry(RegRoot::HKEY_LOCAL_MACHINE);
        // A driver whose key cannot be opened is passed over and does not make the result false.
        if (!registry.OpenKey(OpenGLDriversKey + QLatin1Char('\\') + name, false))
            continue;
        if (!change(registry)) {
            // The text belongs to this iteration's registry object, so it is copied out before
            // returning. Drivers changed earlier in the loop stay changed; nothing is rolled back.
            errorText = registry.ErrorText;
            return false;
        }
    }
    return true;
}

} // namespace

void EnsureOpenGLDriverKey()
{
    // DriverNames is also empty when the list's key cannot be opened, so a missing list leads to
    // the creation below too.
    if (!DriverNames().isEmpty())
        return;
    Registry registry(RegRoot::HKEY_LOCAL_MACHINE);
    if (registry.OpenKey(OpenGLDriversKey + QLatin1Char('\\') + kOurDriver, true))
        registry.WriteString(kDll, kOurLibrary);
}

bool OpenGLAccelerationDisabled()
{
    for (const QString& name : DriverNames()) {
        Registry registry(RegRoot::HKEY_LOCAL_MACHINE);
        // One marked driver is enough. The suffix on the library name decides, not the backup
        // value.
        if (registry.OpenKeyReadOnly(OpenGLDriversKey + QLatin1Char('\\') + name)
            && registry.ReadString(kDll).endsWith(kDisabledSuffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void ApplyOpenGLAccelerationSwitch()
{
    // The variable is only ever set here, so a value the user put in the environment stays when no
    // driver is marked.
    if (OpenGLAccelerationDisabled())
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
}

bool DisableOpenGLDrivers(QString& errorText)
{
    return ForEachDriver(errorText, [](Registry& key) {
        // A driver switched off already keeps its one suffix.
        if (!key.ValueExists(kDll) || key.ValueExists(kBackup))
            return true;
        const QString dll = key.ReadString(kDll);
        // The backup is written first, so the original name is already stored when the library
        // value changes. Example: "libGL.so.1" is copied to the backup, then becomes
        // "libGL.so.1_DISABLE".
        return key.WriteString(kBackup, dll) && key.WriteString(kDll, dll + kDisabledSuffix);
    });
}

bool RestoreOpenGLDrivers(QString& errorText)
{
    return ForEachDriver(errorText, [](Registry& key) {
        if (!key.ValueExists(kDll) || !key.ValueExists(kBackup))
            return true;
        // The backup is deleted only after the name is back. If the deletion fails, both values
        // remain and a later restore simply repeats the same steps.
        return key.WriteString(kDll, key.ReadString(kBackup)) && key.DeleteValue(kBackup);
    });
}

TForm78::TForm78(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form78"));
    setWindowTitle(QStringLiteral("禁用/恢复OpenGL硬件加速"));

    Button1 = new QPushButton(QStringLiteral("禁用OpenGL硬件加速"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("恢复OpenGL硬件加速"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral(
        "一些非官方的或为旧系统编写的显卡驱动程序的OpenGL功能有缺陷，会使OpenGL程序无法正常运行。\r\n"
        "禁用OpenGL硬件加速后，OpenGL程序将以软件模式运行（速度较慢，但可以正常显示），下次启动本软件时生效。\r\n"
        "更好的办法是安装显卡厂商的官方驱动程序。\r\n"
        "禁用后可以随时通过同一菜单命令恢复OpenGL硬件加速。"));
    Button3 = new QPushButton(QStringLiteral("关闭窗口(&C)"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Button3, 0, Qt::AlignRight);

    connect(Button1, &QPushButton::clicked, this, &TForm78::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm78::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm78::Button1Click()
{
    QString errorText;
    if (!DisableOpenGLDrivers(errorText)) {
        ShowMessage(this, errorText, MsgIcon::Error);
        return;
    }
    // Also shown when every driver was already off, since skipped drivers count as success.
    ShowMessage(this, QStringLiteral("OpenGL硬件加速已被禁用。"), MsgIcon::Information);
}

void TForm78::Button2Click()
{
    QString errorText;
    if (!RestoreOpenGLDrivers(errorText)) {
        ShowMessage(this, errorText, MsgIcon::Error);
        return;
    }
    ShowMessage(this, QStringLiteral("OpenGL硬件加速已恢复。"), MsgIcon::Information);
}
