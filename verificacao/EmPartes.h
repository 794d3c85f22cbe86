#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

// fazer(0) to fazer(partes - 1) at once: the first on the calling thread, each other on a thread of
// its own. Every thread is joined before the first part's error in order, if any, is raised.
inline void FazerEmPartes(std::size_t partes, const std::function<void(std::size_t parte)>& fazer) {
    std::vector<std::exception_ptr> erros(partes);
    const auto parte = [&](std::size_t k) {
        try {
            fazer(k);
        } catch (...) {
            erros[k] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> fios;
        for (std::size_t k = 1; k < partes; ++k) fios.emplace_back(parte, k);
        if (partes > 0) parte(0);
    }
    for (const std::exception_ptr& e : erros)
        if (e) std::rethrow_exception(e);
}

// A large vector sorted in up to four parts at once, then merged: the same order as std::sort
// gives where `menor` orders every element apart from the others.
template <class T, class Menor>
void OrdenarEmPartes(std::vector<T>& v, Menor menor) {
    constexpr std::size_t kPorParte = 25000, kPartes = 4;
    const std::size_t partes = std::clamp<std::size_t>(v.size() / kPorParte, 1, kPartes);
    const auto limite = [&](std::size_t k) { return v.begin() + static_cast<std::ptrdiff_t>(v.size() * k / partes); };
    FazerEmPartes(partes, [&](std::size_t k) { std::sort(limite(k), limite(k + 1), menor); });
    for (std::size_t k = 1; k < partes; ++k) std::inplace_merge(limite(0), limite(k), limite(k + 1), menor);
}
