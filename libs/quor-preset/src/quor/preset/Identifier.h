#pragma once

#include <string>

namespace quor::preset
{

// A new random identifier of the form "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx": each x a
// lower-case hexadecimal digit, y one of 8, 9, a, b. Draws one value per x or y from the
// standard library's non-deterministic device "/dev/urandom"; throws std::system_error when
// that device cannot be opened. Preset and template ids share it.
std::string generateIdentifier();

} // namespace quor::preset
