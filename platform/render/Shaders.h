// The shader program that stands in for the fixed-function pipeline.
#pragma once

#include <cstdint>
#include <string>

namespace platform::render {

// Attribute locations of the vertex stream.
// The world matrix (its four rows), the normal matrix (its three columns) and the picture's
// layer are attributes too: one value for a whole draw (the attribute's constant value), or
// one per instance when the draws of one mesh group are drawn together.
enum : unsigned {
  ATTRIBUTE_POSITION = 0, ATTRIBUTE_NORMAL = 1, ATTRIBUTE_DIFFUSE = 2, ATTRIBUTE_SPECULAR = 3,
  ATTRIBUTE_TEXCOORD = 4, ATTRIBUTE_WORLD = 5,  // .. 8
  ATTRIBUTE_NORMALMATRIX = 9,                   // .. 11
  ATTRIBUTE_LAYER = 12,
};

// Vertex modes of a variant.
enum : int { VERTEXMODE_LIT = 0, VERTEXMODE_UNLIT = 1, VERTEXMODE_TRANSFORMED = 2 };

// The switches of the pipeline that one draw uses, compiled into a variant of the program
// as constants: the software rasteriser runs every branch of a shader whatever a uniform
// says, so a program that holds only the code a draw needs runs several times faster.
// Values that vary smoothly (colours, matrices, fog distances, the alpha reference) stay
// uniforms. Make variants with MakeVariant, which folds the values that draw alike into
// one, so that equal keys mean equal programs.
struct PipelineVariant {
  // Vertex stage.
  int vertexMode;        // VERTEXMODE_*
  bool hasDiffuse;       // the vertices carry a diffuse colour
  bool colourVertex;     // lit: the vertex diffuse colour stands for the material's
  bool specular;         // lit: specular highlights are computed
  int vertexFogMode;     // -1 from the specular alpha, 0 none, 1 exp, 2 exp2, 3 linear
  bool rangeFog;         // vertex fog by distance rather than depth
  bool positionalLights; // lit: a point or spot light is among the active lights
  bool spotLights;       // lit: a spot light is among them
  // Pixel stage.
  bool textured;
  bool keyDiscard;       // keyed texels are left out
  bool textureHasAlpha;
  bool affine;           // texture coordinates interpolated in screen space (no perspective correction)
  bool layered;          // the picture is a layer of an array texture (aLayer), so that a draw
                         // after another picture leaves the pixel stage's states as they were
  int colourOp[3], alphaOp[3];  // operation, argument 1, argument 2 of the first stage
  bool flat;
  bool specularAdd;      // the specular colour is added
  bool alphaTest;
  int alphaFunc;         // 1..7 as CMP_*, 0 for always
  bool fog;
  int tableFogMode;      // 0 none (vertex fog), 1 exp, 2 exp2, 3 linear

  uint64_t Key() const;
};

// Folds a variant's irrelevant or out-of-range switches to the values that draw the same.
PipelineVariant MakeVariant(const PipelineVariant& wanted);

// The sources of a variant: the version line, the switches, the body.
std::string PipelineVertexSource(const PipelineVariant& variant);
std::string PipelineFragmentSource(const PipelineVariant& variant);

}  // namespace platform::render
