// AnimClone: shared .x animations posed onto cloned frame trees; LightWave scenes cloned
// through the scene module.
#include "AnimClone.h"

#include <vector>

#include "Error.h"
#include "Lws.h"
#include "Memory.h"
#include "Mesh.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Frame.h"

namespace scene = platform::scene;

namespace {

int CountFrame(scene::Frame*, void* data) {
  ++*static_cast<uint32_t*>(data);
  return 0;
}

struct FrameFill {
  scene::Frame** frames;
  uint32_t count, capacity;
};

// Returning 1 ends the whole walk, so the array cannot overrun if the tree holds more frames than
// were counted.
int FillFrame(scene::Frame* frame, void* data) {
  FrameFill* fill = static_cast<FrameFill*>(data);
  if (fill->count >= fill->capacity) return 1;
  frame->AddRef();
  fill->frames[fill->count++] = frame;
  return 0;
}

// Lists the tree under root in pre-order, each entry holding a reference.
bool ListFrames(AnimClone* record) {
  // Two walks: one to size the array, one to fill it. If the allocation fails hierarchyFrameCount
  // is still 0, so FreeRecord has no frames to release.
  uint32_t count = 0;
  AnimClone_WalkTree(record->root, 0, CountFrame, &count);
  record->frames = static_cast<scene::Frame**>(Mem_Alloc(sizeof(scene::Frame*) * count));
  if (!record->frames) return false;
  FrameFill fill = {record->frames, 0, count};
  AnimClone_WalkTree(record->root, 0, FillFrame, &fill);
  record->hierarchyFrameCount = fill.count;
  return true;
}

AnimClone* NewRecord() {
  AnimClone* record = static_cast<AnimClone*>(Mem_Alloc(sizeof(AnimClone)));
  if (record) *record = AnimClone{};
  return record;
}

// Gives back all the record holds: its scene, its animation set, one reference for each listed
// frame and one for the root.
void FreeRecord(AnimClone* record) {
  Lws_Free(record->scene);
  if (record->animationSet) record->animationSet->Release();
  for (uint32_t i = 0; i < record->hierarchyFrameCount; i++) record->frames[i]->Release();
  Mem_Free(record->frames);
  if (record->root) record->root->Release();
  Mem_Free(record);
}

}  // namespace

// Takes over the caller's reference to the animation set but adds its own to root. On failure the
// caller still owns both.
AnimClone* AnimClone_Register(scene::AnimationSet* animationSet, scene::Frame* root, uint32_t frameCount) {
  if (!root) return nullptr;
  AnimClone* record = NewRecord();
  if (!record) return nullptr;
  record->animationSet = animationSet;
  record->root = root;
  root->AddRef();
  record->frameCount = frameCount;
  if (!ListFrames(record)) {
    record->animationSet = nullptr;  // still the caller's
    FreeRecord(record);
    return nullptr;
  }
  return record;
}

AnimClone* AnimClone_RegisterLws(Lws* scene, scene::Frame* root, uint32_t frameCount) {
  if (!scene) return nullptr;
  AnimClone* record = AnimClone_Register(nullptr, root, frameCount);
  if (!record) return nullptr;
  // Set after registration has succeeded, so a failed call leaves the scene with the caller.
  record->scene = scene;
  record->isLws = 1;
  return record;
}

namespace {

// A scene clone stands alone: no source, no frame list of its own to pose.
AnimClone* MakeLws(const AnimClone* source, scene::Frame* parentFrame) {
  Lws* scene = Lws_Clone(source->scene, parentFrame);
  if (!scene) return nullptr;
  AnimClone* record = NewRecord();
  if (!record) {
    Lws_Free(scene);
    return nullptr;
  }
  record->scene = scene;
  record->isLws = 1;
  record->frameCount = source->frameCount;
  return record;
}

}  // namespace

// Builds a frame tree of its own under parentFrame and links it to the source, whose animation it
// will borrow. The source must have been registered with its tree, since poses are matched by
// position in the two frame lists.
AnimClone* AnimClone_Make(AnimClone* source, scene::Frame* parentFrame, uint32_t* frameCount) {
  if (!source || !parentFrame) return nullptr;
  if (source->isLws) {
    AnimClone* record = MakeLws(source, parentFrame);
    if (record && frameCount) *frameCount = source->frameCount;
    return record;
  }
  // Clones copy the source's first pose, then follow it through SetTime.
  if (source->animationSet) source->animationSet->SetTime(0);
  AnimClone* record = NewRecord();
  if (!record) return nullptr;
  record->root = scene::Frame::Create(parentFrame);
  if (!record->root) {
    Mem_Free(record);
    return nullptr;
  }
  AnimClone_CloneFrames(source->root, record->root, 0);
  if (!ListFrames(record)) {
    FreeRecord(record);
    return nullptr;
  }
  // Both trees were walked the same way; a mismatch would pose the wrong frames.
  if (record->hierarchyFrameCount > source->hierarchyFrameCount) record->hierarchyFrameCount = source->hierarchyFrameCount;
  record->source = source;
  record->frameCount = source->frameCount;
  // This count keeps the source's record alive in AnimClone_Remove for as long as the clone needs
  // it.
  source->liveClones++;
  if (frameCount) *frameCount = source->frameCount;
  return record;
}

// A record without a source moves its own scene or animation set. A clone poses the shared source
// and copies the result.
void AnimClone_SetTime(AnimClone* record, float time, const float* restoreTime) {
  if (!record) return;
  AnimClone* source = record->source;
  if (!source) {
    if (record->scene)
      Lws_SetTime(record->scene, time);
    else if (record->animationSet)
      record->animationSet->SetTime(time);
    return;
  }
  // The source is a shared scratch pose: one clone set to time 5 and another to 12 each copy their
  // transforms out, so the first keeps its pose when the source moves on.
  if (source->animationSet) source->animationSet->SetTime(time);
  for (uint32_t i = 0; i < record->hierarchyFrameCount; i++)
    record->frames[i]->AddTransform(scene::CombineType::Replace, source->frames[i]->GetLocalTransform());
  // Puts the source back for a caller that also shows it. With a null restoreTime it stays at the
  // clone's time.
  if (restoreTime && source->animationSet) source->animationSet->SetTime(*restoreTime);
}

void AnimClone_Remove(AnimClone* record) {
  if (!record) return;
  // The source is read before the clone's record is freed, because it is needed on the next lines.
  if (AnimClone* source = record->source) {
    FreeRecord(record);
    // The last clone frees a source that was removed earlier. With two clones, removing the source
    // just marks it, the first clone brings the count to 1, and the second brings it to 0 and
    // frees it.
    if (--source->liveClones == 0 && source->removed) FreeRecord(source);
    return;
  }
  // A source stays while its clones still pose from it.
  if (record->liveClones > 0) {
    record->removed = 1;
    return;
  }
  FreeRecord(record);
}

int AnimClone_IsLws(const AnimClone* record) { return record ? record->isLws : 0; }

// Visits a frame before its children. A nonzero answer from fn stops the walk at all levels and is
// passed up as 1.
int AnimClone_WalkTree(scene::Frame* frame, int depth, AnimCloneWalk fn, void* data) {
  if (!frame) return 0;
  if (fn(frame, data)) return 1;
  // A copy: fn may change the children.
  const std::vector<scene::Frame*> children = frame->GetChildren();
  for (scene::Frame* child : children)
    if (AnimClone_WalkTree(child, depth + 1, fn, data)) return 1;
  return 0;
}

// Copies visuals, name and local transform, then does the same for each child. Children are
// created in the source's order, which lets the two pre-order lists match index by index.
void AnimClone_CloneFrames(scene::Frame* sourceFrame, scene::Frame* cloneFrame, int isLws) {
  if (!sourceFrame || !cloneFrame) return;
  const std::vector<scene::Visual*>& visuals = sourceFrame->GetVisuals();
  if (visuals.size() > ANIMCLONE_MAXVISUALS) {
    ERROR_FATAL("ANIMCLONE_MAXVISUALS too small");
    return;
  }
  if (isLws) {
    // Engine meshes are cloned (sharing their vertices); other visuals are left out.
    for (scene::Visual* visual : visuals) {
      if (!visual->AsUserVisual()) continue;
      // The visual's application data holds the engine's Mesh pointer, so a user visual without it
      // cannot be cloned and ends this frame's copy.
      Mesh* mesh = reinterpret_cast<Mesh*>(visual->GetAppData());
      if (!mesh) {
        ERROR_FATAL("Cannot get mesh");
        return;
      }
      Mesh_Clone(mesh, cloneFrame);
    }
  } else {
    for (scene::Visual* visual : visuals) cloneFrame->AddVisual(visual);  // shared geometry
  }
  cloneFrame->SetName(sourceFrame->GetName());
  cloneFrame->AddTransform(scene::CombineType::Replace, sourceFrame->GetLocalTransform());
  for (scene::Frame* child : sourceFrame->GetChildren()) {
    scene::Frame* copy = scene::Frame::Create(cloneFrame);
    if (!copy) continue;
    AnimClone_CloneFrames(child, copy, isLws);
    copy->Release();  // the parent holds it
  }
}
