// The eight-way steering rules, the sector tests that decide directions everywhere in the
// simulation, and the steering of single players towards points, the ball and team-mates.
#include "SimPlayer.h"
#include "SimWorld.h"

namespace {

constexpr int32_t STEER_DEAD_ZONE = 8192;
constexpr int32_t NEAR_DEAD_ZONE = 3072;
constexpr int32_t KEEPER_DEAD_ZONE = 4096;
constexpr int64_t SLOPE_FLAT = 65535;  // the slope of a target straight across (dy = 0)

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// From (x, y) to (tx, ty), in 64 bits so that products of the rules cannot overflow.
struct Offset {
  int64_t dx, dy, ax, ay;
};
Offset OffsetOf(int32_t x, int32_t y, int32_t tx, int32_t ty) {
  const int64_t dx = static_cast<int64_t>(tx) - x;
  const int64_t dy = static_cast<int64_t>(ty) - y;
  return {dx, dy, Abs64(dx), Abs64(dy)};
}

int XPart(int64_t dx, int64_t plus, int64_t minus) { return dx >= plus ? DIR_RIGHT : dx < minus ? DIR_LEFT : DIR_NONE; }
int YPart(int64_t dy, int64_t plus, int64_t minus) { return dy >= plus ? DIR_DOWN : dy < minus ? DIR_UP : DIR_NONE; }

// |dx x 1000 / dy|, the slope band measure of the diagonal sectors.
int64_t Slope(int64_t dx, int64_t dy) { return dy == 0 ? SLOPE_FLAT : Abs64(dx * 1000 / dy); }

// The eight-way rule of Steer_Direction: straight along an axis that leads by more than the
// dead zone, else by each axis beyond it.
int DirectionOf(const Offset& o) {
  if (o.ax + STEER_DEAD_ZONE < o.ay) return o.dy <= 0 ? DIR_UP : DIR_DOWN;
  if (o.ax > STEER_DEAD_ZONE && o.ay < STEER_DEAD_ZONE) return o.dx > 0 ? DIR_RIGHT : DIR_LEFT;
  return XPart(o.dx, STEER_DEAD_ZONE + 1, -STEER_DEAD_ZONE) + YPart(o.dy, STEER_DEAD_ZONE + 1, -STEER_DEAD_ZONE);
}

// A cone about a straight direction: the target's distance ahead f and aside l pass when
// across x |l| < ahead x f.
struct Cone {
  int64_t across, ahead;
};
// A diagonal sector: its quadrant, and a band of slopes unless the band is empty (min > max).
struct Band {
  int64_t min, max;
};

bool IsStraight(int direction) { return direction == DIR_UP || direction == DIR_DOWN || direction == DIR_RIGHT || direction == DIR_LEFT; }

bool InSector(const Offset& o, int direction, Cone cone, Band band) {
  const int64_t dx = o.dx;
  const int64_t dy = o.dy;
  if (direction <= DIR_NONE || direction >= SIM_DIRECTIONS) return true;
  if (IsStraight(direction)) {
    const SimPoint unit = Sim_UnitVector(direction);
    const int64_t ahead = (unit.x * dx + unit.y * dy) / 1024;
    const int64_t aside = unit.x != 0 ? dy : dx;
    return cone.across * Abs64(aside) < cone.ahead * ahead;
  }
  const bool plusX = direction / 3 == 1;
  const bool plusY = direction % 3 == 2;
  if (plusX ? dx <= 0 : dx >= 0) return false;
  if (plusY ? dy <= 0 : dy >= 0) return false;
  if (band.min > band.max) return true;
  const int64_t r = Slope(dx, dy);
  return r >= band.min && r <= band.max;
}

constexpr Band QUADRANT_ONLY = {1, 0};

PitchObject* SteerablePlayer(int team, int number) {
  PitchObject* player = Sim_Player(team, number);
  return player->busy || player->state != STATE_NORMAL ? nullptr : player;
}

// Runs along the direction code c; with none, faces (fx, fy) and stops.
void RunOrFace(PitchObject* player, int c, int32_t fx, int32_t fy) {
  if (c != DIR_NONE) {
    player->direction = static_cast<uint8_t>(c);
    player->run = 1;
  } else {
    player->direction = static_cast<uint8_t>(Steer_DirectionNear(player->x, player->y, fx, fy));
    player->run = 0;
  }
}

}  // namespace

int Steer_Direction(int32_t x, int32_t y, int32_t tx, int32_t ty) { return DirectionOf(OffsetOf(x, y, tx, ty)); }

int Steer_DirectionNear(int32_t x, int32_t y, int32_t tx, int32_t ty) {
  const Offset o = OffsetOf(x, y, tx, ty);
  const int xPart = XPart(o.dx, NEAR_DEAD_ZONE + 1, -NEAR_DEAD_ZONE);
  const int yPart = YPart(o.dy, NEAR_DEAD_ZONE + 1, -NEAR_DEAD_ZONE);
  int code;
  if (3 * o.ax < o.ay)
    code = yPart;
  else if (o.ax < 3 * o.ay)
    code = xPart + yPart;
  else
    code = xPart;
  return code == DIR_NONE ? DIR_UP : code;
}

int Steer_KeeperDirection(int32_t x, int32_t y, int32_t tx, int32_t ty) {
  const Offset o = OffsetOf(x, y, tx, ty);
  const int xPart = XPart(o.dx, KEEPER_DEAD_ZONE + 1, -KEEPER_DEAD_ZONE);
  const int yPart = YPart(o.dy, KEEPER_DEAD_ZONE + 1, -KEEPER_DEAD_ZONE);
  if (3 * o.ay < o.ax) return xPart;
  if (3 * o.ax < o.ay) return yPart;
  return xPart + yPart;
}

int Steer_DirectionBySlope(int32_t x, int32_t y, int32_t tx, int32_t ty) {
  const Offset o = OffsetOf(x, y, tx, ty);
  const int64_t r = Slope(o.dx, o.dy);
  if (r >= 2415) return o.dx < 0 ? DIR_LEFT : DIR_RIGHT;
  if (r >= 415) return 4 + 3 * (o.dx < 0) + (o.dy >= 0);
  return o.dy < 0 ? DIR_UP : DIR_DOWN;
}

bool Steer_InSector(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction) {
  return InSector(OffsetOf(x, y, tx, ty), direction, {1, 1}, QUADRANT_ONLY);
}

bool Steer_InSectorSlope(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction) {
  return Steer_InSector(x, y, tx, ty, direction);
}

bool Steer_InSectorEitherSide(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction) {
  return Steer_InSector(x, y, tx + 0x18000, ty, direction) || Steer_InSector(x, y, tx - 0x18000, ty, direction);
}

bool Steer_InSectorNarrow(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction) {
  return InSector(OffsetOf(x, y, tx, ty), direction, {5, 2}, {429, 2332});
}

bool Steer_InSectorTan(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction) {
  return InSector(OffsetOf(x, y, tx, ty), direction, {2414, 1000}, {415, 2413});
}

bool Steer_InSectorWide(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction) {
  return InSector(OffsetOf(x, y, tx, ty), direction, {10, 6}, {268, 3731});
}

bool Steer_InHalfPlane(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction) {
  if (direction <= DIR_NONE || direction >= SIM_DIRECTIONS) return false;
  const SimPoint unit = Sim_UnitVector(direction);
  return unit.x * (static_cast<int64_t>(tx) - x) + unit.y * (static_cast<int64_t>(ty) - y) >= 0;
}

void Player_SteerTo(int team, int number, int32_t x, int32_t y) {
  PitchObject* player = SteerablePlayer(team, number);
  if (player == nullptr) return;
  const PitchObject* ball = Sim_BallObject();
  RunOrFace(player, Steer_Direction(player->x, player->y, x, y), ball->x, ball->y);
}

void Player_SteerTeamTo(int team, const SimPoint places[], const bool steer[]) {
  const PitchObject* ball = Sim_BallObject();
  for (int number = 0; number < SIM_PLAYERS; number++) {
    if (!steer[number]) continue;
    PitchObject* player = Sim_Player(team, number);
    RunOrFace(player, DirectionOf(OffsetOf(player->x, player->y, places[number].x, places[number].y)), ball->x, ball->y);
  }
}

void Player_SteerToBall(int team, int number) {
  const PitchObject* ball = Sim_BallObject();
  Player_SteerTo(team, number, ball->x, ball->y);
}

void Player_SteerToMate(int team, int number, int mate) {
  PitchObject* player = Sim_Player(team, number);
  if (player->state != STATE_NORMAL) return;
  const PitchObject* other = Sim_Player(team, mate);
  RunOrFace(player, Steer_Direction(player->x, player->y, other->x, other->y), other->x, other->y);
}

void Player_SteerKeeper(int team, int32_t x, int32_t y) {
  PitchObject* keeper = SteerablePlayer(team, 0);
  if (keeper == nullptr) return;
  const PitchObject* ball = Sim_BallObject();
  RunOrFace(keeper, Steer_KeeperDirection(keeper->x, keeper->y, x, y), ball->x, ball->y);
}
