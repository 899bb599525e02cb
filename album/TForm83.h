#pragma once
// The temporary folder dialog: the folder for temporary files, the free space
// where it lies, and a search of the local volumes for the one with the most
// free space.
#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// A mounted local volume the user can write to.
struct FixedVolume {
    QString Root;             // its mount point, without a trailing "/" (except "/")
    std::int64_t FreeBytes;
};

// The mounted, ready, read-write volumes on real local file systems (no
// pseudo, memory or network file systems).
QList<FixedVolume> ListFixedVolumes();
// Largest free space first: each position takes every later entry that has
// more free space than it.
void SortVolumesByFree(QList<FixedVolume>& volumes);

class TForm83 : public QDialog {
    Q_OBJECT
public:
    explicit TForm83(QWidget* owner = nullptr);

    QLabel* Label1;           // "Path:"
    QLineEdit* Edit1;
    QPushButton* Button1;     // "&Browse for folder location..."
    QPushButton* Button2;     // "&Automatic search for the best location"
    QLabel* StaticText1;      // the free-space line
    QPushButton* BitBtn1;     // "&Ok"
    QPushButton* BitBtn2;     // "&Cancel"

    // Free bytes where a path lies; tests put their own volumes here.
    std::function<std::int64_t(const QString& path)> PathFree;
    // The volumes the search looks at; by default ListFixedVolumes.
    std::function<QList<FixedVolume>()> Volumes;

    void UpdateFreeSpace();
    void Button1Click();
    void Button2Click();
    void BitBtn1Click();
    // The search over the given volumes.
    void SearchBestLocation(QList<FixedVolume> volumes);
};
