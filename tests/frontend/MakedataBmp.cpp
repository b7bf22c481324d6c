// The stock data set's BMP writer, compiled into the suite for the pictures the tests write.
#include "tools/makedata/Bmp.cpp"
