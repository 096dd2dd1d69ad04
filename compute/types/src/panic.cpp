#include "vek/types/panic.hpp"

namespace vek {

void panic(std::string_view message) { throw Panic(std::string(message)); }

}  // namespace vek
