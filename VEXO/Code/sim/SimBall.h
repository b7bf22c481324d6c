// SimBall: the ball's step (speed cap, aftertouch, wind, walls, goals and balls out of play,
// bounces, gravity, friction), the goal frame outside open play, and the motion of bodies.
#pragma once

void Ball_Update(void);
void Ball_CollideGoalFrame(void);
void Match_MoveObjects(void);
