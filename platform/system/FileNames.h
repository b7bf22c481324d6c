// File names as the programs' users and data files write them: '\' between folders and any
// letter case, as on the system the files come from.
#pragma once

#include <string>

namespace platform {

// The name as this file system knows it: every '\' turned into '/', and each component that
// does not exist as written replaced by the entry of its folder that matches it ignoring
// case, when the folder has one (the last component only when matchLast, so that a file
// about to be written keeps the name it was given). A name that matches nothing comes back
// with only its separators turned.
std::string ResolveFileName(const std::string& name, bool matchLast);

}  // namespace platform
