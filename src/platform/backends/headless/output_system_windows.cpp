// The runner's outputs on Windows: no links planted in shared folders to fear (creating one
// takes a privilege), no descriptor paths, and the attributes a new file gets are its folder's.
#include "platform/backends/headless/output_system.h"

namespace loftan::headless {

PathFacts ExaminePath(const std::string&) { return {}; }

bool SameFileAsStandardOutput(const std::string&) { return false; }

void KeepAttributes(std::FILE*, const std::filesystem::path&) {}

// Console control events are not handled: a stopped run may leave its temporary files.
void RememberTemporary(const std::filesystem::path&) {}
void ForgetTemporary(const std::filesystem::path&) {}
void StopOnSignals() {}

}  // namespace loftan::headless
