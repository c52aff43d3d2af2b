// Processor features of the colour engine: the MMX flag selects the MMX forms
// of the grid interpolation and the matrix row. The MMX forms are portable
// integer and SSE2 code that reproduces the MMX lane arithmetic bit for bit; no MMX
// instruction is emitted.
#pragma once

namespace zrcm {
// Sets the MMX flag when CPUID function 1 reports MMX; never clears it.
void DetectCpuFeatures();
// The flag as the builds and the row pipeline use it (the test switch wins).
bool MmxEnabled();
// Test switch: 0 forces the plain forms, 1 the MMX forms, -1 follows the CPU.
void SetMmxOverride(int mode);
}  // namespace zrcm
