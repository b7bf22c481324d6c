// SimBall: the ball's step (speed cap, aftertouch, wind, walls, goals and balls out of play,
// bounces, gravity, friction), the goal frame outside open play, and the motion of bodies.
#pragma once

#include <cstdint>

void Ball_Update(void);
// The ball beyond a goal line that team `slot` attacks (line: its y): a goal credited to
// the slot, a ball back off the frame into play, or wide (nothing changes).
enum GoalMouth { GOAL_MOUTH_WIDE = 0, GOAL_MOUTH_GOAL = 1, GOAL_MOUTH_FRAME = 2 };
int Ball_MeetGoalMouth(int slot, int32_t line);
void Ball_CollideGoalFrame(void);
void Match_MoveObjects(void);
