/*
 * Maps an effect id to the routine name, axes, fade and parameter kind that the tests expect for
 * it. Runs() lays the routines end to end, so a routine's first id is the sum of the counts before
 * it. DecodeEffectId() walks that list to the run holding the id and uses the position inside the
 * run to pick a flag string. The run's length selects the flag table, while fixed id limits settle
 * the fade and the parameter kind.
 */
#pragma once
// The effect ids decoded from the list of routines and the two flag tables,
// written out here apart from the engine's own table, so that tests can check
// the engine against it.
#include "gl/EffectTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The routines in id order with the number of ids each serves.
struct IdRun {
    const char* Name;
    int Ids;
};

// Built on the first call and shared afterwards. The order is the id order, so inserting or
// resizing a run shifts the ids of the runs behind it.
inline const std::vector<IdRun>& Runs()
{
    static const std::vector<IdRun> runs = [] {
        std::vector<IdRun> r;
        // 27 single ids, 0 to 26.
        for (const char* name :
             {"EffectFade", "EffectFadeFromFar", "EffectFadeFromNear", "EffectFadeLeftFar", "EffectFadeRightFar",
              "EffectFadeTopFar", "EffectFadeBottomFar", "EffectFadeTopLeftFar", "EffectFadeBottomLeftFar",
              "EffectFadeTopRightFar", "EffectFadeBottomRightFar", "EffectFadeLeftNear", "EffectFadeRightNear",
              "EffectFadeTopNear", "EffectFadeBottomNear", "EffectFadeTopLeftNear", "EffectFadeBottomLeftNear",
              "EffectFadeTopRightNear", "EffectFadeBottomRightNear", "EffectFadeLeft", "EffectFadeRight",
              "EffectFadeTop", "EffectFadeBottom", "EffectFadeTopLeft", "EffectFadeBottomLeft", "EffectFadeTopRight",
              "EffectFadeBottomRight"})
            r.push_back({name, 1});
        // Nine runs of seven, ids 27 to 89.
        for (const char* name : {"EffectSpinFromFar", "EffectSpinLeft", "EffectSpinRight", "EffectSpinTop",
                                 "EffectSpinBottom", "EffectSpinTopLeft", "EffectSpinBottomLeft", "EffectSpinTopRight",
                                 "EffectSpinBottomRight"})
            r.push_back({name, 7});
        // 17 single ids, 90 to 106.
        for (const char* name :
             {"EffectMoveFromFar", "EffectMoveLeftFar", "EffectMoveRightFar", "EffectMoveTopFar", "EffectMoveBottomFar",
              "EffectMoveTopLeftFar", "EffectMoveBottomLeftFar", "EffectMoveTopRightFar", "EffectMoveBottomRightFar",
              "EffectMoveLeft", "EffectMoveRight", "EffectMoveTop", "EffectMoveBottom", "EffectMoveTopLeft",
              "EffectMoveBottomLeft", "EffectMoveTopRight", "EffectMoveBottomRight"})
            r.push_back({name, 1});
        // Nine runs of seven again, ids 107 to 169.
        for (const char* name :
             {"EffectSpinMoveFromFar", "EffectSpinMoveLeftFar", "EffectSpinMoveRightFar", "EffectSpinMoveTopFar",
              "EffectSpinMoveBottomFar", "EffectSpinMoveTopLeftFar", "EffectSpinMoveBottomLeftFar",
              "EffectSpinMoveTopRightFar", "EffectSpinMoveBottomRightFar"})
            r.push_back({name, 7});
        // Fifteen runs of sixteen, ids 170 to 409.
        for (const char* name :
             {"EffectStretchH", "EffectStretchV", "EffectSpreadH", "EffectSpreadV", "EffectWipeFromLeft",
              "EffectWipeFromRight", "EffectWipeFromTop", "EffectWipeFromBottom", "EffectHorzMerge",
              "EffectHorzMergeMirror", "EffectUpDownMerge", "EffectUpDownMergeMirror", "EffectVertMerge",
              "EffectVertMergeMirror", "EffectLeftRightMerge"})
            r.push_back({name, 16});
        // Counts differ from run to run here: 3 * 16 + 7 * 14 = 146 ids, 410 to 555.
        r.insert(r.end(), {{"EffectHalvesMerge", 14},
                           {"EffectFourWayMerge", 16},
                           {"EffectFourWayMergeCross", 14},
                           {"EffectFourWayMergeCross2", 14},
                           {"EffectPinwheelMerge", 16},
                           {"EffectPinwheelMergeCross", 14},
                           {"EffectPinwheelMergeCross2", 14},
                           {"EffectPinwheelMerge2", 16},
                           {"EffectPinwheelMerge2Cross", 14},
                           {"EffectPinwheelMerge2Cross2", 14}});
        return r;
    }();
    return runs;
}

// The flag tables as written: "F" fade, then the axes.
inline const char* const SevenRun[7] = {"X", "Y", "Z", "XY", "XZ", "YZ", "XYZ"};
// Positions 0 to 7 fade and 8 to 15 repeat the same axes without fading, which leaves position 8
// empty.
inline const char* const SixteenRun[16] = {"F", "FX", "FY", "FZ", "FXY", "FXZ", "FYZ", "FXYZ",
                                    "",  "X",  "Y",  "Z",  "XY",  "XZ",  "YZ",  "XYZ"};
// The order of the sixteen without its two entries that have no axis, so positions 0 to 6 fade and
// 7 to 13 do not.
inline const char* const FourteenRun[14] = {"FX", "FY", "FZ", "FXY", "FXZ", "FYZ", "FXYZ",
                                     "X",  "Y",  "Z",  "XY",  "XZ", "YZ",  "XYZ"};

struct EffectIdBand {
    std::string Name;
    bool X = false, Y = false, Z = false, Fade = false;
    TPicEffectParams Params = TPicEffectParams::Plain;
};

// Id 171, for example: the runs before EffectStretchH add up to 170, so the position is 1 and the
// flags are "FX", a fading turn about X. Ids are expected from 0 up.
inline EffectIdBand DecodeEffectId(int id)
{
    int first = 0;
    for (const IdRun& run : Runs()) {
        if (id < first + run.Ids) {
            const int r = id - first;
            EffectIdBand e;
            e.Name = run.Name;
            std::string flags;
            if (run.Ids == 7)
                flags = SevenRun[r];
            else if (run.Ids == 16)
                flags = SixteenRun[r];
            else if (run.Ids == 14)
                flags = FourteenRun[r];
            // A single-id run leaves the string empty and so turns about no axis.
            e.X = flags.find('X') != std::string::npos;
            e.Y = flags.find('Y') != std::string::npos;
            e.Z = flags.find('Z') != std::string::npos;
            // Below 170 the flag strings carry no "F", so the fade has to come from the id itself.
            if (id < 90)
                e.Fade = true;  // the routines of these ids always fade
            else if (id < 170)
                e.Fade = false;  // and these never
            else
                e.Fade = flags.find('F') != std::string::npos;
            e.Params = id >= 170 ? TPicEffectParams::RotationFade
                       : run.Ids == 7 ? TPicEffectParams::Rotation
                                      : TPicEffectParams::Plain;
            return e;
        }
        first += run.Ids;
    }
    // ADD_FAILURE records the failure without returning, so it works in a function that returns a
    // value; the caller then gets a band with an empty name.
    ADD_FAILURE() << "the decoding has no id " << id;
    return {};
}
