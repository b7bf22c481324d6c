// The stock data set's BMP writer, compiled into the suite so that what it writes is read
// back by the engine's reader.
#include "tools/makedata/Bmp.cpp"
