// Utils: string helpers, hashing and the symbolic-matrix printer.
#pragma once

#include <cstddef>

char* Util_StrCpy(const char* text);
char* Util_StrIStr(const char* text, const char* part);
// Cut text in place; parts receives at most maxParts pointers (the count answered is never larger).
int Util_Tokenise(char* text, char** parts, int maxParts, const char* separator);
int Util_WSTokenise(char* text, char** parts, int maxParts);
char* Util_GetLine(char** position, char* end);
char* Util_RemoveUnderscores(const char* format, ...) __attribute__((format(printf, 1, 2)));
unsigned int Util_HashString(const char* text, int skipWhiteSpace, int upperCase);
int Util_IsNumber(const char* text);
int Util_GetBoolFromString(const char* text);
// Bounded copy that always terminates (size > 0); answers dst.
char* Util_StrNCpy(char* dst, const char* src, size_t size);

// Symbolic 4 x 4 matrices: 16 texts in row order; null means 0, empty means 1.
typedef char* SymbolicMatrix[16];
void Util_MultiplySymbolicMatrix(SymbolicMatrix result, SymbolicMatrix a, SymbolicMatrix b);
void Util_PrintSymbolicMatrix(SymbolicMatrix m);
void Util_TransposeSymbolicMatrix(SymbolicMatrix m);
void Util_FreeSymbolicMatrix(SymbolicMatrix m);
void Util_GenerateSymbolicTransform(void);
