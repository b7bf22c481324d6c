// Text .x files for makedata: a frame hierarchy with meshes (positions, faces, texture
// coordinates, one textured material) and an animation set of rotation and position keys,
// in the plain text form ("xof 0302txt 0032").
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Shapes.h"

namespace makedata::xtext {

struct Mesh {
  std::string name;
  std::vector<shapes::Vec3> positions;
  std::vector<std::array<float, 2>> uvs;  // one per position; v from the picture's top
  std::vector<std::vector<uint32_t>> faces;  // clockwise seen from the visible side
  std::array<float, 4> colour = {1, 1, 1, 1};
  std::string texture;  // empty: none
};

struct Frame {
  std::string name;
  shapes::Matrix transform;  // relative to the parent
  std::vector<Mesh> meshes;
  std::vector<Frame> children;
};

// The keys of one frame: its local matrix (a rotation and a translation) at each time.
struct Animation {
  std::string frame;
  std::vector<std::pair<int, shapes::Matrix>> keys;
};

struct AnimationSet {
  std::string name;
  bool closed = true;  // wraps over its last key (a looping animation)
  std::vector<Animation> animations;
};

// The file: header, the comment lines (each written after "// "), the frames, the set.
std::string XText_Write(const std::vector<std::string>& comments, const std::vector<Frame>& frames,
                        const AnimationSet& set);

}  // namespace makedata::xtext
