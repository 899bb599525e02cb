#pragma once
// "Textures": assigns album photos to the photo slots of a 3D scene. Each
// row of ListView1 is a slot with the chosen photo's caption; the floating
// "Select photo" button at the selected row opens the photo picker ListView2.
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QStringList>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QListWidgetItem;

class TForm95 : public QDialog {
    Q_OBJECT
public:
    // The album's photos: captions and thumbnails (icons may be fewer).
    TForm95(const QStringList& photoCaptions, const QList<QIcon>& photoIcons, QWidget* owner = nullptr);

    QTreeWidget* ListView1;     // "3D Object", "Mapping photos"
    QListWidget* ListView2;     // the photo picker, hidden until asked
    QPushButton* Button1;       // "Select photo"
    QPushButton *BitBtn1, *BitBtn2;

    // Adds a slot row showing album photo photoIndex (taken modulo the photo
    // count; no photo caption when the album has none).
    void AddSlot(const QString& name, int photoIndex);
    // The photo of slot row (its sub-item image); -1 for no such row.
    int SlotPhoto(int row) const;

    // ---- Handlers
    void ListView1SelectItem();
    // Hides the button and the picker when the selected row is out of view,
    // else places the button at that row.
    void ListView1CustomDraw();
    void Button1Click();
    void ListView2SelectItem();
    void ListView2Click(QListWidgetItem* item);
    void FormClick();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTreeWidgetItem* SelectedRow() const;
    void PlaceButton(QTreeWidgetItem* row);
    void Choose(QListWidgetItem* item);
};

struct TAddSceneRcd;
// Runs the dialog over the photo slots of the start (tag 1) or end (tag 2)
// animation's additional scene; on OK every slot is marked chosen with its
// photo. False when cancelled.
bool RunAddScenePhotoDialog(QWidget* owner, TAddSceneRcd& record, const QStringList& photoCaptions,
                            const QList<QIcon>& photoIcons);
