// The tool's program: its entry alone; everything else is the reader library.
#include "MainWindow.h"

int main() {
  reader::WinMain(nullptr, 1);
  return 0;
}
