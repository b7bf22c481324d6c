// Lights: ambient, point, spot, directional and parallel point. A light shines from the
// frame it hangs on (position: the frame's origin; direction: its z axis). With an enable
// frame set, it lights only the visuals on that frame and below it.
#pragma once

#include "platform/scene/Object.h"

namespace platform::scene {

class Light : public Object {
 public:
  static Light* Create(LightType type, uint32_t color);
  static Light* CreateRGB(LightType type, float r, float g, float b);

  ObjectKind GetKind() const override { return ObjectKind::Light; }

  Result SetType(LightType type);
  LightType GetType() const { return type_; }
  Result SetColor(uint32_t color);
  Result SetColorRGB(float r, float g, float b);
  uint32_t GetColor() const { return color_; }
  Result SetRange(float range);
  float GetRange() const { return range_; }
  Result SetUmbra(float angle);
  float GetUmbra() const { return umbra_; }
  Result SetPenumbra(float angle);
  float GetPenumbra() const { return penumbra_; }
  Result SetConstantAttenuation(float value);
  float GetConstantAttenuation() const { return constantAttenuation_; }
  Result SetLinearAttenuation(float value);
  float GetLinearAttenuation() const { return linearAttenuation_; }
  Result SetQuadraticAttenuation(float value);
  float GetQuadraticAttenuation() const { return quadraticAttenuation_; }
  // The frame below which this light works; null lights everything. Not a held reference:
  // the link is cleared when that frame goes.
  Result SetEnableFrame(Frame* frame);
  Frame* GetEnableFrame() const { return enableFrame_; }

 protected:
  void OnDestroy() override;

 private:
  Light() = default;
  static void EnableFrameDestroyed(Object* frame, void* light);

  LightType type_ = LightType::Ambient;
  uint32_t color_ = 0xFFFFFFFF;
  float range_ = 256.0f;
  float umbra_ = 0.4f, penumbra_ = 0.5f;
  float constantAttenuation_ = 1, linearAttenuation_ = 0, quadraticAttenuation_ = 0;
  Frame* enableFrame_ = nullptr;
};

}  // namespace platform::scene
