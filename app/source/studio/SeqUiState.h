#pragma once

// The sequencer state that lives only in the interface: which step the inspector shows and
// whether the edited page follows the playing one. The track aid owns the one instance; it is
// not saved. Message thread only.

namespace kavra::studio
{
struct SeqUiState
{
    int selectedStep = 0; // 0..15
    bool follow = false;
};
} // namespace kavra::studio
