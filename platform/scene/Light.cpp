/*
 * Creates lights and changes their settings, refusing unknown light types and ranges below zero
 * and storing the other values as given. Colours passed as r, g, b are packed by SceneColorRGB and
 * then take the same path as packed ones. The enable frame is kept as a plain pointer, so a
 * destroy callback registered on that frame clears it when the frame goes.
 */
#include "platform/scene/Light.h"

#include "platform/scene/Frame.h"

namespace platform::scene {

static bool ValidLightType(LightType type) {
  switch (type) {
    case LightType::Ambient:
    case LightType::Point:
    case LightType::Spot:
    case LightType::Directional:
    case LightType::ParallelPoint: return true;
  }
  return false;
}

Light* Light::Create(LightType type, uint32_t color) {
  if (!ValidLightType(type)) return nullptr;
  Light* light = new Light();
  light->type_ = type;
  light->color_ = color;
  return light;
}

Light* Light::CreateRGB(LightType type, float r, float g, float b) {
  return Create(type, SceneColorRGB(r, g, b));
}

Result Light::SetType(LightType type) {
  if (!ValidLightType(type)) return Result::SceneBadValue;
  type_ = type;
  return Result::Ok;
}

Result Light::SetColor(uint32_t color) {
  color_ = color;
  return Result::Ok;
}

Result Light::SetColorRGB(float r, float g, float b) { return SetColor(SceneColorRGB(r, g, b)); }

Result Light::SetRange(float range) {
  // Written as a negated comparison so that NaN is refused too; zero is accepted.
  if (!(range >= 0)) return Result::SceneBadValue;
  range_ = range;
  return Result::Ok;
}

Result Light::SetUmbra(float angle) {
  umbra_ = angle;
  return Result::Ok;
}

Result Light::SetPenumbra(float angle) {
  penumbra_ = angle;
  return Result::Ok;
}

Result Light::SetConstantAttenuation(float value) {
  constantAttenuation_ = value;
  return Result::Ok;
}

Result Light::SetLinearAttenuation(float value) {
  linearAttenuation_ = value;
  return Result::Ok;
}

Result Light::SetQuadraticAttenuation(float value) {
  quadraticAttenuation_ = value;
  return Result::Ok;
}

void Light::EnableFrameDestroyed(Object*, void* light) { static_cast<Light*>(light)->enableFrame_ = nullptr; }

Result Light::SetEnableFrame(Frame* frame) {
  // The old frame must lose its callback before the pointer is overwritten. Setting the same frame
  // again therefore leaves one registration, not two.
  if (enableFrame_) enableFrame_->DeleteDestroyCallback(EnableFrameDestroyed, this);
  enableFrame_ = frame;
  if (frame) frame->AddDestroyCallback(EnableFrameDestroyed, this);
  return Result::Ok;
}

// Unregisters from the enable frame, which would otherwise call back into a light that is gone.
void Light::OnDestroy() { SetEnableFrame(nullptr); }

}  // namespace platform::scene
