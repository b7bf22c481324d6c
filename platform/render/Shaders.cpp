#include "Shaders.h"

namespace platform::render {

// Matrices arrive as the device keeps them (row vectors, rows in memory order), which
// OpenGL reads as their transposes: M * v here is v * M of the device.
//
// Screen conventions: row 0 of the render target is its top row. The device's screen y
// grows downwards from the top and pixel centres lie on whole coordinates; OpenGL's
// window y grows from row 0 with centres on halves. So y is negated, and both axes move
// by half a pixel. Depth 0..1 becomes OpenGL's -1..1.
const char* const kPipelineVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTexCoord;

uniform int uMode;            // 0 lit, 1 unlit (pre-lit), 2 pre-transformed
uniform mat4 uWorld, uView, uProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uEye;            // camera position in world space
uniform vec2 uPixel;          // 2 / width, 2 / height of the area the NDC span
uniform vec4 uClip;           // viewport clip x, y, width, height
uniform bool uColourVertex;
uniform bool uHasDiffuse;
uniform bool uSpecularEnable;

uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec3 uAmbient;

#define MAX_LIGHTS 16
uniform int uLightCount;
uniform int uLightType[MAX_LIGHTS];
uniform vec3 uLightColour[MAX_LIGHTS];
uniform vec3 uLightPosition[MAX_LIGHTS];
uniform vec3 uLightDirection[MAX_LIGHTS];
uniform vec4 uLightRange[MAX_LIGHTS];    // range, attenuation 0, 1, 2
uniform vec3 uLightSpot[MAX_LIGHTS];     // cos(theta / 2), cos(phi / 2), falloff
uniform bool uLightSpecular[MAX_LIGHTS];

uniform int uVertexFogMode;   // 0 none, 1 exp, 2 exp2, 3 linear, -1 from the specular alpha
uniform vec3 uVertexFog;      // start, end, density
uniform bool uRangeFog;

out vec4 vColour;
flat out vec4 vFlatColour;
out vec4 vSpecular;
flat out vec4 vFlatSpecular;
out vec2 vTexCoord;
out float vFog;
out float vDepth;

float FogFactor(int mode, vec3 fog, float d) {
  if (mode == 3) return fog.y == fog.x ? 1.0 : clamp((fog.y - d) / (fog.y - fog.x), 0.0, 1.0);
  if (mode == 1) return clamp(exp(-fog.z * d), 0.0, 1.0);
  if (mode == 2) return clamp(exp(-(fog.z * d) * (fog.z * d)), 0.0, 1.0);
  return 1.0;
}

void main() {
  vec4 diffuse = uHasDiffuse ? aDiffuse : vec4(1.0);
  vec4 specular = aSpecular;
  vTexCoord = aTexCoord;
  if (uMode == 2) {
    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = (aPosition.xy + 0.5) * uPixel - 1.0;
    gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);
    vDepth = w;
    vFog = uVertexFogMode == -1 ? specular.a : 1.0;
    vColour = diffuse;
    vSpecular = vec4(specular.rgb, 0.0);
  } else {
    vec4 world = uWorld * vec4(aPosition.xyz, 1.0);
    vec4 eye = uView * world;
    vec4 clip = uProjection * eye;
    // The viewport's clip rectangle fills the viewport.
    clip.x = ((clip.x - uClip.x * clip.w) / uClip.z) * 2.0 - clip.w;
    clip.y = ((clip.y - (uClip.y - uClip.w) * clip.w) / uClip.w) * 2.0 - clip.w;
    clip.z = clip.z * 2.0 - clip.w;
    clip.y = -clip.y;
    clip.xy += uPixel * 0.5 * clip.w;
    gl_Position = clip;
    vDepth = eye.z;
    float distance = uRangeFog ? length(eye.xyz) : eye.z;
    vFog = uVertexFogMode == -1 ? specular.a : FogFactor(uVertexFogMode, uVertexFog, distance);
    if (uMode == 0) {
      vec3 n = normalize(uNormalMatrix * aNormal);
      vec3 p = world.xyz;
      vec4 matDiffuse = (uColourVertex && uHasDiffuse) ? aDiffuse : uMatDiffuse;
      vec3 colour = uMatEmissive.rgb + uMatAmbient.rgb * uAmbient;
      vec3 shine = vec3(0.0);
      vec3 toEye = normalize(uEye - p);
      for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float attenuation = 1.0;
        if (uLightType[i] == 3) {
          l = -normalize(uLightDirection[i]);
        } else {
          vec3 d = uLightPosition[i] - p;
          float dist = length(d);
          if (uLightRange[i].x > 0.0 && dist > uLightRange[i].x) continue;
          l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);
          float a = uLightRange[i].y + uLightRange[i].z * dist + uLightRange[i].w * dist * dist;
          attenuation = a > 0.0 ? min(1.0 / a, 1.0e6) : 1.0;
          if (uLightType[i] == 2) {
            float rho = dot(-l, normalize(uLightDirection[i]));
            vec3 s = uLightSpot[i];
            if (rho <= s.y) continue;
            if (rho < s.x) attenuation *= pow(clamp((rho - s.y) / max(s.x - s.y, 1.0e-6), 0.0, 1.0), s.z);
          }
        }
        float nl = dot(n, l);
        if (nl <= 0.0) continue;
        colour += matDiffuse.rgb * uLightColour[i] * nl * attenuation;
        if (uSpecularEnable && uLightSpecular[i] && uMatPower > 0.0) {
          float nh = max(dot(n, normalize(l + toEye)), 0.0);
          shine += uMatSpecular.rgb * uLightColour[i] * pow(nh, uMatPower) * attenuation;
        }
      }
      vColour = vec4(clamp(colour, 0.0, 1.0), matDiffuse.a);
      vSpecular = vec4(clamp(shine, 0.0, 1.0), 0.0);
    } else {
      vColour = diffuse;
      vSpecular = vec4(specular.rgb, 0.0);
    }
  }
  vFlatColour = vColour;
  vFlatSpecular = vSpecular;
}
)";

const char* const kPipelineFragmentShader = R"(#version 330 core
in vec4 vColour;
flat in vec4 vFlatColour;
in vec4 vSpecular;
flat in vec4 vFlatSpecular;
in vec2 vTexCoord;
in float vFog;
in float vDepth;

uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform bool uTextureHasAlpha;
uniform bool uTextureKeyed;
uniform bool uColourKeyEnable;
uniform bool uFlat;
uniform bool uSpecularEnable;
uniform ivec3 uColourOp;   // operation, argument 1, argument 2
uniform ivec3 uAlphaOp;
uniform vec4 uTextureFactor;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform bool uFogEnable;
uniform vec3 uFogColour;
uniform int uTableFogMode;
uniform vec3 uTableFog;    // start, end, density

out vec4 fragColour;

vec4 Argument(int a, vec4 diffuse, vec4 texel, vec4 specular) {
  int select = a & 15;
  vec4 v = select == 2 ? texel : select == 3 ? uTextureFactor : select == 4 ? specular : diffuse;
  if ((a & 16) != 0) v = vec4(1.0) - v;
  if ((a & 32) != 0) v = vec4(v.a);
  return v;
}

vec4 Operate(int op, vec4 a1, vec4 a2, vec4 diffuse, vec4 texel) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 5) return a1 * a2 * 2.0;
  if (op == 6) return a1 * a2 * 4.0;
  if (op == 7) return a1 + a2;
  if (op == 8) return a1 + a2 - 0.5;
  if (op == 9) return (a1 + a2 - 0.5) * 2.0;
  if (op == 10) return a1 - a2;
  if (op == 11) return a1 + a2 - a1 * a2;
  if (op == 12) return mix(a2, a1, diffuse.a);
  if (op == 13) return mix(a2, a1, texel.a);
  if (op == 14) return mix(a2, a1, uTextureFactor.a);
  if (op == 15) return a1 + a2 * (1.0 - texel.a);
  if (op == 16) return mix(a2, a1, diffuse.a);
  return diffuse;  // disabled: the diffuse colour passes
}

bool AlphaPasses(float a) {
  if (uAlphaFunc == 1) return false;
  if (uAlphaFunc == 2) return a < uAlphaRef;
  if (uAlphaFunc == 3) return a == uAlphaRef;
  if (uAlphaFunc == 4) return a <= uAlphaRef;
  if (uAlphaFunc == 5) return a > uAlphaRef;
  if (uAlphaFunc == 6) return a != uAlphaRef;
  if (uAlphaFunc == 7) return a >= uAlphaRef;
  return true;
}

void main() {
  vec4 diffuse = clamp(uFlat ? vFlatColour : vColour, 0.0, 1.0);
  vec4 specular = uFlat ? vFlatSpecular : vSpecular;
  vec4 colour = diffuse;
  if (uHasTexture) {
    vec4 texel = texture(uTexture, vTexCoord);
    // Keyed texels were given alpha 0 when the picture was taken.
    if (uTextureKeyed && texel.a < 0.5) {
      if (uColourKeyEnable) discard;
    }
    if (!uTextureHasAlpha) texel.a = 1.0;
    vec4 c = Operate(uColourOp.x, Argument(uColourOp.y, diffuse, texel, specular),
                     Argument(uColourOp.z, diffuse, texel, specular), diffuse, texel);
    vec4 a = Operate(uAlphaOp.x, Argument(uAlphaOp.y, diffuse, texel, specular),
                     Argument(uAlphaOp.z, diffuse, texel, specular), diffuse, texel);
    colour = clamp(vec4(c.rgb, a.a), 0.0, 1.0);
  }
  if (uSpecularEnable) colour.rgb = min(colour.rgb + specular.rgb, vec3(1.0));
  if (uAlphaTest && !AlphaPasses(floor(colour.a * 255.0 + 0.5))) discard;
  if (uFogEnable) {
    float f = vFog;
    if (uTableFogMode == 3)
      f = uTableFog.y == uTableFog.x ? 1.0 : clamp((uTableFog.y - vDepth) / (uTableFog.y - uTableFog.x), 0.0, 1.0);
    else if (uTableFogMode == 1)
      f = clamp(exp(-uTableFog.z * vDepth), 0.0, 1.0);
    else if (uTableFogMode == 2)
      f = clamp(exp(-(uTableFog.z * vDepth) * (uTableFog.z * vDepth)), 0.0, 1.0);
    colour.rgb = mix(uFogColour, colour.rgb, f);
  }
  fragColour = colour;
}
)";

}  // namespace platform::render
