// The stock data set's BMP writer, compiled into the suite so that what it writes is read
// back by the scene layer's reader.
#include "tools/makedata/Bmp.cpp"
