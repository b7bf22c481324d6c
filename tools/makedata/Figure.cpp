// The jointed figure: part geometry, surfaces, pictures and the eight activities.
#include "Figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace makedata::figure {

using lightwave::Object;
using lightwave::Vec3;
using shapes::Ring;

namespace {

// Needed because the angles here are in degrees while the standard trigonometric functions take
// radians.
constexpr float kPi = 3.14159265358979f;

// These values index kParts, the rotations of a Pose and the objects of a scene, so the order must
// match kParts row for row. A parent must also come before its children, because the world
// matrices are built in one forward pass.
enum PartIndex {
  PELVIS, MED_TORSO, HEAD, HAIR, L_UPPERARM, L_FOREARM, L_HAND, R_UPPERARM, R_FOREARM, R_HAND,
  L_THIGH, L_SHIN, L_FOOT, R_THIGH, R_SHIN, R_FOOT, kPartCount
};

// Rest pose: the root stands with its hip joints 3.7 above the ground.
const std::vector<Part> kParts = {
    {"PELVIS", -1, {0, 3.7f, 0}},
    {"MED_TORSO", PELVIS, {0, 0.4f, 0}},
    {"HEAD", MED_TORSO, {0, 1.85f, 0}},
    {"HAIR", HEAD, {0, 0, 0}},
    {"L_UPPERARM", MED_TORSO, {-0.95f, 1.62f, 0}},
    {"L_FOREARM", L_UPPERARM, {0, -1.3f, 0}},
    {"L_HAND", L_FOREARM, {0, -1.12f, 0}},
    {"R_UPPERARM", MED_TORSO, {0.95f, 1.62f, 0}},
    {"R_FOREARM", R_UPPERARM, {0, -1.3f, 0}},
    {"R_HAND", R_FOREARM, {0, -1.12f, 0}},
    {"L_THIGH", PELVIS, {-0.34f, -0.12f, 0}},
    {"L_SHIN", L_THIGH, {0, -1.58f, 0}},
    {"L_FOOT", L_SHIN, {0, -1.62f, 0}},
    {"R_THIGH", PELVIS, {0.34f, -0.12f, 0}},
    {"R_SHIN", R_THIGH, {0, -1.58f, 0}},
    {"R_FOOT", R_SHIN, {0, -1.62f, 0}},
};

// Indexed by the numeric value of Picture, so the order has to follow that enumeration; the
// surface names below depend on the same order.
const char* const kPictureFiles[] = {"shirt.bmp", "back00.bmp", "front.bmp", "sleeve.bmp", "shorts.bmp",
                                     "socks.bmp", "skin.bmp",   "face.bmp",  "hair.bmp",   "boots.bmp"};

const char* SurfaceName(Picture picture) {
  static const char* const kNames[] = {"Shirt", "ShirtBack", "ShirtFront", "Sleeve", "Shorts",
                                       "Socks", "Skin",      "Face",       "Hair",   "Boots"};
  return kNames[static_cast<int>(picture)];
}

// The colour a surface shows where its picture is missing.
std::array<uint8_t, 3> SurfaceColour(Picture picture) {
  switch (picture) {
    case Picture::Skin:
    case Picture::Face: return {224, 180, 150};
    case Picture::Hair: return {70, 48, 30};
    case Picture::Boots: return {30, 30, 34};
    case Picture::Shorts: return {240, 240, 240};
    default: return {200, 200, 200};
  }
}

// The shirt back names its image as a sequence, while the part's image list built in BuildPart
// carries the plain file name. The other surfaces use the same name in both places.
lightwave::Surface FigureSurface(Picture picture) {
  const auto colour = SurfaceColour(picture);
  lightwave::Surface surface = shapes::MakeSurface(SurfaceName(picture), colour[0], colour[1], colour[2]);
  surface.flags = 0x4;  // smoothing
  surface.specular = picture == Picture::Boots || picture == Picture::Hair ? 48 : 16;
  surface.glossiness = 64;
  surface.textured = true;
  surface.texture.image = picture == Picture::ShirtBack ? "back00.bmp (sequence)" : Figure_PictureFile(picture);
  surface.texture.axis = 0x4;
  return surface;
}

// A part under construction: its surfaces come in the order they are first asked for.
struct Builder {
  // Surface numbers are 1-based and follow the order of first request: the first picture gets 1,
  // and asking for it again returns 1 without adding a surface. Both lists grow together, so
  // pictures[i] always describes surface i + 1.
  Object object;
  std::vector<Picture> pictures;
  uint16_t Surface(Picture picture) {
    const auto at = std::find(pictures.begin(), pictures.end(), picture);
    if (at != pictures.end()) return static_cast<uint16_t>(at - pictures.begin() + 1);
    pictures.push_back(picture);
    object.surfaces.push_back(FigureSurface(picture));
    return static_cast<uint16_t>(pictures.size());
  }
};

shapes::PrismStyle Plain(uint16_t surface, int sides) {
  shapes::PrismStyle style;
  style.sides = sides;
  style.surface = surface;
  return style;
}

// The top ring lies at 0.4, where the torso's joint sits, and has the same 0.56 by 0.33 size as
// the torso's lowest ring, so the two meet without a step. Change them together.
void Pelvis(Builder& b) {
  shapes::AddPrism(b.object, {{0.4f, 0.56f, 0.33f}, {-0.05f, 0.62f, 0.36f}, {-0.35f, 0.5f, 0.32f}},
                   Plain(b.Surface(Picture::Shorts), 4));
}

// The shirt: its front and back show their pictures whole from waist to shoulders.
void Torso(Builder& b) {
  // Asked for up front, which fixes the numbers as shirt 1, back 2 and front 3 and lets the side
  // function below capture them.
  const uint16_t shirt = b.Surface(Picture::Shirt);
  const uint16_t back = b.Surface(Picture::ShirtBack);
  const uint16_t front = b.Surface(Picture::ShirtFront);
  const std::vector<Ring> rings = {{1.85f, 0.58f, 0.28f}, {1.6f, 0.8f, 0.36f}, {0.9f, 0.66f, 0.38f}, {0, 0.56f, 0.33f}};
  shapes::PrismStyle style = Plain(shirt, 4);
  style.side = [&](int ring, int side, const Vec3&) {
    // Maps height to the picture's vertical coordinate: 1.6 gives 0, 0.9 gives 0.4375 and 0 gives
    // 1. The two lower bands thus share one continuous picture, split at 0.4375.
    auto v = [](float y) { return (1.6f - y) / 1.6f; };
    // The band above 1.6 would get a negative coordinate from v, so it takes a thin strip of the
    // plain shirt on all sides instead.
    if (ring == 0) return shapes::SideStyle{shirt, {0, 0, 1, 0.12f}};  // over the shoulders
    const shapes::SideStyle face = {side == 0 ? front : side == 2 ? back : shirt, {0, v(rings[ring].y), 1, v(rings[ring + 1].y)}};
    return face;
  };
  shapes::AddPrism(b.object, rings, style);
}

void Head(Builder& b) {
  const uint16_t skin = b.Surface(Picture::Skin);
  const uint16_t face = b.Surface(Picture::Face);
  shapes::PrismStyle neck = Plain(skin, 6);
  // The neck needs no caps: its top at 0.34 is inside the head, which starts at 0.28, and its foot
  // at -0.02 is inside the torso.
  neck.firstCap = neck.lastCap = false;
  shapes::AddPrism(b.object, {{0.34f, 0.16f, 0.16f, 0, -0.02f}, {-0.02f, 0.18f, 0.18f}}, neck);
  const std::vector<Ring> rings = {{1.2f, 0.3f, 0.34f, 0, -0.02f}, {0.7f, 0.35f, 0.38f}, {0.28f, 0.25f, 0.28f, 0, 0.04f}};
  shapes::PrismStyle style = Plain(skin, 4);
  style.side = [&](int ring, int side, const Vec3&) {
    // The head runs from 1.2 down to 0.28, a height of 0.92. The face picture therefore covers
    // both bands of side 0, split at (1.2 - 0.7) / 0.92, about 0.54.
    auto v = [](float y) { return (1.2f - y) / 0.92f; };
    if (side == 0) return shapes::SideStyle{face, {0, v(rings[ring].y), 1, v(rings[ring + 1].y)}};
    return shapes::SideStyle{skin, {0, 0, 1, 1}};
  };
  shapes::AddPrism(b.object, rings, style);
}

// HAIR's joint has no offset from HEAD, so these heights are in the head's own space: the cap's
// top at 1.3 clears the skull's 1.2. The box hangs from the cap's open edge at 1.04 down the back
// of the head.
void Hair(Builder& b) {
  const uint16_t hair = b.Surface(Picture::Hair);
  shapes::PrismStyle cap = Plain(hair, 4);
  cap.lastCap = false;
  shapes::AddPrism(b.object, {{1.3f, 0.28f, 0.32f, 0, -0.03f}, {1.04f, 0.37f, 0.41f, 0, -0.02f}}, cap);
  shapes::AddTexturedBox(b.object, {-0.36f, 0.62f, -0.43f}, {0.36f, 1.04f, -0.18f}, hair);
}

// Upper arm: sleeve to above the elbow, then bare arm.
void UpperArm(Builder& b) {
  const uint16_t sleeve = b.Surface(Picture::Sleeve);
  const uint16_t skin = b.Surface(Picture::Skin);
  const std::vector<Ring> rings = {{0.12f, 0.2f, 0.2f}, {-0.1f, 0.23f, 0.22f}, {-0.72f, 0.21f, 0.2f}, {-1.28f, 0.17f, 0.17f}};
  shapes::PrismStyle style = Plain(sleeve, 6);
  style.firstCap = false;  // inside the shoulder
  style.side = [&](int ring, int side, const Vec3&) {
    // Each of the six sides takes a sixth of the picture's width, so side 2 spans 0.33 to 0.5. The
    // larger value is passed first, which runs the picture the other way across the side.
    const float u0 = side / 6.0f, u1 = (side + 1) / 6.0f;
    if (ring == 2) return shapes::SideStyle{skin, {u1, 0, u0, 1}};
    // The sleeve picture continues over two bands, 0 to 0.3 at the shoulder and 0.3 to 1 below it;
    // the skin of the last band starts afresh at 0.
    return shapes::SideStyle{sleeve, {u1, ring == 0 ? 0.0f : 0.3f, u0, ring == 0 ? 0.3f : 1.0f}};
  };
  shapes::AddPrism(b.object, rings, style);
}

// Starts 0.04 above the elbow joint, so its top overlaps the end of the upper arm by 0.02 and the
// joint doesn't open at rest. The other limb parts also begin slightly above their joints.
void Forearm(Builder& b) {
  shapes::AddPrism(b.object, {{0.04f, 0.17f, 0.17f}, {-1.1f, 0.12f, 0.11f}}, Plain(b.Surface(Picture::Skin), 6));
}

void Hand(Builder& b) {
  shapes::AddPrism(b.object, {{0.02f, 0.09f, 0.16f}, {-0.3f, 0.1f, 0.19f, 0, 0.02f}, {-0.5f, 0.07f, 0.14f, 0, 0.02f}},
                   Plain(b.Surface(Picture::Skin), 4));
}

// Thigh: shorts over the upper half, bare knee below.
void Thigh(Builder& b) {
  const uint16_t shorts = b.Surface(Picture::Shorts);
  const uint16_t skin = b.Surface(Picture::Skin);
  const std::vector<Ring> rings = {{0.05f, 0.28f, 0.29f}, {-0.78f, 0.27f, 0.28f}, {-1.6f, 0.19f, 0.2f}};
  shapes::PrismStyle style = Plain(shorts, 6);
  style.side = [&](int ring, int side, const Vec3&) {
    const float u0 = side / 6.0f, u1 = (side + 1) / 6.0f;
    // The shorts on the leg use only the lower half of their picture, 0.5 to 1.
    return ring == 0 ? shapes::SideStyle{shorts, {u1, 0.5f, u0, 1}} : shapes::SideStyle{skin, {u1, 0, u0, 1}};
  };
  shapes::AddPrism(b.object, rings, style);
}

void Shin(Builder& b) {
  shapes::PrismStyle style = Plain(b.Surface(Picture::Socks), 6);
  shapes::AddPrism(b.object, {{0.02f, 0.18f, 0.19f}, {-0.55f, 0.2f, 0.22f, 0, -0.02f}, {-1.64f, 0.13f, 0.14f}}, style);
}

void Foot(Builder& b) {
  shapes::AddPrism(b.object,
                   {{0.04f, 0.14f, 0.16f}, {-0.2f, 0.16f, 0.36f, 0, 0.18f}, {-0.38f, 0.16f, 0.39f, 0, 0.2f}},
                   Plain(b.Surface(Picture::Boots), 4));
}

// Left and right limbs share one shape and differ only in their joints. The default case serves
// both feet, and a number outside the enumeration would get a foot as well.
Builder BuildPart(int part) {
  Builder b;
  switch (part) {
    case PELVIS: Pelvis(b); break;
    case MED_TORSO: Torso(b); break;
    case HEAD: Head(b); break;
    case HAIR: Hair(b); break;
    case L_UPPERARM:
    case R_UPPERARM: UpperArm(b); break;
    case L_FOREARM:
    case R_FOREARM: Forearm(b); break;
    case L_HAND:
    case R_HAND: Hand(b); break;
    case L_THIGH:
    case R_THIGH: Thigh(b); break;
    case L_SHIN:
    case R_SHIN: Shin(b); break;
    default: Foot(b); break;
  }
  // Done after the shape is complete, since the pictures are known only once the part has asked
  // for its surfaces.
  for (Picture picture : b.pictures) b.object.images.push_back(Figure_PictureFile(picture));
  return b;
}

// ---------------------------------------------------------------------------------------
// Activities

const ActivityInfo kActivities[] = {
    {"Activity_Run", "run", 20, true, 1.8f, 0, false},
    {"Activity_Stand", "stand", 50, true, 0, 0, false},
    {"Activity_Sliding_Tackle", "tackle", 25, false, 0, 0, false},
    {"Activity_Pass", "pass", 12, false, 0, 0, false},
    {"Activity_Shoot", "shoot", 15, false, 0, 0, false},
    {"Activity_Fallback", "fall", 30, false, 0, 0, false},
    {"Activity_Throwing", "throw", 20, false, 0, 12, true},
    {"Activity_StandHolding", "hold", 25, true, 0, 0, true},
};

// A pose written as the angles that differ from the rest pose.
struct Angles {
  // Parts not listed stay at zero rotation. Negative pitch swings a hanging limb forward and tips
  // the upright trunk back; positive pitch does the opposite, and it also bends the knee.
  float rootY = 3.7f;
  float rootZ = 0;
  std::vector<std::pair<int, Vec3>> parts;  // part, (heading, pitch, bank)
};

Pose MakePose(int frame, const Angles& angles) {
  Pose pose;
  pose.frame = frame;
  pose.rotation.assign(kPartCount, {0, 0, 0});
  // Entries are applied in order, so a later one for the same part replaces the earlier one.
  // FallPoses uses this to change just the head of a copied pose.
  for (const auto& [part, rotation] : angles.parts) pose.rotation[part] = rotation;
  pose.root = {0, angles.rootY, angles.rootZ};
  return pose;
}

// Both arguments are meant to run from -1 to 1: a full breath pitches the torso to 2.5 degrees, a
// full look turns the head by 8. The leg pitches cancel out, -3 + 4 - 1 on the left and 3 + 4 - 7
// on the right, which keeps both feet level.
Angles Standing(float breath = 0, float look = 0) {
  Angles a;
  a.rootY = 3.68f;
  a.parts = {{MED_TORSO, {0, 1 + 1.5f * breath, 0}},  {HEAD, {8 * look, -1, 0}},
             {L_UPPERARM, {0, 2, -5 - breath}},       {R_UPPERARM, {0, 2, 5 + breath}},
             {L_FOREARM, {0, -10, 0}},                {R_FOREARM, {0, -10, 0}},
             {L_THIGH, {0, -3, -2}},                  {R_THIGH, {0, 3, 2}},
             {L_SHIN, {0, 4, 0}},                     {R_SHIN, {0, 4, 0}},
             {L_FOOT, {0, -1, 0}},                    {R_FOOT, {0, -7, 0}}};
  return a;
}

// One turn of phase is two steps. At 0 the left thigh is forward at -30 and the right back at 30,
// both knees at 15. A quarter later the thighs pass each other, the right knee folds to 70 as that
// leg swings forward, and the root is at its highest, 3.62. Each arm swings against the leg on its
// side.
Angles Running(float phase) {
  const float c = std::cos(phase), s = std::sin(phase);
  const float leftThigh = -30 * c, rightThigh = 30 * c;
  const float leftShin = 15 + 55 * std::max(0.0f, -s), rightShin = 15 + 55 * std::max(0.0f, s);
  Angles a;
  a.rootY = 3.52f + 0.1f * std::fabs(s);
  a.parts = {{MED_TORSO, {-5 * c, 8, 0}},
             {HEAD, {5 * c, -6, 0}},
             {L_UPPERARM, {0, 25 * c, -8}},
             {R_UPPERARM, {0, -25 * c, 8}},
             {L_FOREARM, {0, -70, 0}},
             {R_FOREARM, {0, -70, 0}},
             {L_THIGH, {0, leftThigh, 0}},
             {R_THIGH, {0, rightThigh, 0}},
             {L_SHIN, {0, leftShin, 0}},
             {R_SHIN, {0, rightShin, 0}},
             {L_FOOT, {0, -0.4f * (leftThigh + leftShin), 0}},
             {R_FOOT, {0, -0.4f * (rightThigh + rightShin), 0}}};
  return a;
}

// A kick with the right foot: back swing, strike, follow through.
Angles Kicking(float back, float strike, float lean, float armSwing) {
  // Callers give either back or strike and leave the other at 0. A back of 30 sets the right thigh
  // to 30, the knee to 45 and the foot to -15. With back at 0 the leg is almost straight: a strike
  // of 45 gives -45, 8 and 25.
  Angles a;
  a.rootY = 3.6f;
  a.parts = {{MED_TORSO, {-4 * armSwing, lean, 0}},
             {HEAD, {0, 4, 0}},
             {L_UPPERARM, {0, -30 * armSwing, -25 - 10 * std::fabs(armSwing)}},
             {R_UPPERARM, {0, 25 * armSwing, 15}},
             {L_FOREARM, {0, -30, 0}},
             {R_FOREARM, {0, -30, 0}},
             {L_THIGH, {0, -10, -3}},
             {L_SHIN, {0, 16, 0}},
             {L_FOOT, {0, -4, 0}},
             {R_THIGH, {0, back - strike, 4}},
             {R_SHIN, {0, back > 0 ? 1.5f * back : 8, 0}},
             {R_FOOT, {0, back > 0 ? -0.5f * back : 25, 0}}};
  return a;
}

// Arms for holding or throwing the ball: upper-arm pitch, elbow bend; each hand sits
// beside the ball, its bank chosen so that the palms are kHandOffset from the middle.
constexpr float kHandOffset = 1.2f;
// These repeat the arm's geometry: 1.3 is the forearm joint, 1.12 the hand joint, and 0.25 the
// palm point that BallBetweenHands uses. Change them together, or the palms miss their distance
// from the middle.
constexpr float kUpperArm = 1.3f, kForearmToPalm = 1.12f + 0.25f;

void HoldingArms(Angles& a, float raise, float elbow) {
  // The shoulders are already 0.95 from the middle, so the bank has to bring only the remaining
  // 0.25 over the arm's length. For an elbow of -48, reach is 1.3 + 1.37 * 0.669 = 2.22 and the
  // bank about 6.5 degrees. The clamp keeps asin within its domain.
  const float reach = kUpperArm + kForearmToPalm * std::cos(elbow * kPi / 180);
  const float bank = std::asin(std::clamp((kHandOffset - 0.95f) / reach, -1.0f, 1.0f)) * 180 / kPi;
  a.parts.push_back({L_UPPERARM, {0, raise, -bank}});
  a.parts.push_back({R_UPPERARM, {0, raise, bank}});
  a.parts.push_back({L_FOREARM, {0, elbow, 0}});
  a.parts.push_back({R_FOREARM, {0, elbow, 0}});
  a.parts.push_back({L_HAND, {0, 0, 0}});
  a.parts.push_back({R_HAND, {0, 0, 0}});
}

// A raise near -180 points the arms straight up, and beyond it they go behind the head. The head
// turns back by half the lean: a lean of 14 gives it -7.
Angles Throwing(float raise, float elbow, float lean) {
  Angles a;
  a.rootY = 3.6f;
  a.parts = {{MED_TORSO, {0, lean, 0}}, {HEAD, {0, -lean * 0.5f, 0}}, {L_THIGH, {0, -18, -3}}, {L_SHIN, {0, 14, 0}},
             {L_FOOT, {0, 4, 0}},       {R_THIGH, {0, 14, 3}},          {R_SHIN, {0, 12, 0}},     {R_FOOT, {0, -20, 0}}};
  HoldingArms(a, raise, elbow);
  return a;
}

// Key frames every `step` frames over [0, last], from a pose function of the frame.
std::vector<Pose> Sampled(int last, int step, const std::function<Angles(float)>& at) {
  std::vector<Pose> poses;
  // The last frame gets a key only if it is a multiple of step. The run's 20 frames in steps of 5
  // give five keys, 0 to 20.
  for (int frame = 0; frame <= last; frame += step) poses.push_back(MakePose(frame, at(static_cast<float>(frame))));
  return poses;
}

// Key frames given as a table; frames must run 0 .. last.
std::vector<Pose> Keyed(const std::vector<std::pair<int, Angles>>& keys) {
  // Keeps the order of the table. The frames must rise without repeats, because Figure_PoseAt
  // searches forward and divides by the gap between two keys.
  std::vector<Pose> poses;
  for (const auto& [frame, angles] : keys) poses.push_back(MakePose(frame, angles));
  return poses;
}

// Starts from the first pose of the run, so a running player can go into it without a jump, and
// ends standing. Tilting PELVIS carries the whole body with it: in the slide its -60 and the left
// thigh's -22 put that thigh at -82, almost flat along the ground.
std::vector<Pose> TacklePoses() {
  Angles start = Running(0);
  // A leap into the slide, both legs reaching forward.
  Angles drop;
  drop.rootY = 2.95f;
  drop.parts = {{PELVIS, {0, -30, 0}},   {MED_TORSO, {0, 12, 0}},     {HEAD, {0, 10, 0}},
                {L_UPPERARM, {0, -25, -45}}, {R_UPPERARM, {0, -25, 45}}, {L_FOREARM, {0, -30, 0}},
                {R_FOREARM, {0, -30, 0}},  {L_THIGH, {0, -45, 0}},     {L_SHIN, {0, 15, 0}},
                {R_THIGH, {0, -20, 8}},    {R_SHIN, {0, 0, 0}},        {R_FOOT, {0, 0, 0}}};
  Angles slide;
  slide.rootY = 0.95f;
  slide.parts = {{PELVIS, {0, -60, 0}},     {MED_TORSO, {0, 22, 0}},      {HEAD, {0, 25, 0}},
                 {L_UPPERARM, {0, -20, -60}}, {R_UPPERARM, {0, -30, 70}},  {L_FOREARM, {0, -20, 0}},
                 {R_FOREARM, {0, -20, 0}},  {L_THIGH, {0, -22, 0}},       {L_SHIN, {0, 4, 0}},
                 {L_FOOT, {0, 10, 0}},      {R_THIGH, {0, -18, 12}},      {R_SHIN, {0, 6, 0}},
                 {R_FOOT, {0, 0, 0}}};
  // The same pose held for five more frames, sinking only from 0.95 to 0.93.
  Angles glide = slide;
  glide.rootY = 0.93f;
  // Up through a squat, the feet drawn in under the body.
  Angles rise;
  rise.rootY = 2.4f;
  rise.parts = {{PELVIS, {0, -10, 0}},   {MED_TORSO, {0, 40, 0}},     {HEAD, {0, -15, 0}},
                {L_UPPERARM, {0, -40, -20}}, {R_UPPERARM, {0, -30, 25}}, {L_FOREARM, {0, -40, 0}},
                {R_FOREARM, {0, -30, 0}},  {L_THIGH, {0, -75, -4}},    {L_SHIN, {0, 85, 0}},
                {L_FOOT, {0, 0, 0}},       {R_THIGH, {0, -72, 8}},     {R_SHIN, {0, 82, 0}},
                {R_FOOT, {0, 0, 0}}};
  return Keyed({{0, start}, {5, drop}, {10, slide}, {15, glide}, {20, rise}, {25, Standing()}});
}

// Goes down backwards, lies, sits up, crouches and stands, with a key every 5 frames. The root's z
// moves back to -0.6 and returns to 0, so the figure ends where it began.
std::vector<Pose> FallPoses() {
  Angles stumble;
  stumble.rootY = 3.3f;
  stumble.parts = {{PELVIS, {0, -25, 0}},       {MED_TORSO, {0, -10, 0}},     {HEAD, {0, 20, 0}},
                   {L_UPPERARM, {0, -70, -35}}, {R_UPPERARM, {0, -70, 35}},   {L_FOREARM, {0, -30, 0}},
                   {R_FOREARM, {0, -30, 0}},    {L_THIGH, {0, -25, 0}},       {L_SHIN, {0, 45, 0}},
                   {R_THIGH, {0, -20, 0}},      {R_SHIN, {0, 35, 0}}};
  Angles lying;
  lying.rootY = 0.6f;
  lying.rootZ = -0.6f;
  lying.parts = {{PELVIS, {0, -88, 0}},       {MED_TORSO, {0, -2, 0}},      {HEAD, {0, 22, 0}},
                 {L_UPPERARM, {0, -20, -80}}, {R_UPPERARM, {0, -25, 80}},   {L_FOREARM, {0, -10, 0}},
                 {R_FOREARM, {0, -15, 0}},    {L_THIGH, {0, -4, -4}},       {L_SHIN, {0, 20, 0}},
                 {L_FOOT, {0, -5, 0}},        {R_THIGH, {0, 2, 4}},         {R_SHIN, {0, 6, 0}},
                 {R_FOOT, {0, 0, 0}}};
  Angles still = lying;
  // Adds a second HEAD entry after the copied one; the later entry wins in MakePose, so the head
  // turns while the body lies still.
  still.parts.push_back({HEAD, {10, 15, 0}});
  Angles sitting;
  sitting.rootY = 0.62f;
  sitting.rootZ = -0.5f;
  sitting.parts = {{PELVIS, {0, -25, 0}},       {MED_TORSO, {0, 30, 0}},     {HEAD, {0, -5, 0}},
                   {L_UPPERARM, {0, 10, -20}},  {R_UPPERARM, {0, 15, 20}},   {L_FOREARM, {0, -20, 0}},
                   {R_FOREARM, {0, -20, 0}},    {L_THIGH, {0, -105, 0}},     {L_SHIN, {0, 88, 0}},
                   {L_FOOT, {0, 43, 0}},        {R_THIGH, {0, -100, 0}},     {R_SHIN, {0, 80, 0}},
                   {R_FOOT, {0, 46, 0}}};
  Angles crouch;
  crouch.rootY = 2.75f;
  crouch.rootZ = -0.2f;
  crouch.parts = {{PELVIS, {0, 5, 0}},          {MED_TORSO, {0, 30, 0}},     {HEAD, {0, -20, 0}},
                  {L_UPPERARM, {0, -20, -15}},  {R_UPPERARM, {0, -20, 15}},  {L_FOREARM, {0, -40, 0}},
                  {R_FOREARM, {0, -40, 0}},     {L_THIGH, {0, -75, 0}},      {L_SHIN, {0, 105, 0}},
                  {L_FOOT, {0, -30, 0}},        {R_THIGH, {0, -60, 0}},      {R_SHIN, {0, 95, 0}},
                  {R_FOOT, {0, -35, 0}}};
  return Keyed({{0, Standing()}, {5, stumble}, {10, lying}, {15, still}, {20, sitting}, {25, crouch}, {30, Standing()}});
}

// The ball between the palms: the middle of the two hands, in the right hand's space, so
// that between keys it follows the hand's arc.
Vec3 BallBetweenHands(const Pose& pose) {
  // Needs the finished rotations, since the palms are found through the whole chain from the root.
  // Each palm is the point 0.25 below its hand's joint.
  const std::vector<shapes::Matrix> world = Figure_WorldMatrices(pose);
  const Vec3 left = shapes::Transform({0, -0.25f, 0}, world[L_HAND]);
  const Vec3 right = shapes::Transform({0, -0.25f, 0}, world[R_HAND]);
  const Vec3 middle = {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
  // Into the hand's space: its matrix is a rotation and a translation.
  const shapes::Matrix& t = world[R_HAND];
  // Row 3 of the matrix holds the translation. Once that is subtracted, dotting with the three
  // rotation rows applies the transpose, which is the inverse of a rotation. This would give wrong
  // positions if the matrix held a scale.
  const Vec3 d = {middle[0] - t[3][0], middle[1] - t[3][1], middle[2] - t[3][2]};
  return {d[0] * t[0][0] + d[1] * t[0][1] + d[2] * t[0][2], d[0] * t[1][0] + d[1] * t[1][1] + d[2] * t[1][2],
          d[0] * t[2][0] + d[1] * t[2][1] + d[2] * t[2][2]};
}

std::vector<Pose> WithBall(std::vector<Pose> poses) {
  for (Pose& pose : poses) pose.ball = BallBetweenHands(pose);
  return poses;
}

}  // namespace

const std::vector<Part>& Figure_Parts() { return kParts; }

const char* Figure_PictureFile(Picture picture) { return kPictureFiles[static_cast<int>(picture)]; }

// Builds the part anew at each call, as does Figure_PartPictures. Both run the same code, so
// picture i of one belongs to surface i + 1 of the other.
lightwave::Object Figure_PartObject(int part) { return BuildPart(part).object; }

std::vector<Picture> Figure_PartPictures(int part) { return BuildPart(part).pictures; }

// The table is indexed by the numeric value of Activity, so its rows must keep that order. Each
// lastFrame has to agree with the last key of Figure_Poses, because it sets the length of the
// scene.
const ActivityInfo& Figure_Activity(Activity activity) { return kActivities[static_cast<int>(activity)]; }

std::vector<Pose> Figure_Poses(Activity activity) {
  // Turns a frame into an angle that completes one turn after the given frames, so the last key
  // repeats the first and the loop closes smoothly. The inner function copies the frame count
  // because it outlives the outer call.
  const auto cycle = [](float frames) { return [frames](float frame) { return 2 * kPi * frame / frames; }; };
  switch (activity) {
    case Activity::Run: {
      const auto phase = cycle(20);
      return Sampled(20, 5, [&](float f) { return Running(phase(f)); });
    }
    case Activity::Stand: {
      const auto phase = cycle(50);
      // The head looks about twice for each breath. At frame 5 the breath is 0.59 and the look
      // 0.95, which turns the head by about 7.6 degrees.
      return Sampled(50, 5, [&](float f) { return Standing(std::sin(phase(f)), std::sin(phase(f) * 2)); });
    }
    case Activity::Tackle: return TacklePoses();
    case Activity::Pass:
      return Keyed({{0, Standing()}, {4, Kicking(30, 0, 2, 0.5f)}, {8, Kicking(0, 45, 8, -0.6f)}, {12, Standing()}});
    case Activity::Shoot:
      // Unlike the pass, this ends in the follow-through, with the right thigh still at -25, and
      // not in the standing pose.
      return Keyed({{0, Standing()}, {5, Kicking(55, 0, -6, 1)}, {10, Kicking(0, 75, 16, -1)},
                    {15, Kicking(0, 25, 6, -0.3f)}});
    case Activity::Fall: return FallPoses();
    case Activity::Throw:
      // Angles run past -180 on purpose: from -178 to -188 the arms move 10 degrees further back.
      // Written as 172, the same position would send the interpolation 350 degrees the other way
      // round.
      return WithBall(Keyed({{0, Throwing(-150, -25, 2)},
                             {4, Throwing(-178, -18, -8)},
                             {8, Throwing(-188, -12, -14)},
                             {12, Throwing(-140, -5, 14)},
                             {16, Throwing(-95, -8, 18)},
                             {20, Throwing(-40, -15, 6)}}));
    case Activity::Hold: {
      const auto phase = cycle(25);
      return WithBall(Sampled(25, 5, [&](float f) { return Throwing(-62 - 4 * std::sin(phase(f)), -48, 2); }));
    }
  }
  return {};
}

// Finds the first key at or after the frame and blends from the one before it. Frames outside the
// keys hold the first or last pose, so a caller that loops has to wrap the frame itself. The list
// must not be empty.
Pose Figure_PoseAt(const std::vector<Pose>& keys, float frame) {
  size_t next = 0;
  while (next < keys.size() && keys[next].frame < frame) next++;
  if (next == 0) return keys.front();
  if (next == keys.size()) return keys.back();
  const Pose& a = keys[next - 1];
  const Pose& b = keys[next];
  // For frame 7 between the shoot's keys at 5 and 10, t is 0.4, and the right thigh goes from 55
  // towards -75 and stands at 3. A frame exactly on a later key gives t = 1, which is that key's
  // pose.
  const float t = (frame - a.frame) / static_cast<float>(b.frame - a.frame);
  // Blends each angle as a plain number, with no wrapping at 180 degrees.
  auto lerp = [t](const Vec3& x, const Vec3& y) {
    return Vec3{x[0] + (y[0] - x[0]) * t, x[1] + (y[1] - x[1]) * t, x[2] + (y[2] - x[2]) * t};
  };
  Pose pose = a;
  pose.frame = static_cast<int>(frame);
  for (size_t part = 0; part < pose.rotation.size(); part++) pose.rotation[part] = lerp(a.rotation[part], b.rotation[part]);
  pose.root = lerp(a.root, b.root);
  pose.ball = lerp(a.ball, b.ball);
  return pose;
}

// Only the root is moved by the pose; the other parts turn about fixed joints, so limbs keep their
// length. Figure_Scene follows the same rule for its keys.
shapes::Matrix Figure_LocalMatrix(const Pose& pose, int part) {
  const Vec3 position = kParts[part].parent < 0 ? pose.root : kParts[part].joint;
  return shapes::NodeMatrix(position, pose.rotation[part]);
}

std::vector<shapes::Matrix> Figure_WorldMatrices(const Pose& pose) {
  std::vector<shapes::Matrix> world(kPartCount);
  for (int part = 0; part < kPartCount; part++) {
    const shapes::Matrix local = Figure_LocalMatrix(pose, part);
    // The local matrix comes first and the parent's second, which carries the part into its
    // parent's space and then on to the world. The parent's entry is already filled because
    // parents precede children in kParts.
    world[part] = kParts[part].parent < 0 ? local : shapes::Multiply(local, world[kParts[part].parent]);
  }
  return world;
}

std::string Figure_ActivityFile(const std::vector<std::pair<std::string, std::string>>& activities,
                                const std::vector<ActivityItem>& items) {
  std::string text = "; Activities of a footballer model: the animation of each activity.\nKeluFootball {\n  Activities {\n";
  for (const auto& [activity, item] : activities) text += "    " + activity + " " + item + "\n";
  text += "  }\n";
  for (const ActivityItem& item : items) {
    char coefficient[32];
    // Always two decimals, so 1.8 is written as 1.80; the size argument keeps the text within the
    // buffer.
    std::snprintf(coefficient, sizeof coefficient, "%.2f", item.transCoef);
    text += "  " + item.item + " {\n    FILE " + item.file + "\n";
    // The looping line is written only for items marked as lws; for the others the looping value
    // is ignored.
    if (item.lws) text += std::string("    LWSFILE YES\n    LOOPING ") + (item.looping ? "YES" : "NO") + "\n";
    text += std::string("    TRANSCOEF ") + coefficient + "\n";
    if (item.trigger > 0) text += "    TRIGGER " + std::to_string(item.trigger) + "\n";
    text += "  }\n";
  }
  return text + "}\n";
}

lightwave::Scene Figure_Scene(Activity activity) {
  const ActivityInfo& info = Figure_Activity(activity);
  const std::vector<Pose> poses = Figure_Poses(activity);
  lightwave::Scene scene = shapes::SimpleScene(info.lastFrame, {-6, 12, -10}, {0, 3.5f, -14});
  for (int part = 0; part < kPartCount; part++) {
    lightwave::SceneObject node;
    node.object = kParts[part].name;
    // Parents are numbered from 1 in the scene, with 0 for none: the root's -1 becomes 0 and
    // MED_TORSO's parent becomes 1. This holds only while the parts are added first and in kParts
    // order.
    node.parent = kParts[part].parent + 1;
    for (const Pose& pose : poses) {
      lightwave::Key key;
      key.position = kParts[part].parent < 0 ? pose.root : kParts[part].joint;
      key.rotation = pose.rotation[part];
      key.frame = pose.frame;
      node.keys.push_back(key);
    }
    scene.objects.push_back(node);
  }
  // The null is a child of the right hand, object 10, because the ball's position was computed in
  // that hand's space. It is added after the parts so that their numbers do not shift.
  if (info.holdsBall) {
    lightwave::SceneObject null;
    null.nullName = "Ball_Null";
    null.parent = R_HAND + 1;
    for (const Pose& pose : poses) {
      lightwave::Key key;
      key.position = pose.ball;
      key.frame = pose.frame;
      null.keys.push_back(key);
    }
    scene.objects.push_back(null);
  }
  return scene;
}

}  // namespace makedata::figure
