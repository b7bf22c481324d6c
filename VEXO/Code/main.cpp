// The game program: the engine's entry starts everything and hands control to the game.
#include "Main.h"
#include "VEXO.h"

int main(int argc, char** argv) { return Main_WinMain(argc, argv, VEXO_Main); }
