#include "dialogmodels/SprinkleKeyStates.h"

#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "platform/FileBytes.h"
#include "platform/WriteFailure.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

TSprinkleStateRcd& Slot(TSprinkleDialogResult& d, int slot)
{
    // The index is not checked here; callers pass a slot below StateCount or MaxAddedStates, or
    // InitialStateSlot.
    return d.States[static_cast<std::size_t>(slot)];
}

const TSprinkleStateRcd& Slot(const TSprinkleDialogResult& d, int slot)
{
    return d.States[static_cast<std::size_t>(slot)];
}

// The selected line when it is an added state's (1..StateCount), else 0.
int SelectedAddedLine(const TSprinkleDialogResult& d)
{
    // ComboBox5 is -1 after a removal or a load, which gives 0 here just as the initial line does.
    return d.ComboBox5 >= 1 && d.ComboBox5 <= d.StateCount ? d.ComboBox5 : 0;
}

QString LineOfSlot(const TSprinkleDialogResult& d, int line)
{
    const int slot = StateSlotOfLine(line);
    const TSprinkleStateRcd& s = Slot(d, slot);
    return StateLineText(s, slot == InitialStateSlot, SecondsText(s._Time));
}

void SetLine(TSprinkleDialogResult& d, int line, const QString& text)
{
    // Fills a list that is too short with empty lines, so that the index written below exists.
    while (d.ComboBox5Lines.size() <= line)
        d.ComboBox5Lines.append(QString());
    d.ComboBox5Lines[line] = text;
}

} // namespace

QString StateLimitMessage()
{
    return QStringLiteral("Each ornament temporarily only add up to 30 different states.");
}

QString ScaleAllStatesQuestion()
{
    return QStringLiteral("Comprising a plurality of different decorative state whether this scaling operation is "
                          "applied to all states?");
}

int StateSlotOfLine(int line)
{
    return line <= 0 ? InitialStateSlot : line - 1;
}

TSprinkleStateRcd CurrentStateValues(const TSprinkleDialogResult& d)
{
    TSprinkleStateRcd s{};
    s._Alpha = d.SpinEdit[4];
    s._XRc = d.SpinEdit[5];
    s._YRc = d.SpinEdit[6];
    s._ZRc = d.SpinEdit[7];
    s._ScaleX = d.CurScaleX;
    s._ScaleY = d.CurScaleY;
    // Despite their names, _PosX holds the number of the position choice and _PosY both custom
    // coordinates packed into one value.
    s._PosX = d.CCB;
    s._PosY = PackPos(d.CustomPosX, d.CustomPosY);
    return s;
}

QString StoreCurrentState(TSprinkleDialogResult& d, int& line)
{
    line = d.ComboBox5 > 0 && d.ComboBox5 <= d.StateCount ? d.ComboBox5 : 0;
    const int slot = StateSlotOfLine(line);
    TSprinkleStateRcd& s = Slot(d, slot);
    const TSprinkleStateRcd now = CurrentStateValues(d);
    // Copied field by field because the slot's _Time and _Tween must survive; assigning the whole
    // record would set them to zero.
    s._Alpha = now._Alpha;
    s._XRc = now._XRc;
    s._YRc = now._YRc;
    s._ZRc = now._ZRc;
    s._ScaleX = now._ScaleX;
    s._ScaleY = now._ScaleY;
    s._PosX = now._PosX;
    s._PosY = now._PosY;
    return LineOfSlot(d, line);
}

void LoadSelectedState(TSprinkleDialogResult& d)
{
    const int line = d.ComboBox5 > 0 && d.ComboBox5 <= d.StateCount ? d.ComboBox5 : 0;
    const TSprinkleStateRcd& s = Slot(d, StateSlotOfLine(line));
    d.SpinEdit[4] = s._Alpha;
    d.SpinEdit[5] = s._XRc;
    d.SpinEdit[6] = s._YRc;
    d.SpinEdit[7] = s._ZRc;
    d.CurScaleX = s._ScaleX;
    d.CurScaleY = s._ScaleY;
    d.CCB = s._PosX;
    // The packed coordinates are thousandths, so 250 returns to the dialog as 0.25.
    const TPackedPos pos = UnpackPos(s._PosY);
    d.CustomPosX = pos.X / 1000.0;
    d.CustomPosY = pos.Y / 1000.0;
}

bool AddState(TSprinkleDialogResult& d, const QString& secondsText, bool tween, QString& errorText)
{
    if (d.StateCount >= MaxAddedStates) {
        errorText = StateLimitMessage();
        return false;
    }
    int ms = 0;
    const QString text = secondsText;
    // The time is parsed before anything is written, so a bad text leaves states, lines and
    // selection as they were.
    if (!SecondsTextsToMs({{&text, &ms}}, errorText))
        return false;
    TSprinkleStateRcd s = CurrentStateValues(d);
    s._Time = ms;
    s._Tween = tween ? 1 : 0;
    // StateCount is the first free slot while it is not yet raised. With two states the new one
    // goes to slot 2, the count becomes 3, and its line is number 3.
    Slot(d, d.StateCount) = s;
    ++d.StateCount;
    if (d.ComboBox5Lines.isEmpty())
        d.ComboBox5Lines.append(StateLineText(Slot(d, InitialStateSlot), true));
    // Lines past the states (left by a list the caller filled) give way.
    while (d.ComboBox5Lines.size() > d.StateCount)
        d.ComboBox5Lines.removeLast();
    d.ComboBox5Lines.append(StateLineText(s, false, secondsText.trimmed()));
    d.ComboBox5 = d.StateCount;
    return true;
}

bool RemoveSelectedState(TSprinkleDialogResult& d)
{
    const int line = SelectedAddedLine(d);
    if (line == 0)
        return false;
    for (int slot = line - 1; slot + 1 < d.StateCount; ++slot)
        Slot(d, slot) = Slot(d, slot + 1);
    --d.StateCount;
    // DzztsBytes writes the slots past the count as well, so without this the last state would
    // remain in saved files as a leftover.
    Slot(d, d.StateCount) = TSprinkleStateRcd{};
    if (line < d.ComboBox5Lines.size())
        d.ComboBox5Lines.removeAt(line);
    d.ComboBox5 = -1;
    return true;
}

bool SelectedStateTime(const TSprinkleDialogResult& d, QString& secondsText, bool& tween)
{
    const int line = SelectedAddedLine(d);
    if (line == 0)
        return false;
    const TSprinkleStateRcd& s = Slot(d, line - 1);
    secondsText = SecondsText(s._Time);
    tween = s._Tween != 0;
    return true;
}

bool RetimeSelectedState(TSprinkleDialogResult& d, const QString& secondsText, bool tween, QString& errorText)
{
    const int line = SelectedAddedLine(d);
    if (line == 0)
        return false;
    int ms = 0;
    const QString text = secondsText;
    // Parsed first, so that a failure leaves the slot and its line alone.
    if (!SecondsTextsToMs({{&text, &ms}}, errorText))
        return false;
    TSprinkleStateRcd& s = Slot(d, line - 1);
    s._Time = ms;
    s._Tween = tween ? 1 : 0;
    SetLine(d, line, LineOfSlot(d, line));
    return true;
}

void UpdateSelectedState(TSprinkleDialogResult& d)
{
    int line = 0;
    SetLine(d, 0, d.ComboBox5Lines.value(0));
    // StoreCurrentState changes the slot only and reports which line it belongs to; the list shows
    // the new text once it is set here.
    const QString text = StoreCurrentState(d, line);
    SetLine(d, line, text);
}

void ScaleAddedStates(TSprinkleDialogResult& d, double fx, double fy)
{
    // The initial state in its own slot is left out, and so are the current factors CurScaleX and
    // CurScaleY.
    for (int k = 0; k < d.StateCount; ++k) {
        Slot(d, k)._ScaleX = static_cast<float>(Slot(d, k)._ScaleX * fx);
        Slot(d, k)._ScaleY = static_cast<float>(Slot(d, k)._ScaleY * fy);
    }
}

QByteArray DzztsBytes(const TSprinkleDialogResult& d)
{
    TDzztsFile file{};
    file.Magic = DzztsMagic;
    file.Version = DzztsVersion;
    // Clamped so that the count written is one LoadDZZTS accepts.
    file.Count = std::clamp(d.StateCount, 0, MaxAddedStates);
    for (int k = 0; k < MaxAddedStates; ++k)
        file.Slots[k] = Slot(d, k);
    return QByteArray(reinterpret_cast<const char*>(&file), sizeof file);
}

bool SaveDZZTs(const TSprinkleDialogResult& d, const QString& fileName, QString& errorText)
{
    return SaveWholeFile(fileName, DzztsBytes(d), errorText);
}

bool LoadDZZTS(TSprinkleDialogResult& d, const QString& fileName, QString& errorText)
{
    QByteArray bytes;
    const FileBytesResult read = ReadFileBytes(fileName, static_cast<qint64>(sizeof(TDzztsFile)), bytes);
    // The size has to match exactly before the bytes are copied into the record below. Every check
    // up to the count comes before the first write to d, which is what keeps d unchanged on
    // failure.
    if (read != FileBytesResult::Read || bytes.size() != static_cast<qsizetype>(sizeof(TDzztsFile))) {
        errorText = read == FileBytesResult::Missing
                        ? QStringLiteral("The file does not exist: ") + fileName
                        : QStringLiteral("Not a state list file (it must be 1,448 bytes long): ") + fileName;
        return false;
    }
    TDzztsFile file{};
    std::memcpy(&file, bytes.constData(), sizeof file);
    if (file.Magic != DzztsMagic || file.Version != DzztsVersion) {
        errorText = QStringLiteral("Not a state list file of this version: ") + fileName;
        return false;
    }
    if (file.Count < 0 || file.Count > MaxAddedStates) {
        errorText = QStringLiteral("The state list file holds a count out of range: ") + fileName;
        return false;
    }
    for (int k = 0; k < MaxAddedStates; ++k)
        Slot(d, k) = file.Slots[k];
    d.StateCount = file.Count;
    const QString initial = d.ComboBox5Lines.value(0, StateLineText(Slot(d, InitialStateSlot), true));
    d.ComboBox5Lines = {initial};
    for (int line = 1; line <= d.StateCount; ++line)
        d.ComboBox5Lines.append(LineOfSlot(d, line));
    d.ComboBox5 = -1;
    return true;
}
