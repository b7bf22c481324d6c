// Registry: string and 32-bit number values under the engine's key, kept in the platform's store.
#include "Registry.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/System.h"

namespace {

// Counts the terminator, so a key name has at most 259 characters.
enum { REGISTRY_KEYNAME = 260 };

// Walks the key path one component at a time, as the keys are opened, and answers the path
// the store knows; false when a component is too long to be a key name.
bool NormaliseKeyPath(const char* keyPath, std::string& path) {
  if (keyPath == nullptr) return false;
  path.clear();
  char component[REGISTRY_KEYNAME];
  const char* rest = keyPath;
  while (*rest != '\0') {
    const char* slash = std::strchr(rest, '\\');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - rest) : std::strlen(rest);
    // Checked before the copy because Registry_NextKeyName cuts a long name silently, and two
    // names alike in their first 259 characters would then reach the same key.
    if (length >= sizeof component) return false;
    const char* next = Registry_NextKeyName(rest, component, sizeof component);
    if (component[0] != '\0') {
      if (!path.empty()) path += '\\';
      path += component;
    }
    rest = next;
  }
  return !path.empty();
}

// Takes decimal text from -2147483648 to 4294967295, so signed and unsigned values both fit; a
// negative one wraps, -1 giving 4294967295. On failure number is left as it was.
bool ParseNumber(const std::string& text, uint32_t& number) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) return false;
  number = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

// Answers where the next component starts, or the terminator after the last one, so a caller can
// loop until it reaches '\0'. The step uses the full length even when the copy was cut to size - 1
// characters.
const char* Registry_NextKeyName(const char* path, char* component, int size) {
  if (path == nullptr) {
    if (component != nullptr && size > 0) component[0] = '\0';
    return path;
  }
  const char* slash = std::strchr(path, '\\');
  const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
  if (component != nullptr && size > 0) {
    const size_t kept = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    std::memcpy(component, path, kept);
    component[kept] = '\0';
  }
  return slash != nullptr ? slash + 1 : path + length;
}

int Registry_GetValue(const char* keyPath, const char* valueName, int type, void* buffer, int size) {
  std::string path;
  if (type != REGISTRY_STRING && type != REGISTRY_NUMBER) return 0;
  if (buffer == nullptr || size <= 0 || !NormaliseKeyPath(keyPath, path)) return 0;
  std::string value;
  if (!platform::RegistryRead(path, valueName != nullptr ? valueName : "", value)) return 0;
  if (type == REGISTRY_STRING) {
    // A value that does not fit with its terminator is not read at all.
    if (value.size() + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return 1;
  }
  uint32_t number = 0;
  if (size < static_cast<int>(sizeof number) || !ParseNumber(value, number)) return 0;
  // Copied as bytes, since the caller's buffer need not be aligned for a 32-bit number.
  std::memcpy(buffer, &number, sizeof number);
  return 1;
}

int Registry_SetValue(const char* keyPath, const char* valueName, int type, const void* data, int size) {
  std::string path;
  if (type != REGISTRY_STRING && type != REGISTRY_NUMBER) return 0;
  if (data == nullptr || size < 0 || !NormaliseKeyPath(keyPath, path)) return 0;
  std::string value;
  if (type == REGISTRY_STRING) {
    const char* text = static_cast<const char*>(data);
    // The text ends at its first zero byte or after size bytes, so data needs no terminator.
    value.assign(text, strnlen(text, static_cast<size_t>(size)));
  } else {
    uint32_t number = 0;
    if (size < static_cast<int>(sizeof number)) return 0;
    std::memcpy(&number, data, sizeof number);
    // Written as unsigned: an int of -1 is stored as 4294967295 and reads back as the same 32
    // bits.
    value = std::to_string(number);
  }
  return platform::RegistryWrite(path, valueName != nullptr ? valueName : "", value) ? 1 : 0;
}
