// The text .x of a grid mesh, shared by the .x load benchmark and the load dump test: cellsX *
// cellsZ quads split into triangles over a sine-shaped ground, with one shared normal, two
// materials in stripes and texture coordinates.
#pragma once

#include <cmath>
#include <string>

inline std::string GridText(int cellsX, int cellsZ) {
  std::string text = "xof 0302txt 0032\nMesh Ground {\n";
  const int w = cellsX + 1;
  const int vertices = w * (cellsZ + 1);
  text += std::to_string(vertices) + ";\n";
  for (int z = 0; z <= cellsZ; z++)
    for (int x = 0; x <= cellsX; x++)
      text += std::to_string(x * 0.5) + ";" + std::to_string(std::sin(x * 0.1) * 2) + ";" + std::to_string(z * 0.5) +
              (x == cellsX && z == cellsZ ? ";;\n" : ";,\n");
  const int faces = cellsX * cellsZ * 2;
  text += std::to_string(faces) + ";\n";
  for (int z = 0; z < cellsZ; z++)
    for (int x = 0; x < cellsX; x++) {
      const int a = z * w + x, b = (z + 1) * w + x, c = b + 1, d = a + 1;
      const bool last = z == cellsZ - 1 && x == cellsX - 1;
      text += "3;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ";,\n";
      text += "3;" + std::to_string(a) + "," + std::to_string(c) + "," + std::to_string(d) + (last ? ";;\n" : ";,\n");
    }
  text += "MeshMaterialList { 2; " + std::to_string(faces) + ";\n";
  for (int f = 0; f < faces; f++) text += std::string((f / 2) % 2 ? "1" : "0") + (f + 1 < faces ? ",\n" : ";;\n");
  text += "Material { 0.2;0.8;0.2;1.0;; 4.0; 0.1;0.1;0.1;; 0;0;0;; }\n";
  text += "Material { 0.9;0.9;0.9;1.0;; 0.0; 0;0;0;; 0;0;0;; }\n}\n";
  text += "MeshNormals { 1; 0;1;0;; " + std::to_string(faces) + ";\n";
  for (int f = 0; f < faces; f++) text += std::string("3;0,0,0;") + (f + 1 < faces ? ",\n" : ";\n");
  text += "}\nMeshTextureCoords { " + std::to_string(vertices) + ";\n";
  for (int i = 0; i < vertices; i++)
    text += std::to_string((i % w) * 0.1) + ";" + std::to_string((i / w) * 0.1) + (i + 1 < vertices ? ";,\n" : ";;\n");
  text += "}\n}\n";
  return text;
}
