#pragma once

// Builds the sine table; run once by x_Init before any fast sine is used.
void x_InitMATH();
