// Texts a parameter shows when no value of its own applies, for every front end
// that shows them: the wavelet family under the Fourier method, an order the
// chosen family does not have, a choice no table holds.
#pragma once

namespace params {

// What users see and tools match (tovrask-render takes texts as values): keep it.
inline constexpr char kNotApplicableText[] = "NA";

}  // namespace params
