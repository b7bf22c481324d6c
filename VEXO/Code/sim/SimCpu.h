// SimCpu: computer control of a team through its TeamController.
#pragma once

void Cpu_ControlTeam(int team);
