// Materials of mesh groups: specular power, specular and emissive colours. The diffuse
// colour of a group is its group colour.
#pragma once

#include "platform/scene/Object.h"

namespace platform::scene {

class Material : public Object {
 public:
  static Material* Create(float power);

  ObjectKind GetKind() const override { return ObjectKind::Material; }

  Result SetPower(float power);
  float GetPower() const { return power_; }
  Result SetSpecular(float r, float g, float b);
  Result GetSpecular(float* r, float* g, float* b) const;
  Result SetEmissive(float r, float g, float b);
  Result GetEmissive(float* r, float* g, float* b) const;

 private:
  Material() = default;
  float power_ = 0;
  Vector3 specular_;
  Vector3 emissive_;
};

}  // namespace platform::scene
