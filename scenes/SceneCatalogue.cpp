/*
 * Keeps the texts and list options of the ready-made scenes in constant tables and looks them up
 * by scene number. A record of defaults is built in layers: the common values come first, then the
 * scene's list option, then a switch in which the scene overrides what differs, so the later
 * layers rely on the common values having been set. File paths enter the record through one
 * checked setter, which takes a path whole or leaves the field as it was. Nothing here changes
 * between calls except the record or field the caller passes in.
 */
#include "scenes/SceneCatalogue.h"

#include "enhanced/SceneMaterial.h"

#include <QFileInfo>

#include <array>
#include <vector>

namespace {

struct TSceneText {
    const char* Name;
    const char* Description;   // nullptr: the same as the name
};

// An entry's position is its scene number, so a new scene goes at the end and SceneCount grows
// with it. Too many entries do not compile, but too few do: the last ones would then have nullptr
// as their Name.
constexpr std::array<TSceneText, SceneCount> SceneTexts{{
    {"Ordinary scenes", "Ordinary scenes"},
    {"Frame + Bubbles", "Frame, and there are some bubbles emerge from the bottom"},
    {"Frame + water droplets", "Frame, and there is some water droplets dripping from above"},
    {"Frame + Flash", "Frame, and there are some flash point"},
    {"Turning flowers", "Surrounded by a rotating flowers, and there will be some flowers are thrown"},
    {"Flower frame", "Flower frame, and cloud drift off"},
    {"Horizontal curve frame", "Under the curve frame, the photos from right to left into and out"},
    {"Superposition of multiple photos", "Multiple photos were thrown together"},
    {"Rotating photos",
     "Thumbnails of multiple photos in the form of a cuboid in rotation on the left, move the pictures one by one "
     "from the bottom into and rotate from the top after a week out"},
    {"Mix with the background", "Photo by masking and background mix, and gradients to another photo"},
    {"Vertical curve frame", "Under the curve frame, the photos from the bottom into and out"},
    {"Alternately into and out", "Photos alternately shifted from four directions and out"},
    {"Sport trajectory", "Sport trajectory"},
    {"Fade from multi direction", "Photos from multiple directions simultaneously Fade"},
    {"Randomly placed multiple photos", "Randomly placed multiple photos"},
    {"Mix + Flash", "Mix + Flash"},
    {"Cover photo edges", "Cover photo edges"},
    {"Cover photo edges 2", "Cover photo edges 2"},
    {"Photos lined lateral movement", "Photos lined lateral movement (can jump, rotate)"},
    {"Thumbnail + large image", "Thumbnail + large image"},
    {"Rotate photos appear", "Rotate photos appear"},
    {"Rotating cube on the ground", "Rotating cube on the ground"},
    {"Tilted spinning cube", "Tilted spinning cube"},
    {"Rotating photo wall", "Rotating photo wall"},
    {"After the photo rotation appears, arranged together", nullptr},
    {"From far and near display disappears after", nullptr},
    {"Three photos simultaneously", nullptr},
    {"Moving and scaling 1", nullptr},
    {"Moving and scaling 2", nullptr},
    {"Photo flows 1", nullptr},
    {"Photo flows 2", nullptr},
    {"Flip books", nullptr},
    {"3D frame 1", nullptr},
    {"3D frame 2", nullptr},
    {"Small room hung with pictures", nullptr},
    {"Rotate photos", nullptr},
    {"Rotate photos 2", nullptr},
    {"Rotate photos 3", nullptr},
}};

bool InCatalogue(int index)
{
    return index >= 0 && index < SceneCount;
}

// A list option: its caption, the value it starts at and its entries.
// Scene 17 shares scene 16's, scenes 35 to 37 share scene 34's.
struct TListOption {
    int Scene;
    const char* Caption;
    // Position in Items counted from 0: scene 15 starts at 9, which is "Upward drift+Flash point".
    int Value;
    std::vector<const char*> Items;
};

// Built once, on the first call, and kept until the program ends, so pointers into it stay valid.
// Records store a position in Items as Set1Value, so reordering the entries changes the meaning of
// saved records. The array size must match the number of options: an unfilled element would have
// Scene 0 and be found for scene 0.
const std::array<TListOption, 7>& ListOptions()
{
    static const std::array<TListOption, 7> options{{
        {12, "Movement pattern:", 0,
         {"Use various", "Use only from near and far", "Use only from near and far+X axis rotation",
          "Use only from near and far+Y axis rotation", "Use only from near and far+Z axis rotation",
          "Use only from near and far+XY axis rotation", "Use only from near and far+XZ axis rotation",
          "Use only from near and far+YZ axis rotation", "Use only from near and far+XYZ axis rotation"}},
        {13, "Fade mode:", 0,
         {"Use various", "Use only way left and right fade in", "Use only way top and bottom fade in",
          "Use only the upper left, lower right way while fade in",
          "Use only the lower left, upper right way while fade in", "Use only the distance fade in",
          "Use only down about four directions simultaneously fade in.",
          "Use only the upper left, lower left, upper right, lower right four directions simultaneously fade in.",
          "Use only nine directions simultaneously fade in."}},
        {15, "Points of light particles:", 9,
         {"Do not use", "Upward drift", "Whereabouts", "Drift from right to left", "Drift from left to right",
          "Drift from bottom right to top left", "Drift from top left to bottom right",
          "Drift from bottom left to top right", "Drift from top right to bottom left", "Upward drift+Flash point",
          "Whereabouts+Flash point", "Drift from right to left+Flash point", "Drift from left to right+Flash point",
          "Drift from bottom right to top left+Flash point", "Drift from top left to bottom right+Flash point",
          "Drift from bottom left to top right+Flash point", "Drift from top right to bottom left+Flash point"}},
        {16, "Appears way:", 0,
         {"Use various", "Use only from near and far", "Use only from the upper left corner from near and far",
          "Use only from the left from near and far", "Use only from the lower left corner from near and far",
          "Use only from the bottom from near and far", "Use only from the lower right corner from near and far",
          "Use only from the right from near and far", "Use only from the upper right corner from near and far",
          "Use only from near and far from the top"}},
        {18, "Move way:", 1,
         {"From right to left", "Moving from right to left + jump", "Moving from right to left + rotation",
          "Moving from right to left + jump + rotation", "From left to right", "Moving from left to right + jump",
          "Moving from left to right + rotation", "Moving from left to right + jump + rotation"}},
        {19, "Thumbnails position:", 1, {"The lower left corner", "The lower right corner"}},
        {34, "Frame aspect ratio:", 0, {"Auto", "4:3", "3:4"}},
    }};
    return options;
}

// Maps a scene that borrows a list to its owner and then searches the table: 36 becomes 34 and
// yields "Frame aspect ratio:". nullptr means no list option, which also covers numbers outside
// the catalogue.
const TListOption* ListOptionOf(int scene)
{
    int source = scene;
    if (scene == 17)
        source = 16;
    else if (scene >= 35 && scene <= 37)
        source = 34;
    for (const TListOption& o : ListOptions())
        if (o.Scene == source)
            return &o;
    return nullptr;
}

void SetText(ShortStr<255>& field, const char* text)
{
    field.Set(QString::fromUtf8(text));
}

// Sets caption, starting state and visibility together, replacing the hidden "Set 2" of
// CommonDefaults, so it has to run after that.
void CheckOption(TSceneOption& o, const char* caption, bool checked)
{
    SetText(o.Set2Caption, caption);
    o.Set2Checked = checked ? 1 : 0;
    o.Set2Visible = 1;
}

// UseBkPic is raised only when the file exists and its path fits; otherwise flag and field stay as
// CommonDefaults left them, off and empty. A directory of that name does not count.
void Background(TSceneOption& o, const QString& programFolder, const char* relative)
{
    const QString path = ResolveMaterialPath(programFolder, QString::fromLatin1(relative));
    if (QFileInfo(path).isFile() && SetScenePath(o.BkPic, path))
        o.UseBkPic = 1;
}

// Unlike Background, this does not look whether the file exists, and it leaves UseFrParticle to
// the caller. A path that does not fit leaves the name empty, as CommonDefaults cleared it.
void Spot(TSceneOption& o, const QString& programFolder)
{
    SetScenePath(o.FrParticleFilename,
                 ResolveMaterialPath(programFolder, QStringLiteral("Embellishment\\Small bright spot.bmp")));
}

// TColor values hold blue in the high byte and red in the low one, 0xBBGGRR, so 0x00FFFF is full
// red and green: yellow, not cyan.
constexpr std::uint32_t Magenta = 0xFF00FF;
constexpr std::uint32_t Yellow = 0x00FFFF;
constexpr std::uint32_t White = 0xFFFFFF;

// Particle, colour and desk values of scenes 21 to 31. The colours, DeskAlpha, BackType, RcSpeed
// and FrBackHide get no value in CommonDefaults, so in other scenes they keep what the record
// held. colourRows shows or hides the background colour and style rows together.
void Set3D(TSceneOption& o, int type, int backHide, int deskAlpha, int colourRows)
{
    o.FrParticleType = type;
    o.FrParticleZRc = 1;
    o.FrParticelMaxRcValue = 720;
    o.FrParticleRndRc = 1;
    o.FrBackHide = static_cast<std::uint8_t>(backHide);
    o.BackColor = Magenta;
    o.BackColor2 = Yellow;
    o.DeskCor1 = Yellow;
    o.DeskCor2 = White;
    o.DeskAlpha = deskAlpha;
    o.BackType = 0;
    o.RcSpeed = 60;
    o.BackColorVisible = static_cast<std::uint8_t>(colourRows);
    o.BackStyleVisible = static_cast<std::uint8_t>(colourRows);
}

// Resets what an earlier scene may have left in the record, above all the visible flags, so a
// scene only has to switch on its own rows. Set1Value, BkParticleCnt, Scene3DID, ShowAllPhoto and
// the colour, desk and speed values of Set3D are not touched: a caller that needs known values
// there passes a zeroed record.
void CommonDefaults(TSceneOption& o)
{
    o.PicCnt = 3;
    o.UseBkPic = 0;
    o.BkPic.Clear();
    o.UseFrame = 0;
    o.Frame.Clear();
    SetText(o.Set1Caption, "Set 1");
    SetText(o.Set2Caption, "Set 2");
    o.Set2Checked = 0;
    o.BkPicVisible = o.FrameVisible = o.Set1Visible = o.Set2Visible = 0;
    o.MaxPicCnt = 999;
    o.MinPicCnt = 1;
    o.BkParticleVisible = 0;
    o.UseBkParticle = 0;
    o.BkParticleType = 0;
    o.BkParticleFilename.Clear();
    o.FrParticleVisible = 1;
    o.UseFrParticle = 0;
    o.FrParticleType = 0;
    o.FrParticleFilename.Clear();
    o.FrParticleCnt = 0;
    o.BkPicLocked = o.FrameLocked = 0;
    o.FrParticleXRc = o.FrParticleYRc = o.FrParticleZRc = 0;
    o.FrParticelMaxRcValue = 720;
    o.FrParticleRndRc = 1;
    o.FrParticleMoveChange = 0;
    o.BackColorVisible = o.BackStyleVisible = o.DeskVisible = o.RcSpeedVisible = 0;
    o.Reserved1640 = 0;
    o.PreviewVisible = 0;
    o.ShowAllPhotoVisible = 0;
    o.ShowStyleVisible = 0;
    o.ShowStyle = 0;
}

// Scenes 21 to 31: the 3D scenes' shared rows.
void Scene3DRows(TSceneOption& o, int desk, int rcSpeed, int scene3DId, int showAllVisible)
{
    o.DeskVisible = static_cast<std::uint8_t>(desk);
    o.RcSpeedVisible = static_cast<std::uint8_t>(rcSpeed);
    o.Reserved1640 = 1;
    o.PreviewVisible = 1;
    // Runs from 1 for scene 21 to 11 for scene 31.
    o.Scene3DID = scene3DId;
    o.ShowAllPhotoVisible = static_cast<std::uint8_t>(showAllVisible);
}

} // namespace

QString GetSceneName(int index)
{
    return InCatalogue(index) ? QString::fromUtf8(SceneTexts[static_cast<std::size_t>(index)].Name) : QString();
}

QString GetSceneDescription(int index)
{
    if (!InCatalogue(index))
        return QString();
    const TSceneText& t = SceneTexts[static_cast<std::size_t>(index)];
    return QString::fromUtf8(t.Description ? t.Description : t.Name);
}

QStringList SceneSet1Items(int index)
{
    QStringList items;
    if (const TListOption* o = ListOptionOf(index))
        for (const char* item : o->Items)
            items << QString::fromUtf8(item);
    return items;
}

bool SetScenePath(ShortStr<255>& field, const QString& path)
{
    // Set works on a fresh value, so whatever it does to its target on failure cannot reach field.
    // On success the whole field is replaced, and no bytes of a longer old path remain behind the
    // new one.
    ShortStr<255> probe{};
    if (!probe.Set(path))
        return false;
    field = probe;
    return true;
}

void InitSceneOptions(int index, TSceneOption& o, const QString& programFolder)
{
    // Has to come first, because it would wipe the captions, flags and paths that the later steps
    // set.
    CommonDefaults(o);
    // Scenes 0 to 5 offer the show style row, later ones the background particle row.
    if (index > 5)
        o.BkParticleVisible = 1;
    else {
        o.ShowStyleVisible = 1;
        o.ShowStyle = 0;
    }
    // Without a list option Set1Value keeps its former value, but Set1Visible is already 0.
    if (const TListOption* list = ListOptionOf(index)) {
        SetText(o.Set1Caption, list->Caption);
        o.Set1Value = list->Value;
        o.Set1Visible = 1;
    }
    // Shows the background and frame rows together; a scene offering just one of them sets that
    // flag by itself.
    auto bf = [&o] { o.BkPicVisible = 1; o.FrameVisible = 1; };
    switch (index) {
    case 6:
    case 10:
        o.PicCnt = 5;
        o.BkPicVisible = 1;
        break;
    case 7:
        o.PicCnt = 6;
        bf();
        CheckOption(o, "The first appearance of a picture from far and near", true);
        break;
    case 8:
        // PicCnt is not set here, so scenes 8 and 9 keep the common 3.
        Background(o, programFolder, "Background\\pic007.jpg");
        bf();
        break;
    case 9:
        Background(o, programFolder, "Background\\pic002.jpg");
        bf();
        break;
    case 11:
        o.PicCnt = 4;
        bf();
        break;
    case 12:
    case 13:
        o.PicCnt = 8;
        bf();
        break;
    case 14:
        o.PicCnt = 6;
        bf();
        break;
    case 15:
        o.PicCnt = 6;
        Background(o, programFolder, "Background\\pic008.jpg");
        bf();
        CheckOption(o, "In the lower left corner shows heart", true);
        // Undoes the 1 set above for scenes beyond 5, so it has to stay after that step. Both
        // particle rows are hidden here; the scene's list option offers light particles instead.
        o.BkParticleVisible = 0;
        o.FrParticleVisible = 0;
        break;
    case 16:
    case 17:
        o.PicCnt = 9;
        // Scenes 16 and 17 differ only in this picture and in the particle type below.
        Background(o, programFolder, index == 16 ? "Background\\pic015.jpg" : "Background\\pic002.jpg");
        bf();
        o.BkPicLocked = 1;
        o.UseFrParticle = 1;
        Spot(o, programFolder);
        o.FrParticleType = index == 16 ? 17 : 14;
        o.FrParticleZRc = 1;
        o.FrParticelMaxRcValue = 720;
        o.FrParticleRndRc = 1;
        break;
    case 18:
        o.PicCnt = 10;
        bf();
        o.UseFrParticle = 1;
        o.FrParticleType = 5;
        Spot(o, programFolder);
        CheckOption(o, "Photos show normal play in the background", false);
        break;
    case 19:
        o.PicCnt = 6;
        bf();
        o.UseFrParticle = 1;
        o.FrParticleType = 5;
        Spot(o, programFolder);
        break;
    case 20:
        o.PicCnt = 6;
        bf();
        o.UseFrParticle = 1;
        Spot(o, programFolder);
        o.FrParticleType = 19;
        o.FrParticleZRc = 1;
        o.FrParticelMaxRcValue = 720;
        o.FrParticleRndRc = 1;
        Background(o, programFolder, "Background\\Dynamic\\Video001.avi");
        break;
    case 21:
    case 22:
        o.PicCnt = index == 21 ? 4 : 6;
        bf();
        o.UseFrParticle = 1;
        Spot(o, programFolder);
        Set3D(o, 9, 0, index == 21 ? 100 : 80, 1);
        // Scene 21 is the only one that shows the desk row.
        Scene3DRows(o, index == 21 ? 1 : 0, 1, index - 20, 1);
        Background(o, programFolder,
                   index == 21 ? "Background\\Dynamic\\Video003.avi" : "Background\\Dynamic\\Video005.avi");
        break;
    case 23:
        o.PicCnt = 4;
        // No background is looked up for this scene, and the picture, colour and style rows stay
        // hidden. It is also the only scene that sets FrBackHide to 1.
        o.BkPicVisible = 0;
        o.FrameVisible = 1;
        o.UseFrParticle = 1;
        Spot(o, programFolder);
        Set3D(o, 9, 1, 80, 0);
        Scene3DRows(o, 0, 1, 3, 1);
        break;
    case 24:
    case 25:
    case 26: {
        // Both tables are read at index - 24 and need one entry per case label: scene 25 takes 8
        // photos and Video014.avi.
        static constexpr int counts[] = {10, 8, 15};
        static constexpr const char* videos[] = {"Background\\Dynamic\\Video003.avi",
                                                 "Background\\Dynamic\\Video014.avi",
                                                 "Background\\Dynamic\\Video013.avi"};
        o.PicCnt = counts[index - 24];
        bf();
        // Particles start switched off, but Spot and Set3D still fill in the file and type 9, so
        // both are in place if UseFrParticle is set later.
        o.UseFrParticle = 0;
        Spot(o, programFolder);
        Set3D(o, 9, 0, 80, 1);
        Scene3DRows(o, 0, 0, index - 20, 0);
        CheckOption(o, "Add frames to photos", false);
        Background(o, programFolder, videos[index - 24]);
        break;
    }
    case 27:
    case 28:
    case 29:
    case 30:
    case 31: {
        // Scenes 27 and 28 start with particles of type 19 and no check option; 29 to 31 have type
        // 9 switched off and offer the frame check instead.
        const bool moving = index <= 28;
        o.PicCnt = index == 31 ? 12 : 10;
        bf();
        o.UseFrParticle = moving ? 1 : 0;
        Spot(o, programFolder);
        Set3D(o, moving ? 19 : 9, 0, 80, 1);
        Scene3DRows(o, 0, 0, index - 20, 0);
        if (!moving)
            CheckOption(o, "Add frames to photos", false);
        break;
    }
    case 32:
    case 33:
        o.PicCnt = 5;
        bf();
        CheckOption(o, "Show full photos", false);
        break;
    case 34:
    case 35:
    case 36:
    case 37:
        // The default is also the upper limit: 11 for scene 34, 4 for scene 35, 8 for scenes 36
        // and 37. Other scenes keep the common limit of 999. ParseSceneCombination clamps to this
        // value, so a file asking for 9 photos in scene 35 is read as 4.
        o.PicCnt = o.MaxPicCnt = index == 34 ? 11 : index == 35 ? 4 : 8;
        o.BkPicVisible = 0;
        o.FrameVisible = 0;
        CheckOption(o, "Show full photos", false);
        break;
    // Scenes 0 to 5 need nothing beyond the steps above; a number outside the catalogue also ends
    // here, without an error.
    default:
        break;
    }
}
