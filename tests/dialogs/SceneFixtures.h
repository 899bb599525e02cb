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

// A lit white 3D text "III" (font "Sans") of glyphs `size` units high.
inline TSceneObjectSpec WhiteTextObject(float size)
{
    TSceneObjectSpec text = NewObjectSpec("caption");
    text.Record.IsText = 1;
    text.Record.Lit = 1;   // the text takes its material's colour
    text.Record.CullFace = 0;
    SetField(text.Record.Text, sizeof text.Record.Text, QByteArray("III"));
    text.Record.TextLength = 3;
    text.Record.Extrusion = 0.2f;
    SetField(text.Record.FontName, sizeof text.Record.FontName, QByteArray("Sans"));
    for (float& axis : text.Record.BaseTransform.Scale)
        axis = size;
    return text;
}

// A scene of one lit white 3D text "III" (font "Sans") across the middle,
// playing 10 s; its glyphs are 40 units high.
inline QString OneTextScene(const QString& path)
{
    TSceneFileSpec spec = NewSceneSpec(10000);
    spec.Objects = {WhiteTextObject(40)};
    EXPECT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));
    return path;
}

// A scene of one lit white 3D text "III" (font "Sans") 20 units high below
// the middle and, above it, a 4:3 photo slot of 20 x 15 units showing album
// photo 2, playing 60 s. Its point for "Bottom" lies 10 units left of and 10
// units below its origin, so that a position choice moves it visibly.
inline QString TextAndPhotoScene(const QString& path)
{
    TSceneFileSpec spec = NewSceneSpec(60000);
    spec.Header.PlacementPoints[4][0] = -10.0f;
    spec.Header.PlacementPoints[4][1] = -10.0f;
    TSceneObjectSpec slot = NewObjectSpec("photo@4x3");
    AddSquare(slot, -10, 30, 10, 45);
    slot.Record.Textured = 1;
    slot.Record.CullFace = 0;
    slot.SourceKind = 1002;
    spec.Objects = {WhiteTextObject(20), slot};
    EXPECT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));
    return path;
}
