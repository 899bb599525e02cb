/*
 * Draws scene icons and previews from picture files in the material folder, always returning an
 * image to show. Each public function fills its image first and then paints the file's picture
 * over it, so a picture that cannot be read leaves the plain fill. An icon whose file is absent
 * gets a text label instead.
 */
#include "scenes/SceneIcons.h"

#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "enhanced/SceneMaterial.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace {

// The picture of a material file read at the size it is drawn, or a null image.
QImage ReadMaterialPicture(const QString& programFolder, const QString& relative, QSize drawn)
{
    const QString file = ResolveMaterialPath(programFolder, relative);
    QImage picture;
    // Both failures give a null image, which the callers test before painting.
    if (!QFileInfo(file).isFile() || !ReadChosenPicture(file, DrawnAt(drawn), picture))
        return {};
    return picture;
}

bool MaterialExists(const QString& programFolder, const QString& relative)
{
    return QFileInfo(ResolveMaterialPath(programFolder, relative)).isFile();
}

} // namespace

QImage DrawSceneIcon(int index, const QString& programFolder)
{
    QImage icon(SceneIconSize, SceneIconSize, QImage::Format_RGB32);
    icon.fill(Qt::white);
    const QString relative = index == -1
        ? QStringLiteral("templet\\SimpleTemplate-1.jpg")
        : QStringLiteral("scene\\icon\\%1.jpg").arg(index);
    QPainter painter(&icon);
    // Existence is tested apart from reading, so the label stands only for an absent file and not
    // for a damaged one.
    if (MaterialExists(programFolder, relative)) {
        const QImage picture = ReadMaterialPicture(programFolder, relative, icon.size());
        if (!picture.isNull())
            painter.drawImage(icon.rect(), picture);
        return icon;
    }
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(index == -1 ? 28 : 20);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(icon.rect(), Qt::AlignCenter, QStringLiteral("Scene %1").arg(index));
    return icon;
}

QImage LoadScenePreview(int index, const QString& programFolder, QSize size)
{
    // At least 1 x 1, because a QImage with an empty size is null and could not be filled or
    // painted.
    QImage preview(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // The palette needs a GUI application; without one a fixed light grey is used.
    const QColor face = qGuiApp ? QGuiApplication::palette().color(QPalette::Button) : QColor(0xF0, 0xF0, 0xF0);
    preview.fill(face);
    if (index < 1 || index > 37)
        return preview;
    const QImage picture =
        ReadMaterialPicture(programFolder, QStringLiteral("scene\\preview\\%1.jpg").arg(index), preview.size());
    if (!picture.isNull()) {
        QPainter painter(&preview);
        painter.drawImage(preview.rect(), picture);
    }
    return preview;
}
