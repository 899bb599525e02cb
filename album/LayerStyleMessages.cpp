#include "album/LayerStyleMessages.h"

#include "imaging/kdImageVcl.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void InstallLayerStyleMessages()
{
    SetLayerStyleMessageHook([](const QString& text) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        if (QThread::currentThread() == app->thread())
            ShowMessage(nullptr, text, MsgIcon::Error);
        else
            QMetaObject::invokeMethod(app, [text] { ShowMessage(nullptr, text, MsgIcon::Error); }, Qt::QueuedConnection);
    });
}
