// The match ball (Ball\testball.lwo, a sphere of radius 2 that the game scales by a half,
// with its side file in the keyword form and a panelled picture) and the front end's
// turning menu ball (Shared\menuball.lwo with frontend\models\menuball.lws).
#include <cmath>
#include <cstdio>

#include "LightWave.h"
#include "Makedata.h"
#include "Picture.h"
#include "Shapes.h"

namespace makedata {
namespace {

constexpr float kPi = 3.14159265358979f;

// The twelve panel centres of the classic ball: the corners of an icosahedron.
std::vector<shapes::Vec3> PanelCentres() {
  const float g = (1 + std::sqrt(5.0f)) / 2;
  std::vector<shapes::Vec3> centres;
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      centres.push_back({0, static_cast<float>(a), b * g});
      centres.push_back({static_cast<float>(a), b * g, 0});
      centres.push_back({b * g, 0, static_cast<float>(a)});
    }
  for (auto& c : centres) {
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (float& f : c) f /= length;
  }
  return centres;
}

// An equirectangular picture of the ball: white with twelve dark panels and thin seams.
Picture BallPicture(int width, int height) {
  const std::vector<shapes::Vec3> centres = PanelCentres();
  Picture p = Picture_Make(width, height, {236, 236, 236});
  Picture_Shade(p, [&](int x, int y) {
    const float longitude = (x + 0.5f) / width * 360 - 180;
    const float latitude = 90 - (y + 0.5f) / height * 180;
    const shapes::Vec3 d = shapes::SphereDirection(latitude, longitude);
    float nearest = -1;
    for (const auto& c : centres) nearest = std::max(nearest, d[0] * c[0] + d[1] * c[1] + d[2] * c[2]);
    const float angle = std::acos(std::min(1.0f, nearest)) * 180 / kPi;
    if (angle < 19) return Rgb{28, 28, 32};
    if (angle > 34 && angle < 36.5f) return Rgb{176, 176, 180};
    return Rgb{236, 236, 236};
  });
  return p;
}

lightwave::Object BallObject(float radius, const std::string& image) {
  lightwave::Object ball;
  const lightwave::Surface leather = shapes::TexturedSurface("Ball", image, 2 * radius);
  ball.surfaces.push_back(leather);
  ball.images.push_back(image);
  shapes::AddSphere(ball, radius, 8, 10, 1);
  return ball;
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value) + 0.0);
  return text;
}

// The keyword form of the side file, which only the game reads.
std::string KeywordUvFile(const lightwave::Object& object) {
  std::string text = "Orvix texture coordinates\nVERSION 4\nSURFACE_COUNT " + std::to_string(object.surfaces.size()) + "\n";
  for (size_t s = 0; s < object.surfaces.size(); s++)
    text += "SURFACE " + std::to_string(s) + "\nSURFACE_IMAGE_FILE\n" + object.images[s] + "\n";
  text += "CHANNEL 0\nPOLY_COUNT " + std::to_string(object.polygons.size()) + "\n";
  for (size_t k = 0; k < object.polygons.size(); k++) {
    text += "POLY " + std::to_string(k) + "\nPOLY_VERT_COUNT " + std::to_string(object.uvs[k].size()) + "\n";
    for (size_t c = 0; c < object.uvs[k].size(); c++)
      text += "VERT " + std::to_string(c) + "\nVERT_CUV " + Number(object.uvs[k][c][0]) + " " + Number(object.uvs[k][c][1]) + "\n";
  }
  return text;
}

lightwave::Scene MenuBallScene() {
  lightwave::Scene scene = shapes::SimpleScene(50, {-10, 10, -10}, {0, 0, -20});
  lightwave::SceneObject ball;
  ball.object = "menuball";
  for (int frame = 0; frame <= 50; frame += 10) ball.keys.push_back(lightwave::Key{{0, 0, 0}, {7.2f * frame, 0, 0}, {1, 1, 1}, frame});
  scene.objects.push_back(ball);
  return scene;
}

bool WriteBalls(const std::filesystem::path& out) {
  const lightwave::Object ball = BallObject(2, "ball.bmp");
  bool ok = WriteFile(out, "Data/Ball/testball.lwo", lightwave::WriteObject(ball));
  ok = WriteText(out, "Data/Ball/testball.uv", KeywordUvFile(ball)) && ok;
  ok = Picture_Write(out, "Data/Ball/ball.bmp", BallPicture(64, 32)) && ok;
  const lightwave::Object menuBall = BallObject(4, "menuball.bmp");
  ok = WriteFile(out, "Data/Shared/menuball.lwo", lightwave::WriteObject(menuBall)) && ok;
  ok = WriteText(out, "Data/Shared/menuball.uv", lightwave::WriteUvFile(menuBall)) && ok;
  ok = Picture_Write(out, "Data/Shared/menuball.bmp", BallPicture(128, 64)) && ok;
  return WriteText(out, "Data/frontend/models/menuball.lws", lightwave::WriteScene(MenuBallScene())) && ok;
}

MAKEDATA_WRITER("balls", WriteBalls);

}  // namespace
}  // namespace makedata
