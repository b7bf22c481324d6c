/*
 * Builds the GLSL text of a vertex and a fragment shader that imitate a fixed-function pipeline,
 * cut down to the code that one draw needs. A wanted state goes through MakeVariant, which
 * normalises it; Key() then packs the result into one number that identifies the program, and the
 * two source functions put the same block of #defines ahead of a fixed body. No OpenGL call is
 * made here and no state is kept between calls. A switch used in a body has to be handled in
 * Switches, MakeVariant and Key() alike, or different programs would share a key.
 */
#include "Shaders.h"

#include <cstdio>

namespace platform::render {

namespace {

// Matrices arrive as the device keeps them (row vectors, rows in memory order), which
// OpenGL reads as their transposes: M * v here is v * M of the device.
//
// Screen conventions: row 0 of the render target is its top row. The device's screen y
// grows downwards from the top and pixel centres lie on whole coordinates; OpenGL's
// window y grows from row 0 with centres on halves. So y is negated, and both axes move
// by half a pixel. Depth 0..1 becomes OpenGL's -1..1.
//
// The switches (MODE, HAS_DIFFUSE, ...) are defined ahead of the body for each variant.
const char* const kVertexBody = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTexCoord;
layout(location = 5) in vec4 aWorld0;
layout(location = 6) in vec4 aWorld1;
layout(location = 7) in vec4 aWorld2;
layout(location = 8) in vec4 aWorld3;
layout(location = 9) in vec3 aNormalMatrix0;
layout(location = 10) in vec3 aNormalMatrix1;
layout(location = 11) in vec3 aNormalMatrix2;
layout(location = 12) in float aLayer;

uniform mat4 uView, uProjection;
uniform vec3 uEye;            // camera position in world space
uniform vec2 uPixel;          // 2 / width, 2 / height of the area the NDC span
uniform vec4 uClip;           // viewport clip x, y, width, height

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

uniform vec3 uVertexFog;      // start, end, density

out vec4 vColour;
out vec4 vSpecular;
#if LAYERED
flat out float vLayer;
#endif
#if AFFINE
noperspective out vec2 vTexCoord;
#else
out vec2 vTexCoord;
#endif
out float vFog;
out float vDepth;
#if FLAT
flat out vec4 vFlatColour;
flat out vec4 vFlatSpecular;
#endif

float FogFactor(int mode, vec3 fog, float d) {
  if (mode == 3) return fog.y == fog.x ? 1.0 : clamp((fog.y - d) / (fog.y - fog.x), 0.0, 1.0);
  if (mode == 1) return clamp(exp(-fog.z * d), 0.0, 1.0);
  if (mode == 2) return clamp(exp(-(fog.z * d) * (fog.z * d)), 0.0, 1.0);
  return 1.0;
}

void main() {
#if LAYERED
  vLayer = aLayer;
#endif
#if HAS_DIFFUSE
  vec4 diffuse = aDiffuse;
#else
  vec4 diffuse = vec4(1.0);
#endif
  vec4 specular = aSpecular;
  vTexCoord = aTexCoord;
#if MODE == 2
  float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
  vec2 ndc = (aPosition.xy + 0.5) * uPixel - 1.0;
  gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);
  vDepth = w;
  vFog = VERTEX_FOG_MODE == -1 ? specular.a : 1.0;
  vColour = diffuse;
  vSpecular = vec4(specular.rgb, 0.0);
#else
  vec4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3) * vec4(aPosition.xyz, 1.0);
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
#if VERTEX_FOG_MODE == -1
  vFog = specular.a;
#elif VERTEX_FOG_MODE == 0
  vFog = 1.0;
#else
#if RANGE_FOG
  float distance = length(eye.xyz);
#else
  float distance = eye.z;
#endif
  vFog = FogFactor(VERTEX_FOG_MODE, uVertexFog, distance);
#endif
#if MODE == 0
  vec3 n = normalize(mat3(aNormalMatrix0, aNormalMatrix1, aNormalMatrix2) * aNormal);
  vec3 p = world.xyz;
#if COLOUR_VERTEX && HAS_DIFFUSE
  vec4 matDiffuse = aDiffuse;
#else
  vec4 matDiffuse = uMatDiffuse;
#endif
  vec3 colour = uMatEmissive.rgb + uMatAmbient.rgb * uAmbient;
  vec3 shine = vec3(0.0);
  vec3 toEye = normalize(uEye - p);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float attenuation = 1.0;
#if POSITIONAL_LIGHTS
    if (uLightType[i] == 3) {
#endif
      l = -normalize(uLightDirection[i]);
#if POSITIONAL_LIGHTS
    } else {
      vec3 d = uLightPosition[i] - p;
      float dist = length(d);
      if (uLightRange[i].x > 0.0 && dist > uLightRange[i].x) continue;
      l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);
      float a = uLightRange[i].y + uLightRange[i].z * dist + uLightRange[i].w * dist * dist;
      attenuation = a > 0.0 ? min(1.0 / a, 1.0e6) : 1.0;
#if SPOT_LIGHTS
      if (uLightType[i] == 2) {
        float rho = dot(-l, normalize(uLightDirection[i]));
        vec3 s = uLightSpot[i];
        if (rho <= s.y) continue;
        if (rho < s.x) attenuation *= pow(clamp((rho - s.y) / max(s.x - s.y, 1.0e-6), 0.0, 1.0), s.z);
      }
#endif
    }
#endif
    float nl = dot(n, l);
    if (nl <= 0.0) continue;
    colour += matDiffuse.rgb * uLightColour[i] * nl * attenuation;
#if SPECULAR
    if (uLightSpecular[i] && uMatPower > 0.0) {
      float nh = max(dot(n, normalize(l + toEye)), 0.0);
      shine += uMatSpecular.rgb * uLightColour[i] * pow(nh, uMatPower) * attenuation;
    }
#endif
  }
  vColour = vec4(clamp(colour, 0.0, 1.0), matDiffuse.a);
  vSpecular = vec4(clamp(shine, 0.0, 1.0), 0.0);
#else
  vColour = diffuse;
  vSpecular = vec4(specular.rgb, 0.0);
#endif
#endif
#if FLAT
  vFlatColour = vColour;
  vFlatSpecular = vSpecular;
#endif
}
)";

// The order of the steps in main decides the picture. The key test reads the texel's alpha before
// TEXTURE_HAS_ALPHA may overwrite it with 1. Colour and alpha are then combined separately and
// clamped, specular is added, alpha is tested, and fog is mixed in last, leaving alpha alone. The
// alpha test rounds to whole steps of 0 to 255 (0.5 becomes 128), so uAlphaRef must be on that
// scale. A fog factor of 1 means no fog: with start 10, end 50 and depth 20 it is 30 / 40 = 0.75,
// so three quarters of the pixel's own colour remains.
const char* const kFragmentBody = R"(
in vec4 vColour;
in vec4 vSpecular;
#if AFFINE
noperspective in vec2 vTexCoord;
#else
in vec2 vTexCoord;
#endif
in float vFog;
in float vDepth;
#if FLAT
flat in vec4 vFlatColour;
flat in vec4 vFlatSpecular;
#endif

#if LAYERED
uniform sampler2DArray uTexture;
flat in float vLayer;
#else
uniform sampler2D uTexture;
#endif
uniform vec4 uTextureFactor;
uniform float uAlphaRef;
uniform vec3 uFogColour;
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
  if (ALPHA_FUNC == 1) return false;
  if (ALPHA_FUNC == 2) return a < uAlphaRef;
  if (ALPHA_FUNC == 3) return a == uAlphaRef;
  if (ALPHA_FUNC == 4) return a <= uAlphaRef;
  if (ALPHA_FUNC == 5) return a > uAlphaRef;
  if (ALPHA_FUNC == 6) return a != uAlphaRef;
  if (ALPHA_FUNC == 7) return a >= uAlphaRef;
  return true;
}

void main() {
#if FLAT
  vec4 diffuse = clamp(vFlatColour, 0.0, 1.0);
  vec4 specular = vFlatSpecular;
#else
  vec4 diffuse = clamp(vColour, 0.0, 1.0);
  vec4 specular = vSpecular;
#endif
  vec4 colour = diffuse;
#if TEXTURED
#if LAYERED
  vec4 texel = texture(uTexture, vec3(vTexCoord, vLayer));
#else
  vec4 texel = texture(uTexture, vTexCoord);
#endif
#if KEY_DISCARD
  // Keyed texels were given alpha 0 when the picture was taken.
  if (texel.a < 0.5) discard;
#endif
#if !TEXTURE_HAS_ALPHA
  texel.a = 1.0;
#endif
  vec4 c = Operate(COLOUR_OP, Argument(COLOUR_ARG1, diffuse, texel, specular),
                   Argument(COLOUR_ARG2, diffuse, texel, specular), diffuse, texel);
  vec4 a = Operate(ALPHA_OP, Argument(ALPHA_ARG1, diffuse, texel, specular),
                   Argument(ALPHA_ARG2, diffuse, texel, specular), diffuse, texel);
  colour = clamp(vec4(c.rgb, a.a), 0.0, 1.0);
#endif
#if SPECULAR_ADD
  colour.rgb = min(colour.rgb + specular.rgb, vec3(1.0));
#endif
#if ALPHA_TEST
  if (!AlphaPasses(floor(colour.a * 255.0 + 0.5))) discard;
#endif
#if FOG
#if TABLE_FOG_MODE == 3
  float f = uTableFog.y == uTableFog.x ? 1.0 : clamp((uTableFog.y - vDepth) / (uTableFog.y - uTableFog.x), 0.0, 1.0);
#elif TABLE_FOG_MODE == 1
  float f = clamp(exp(-uTableFog.z * vDepth), 0.0, 1.0);
#elif TABLE_FOG_MODE == 2
  float f = clamp(exp(-(uTableFog.z * vDepth) * (uTableFog.z * vDepth)), 0.0, 1.0);
#else
  float f = vFog;
#endif
  colour.rgb = mix(uFogColour, colour.rgb, f);
#endif
  fragColour = colour;
}
)";

// A stage operation outside the known ones passes the diffuse colour, as disabled does.
int FoldOperation(int op) { return op >= 2 && op <= 16 ? op : 0; }

// An argument selects diffuse, texture, factor or specular (anything else reads as
// diffuse) and may be complemented and alpha-replicated.
int FoldArgument(int argument) {
  // The low four bits choose the source; 16 asks for the complement and 32 for alpha replication,
  // matching the tests in the shader's Argument.
  const int select = argument & 15;
  // For example, 18 (texture, complemented) stays 18, while 17 becomes 16, because sources 0 and 1
  // both read as diffuse in the shader. Bits above 32 are dropped, since the shader never looks at
  // them. The largest result is 4 + 48 = 52, which fits the six bits Key() gives an argument.
  return (select >= 2 && select <= 4 ? select : 0) | (argument & 48);
}

// Writes the version line and one #define per switch. The version line has to come first, as GLSL
// allows only comments and white space before it. Every switch is defined for both stages, even
// where a stage ignores it, because GLSL does not read an undefined name in an #if as 0 but
// reports an error.
std::string Switches(const PipelineVariant& v) {
  // The text of a made variant takes about 550 characters at most, so there is room for a few more
  // switches. Past 800, snprintf would cut the text off without failing, so enlarge the array when
  // adding many.
  char text[800];
  // The values below must stay in the order of the names in the format, since nothing ties them
  // together but their position. The bools are promoted to int when passed, so %d prints them as 0
  // or 1, which is what the #if lines test.
  std::snprintf(text, sizeof(text),
                "#version 330 core\n"
                "#define MODE %d\n#define HAS_DIFFUSE %d\n#define COLOUR_VERTEX %d\n#define SPECULAR %d\n"
                "#define VERTEX_FOG_MODE %d\n#define RANGE_FOG %d\n#define POSITIONAL_LIGHTS %d\n"
                "#define SPOT_LIGHTS %d\n#define TEXTURED %d\n#define KEY_DISCARD %d\n#define TEXTURE_HAS_ALPHA %d\n"
                "#define COLOUR_OP %d\n#define COLOUR_ARG1 %d\n#define COLOUR_ARG2 %d\n"
                "#define ALPHA_OP %d\n#define ALPHA_ARG1 %d\n#define ALPHA_ARG2 %d\n#define FLAT %d\n"
                "#define SPECULAR_ADD %d\n#define ALPHA_TEST %d\n#define ALPHA_FUNC %d\n#define FOG %d\n"
                "#define TABLE_FOG_MODE %d\n#define AFFINE %d\n#define LAYERED %d\n",
                v.vertexMode, v.hasDiffuse, v.colourVertex, v.specular, v.vertexFogMode, v.rangeFog,
                v.positionalLights, v.spotLights, v.textured, v.keyDiscard, v.textureHasAlpha, v.colourOp[0],
                v.colourOp[1], v.colourOp[2], v.alphaOp[0], v.alphaOp[1], v.alphaOp[2], v.flat, v.specularAdd,
                v.alphaTest, v.alphaFunc, v.fog, v.tableFogMode, v.affine, v.layered);
  return text;
}

}  // namespace

// Copies a switch only where the shader bodies would act on it and leaves the rest at zero, so
// that draws which differ only in ignored state get the same key and can share a program.
PipelineVariant MakeVariant(const PipelineVariant& wanted) {
  // Starting from all zeros is what makes the folding work: two untextured draws that ask for
  // colour operations 4 and 7 both end up with 0 here.
  PipelineVariant v = {};
  // Copied without a range check, so the caller must pass one of the VERTEXMODE_ values; Key()
  // keeps just two bits of it.
  v.vertexMode = wanted.vertexMode;
  v.hasDiffuse = wanted.hasDiffuse;
  v.flat = wanted.flat;
  if (v.vertexMode == VERTEXMODE_TRANSFORMED) {
    // Transformed vertices take their fog from the specular alpha or have none.
    v.vertexFogMode = wanted.vertexFogMode == -1 ? -1 : 0;
  } else {
    // A mode outside -1 to 3 becomes 0. The picture is the same, because the shader's FogFactor
    // returns 1.0, no fog, for a mode it does not know.
    v.vertexFogMode = wanted.vertexFogMode >= -1 && wanted.vertexFogMode <= 3 ? wanted.vertexFogMode : 0;
    // The shader measures a distance only for the computed modes 1 to 3. With fog from the
    // specular alpha, or none, the choice between range and depth has no effect and is dropped.
    v.rangeFog = v.vertexFogMode > 0 && wanted.rangeFog;
  }
  // These four switches are read only inside the MODE == 0 part of the vertex body, so for unlit
  // and transformed vertices they stay false whatever was wanted.
  if (v.vertexMode == VERTEXMODE_LIT) {
    // Without a diffuse colour in the vertices the shader falls back to the material's, just as if
    // colourVertex were off.
    v.colourVertex = wanted.colourVertex && wanted.hasDiffuse;
    v.specular = wanted.specular;
    v.positionalLights = wanted.positionalLights;
    // The spot cone code is nested inside the positional light code in the vertex body, so it
    // cannot take effect without it.
    v.spotLights = wanted.positionalLights && wanted.spotLights;
  }
  v.textured = wanted.textured;
  // An untextured draw passes the diffuse colour straight on and calls neither Operate nor
  // Argument, so the stage settings and the sampling switches are all irrelevant to it.
  if (v.textured) {
    v.keyDiscard = wanted.keyDiscard;
    v.textureHasAlpha = wanted.textureHasAlpha;
    v.affine = wanted.affine;
    v.layered = wanted.layered;
    v.colourOp[0] = FoldOperation(wanted.colourOp[0]);
    v.alphaOp[0] = FoldOperation(wanted.alphaOp[0]);
    // Element 0 of each array is the operation and was folded above; elements 1 and 2 are its
    // arguments and follow a different rule.
    for (int i = 1; i < 3; ++i) {
      v.colourOp[i] = FoldArgument(wanted.colourOp[i]);
      v.alphaOp[i] = FoldArgument(wanted.alphaOp[i]);
    }
  }
  // Kept for every vertex mode, since each of them writes vSpecular: lit vertices their computed
  // highlights, the others the colour from the vertex.
  v.specularAdd = wanted.specularAdd;
  v.alphaTest = wanted.alphaTest;
  // A function outside 1 to 7 becomes 0, for which AlphaPasses returns true. The function is left
  // at 0 when the test is off, so it cannot split the key.
  if (v.alphaTest) v.alphaFunc = wanted.alphaFunc >= 1 && wanted.alphaFunc <= 7 ? wanted.alphaFunc : 0;
  v.fog = wanted.fog;
  // Table mode 0 makes the pixel stage use the interpolated vertex factor vFog; modes 1 to 3
  // compute the factor per pixel from vDepth and ignore vFog.
  if (v.fog) v.tableFogMode = wanted.tableFogMode >= 1 && wanted.tableFogMode <= 3 ? wanted.tableFogMode : 0;
  return v;
}

// Every field of a made variant fits its bits: modes 2 bits, fog modes 3 (shifted by one),
// operations 5, arguments 6.
uint64_t PipelineVariant::Key() const {
  // The fields are packed from the highest bits down, so their order and widths define the key.
  // The widths add up to 59, so nothing put in first is shifted out of the 64 bits. A new field
  // needs its own put, or variants that differ only in it would be taken for the same program.
  uint64_t key = 0;
  // Moves what is already packed up and fills the freed low bits: with key 2, put(1, 1) gives 2 <<
  // 1 | 1 = 5. The mask keeps a value that is too wide from spilling into its neighbours.
  auto put = [&key](uint64_t value, int bits) { key = key << bits | (value & ((uint64_t{1} << bits) - 1)); };
  put(static_cast<uint64_t>(vertexMode), 2);
  put(hasDiffuse, 1);
  put(colourVertex, 1);
  put(specular, 1);
  // Modes -1 to 3 are stored as 0 to 4, so linear fog, 3, is stored as 4.
  put(static_cast<uint64_t>(vertexFogMode + 1), 3);
  put(rangeFog, 1);
  put(positionalLights, 1);
  put(spotLights, 1);
  put(textured, 1);
  put(keyDiscard, 1);
  put(textureHasAlpha, 1);
  put(static_cast<uint64_t>(colourOp[0]), 5);
  put(static_cast<uint64_t>(colourOp[1]), 6);
  put(static_cast<uint64_t>(colourOp[2]), 6);
  put(static_cast<uint64_t>(alphaOp[0]), 5);
  put(static_cast<uint64_t>(alphaOp[1]), 6);
  put(static_cast<uint64_t>(alphaOp[2]), 6);
  put(flat, 1);
  put(specularAdd, 1);
  put(alphaTest, 1);
  put(static_cast<uint64_t>(alphaFunc), 3);
  put(fog, 1);
  put(static_cast<uint64_t>(tableFogMode), 2);
  put(affine, 1);
  put(layered, 1);
  return key;  // 61 bits
}

// Give both source functions the same variant. FLAT, AFFINE and LAYERED change which outputs the
// vertex stage declares and how they are interpolated, and the fragment stage's inputs must match
// them for the program to link.
std::string PipelineVertexSource(const PipelineVariant& variant) { return Switches(variant) + kVertexBody; }
std::string PipelineFragmentSource(const PipelineVariant& variant) { return Switches(variant) + kFragmentBody; }

}  // namespace platform::render
