// Registry: values under the engine's key, kept in the platform's text store.
#pragma once

enum { REGISTRY_STRING = 0, REGISTRY_NUMBER = 1 };

const char* Registry_NextKeyName(const char* path, char* component, int size);
int Registry_GetValue(const char* keyPath, const char* valueName, int type, void* buffer, int size);
int Registry_SetValue(const char* keyPath, const char* valueName, int type, const void* data, int size);
