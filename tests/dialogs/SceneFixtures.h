#pragma once
// Scene files the dialogs' tests share.
#include "tests/TestSupport.h"
#include "tools/SceneFileWriter.h"

#include <QString>

#include <gtest/gtest.h>

// A scene of a photo slot showing album photo 3 by default and two 3D texts;
// its placement point 4 ("Bottom") at (0.5, -0.25, 0).
inline QString SlotAndTextsScene(const QString& path)
{
    TSceneFileSpec spec = NewSceneSpec();
    spec.Header.PlacementPoints[4][0] = 0.5f;
    spec.Header.PlacementPoints[4][1] = -0.25f;
    TSceneObjectSpec slot = NewObjectSpec("photo@4x3");
    AddSquare(slot, -20, 10, 20, 40);
    slot.Record.Textured = 1;
    slot.SourceKind = 1003;
    spec.Objects.push_back(slot);
    for (const char* line : {"Hello", "World"}) {
        TSceneObjectSpec text = NewObjectSpec(line);
        text.Record.IsText = 1;
        SetField(text.Record.Text, sizeof text.Record.Text, QByteArray(line));
        text.Record.TextLength = 5;
        text.Record.Extrusion = 0.5f;
        SetField(text.Record.FontName, sizeof text.Record.FontName, QByteArray("Sans"));
        text.Record.FontStyle = 1;
        spec.Objects.push_back(text);
    }
    EXPECT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));
    return path;
}

// A scene of one lit white 3D text "III" (font "Sans") across the middle,
// playing 10 s.
inline QString OneTextScene(const QString& path)
{
    TSceneFileSpec spec = NewSceneSpec(10000);
    TSceneObjectSpec text = NewObjectSpec("caption");
    text.Record.IsText = 1;
    text.Record.Lit = 1;   // the text takes its material's colour
    text.Record.CullFace = 0;
    SetField(text.Record.Text, sizeof text.Record.Text, QByteArray("III"));
    text.Record.TextLength = 3;
    text.Record.Extrusion = 0.2f;
    SetField(text.Record.FontName, sizeof text.Record.FontName, QByteArray("Sans"));
    for (float& axis : text.Record.BaseTransform.Scale)
        axis = 40;   // glyphs of one unit: a sixth of the view's height
    spec.Objects = {text};
    EXPECT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));
    return path;
}
