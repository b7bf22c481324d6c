// AnimClone: one animated source frame tree per loaded .x animation, and clones of it that
// share its visuals and are posed by setting the time on the source and copying every
// source frame's local transform onto the clone's frame of the same place in the tree.
// A source lives on after it is removed while clones made from it remain, so that a
// container and its clones can be removed in any order. A LightWave scene animation is
// cloned through its scene instead: each of its clones is a scene clone posed on its own.
#pragma once

#include <cstdint>

namespace platform::scene {
class AnimationSet;
class Frame;
}  // namespace platform::scene

struct Lws;

enum { ANIMCLONE_MAXVISUALS = 3 };

struct AnimClone {
  AnimClone* source;                         // null for a source
  Lws* scene;                                // a LightWave animation's scene
  platform::scene::AnimationSet* animationSet;
  int isLws;
  platform::scene::Frame* root;
  platform::scene::Frame** frames;           // the tree in pre-order; entry i of a clone is entry i of its source
  uint32_t hierarchyFrameCount;
  uint32_t frameCount;                       // animation frames
  uint32_t liveClones;                       // clones of this source not yet removed
  int removed;                               // a removed source waiting for its last clone
};

// A source for an .x animation set posing the tree under root.
AnimClone* AnimClone_Register(platform::scene::AnimationSet* animationSet, platform::scene::Frame* root,
                              uint32_t frameCount);
// A source for a LightWave scene whose frames hang under root.
AnimClone* AnimClone_RegisterLws(Lws* scene, platform::scene::Frame* root, uint32_t frameCount);
// A clone of source under parentFrame; frameCount receives the source's.
AnimClone* AnimClone_Make(AnimClone* source, platform::scene::Frame* parentFrame, uint32_t* frameCount);
void AnimClone_SetTime(AnimClone* record, float time, const float* restoreTime);
void AnimClone_Remove(AnimClone* record);
int AnimClone_IsLws(const AnimClone* record);
typedef int (*AnimCloneWalk)(platform::scene::Frame* frame, void* data);
// Pre-order; fn answering non-zero stops the walk and gives 1.
int AnimClone_WalkTree(platform::scene::Frame* frame, int depth, AnimCloneWalk fn, void* data);
void AnimClone_CloneFrames(platform::scene::Frame* sourceFrame, platform::scene::Frame* cloneFrame, int isLws);
