#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// A large vector sorted in up to four parts at once, each on a thread of its own, then merged:
// the same order as std::sort gives where `menor` orders every element apart from the others.
template <class T, class Menor>
void OrdenarEmPartes(std::vector<T>& v, Menor menor) {
    constexpr std::size_t kPorParte = 25000, kPartes = 4;
    const std::size_t partes = std::clamp<std::size_t>(v.size() / kPorParte, 1, kPartes);
    const auto limite = [&](std::size_t k) { return v.begin() + static_cast<std::ptrdiff_t>(v.size() * k / partes); };
    {
        std::vector<std::jthread> fios;
        for (std::size_t k = 1; k < partes; ++k) fios.emplace_back([&, k] { std::sort(limite(k), limite(k + 1), menor); });
        std::sort(limite(0), limite(1), menor);
    }
    for (std::size_t k = 1; k < partes; ++k) std::inplace_merge(limite(0), limite(k), limite(k + 1), menor);
}
