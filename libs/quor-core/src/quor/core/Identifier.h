#pragma once

#include <string>

namespace quor::core
{

// A new random identifier of the form "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx": each x a
// lower-case hexadecimal digit, y one of 8, 9, a, b. Draws one value per x or y from the
// standard library's non-deterministic device "/dev/urandom"; throws std::system_error when
// that device cannot be opened. Preset, template and set ids all come from here.
std::string generateIdentifier();

} // namespace quor::core
