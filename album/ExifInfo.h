#pragma once
// Reads the EXIF block of a JPEG file as soon as its file name is set, and
// offers the values as text and numbers. The photo import takes the shooting
// date from DateTimeOriginal ("YYYY:MM:DD HH:MM:SS", exactly as stored).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// A rational value: its text "numerator/denominator" and, when the denominator
// is not 0, the quotient.
struct TExifRational {
    QString Text;
    double Value = 0;
};

class TExifInfo {
public:
    // Setting the name reads the file; every result is cleared first.
    void SetImageFileName(const QString& fileName);
    // The same from the file's bytes when they are at hand already: the file
    // is not opened again.
    void SetImageBytes(const QString& fileName, const QByteArray& bytes);

    int SearchRange = 32;  // how far into the file the APP1 marker may start
    std::function<void()> OnReadError;  // fired when the file has no EXIF block
    bool HasExif() const { return hasExif; }

    // IFD0 is index 0, the thumbnail IFD index 1.
    int ImageWidth = 0;
    int ImageLength = 0;
    int Compression = 0;
    QString CompressionText;
    int PhotometricInterpretation = 0;
    QString PhotometricText;
    QString ImageDescription;
    QString Make;
    QString Model;
    int Orientation[2] = {0, 0};
    int SamplesPerPixel = 0;
    TExifRational XResolution[2];
    TExifRational YResolution[2];
    int PlanarConfiguration = 0;
    int ResolutionUnit[2] = {0, 0};
    QString ResolutionUnitText[2];
    QString Software;
    QString DateTime;
    int JpegIFOffset = 0;
    int JpegIFByteCount = 0;
    int RelatedImageWidth = 0;
    int RelatedImageLength = 0;
    bool InteroperabilityThumbnail = false;  // the interoperability index was "THM"
    QString Copyright;
    TExifRational ExposureTime;
    TExifRational FNumber;
    int ExposureProgram = 0;
    QString ExposureProgramText;
    int ISOSpeedRatings = 0;
    QString ExifVersion;
    QString DateTimeOriginal;
    QString DateTimeDigitized;
    TExifRational CompressedBitsPerPixel;
    TExifRational ShutterSpeedValue;
    TExifRational ApertureValue;
    TExifRational BrightnessValue;
    TExifRational ExposureBiasValue;
    TExifRational MaxApertureValue;
    double SubjectDistance = 0;
    int MeteringMode = 0;
    QString MeteringModeText;
    int LightSource = 0;
    QString LightSourceText;
    int Flash = 0;
    QString FlashText;
    TExifRational FocalLength;
    int MakerNoteOffset = 0;  // absolute file offset of the maker note's data
    QStringList UserComments;
    QString SubSecTime;
    QString SubSecTimeOriginal;
    QString SubSecTimeDigitized;
    QString FlashpixVersion;
    int ColorSpace = 0;
    QString ColorSpaceText;
    int PixelXDimension = 0;
    int PixelYDimension = 0;
    QString RelatedSoundFile;
    TExifRational FocalPlaneXResolution;
    TExifRational FocalPlaneYResolution;
    int FocalPlaneResolutionUnit = 0;
    QString FocalPlaneResolutionUnitText;
    int ExposureIndex = 0;
    int SensingMethod = 0;
    QString SensingMethodText;

private:
    void Clear();
    // Reads the EXIF block of the file's content in file (opened here).
    void ReadFrom(const QString& name, QIODevice& file);
    bool Read(QIODevice& file);
    struct Value;
    void Store(int tag, const Value& value, bool thumbnailIfd);

    QString fileName;
    bool hasExif = false;
};
