// Placeholder until the JSON side lands: it links, and refuses every call.
#include <stdexcept>

#include "convert_engine.h"

namespace convert_engine {

std::string json_to_csv(const std::filesystem::path&, char) {
  throw std::runtime_error("JSON nach CSV ist in dieser Fassung noch nicht eingebaut.");
}

}  // namespace convert_engine
