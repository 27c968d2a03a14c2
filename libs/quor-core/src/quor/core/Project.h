#pragma once

#include "quor/core/Rack.h"

#include <string>

namespace quor::core
{

// The set as the application holds it: its identity and its rack. A loaded set replaces the
// current one by move assignment as a whole.
struct Project
{
    std::string name;
    std::string projectId; // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
    std::string origin;
    std::string pairedProjectId; // empty: none
    Rack rack;

    bool operator== (const Project&) const = default;
};

} // namespace quor::core
