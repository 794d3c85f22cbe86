#pragma once

#include <string_view>

// The port typed in the window as a 32-bit integer: leading blanks and a sign, then decimal
// digits, or hexadecimal after "$" or "0x". Any other text, and 0, give the default port.
int PortaDoTexto(std::string_view texto);

// Reads a whole 32-bit number with the same grammar; false when the text is not one.
bool LerInteiro32(std::string_view texto, int& valor);
