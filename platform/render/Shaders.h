// The shader program that stands in for the fixed-function pipeline.
#pragma once

namespace platform::render {

// Attribute locations of the vertex stream.
enum : unsigned {
  ATTRIBUTE_POSITION = 0, ATTRIBUTE_NORMAL = 1, ATTRIBUTE_DIFFUSE = 2, ATTRIBUTE_SPECULAR = 3,
  ATTRIBUTE_TEXCOORD = 4,
};

// Vertex modes of uMode.
enum : int { VERTEXMODE_LIT = 0, VERTEXMODE_UNLIT = 1, VERTEXMODE_TRANSFORMED = 2 };

extern const char* const kPipelineVertexShader;
extern const char* const kPipelineFragmentShader;

}  // namespace platform::render
