/*
 * Keeps the separator in one atomic, a comma until set, so threads may read and change it
 * concurrently.
 */
#include "Separador.h"

#include <atomic>

namespace {

std::atomic<char> separadorAtual{','};

}  // namespace

char DecimalSeparator() { return separadorAtual.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char separador) { separadorAtual.store(separador, std::memory_order_relaxed); }
