// Drawing one frame of a 3D scene: the keyframe tracks step on the scene
// clock, then the objects are drawn layer by layer.
#include "gl/GlyphOutlines.h"
#include "gl/SceneGL.h"

#include <algorithm>
#include <cmath>

namespace {

// Moves each of the N floats the fraction t of the way from c to k, in place: 10 toward 20 at t
// 0.25 gives 12.5. Nothing is clamped, so this form suits positions, angles and scales, which may
// be negative.
template <std::size_t N>
void Toward(float (&c)[N], const float (&k)[N], float t)
{
    for (std::size_t i = 0; i < N; ++i)
        c[i] += (k[i] - c[i]) * t;
}
void Toward(TGLColor& c, const TGLColor& k, float t, float lo, float hi)
{
    for (std::size_t i = 0; i < 4; ++i)
        c[i] = std::clamp(c[i] + (k[i] - c[i]) * t, lo, hi);
}

// The key step of every track: S moves from the previous state toward the
// current key while the key runs, takes the key's state when it has ended, and
// the track moves on to its next key (or loops, or stays on its last).
template <class K, class S, class StateOf, class Move>
S KeyStep(TKeyTrack<K>& track, const S& base, std::int32_t sceneMs, StateOf stateOf, Move move)
{
    // The subtraction is unsigned, so the difference stays right when the clock wraps. A scene
    // time before KeyStartMs becomes a huge elapsed time, and the key then counts as ended.
    const std::uint32_t elapsed = static_cast<std::uint32_t>(sceneMs) - static_cast<std::uint32_t>(track.KeyStartMs);
    const int index = track.GetIndex();
    // The track must hold at least one key, since the current one is read before anything else is
    // decided.
    const K& key = track.Items[static_cast<std::size_t>(index)];
    // A key with Duration 0 fails this test at once, so the division below cannot meet a zero.
    if (elapsed < key.Duration) {
        // Where the movement starts: the key before, or for key 0 the base state on the first run
        // and the last key once the track has looped. With four keys, key 0 therefore leaves from
        // base once and from key 3 on later rounds.
        S state = index > 0 ? stateOf(track.Items[static_cast<std::size_t>(index - 1)])
                            : (track.LoopCount > 0 ? stateOf(track.Items.back()) : base);
        // Without Interpolate the previous state is held for the whole duration and the key's own
        // state appears in one jump at the end. With it, 250 ms into a 1000 ms key gives t = 0.25.
        if (key.Interpolate)
            move(state, stateOf(key), float(double(elapsed) / key.Duration));
        return state;
    }
    // The exact key state is returned on the call that finds the key ended, so rounding in the
    // steps never leaves the track short of its key. A single call passes at most one key, however
    // late it comes.
    S state = stateOf(key);
    if (index < track.Count() - 1) {
        track.SetIndex(index + 1);
        // The next key is timed from now and not from the moment the last one should have ended,
        // so a late frame lengthens the track a little instead of skipping part of the next key.
        track.KeyStartMs = sceneMs;
    } else {
        // A track that does not loop keeps its index and start time, so later calls land here
        // again and go on returning the last key's state.
        ++track.LoopCount;
        if (track.Loop) {
            track.SetIndex(0);
            track.KeyStartMs = sceneMs;
        }
    }
    return state;
}

// Light: colours to 0..1, the position (in the emission slot) kept at or above 0.
void MoveLight(TMaterial& s, const TMaterial& k, float t)
{
    Toward(s.Ambient, k.Ambient, t, 0, 1);
    Toward(s.Emission, k.Emission, t, 0, INFINITY);
    Toward(s.Specular, k.Specular, t, 0, 1);
    Toward(s.Diffuse, k.Diffuse, t, 0, 1);
    // Shininess is not limited while it moves; SetMaterial clamps it when it is handed to GL.
    s.Shininess += (k.Shininess - s.Shininess) * t;
}

void MoveMaterial(TMaterial& s, const TMaterial& k, float t)
{
    Toward(s.Ambient, k.Ambient, t, 0, 1);
    Toward(s.Emission, k.Emission, t, 0, 1);
    Toward(s.Specular, k.Specular, t, 0, 1);
    Toward(s.Diffuse, k.Diffuse, t, 0, 1);
    s.Shininess += (k.Shininess - s.Shininess) * t;
}

// Moves the part of the state that a camera uses. The echo fields are left as they were in the
// state the step started from.
void MoveCamera(TTransformState& s, const TTransformState& k, float t)
{
    Toward(s.Translate, k.Translate, t);
    Toward(s.Rotate, k.Rotate, t);
    Toward(s.Scale, k.Scale, t);
    s.EyeOffset += (k.EyeOffset - s.EyeOffset) * t;
}

// Camera movement plus the echo settings, for scene objects.
void MoveTransform(TTransformState& s, const TTransformState& k, float t)
{
    MoveCamera(s, k, t);
    // Echo counts are whole numbers, so the moved value is rounded on each step and computed from
    // the untouched start state: from 2 to 6 at t 0.25 gives 3. Echoes thus appear or vanish one
    // at a time while a key runs.
    for (int i = 0; i < 4; ++i)
        s.EchoCount[i] = static_cast<std::int32_t>(
            DelphiRound(s.EchoCount[i] + (k.EchoCount[i] - s.EchoCount[i]) * static_cast<long double>(t)));
    for (int i = 0; i < 4; ++i)
        Toward(s.EchoTotal[i], k.EchoTotal[i], t);
    Toward(s.EchoBack, k.EchoBack, t);
    Toward(s.EchoForward, k.EchoForward, t);
}

// FogMode and FogHint cannot be blended, so they stay those of the previous state until KeyStep
// returns the ended key whole.
void MoveFog(TFogObj& s, const TFogObj& k, float t)
{
    Toward(s.FogColor, k.FogColor, t, 0, 1);
    s.FogDensity += (k.FogDensity - s.FogDensity) * t;
    s.FogStart += (k.FogStart - s.FogStart) * t;
    s.FogEnd += (k.FogEnd - s.FogEnd) * t;
}

// These four tell KeyStep which part of a key is its state. Materials and fog objects are their
// own state, a transformation keeps it in a member, and a texture key contributes just its
// rectangle.
const TMaterial& Same(const TMaterial& m) { return m; }
const TFogObj& SameFog(const TFogObj& f) { return f; }
TTransformState StateOfKey(const TTransformation& t) { return t.State; }
std::array<float, 4> RectOf(const TTextureObj& t) { return t.TexRect; }

// GL multiplies each new matrix on the right, so a vertex is turned about Z first, then Y, then X.
// DrawSceneObject undoes this turn by hand for stereo, so a change of order here has to be made
// there too.
void Rotate3(const float (&r)[3])
{
    glRotatef(r[0], 1, 0, 0);
    glRotatef(r[1], 0, 1, 0);
    glRotatef(r[2], 0, 0, 1);
}

// For the same reason a vertex is scaled first, then turned, then moved. Swapping the calls would
// make the translation turn and scale with the object.
void ApplyTransform(const TTransformState& s)
{
    glTranslatef(s.Translate[0], s.Translate[1], s.Translate[2]);
    Rotate3(s.Rotate);
    glScalef(s.Scale[0], s.Scale[1], s.Scale[2]);
}

GLenum PrimitiveOf(std::uint8_t drawStyle)
{
    switch (drawStyle) {
    case 1:
        return GL_LINES;
    case 2:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;  // 0, and styles the file should not hold
    }
}

// Loads the fog values only; DrawSceneObject switches fog on or off per object. A mode or hint
// outside 0..2 leaves GL's present setting in force, as the value is used as an index into the
// small tables here.
void SetFog(const TFogObj& fog)
{
    static const GLint modes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
    static const GLenum hints[] = {GL_DONT_CARE, GL_FASTEST, GL_NICEST};
    if (fog.FogMode >= 0 && fog.FogMode <= 2)
        glFogi(GL_FOG_MODE, modes[fog.FogMode]);
    if (fog.FogHint >= 0 && fog.FogHint <= 2)
        glHint(GL_FOG_HINT, hints[fog.FogHint]);
    glFogfv(GL_FOG_COLOR, fog.FogColor.data());
    glFogf(GL_FOG_DENSITY, fog.FogDensity);
    glFogf(GL_FOG_START, fog.FogStart);
    glFogf(GL_FOG_END, fog.FogEnd);
}

}  // namespace

// Draws the frame once, or twice for coloured glasses. Each of the two passes may write only its
// own colour channels, so the second picture adds to the first instead of replacing it.
void TqzGL3DObjectList::DrawScene()
{
    struct Pass {
        GLboolean r, g, b;
        bool stereo, secondEye;
    };
    // Alpha stays writable in both passes. The mask has no effect on depth, which is still
    // written.
    const auto run = [this](const Pass& p) {
        glColorMask(p.r, p.g, p.b, GL_TRUE);
        RenderScene(p.stereo, p.secondEye);
    };
    // If several modes are set, the first in this order wins. Red-cyan draws the unshifted view
    // into green and blue, then the view shifted by plus EyeOffset into red; yellow-blue shifts
    // its second view the other way.
    if (StereoRedCyan) {
        run({GL_FALSE, GL_TRUE, GL_TRUE, false, false});
        run({GL_TRUE, GL_FALSE, GL_FALSE, true, false});
    } else if (StereoMagentaGreen) {
        run({GL_TRUE, GL_FALSE, GL_TRUE, false, false});
        run({GL_FALSE, GL_TRUE, GL_FALSE, true, false});
    } else if (StereoYellowBlue) {
        run({GL_TRUE, GL_TRUE, GL_FALSE, false, false});
        run({GL_FALSE, GL_FALSE, GL_TRUE, true, true});
    } else {
        RenderScene(StereoShifted, StereoShifted);
    }
    // The mask is GL state that outlives this call, so all channels are opened again, also when
    // RenderScene returned early. Later drawing would otherwise lose colours.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Sets both faces, so surfaces seen from behind with culling off get the same material. GL refuses
// a shininess outside 0..128, hence the clamp.
void TqzGL3DObjectList::SetMaterial(const TMaterial& m)
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.Ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.Diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.Specular.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.Emission.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Shininess, 0.0f, 128.0f));
}

// Draws one view of the scene: light, fade, camera and fog first, then the objects by layer. The
// raw clock decides the end and the fades, while the tracks run on the scene clock.
void TqzGL3DObjectList::RenderScene(bool stereo, bool secondEye)
{
    const std::uint32_t raw = GetRawMs();
    // At the end of the scene nothing is drawn and Playing is cleared. The return comes before the
    // matrix push, so the GL stack stays balanced.
    if (raw >= EndMs) {
        Playing = false;
        return;
    }
    const std::int32_t now = GetSceneMs();
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, LightBase.Interpolate ? 1 : 0);

    // WorkMaterial is a scratch value shared by the whole drawing. It holds the light only until
    // the first object is drawn, so what the light contributes to the fade is taken from it before
    // the layer loop.
    WorkMaterial = LightTrack ? KeyStep(*LightTrack, LightBase, now, Same, MoveLight) : LightBase;
    glLightfv(GL_LIGHT0, GL_AMBIENT, WorkMaterial.Ambient.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, WorkMaterial.Diffuse.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, WorkMaterial.Specular.data());
    // GL transforms a light position by the modelview matrix in force at this call. It is set
    // before the camera is applied, so the light does not move with the camera's translation or
    // rotation.
    glLightfv(GL_LIGHT0, GL_POSITION, WorkMaterial.Emission.data());

    // The scene's opacity starts from the light's diffuse alpha and is then scaled by the fade.
    double alpha = WorkMaterial.Diffuse[3];
    const double sinceStart = double(raw) - double(static_cast<std::uint32_t>(StartMs));
    // Fade in: with a start at 1000 and FadeInEndMs 3000, raw 1500 gives 500 / 2000 = 0.25. If the
    // fade ends at or before the start there is no span to divide by, and the scene is fully
    // shown.
    if (raw < FadeInEndMs) {
        const double span = double(FadeInEndMs) - double(static_cast<std::uint32_t>(StartMs));
        alpha *= span > 0 ? std::clamp(sinceStart / span, 0.0, 1.0) : 1.0;
    } else if (raw > FadeOutStartMs) {
        // Fade out: with FadeOutStartMs 8000 and EndMs 10000, raw 9500 gives 1 - 1500 / 2000 =
        // 0.25. Where the two fades overlap, the fade in takes precedence.
        const double span = double(EndMs) - double(FadeOutStartMs);
        alpha *= span > 0 ? std::clamp(1 - (double(raw) - double(FadeOutStartMs)) / span, 0.0, 1.0) : 0.0;
    }
    const float sceneAlpha = static_cast<float>(alpha);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const TTransformState camera =
        CameraTrack ? KeyStep(*CameraTrack, CameraBase, now, StateOfKey, MoveCamera) : CameraBase;
    glTranslatef(camera.Translate[0], camera.Translate[1], camera.Translate[2]);
    // The eye shift comes after the camera's translation and before its rotation, so it runs along
    // the viewer's horizontal axis whichever way the camera is turned.
    if (stereo)
        glTranslatef(secondEye ? -camera.EyeOffset : camera.EyeOffset, 0, 0);
    Rotate3(camera.Rotate);
    glScalef(camera.Scale[0], camera.Scale[1], camera.Scale[2]);

    SetFog(FogTrack ? KeyStep(*FogTrack, FogBase, now, SameFog, MoveFog) : FogBase);

    // Each layer from DepthClearLayer on starts on a cleared depth buffer. A
    // clear with nothing drawn since the one before changes nothing, so only
    // the first of such a run is made: each costs a pass over the whole
    // buffer. Whatever came before this pass counts as drawn.
    bool drawnSinceClear = true;
    // Layer -1 goes first because its objects can lead a group: their CurrentTransform must be
    // worked out before members in higher layers use it. Within a layer, objects are drawn in list
    // order, which matters for blending.
    for (int layer = -1; layer < LayerCount; ++layer) {
        if (DepthClearLayer <= layer && drawnSinceClear) {
            glClear(GL_DEPTH_BUFFER_BIT);
            drawnSinceClear = false;
        }
        for (int i = 0; i < Count(); ++i) {
            Tqz3DObject& obj = *Objects[static_cast<std::size_t>(i)];
            // A hidden object is skipped whole, so its tracks do not step while the scene clock
            // runs on. A key may therefore have run out by the time the object is shown again.
            if (obj.Layer == layer && obj.Visible) {
                DrawSceneObject(obj, i, layer, sceneAlpha, stereo, secondEye, camera);
                drawnSinceClear = true;
            }
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Sets up the GL state for one object, steps its tracks and draws it. The matrix changes are
// undone at the end, but enables and material stay as set, so each switch is written both ways
// here instead of relying on what the object before left.
void TqzGL3DObjectList::DrawSceneObject(Tqz3DObject& obj, int index, int layer, float sceneAlpha, bool stereo,
                                        bool secondEye, const TTransformState& camera)
{
    const std::int32_t now = GetSceneMs();
    glEnable(GL_DEPTH_TEST);
    obj.CullFace ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    obj.UseFog ? glEnable(GL_FOG) : glDisable(GL_FOG);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    WorkMaterial = obj.MaterialTrack ? KeyStep(*obj.MaterialTrack, obj.Material, now, Same, MoveMaterial)
                                     : obj.Material;
    // The scene fade goes into the alpha of all four colours of the working copy, never into
    // obj.Material, so the fade does not build up from frame to frame. Under GL lighting it is the
    // diffuse alpha that sets the opacity.
    for (TGLColor* c : {&WorkMaterial.Ambient, &WorkMaterial.Diffuse, &WorkMaterial.Specular, &WorkMaterial.Emission})
        (*c)[3] *= sceneAlpha;
    SetMaterial(WorkMaterial);

    if (obj.Lit) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
        // The current colour is still that of the last vertex drawn before, so it is put back to
        // white.
        glColor4f(1, 1, 1, 1);
    }
    // With generation on, GL computes this coordinate from the normal and the view, and the T
    // coordinate supplied with a vertex is ignored. S is switched independently below.
    if (obj.Texture.SphereMapT) {
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_T);
    }
    if (obj.Texture.SphereMapS) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
    }

    // Only textures this player made are bound: a layer -1 object keeps the
    // number stored in the file, which may name anybody's texture.
    const bool textured = obj.Textured && OwnsTexture(static_cast<GLuint>(obj.Texture.TextureId));
    // The object's Textured flag alone is not enough to bind; without an owned texture it is drawn
    // with texturing off, though DrawObject may still send coordinates.
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(obj.Texture.TextureId));
        const std::array<float, 4> r =
            obj.TextureTrack ? KeyStep(*obj.TextureTrack, obj.Texture.TexRect, now, RectOf,
                                       [](std::array<float, 4>& s, const std::array<float, 4>& k, float t) {
                                           for (int i = 0; i < 4; ++i)
                                               s[i] += (k[i] - s[i]) * t;
                                       })
                             : obj.Texture.TexRect;
        // The rectangle is applied through the texture matrix, so the vertices' own coordinates
        // and any display list stay unchanged while it moves. Horizontally, r[0] 0.25 and r[2]
        // 0.75 take coordinate 0.5 to 0.25 + 0.5 * 0.5 = 0.5.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslatef(r[0], r[3], 0);
        glScalef(r[2] - r[0], r[3] - r[1], 0);
        glMatrixMode(GL_MODELVIEW);
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    const GLenum primitive = PrimitiveOf(obj.DrawStyle);
    glPushMatrix();
    const TTransformState state =
        obj.TransformTrack ? KeyStep(*obj.TransformTrack, obj.BaseTransform, now, StateOfKey, MoveTransform)
                           : obj.BaseTransform;
    // Kept on the object because DrawEchoes reads it, and members of the same group apply it when
    // this object is their leader.
    obj.CurrentTransform = state;
    // A layer -1 object records itself as leader of its group; objects in higher layers apply the
    // leader's transform before their own, so they move, turn and scale with it. With several
    // leaders in a group, the last one drawn counts.
    if (obj.Group >= 1 && obj.Group < SceneGroupCount) {
        int& leader = GroupLeaders[static_cast<std::size_t>(obj.Group)];
        if (layer == -1)
            leader = index;
        else if (leader > 0 && leader < Count())
            ApplyTransform(Objects[static_cast<std::size_t>(leader)]->CurrentTransform);
    }
    glTranslatef(state.Translate[0], state.Translate[1], state.Translate[2]);
    // Undoes the camera's rotation, axis by axis in reverse order, shifts by the object's own eye
    // offset and turns back. For an object without a leader the shift then lies along the viewer's
    // horizontal axis and not along a scene axis.
    if (stereo) {
        glRotatef(-camera.Rotate[2], 0, 0, 1);
        glRotatef(-camera.Rotate[1], 0, 1, 0);
        glRotatef(-camera.Rotate[0], 1, 0, 0);
        glTranslatef(secondEye ? -state.EyeOffset : state.EyeOffset, 0, 0);
        Rotate3(camera.Rotate);
    }
    Rotate3(state.Rotate);
    glScalef(state.Scale[0], state.Scale[1], state.Scale[2]);

    // An object with vertex keys changes shape from frame to frame, so it is drawn straight from
    // the work arrays, without display list or echoes. Morph must run just before, as these arrays
    // are shared between objects.
    if (obj.VertexTrack && obj.VertexTrack->Count() > 0) {
        Morph(obj);
        DrawMorphedObject(obj, primitive);
    } else {
        DrawObject(obj, primitive);
        DrawEchoes(obj, primitive);
    }
    // The texture matrix is global state too; left in place, it would distort later drawing that
    // expects plain coordinates.
    if (textured) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    glPopMatrix();
}

// Draws the fainter copies around an object, on top of the matrix DrawSceneObject has set up: kind
// 0 is shifted, kind 1 turned, kind 2 scaled. It runs after the object itself has been drawn.
void TqzGL3DObjectList::DrawEchoes(Tqz3DObject& obj, GLenum primitive)
{
    const TTransformState& s = obj.CurrentTransform;
    const TMaterial remembered = WorkMaterial;
    for (int e = 0; e < 3; ++e) {
        const int n = s.EchoCount[e];
        if (n <= 0)
            continue;
        float step[3];
        // The total is spread over n steps: a total of 2 with a count of 4 gives steps of 0.5. The
        // skip above keeps n from being 0 here.
        for (int a = 0; a < 3; ++a)
            step[a] = s.EchoTotal[e][a] / n;
        TMaterial faded = remembered;
        // The opacity is shared out over the object and its copies, so four echoes get a fifth
        // each. Every kind starts from the remembered material, so the fading does not pile up
        // from one kind to the next.
        for (TGLColor* c : {&faded.Ambient, &faded.Diffuse, &faded.Specular, &faded.Emission})
            (*c)[3] /= float(n + 1);
        // Both are needed: DrawObject takes vertex colours from WorkMaterial, while lighting uses
        // the material held by GL.
        WorkMaterial = faded;
        SetMaterial(faded);
        // EchoBack and EchoForward are fractions of n on either side. With n 4, back 0 and forward
        // 1, k runs from 0 to 4; 0 is the object itself and is skipped.
        const int from = static_cast<int>(DelphiRound(-static_cast<long double>(n) * s.EchoBack[e]));
        const int to = static_cast<int>(DelphiRound(static_cast<long double>(n) * s.EchoForward[e]));
        for (int k = from; k <= to; ++k) {
            if (k == 0)
                continue;
            glPushMatrix();
            if (e == 0) {
                glTranslatef(k * step[0], k * step[1], k * step[2]);
            } else if (e == 1) {
                glRotatef(k * step[0], 1, 0, 0);
                glRotatef(k * step[1], 0, 1, 0);
                glRotatef(k * step[2], 0, 0, 1);
            } else {
                // Factors below 0 are cut to 0, so a shrinking copy goes flat instead of turning
                // inside out: scale 1 with step -0.5 would give -0.5 at k 3.
                glScalef(std::max(0.0f, k * step[0] + s.Scale[0]), std::max(0.0f, k * step[1] + s.Scale[1]),
                         std::max(0.0f, k * step[2] + s.Scale[2]));
            }
            // An empty depth buffer lets the copy be blended over the object and the copies before
            // it, where they would otherwise hide it.
            glClear(GL_DEPTH_BUFFER_BIT);
            DrawObject(obj, primitive);
            glPopMatrix();
        }
    }
    // The caller's material is put back. GL still holds the faded one, which is replaced when the
    // next object sets its own.
    WorkMaterial = remembered;
}

// Sends the object's base geometry to GL, through a display list when the object asks for one.
// Matrix, material and texture are set outside, so a list can be replayed under another transform.
void TqzGL3DObjectList::DrawObject(Tqz3DObject& obj, GLenum primitive)
{
    if (obj.IsText) {
        Draw3DText(obj);
        return;
    }
    bool compiling = false;
    if (obj.UseDisplayList) {
        // The name is checked with GL as well, since a remembered number need not still name a
        // list; if it does not, a new list is made.
        if (obj.DisplayList != 0 && glIsList(obj.DisplayList)) {
            glCallList(obj.DisplayList);
            return;
        }
        obj.DisplayList = glGenLists(1);
        if (obj.DisplayList != 0) {
            // Compile and execute also draws during recording, so the first frame is not empty. If
            // GL had no list to give, the geometry is drawn directly and the next draw tries
            // again.
            glNewList(obj.DisplayList, GL_COMPILE_AND_EXECUTE);
            compiling = true;
        }
    }
    const int n = obj.Vertices.Count();
    // Normals and coordinates are used only when there is one for each vertex; a shorter array
    // would be read past its end.
    const bool normals = obj.Lit && obj.Normals.Count() >= n;
    const bool coords = obj.Textured && obj.TexCoords.Count() >= n;
    glBegin(primitive);
    for (int i = 0; i < n; ++i) {
        if (normals)
            glNormal3fv(obj.Normals.Points[static_cast<std::size_t>(i)].data());
        else
            glColor4fv(WorkMaterial.Diffuse.data());
        if (coords)
            glTexCoord2fv(obj.TexCoords.Points[static_cast<std::size_t>(i)].data());
        else
            glColor4fv(WorkMaterial.Diffuse.data());
        // glVertex emits the vertex with the attributes current at that moment, so it has to come
        // last.
        glVertex3fv(obj.Vertices.Points[static_cast<std::size_t>(i)].data());
    }
    glEnd();
    if (compiling)
        glEndList();
}

// Fills the shared work arrays with this frame's shape, following the same key rules as KeyStep.
// Normals and texture coordinates have no clock of their own: they use the vertex track's index
// and t.
void TqzGL3DObjectList::Morph(Tqz3DObject& obj)
{
    T3DPointList& vertices = *obj.VertexTrack;
    // Normal and texture-coordinate keys follow the vertex track's index; a
    // track with fewer keys falls back to the base array.
    const auto keyOf = [](const std::unique_ptr<T3DPointList>& track, int index, const T3DPointObj& base)
        -> const T3DPointObj& {
        return track && index >= 0 && index < track->Count() ? track->Items[static_cast<std::size_t>(index)] : base;
    };
    const std::int32_t now = GetSceneMs();
    const std::uint32_t elapsed = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(vertices.KeyStartMs);
    const int index = vertices.GetIndex();
    const T3DPointObj& key = vertices.Items[static_cast<std::size_t>(index)];
    if (elapsed < key.Duration) {
        // -1 stands for the base arrays: key 0 starts there on the first run, and from the last
        // key after a loop. keyOf also answers -1 with the base.
        int prev = index > 0 ? index - 1 : (vertices.LoopCount > 0 ? vertices.Count() - 1 : -1);
        // The previous shape is copied, because the points are moved in place below and neither
        // key nor base may change.
        WorkVertices.Assign(prev >= 0 ? vertices.Items[static_cast<std::size_t>(prev)] : obj.Vertices);
        if (obj.Lit)
            WorkNormals.Assign(keyOf(obj.NormalTrack, prev, obj.Normals));
        if (obj.Textured)
            WorkTexCoords.Assign(keyOf(obj.TexCoordTrack, prev, obj.TexCoords));
        if (key.Interpolate) {
            const float t = float(double(elapsed) / key.Duration);
            const T3DPointObj& normalKey = keyOf(obj.NormalTrack, index, obj.Normals);
            const T3DPointObj& coordKey = keyOf(obj.TexCoordTrack, index, obj.TexCoords);
            const int n = std::min(obj.Vertices.Count(), WorkVertices.Count());
            for (int i = 0; i < n; ++i) {
                const auto p = static_cast<std::size_t>(i);
                // A key with fewer points than the object moves those it has; the rest keep their
                // previous position.
                if (p < key.Points.size())
                    for (int a = 0; a < 3; ++a)
                        WorkVertices.Points[p][a] += (key.Points[p][a] - WorkVertices.Points[p][a]) * t;
                if (obj.Lit && p < normalKey.Points.size())
                    for (int a = 0; a < 3; ++a)
                        WorkNormals.Points[p][a] += (normalKey.Points[p][a] - WorkNormals.Points[p][a]) * t;
                if (obj.Textured && p < coordKey.Points.size())
                    for (int a = 0; a < 2; ++a)
                        WorkTexCoords.Points[p][a] += (coordKey.Points[p][a] - WorkTexCoords.Points[p][a]) * t;
            }
        }
        return;
    }
    // Once the key has ended its shape is taken exactly, and the track moves on for the next
    // frame.
    WorkVertices.Assign(key);
    if (obj.Lit)
        WorkNormals.Assign(keyOf(obj.NormalTrack, index, obj.Normals));
    if (obj.Textured)
        WorkTexCoords.Assign(keyOf(obj.TexCoordTrack, index, obj.TexCoords));
    if (index < vertices.Count() - 1) {
        vertices.SetIndex(index + 1);
        vertices.KeyStartMs = now;
    } else {
        ++vertices.LoopCount;
        if (vertices.Loop) {
            vertices.SetIndex(0);
            vertices.KeyStartMs = now;
        }
    }
}

// Draws what Morph has just left in the work arrays. The count is limited by both the base and the
// morphed vertices.
void TqzGL3DObjectList::DrawMorphedObject(Tqz3DObject& obj, GLenum primitive)
{
    const int n = std::min(obj.Vertices.Count(), WorkVertices.Count());
    glBegin(primitive);
    for (int i = 0; i < n; ++i) {
        const auto p = static_cast<std::size_t>(i);
        if (obj.Lit)
            glNormal3fv(WorkNormals.Points[p].data());
        else
            glColor4fv(WorkMaterial.Diffuse.data());
        if (obj.Textured)
            glTexCoord2fv(WorkTexCoords.Points[p].data());
        else
            glColor4fv(WorkMaterial.Diffuse.data());
        glVertex3fv(WorkVertices.Points[p].data());
    }
    glEnd();
}

// Draws text through one display list per glyph, built on first use and again after GlyphsDirty is
// set. The lists belong to the object and are deleted here before a rebuild.
void TqzGL3DObjectList::Draw3DText(Tqz3DObject& obj)
{
    bool blank = true;
    // Text of nothing but spaces and control characters has nothing to draw; empty text leaves
    // blank true as well. The return comes before the attribute push, so nothing has to be
    // restored.
    for (const QChar c : obj.Text)
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            blank = false;
    if (blank)
        return;
    if (obj.GlyphCount > 0 && obj.GlyphsDirty) {
        // Exactly the lists made for the text before.
        glDeleteLists(obj.GlyphListBase, obj.GlyphCount);
        obj.GlyphListBase = 0;
        obj.GlyphCount = 0;
        obj.GlyphLists.fill(0);
        // DisplayList repeats the glyph base, so it must be cleared along with it or it would name
        // a deleted list.
        obj.DisplayList = 0;
    }
    // Saves the state changed below, to be restored by glPopAttrib. A return between the two would
    // leave the attribute stack one deeper with each frame.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_AUTO_NORMAL);
    // Scaling in the modelview matrix also changes the length of normals, which would upset the
    // lighting.
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (obj.GlyphCount == 0) {
        const int wanted = std::clamp(obj.TextLength, 0, MaxTextGlyphs);
        GLuint base = 0;
        int count = 0;
        float width = 0, height = 0;
        const TGlyphFontSpec font{obj.Font.Name, obj.Font.Bold, obj.Font.Italic};
        if (BuildGlyphLists(font, obj.Text, obj.Extrusion, wanted, base, count, width, height)) {
            obj.GlyphListBase = base;
            obj.GlyphCount = count;
            obj.DisplayList = base;
            // The lists have consecutive names, so base 12 and a count of 3 give 12, 13 and 14.
            for (int k = 0; k < count; ++k)
                obj.GlyphLists[static_cast<std::size_t>(k)] = base + static_cast<GLuint>(k);
            obj.TextWidth = width;
            obj.TextHeight = height;
        }
        // Cleared even when the build failed. GlyphCount is then still 0, and that alone makes the
        // next draw try again.
        obj.GlyphsDirty = false;
    }
    if (obj.GlyphCount > 0) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, obj.Texture.SphereMapT ? GL_SPHERE_MAP : GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, obj.Texture.SphereMapS ? GL_SPHERE_MAP : GL_OBJECT_LINEAR);
        glPushMatrix();
        // Centres the text on the object's origin: a width of 4 and a height of 1 shift it by -2
        // and -0.5.
        glTranslatef(-obj.TextWidth / 2, -obj.TextHeight / 2, 0);
        // No more lists are called than were built, and a negative TextLength calls none.
        glCallLists(std::min(obj.GlyphCount, std::max(obj.TextLength, 0)), GL_UNSIGNED_INT, obj.GlyphLists.data());
        glPopMatrix();
    }
    glPopAttrib();
}
