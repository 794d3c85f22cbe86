#pragma once

// The decimal separator of the user's regional settings, one for the process. The window
// sets it at start and again when the settings change; each text operation reads it once.
char DecimalSeparator();
void SetDecimalSeparator(char separador);
