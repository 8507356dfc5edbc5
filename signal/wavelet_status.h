// What nspsWtInit accepts, and the non-zero statuses it answers otherwise.
#pragma once

// Signal lengths 2^1 .. 2^24.
inline constexpr int kMinWaveletOrder = 1;
inline constexpr int kMaxWaveletOrder = 24;

inline constexpr int kWtOk = 0;
inline constexpr int kWtNoState = 1;       // state pointer is null
inline constexpr int kWtBadOrder = 2;      // order outside kMinWaveletOrder..kMaxWaveletOrder
inline constexpr int kWtBadLevels = 3;     // levels outside 0..order
inline constexpr int kWtBadWavelet = 4;    // unknown family, or an order/pair it does not have
inline constexpr int kWtNoWorkspace = 5;   // no workspace, or shorter than nspsWtWorkspaceLength(order)
