#pragma once

// Registers the program's pictures and icon; call once before the first window.
void initMorvikResources();
