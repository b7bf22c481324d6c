/*
 * Stores the specular power and the specular and emissive colours of a material as given, without
 * clamping, and hands them back channel by channel.
 */
#include "platform/scene/Material.h"

namespace platform::scene {

Material* Material::Create(float power) {
  Material* material = new Material();
  material->power_ = power;
  return material;
}

Result Material::SetPower(float power) {
  power_ = power;
  return Result::Ok;
}

Result Material::SetSpecular(float r, float g, float b) {
  specular_ = {r, g, b};
  return Result::Ok;
}

// Red, green and blue travel in x, y and z. A null pointer skips its channel, so a caller can ask
// for just one.
static void CopyOut(const Vector3& colour, float* r, float* g, float* b) {
  if (r) *r = colour.x;
  if (g) *g = colour.y;
  if (b) *b = colour.z;
}

Result Material::GetSpecular(float* r, float* g, float* b) const {
  CopyOut(specular_, r, g, b);
  return Result::Ok;
}

Result Material::SetEmissive(float r, float g, float b) {
  emissive_ = {r, g, b};
  return Result::Ok;
}

Result Material::GetEmissive(float* r, float* g, float* b) const {
  CopyOut(emissive_, r, g, b);
  return Result::Ok;
}

}  // namespace platform::scene
