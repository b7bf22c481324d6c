// The jointed figure of every footballer and official: its parts (one LightWave object
// each, origin at the part's joint, +y up, +z forward, about 7 units tall), their
// surfaces and pictures, and the poses of the eight activities, from which the LightWave
// scenes of the player templates and the .x animations of the referee are made.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "LightWave.h"
#include "Shapes.h"

namespace makedata::figure {

// The parts in scene order; each names its parent by index (-1 for the root).
struct Part {
  const char* name;
  int parent;
  lightwave::Vec3 joint;  // relative to the parent's joint
};
const std::vector<Part>& Figure_Parts();

// The pictures of the figure, named as their files without ".bmp". Kit pictures sit beside
// the objects (and are replaced by a team's kit); the others only in the shared folder.
enum class Picture { Shirt, ShirtBack, ShirtFront, Sleeve, Shorts, Socks, Skin, Face, Hair, Boots };
const char* Figure_PictureFile(Picture picture);  // "shirt.bmp", "back00.bmp", ...

// A part's object with its per-polygon coordinates and one image per surface.
lightwave::Object Figure_PartObject(int part);
// The picture each surface of a part's object shows, in SRFS order.
std::vector<Picture> Figure_PartPictures(int part);

enum class Activity { Run, Stand, Tackle, Pass, Shoot, Fall, Throw, Hold };
constexpr int kActivityCount = 8;

struct ActivityInfo {
  const char* name;  // the name the game asks for
  const char* item;  // item and file base name
  int lastFrame;
  bool looping;
  float transCoef;
  int trigger;       // 0: none
  bool holdsBall;    // the scene carries Ball_Null
};
const ActivityInfo& Figure_Activity(Activity activity);

// One key of every part: heading, pitch, bank in degrees; the root also moves.
struct Pose {
  int frame = 0;
  std::vector<lightwave::Vec3> rotation;  // per part
  lightwave::Vec3 root = {0, 0, 0};       // the root's position
  lightwave::Vec3 ball = {0, 0, 0};       // Ball_Null, relative to R_HAND's joint
};
// Keys every four or five frames from 0 to the last frame.
std::vector<Pose> Figure_Poses(Activity activity);
// The pose at any frame between the keys, as a scene player makes it (each value linear
// between its two keys).
Pose Figure_PoseAt(const std::vector<Pose>& keys, float frame);
// The local matrix of a part in a pose (joint offset and rotation), as the scene poses it.
shapes::Matrix Figure_LocalMatrix(const Pose& pose, int part);
// World matrices of every part (the figure's own space).
std::vector<shapes::Matrix> Figure_WorldMatrices(const Pose& pose);

// An activity file ("ae"): the activities block (activity name, item) in order, then one
// block per item.
struct ActivityItem {
  std::string item;
  std::string file;  // relative to the template's folder, without extension
  bool lws;
  bool looping;
  float transCoef;
  int trigger;
};
std::string Figure_ActivityFile(const std::vector<std::pair<std::string, std::string>>& activities,
                                const std::vector<ActivityItem>& items);

// The LightWave scene of one activity: every part from "Objects\<PART>.lwo", Ball_Null
// where the ball is held, one light and a camera.
lightwave::Scene Figure_Scene(Activity activity);

}  // namespace makedata::figure
