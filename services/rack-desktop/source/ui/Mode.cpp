#include "ui/Mode.h"

namespace quor::ui
{
juce::String railIdFor (Mode mode)
{
    switch (mode)
    {
        case Mode::Perform:
            return "perform";
        case Mode::Browse:
            return "browse";
        case Mode::Edit:
            return "edit";
        case Mode::Setup:
            break;
    }
    return "setup";
}
} // namespace quor::ui
