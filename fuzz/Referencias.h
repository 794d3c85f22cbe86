#pragma once

// Independent references for the fuzz targets, written from the rules of the number texts and of
// the printer's rounding, never from the module's code: the standard library's exact formatting
// and correctly rounded reading stand where the module has its own digit and scaling routines.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace ref {

// Stops the run with a message; libFuzzer saves the input that got here.
[[noreturn]] inline void Quebrou(const std::string& o_que) {
    std::fprintf(stderr, "PROPERTY BROKEN: %s\n", o_que.c_str());
    std::abort();
}

// A positive finite double as 0.d1d2…dn × 10^E: its exact value rounded to 18 significant digits
// (ties to even), then cut to 15 with a 16th digit of 5 or more rounding up, trailing zeros dropped.
struct Digitos {
    std::string d;
    int E;
};

inline Digitos Digitos15(double magnitude) {
    char texto[64];
    const auto fim = std::to_chars(texto, texto + sizeof texto, magnitude, std::chars_format::scientific, 17).ptr;
    const std::string s(texto, fim);  // d.ddddddddddddddddde±x
    const std::size_t e = s.find('e');
    const std::string d18 = s.substr(0, 1) + s.substr(2, e - 2);
    Digitos r{d18.substr(0, 15), std::atoi(s.c_str() + e + 1) + 1};
    if (d18[15] >= '5') {
        int i = 14;
        while (i >= 0 && r.d[static_cast<std::size_t>(i)] == '9') r.d[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            r.d = "1";
            ++r.E;
        } else {
            ++r.d[static_cast<std::size_t>(i)];
        }
    }
    while (r.d.size() > 1 && r.d.back() == '0') r.d.pop_back();
    return r;
}

// The number text of a double with at most 15 significant digits under the separator given.
inline std::string TextoDoNumero(double v, char separador) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0) return "0";
    const Digitos g = Digitos15(std::fabs(v));
    const int n = static_cast<int>(g.d.size());
    std::string t = v < 0 ? "-" : "";
    if (g.E > 15 || g.E < -3) {
        t += g.d[0];
        if (n > 1) t += separador + g.d.substr(1);
        t += 'E';
        if (g.E - 1 < 0) t += '-';
        t += std::to_string(std::abs(g.E - 1));
    } else if (g.E <= 0) {
        t += std::string("0") + separador + std::string(static_cast<std::size_t>(-g.E), '0') + g.d;
    } else {
        for (int i = 0; i < g.E; ++i) t += i < n ? g.d[static_cast<std::size_t>(i)] : '0';
        if (n > g.E) t += separador + g.d.substr(static_cast<std::size_t>(g.E));
    }
    return t;
}

// A text written with the separator given, read by the C library (correctly rounded, "C" locale).
inline long double LerComoC(std::string t, char separador) {
    for (char& c : t)
        if (c == separador) c = '.';
    return std::strtold(t.c_str(), nullptr);
}

inline bool MesmosBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline std::string Hexa(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%a", v);
    return t;
}

}  // namespace ref
